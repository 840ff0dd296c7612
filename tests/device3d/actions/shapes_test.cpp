// What the 3D device's 2D pipeline path draws: state brought across in order, arcs in logical coordinates, polygons.
#include <algorithm>
#include <array>
#include <cmath>
#include <format>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <zarvo/material.h>

#include "actions_3d_fixture.h"
#include "hq2d/renderer_set.h"
#include "hq2d/renderers/triangle_renderer.h"
#include "retained/retain_mode_interface.h"
#include "support/host_polygons.h"

namespace Brivant::Graphics::Testing {
namespace {

class Shapes3D : public Actions3DTest {
protected:
    /// The view's "AAType": the engine path's wide lines smoothed or with hard edges.
    static constexpr int32_t kSmoothLines = 1;
    static constexpr int32_t kHardLines = 0;

    /// A view at `level` outside Quib mode, `width` x `height` pixels, whose lines are drawn as `antiAliasing` says.
    View3D& OpenForLines(Level level, int width, int height, int32_t antiAliasing) {
        View3D& view = OpenAt(level, /*quibMode=*/false);
        view.SetSize(width, height);
        view->set_option("AAType", antiAliasing);
        Reestablish(view);
        return view;
    }

    /// Runs `body` on each way the engine path draws a wide line: smoothed and with hard edges, at Advanced and at
    /// Fallback, each in a view of `width` x `height` opened for it and closed after.
    void ForEachLinePath(int width, int height, const std::function<void(View3D&, Level, int32_t)>& body) {
        for (const int32_t antiAliasing : {kSmoothLines, kHardLines}) {
            for (const Level level : {Level::Advanced, Level::Fallback}) {
                View3D& view = OpenForLines(level, width, height, antiAliasing);
                body(view, level, antiAliasing);
                Close(view);
            }
        }
    }

    /// `line` drawn by `pen` over white through the polyline record, and read back; the engine path draws all of it,
    /// calling no host routine.
    Picture DrawnEngineLine(View3D& view, const ZT_Rendition& pen, const std::vector<ZT_Point>& line) {
        view.Begin(kWhite);
        ForgetEntries();
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, static_cast<int>(line.size()), line.data());
        view.EndAndShow();
        EXPECT_TRUE(Routines().empty());
        return view.Read();
    }

    /// Makes `pen` fill with the host's stipple pattern, `second` in the pattern's set bits, in pattern mode `mode`.
    static void SetStipple(ZT_Rendition& pen, ZT_RGB32 second, ZT_Pattern_Mode mode = ZT_Pattern_Mode::Contrast) {
        pen.set_color(second, /*contrast=*/true);
        pen.set_face_mode(ZT_Face_Mode::Stipple);
        pen.set_pattern_mode(mode);
    }

    /// Draws `line` 8 pixels wide (h = 4.5) with `cap` at both ends and `join`, opaque red and then red of alpha 128,
    /// over white, and expects the translucent line blended once at every pixel it covers: red of alpha 128 over white
    /// once is 255, 127, 127, and the peak of 1.1 at the start of the edge's smoothing takes green and blue down to
    /// 114, while twice they are 63. So no pixel goes below 100; where the opaque line covers a pixel whole, the
    /// translucent one is that blend to within 14; and where the opaque line leaves green at 150 or less, an alpha
    /// above 0.4, the translucent one leaves it at 240 or less.
    void ExpectTranslucentLineBlendedOnce(View3D& view, const std::vector<ZT_Point>& line, ZT_Line_Cap cap,
                                          ZT_Line_Join join, const std::string& label) {
        const auto drawn = [&](uint32_t colour) {
            ZT_Rendition pen = Pen(view, colour);
            pen.set_line_weight(8);
            pen.set_line_caps(cap, cap);
            pen.set_line_join(join);
            return DrawnEngineLine(view, pen, line);
        };
        const Picture opaque = drawn(0xFFFF0000);
        const Picture translucent = drawn(0x80FF0000);
        int faults = 0;
        int whole = 0;
        for (int y = 0; y < translucent.Height(); ++y) {
            for (int x = 0; x < translucent.Width(); ++x) {
                const uint32_t pixel = translucent.AtDevice(x, y);
                const int covered = Host::Green(opaque.AtDevice(x, y));
                const char* fault = nullptr;
                if (std::min(Host::Green(pixel), Host::Blue(pixel)) < 100)
                    fault = "blended twice";
                else if (covered <= 150 && Host::Green(pixel) > 240)
                    fault = "left white";
                else if (covered == 0 && (++whole, Host::Red(pixel) != 255 || std::abs(Host::Green(pixel) - 127) > 14 ||
                                                       std::abs(Host::Blue(pixel) - 127) > 14))
                    fault = "not blended once";
                if (fault != nullptr && faults++ < 4)
                    ADD_FAILURE() << x << ", " << y << " " << fault << ": " << std::hex << pixel;
            }
        }
        // Two segments' lengths of 20 and more, 8 pixels wide, less what the smoothing and a pixel grid take.
        EXPECT_GT(whole, 2 * 20 * 6);
        if (faults != 0)
            KeepPicture(translucent, label);
    }
};
INSTANTIATE_ON_EVERY_SETUP(Shapes3D);

/// A way a strip is filled: through the 2D pipeline at a level, in Quib mode, or on the engine path without it.
struct StripPath {
    const char* name;
    Level level;
    bool quibMode;
};
constexpr StripPath kStripPaths[] = {{"basic", Level::Basic, true},
                                     {"medium", Level::Medium, true},
                                     {"advanced", Level::Advanced, true},
                                     {"engine", Level::Advanced, false}};
/// The same and the Fallback level, which takes the engine path for every stipple.
constexpr StripPath kStripPathsAndFallback[] = {{"basic", Level::Basic, true},
                                                {"medium", Level::Medium, true},
                                                {"advanced", Level::Advanced, true},
                                                {"engine", Level::Advanced, false},
                                                {"fallback", Level::Fallback, true}};

bool IsDark(uint32_t pixel) {
    return (pixel & 0xFF) < 0x80 && (pixel >> 8 & 0xFF) < 0x80 && (pixel >> 16 & 0xFF) < 0x80;
}

/// A line batched under one viewport is drawn under it, though the next primitive brings a new one.
TEST_P(Shapes3D, DrawsWhatWasBatchedBeforeANewViewportIsStaged) {
    View3D& view = OpenAt(Level::Advanced);
    view.SetSize(200, 80);
    view->current_renderer_options().set_window_size({100, 80});
    Reestablish(view);

    view.Begin();
    const ZT_Point first[] = {{10, 40}, {50, 40}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 2, first);
    view.Get(Options::SetViewport)(&view.Device(), {.size = {200, 80}, .hostOrigin = {}, .driverOrigin = {}});
    const ZT_Point second[] = {{10, 20}, {50, 20}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 2, second);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "viewport");

    for (const int column : {20, 30, 45})
        EXPECT_TRUE(IsDark(picture.At(column, 39))) << column;
}

/// A line batched under one clip rectangle is drawn under it, though the next primitive brings a narrower one, which
/// cuts that primitive only.
TEST_P(Shapes3D, DrawsWhatWasBatchedBeforeANewClipRectangleIsStaged) {
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        ZT_Rendition wide = Pen(view, kBlack);
        wide.set_clip_rectangle({0, 63, 0, 47});
        ZT_Rendition narrow = Pen(view, kBlack);
        narrow.set_clip_rectangle({0, 20, 0, 47});

        view.Begin();
        const ZT_Point first[] = {{5, 10}, {60, 10}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 2, first);
        const ZT_Point second[] = {{5, 30}, {60, 30}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, narrow, 2, second);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::string("clip_") + std::string(NameOf(level)));

        EXPECT_TRUE(IsDark(picture.AtDevice(40, 10)));
        EXPECT_TRUE(IsDark(picture.AtDevice(10, 30)));
        EXPECT_EQ(picture.AtDevice(40, 30), kWindowColor);
        Close(view);
    }
}

/// A primitive whose new clip rectangle makes the engine flush, and so draw the retained content queued under another
/// clip, is still cut to its own clip, not to the one the retained content left behind.
TEST_P(Shapes3D, KeepsItsOwnClipThoughTheNewScissorDrawsRetainedContent) {
    const ZT_Point line[] = {{0, 40}, {63, 40}};
    const ZT_Point strip[] = {{-0.5f, 38.5f}, {63.5f, 38.5f}, {-0.5f, 41.5f}, {63.5f, 41.5f}};
    const struct {
        const char* name;
        std::function<void(View3D&, const ZT_Rendition&)> draw;
    } primitives[] = {
        {"line",
         [&](View3D& view, const ZT_Rendition& pen) { view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line); }},
        {"strip", [&](View3D& view,
                      const ZT_Rendition& pen) { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip); }},
    };
    for (const auto& primitive : primitives) {
        SCOPED_TRACE(primitive.name);
        View3D& view = OpenAt(Level::Advanced);
        view.Get(Options::Enable2DRetainMode)(true);
        RetainModeInterface& retained = view.Get(Options::RetainMode);
        ZT_Rendition left = Pen(view, kRed);
        left.set_integer_coordinates(true);
        left.set_clip_rectangle({0, 31, 0, 47});
        ZT_Rendition right = Pen(view, kBlack);
        right.set_clip_rectangle({32, 63, 0, 47});

        view.Begin();
        // Retained content is added only to long-term data.
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        ASSERT_TRUE(retained.UpdateLogicalCoordinates({0, 630, 0, 470}, {0, 63, 0, 47}));
        const RMPoint cover[] = {{-100, -100}, {-100, 600}, {800, -100}, {800, 600}};
        ASSERT_TRUE(retained.AddTriangleStrip(left, 4, cover, nullptr));
        primitive.draw(view, right);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("clip_after_retained_") + primitive.name);

        // The retained strip fills the left half; the primitive shows on row 40 of the right half only.
        EXPECT_EQ(picture.AtDevice(10, 20), kRed);
        EXPECT_EQ(picture.AtDevice(50, 20), kWindowColor);
        for (const int column : {35, 50, 60}) {
            EXPECT_TRUE(IsDark(picture.AtDevice(column, 40))) << column;
            EXPECT_NE(picture.AtDevice(column, 40), kWindowColor) << column;
        }
        EXPECT_EQ(picture.AtDevice(10, 40), kRed);
        Close(view);
    }
}

