// The clip rectangle of a pen on every path of the 3D device: the engine path cuts its primitives to it as the 2D
// pipeline does, within the window sub-rectangle of the view.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <zarvo/material.h>
#include <zarvo/shadow_map.h>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 100;

/// Columns left..right of the picture, both kept; none when left lies beyond right.
struct Columns {
    int left;
    int right;
};

/// The rows y0..y1 in which one primitive, drawn across the whole width, must leave its pixels.
struct Band {
    std::string what;
    int y0;
    int y1;
};

/// Every pixel of the band outside the columns is the window's, and the band is inked next to each kept edge: the
/// primitive is cut at the columns, not merely shortened.
void ExpectCut(const Picture& picture, const Band& band, Columns kept) {
    SCOPED_TRACE(band.what);
    int outside = 0;
    for (int y = band.y0; y <= band.y1; ++y)
        for (int x = 0; x < picture.Width(); ++x)
            outside += (x < kept.left || x > kept.right) && picture.AtDevice(x, y) != kWindowColor;
    EXPECT_EQ(outside, 0) << "pixels drawn outside columns " << kept.left << " to " << kept.right;
    if (kept.left > kept.right)
        return;
    const auto inkedNear = [&](int x0, int x1) {
        for (int y = band.y0; y <= band.y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (picture.AtDevice(x, y) != kWindowColor)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkedNear(kept.left, kept.left + 2)) << "nothing at the left edge " << kept.left;
    EXPECT_TRUE(inkedNear(kept.right - 2, kept.right)) << "nothing at the right edge " << kept.right;
}

/// A strip over the whole width, rows y0..y1.
std::vector<ZT_Point> StripAcross(int y0, int y1) {
    const auto bottom = float(y0);
    const auto top = float(y1 + 1);
    return {{0, bottom}, {0, top}, {float(kWidth), bottom}, {float(kWidth), top}};
}

ZT_Material Glow() {
    return ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3});
}

/// How a view is drawn: which path its 2D primitives take, and whether the host brings each pen across itself first.
struct Path {
    const char* name;
    const char* label;  ///< Of its pictures.
    Level level;
    bool quibMode;
    bool hostSyncs;
};

constexpr Path kEnginePaths[] = {
    {"engine path at Advanced", "advanced", Level::Advanced, false, false},
    {"engine path at Fallback", "fallback", Level::Fallback, false, false},
    {"engine path, the host synchronising each pen", "host_synced", Level::Advanced, false, true},
};

/// Draws into a view along a path.
class ClipSheet {
public:
    ClipSheet(View3D& view, const Path& path) : m_view(view), m_path(path) {}

    template <class... Arguments>
    void Draw(ZT_Action<void(ZT_Renderer_Data&, const ZT_Rendition&, Arguments...)> action, const ZT_Rendition& pen,
              std::type_identity_t<Arguments>... arguments) {
        if (m_path.hostSyncs)
            m_view->sync_rendition(pen);
        m_view->draw(action, pen, arguments...);
    }

private:
    View3D& m_view;
    const Path& m_path;
};

