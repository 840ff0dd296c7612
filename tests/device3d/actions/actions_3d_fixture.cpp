#include "actions_3d_fixture.h"

#include <algorithm>

namespace Brivant::Graphics::Testing {

View3D& Actions3DTest::OpenAt(Level level, bool quibMode) {
    View3D& view = Create();
    view->set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
    view->set_option("AAType", 1);
    view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
    view.Get(Options::SetQuibMode)(quibMode, &view.Device());
    if (!view.Establish())
        throw std::runtime_error("The 3D device could not be established");
    DriverOf(view).engineBodyProbe = [this, &view](std::string_view body, std::string_view point, const void* table) {
        m_entries.push_back({std::string(body), std::string(point), SpaceOf(view, point, table)});
    };
    return view;
}

/// The module's tables are its own, with its own addresses of the host's routines: a table is known by the name of the
/// routine that its polyline entry enters, here with no points, which draws nothing.
std::string Actions3DTest::SpaceOf(View3D& view, std::string_view point, const void* table) {
    if (!table)
        return {};
    std::string entered;
    m_resolving = true;
    {
        const ZT_Routine_Observer observer([&](std::string_view name, const ZT_Rendition&) { entered = name; });
        const ZT_Rendition none;
        if (point == "ZT_Point")
            static_cast<const StandardDrawTable<ZT_Point>*>(table)->Polyline(view.Device(), none, 0, nullptr);
        else if (point == "ZT_DCI_Point")
            static_cast<const StandardDrawTable<ZT_DCI_Point>*>(table)->Polyline(view.Device(), none, 0, nullptr);
        else
            static_cast<const StandardDrawTable<ZT_Point_D>*>(table)->Polyline(view.Device(), none, 0, nullptr);
    }
    m_resolving = false;
    // ZD_Standard_Draw_<space>_Polyline
    constexpr std::string_view kPrefix = "ZD_Standard_Draw_";
    return entered.starts_with(kPrefix) ? entered.substr(kPrefix.size(), entered.rfind('_') - kPrefix.size())
                                        : "unknown";
}

void Actions3DTest::SetGeometryFlags(View3D& view, int32_t flags) {
    ZT_Option_Table parameters;
    parameters.add({"HQGEOM", flags});
    view.Get(Options::DebuggingParameters)(parameters);
}

ZT_Rendition Actions3DTest::Pen(View3D& view, uint32_t color) {
    ZT_Rendition pen(view.Device());
    pen.set_color(ZT_RGB32::from_argb(color));
    pen.set_transparency(Host::Alpha(color) != ZT_RGB32::kOpaque);
    return pen;
}

int InkedPixels(const Picture& picture, uint32_t background) {
    return int(std::ranges::count_if(picture.Pixels(), [background](uint32_t pixel) { return pixel != background; }));
}

}  // namespace Brivant::Graphics::Testing