/// Logical coordinates scale the radii by the logical rectangle's before the arc's path is chosen.
TEST_P(Shapes3D, ScalesLogicalArcsBeforeChoosingTheirPath) {
    ExpectLogicalArcsScaledBeforeTheirPath(Level::Advanced, /*quibMode=*/true);
    EXPECT_TRUE(Entries().empty());
}

/// A colour of a list keeps its alpha whatever the rendition's transparency switch says: a kept strip of translucent
/// corners under an opaque pen blends by them, in the per-pixel lists as without them.
TEST_P(Shapes3D, AKeptStripOfTranslucentCornersBlendsUnderAnOpaquePen) {
    for (const bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "lists" : "no lists");
        View3D& view = OpenAt(Level::Advanced);
        if (lists)
            TurnOnLists(view);
        view.Get(Options::Enable2DRetainMode)(true);
        RetainModeInterface& retained = view.Get(Options::RetainMode);
        ZT_Rendition pen = Pen(view, kWindowColor);
        pen.set_integer_coordinates(true);
        ASSERT_FALSE(pen.transparency());
        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        ASSERT_TRUE(retained.UpdateLogicalCoordinates({0, 630, 0, 470}, {0, 63, 0, 47}));
        const RMPoint cover[] = {{100, 100}, {100, 400}, {400, 100}, {400, 400}};
        const std::vector<ZT_RGB32> colors(6, ZT_RGB32::from_argb(0x800000FF));
        ASSERT_TRUE(retained.AddTriangleStrip(pen, 4, cover, colors.data()));
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture picture = view.Read();
        EXPECT_EQ(picture.AtDevice(25, 25), BlendOver(0x800000FF, kWindowColor));
        Close(view);
    }
}

using Preview3D = Actions3DTest;
// "Preview Effect" acts on Direct3D 11 only.
INSTANTIATE_ON_SETUP(Preview3D, kDx11);

/// An arc that the renderer would take goes to the host while a preview effect is set; a tiny glowing one stays a dot.
TEST_P(Preview3D, SendsArcsToTheHostWhileAPreviewEffectIsSet) {
    View3D& view = OpenAt(Level::Advanced);
    const ZT_Point center{30, 24};
    const auto draw = [&](const ZT_Rendition& pen, ZT_Point radii) {
        return Drawn(view, ZT_Actions::EllipticalArcDC, pen, center, radii, 0.0, 2 * std::numbers::pi, 0.0, nullptr);
    };
    EXPECT_GT(InkedPixels(draw(Pen(view, kBlack), {10, 10})), 0);
    EXPECT_TRUE(Routines().empty());

    ASSERT_TRUE(view.Get(Options::PreviewEffect)(&view.Device(), 1));
    EXPECT_GT(InkedPixels(draw(Pen(view, kBlack), {10, 10})), 0);
    EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Draw_2D_Elliptical_Arc"});

    ZT_Rendition glowing = Pen(view, kBlack);
    glowing.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
    EXPECT_GT(InkedPixels(draw(glowing, {0.3f, 0.4f})), 0);
    EXPECT_TRUE(Routines().empty());
    EXPECT_TRUE(Entries().empty());
}

/// A convex polygon becomes one strip whose triangles do not overlap: a translucent one blends each pixel once.
TEST_P(Shapes3D, DrawsATranslucentConvexPolygonOnce) {
    View3D& view = OpenAt(Level::Medium);
    std::vector<ZT_Point> corners;
    const Picture picture = DrawnTranslucentPolygon(view, "heptagon", corners);
    EXPECT_TRUE(Routines().empty());
    EXPECT_TRUE(Entries().empty());
    ExpectPolygonBlendedOnce(picture);
}

/// A colorized strip handed no colour list takes its pen's colour as the plain strip does, opaque under a pen without
/// transparency whatever the colour's alpha: at every level, through the 2D pipeline in Quib mode and on the engine
/// path outside it. Through the pipeline it was blended by the colour's alpha.
TEST_P(Shapes3D, DrawsAColorizedStripWithoutColoursAsThePlainStripOfItsPen) {
    constexpr ZT_Point kStrip[] = {{8, 4, 0}, {40, 4, 0}, {8, 36, 0}, {40, 36, 0}};
    for (const Level level : kLevels) {
        for (const bool quibMode : {true, false}) {
            SCOPED_TRACE(std::format("{}, Quib mode {}", NameOf(level), quibMode));
            View3D& view = OpenAt(level, quibMode);
            ZT_Rendition pen = Pen(view, 0x80FF0000);
            pen.set_transparency(false);
            const Picture plain = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, kStrip);
            EXPECT_LE(ChannelDistance(plain.AtDevice(20, 20), kRed), 1);
            for (const bool single : {true, false}) {
                const Picture colorized =
                    Drawn(view, ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen, 4, kStrip, nullptr, single);
                EXPECT_LE(ChannelDistance(colorized.AtDevice(20, 20), kRed), 1) << "single " << single;
            }
            Close(view);
        }
    }
}

/// A translucent wide line that the host draws, of weight 20 (half weight 10) from pixel (12, 14) to (30, 14), turning
/// left there up to (30, 30): each pixel of its outline is blended once, also where its segments overlap, its join
/// fills the notch [30, 40] x [4, 14] outside the turn by its style (a mitre to the tip (40, 4), a bevel up to the
/// line from (30, 4) to (40, 14), a round join within 10 of the turn, a diamond one up to its tip 10 from the turn
/// along the bisector), and its caps reach beyond its ends by theirs (square 10 along and across, round within 10,
/// diamond within 10 along plus across, butt nothing).
TEST_P(Shapes3D, DrawsATranslucentWideHostLineOnceWithItsJoinAndCaps) {
    struct Case {
        ZT_Line_Join join;
        ZT_Line_Cap cap;
        std::array<bool, 4> joined;  ///< Pixels (38, 6), (36, 7), (33, 5), (33, 9).
        std::array<bool, 3> capped;  ///< 4, 6 and 8 pixels beyond an end, and but for the first as far across.
    };
    const Case cases[] = {
        {ZT_Line_Join::Miter, ZT_Line_Cap::Butt, {true, true, true, true}, {false, false, false}},
        {ZT_Line_Join::Bevel, ZT_Line_Cap::Square, {false, false, false, true}, {true, true, true}},
        {ZT_Line_Join::Round, ZT_Line_Cap::Round, {false, true, true, true}, {true, true, false}},
        {ZT_Line_Join::Diamond, ZT_Line_Cap::Diamond, {false, true, false, true}, {true, false, false}},
    };
    View3D& view = OpenAt(Level::Advanced);
    SetGeometryFlags(view, 16);  // Wide lines are the host's.
    Reestablish(view);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.join));
        ZT_Rendition pen = Pen(view, 0x80FF0000);
        pen.set_line_weight(20);
        pen.set_line_join(c.join);
        pen.set_line_caps(c.cap, c.cap);
        const ZT_Point line[] = {{12, 14}, {30, 14}, {30, 30}};
        view.Begin(kWhite);
        ForgetEntries();
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, line);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), "wide_host_line_" + std::to_string(static_cast<int>(c.join)));
        EXPECT_EQ(std::ranges::count(Routines(), "ZD_Standard_Draw_DC_Colorized_Polyline"), 1);

        // Red of alpha 128 over white once is 255, 127, 127; a second blend would bring green to 63.
        const auto blendedOnce = [&](int x, int y) {
            const uint32_t pixel = picture.AtDevice(x, y);
            return Host::Red(pixel) == 255 && std::abs(Host::Green(pixel) - 127) <= 2 &&
                   std::abs(Host::Blue(pixel) - 127) <= 2;
        };
        int covered = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const uint32_t pixel = picture.AtDevice(x, y);
                if (pixel == kWhite)
                    continue;
                ++covered;
                ASSERT_TRUE(blendedOnce(x, y)) << x << ", " << y << ": " << std::hex << pixel;
            }
        }
        // The bodies cover 18 x 20 and 20 x 16 pixels, 10 x 10 of them both; the mitre adds 10 x 10, butt caps nothing.
        EXPECT_GE(covered, 18 * 20 + 20 * 16 - 10 * 10);
        if (c.join == ZT_Line_Join::Miter) {
            EXPECT_EQ(covered, 18 * 20 + 20 * 16);
        }
        EXPECT_TRUE(blendedOnce(20, 10) && blendedOnce(25, 20)) << "the bodies";

        EXPECT_EQ(blendedOnce(38, 6), c.joined[0]);
        EXPECT_EQ(blendedOnce(36, 7), c.joined[1]);
        EXPECT_EQ(blendedOnce(33, 5), c.joined[2]);
        EXPECT_EQ(blendedOnce(33, 9), c.joined[3]);

        EXPECT_EQ(blendedOnce(8, 14), c.capped[0]) << "the start";
        EXPECT_EQ(blendedOnce(6, 8), c.capped[1]);
        EXPECT_EQ(blendedOnce(4, 6), c.capped[2]);
        EXPECT_EQ(blendedOnce(30, 34), c.capped[0]) << "the end";
        EXPECT_EQ(blendedOnce(36, 36), c.capped[1]);
        EXPECT_EQ(blendedOnce(38, 38), c.capped[2]);
    }
}