/// Every kind of engine-path primitive, each across the whole width in a band of its own, drawn with `clipped` made
/// into its kind's pen.
std::vector<Band> DrawEveryKind(ClipSheet& sheet, const ZT_Rendition& clipped) {
    const auto pen = [&](uint32_t color) {
        ZT_Rendition made = clipped;
        made.set_color(ZT_RGB32::from_argb(color));
        return made;
    };
    const std::vector<ZT_Point> plain = StripAcross(2, 7);
    sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen(kRed), 4, plain.data());

    ZT_Rendition stippled = pen(kRed);
    stippled.set_color(Rgb(kBlue), /*contrast=*/true);
    stippled.set_face_mode(ZT_Face_Mode::Stipple);
    stippled.set_pattern_mode(ZT_Pattern_Mode::Contrast);
    const std::vector<ZT_Point> pattern = StripAcross(11, 16);
    sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, pattern.data());

    const ZT_Point thin[] = {{0, 21.5f}, {float(kWidth), 21.5f}};
    sheet.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen(kBlack), 2, thin);
    ZT_Rendition wide = pen(kBlack);
    wide.set_line_weight(3);
    const ZT_Point thick[] = {{0, 29.5f}, {float(kWidth), 29.5f}};
    sheet.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 2, thick);

    ZT_Rendition glowing = pen(kBlack);
    glowing.set_material(Glow());
    const ZT_Point glowLine[] = {{0, 41.5f}, {float(kWidth), 41.5f}};
    sheet.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, glowing, 2, glowLine);
    const std::vector<ZT_Point> glowStrip = StripAcross(53, 57);
    sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, glowing, 4, glowStrip.data());

    // Markers and dots on either side of each edge, and between.
    const int xs[] = {2, 27, 31, 60, 88, 92, 117};
    std::vector<ZT_DCI_Point> markers;
    std::vector<ZT_DCI_Point> glowMarkers;
    for (const int x : xs) {
        markers.push_back({x, 66, 0});
        glowMarkers.push_back({x, 84, 0});
    }
    sheet.Draw(ZT_Actions::Polymarker2DI, pen(kRed), int(markers.size()), markers.data());
    const ZT_RGB32 green = Rgb(kGreen);
    for (const int x : xs)
        sheet.Draw(ZT_Actions::Dot<ZT_Space::kDC>, pen(kBlack), ZT_Point{x + 0.5f, 73.5f, 0}, &green);
    sheet.Draw(ZT_Actions::Polymarker2DI, glowing, int(glowMarkers.size()), glowMarkers.data());

    return {{"plain strip", 1, 8}, {"stippled strip", 10, 17}, {"thin line", 19, 24},
            {"wide line", 26, 33}, {"glow line", 35, 48},      {"glow strip", 50, 60},
            {"markers", 64, 68},   {"dots", 71, 75},           {"glow markers", 78, 90}};
}

class EngineClip3D : public Actions3DTest {
protected:
    View3D& OpenFor(const Path& path) {
        View3D& view = OpenAt(path.level, path.quibMode);
        view.SetSize(kWidth, kHeight);
        Reestablish(view);
        return view;
    }

    /// A pen of `view` in `color` whose clip rectangle keeps the columns `kept` over the picture's whole height.
    static ZT_Rendition PenKeeping(View3D& view, uint32_t color, Columns kept) {
        ZT_Rendition pen = Pen(view, color);
        pen.set_clip_rectangle({kept.left, kept.right, 0, kHeight - 1});
        return pen;
    }
};
INSTANTIATE_ON_EVERY_SETUP(EngineClip3D);

/// A pen that sets only its clip rectangle cuts every kind of primitive to it, on the engine path as on the 2D
/// pipeline.
TEST_P(EngineClip3D, CutsEveryKindToThePensClipRectangle) {
    const ColumnStipple stipple;
    constexpr Columns kKept{30, 89};
    std::vector<Path> paths(std::begin(kEnginePaths), std::end(kEnginePaths));
    paths.push_back({"2D pipeline", "quib", Level::Advanced, true, false});
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        View3D& view = OpenFor(path);
        ZT_Rendition clipped = PenKeeping(view, kBlack, kKept);
        ClipSheet sheet(view, path);
        view.Begin();
        ForgetEntries();
        const std::vector<Band> bands = DrawEveryKind(sheet, clipped);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("clip_sheet_") + path.label);
        if (!path.quibMode) {
            EXPECT_FALSE(Entries().empty()) << "the engine path was not taken";
        }
        for (const Band& band : bands)
            ExpectCut(picture, band, kKept);
        // The plain strip is exactly the pen's red from edge to edge.
        for (const int x : {kKept.left, 60, kKept.right})
            EXPECT_EQ(picture.AtDevice(x, 4), kRed) << x;
        Close(view);
    }
}

