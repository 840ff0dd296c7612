/*
 * Opens device views in a chosen configuration, draws small scenes through them and judges the
 * result by pixels and by which engine bodies or host routines were entered. The fixture methods
 * share a draw-order flag, handed to the device by address, and a list of entries that a probe
 * installed on opening fills while drawing runs. A test therefore opens a view, clears the list
 * once setup is done, draws, ends the picture, and then reads the pixels and the list. The free
 * functions compare a picture with a per-pixel expectation, or open and read views that may be 2D
 * or 3D.
 */
#include "actions_3d_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace Brivant::Graphics::Testing {

// Level, quib mode and the other options are set before Establish, and a failure there throws, so
// a caller gets an established view. A caller that changes the size or mode afterwards has to
// establish again, as the arc test does.
View3D& Actions3DTest::OpenAt(Level level, bool quibMode, float scale) {
    View3D& view = Create();
    if (scale != 1)
        view.SetSize(64, 48, scale);
    // The device gets the address of the member, not its value, so the flag has to stay alive as
    // long as the device may read it.
    view->set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
    view->set_option("AAType", 1);
    if (fourSamples)
        view->set_option("Full-Screen AntiAliasing", true);
    view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
    view.Get(Options::SetQuibMode)(quibMode, &view.Device());
    if (!view.Establish())
        throw std::runtime_error("The 3D device could not be established");
    // The lambda holds references to the fixture and the view, so neither may go away while the
    // driver can still call it. The table is resolved to a name at once, during the call, and the
    // entry stores strings, not the pointer.
    DriverOf(view).engineBodyProbe = [this, &view](std::string_view body, std::string_view point, const void* table) {
        m_entries.push_back({std::string(body), std::string(point), SpaceOf(view, point, table)});
    };
    return view;
}

// Runs the same drawing twice, each time on a newly opened view that is closed before the next:
// first directly, then between BeginConsolidation and EndConsolidation. The pair is returned in
// that order, so the two pictures can be compared for equality.
std::pair<Picture, Picture> Actions3DTest::DrawnAtOnceAndHeld(Level level, bool order,
                                                              const std::function<void(View3D&)>& draw) {
    std::vector<Picture> pictures;
    for (const bool consolidate : {false, true}) {
        drawOrder = order;
        View3D& view = OpenAt(level);
        view.Begin(kWhite);
        if (consolidate)
            view.Get(Options::BeginConsolidation)(&view.Device());
        draw(view);
        if (consolidate)
            view.Get(Options::EndConsolidation)(&view.Device());
        view.EndAndShow();
        pictures.push_back(view.Read());
        Close(view);
    }
    return {pictures[0], pictures[1]};
}