/// Wide lines that the host's routines draw (Advanced, Quib mode off, draw order off), whose float ends lie from 10^19
/// pixels to the largest float beyond the 64 x 48 view, against the same lines between ends 400 pixels off: a level
/// line at y = 24, one of slope 0.1 through the origin and one that turns a right angle at (32, 30) in the view and
/// leaves it downwards, of weight 5. Drawn opaque with hard edges, translucent and smoothed, with a colour for each
/// segment and shaded from red to blue (and back to red), each must show what the near one shows; the shaded ones show
/// their blend's middle, or blue beside the turn, where both segments end in blue; dashed ones dashes along the near
/// solid line. Before, the slope's strips filled a wedge beside it, the coloured and shaded lines drew nothing or a
/// line elsewhere, and the dashed ones nothing.
TEST_P(Shapes3D, DrawsAWideHostLineBetweenEndsFarBeyondTheViewAsBetweenNearEnds) {
    struct Shape {
        const char* name;
        std::function<std::vector<ZT_Point>(float)> points;
        uint32_t shadedMiddle;
    };
    const Shape shapes[] = {
        {"level", [](float r) { return std::vector<ZT_Point>{{-r, 24}, {r, 24}}; }, 0xFF800080},
        {"slope", [](float r) { return std::vector<ZT_Point>{{-r, -r / 10}, {r, r / 10}}; }, 0xFF800080},
        {"turning", [](float r) { return std::vector<ZT_Point>{{-r, 30}, {32, 30}, {32, -r}}; }, 0xFF0000FF},
    };
    enum class Kind { Opaque, TranslucentSmooth, ColourList, Shaded, Dashed };
    const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0xFF0000FF),
                                ZT_RGB32::from_argb(0xFFFF0000)};
    drawOrder = false;
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
    const auto drawn = [&](Kind kind, const std::vector<ZT_Point>& line) {
        ZT_Rendition pen = Pen(view, kind == Kind::TranslucentSmooth ? 0x80008000 : 0xFF008000);
        pen.set_line_weight(5);
        pen.set_anti_aliasing(kind == Kind::TranslucentSmooth);
        if (kind == Kind::Dashed)
            pen.set_line_pattern(ZT_Line_Pattern::Dashed);
        view.Begin(kWhite);
        ForgetEntries();
        const int count = static_cast<int>(line.size());
        if (kind == Kind::ColourList)
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, count, line.data(), colours, false);
        else if (kind == Kind::Shaded)
            view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, count, line.data(), colours);
        else
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, count, line.data());
        view.EndAndShow();
        EXPECT_FALSE(Routines().empty()) << "drawn by the host's routine";
        return view.Read();
    };
    for (const Kind kind : {Kind::Opaque, Kind::TranslucentSmooth, Kind::ColourList, Kind::Shaded, Kind::Dashed}) {
        for (const Shape& shape : shapes) {
            // The solid line, for the dashed one.
            const Picture nearLine = drawn(kind == Kind::Dashed ? Kind::Opaque : kind, shape.points(400));
            int covered = 0;
            for (int y = 0; y < nearLine.Height(); ++y)
                for (int x = 0; x < nearLine.Width(); ++x)
                    covered += nearLine.AtDevice(x, y) != kWhite;
            ASSERT_GT(covered, 150) << shape.name;
            for (const float reach : {1e19f, 1e30f, 3.4e38f}) {
                const std::string label =
                    std::format("{} kind {} from {:g}", shape.name, static_cast<int>(kind), reach);
                SCOPED_TRACE(label);
                const Picture farLine = drawn(kind, shape.points(reach));
                if (kind == Kind::Dashed) {
                    // Where a dash lies along a line so long cannot be known: the dashes of 8 and gaps of 4 must lie
                    // on the line and cover some two thirds of it.
                    int inked = 0;
                    int off = 0;
                    for (int y = 0; y < farLine.Height(); ++y)
                        for (int x = 0; x < farLine.Width(); ++x) {
                            const bool ink = farLine.AtDevice(x, y) != kWhite;
                            inked += ink;
                            off += ink && nearLine.AtDevice(x, y) == kWhite;
                        }
                    EXPECT_EQ(off, 0);
                    EXPECT_GT(inked, covered / 2);
                    EXPECT_LT(inked, covered * 4 / 5);
                    if (off != 0 || inked <= covered / 2 || inked >= covered * 4 / 5)
                        KeepPicture(farLine, "far_host_line " + label);
                    continue;
                }
                if (kind != Kind::Shaded) {
                    const ::testing::AssertionResult same = SamePicture(farLine, nearLine, 2);
                    EXPECT_TRUE(same);
                    if (!same)
                        KeepPicture(farLine, "far_host_line " + label);
                    continue;
                }
                int faults = 0;
                for (int y = 0; y < farLine.Height(); ++y) {
                    for (int x = 0; x < farLine.Width(); ++x) {
                        const uint32_t pixel = farLine.AtDevice(x, y);
                        const bool wanted = nearLine.AtDevice(x, y) != kWhite;
                        if (wanted ? Host::ColorDistance(pixel, shape.shadedMiddle) > 4 : pixel != kWhite) {
                            if (faults++ < 4)
                                ADD_FAILURE() << x << ", " << y << ": " << std::hex << pixel;
                        }
                    }
                }
                if (faults != 0)
                    KeepPicture(farLine, "far_host_line " + label);
            }
        }
    }
}

/// Wide lines with a colour for each segment, and shaded ones, that the host's routines draw (Advanced, Quib mode off,
/// draw order off), of weight 12 (half weight 6) from (8, 10) to (34, 10) and turning left up to (34, 40), in colours
/// of alpha 128: their segments overlap on [28, 34] x [10, 16], and the join fills the notch [34, 40] x [4, 10] outside
/// the turn. Every pixel that the same plain line covers opaque is blended once (green 127 over white; a second blend
/// brings it to 63), and no other. Before, each segment was a run of its own: a notch at the outer corner, and the
/// overlap blended twice.
TEST_P(Shapes3D, DrawsAWideHostColouredLineJoinedAndBlendedOnceAtItsTurn) {
    enum class Kind { ColourList, Shaded };
    struct Shape {
        const char* name;
        int weight;
        std::vector<ZT_Point> points;
    };
    // The right angle above, a zigzag of weight 8 that turns by some 150 degrees at each point, the same turning into
    // and out of short segments at its peaks (of 1.4 pixels, on which the parting of the second turn runs through
    // pixel centres), a zigzag of weight 9 with one such peak, a line that comes back across its first segment three
    // segments on, after two sharp turns, a gentle turn into a short last segment that holds the turn's inner corner
    // but not the inner end of the first segment's last side, and a short first segment into a turn of 72 degrees,
    // where the join and the second segment's body meet along a line through pixel centres.
    const Shape shapes[] = {
        {"right angle", 12, {{8, 10}, {34, 10}, {34, 40}}},
        {"zigzag", 8, {{8, 10}, {20, 30}, {24, 10}, {28, 30}, {40, 10}}},
        {"zigzag with short peaks", 8, {{8, 10}, {20, 30}, {21, 31}, {24, 10}, {28, 30}, {29, 29}, {40, 10}}},
        {"zigzag with a short peak", 9, {{10, 10}, {14, 30}, {18, 10}, {22, 30}, {23, 31}, {40, 12}}},
        {"crossing three segments on", 10, {{10, 10}, {40, 10}, {41, 12}, {10, 14}, {40, 30}}},
        {"gentle turn into a short end", 9, {{23, 24}, {34, 20}, {35, 19}}},
        {"short start into a turn", 9, {{28, 30}, {28, 29}, {22, 27}}}};
    const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(0x80FF0000), ZT_RGB32::from_argb(0x800000FF),
                                ZT_RGB32::from_argb(0x80FF0000), ZT_RGB32::from_argb(0x800000FF),
                                ZT_RGB32::from_argb(0x80FF0000), ZT_RGB32::from_argb(0x800000FF),
                                ZT_RGB32::from_argb(0x80FF0000)};
    drawOrder = false;
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
    for (const Shape& shape : shapes) {
        const int count = static_cast<int>(shape.points.size());
        const ZT_Point* line = shape.points.data();
        for (const ZT_Line_Join join : {ZT_Line_Join::Miter, ZT_Line_Join::Round, ZT_Line_Join::Bevel}) {
            const auto drawn = [&](std::optional<Kind> kind) {
                ZT_Rendition pen = Pen(view, kind ? 0x80008000 : 0xFF008000);
                pen.set_line_weight(shape.weight);
                pen.set_line_join(join);
                view.Begin(kWhite);
                ForgetEntries();
                if (kind == Kind::ColourList)
                    view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, count, line, colours, false);
                else if (kind == Kind::Shaded)
                    view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, count, line, colours);
                else
                    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, count, line);
                view.EndAndShow();
                EXPECT_FALSE(Routines().empty()) << "drawn by the host's routine";
                return view.Read();
            };
            const Picture plain = drawn(std::nullopt);
            for (const Kind kind : {Kind::ColourList, Kind::Shaded}) {
                const std::string label =
                    std::format("{} join {} kind {}", shape.name, static_cast<int>(join), static_cast<int>(kind));
                SCOPED_TRACE(label);
                const Picture picture = drawn(kind);
                int covered = 0;
                int faults = 0;
                for (int y = 0; y < picture.Height(); ++y) {
                    for (int x = 0; x < picture.Width(); ++x) {
                        const uint32_t pixel = picture.AtDevice(x, y);
                        const bool wanted = plain.AtDevice(x, y) != kWhite;
                        covered += wanted;
                        const bool once = std::abs(Host::Green(pixel) - 127) <= 2 &&
                                          Host::Red(pixel) + Host::Blue(pixel) >= 255 + 127 - 4;
                        if (wanted ? !once : pixel != kWhite) {
                            if (faults++ < 4)
                                ADD_FAILURE() << x << ", " << y << ": " << std::hex << pixel;
                        }
                    }
                }
                if (std::string(shape.name) == "right angle") {
                    // The bodies cover 26 x 12 and 12 x 30 pixels, 6 x 6 of them both; a mitre adds 6 x 6.
                    EXPECT_GE(covered, 26 * 12 + 12 * 30 - 6 * 6);
                    if (join == ZT_Line_Join::Miter) {
                        EXPECT_EQ(covered, 26 * 12 + 12 * 30);
                    }
                }
                if (faults != 0 || join == ZT_Line_Join::Round)
                    KeepPicture(picture.Enlarged(4), "wide_host_coloured_line " + label);
            }
        }
    }
}