/// Each pen with a rectangle of its own moves the cut, and a pen of the first rectangle brings it back.
TEST_P(EngineClip3D, MovesTheCutWithEachPensRectangle) {
    constexpr Columns kFirst{30, 89};
    constexpr Columns kSecond{50, 109};
    for (const Path& path : kEnginePaths) {
        SCOPED_TRACE(path.name);
        View3D& view = OpenFor(path);
        ZT_Rendition first = PenKeeping(view, kRed, kFirst);
        ZT_Rendition second = PenKeeping(view, kRed, kSecond);
        ZT_Rendition firstAgain = PenKeeping(view, kRed, kFirst);
        ZT_Rendition glowing = second;
        glowing.set_material(Glow());

        ClipSheet sheet(view, path);
        view.Begin();
        const std::vector<ZT_Point> strips[] = {StripAcross(2, 7), StripAcross(12, 17), StripAcross(22, 27),
                                                StripAcross(32, 37)};
        sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, first, 4, strips[0].data());
        sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, second, 4, strips[1].data());
        sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, first, 4, strips[2].data());
        sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, firstAgain, 4, strips[3].data());
        const ZT_Point glowLine[] = {{0, 51.5f}, {float(kWidth), 51.5f}};
        sheet.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, glowing, 2, glowLine);
        const ZT_Point thin[] = {{0, 61.5f}, {float(kWidth), 61.5f}};
        sheet.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, first, 2, thin);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("clip_moves_") + path.label);

        ExpectCut(picture, {"first", 1, 8}, kFirst);
        ExpectCut(picture, {"second", 11, 18}, kSecond);
        ExpectCut(picture, {"first, back", 21, 28}, kFirst);
        ExpectCut(picture, {"first, another pen", 31, 38}, kFirst);
        ExpectCut(picture, {"glow line of the second", 44, 58}, kSecond);
        ExpectCut(picture, {"thin line of the first", 60, 63}, kFirst);
        Close(view);
    }
}

/// Draws one pass into a shadow map of `side` texels, as a host does for a light between its pictures: the map is
/// the device's target for a picture of the light's window, and the window's own targets are bound again as it ends.
void DrawShadowPass(View3D& view, int side) {
    ZT_Shadow_Map map(ZT_Shared_Image(side, side, ZT_Raster_Format::RGB32), ZT_Light::distant({1, 1, 1}, {0, 0, -1}),
                      ZT_Camera({.position = {side / 2.0, side / 2.0, 40},
                                 .target = {side / 2.0, side / 2.0, 0},
                                 .field_width = double(side),
                                 .field_height = double(side),
                                 .projection = 1},
                                ZT_Precision::Single));
    ZT_Device_Data& device = view.Device();
    device.set_option("Render Shadow Map Target", static_cast<const void*>(&map));
    ASSERT_TRUE(view.Establish());
    ZT_Rendition light(device);
    const ZT_Int_Rectangle whole{0, side - 1, 0, side - 1};
    light.set_window_rectangle(whole);
    light.set_view_rectangle(whole);
    light.set_window_sub_rectangle(whole);
    light.set_camera(map->camera);
    device.begin_picture_all();
    view->draw(ZT_Actions::Window, light);
    view->draw(ZT_Actions::Background, light);
    device.end_picture_all();
    device.set_option("Render Shadow Map Target", nullptr);
    ASSERT_TRUE(view.Establish());
}

