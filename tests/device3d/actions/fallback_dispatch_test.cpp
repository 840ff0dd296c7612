// The Fallback level's dispatchers: the 2D pipeline while the gate is open, the engine path otherwise, and arcs by
// their own rule.
#include <algorithm>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <zarvo/material.h>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class Fallback3D : public Actions3DTest {
protected:
    /// The opaque strip that the 2D pipeline draws under the stipples, and a translucent stipple's two colours.
    static constexpr uint32_t kGreyStrip = 0xFF808080;
    static constexpr uint32_t kStippleColor = 0x80FF0000;
    static constexpr uint32_t kStippleSecond = 0x800000FF;

    /// A pen that stipples a strip in `color`, and in its contrast colour `second` where the pattern's bits are clear.
    static ZT_Rendition StipplePen(View3D& view, uint32_t color, uint32_t second) {
        ZT_Rendition pen = Pen(view, color);
        pen.set_color(Rgb(second), /*contrast=*/true);
        pen.set_face_mode(ZT_Face_Mode::Stipple);
        pen.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        return pen;
    }
};
INSTANTIATE_ON_EVERY_SETUP(Fallback3D);

constexpr ZT_Point kStrip[] = {{10, 10}, {10, 30}, {50, 10}, {50, 30}};

ZT_Material GlowMaterial() {
    return ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3});
}

TEST_P(Fallback3D, GivesStripsToThe2DPipelineOnlyThroughTheGate) {
    for (const bool quibMode : {true, false}) {
        SCOPED_TRACE(quibMode);
        View3D& view = OpenAt(Level::Fallback, quibMode);
        const Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, kStrip);
        std::vector<EngineEntry> expected = {{"DispatchPolytriangle", "ZT_Point", "DC"}};
        if (!quibMode)
            expected.push_back({"DrawPolytriangle", "ZT_Point", "DC"});
        EXPECT_EQ(Entries(), expected);
        EXPECT_TRUE(Routines().empty());
        EXPECT_EQ(picture.AtDevice(30, 20), kRed);

        // A stippled strip is never the 2D pipeline's.
        ZT_Rendition stippled = Pen(view, kRed);
        stippled.set_face_mode(ZT_Face_Mode::Stipple);
        Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, kStrip);
        ASSERT_GE(Entries().size(), 2u);
        EXPECT_EQ(Entries()[1], (EngineEntry{"DrawPolytriangle", "ZT_Point", "DC"}));
        Close(view);
    }
}

TEST_P(Fallback3D, SendsPatternedAndWideLinesByTheirOwnRule) {
    View3D& view = OpenAt(Level::Fallback);
    SetGeometryFlags(view, 16);  // Wide lines off the 2D pipeline.
    Reestablish(view);
    const ZT_Point line[] = {{10, 20}, {50, 20}};
    ZT_Rendition dashed = Pen(view, kBlack);
    dashed.set_line_pattern(ZT_Line_Pattern::Dashed);
    ZT_Rendition wide = Pen(view, kBlack);
    wide.set_line_weight(3);
    ZT_Rendition wideGlow = wide;
    wideGlow.set_material(GlowMaterial());
    struct Case {
        const char* what;
        const ZT_Rendition& pen;
        bool engine;
    };
    for (const Case& c : {Case{"thin", Pen(view, kBlack), false}, Case{"dashed", dashed, true},
                          Case{"wide", wide, true}, Case{"wide glow", wideGlow, false}}) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(InkedPixels(Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, c.pen, 2, line)), 0);
        // What the host hands back comes through the records again.
        ASSERT_FALSE(Entries().empty());
        EXPECT_EQ(Entries()[0], (EngineEntry{"DispatchPolyline", "ZT_Point", "DC"}));
        const bool engine = Entries().size() > 1 && Entries()[1] == EngineEntry{"DrawPolyline", "ZT_Point", "DC"};
        EXPECT_EQ(engine, c.engine);
    }
}

/// With the gate closed each marker is an engine dot, in its own colour.
TEST_P(Fallback3D, DrawsMarkersAsEngineDotsWhileTheGateIsClosed) {
    View3D& view = OpenAt(Level::Fallback, /*quibMode=*/false);
    const ZT_DCI_Point markers[] = {{10, 20, 0}, {20, 20, 0}, {30, 20, 0}, {40, 20, 0}, {50, 20, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kBlue), Rgb(kBlack), Rgb(kRed)};
    const Picture picture =
        Drawn(view, ZT_Actions::ColorizedPolymarker2DI, Pen(view, kBlack), 5, markers, colors, false);
    EXPECT_EQ(InkedPixels(picture), 5);
    EXPECT_EQ(std::ranges::count(Entries(), EngineEntry{"DrawDots", "ZT_DCI_Point", ""}), 5);
    EXPECT_TRUE(Routines().empty());
}