/// A wide line of the engine path with a shallow turn, (10, 15) (35, 19) (60, 15), with a right-angled one,
/// (10, 10) (35, 10) (35, 35), two zigzags between whole pixels, of right angles at 45 degrees to the axes and of
/// sharper turns, with their ends outside the view, and a zigzag of 3:4 and 3:2 slopes, (10, 20) (25, 30) (40, 10)
/// (55, 30) (70, 20), and the same from its other end, its mirror image, of weights 2, 4 and 8, with each join,
/// smoothed and with hard edges: drawn translucent, it blends once every pixel whose centre lies well within the edge's
/// smoothing of a segment, also on the outer side of the shallow turn, where the join reaches past the first segment's
/// quad, in the right angle's inner corner, whose pixels lie exactly half the width from the first segment, at the
/// zigzags' joints, where pixel centres lie on the lines across a segment's ends, and in the last two zigzags' inner
/// corners, where at weight 8 a pixel centre, (56.5, 24.5) and in the mirror (23.5, 24.5), lies exactly on the side of
/// the earlier segment, 4.5 from its centre line, and 3.74 from the later one's; and it leaves no pixel white that the
/// same line drawn opaque covers.
TEST_P(Shapes3D, DrawsATranslucentWideEngineLineOnceAroundItsJoin) {
    const std::vector<ZT_Point> lines[] = {
        {{10, 15}, {35, 19}, {60, 15}},
        {{10, 10}, {35, 10}, {35, 35}},
        {{-10, 22}, {0, 12}, {10, 22}, {20, 12}, {30, 22}, {40, 12}, {50, 22}, {60, 12}, {70, 22}, {80, 12}, {90, 22}},
        {{1, 47}, {15, 5}, {25, 35}, {35, 5}, {45, 35}, {55, 5}, {69, 47}},
        {{10, 20}, {25, 30}, {40, 10}, {55, 30}, {70, 20}},
        {{70, 20}, {55, 30}, {40, 10}, {25, 30}, {10, 20}},
    };
    // The distance of (x, y) from the segment from a to b, as far as it lies beside the segment.
    const auto beside = [](double x, double y, const ZT_Point& a, const ZT_Point& b) {
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        const double along = ((x - a.x) * dx + (y - a.y) * dy) / length;
        return along < 0 || along > length ? 1e9 : std::abs((y - a.y) * dx - (x - a.x) * dy) / length;
    };
    ForEachLinePath(80, 40, [&](View3D& view, Level level, int32_t antiAliasing) {
        for (const auto& line : lines) {
            const auto drawn = [&](uint32_t colour, int weight, ZT_Line_Join join) {
                ZT_Rendition pen = Pen(view, colour);
                pen.set_line_weight(weight);
                pen.set_line_join(join);
                return DrawnEngineLine(view, pen, line);
            };
            for (const int weight : {2, 4, 8}) {
                for (const ZT_Line_Join join : {ZT_Line_Join::Miter, ZT_Line_Join::Bevel, ZT_Line_Join::Round}) {
                    SCOPED_TRACE(std::string(NameOf(level)) + " turn at " + std::to_string(line[1].x) + ", " +
                                 std::to_string(line[1].y) + " weight " + std::to_string(weight) + " join " +
                                 std::to_string(static_cast<int>(join)) + (antiAliasing ? " smooth" : " hard"));
                    const Picture opaque = drawn(0xFFFF0000, weight, join);
                    const Picture translucent = drawn(0x80FF0000, weight, join);
                    // Drawn weight + 1 pixels wide, the odd width not below the weight, whose smoothing leaves
                    // the whole alpha within weight / 2 of the centre line.
                    const double core = weight / 2.0 - 0.25;
                    int cores = 0;
                    int apart = 0;
                    for (int y = 0; y < translucent.Height(); ++y) {
                        for (int x = 0; x < translucent.Width(); ++x) {
                            const uint32_t pixel = translucent.AtDevice(x, y);
                            const double cx = x + 0.5, cy = y + 0.5;
                            double nearest = 1e9;
                            for (size_t i = 0; i + 1 < line.size(); ++i)
                                nearest = std::min(nearest, beside(cx, cy, line[i], line[i + 1]));
                            if (nearest <= core) {
                                ++cores;
                                // Red of alpha 128 over white once is 255, 127, 127, and the peak of 1.1 at the
                                // start of the edge's smoothing takes green and blue down to 114; twice they are
                                // 63.
                                const bool once = Host::Red(pixel) == 255 && std::abs(Host::Green(pixel) - 127) <= 14 &&
                                                  std::abs(Host::Blue(pixel) - 127) <= 14;
                                if (!once && apart++ < 4)
                                    ADD_FAILURE() << x << ", " << y << " not blended once: " << std::hex << pixel;
                            }
                            // Where the opaque line leaves green at 150 or less, its alpha is above 0.4, or above
                            // 0.23 from each of two segments: the translucent line's half of that leaves green
                            // at 240 or less.
                            if (Host::Green(opaque.AtDevice(x, y)) <= 150 && Host::Green(pixel) > 240 && apart++ < 4)
                                ADD_FAILURE() << x << ", " << y << " left white: " << std::hex << pixel;
                        }
                    }
                    // At least two segments' lengths (25 and more) in the view times the core's width, less what a
                    // pixel grid misses.
                    EXPECT_GT(cores, 2 * 25 * core);
                    EXPECT_EQ(apart, 0);
                }
            }
        }
    });
}

/// A translucent wide line of the engine path whose second segment turns back over the first one's start cap, from
/// above and from below it: every pixel it covers is blended once, with each cap, smoothed and with hard edges. The
/// second segment leaves to the first the pixels of its start cap's own shape: a square cap's corners, outside the
/// disc of the half width about the start, as well as the disc, a diamond's or a butt cap's less than that disc.
TEST_P(Shapes3D, DrawsATranslucentWideLineOnceWhereItTurnsBackOverItsStartCap) {
    const std::vector<ZT_Point> lines[] = {
        {{40.3f, 40.2f}, {70.3f, 40.2f}, {10.3f, 45.2f}},
        {{40.3f, 40.2f}, {70.3f, 40.2f}, {10.3f, 35.2f}},
    };
    ForEachLinePath(80, 70, [&](View3D& view, Level level, int32_t antiAliasing) {
        for (const auto& line : lines) {
            for (const ZT_Line_Cap cap :
                 {ZT_Line_Cap::Butt, ZT_Line_Cap::Square, ZT_Line_Cap::Round, ZT_Line_Cap::Diamond}) {
                const std::string label = std::string(NameOf(level)) + " to " + std::to_string(line[2].y) + " cap " +
                                          std::to_string(static_cast<int>(cap)) + (antiAliasing ? " smooth" : " hard");
                SCOPED_TRACE(label);
                ExpectTranslucentLineBlendedOnce(view, line, cap, ZT_Line_Join::Miter, label);
            }
        }
    });
}