/// A shadow pass between two pictures binds the window's targets again as it ends, which scissors the engine to the
/// whole target: the next picture's first primitive under the same clip rectangle as the last one before the pass is
/// cut to it all the same (after a pass, a picture's polygon reached the row above a window that lay inside its
/// target on Direct3D 11).
TEST_P(EngineClip3D, CutsToTheSameClipRectangleAfterAShadowPass) {
    constexpr Columns kKept{30, 89};
    for (const Path& path : kEnginePaths) {
        SCOPED_TRACE(path.name);
        View3D& view = OpenFor(path);
        ZT_Rendition clipped = PenKeeping(view, kRed, kKept);
        ClipSheet sheet(view, path);
        const std::vector<ZT_Point> strip = StripAcross(2, 7);
        for (const int picture : {1, 2}) {
            SCOPED_TRACE(picture);
            view.Begin();
            sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, strip.data());
            view.EndAndShow();
            ExpectCut(view.Read(), {"strip", 1, 8}, kKept);
            ASSERT_NO_FATAL_FAILURE(DrawShadowPass(view, 32));
        }
        Close(view);
    }
}

/// The engine path cuts to the clip rectangle within the view's window sub-rectangle: a rectangle larger than the
/// sub-rectangle keeps the sub-rectangle's cut.
TEST_P(EngineClip3D, CutsToTheClipWithinTheWindowSubRectangle) {
    struct Case {
        const char* what;
        ZT_Int_Rectangle sub;
        ZT_Int_Rectangle clip;
        Columns kept;
    };
    constexpr int kTop = kHeight - 1;
    const Case cases[] = {
        {"no clip", {30, 89, 0, kTop}, ZT_Clip_Part::kEverything, {30, 89}},
        {"the window's clip", {30, 89, 0, kTop}, {0, kWidth - 1, 0, kTop}, {30, 89}},
        {"a clip beyond the window", {30, 89, 0, kTop}, {-500, 500, -500, 500}, {30, 89}},
        {"a clip across the right edge", {30, 89, 0, kTop}, {50, 109, 0, kTop}, {50, 89}},
        {"a clip across the left edge", {30, 89, 0, kTop}, {10, 60, 0, kTop}, {30, 60}},
        {"a clip inside a whole window", {0, kWidth - 1, 0, kTop}, {40, 60, 0, kTop}, {40, 60}},
        {"a clip beside the sub-rectangle", {30, 89, 0, kTop}, {95, 110, 0, kTop}, {95, 89}},
    };
    for (const Path& path : kEnginePaths) {
        SCOPED_TRACE(path.name);
        View3D& view = OpenFor(path);
        ClipSheet sheet(view, path);
        view.Begin();
        std::vector<Band> bands;
        int y = 2;
        for (const Case& c : cases) {
            ZT_Rendition pen = Pen(view, kRed);
            pen.set_window_sub_rectangle(c.sub);
            pen.set_clip_rectangle(c.clip);
            const std::vector<ZT_Point> strip = StripAcross(y, y + 5);
            sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip.data());
            bands.push_back({c.what, y - 1, y + 6});
            y += 10;
        }
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("clip_sub_") + path.label);
        for (size_t i = 0; i < std::size(cases); ++i)
            ExpectCut(picture, bands[i], cases[i].kept);
        Close(view);
    }
}

/// A line of the largest weight with round caps, which the host draws at Basic: its caps reach 2^30 pixels beyond the
/// window, so under the window's clip rectangle and under one of the whole integer range alike it fills the window.
TEST_P(EngineClip3D, FillsTheWindowWithTheHostsHugeRoundCappedLineUnderAClipOfAnyReach) {
    View3D& view = OpenAt(Level::Basic);
    ZT_Rendition pen = Pen(view, kRed);
    pen.set_line_weight(std::numeric_limits<int32_t>::max());
    pen.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Round);
    const ZT_Point line[] = {{20, 24}, {40, 24}};
    const ZT_Int_Rectangle window = pen.clip_rectangle();
    const ZT_Int_Rectangle everything{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    for (const ZT_Int_Rectangle& clip : {window, everything}) {
        SCOPED_TRACE(clip.left);
        pen.set_clip_rectangle(clip);
        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
        EXPECT_EQ(picture.Count(kRed), picture.Width() * picture.Height());
        EXPECT_EQ(std::ranges::count(Routines(), "ZD_Standard_Draw_DC_Colorized_Polyline"), 1);
    }
}