/// The module's tables are its own, with its own addresses of the host's routines: a table is known by the name of the
/// routine that its polyline entry enters, here with no points, which draws nothing.
std::string Actions3DTest::SpaceOf(View3D& view, std::string_view point, const void* table) {
    if (!table)
        return {};
    std::string entered;
    // The polyline call below is a question, not a drawing of the test; the flag marks it as such
    // while it runs. The inner block ends the observer before the flag is lowered.
    m_resolving = true;
    {
        const ZT_Routine_Observer observer([&](std::string_view name, const ZT_Rendition&) { entered = name; });
        const ZT_Rendition none;
        // The point name decides the type the untyped table is cast to. Any name other than the
        // first two is taken as ZT_Point_D, so a further point type needs its own branch here.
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
    // Keeps what lies between the prefix and the last underscore. For ZD_Standard_Draw_XY_Polyline
    // the prefix has 17 characters and the last underscore is at 19, so two characters, XY,
    // remain. An underscore within the space's name survives; if no routine was entered the result
    // is "unknown".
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
    // Transparency follows from the alpha byte: 0x80FF0000 turns blending on, while a colour of
    // opaque alpha leaves it off.
    pen.set_transparency(Host::Alpha(color) != ZT_RGB32::kOpaque);
    return pen;
}

// The logical window of 1000 by 500 maps to 400 by 300 pixels, so x scales by 0.4 and y by 0.6.
// Logical radii of 10 and 20 become 4 and 12, and 20 and 20 become 8 and 12. The choice of path is
// thus tested on the scaled radii, since the logical ones alone would not show which were used.
void Actions3DTest::ExpectLogicalArcsScaledBeforeTheirPath(Level level, bool quibMode) {
    const auto draw = [&](View3D& view, ZT_DCI_Point radii, bool retained) {
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_integer_coordinates(true);
        view.Begin();
        view.Get(Options::Enable2DRetainMode)(retained);
        view.Get(Options::SetLogicalBound)(&view.Device(), {0, 1000, 0, 500}, {100, 500, 0, 300});
        // Cleared after the modes and the mapping are set, so that what Routines() reports
        // afterwards comes from the arc and the end of the picture.
        ForgetEntries();
        const ZT_DCI_Point center{500, 250, 0};
        view->draw(ZT_Actions::EllipticalArcDCI, pen, center, radii, 0.0, 2 * std::numbers::pi, 0.0, nullptr);
        view.EndAndShow();
        return view.Read();
    };
    const auto open = [&]() -> View3D& {
        View3D& view = OpenAt(level, quibMode);
        // The centre maps to (300, 150).
        view.SetSize(400, 300);
        // OpenAt has already established the device at its earlier size, so the new size needs
        // another round.
        Reestablish(view);
        return view;
    };

    View3D& view = open();
    // Radii of 4 and 12: too narrow for the arc renderer, so the host draws it in pixels.
    EXPECT_GT(InkedPixels(draw(view, {10, 20, 0}, true)), 0);
    EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Draw_2D_Elliptical_Arc"});
    // 8 and 12 the renderer takes.
    EXPECT_GT(InkedPixels(draw(view, {20, 20, 0}, true)), 0);
    EXPECT_TRUE(Routines().empty());
    Close(view);

    // The radii that drew above must leave neither ink nor a routine entry when retain mode is
    // off. A new view keeps the retained state of the first out of this case.
    View3D& unmapped = open();
    EXPECT_EQ(InkedPixels(draw(unmapped, {20, 20, 0}, false)), 0);
    EXPECT_TRUE(Routines().empty());
}

namespace {

// Shared by the drawing and its check, so both move together. With a radius of 18 the corners stay
// within 14 to 50 across and 6 to 42 up.
constexpr ZT_Point kPolygonCenter{32, 24};
constexpr double kPolygonRadius = 18;

}  // namespace

// Replaces the contents of the caller's corners with a regular polygon that starts at (50, 24),
// and leaves them there for use after the draw.
Picture Actions3DTest::DrawnTranslucentPolygon(View3D& view, const std::string& label, std::vector<ZT_Point>& corners,
                                               int cornerCount) {
    corners.clear();
    for (int i = 0; i < cornerCount; ++i) {
        const double angle = 2 * std::numbers::pi * i / cornerCount;
        corners.push_back({float(kPolygonCenter.x + kPolygonRadius * std::cos(angle)),
                           float(kPolygonCenter.y + kPolygonRadius * std::sin(angle))});
    }
    const ZT_RGB32 color = Rgb(0x80FF0000);
    const ZT_Rendition pen = Pen(view, 0x80FF0000);
    view.Begin(kWhite);
    ForgetEntries();
    view->draw(ZT_Actions::Polygon2D, pen, cornerCount, corners.data(), &color);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), label);
    return picture;
}

void Actions3DTest::ExpectPolygonBlendedOnce(const Picture& picture, int cornerCount) {
    // Inside by more than a pixel and a half from every side: the apothem less the distance along the side's normal.
    const double apothem = kPolygonRadius * std::cos(std::numbers::pi / cornerCount);
    int inside = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t pixel = picture.AtDevice(x, y);
            // Red over white keeps the red channel at 255, so green and blue show the blending:
            // 255 without ink, 127 after one full layer. The lower limit on green therefore suits
            // edge and outer pixels as well.
            const int red = pixel >> 16 & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
            // A pixel blended twice would be 255 x (1 - 128/255)^2 = 63.
            EXPECT_GE(green, 120) << x << ", " << y;
            bool deep = true;
            for (int side = 0; side < cornerCount; ++side) {
                // Side 0 joins corners 0 and 1, so its normal points half a step on: 30 degrees
                // for six corners. The apothem is then about 15.6, and a pixel counts as deep
                // below 14.1 along each normal.
                const double normal = 2 * std::numbers::pi * (side + 0.5) / cornerCount;
                const double along =
                    (x - kPolygonCenter.x) * std::cos(normal) + (y - kPolygonCenter.y) * std::sin(normal);
                deep = deep && along < apothem - 1.5;
            }
            if (!deep)
                continue;
            ++inside;
            EXPECT_NEAR(red, 255, 2) << x << ", " << y;
            EXPECT_NEAR(green, 127, 2) << x << ", " << y;
            EXPECT_NEAR(blue, 127, 2) << x << ", " << y;
        }
    }
    // Guards against a check that passes because few pixels were examined. It also needs five
    // corners or more: a pentagon has about 620 deep pixels, a square only about 500.
    EXPECT_GT(inside, 600);
}

int InkedPixels(const Picture& picture, uint32_t background) {
    return int(std::ranges::count_if(picture.Pixels(), [background](uint32_t pixel) { return pixel != background; }));
}

// The first core whose square holds the pixel decides its colour. With a reach of 2 and cores at
// (10, 10) and (12, 10), the second centre lies in the first square and is expected blue, so the
// order of overlapping cores matters.
std::function<uint32_t(int x, int y)> GlowSquares(std::span<const std::pair<int, int>> cores, int reach) {
    // The cores are copied into the closure, as the span's storage may be gone when the function
    // is called.
    return [cores = std::vector(cores.begin(), cores.end()), reach](int x, int y) {
        for (const auto& [cx, cy] : cores) {
            if (std::abs(x - cx) <= reach && std::abs(y - cy) <= reach)
                return x == cx && y == cy ? kRed : kBlue;
        }
        return kWindowColor;
    };
}