/// A translucent wide line of the engine path with a point repeated once or more in a row, inside it or at its
/// start: every pixel it covers is blended once, with each cap and join, where the line turns by 45 degrees, where it
/// turns toward the side of the segment before the point (the third line and the eighth and ninth), where it turns
/// back by some 166 degrees (the last two), and where its first or last point repeats.
TEST_P(Shapes3D, DrawsATranslucentWideLineOnceAboutARepeatedPoint) {
    struct Case {
        std::vector<ZT_Point> line;
        bool smooth;
    };
    const Case cases[] = {
        {{{10.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {60.3f, 50.2f}}, true},
        {{{70.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {20.3f, 50.2f}}, true},
        {{{40.3f, 5.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {10.3f, 40.2f}}, true},
        {{{40.3f, 30.2f}, {40.3f, 30.2f}, {10.3f, 40.2f}, {10.3f, 60.2f}}, true},
        {{{40.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {10.3f, 40.2f}, {10.3f, 60.2f}}, true},
        {{{40.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {10.3f, 40.2f}, {10.3f, 60.2f}}, true},
        {{{10.3f, 40.2f}, {10.3f, 60.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}}, true},
        // Repeated twice and three times where the line turns toward the side of the segment before.
        {{{40.3f, 5.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {10.3f, 40.2f}}, true},
        {{{40.3f, 5.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {40.3f, 30.2f}, {10.3f, 40.2f}}, true},
        // Repeated once and twice where the line turns back by some 166 degrees.
        {{{10.3f, 30.2f}, {60.3f, 30.2f}, {60.3f, 30.2f}, {10.3f, 42.2f}}, true},
        {{{10.3f, 30.2f}, {60.3f, 30.2f}, {60.3f, 30.2f}, {60.3f, 30.2f}, {10.3f, 42.2f}}, true},
    };
    ForEachLinePath(80, 70, [&](View3D& view, Level level, int32_t antiAliasing) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            if (antiAliasing == kSmoothLines && !cases[i].smooth)
                continue;
            for (const ZT_Line_Cap cap : {ZT_Line_Cap::Square, ZT_Line_Cap::Round, ZT_Line_Cap::Diamond}) {
                for (const ZT_Line_Join join : {ZT_Line_Join::Miter, ZT_Line_Join::Round}) {
                    const std::string label = std::string(NameOf(level)) + " line " + std::to_string(i) + " cap " +
                                              std::to_string(static_cast<int>(cap)) + " join " +
                                              std::to_string(static_cast<int>(join)) +
                                              (antiAliasing ? " smooth" : " hard");
                    SCOPED_TRACE(label);
                    ExpectTranslucentLineBlendedOnce(view, cases[i].line, cap, join, label);
                }
            }
        }
    });
}

/// A polyline of 100,000 points through the host's polyline action, wide and thin, opaque and translucent, smoothed
/// and with hard edges: it lies beyond the view's left edge but for a zigzag of 20 segments across the middle of the
/// view, whose first and last points are preceded and followed by runs of about 50,000 points parked beyond the
/// edges, so that its batch fills split it in the parked runs. It shows what the same line with each parked run as
/// one point shows.
TEST_P(Shapes3D, DrawsAPolylineOfAHundredThousandPointsAsItsVisiblePartAlone) {
    constexpr size_t kCount = 100000;
    std::vector<ZT_Point> zigzag;
    for (int i = 0; i <= 20; ++i)
        zigzag.push_back({20.3f + 8 * i, i % 2 == 0 ? 20.2f : 32.2f, 0});
    std::vector<ZT_Point> whole = {{-40.3f, 20.2f, 0}};
    whole.insert(whole.end(), zigzag.begin(), zigzag.end());
    whole.push_back({240.3f, 32.2f, 0});
    // Parked to and fro between a point and one a pixel further out, as a wide line's run of one point is written as
    // one point.
    const auto parkedAt = [](const ZT_Point& at, size_t count, float outwards) {
        std::vector<ZT_Point> points;
        for (size_t k = 0; k < count; ++k)
            points.push_back(k % 2 == 0 ? at : ZT_Point{at.x + outwards, at.y, at.z});
        return points;
    };
    std::vector<ZT_Point> parked = parkedAt(whole.front(), kCount / 2 - zigzag.size(), -1);
    parked.insert(parked.end(), zigzag.begin(), zigzag.end());
    const std::vector<ZT_Point> after = parkedAt(whole.back(), kCount - parked.size(), 1);
    parked.insert(parked.end(), after.begin(), after.end());
    ForEachLinePath(200, 50, [&](View3D& view, Level level, int32_t antiAliasing) {
        for (const int weight : {0, 4}) {
            for (const uint32_t colour : {0xFFFF0000u, 0x80FF0000u}) {
                SCOPED_TRACE(std::string(NameOf(level)) + " weight " + std::to_string(weight) +
                             (colour >> 24 == 0xFF ? " opaque" : " translucent") +
                             (antiAliasing ? " smooth" : " hard"));
                const auto drawn = [&](const std::vector<ZT_Point>& line) {
                    ZT_Rendition pen = Pen(view, colour);
                    pen.set_line_weight(weight);
                    return DrawnEngineLine(view, pen, line);
                };
                const Picture split = drawn(parked);
                const Picture reference = drawn(whole);
                EXPECT_TRUE(SamePicture(split, reference, 2));
                int ink = 0;
                for (int y = 0; y < reference.Height(); ++y)
                    for (int x = 20; x < 180; ++x)
                        ink += Host::Green(reference.AtDevice(x, y)) < 200;
                // Twenty segments, each inking at least one pixel in most of the 12 rows it crosses.
                EXPECT_GT(ink, 20 * 11);
            }
        }
    });
}

/// A wide line of the engine path whose first or last point repeats, once or more, shows what the line without the
/// repeat shows, with each cap, opaque and translucent, smoothed and with hard edges.
TEST_P(Shapes3D, DrawsAWideLineWhoseEndPointRepeatsAsTheLineWithoutTheRepeat) {
    const std::vector<ZT_Point> plain = {{20.3f, 30.2f}, {60.3f, 20.2f}, {100.3f, 40.2f}};
    struct Case {
        const char* name;
        std::vector<ZT_Point> line;
    };
    const Case cases[] = {
        {"first", {plain[0], plain[0], plain[1], plain[2]}},
        {"first twice", {plain[0], plain[0], plain[0], plain[1], plain[2]}},
        {"last", {plain[0], plain[1], plain[2], plain[2]}},
        {"last twice", {plain[0], plain[1], plain[2], plain[2], plain[2]}},
        {"both", {plain[0], plain[0], plain[1], plain[2], plain[2]}},
        {"first three times", {plain[0], plain[0], plain[0], plain[0], plain[1], plain[2]}},
        {"last three times", {plain[0], plain[1], plain[2], plain[2], plain[2], plain[2]}},
        {"both four times",
         {plain[0], plain[0], plain[0], plain[0], plain[0], plain[1], plain[2], plain[2], plain[2], plain[2],
          plain[2]}},
    };
    ForEachLinePath(120, 60, [&](View3D& view, Level level, int32_t antiAliasing) {
        for (const uint32_t colour : {0xFFFF0000u, 0x80FF0000u}) {
            for (const ZT_Line_Cap cap :
                 {ZT_Line_Cap::Butt, ZT_Line_Cap::Square, ZT_Line_Cap::Round, ZT_Line_Cap::Diamond}) {
                const auto drawn = [&](const std::vector<ZT_Point>& line) {
                    ZT_Rendition pen = Pen(view, colour);
                    pen.set_line_weight(8);
                    pen.set_line_caps(cap, cap);
                    return DrawnEngineLine(view, pen, line);
                };
                const Picture reference = drawn(plain);
                for (const Case& c : cases) {
                    const std::string label =
                        std::string(NameOf(level)) + " " + c.name + " cap " + std::to_string(static_cast<int>(cap)) +
                        (colour >> 24 == 0xFF ? " opaque" : " translucent") + (antiAliasing ? " smooth" : " hard");
                    SCOPED_TRACE(label);
                    const Picture repeated = drawn(c.line);
                    const ::testing::AssertionResult same = SamePicture(repeated, reference, 2);
                    EXPECT_TRUE(same);
                    if (!same)
                        KeepPicture(repeated, label);
                }
            }
        }
    });
}

/// A translucent Gouraud wide line of the engine path whose colour changes at a point given twice or more in a row,
/// inside a turn, where it turns back, or at an end, shows what the line with the point given once shows, in the
/// colours at its ends, with square caps: blended once, each end its cap, and the edge beside the point smoothed as the
/// line's join and the next segment smooth it. The colours alternate between two reds a step apart at every point, so
/// that every repeat changes the colour: a channel differs by a level or two at most. A pixel of the edge given the
/// disc's whole alpha takes it 8 levels or more off, a second blend 64 levels down, and a round end in place of a
/// square one leaves pixels of the cap 128 levels off.
TEST_P(Shapes3D, DrawsATranslucentGouraudWideLineWhoseColourChangesAtARepeatedPointAsWithThePointOnce) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> line;
        std::vector<ZT_Point> once;
    };
    const ZT_Point a{40.3f, 5.2f}, b{40.3f, 30.2f}, c{10.3f, 40.2f};
    const ZT_Point start{10.3f, 30.2f}, turn{60.3f, 30.2f}, back{10.3f, 42.2f};
    const Case cases[] = {
        {"given twice inside a turn", {a, b, b, c}, {a, b, c}},
        {"twice inside a turn", {a, b, b, b, c}, {a, b, c}},
        {"three times inside a turn", {a, b, b, b, b, c}, {a, b, c}},
        {"twice where it turns back", {start, turn, turn, turn, back}, {start, turn, back}},
        {"first three times", {a, a, a, a, b, c}, {a, b, c}},
        {"last three times", {a, b, c, c, c, c}, {a, b, c}},
    };
    // The colour of the first and the last point of each run, as the line drawn once keeps them.
    const auto coloursOf = [](const std::vector<ZT_Point>& line) {
        std::vector<ZT_RGB32> colours;
        for (size_t i = 0; i < line.size(); ++i)
            colours.push_back(ZT_RGB32::from_argb(i % 2 == 0 ? 0x80FF0000 : 0x80FE0000));
        return colours;
    };
    ForEachLinePath(80, 70, [&](View3D& view, Level level, int32_t antiAliasing) {
        const auto drawn = [&](const std::vector<ZT_Point>& line) {
            ZT_Rendition pen = Pen(view, 0x80FF0000);
            pen.set_line_weight(8);
            pen.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Square);
            pen.set_line_join(ZT_Line_Join::Miter);
            const std::vector<ZT_RGB32> colours = coloursOf(line);
            view.Begin(kWhite);
            ForgetEntries();
            view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, static_cast<int>(line.size()), line.data(),
                       colours.data());
            view.EndAndShow();
            EXPECT_TRUE(Routines().empty());
            return view.Read();
        };
        for (const Case& c : cases) {
            const std::string label = std::string(NameOf(level)) + " " + c.name + (antiAliasing ? " smooth" : " hard");
            SCOPED_TRACE(label);
            const Picture repeated = drawn(c.line);
            const ::testing::AssertionResult same = SamePicture(repeated, drawn(c.once), 3);
            EXPECT_TRUE(same);
            if (!same)
                KeepPicture(repeated, label);
        }
    });
}

/// A wide butt-capped line of the engine path from one pixel centre to another, in a direction whose lines across the
/// ends pass through further pixel centres: a pixel whose centre lies on such a line lies on the body, not beyond the
/// end, so that within h - 0.5 of the end, h half the odd width (4.5 at weight 8, 8.5 at 16), it is covered whole, both
/// smoothed, where the butt cap's strip would give it 0.88, and with hard edges, where the cap gives it nothing.
TEST_P(Shapes3D, CoversThePixelsOnTheLineAcrossAButtEndWhole) {
    const int directions[][2] = {{1, 1}, {-1, 1}, {1, 2}, {2, -3}, {3, 4}, {1, 3}};
    for (const int32_t antiAliasing : {kSmoothLines, kHardLines}) {
        for (const Level level : {Level::Advanced, Level::Fallback}) {
            View3D& view = OpenForLines(level, 100, 100, antiAliasing);
            for (const auto [dx, dy] : directions) {
                const double length = std::hypot(dx, dy);
                // The ends, about 25 pixels either side of pixel (50, 50), whose centre is (50.5, 50.5).
                const int steps = static_cast<int>(std::lround(25 / length));
                const std::array<std::array<int, 2>, 2> ends = {
                    {{50 - steps * dx, 50 - steps * dy}, {50 + steps * dx, 50 + steps * dy}}};
                const ZT_Point line[] = {{ends[0][0] + 0.5f, ends[0][1] + 0.5f},
                                         {ends[1][0] + 0.5f, ends[1][1] + 0.5f}};
                for (const int weight : {8, 16}) {
                    SCOPED_TRACE(std::string(NameOf(level)) + " direction " + std::to_string(dx) + ", " +
                                 std::to_string(dy) + " weight " + std::to_string(weight) +
                                 (antiAliasing ? " smooth" : " hard"));
                    ZT_Rendition pen = Pen(view, kBlack);
                    pen.set_line_weight(weight);
                    pen.set_line_caps(ZT_Line_Cap::Butt, ZT_Line_Cap::Butt);
                    view.Begin(kWhite);
                    ForgetEntries();
                    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
                    view.EndAndShow();
                    EXPECT_TRUE(Routines().empty());
                    const Picture picture = view.Read();
                    const double h = (weight + 1) / 2.0;
                    int onEndLines = 0;
                    for (const auto& [x, y] : ends) {
                        // The pixel centres on the line across this end are m (dy, -dx) from it, m x length away.
                        for (int m = -10; m <= 10; ++m) {
                            if (std::abs(m) * length >= h - 0.5)
                                continue;
                            ++onEndLines;
                            EXPECT_EQ(picture.AtDevice(x + m * dy, y - m * dx) & 0xFFFFFF, 0u)
                                << x + m * dy << ", " << y - m * dx;
                        }
                    }
                    EXPECT_GE(onEndLines, 2);
                }
            }
            Close(view);
        }
    }
}

/// A hard-edged wide line of the engine path of weight 8, drawn 9 pixels wide (h = 4.5), along a row or a column of
/// whole coordinates, so that both its sides pass through pixel centres: the body keeps the pixels whose offset from
/// its centre line lies in (-4.5, 4.5], the 9 rows or columns whose centres lie from 4.5 before the line to 3.5 past
/// it, the side that passes through centres on one side included and on the other not, whatever the rasteriser
/// gives a quad whose edge passes through a centre.
TEST_P(Shapes3D, KeepsAHardWideLineNinePixelsWideWhereItsSidesPassThroughPixelCentres) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        View3D& view = OpenForLines(level, 80, 80, kHardLines);
        for (const bool across : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (across ? " column" : " row"));
            ZT_Rendition pen = Pen(view, kBlack);
            pen.set_line_weight(8);
            const ZT_Point row[] = {{10, 40}, {70, 40}};
            const ZT_Point column[] = {{40, 10}, {40, 70}};
            view.Begin(kWhite);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, across ? column : row);
            view.EndAndShow();
            const Picture picture = view.Read();
            // Pixel k has its centre at k + 0.5: pixels 35 to 43 lie within (-4.5, 4.5] of 40.
            for (int k = 33; k <= 45; ++k) {
                const uint32_t pixel = across ? picture.AtDevice(k, 40) : picture.AtDevice(40, k);
                EXPECT_EQ(pixel & 0xFFFFFF, k >= 35 && k <= 43 ? 0u : 0xFFFFFFu) << k;
            }
        }
        Close(view);
    }
}