/// Whether `centre` lies inside one of the triangles of the strip `points`, on no edge, in double precision. Each
/// edge's side is taken from its end nearer the centre, which keeps it exact however far the other end lies.
bool InsideStrip(const std::vector<ZT_Point>& points, double x, double y) {
    const auto side = [x, y](const ZT_Point& a, const ZT_Point& b) {
        const auto distance = [x, y](const ZT_Point& p) { return std::abs(x - p.x) + std::abs(y - p.y); };
        const ZT_Point& from = distance(a) <= distance(b) ? a : b;
        return (double(b.x) - a.x) * (y - from.y) - (double(b.y) - a.y) * (x - from.x);
    };
    for (size_t i = 0; i + 2 < points.size(); ++i) {
        const double sides[] = {side(points[i], points[i + 1]), side(points[i + 1], points[i + 2]),
                                side(points[i + 2], points[i])};
        if (std::ranges::all_of(sides, [](double d) { return d > 0; }) ||
            std::ranges::all_of(sides, [](double d) { return d < 0; }))
            return true;
    }
    return false;
}

/// Strips whose far corners lie 2^30 and 2^31 pixels out, as the host's pieces of a huge line's round caps can, and
/// 2^100 out, far beyond what double precision keeps of the window's size, on
/// every path: each covers the window pixels whose centres lie inside it, as the maths of its float corners gives.
/// Wedges from a point in the window reach out in each of the four directions, and a quad over the window's middle
/// reaches out upwards. Through the 2D pipeline a pixel's centre is a whole coordinate, on the engine path with draw
/// order a half; the corners keep every centre a quarter of a pixel from every edge either way.
TEST_P(EngineClip3D, CoversTheWindowPixelsInsideStripsWhoseCornersLieBillionsOfPixelsOut) {
    struct Way {
        Level level;
        bool quibMode;
        double centre;  ///< Of pixel (x, y) in the strip's coordinates: (x + centre, y + centre).
    };
    const Way ways[] = {{Level::Fallback, false, 0.5}, {Level::Basic, false, 0.5}, {Level::Medium, false, 0.5},
                        {Level::Advanced, false, 0.5}, {Level::Basic, true, 0},    {Level::Medium, true, 0},
                        {Level::Advanced, true, 0}};
    for (const Way way : ways) {
        View3D& view = OpenAt(way.level, way.quibMode);
        for (const float reach : {0x1p30f, 0x1p31f, 0x1p100f}) {
            constexpr ZT_Point kApex{32.25f, 24};
            const std::vector<std::vector<ZT_Point>> strips = {
                {kApex, {reach, reach}, {reach, -reach}},
                {kApex, {-reach, reach}, {reach, reach}},
                {kApex, {-reach, -reach}, {-reach, reach}},
                {kApex, {reach, -reach}, {-reach, -reach}},
                {{10.25f, 10.25f}, {10.25f, reach}, {50.25f, 10.25f}, {50.25f, reach}}};
            for (size_t s = 0; s < strips.size(); ++s) {
                SCOPED_TRACE(std::string(NameOf(way.level)) + (way.quibMode ? ", 2D pipeline" : ", engine path") +
                             ", corners 2^" + std::to_string(std::ilogb(reach)) + " out, strip " + std::to_string(s));
                const std::vector<ZT_Point>& strip = strips[s];
                const Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed),
                                              int(strip.size()), strip.data());
                EXPECT_EQ(Entries().empty(), way.quibMode);
                int inside = 0;
                int misplaced = 0;
                for (int y = 0; y < picture.Height(); ++y) {
                    for (int x = 0; x < picture.Width(); ++x) {
                        const bool covered = InsideStrip(strip, x + way.centre, y + way.centre);
                        inside += covered;
                        if (covered != (picture.AtDevice(x, y) == kRed) && ++misplaced <= 4)
                            ADD_FAILURE() << "(" << x << ", " << y << ") " << (covered ? "left out" : "drawn");
                    }
                }
                EXPECT_EQ(misplaced, 0) << "of " << inside;
            }
        }
        Close(view);
    }
}