/// A plain marker at Fallback is drawn as a colorized one of the pen's colour: off the 2D pipeline (here in Quib
/// long-term mode, outside a section) a translucent one blends once over a translucent strip drawn before it, as
/// the colorized record does, and the strip stays beneath it.
TEST_P(Fallback3D, BlendsATranslucentPlainMarkerOverWhatWasDrawnBeforeItOnTheEnginePath) {
    View3D& view = OpenAt(Level::Fallback);
    constexpr uint32_t kUnder = 0x800000FF;
    constexpr uint32_t kMarker = 0x80FF0000;
    const ZT_Point under[] = {{10, 10}, {10, 30}, {50, 10}, {50, 30}};
    const ZT_DCI_Point plain{20, 20, 0};
    const ZT_DCI_Point colorized{40, 20, 0};
    view.Begin(kWhite);
    view.Get(Options::BeginQuibLongterm)(&view.Device());
    ForgetEntries();
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kUnder), 4, under);
    view->draw(ZT_Actions::Polymarker2DI, Pen(view, kMarker), 1, &plain);
    view->draw(ZT_Actions::ColorizedPolymarker2DI, Pen(view, kMarker), 1, &colorized, nullptr, true);
    view.Get(Options::EndQuibLongterm)(&view.Device());
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "markers");
    EXPECT_TRUE(Routines().empty());
    const uint32_t expected = BlendOver(kMarker, BlendOver(kUnder, kWhite));
    EXPECT_LE(ChannelDistance(picture.AtDevice(20, 20), expected), 2) << std::hex << picture.AtDevice(20, 20);
    EXPECT_LE(ChannelDistance(picture.AtDevice(40, 20), expected), 2) << std::hex << picture.AtDevice(40, 20);
    EXPECT_LE(ChannelDistance(picture.AtDevice(30, 20), BlendOver(kUnder, kWhite)), 2);
}

/// Through the gate a stippled strip takes the engine path and the strip under it the 2D pipeline: a translucent
/// stipple blends over that strip, also where the engine draws its batch before the picture ends (here for the next
/// stipple's texture), and also in a second picture, whose pattern textures are made already.
TEST_P(Fallback3D, BlendsATranslucentStippleOverAStripThatThe2DPipelineDrewBeforeIt) {
    const ColumnStipple stipple;
    View3D& view = OpenAt(Level::Fallback);
    const ZT_Point over[] = {{0, 12}, {0, 28}, {40, 12}, {40, 28}};
    const ZT_Point beside[] = {{0, 34}, {0, 44}, {40, 34}, {40, 44}};
    for (int picture = 0; picture < 2; ++picture) {
        SCOPED_TRACE(picture);
        view.Begin(kWhite);
        ForgetEntries();
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGreyStrip), 4, kStrip);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, StipplePen(view, kStippleColor, kStippleSecond), 4, over);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, StipplePen(view, kRed, kBlue), 4, beside);
        view.EndAndShow();
        const Picture shown = view.Read();
        KeepPicture(shown, std::to_string(picture));
        // The grey strip through the gate, the stipples on the engine path.
        const std::vector<EngineEntry> expected = {
            {"DispatchPolytriangle", "ZT_Point", "DC"},    {"DispatchPolytriangle", "ZT_Point", "DC"},
            {"DrawPolytriangle", "ZT_Point", "DC"},        {"DrawTexturedPolytriangle", "ZT_Point", "DC"},
            {"DispatchPolytriangle", "ZT_Point", "DC"},    {"DrawPolytriangle", "ZT_Point", "DC"},
            {"DrawTexturedPolytriangle", "ZT_Point", "DC"}};
        EXPECT_EQ(Entries(), expected);
        for (int x = 11; x < 40; ++x) {
            const uint32_t want = BlendOver(x % 8 == 0 ? kStippleSecond : kStippleColor, kGreyStrip);
            EXPECT_LE(ChannelDistance(shown.AtDevice(x, 20), want), 2)
                << x << ": " << std::hex << shown.AtDevice(x, 20) << " for " << want;
        }
        // Left of the grey strip the stipple lies over the window; right of the stipple the grey strip is bare.
        EXPECT_LE(ChannelDistance(shown.AtDevice(5, 20), BlendOver(kStippleColor, kWhite)), 2);
        EXPECT_EQ(shown.AtDevice(45, 20), kGreyStrip);
    }
}