/// A hard-edged wide line of the engine path whose two ends are one point, centred on pixel (40, 40), is a dot of its
/// caps alone, with h = 4.5 at weight 8 and the pixel centres at whole offsets (i, j) from it: a round cap keeps
/// i^2 + j^2 <= 20.25, a square cap the 9 by 9 pixels with |i| and |j| at most 4, a diamond cap |i| + |j| <= 4.
/// The column through the dot's centre is its cap's too, though no segment body reaches it.
TEST_P(Shapes3D, DrawsAHardWideLineOfNoLengthAsADotOfItsCaps) {
    struct Case {
        ZT_Line_Cap cap;
        const char* name;
        std::function<bool(int, int)> inside;
    };
    const Case cases[] = {
        {ZT_Line_Cap::Round, "round", [](int i, int j) { return i * i + j * j <= 20; }},
        {ZT_Line_Cap::Square, "square", [](int i, int j) { return std::abs(i) <= 4 && std::abs(j) <= 4; }},
        {ZT_Line_Cap::Diamond, "diamond", [](int i, int j) { return std::abs(i) + std::abs(j) <= 4; }},
    };
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        View3D& view = OpenForLines(level, 80, 80, kHardLines);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(level)) + " " + c.name);
            ZT_Rendition pen = Pen(view, kBlack);
            pen.set_line_weight(8);
            pen.set_line_caps(c.cap, c.cap);
            const ZT_Point dot[] = {{40.5f, 40.5f}, {40.5f, 40.5f}};
            view.Begin(kWhite);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, dot);
            view.EndAndShow();
            const Picture picture = view.Read();
            for (int j = -6; j <= 6; ++j) {
                for (int i = -6; i <= 6; ++i) {
                    EXPECT_EQ(picture.AtDevice(40 + i, 40 + j) & 0xFFFFFF, c.inside(i, j) ? 0u : 0xFFFFFFu)
                        << i << ", " << j;
                }
            }
        }
        Close(view);
    }
}

/// A polygon of more points than the action keeps on its stack is one strip all the same, on either path; a concave
/// one, or one whose faces are neither solid nor stippled, is the host's polygon with its colour.
TEST_P(Shapes3D, DrawsAConvexPolygonOfSeventyPointsAsOneStrip) {
    constexpr int kCorners = 70;
    for (const bool quibMode : {true, false}) {
        SCOPED_TRACE(quibMode ? "2D pipeline" : "engine");
        View3D& view = OpenAt(Level::Medium, quibMode);
        std::vector<ZT_Point> corners;
        const Picture picture = DrawnTranslucentPolygon(
            view, std::string("polygon70_") + (quibMode ? "quib" : "engine"), corners, kCorners);
        EXPECT_TRUE(Routines().empty());
        ExpectPolygonBlendedOnce(picture, kCorners);

        // The host's polygon routine reads a colour for each point of the outline.
        const std::vector<ZT_RGB32> colors(kCorners, Rgb(kRed));
        std::vector<ZT_Point> star = corners;
        for (size_t i = 1; i < star.size(); i += 2)
            star[i] = {(star[i].x + 32) / 2, (star[i].y + 24) / 2};
        ZT_Rendition hatched = Pen(view, kRed);
        hatched.set_face_mode(static_cast<ZT_Face_Mode>(0));
        struct Case {
            const char* name;
            const ZT_Rendition& pen;
            const std::vector<ZT_Point>& outline;
        };
        const ZT_Rendition solid = Pen(view, kRed);
        for (const Case c : {Case{"concave", solid, star}, Case{"hatched", hatched, corners}}) {
            SCOPED_TRACE(c.name);
            Drawn(view, ZT_Actions::Polygon2D, c.pen, kCorners, c.outline.data(), colors.data());
            // The host's pieces come back through the actions, and take their own ways.
            ASSERT_FALSE(Routines().empty());
            EXPECT_EQ(Routines().front(), "ZD_Standard_Draw_2D_Polygon");
        }
        Close(view);
    }
}

/// A polygon that the host draws is handed to it with the colours that the host gave, one for each point of the
/// outline, on every path: it is drawn as the host draws it in a pen of those colours.
TEST_P(Shapes3D, HandsTheHostItsPolygonWithAColourForEachPoint) {
    const ZT_RGB32 greens[] = {Rgb(kGreen), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen)};
    for (const StripPath c : kStripPathsAndFallback) {
        View3D& view = OpenAt(c.level, c.quibMode);
        const auto pen = [&](uint32_t color, ZT_Face_Mode face) {
            ZT_Rendition pen = Pen(view, color);
            pen.set_face_mode(face);
            return pen;
        };
        const std::vector<HostPolygonCase> cases = PolygonsForTheHost();
        for (const auto& [name, face, outline, inside] : cases) {
            SCOPED_TRACE(std::format("{}, {}", c.name, name));
            const int count = int(outline.size());
            const Picture listed = Drawn(view, ZT_Actions::Polygon2D, pen(kRed, face), count, outline.data(), greens);
            ASSERT_FALSE(Routines().empty());
            EXPECT_EQ(Routines().front(), "ZD_Standard_Draw_2D_Polygon");
            const Picture green = Drawn(view, ZT_Actions::Polygon2D, pen(kGreen, face), count, outline.data(), nullptr);
            EXPECT_TRUE(SamePicture(listed, green));
            // The paths that smooth thin lines draw the host's rows of a hatched polygon a little darker.
            for (const auto& [x, y] : inside)
                EXPECT_LE(Host::ColorDistance(listed.AtDevice(x, y), kGreen), 0x20) << x << ", " << y;
            EXPECT_EQ(listed.AtDevice(30, 35), face == ZT_Face_Mode::Solid ? kWindowColor : listed.AtDevice(30, 25))
                << "the notch of the arrow";
        }
        Close(view);
    }
}