/// Quads whose every edge has its ends 2^29 to 2^31 pixels beyond opposite sides of the window cover all of it, in
/// one colour, shaded between colours given at the corners and textured, on every path. Near the window the corners
/// (-R, -R) and (R, R) of the strip weigh nothing: both triangles show half of each of the other two corners' colours
/// and texture coordinates, so a Gouraud quad in red and blue there is purple, and the coordinates (1/4, 1/4) land in
/// the middle of one texel of a 2 x 2 image.
TEST_P(EngineClip3D, CoversTheWholeWindowWithQuadsWhoseEveryEdgeReachesBillionsOfPixelsOut) {
    const std::pair<Level, bool> ways[] = {{Level::Fallback, false}, {Level::Basic, false}, {Level::Medium, false},
                                           {Level::Advanced, false}, {Level::Basic, true},  {Level::Medium, true},
                                           {Level::Advanced, true}};
    // Texels by rows: the coordinates (1/4, 1/4) take the second row's first, as v is 1 at the first row.
    constexpr uint32_t kTexels[] = {kRed, kGreen, kBlue, kBlack};
    const ZT_Shared_Image image(2, 2, ZT_Raster_Format::RGB32, 8, kTexels);
    const ZT_RGB32 corners[] = {Rgb(kBlack), Rgb(kRed), Rgb(kBlue), Rgb(kWhite)};
    constexpr uint32_t kPurple = 0xFF800080;
    for (const auto& [level, quibMode] : ways) {
        View3D& view = OpenAt(level, quibMode);
        for (const float reach : {0x1p29f, 0x1p30f, 0x1p31f}) {
            const ZT_Point quad[] = {{-reach, -reach}, {-reach, reach}, {reach, -reach}, {reach, reach}};
            const ZT_Parameter parameters[] = {{0, 0}, {0, 0.5f}, {0.5f, 0}, {0.5f, 0.5f}};
            ZT_Rendition textured = Pen(view, kGreen);
            textured.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(image)));
            const auto flat = [&] {
                return Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, quad);
            };
            const auto shaded = [&] {
                return Drawn(view, ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, quad, corners);
            };
            const auto mapped = [&] {
                return Drawn(view, ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, textured, 4, quad, nullptr,
                             parameters, 2, nullptr, nullptr);
            };
            const std::tuple<const char*, std::function<Picture()>, uint32_t> kinds[] = {
                {"one colour", flat, kRed}, {"Gouraud", shaded, kPurple}, {"textured", mapped, kBlue}};
            for (const auto& [what, draw, expected] : kinds) {
                SCOPED_TRACE(std::string(NameOf(level)) + (quibMode ? ", 2D pipeline" : ", engine path") +
                             ", corners 2^" + std::to_string(std::ilogb(reach)) + " out, " + what);
                const Picture picture = draw();
                EXPECT_EQ(PixelsApartFrom(picture, [&](int, int) { return expected; }), 0)
                    << "of " << picture.Width() * picture.Height();
            }
        }
        Close(view);
    }
}

