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
    DriverOf(view).engineBodyProbe = [this](std::string_view body, std::string_view point, const void* table) {
        m_entries.push_back({std::string(body), std::string(point), table});
    };
    return view;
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