/// The same in a long-term section: there too the stipples, on the engine path, lie over the strip that the 2D pipeline
/// drew before them, the opaque one whole and the translucent one blended once, where the engine draws their batches
/// before the section ends (for the next stipple's texture, after a stipple of other colours whose batch the first
/// one's texture drew).
TEST_P(Fallback3D, DrawsStipplesOverAStripThatThe2DPipelineDrewBeforeThemInALongTermSectionAsOutsideIt) {
    const ColumnStipple stipple;
    View3D& view = OpenAt(Level::Fallback);
    const ZT_Point before[] = {{0, 0}, {0, 6}, {40, 0}, {40, 6}};
    const ZT_Point opaque[] = {{0, 12}, {0, 19}, {40, 12}, {40, 19}};
    const ZT_Point translucent[] = {{0, 21}, {0, 28}, {40, 21}, {40, 28}};
    const ZT_Point beside[] = {{0, 34}, {0, 44}, {40, 34}, {40, 44}};
    for (const bool longTerm : {false, true}) {
        SCOPED_TRACE(longTerm ? "long-term section" : "plain picture");
        view.Begin(kWhite);
        ForgetEntries();
        view.InLongTermDataIf(longTerm, [&] {
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, StipplePen(view, kGreen, kBlue), 4, before);
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGreyStrip), 4, kStrip);
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, StipplePen(view, kRed, kBlue), 4, opaque);
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, StipplePen(view, kStippleColor, kStippleSecond), 4,
                       translucent);
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, StipplePen(view, kBlack, kBlue), 4, beside);
        });
        view.EndAndShow();
        const Picture shown = view.Read();
        KeepPicture(shown, longTerm ? "section" : "plain");
        // The grey strip through the gate, each stipple on the engine path.
        const std::vector<EngineEntry> stippledStrip = {{"DispatchPolytriangle", "ZT_Point", "DC"},
                                                        {"DrawPolytriangle", "ZT_Point", "DC"},
                                                        {"DrawTexturedPolytriangle", "ZT_Point", "DC"}};
        std::vector<EngineEntry> expected = stippledStrip;
        expected.push_back({"DispatchPolytriangle", "ZT_Point", "DC"});
        for (int strip = 0; strip < 3; ++strip)
            expected.insert(expected.end(), stippledStrip.begin(), stippledStrip.end());
        EXPECT_EQ(Entries(), expected);
        for (int x = 11; x < 40; ++x) {
            const bool second = x % 8 == 0;
            EXPECT_EQ(shown.AtDevice(x, 16), second ? kBlue : kRed) << x << ": " << std::hex << shown.AtDevice(x, 16);
            const uint32_t want = BlendOver(second ? kStippleSecond : kStippleColor, kGreyStrip);
            EXPECT_LE(ChannelDistance(shown.AtDevice(x, 25), want), 2)
                << x << ": " << std::hex << shown.AtDevice(x, 25) << " for " << want;
        }
        EXPECT_EQ(shown.AtDevice(45, 20), kGreyStrip);
    }
}

/// Logical coordinates scale the radii by the logical rectangle's before the arc's path is chosen, whatever the gate.
TEST_P(Fallback3D, ScalesLogicalArcsBeforeChoosingTheirPath) {
    ExpectLogicalArcsScaledBeforeTheirPath(Level::Fallback, /*quibMode=*/false);
}

/// A glowing arc too small to see is a glowing dot, drawn into its own driver's window even when another driver drew
/// through the 2D pipeline last.
TEST_P(Fallback3D, DrawsATinyGlowingArcAsAGlowingDotInItsOwnWindow) {
    View3D& first = OpenAt(Level::Fallback);
    const ZT_Point line[] = {{10, 20}, {50, 20}};
    const Picture before = Drawn(first, ZT_Actions::Polyline<ZT_Space::kDC>, Pen(first, kBlack), 2, line);
    EXPECT_GT(InkedPixels(before), 0);

    View3D& second = OpenAt(Level::Fallback);
    SetGeometryFlags(second, 0);
    Reestablish(second);
    ZT_Rendition glowing = Pen(second, kRed);
    glowing.set_material(GlowMaterial());
    second.Begin(kWhite);
    ForgetEntries();
    second->draw(ZT_Actions::EllipticalArcDC, glowing, ZT_Point{30, 24}, ZT_Point{0.3f, 0.2f}, 0.0,
                 2 * std::numbers::pi, 0.0, nullptr);
    second.EndAndShow();
    const Picture dot = second.Read();
    KeepPicture(dot.Enlarged(4), "tiny_glow_arc");
    EXPECT_TRUE(Routines().empty());
    // The point on its pixel in its own colour; round it the glow colour of alpha 0xB0 over white: 255 - 176/255 x
    // (255 - 0x4D) = 132, 255 - 176/255 x (255 - 0xA3) = 191.5.
    EXPECT_EQ(dot.AtDevice(30, 24), kRed);
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}) {
        SCOPED_TRACE(testing::Message() << dx << ", " << dy);
        const uint32_t halo = dot.AtDevice(30 + dx, 24 + dy);
        EXPECT_NEAR(int(halo >> 16 & 0xFF), 132, 1);
        EXPECT_NEAR(int(halo >> 8 & 0xFF), 192, 1);
        EXPECT_EQ(halo & 0xFF, 0xFFu);
    }
    EXPECT_EQ(InkedPixels(dot, kWhite), 9);

    // The first driver's picture is as it was.
    const Picture after = first.Read();
    EXPECT_TRUE(std::ranges::equal(after.Pixels(), before.Pixels()));
}