/// The glow's fill and a translucent strip drawn while smooth lines are textured have writers of their own on the
/// engine path. Their quads whose every edge has its ends 2^29 to 2^31 pixels beyond opposite sides of the window
/// cover all of it as well: the glow's fill in its highlight colour, and the translucent quad blended once over the
/// window, in its colour and shaded between colours given at the corners. Near the window the corners (-R, -R) and
/// (R, R) weigh nothing, so a quad in half-transparent red and blue at the other two is half-transparent purple there.
TEST_P(EngineClip3D, CoversTheWholeWindowWithGlowAndSmoothTranslucentQuadsReachingBillionsOfPixelsOut) {
    constexpr uint32_t kFaintRed = 0x80FF0000;
    constexpr uint32_t kFaintPurple = 0x80800080;
    const ZT_RGB32 corners[] = {Rgb(0x80000000), Rgb(kFaintRed), Rgb(0x800000FF), Rgb(0x80FFFFFF)};
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        View3D& view = OpenAt(level, /*quibMode=*/false);
        SetGeometryFlags(view, static_cast<int32_t>(HQGeom::TexturedLines));
        Reestablish(view);
        ZT_Rendition glowing = Pen(view, kBlack);
        glowing.set_material(Glow());
        ZT_Rendition smooth = Pen(view, kFaintRed);
        smooth.set_anti_aliasing(true);
        for (const float reach : {0x1p29f, 0x1p30f, 0x1p31f}) {
            const ZT_Point quad[] = {{-reach, -reach}, {-reach, reach}, {reach, -reach}, {reach, reach}};
            const auto glow = [&] { return Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, glowing, 4, quad); };
            const auto faint = [&] { return Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, smooth, 4, quad); };
            const auto shaded = [&] {
                return Drawn(view, ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, smooth, 4, quad, corners);
            };
            const std::tuple<const char*, std::function<Picture()>, uint32_t> kinds[] = {
                {"glow", glow, kBlue},
                {"translucent", faint, BlendOver(kFaintRed, kWindowColor)},
                {"translucent Gouraud", shaded, BlendOver(kFaintPurple, kWindowColor)}};
            for (const auto& [what, draw, expected] : kinds) {
                SCOPED_TRACE(std::string(NameOf(level)) + ", corners 2^" + std::to_string(std::ilogb(reach)) +
                             " out, " + what);
                const Picture picture = draw();
                EXPECT_FALSE(Entries().empty()) << "the engine path was not taken";
                EXPECT_EQ(PixelsApartFrom(picture, [&](int, int) { return expected; }), 0)
                    << "of " << picture.Width() * picture.Height();
            }
        }
        Close(view);
    }
}

/// A textured strip lying wholly 2^24 pixels beyond the window's right side leaves nothing in the band round it, and
/// takes no batch: the image drawn after it, in the same picture or the next, shows its own green texels, not the
/// strip's red ones.
TEST_P(EngineClip3D, AStripCutToNothingLeavesTheImageDrawnAfterItItsOwnTexels) {
    const std::vector<uint32_t> redTexels(4, kRed);
    const std::vector<uint32_t> greenTexels(16, kGreen);
    const ZT_Shared_Image red(2, 2, ZT_Raster_Format::RGB32, 0, redTexels.data());
    const ZT_Shared_Image green(4, 4, ZT_Raster_Format::RGB32, 0, greenTexels.data());
    constexpr float kFar = 0x1p24f;
    const ZT_Point strip[] = {{kFar, 0}, {kFar + 32, 0}, {kFar, 8}, {kFar + 32, 8}};
    const ZT_Parameter parameters[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        View3D& view = OpenAt(level, /*quibMode=*/false);
        ZT_Rendition textured = Pen(view, kBlack);
        textured.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(red)));
        for (const bool nextPicture : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (nextPicture ? ", image in the next picture" : ", one picture"));
            view.Begin();
            view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, textured, 4, strip, nullptr, parameters, 2,
                       nullptr, nullptr);
            if (nextPicture) {
                view.EndAndShow();
                view.Begin();
            }
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{20, 30, 0}, green);
            view.EndAndShow();
            const Picture picture = view.Read();
            EXPECT_EQ(picture.Count(kGreen), 4 * 4);
            EXPECT_EQ(picture.Count(kRed), 0);
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