int MisplacedDevicePixels(const Picture& picture, int scale, const std::function<uint32_t(int x, int y)>& expected) {
    int misplaced = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            // Integer division maps a block of device pixels to one expected pixel: at scale 2,
            // columns 6 and 7 both ask for column 3.
            const uint32_t color = expected(x / scale, y / scale);
            if (picture.AtDevice(x, y) == color)
                continue;
            // The count goes on past the eight reported failures, so the returned total is
            // complete while the log stays short.
            if (++misplaced <= 8)
                ADD_FAILURE() << "device pixel (" << x << ", " << y << ") shows " << std::hex << picture.AtDevice(x, y)
                              << " for " << color;
        }
    }
    return misplaced;
}

// Pixels without an expected colour are skipped. The result counts expected colours that differ
// from the window's, not what the picture shows, so a caller can tell whether the expectation
// named any ink at all. Both window bounds are inclusive.
int ExpectMappedPixels(const Picture& picture, const std::function<std::optional<uint32_t>(int x, int y)>& expected) {
    int coloured = 0;
    for (int y = 0; y <= kMappedWindow.top; ++y) {
        for (int x = 0; x <= kMappedWindow.right; ++x) {
            const std::optional<uint32_t> color = expected(x, y);
            if (!color)
                continue;
            EXPECT_EQ(picture.AtDevice(x, y), *color) << "(" << x << ", " << y << ")";
            coloured += *color != kWindowColor ? 1 : 0;
        }
    }
    return coloured;
}

// Tolerates a channel distance of up to 2. The increment sits behind that test, so it counts just
// the pixels beyond it, and the first four of them are reported.
int PixelsApartFrom(const Picture& picture, const std::function<uint32_t(int x, int y)>& expected) {
    int apart = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (ChannelDistance(picture.AtDevice(x, y), expected(x, y)) > 2 && ++apart <= 4)
                ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << picture.AtDevice(x, y);
    return apart;
}

// With device3D false, drawOrder is ignored and none of the options below are set. Otherwise its
// address goes to the device, so the caller's flag must outlive the view's use of it; a temporary
// would not do.
std::unique_ptr<Host::View> OpenGatedView(const Host::DriverModule& module, const ApiSetup& setup, Level level,
                                          bool device3D, int width, int height, float scale, const bool& drawOrder) {
    const std::string api = setup.api.name;
    auto view = std::make_unique<Host::View>(module, Host::ViewSettings{.width = width,
                                                                        .height = height,
                                                                        .level = level,
                                                                        .virtualDevice = {api.begin(), api.end()},
                                                                        .backingScale = scale,
                                                                        .device3D = device3D});
    if (device3D) {
        // The gate to the 2D pipeline open, and its lines smoothed, as the 2D device draws them.
        view->Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
        view->Device().set_option("AAType", 1);
        view->Get(Options::SetQuibMode)(true, &view->Device());
        view->Establish();
    }
    return view;
}

std::unique_ptr<Host::View> OpenEngineLineView(const Host::DriverModule& module, const ApiSetup& setup, Level level,
                                               int width, int height, const EngineLineWay& way, int32_t geometry) {
    // Static because its address is kept past the return of this function.
    static const bool kDrawOrderClear = false;
    std::unique_ptr<Host::View> view = OpenGatedView(module, setup, level, /*device3D=*/true, width, height, 1,
                                                     way.drawOrder ? kDrawOrderSet : kDrawOrderClear);
    // Replaces the quib mode that OpenGatedView has switched on, and the geometry flags come after
    // its Establish too, hence the second one below.
    view->Get(Options::SetQuibMode)(way.quibMode, &view->Device());
    ZT_Option_Table parameters;
    parameters.add({"HQGEOM", geometry});
    view->Get(Options::DebuggingParameters)(parameters);
    view->Establish();
    return view;
}

// The mapping is set before long-term data begins, and that section is closed before the picture
// ends, so the drawing lies wholly inside both.
Picture PictureOnEither(Host::View& view, bool device3D, uint32_t paper, const PictureSection& section,
                        const std::function<void()>& draw) {
    view.BeginPicture(paper);
    if (section.logicalWindow)
        view.Get(Options::SetLogicalBound)(&view.Device(), section.logicalWindow->first, section.logicalWindow->second);
    if (section.longTerm)
        view.BeginLongTermData();
    draw();
    if (section.longTerm)
        view.EndLongTermData();
    return EndPictureOnEither(view, device3D);
}

// The two devices need opposite orders: a 2D picture is read while still open, whereas a 3D one is
// ended first and then fetched as the current frame.
Picture EndPictureOnEither(Host::View& view, bool device3D) {
    if (!device3D) {
        Picture picture = view.ReadPicture();
        view.EndPicture();
        return picture;
    }
    view.EndPicture();
    return ToPicture(view.Get(Options::GetCurrentFrameData)(&view.Device()));
}

}  // namespace Brivant::Graphics::Testing