/// Without the 2D pipeline, or with arcs kept off it, the host draws every arc.
TEST_P(Fallback3D, GivesArcsToTheHostWithoutThe2DPipelineOrWhenTheConfigurationSays) {
    const auto drawArc = [&](View3D& view) {
        return Drawn(view, ZT_Actions::EllipticalArcDC, Pen(view, kBlack), ZT_Point{30, 24}, ZT_Point{10, 10}, 0.0,
                     2 * std::numbers::pi, 0.0, nullptr);
    };
    {
        View3D& view = OpenAt(Level::Fallback);
        SetGeometryFlags(view, 27);
        Reestablish(view);
        EXPECT_GT(InkedPixels(drawArc(view)), 0);
        ASSERT_FALSE(Routines().empty());
        EXPECT_EQ(Routines().front(), "ZD_Standard_Draw_DC_Elliptical_Arc");
        Close(view);
    }
    SetEnvironment(L"GS_DEVICE_LEGACY", L"1");
    View3D& view = OpenAt(Level::Fallback);
    EXPECT_GT(InkedPixels(drawArc(view)), 0);
    ASSERT_FALSE(Routines().empty());
    EXPECT_EQ(Routines().front(), "ZD_Standard_Draw_DC_Elliptical_Arc");

    // A glowing arc too small to see is the host's too: the 2D pipeline's glowing dot needs the pipeline.
    ZT_Rendition glowing = Pen(view, kRed);
    glowing.set_material(GlowMaterial());
    Drawn(view, ZT_Actions::EllipticalArcDC, glowing, ZT_Point{30, 24}, ZT_Point{0.3f, 0.2f}, 0.0, 2 * std::numbers::pi,
          0.0, nullptr);
    ASSERT_FALSE(Routines().empty());
    EXPECT_EQ(Routines().front(), "ZD_Standard_Draw_DC_Elliptical_Arc");
}

/// A convex polygon at Fallback becomes one strip for the engine path: a translucent one blends each pixel once.
TEST_P(Fallback3D, DrawsATranslucentConvexPolygonOnceOnTheEnginePath) {
    View3D& view = OpenAt(Level::Fallback, /*quibMode=*/false);
    std::vector<ZT_Point> heptagon;
    const Picture picture = DrawnTranslucentPolygon(view, "fallback_heptagon", heptagon);
    EXPECT_TRUE(Routines().empty());
    EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DrawPolygon", "ZT_Point", "2D"},
                                                   {"DispatchColorizedPolytriangle", "ZT_Point", "2D"},
                                                   {"DrawColorizedPolytriangle", "ZT_Point", "2D"}}));
    ExpectPolygonBlendedOnce(picture);

    // Fewer than three points make no strip: the host's polygon routine has them, unranked.
    const ZT_RGB32 colors[] = {Rgb(0x80FF0000), Rgb(0x80FF0000)};
    Drawn(view, ZT_Actions::Polygon2D, Pen(view, 0x80FF0000), 2, heptagon.data(), colors);
    EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_2D_Polygon"});
}