/// A stippled strip through the 2D pipeline is textured with the stipple, which repeats every 8 units in its two
/// colours as they are: blue where the pattern's bit is set (texel x mod 8 at the pixel whose centre is x + 0.5), red
/// elsewhere. Every strip kind takes the same texture; with the gate closed the engine path draws the same pixels.
TEST_P(Shapes3D, FillsStippledStripsWithThePatternAtEveryLevel) {
    const ColumnStipple stipple;
    const std::vector<uint32_t> whitePixels(16, kWhite);
    const ZT_Shared_Image white(4, 4, ZT_Raster_Format::RGB32, 0, whitePixels.data());
    for (const StripPath c : kStripPaths) {
        SCOPED_TRACE(c.name);
        View3D& view = OpenAt(c.level, c.quibMode);
        ZT_Rendition stippled = Pen(view, kRed);
        SetStipple(stippled, Rgb(kBlue));
        const ZT_Point plain[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
        const ZT_Point listed[] = {{0, 16}, {32, 16}, {0, 24}, {32, 24}};
        const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen)};
        view.Begin();
        ForgetEntries();
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, plain);
        view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, stippled, 4, listed, colors);
        // An image drawn next, whose texture has nothing past its edges, reads nothing there again: the pattern's
        // repeating leaves it, and its second half is left as it was.
        ZT_Simple_Image_Texture bordered(white);
        bordered->u_mode = ZT_Address_Mode::Border;
        bordered->v_mode = ZT_Address_Mode::Border;
        ZT_Rendition imaged = Pen(view, kWhite);
        imaged.set_material(ZT_Basic_Textured_Material(bordered));
        const ZT_Point beyond[] = {{40, 0}, {56, 0}, {40, 8}, {56, 8}};
        const ZT_Parameter twice[] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}};
        if (c.quibMode)
            view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, beyond, nullptr, twice, 1, nullptr,
                       nullptr);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("stipple_") + c.name);
        EXPECT_TRUE(Routines().empty());
        // The 2D pipeline and the engine path place a strip's rows by their own rules: each strip has 8 rows.
        for (const int bottom : {0, 16}) {
            int rows = 0;
            for (int y = bottom; y <= bottom + 8; ++y) {
                if (picture.AtDevice(3, y) == kWindowColor)
                    continue;
                ++rows;
                for (int x = 0; x < 32; ++x) {
                    SCOPED_TRACE(testing::Message() << x << ", " << y);
                    EXPECT_EQ(picture.AtDevice(x, y), x % 8 == 0 ? kBlue : kRed);
                }
                EXPECT_EQ(picture.AtDevice(32, y), kWindowColor);
            }
            EXPECT_EQ(rows, 8) << bottom;
        }
        if (c.quibMode) {
            EXPECT_EQ(picture.AtDevice(43, 4), kWhite);
            EXPECT_EQ(picture.AtDevice(52, 4), kWindowColor);
        }
        Close(view);
    }
}

/// A convex polygon with stippled faces is the stippled strip of its corners, on every path: its colour, when it has
/// one, takes the place of the rendition's, and the pattern's column (x mod 8 = 0) is blue in it.
TEST_P(Shapes3D, FillsAStippledConvexPolygonWithThePatternInItsOwnColour) {
    const ColumnStipple stipple;
    // A hexagon whose sides lie on x = 8 to 40 at y = 8 and 40, and slant out to x = 2 and 56 at y = 24.
    const ZT_Point hexagon[] = {{8, 8}, {40, 8}, {56, 24}, {40, 40}, {8, 40}, {2, 24}};
    const ZT_RGB32 green = Rgb(kGreen);
    for (const StripPath c : kStripPathsAndFallback) {
        View3D& view = OpenAt(c.level, c.quibMode);
        ZT_Rendition pen = Pen(view, kRed);
        SetStipple(pen, Rgb(kBlue));
        for (const ZT_RGB32* color : {static_cast<const ZT_RGB32*>(nullptr), &green}) {
            SCOPED_TRACE(std::format("{}, {}", c.name, color ? "with a colour" : "without"));
            const Picture picture = Drawn(view, ZT_Actions::Polygon2D, pen, 6, hexagon, color);
            EXPECT_TRUE(Routines().empty());
            const uint32_t face = color ? kGreen : kRed;
            for (int y = 10; y < 38; ++y) {
                for (int x = 10; x < 38; ++x) {
                    if (picture.AtDevice(x, y) != (x % 8 == 0 ? kBlue : face))
                        ADD_FAILURE() << x << ", " << y << ": " << std::hex << picture.AtDevice(x, y);
                }
            }
            EXPECT_EQ(picture.AtDevice(1, 24), kWindowColor);
            EXPECT_EQ(picture.AtDevice(58, 24), kWindowColor);
            EXPECT_EQ(picture.AtDevice(24, 42), kWindowColor);
        }
        Close(view);
    }
}

/// In the pattern mode that leaves the strip's own colour out, an opaque stipple shows only its second colour, the
/// window showing through the rest; a translucent stipple blends both of its colours once over the window. Alike on
/// the 2D pipeline at each level and on the engine path, which the Fallback level takes for every stipple.
TEST_P(Shapes3D, FillsClearBackedAndTranslucentStipplesAlikeAtEveryLevel) {
    const ColumnStipple stipple;
    constexpr uint32_t kHalfRed = 0x80FF0000;
    constexpr uint32_t kHalfBlue = 0x800000FF;
    for (const StripPath c : kStripPathsAndFallback) {
        SCOPED_TRACE(c.name);
        View3D& view = OpenAt(c.level, c.quibMode);
        ZT_Rendition clearBacked = Pen(view, kRed);
        SetStipple(clearBacked, Rgb(kBlue), ZT_Pattern_Mode::Transparent);
        ZT_Rendition translucent = Pen(view, kHalfRed);
        SetStipple(translucent, ZT_RGB32::from_argb(kHalfBlue));
        const ZT_Point lower[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
        const ZT_Point upper[] = {{0, 16}, {32, 16}, {0, 24}, {32, 24}};
        view.Begin();
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clearBacked, 4, lower);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, translucent, 4, upper);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("stipples_") + c.name);

        struct Strip {
            int bottom;
            uint32_t second;
            uint32_t own;
        };
        for (const Strip s : {Strip{0, kBlue, kWindowColor},
                              Strip{16, BlendOver(kHalfBlue, kWindowColor), BlendOver(kHalfRed, kWindowColor)}}) {
            // The 2D pipeline and the engine path place a strip's rows by their own rules: each strip has 8 rows.
            int rows = 0;
            for (int y = s.bottom; y <= s.bottom + 8; ++y) {
                if (picture.AtDevice(0, y) == kWindowColor)
                    continue;
                ++rows;
                for (int x = 0; x < 33; ++x) {
                    SCOPED_TRACE(testing::Message() << x << ", " << y);
                    const uint32_t expected = x == 32 ? kWindowColor : x % 8 == 0 ? s.second : s.own;
                    EXPECT_LE(ChannelDistance(picture.AtDevice(x, y), expected), 2)
                        << std::hex << picture.AtDevice(x, y) << " for " << expected;
                }
            }
            EXPECT_EQ(rows, 8) << s.bottom;
        }
        Close(view);
    }
}

/// A stippled strip whose corners lie 10^8 pixels beyond the window's sides is cut where it crosses the window, and its
/// pattern stays where the window's origin puts it: blue in every eighth column from column 0, red between. At each
/// level and on the engine path.
TEST_P(Shapes3D, KeepsTheStippleOfAStripFromFarBeyondTheWindowInPlace) {
    const ColumnStipple stipple;
    for (const StripPath c : kStripPathsAndFallback) {
        SCOPED_TRACE(c.name);
        View3D& view = OpenAt(c.level, c.quibMode);
        ZT_Rendition stippled = Pen(view, kRed);
        SetStipple(stippled, Rgb(kBlue));
        const ZT_Point outside[] = {{-1e8f, 0}, {1e8f, 0}, {-1e8f, 8}, {1e8f, 8}};
        view.Begin();
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, outside);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("far_stipple_") + c.name);
        for (int y = 1; y < 8; ++y) {
            for (int x = 0; x < 64; ++x)
                EXPECT_EQ(picture.AtDevice(x, y), x % 8 == 0 ? kBlue : kRed) << x << ", " << y;
        }
        Close(view);
    }
}

/// A stipple's rows, as its columns, lie where the engine path puts them: a pattern of one row in eight, on a strip
/// that covers the window, shows the same rows through the 2D pipeline at each level as on the engine path.
TEST_P(Shapes3D, PlacesTheRowsOfAStippleAsTheEnginePathDoes) {
    struct RowStipple {
        RowStipple() : saved(Pattern()) { Pattern() = {0xFF, 0, 0, 0, 0, 0, 0, 0}; }
        ~RowStipple() { Pattern() = saved; }
        static Zarvo_Global::Face_Pattern& Pattern() { return ZARVO.face_patterns[size_t(ZT_Face_Mode::Stipple)]; }
        Zarvo_Global::Face_Pattern saved;
    } const stipple;
    std::vector<int> blueRows;
    for (const StripPath c : {StripPath{"engine", Level::Advanced, false}, StripPath{"basic", Level::Basic, true},
                              StripPath{"medium", Level::Medium, true}, StripPath{"advanced", Level::Advanced, true}}) {
        SCOPED_TRACE(c.name);
        View3D& view = OpenAt(c.level, c.quibMode);
        ZT_Rendition stippled = Pen(view, kRed);
        SetStipple(stippled, Rgb(kBlue));
        const ZT_Point window[] = {{-8, -8}, {72, -8}, {-8, 56}, {72, 56}};
        view.Begin();
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, window);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("row_stipple_") + c.name);
        std::vector<int> rows;
        for (int y = 0; y < 48; ++y) {
            const uint32_t first = picture.AtDevice(0, y);
            for (int x = 1; x < 64; ++x)
                EXPECT_EQ(picture.AtDevice(x, y), first) << x << ", " << y;
            if (first == kBlue)
                rows.push_back(y);
            else
                EXPECT_EQ(first, kRed) << y;
        }
        // One row in eight, all the way down.
        ASSERT_EQ(rows.size(), 6u);
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i] - rows[i - 1], 8);
        if (blueRows.empty())
            blueRows = rows;
        else
            EXPECT_EQ(rows, blueRows);
        Close(view);
    }
}

/// Through the 2D pipeline a pattern is uploaded once: its image keeps the copy for every later strip in its colours.
TEST_P(Shapes3D, UploadsAStipplePatternOnceForAllItsStrips) {
    const ColumnStipple stipple;
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true);
    ZT_Rendition stippled = Pen(view, kRed);
    SetStipple(stippled, Rgb(kBlue));
    const ZT_Point first[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
    const ZT_Point second[] = {{0, 16}, {32, 16}, {0, 24}, {32, 24}};
    view.Begin();
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, first);
    const ZT_Texture pattern = DriverOf(view).CurrentPatternTexture();
    ASSERT_TRUE(pattern);
    const ZT_Cached_Data* copy = pattern->image(0, 0)->cached_data();
    EXPECT_NE(copy, nullptr);
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, second);
    EXPECT_EQ(DriverOf(view).CurrentPatternTexture(), pattern);
    EXPECT_EQ(pattern->image(0, 0)->cached_data(), copy);
    view.EndAndShow();
    const Picture picture = view.Read();
    for (const int y : {4, 20})
        for (const int x : {0, 1, 8, 9})
            EXPECT_EQ(picture.AtDevice(x, y), x % 8 == 0 ? kBlue : kRed) << x << ", " << y;
    Close(view);
}

/// Stippled strips of one pattern drawn one after another share one textured batch, and what is drawn between two of
/// them still lies over the first and under the second: opaque by the depth test, translucent by the order of drawing.
TEST_P(Shapes3D, DrawsTheStripsOfOnePatternTogetherInTheHostsOrder) {
    const ColumnStipple stipple;
    const auto quad = [](float left, float bottom, float right, float top) {
        return std::vector<ZT_Point>{{left, bottom}, {right, bottom}, {left, top}, {right, top}};
    };
    // Two strips of the pattern, a line in the strips' own rendition over the second (which changes no state, so it
    // flushes nothing by itself), a third strip over the line, and a translucent blue strip over the third.
    const std::vector<ZT_Point> first = quad(0, 0, 32, 8);
    const std::vector<ZT_Point> second = quad(0, 16, 32, 24);
    const ZT_Point line[] = {{4, 22}, {60, 22}};
    const std::vector<ZT_Point> third = quad(40, 0, 56, 24);
    const std::vector<ZT_Point> veil = quad(48, 0, 56, 8);
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        ZT_Rendition stippled = Pen(view, kRed);
        SetStipple(stippled, Rgb(kBlue));
        ZT_Rendition translucent = Pen(view, 0x800000FF);
        translucent.set_transparency(true);
        const auto strip = [&](const ZT_Rendition& pen, const std::vector<ZT_Point>& points) {
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, int(points.size()), points.data());
        };
        // What waits in the triangle renderer's textured strips; the basic level draws them with its own renderer. The
        // renderers are the module's, reached through its own virtual function.
        const auto pendingTexturedVertices = [&] {
            HQ2D::HQBuildContext& context = DriverOf(view);
            auto* triangles =
                static_cast<HQ2D::HQTriangleRenderer*>(context.Renderers().Find(HQ2D::HQFamily::Triangle));
            return triangles ? triangles->texturedStripVertices.Size() : 0u;
        };

        view.Begin();
        strip(stippled, first);
        strip(stippled, second);
        if (level != Level::Basic) {
            EXPECT_EQ(pendingTexturedVertices(), 8u) << "two strips in one batch";
        }
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, stippled, 2, line);
        if (level != Level::Basic) {
            EXPECT_EQ(pendingTexturedVertices(), 0u) << "drawn before the line";
        }
        strip(stippled, third);
        strip(translucent, veil);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("pattern_run_") + std::string(NameOf(level)));
        EXPECT_TRUE(Routines().empty());

        // The pattern puts blue in the columns whose pixel centre x + 0.5 lies in the first eighth of a cell.
        const auto pattern = [](int x) { return x % 8 == 0 ? kBlue : kRed; };
        struct Probe {
            int x, y;
            uint32_t expected;
        };
        const Probe probes[] = {
            {1, 2, pattern(1)},    {8, 2, pattern(8)},    {24, 6, pattern(24)},   {16, 18, pattern(16)},
            {17, 18, pattern(17)}, {40, 22, pattern(40)}, {44, 22, pattern(44)},  {48, 22, pattern(48)},
            {44, 10, pattern(44)}, {33, 2, kWindowColor}, {36, 12, kWindowColor},
        };
        for (const Probe& probe : probes)
            EXPECT_EQ(picture.AtDevice(probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
        // The line, smoothed at Medium and Advanced, is mostly red on its row, over the second strip's blue columns
        // too, which would show pure blue had the strip been drawn after it.
        for (const int x : {8, 16, 24, 36})
            EXPECT_GT(int(picture.AtDevice(x, 22) >> 16 & 0xFF), 128) << x;
        // Blue of alpha 128 over the pattern's red and blue: 255 x (1 - 128/255) = 127 of red, and blue 128 or 255.
        for (const int x : {49, 52, 55}) {
            const uint32_t pixel = picture.AtDevice(x, 4);
            EXPECT_NEAR(int(pixel >> 16 & 0xFF), 127, 2) << x;
            EXPECT_NEAR(int(pixel & 0xFF), 128, 2) << x;
        }
        const uint32_t overBlue = picture.AtDevice(48, 4);
        EXPECT_NEAR(int(overBlue >> 16 & 0xFF), 0, 2);
        EXPECT_NEAR(int(overBlue & 0xFF), 255, 2);
        Close(view);
    }
}

/// The textured copy of a stippled strip's rendition is kept for the next strip, until the host changes its rendition:
/// here a clip rectangle set between two strips of the same pen, which cuts the second.
TEST_P(Shapes3D, DrawsAStippledStripWithWhatItsRenditionHoldsNow) {
    const ColumnStipple stipple;
    View3D& view = OpenAt(Level::Advanced);
    ZT_Rendition stippled = Pen(view, kRed);
    SetStipple(stippled, Rgb(kBlue));
    const ZT_Point first[] = {{0, 0}, {48, 0}, {0, 8}, {48, 8}};
    const ZT_Point second[] = {{0, 16}, {48, 16}, {0, 24}, {48, 24}};
    view.Begin();
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, first);
    stippled.set_clip_rectangle({0, 19, 0, 47});
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, second);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), "pattern_changed");
    for (const int x : {1, 16, 19, 30, 47}) {
        EXPECT_EQ(picture.AtDevice(x, 4), x % 8 == 0 ? kBlue : kRed) << x;
        EXPECT_EQ(picture.AtDevice(x, 20), x > 19 ? kWindowColor : x % 8 == 0 ? kBlue : kRed) << x;
    }
    Close(view);
}

/// Strips, stippled or plain, are cut to their pen's clip on both paths: the 2D pipeline takes the clip rectangle, the
/// engine path the view's window sub-rectangle, both set to one box here. The view in Quib mode applies that box first;
/// the next view's new screen targets leave the engine scissoring to the whole target, and its own box must still cut.
TEST_P(Shapes3D, CutsStripsToTheirClipOnEitherPath) {
    const ColumnStipple stipple;
    const ZT_Point stippledStrip[] = {{0, 16}, {48, 16}, {0, 24}, {48, 24}};
    const ZT_Point plainStrip[] = {{0, 30}, {48, 30}, {0, 38}, {48, 38}};
    const ZT_Int_Rectangle clip{5, 19, 0, 47};
    for (const bool quibMode : {true, false}) {
        SCOPED_TRACE(quibMode ? "2D pipeline" : "engine");
        View3D& view = OpenAt(Level::Advanced, quibMode);
        ZT_Rendition plain = Pen(view, kRed);
        plain.set_clip_rectangle(clip);
        plain.set_window_sub_rectangle(clip);
        ZT_Rendition stippled = plain;
        SetStipple(stippled, Rgb(kBlue));
        view.Begin();
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, plain, 4, plainStrip);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, stippledStrip);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("clipped_strips_") + (quibMode ? "quib" : "engine"));
        // Columns 5 to 19 keep the pattern (blue where x mod 8 = 0) and the plain red; the rest is cut away.
        for (const int x : {0, 4, 5, 8, 9, 16, 19, 20, 24, 40, 47}) {
            const bool kept = x >= 5 && x <= 19;
            EXPECT_EQ(picture.AtDevice(x, 20), !kept ? kWindowColor : x % 8 == 0 ? kBlue : kRed) << "stippled " << x;
            EXPECT_EQ(picture.AtDevice(x, 34), kept ? kRed : kWindowColor) << "plain " << x;
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