/// Only a convex polygon with solid or stippled faces is a strip: without a colour it is a plain one, stippled it is
/// the pattern's. A concave outline and any other face pattern are the host polygon routine's.
TEST_P(Fallback3D, DrawsOnlyConvexPolygonsOfSolidOrStippledFacesAsStrips) {
    const ColumnStipple stipple;
    View3D& view = OpenAt(Level::Fallback, /*quibMode=*/false);
    // A square, and an arrow head whose tip points back into it at (30, 20).
    const ZT_Point square[] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    const ZT_Point arrow[] = {{10, 10}, {50, 10}, {50, 40}, {30, 20}, {10, 40}};
    ZT_Rendition hatched = Pen(view, kRed);
    hatched.set_face_mode(static_cast<ZT_Face_Mode>(3));
    // The host's polygon routine reads a colour for each point of the outline.
    const ZT_RGB32 reds[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(kRed)};
    for (const auto& [what, pen, points, count] :
         {std::tuple{"concave", Pen(view, kRed), arrow, 5}, std::tuple{"hatched", hatched, square, 4}}) {
        SCOPED_TRACE(what);
        Drawn(view, ZT_Actions::Polygon2D, pen, count, points, reds);
        ASSERT_FALSE(Routines().empty());
        EXPECT_EQ(Routines().front(), "ZD_Standard_Draw_2D_Polygon");
        ASSERT_FALSE(Entries().empty());
        EXPECT_EQ(Entries().front(), (EngineEntry{"DrawPolygon", "ZT_Point", "2D"}));
        if (Entries().size() > 1) {
            EXPECT_NE(Entries()[1].body, "DispatchColorizedPolytriangle");
        }
    }

    const Picture plain = Drawn(view, ZT_Actions::Polygon2D, Pen(view, kRed), 4, square, nullptr);
    EXPECT_TRUE(Routines().empty());
    EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DrawPolygon", "ZT_Point", "2D"},
                                                   {"DispatchPolytriangle", "ZT_Point", "2D"},
                                                   {"DrawPolytriangle", "ZT_Point", "2D"}}));
    EXPECT_EQ(plain.AtDevice(30, 25), kRed);

    ZT_Rendition stippled = Pen(view, kRed);
    stippled.set_color(Rgb(kBlue), /*contrast=*/true);
    stippled.set_face_mode(ZT_Face_Mode::Stipple);
    stippled.set_pattern_mode(ZT_Pattern_Mode::Contrast);
    const Picture pattern = Drawn(view, ZT_Actions::Polygon2D, stippled, 4, square, nullptr);
    EXPECT_TRUE(Routines().empty());
    ASSERT_GE(Entries().size(), 2u);
    EXPECT_EQ(Entries()[1], (EngineEntry{"DispatchPolytriangle", "ZT_Point", "2D"}));
    for (const int x : {15, 16, 17, 24})
        EXPECT_EQ(pattern.AtDevice(x, 25), x % 8 == 0 ? kBlue : kRed) << x;
}

// The host draws a stippled strip as rows of pixel centres, which it hands back as lines through the engine path: with
// draw order on, each row ends in a point, which has to paint the row's last pixel as the dot of an unordered line
// does. The strip's rows are the centres from y = 10 up to below 30, from x = 10 up to below 50.
TEST_P(Fallback3D, HostRowsOfAStippledStripReachTheirLastPixelWithDrawOrder) {
    View3D& view = OpenAt(Level::Fallback, /*quibMode=*/false);
    ZT_Rendition stippled = Pen(view, kRed);
    stippled.set_face_mode(ZT_Face_Mode::Stipple);
    // Pattern modes above 1 are the host's; the others the engine path draws as a texture.
    stippled.set_pattern_mode(static_cast<ZT_Pattern_Mode>(2));
    Picture expected(64, 48, kWindowColor);
    Fill(expected, {10, 49, 10, 29}, kRed);
    EXPECT_TRUE(SamePicture(Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, kStrip), expected));
    ASSERT_GE(Entries().size(), 3u);
    EXPECT_EQ(Entries()[2], (EngineEntry{"DispatchPolyline", "ZT_Point", "DC"}));
}

/// With the gate closed a stippled strip is the engine path's textured strip: the host's stipple in its two colours,
/// texel x mod 8 at the pixel whose centre is x + 0.5, in all eight rows of the strip.
TEST_P(Fallback3D, FillsAStippledStripWithThePatternOnTheEnginePath) {
    const ColumnStipple stipple;
    View3D& view = OpenAt(Level::Fallback, /*quibMode=*/false);
    ZT_Rendition stippled = Pen(view, kRed);
    stippled.set_color(Rgb(kBlue), /*contrast=*/true);
    stippled.set_face_mode(ZT_Face_Mode::Stipple);
    stippled.set_pattern_mode(ZT_Pattern_Mode::Contrast);
    const ZT_Point cells[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
    const Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, cells);
    KeepPicture(picture.Enlarged(4), "fallback_stipple");
    EXPECT_TRUE(Routines().empty());
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(picture.AtDevice(x, y), x % 8 == 0 ? kBlue : kRed);
        }
        EXPECT_EQ(picture.AtDevice(32, y), kWindowColor);
    }
    EXPECT_EQ(picture.AtDevice(3, 8), kWindowColor);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
