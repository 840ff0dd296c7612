// Which way the 3D device's actions send a primitive: the 2D pipeline, the host's routines or the engine path.
#include <gmock/gmock.h>
#include <qrn/diagnostics.h>
#include <zarvo/line_type.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>

#include <algorithm>
#include <array>
#include <format>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class Routing3D : public Actions3DTest {
protected:
    /// A view at `level` outside Quib mode with the per-pixel lists on, into which long-term data go on Direct3D 11.
    View3D& OpenWithLists(Level level) {
        View3D& view = OpenAt(level, /*quibMode=*/false);
        TurnOnLists(view);
        return view;
    }

    /// A view with the lists at `level`, and what `middle` draws there with a glowing pen between two translucent
    /// strips, `below` under it and `above` over its middle: outside long-term data, then inside it.
    struct GlowPictures {
        Picture outside;
        Picture inside;
    };
    GlowPictures DrawGlowBetweenStrips(Level level, const std::array<ZT_Point, 4>& below,
                                       const std::array<ZT_Point, 4>& above,
                                       const std::function<void(View3D&, const ZT_Rendition&)>& middle) {
        View3D& view = OpenWithLists(level);
        ZT_Rendition pen = Pen(view, kRed);
        pen.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
        ZT_Rendition under = Pen(view, 0x80FFFF00);
        under.set_transparency(true);
        ZT_Rendition over = Pen(view, 0x8000FFFF);
        over.set_transparency(true);
        const auto draw = [&](bool longTerm) {
            view.Begin();
            view.InLongTermDataIf(longTerm, [&] {
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, under, 4, below.data());
                middle(view, pen);
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, over, 4, above.data());
            });
            view.EndAndShow();
            return view.Read();
        };
        Picture outside = draw(false);
        Picture inside = draw(true);
        Close(view);
        return {std::move(outside), std::move(inside)};
    }
};
INSTANTIATE_ON_EVERY_SETUP(Routing3D);

constexpr ZT_Point kLine[] = {{10, 20}, {50, 20}};
constexpr ZT_DCI_Point kIntegerLine[] = {{10, 20}, {50, 20}};
constexpr ZT_Point kStrip[] = {{10, 10}, {30, 10}, {10, 30}, {30, 30}};
constexpr Level kGpuLevels[] = {Level::Basic, Level::Medium, Level::Advanced};

ZT_Line_Type_Set Dashes() {
    return ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -3}))});
}

size_t CountOf(const std::vector<std::string>& names, std::string_view name) {
    return size_t(std::ranges::count(names, name));
}

TEST_P(Routing3D, RefusesLineTypesBelowAdvancedAndDrawsThemAtAdvanced) {
    for (const Level level : {Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_line_type_set(Dashes());

        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, kLine);
        const bool refused = level != Level::Advanced;
        EXPECT_TRUE(Routines().empty());
        EXPECT_TRUE(Entries().empty());
        EXPECT_EQ(InkedPixels(picture) == 0, refused);
        EXPECT_EQ(view.Get(Options::GetInvalidGeometry)(&view.Device()), refused);
        Close(view);
    }
}

TEST_P(Routing3D, SendsWideLinesToTheColouredRoutineWhenTheConfigurationAsks) {
    for (const int32_t flags : {16, 0}) {
        SCOPED_TRACE(flags);
        View3D& view = OpenAt(Level::Medium);
        SetGeometryFlags(view, flags);
        Reestablish(view);
        ZT_Rendition pen = Pen(view, kRed);
        pen.set_line_weight(2);

        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, kLine);
        EXPECT_EQ(CountOf(Routines(), "ZD_Standard_Draw_DC_Colorized_Polyline"), flags == 16 ? 1u : 0u);
        if (flags == 0) {
            EXPECT_TRUE(Routines().empty());
        }
        // The host was handed the rendition's colour for the whole line.
        EXPECT_EQ(picture.AtDevice(30, 20), kRed);
        EXPECT_TRUE(Entries().empty());
        Close(view);
    }
}

/// A wide closed line whose join asks for an outline is moved inwards by half its weight and given to the host's 2D
/// coloured line; an open one goes to the coloured routine of its own space as any wide line does.
TEST_P(Routing3D, DrawsAWideClosedLineOfTheOutlineJoinAsTheOutlineOfItsArea) {
    View3D& view = OpenAt(Level::Medium);
    SetGeometryFlags(view, 16);
    Reestablish(view);
    ZT_Rendition pen = Pen(view, kRed);
    pen.set_line_weight(4);
    pen.set_line_join(ZT_Line_Join::Outline);
    const ZT_Point square[] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}};
    const Picture outline = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 5, square);
    EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_2D_Colorized_Polyline"});
    EXPECT_GT(InkedPixels(outline), 0);
    Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 4, square);
    EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_DC_Colorized_Polyline"});
    EXPECT_TRUE(Entries().empty());
}

/// A patterned line with a colour list is dashed in its first colour on the 2D pipeline, whatever its other colours
/// and its flag; a pattern that the driver does not dash goes to the host's coloured routine, asked for the whole line
/// in the first colour too. Only blue may show, then: no red of the later segments, nor the pen's green.
TEST_P(Routing3D, DashesAPatternedLineWithColoursInItsFirstColour) {
    const ZT_Point line[] = {{4, 20}, {30, 20}, {60, 20}};
    const ZT_Point_D doubles[] = {{4, 20, 0}, {30, 20, 0}, {60, 20, 0}};
    const ZT_RGB32 colors[] = {Rgb(kBlue), Rgb(kRed), Rgb(kRed)};
    struct Pattern {
        const char* name;
        std::function<void(ZT_Rendition&)> set;
        bool dashed;  ///< By the driver; the host has the others.
    };
    const Pattern patterns[] = {
        {"selection", [](ZT_Rendition& pen) { pen.set_line_pattern(ZT_Line_Pattern::Selection); }, true},
        {"12 2 6 6", [](ZT_Rendition& pen) { pen.set_custom_line_pattern({12, 2, 6, 6}); }, true},
        {"12 2 6 5", [](ZT_Rendition& pen) { pen.set_custom_line_pattern({12, 2, 6, 5}); }, false},
    };
    for (const Level level : kGpuLevels) {
        View3D& view = OpenAt(level);
        for (const Pattern& pattern : patterns) {
            for (const bool single : {false, true}) {
                for (const bool inDoubles : {false, true}) {
                    SCOPED_TRACE(std::format("{}, {}, single {}, {}", NameOf(level), pattern.name, single,
                                             inDoubles ? "2DD" : "DC"));
                    ZT_Rendition pen = Pen(view, 0xFF00FF00);
                    pattern.set(pen);
                    const Picture picture = inDoubles ? Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::k2DD>, pen,
                                                              3, doubles, colors, single)
                                                      : Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen,
                                                              3, line, colors, single);
                    // Over the window's (0x10, 0x20, 0x30), any share of red or green shows.
                    int blue = 0;
                    int other = 0;
                    for (const uint32_t pixel : picture.Pixels()) {
                        blue += Host::Blue(pixel) > 0xA0;
                        other += Host::Red(pixel) > 0x20 || Host::Green(pixel) > 0x30;
                    }
                    EXPECT_GT(blue, 20);
                    EXPECT_EQ(other, 0);
                    const std::string host = inDoubles ? "ZD_Standard_Draw_2DD_Colorized_Polyline"
                                                       : "ZD_Standard_Draw_DC_Colorized_Polyline";
                    EXPECT_EQ(Routines(), pattern.dashed ? std::vector<std::string>{} : std::vector<std::string>{host});
                }
            }
        }
        Close(view);
    }
}

/// The dots of a line type stay dots under an emulated pattern on the 2D pipeline: a dotted line type with the
/// selection pattern draws a dot every 4 pixels, and a dashed one whose start and end lengths are dots keeps them at
/// either end of its dashes (which run from 2 to 27). They vanished, a dot being a run of no length to dash.
TEST_P(Routing3D, DrawsTheDotsOfALineTypeUnderAnEmulatedPattern) {
    View3D& view = OpenAt(Level::Advanced);
    const ZT_Point line[] = {{10.5f, 20.5f}, {40.5f, 20.5f}};
    struct Case {
        const char* name;
        ZT_Line_Type type;
        std::vector<int> dots;  ///< Pixels along the line, from its first one.
        int inked;              ///< Pixels of the whole picture.
    };
    const Case cases[] = {
        {"dots", ZT_Line_Type(ZT_Line_Type_Pattern({0, -4})), {0, 4, 8, 12, 16, 20, 24, 28}, 8},
        {"dashes between end dots",
         ZT_Line_Type(ZT_Line_Type_Pattern({5, -5}, ZT_End_Mode::Dots), 1, 2, 2),
         {0, 30},
         -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ZT_Rendition pen = Pen(view, kGreen);
        pen.set_line_type_set(ZT_Line_Type_Set({test.type}));
        pen.set_line_pattern(ZT_Line_Pattern::Selection);
        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
        KeepPicture(picture.Enlarged(4), std::string("selected line type, ") + test.name);
        EXPECT_EQ(Entries(), std::vector<EngineEntry>{});
        // The line's points lie on pixel corners for the 2D pipeline: a dot is looked for in the pixels beside its own.
        for (const int along : test.dots) {
            int inked = 0;
            for (int column = 9 + along; column <= 11 + along; ++column)
                for (const int row : {20, 21})
                    inked += picture.AtDevice(column, row) != kWindowColor;
            EXPECT_EQ(inked, 1) << "the dot " << along << " along the line";
        }
        if (test.inked >= 0) {
            EXPECT_EQ(picture.Width() * picture.Height() - picture.Count(kWindowColor), test.inked);
        }
    }
}

/// Basic's geometry switches keep wide lines off the 2D pipeline on either API, although a device that picks its API
/// makes the process read its geometry switches again.
TEST_P(Routing3D, SendsWideLinesToTheColouredRoutineAtBasicOnEitherApi) {
    View3D& view = OpenAt(Level::Basic);
    ZT_Rendition pen = Pen(view, kRed);
    pen.set_line_weight(3);
    Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, kLine);
    EXPECT_EQ(CountOf(Routines(), "ZD_Standard_Draw_DC_Colorized_Polyline"), 1u);
}

/// Basic's geometry switches make the engine path's smooth lines and dashes textured ones, each segment of which leaves
/// the pixel at its far end to what follows it: a translucent polyline whose points lie on pixel centres is blended
/// once along its whole length, at its inner points and at its end too, and so is a dash that turns at a point, where a
/// second blend would take a pixel further towards the line's black.
TEST_P(Routing3D, DrawsASmoothTranslucentLineAtBasicOnceAtEveryPoint) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> points;
        int32_t pattern;
    };
    const Case cases[] = {
        {"straight", {{10.5f, 20.5f}, {20.5f, 20.5f}, {30.5f, 20.5f}, {40.5f, 20.5f}, {50.5f, 20.5f}}, 0},
        // Dashes of three pixels and gaps of three from column 10: the second dash takes column 16 of row 20, the
        // corner's pixel (17, 20) and row 21 of column 17.
        {"dashes round a corner", {{10.5f, 20.5f}, {17.5f, 20.5f}, {17.5f, 40.5f}}, ZT_Line_Pattern::Selection}};
    View3D& view = OpenAt(Level::Basic, /*quibMode=*/false);
    const uint32_t once = BlendOver(0x80000000, kWindowColor);
    for (const Case& line : cases) {
        SCOPED_TRACE(line.name);
        ZT_Rendition pen = Pen(view, 0x80000000);
        pen.set_anti_aliasing(true);
        pen.set_transparency(true);
        if (line.pattern != 0)
            pen.set_line_pattern(line.pattern);
        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen,
                                      static_cast<int>(line.points.size()), line.points.data());
        KeepPicture(picture.Enlarged(4), std::string("smooth translucent line at Basic, ") + line.name);
        EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DrawPolyline", "ZT_Point", "DC"}}));
        int inked = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const uint32_t pixel = picture.AtDevice(x, y);
                if (pixel == kWindowColor)
                    continue;
                ++inked;
                EXPECT_LE(ChannelDistance(pixel, once), 1) << "pixel " << x << ", " << y;
            }
        }
        if (line.pattern == 0) {
            // The centres of columns 10 to 50 of row 20.
            EXPECT_EQ(inked, 41);
        } else {
            for (const auto& [x, y] : {std::pair{16, 20}, {17, 21}})
                EXPECT_NE(picture.AtDevice(x, y), kWindowColor) << "the dash round the corner lacks " << x << ", " << y;
        }
    }
}

/// A glowing plain line is the 2D pipeline's at any width; a glowing one-colour line of the colour list is not.
TEST_P(Routing3D, KeepsWideGlowingPlainLinesOnThe2DPipeline) {
    View3D& view = OpenAt(Level::Medium);
    SetGeometryFlags(view, 16);
    Reestablish(view);
    ZT_Rendition pen = Pen(view, kBlack);
    pen.set_line_weight(3);
    pen.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));

    EXPECT_GT(InkedPixels(Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, kLine)), 0);
    EXPECT_TRUE(Routines().empty());
    EXPECT_TRUE(Entries().empty());

    const ZT_RGB32 colors[] = {Rgb(kRed)};
    Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 2, kLine, colors, true);
    EXPECT_EQ(CountOf(Routines(), "ZD_Standard_Draw_DC_Colorized_Polyline"), 1u);
}

TEST_P(Routing3D, GivesMarkersWithASymbolToTheHostAtEveryLevelWhateverTheGate) {
    for (const Level level : kLevels) {
        for (const bool quibMode : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (quibMode ? " open" : " closed"));
            View3D& view = OpenAt(level, quibMode);
            ZT_Rendition pen = Pen(view, kBlack);
            pen.set_marker_symbol(ZT_Marker_Symbol::Plus);
            const ZT_DCI_Point marker[] = {{30, 20}};
            Drawn(view, ZT_Actions::Polymarker2DI, pen, 1, marker);
            // The host's pieces come back, and take the gate's way.
            ASSERT_FALSE(Routines().empty());
            EXPECT_EQ(Routines().front(), "ZD_Standard_Draw_2DI_Polymarker");
            Close(view);
        }
    }
}

TEST_P(Routing3D, DrawsNoPointListOrTextAtFallback) {
    View3D& view = OpenAt(Level::Fallback);
    const ZT_Point dots[] = {{20, 20}, {30, 20}};
    EXPECT_EQ(InkedPixels(Drawn(view, ZT_Actions::Polydot, Pen(view, kRed), 2, dots, nullptr, true)), 0);
    EXPECT_EQ(InkedPixels(Drawn(view, ZT_Actions::Text, Pen(view, kRed), nullptr, nullptr, L"A", 1, true)), 0);
    EXPECT_TRUE(Routines().empty());
    EXPECT_TRUE(Entries().empty());
}

TEST_P(Routing3D, DrawsThePointListAndTextWithoutTheGate) {
    View3D& view = OpenAt(Level::Medium, /*quibMode=*/false);
    const ZT_Point dots[] = {{20, 20}, {30, 20}};
    const Picture picture = Drawn(view, ZT_Actions::Polydot, Pen(view, kRed), 2, dots, nullptr, true);
    EXPECT_EQ(picture.AtDevice(20, 20), kRed);
    EXPECT_EQ(picture.AtDevice(30, 20), kRed);
    EXPECT_TRUE(Entries().empty());
}

/// A stipple in a pattern mode that the pattern texture does not draw (2 and above) is the host's, in the triangle
/// entry of the strip's own colour kind, at every level and whatever the gate; mode 1 takes the pattern texture, and a
/// glowing strip the GPU, whatever its faces.
TEST_P(Routing3D, GivesStipplesOfTheOtherPatternModesToTheHostsTriangleEntries) {
    const ColumnStipple stipple;
    const ZT_DCI_Point integerStrip[] = {{10, 10}, {30, 10}, {10, 30}, {30, 30}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(kRed)};
    for (const Level level : kGpuLevels) {
        for (const bool quibMode : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (quibMode ? ", gate open" : ", gate closed"));
            View3D& view = OpenAt(level, quibMode);
            ZT_Rendition pen = Pen(view, kRed);
            pen.set_color(Rgb(kBlue), /*contrast=*/true);
            pen.set_face_mode(ZT_Face_Mode::Stipple);
            pen.set_pattern_mode(static_cast<ZT_Pattern_Mode>(2));
            // The host's pieces come back through the actions: only the first routine counts here.
            const auto expectHost = [&](std::string_view routine) {
                ASSERT_FALSE(Routines().empty()) << routine;
                EXPECT_EQ(Routines().front(), routine);
            };
            Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, kStrip);
            expectHost("ZD_Standard_Draw_DC_Polytriangle");
            Drawn(view, ZT_Actions::ColorizedPolytriangle<ZT_Space::k2D>, pen, 4, kStrip, colors, true);
            expectHost("ZD_Standard_Draw_2D_Colorized_Polytriangle");
            Drawn(view, ZT_Actions::GouraudPolytriangle<ZT_Space::kDCI>, pen, 4, integerStrip, colors);
            expectHost("ZD_Standard_Draw_DCI_Gouraud_Polytriangle");
            // Without a texture a textured strip is a plain one, and the host gets its count and points only.
            Drawn(view, ZT_Actions::TexturedPolytriangle<ZT_Space::k2D>, pen, 4, kStrip, nullptr, nullptr, 0, nullptr,
                  nullptr);
            expectHost("ZD_Standard_Draw_2D_Polytriangle");
            // A convex polygon takes the strip's way, in its colour when it has one.
            const ZT_Point square[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
            Drawn(view, ZT_Actions::Polygon2D, pen, 4, square, nullptr);
            expectHost("ZD_Standard_Draw_2D_Polytriangle");
            Drawn(view, ZT_Actions::Polygon2D, pen, 4, square, colors);
            expectHost("ZD_Standard_Draw_2D_Colorized_Polytriangle");

            ZT_Rendition patterned = pen;
            patterned.set_pattern_mode(ZT_Pattern_Mode::Contrast);
            Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, patterned, 4, kStrip);
            EXPECT_TRUE(Routines().empty());
            ZT_Rendition glowing = pen;
            glowing.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
            Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, glowing, 4, kStrip);
            EXPECT_TRUE(Routines().empty());
            Close(view);
        }
    }
}

/// Each family of the three levels, with the gate closed, reaches its engine body with the table of its space.
TEST_P(Routing3D, HandsEveryFamilyToItsEngineBodyWhenTheGateIsClosed) {
    for (const Level level : kGpuLevels) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level, /*quibMode=*/false);
        const ZT_Rendition pen = Pen(view, kRed);
        const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(kRed)};
        const ZT_DCI_Point dot{20, 20};
        const uint32_t pixels[4] = {kRed, kRed, kRed, kRed};

        // The polyline, strip, dot and marker bodies draw, or give the primitive to the host, whose pieces come back
        // through the actions: only the first entry counts here.
        const auto expectEntered = [&](const Picture&, const EngineEntry& entry) {
            ASSERT_FALSE(Entries().empty()) << entry.body;
            EXPECT_EQ(Entries().front(), entry);
        };
        expectEntered(Drawn(view, ZT_Actions::Polyline<ZT_Space::k2D>, pen, 2, kLine),
                      {"DrawPolyline", "ZT_Point", "2D"});
        expectEntered(Drawn(view, ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, kIntegerLine),
                      {"DrawPolyline", "ZT_DCI_Point", "DCI"});
        expectEntered(Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 2, kLine, colors, false),
                      {"DrawColorizedPolyline", "ZT_Point", "DC"});
        expectEntered(Drawn(view, ZT_Actions::GouraudPolyline<ZT_Space::k2DI>, pen, 2, kIntegerLine, colors),
                      {"DrawGouraudPolyline", "ZT_DCI_Point", "2DI"});
        const ZT_Point_D wide[] = {{10, 20}, {50, 20}};
        expectEntered(Drawn(view, ZT_Actions::GouraudPolyline<ZT_Space::k2DD>, pen, 2, wide, colors),
                      {"DrawGouraudPolyline", "ZT_Point_D", ""});
        expectEntered(Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, kStrip),
                      {"DrawPolytriangle", "ZT_Point", "DC"});
        expectEntered(Drawn(view, ZT_Actions::ColorizedPolytriangle<ZT_Space::k2D>, pen, 4, kStrip, colors, true),
                      {"DrawColorizedPolytriangle", "ZT_Point", "2D"});
        expectEntered(Drawn(view, ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, kStrip, colors),
                      {"DrawGouraudPolytriangle", "ZT_Point", "DC"});
        // Without a texture a textured strip is a plain one.
        expectEntered(Drawn(view, ZT_Actions::TexturedPolytriangle<ZT_Space::k2D>, pen, 4, kStrip, nullptr, nullptr, 0,
                            nullptr, nullptr),
                      {"DrawPolytriangle", "ZT_Point", "2D"});
        expectEntered(Drawn(view, ZT_Actions::Dot<ZT_Space::kDCI>, pen, dot, nullptr),
                      {"DrawDots", "ZT_DCI_Point", ""});
        expectEntered(Drawn(view, ZT_Actions::Polymarker2DI, pen, 1, &dot), {"DrawPolymarker", "ZT_DCI_Point", ""});
        // The engine path's image quad draws its four pixels.
        const Picture image = Drawn(view, ZT_Actions::Image, pen, dot, {dot.x + 3, dot.y, 0}, 16, pixels, nullptr);
        EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DrawImageTexture", "ZT_DCI_Point", ""}}));
        EXPECT_EQ(image.Count(kRed), 4);
        EXPECT_EQ(InkedPixels(image), 4);
        Close(view);
    }
}

TEST_P(Routing3D, HandsFallbackPrimitivesToTheirDispatchers) {
    View3D& view = OpenAt(Level::Fallback);
    const ZT_Rendition pen = Pen(view, kRed);
    Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, kLine);
    EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DispatchPolyline", "ZT_Point", "DC"}}));
    Drawn(view, ZT_Actions::Polytriangle<ZT_Space::k2D>, pen, 4, kStrip);
    EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DispatchPolytriangle", "ZT_Point", "2D"}}));
    const ZT_Point center{30, 20};
    const ZT_Point radii{10, 10};
    Drawn(view, ZT_Actions::EllipticalArcDC, pen, center, radii, 0.0, 1.0, 0.0, nullptr);
    EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DispatchEllipticalArc", "ZT_Point", "DC"}}));

    // The integer polylines take the 2D pipeline through the same dispatcher.
    const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, kIntegerLine);
    EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DispatchPolyline", "ZT_DCI_Point", "DCI"}}));
    EXPECT_TRUE(Routines().empty());
    EXPECT_NE(picture.AtDevice(30, 20), kWindowColor);
}

/// A wide 2DD line at Fallback with wide lines kept off the 2D pipeline takes it only when it glows: the test asks the
/// glow of this line's rendition, not of the primitive before it.
TEST_P(Routing3D, ChoosesTheFallbackWidePathByTheGlowOfTheLineItself) {
    View3D& view = OpenAt(Level::Fallback);
    SetGeometryFlags(view, 16);
    Reestablish(view);
    const ZT_Point_D wide[] = {{10, 20}, {50, 20}};
    ZT_Rendition glowing = Pen(view, kBlack);
    glowing.set_line_weight(3);
    glowing.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
    ZT_Rendition plain = Pen(view, kBlack);
    plain.set_line_weight(3);

    // Each follows a primitive of the other kind that ran the rendition toggle.
    Drawn(view, ZT_Actions::Polyline<ZT_Space::k2DI>, plain, 2, kIntegerLine);
    EXPECT_GT(InkedPixels(Drawn(view, ZT_Actions::Polyline<ZT_Space::k2DD>, glowing, 2, wide)), 0);
    EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DispatchPolyline", "ZT_Point_D", "2DD"}}));

    Drawn(view, ZT_Actions::Polyline<ZT_Space::k2DI>, glowing, 2, kIntegerLine);
    Drawn(view, ZT_Actions::Polyline<ZT_Space::k2DD>, plain, 2, wide);
    ASSERT_GE(Entries().size(), 2u);
    EXPECT_EQ(Entries()[1], (EngineEntry{"DrawPolyline", "ZT_Point_D", "2DD"}));
}

/// Degenerate arguments (a line type on a Gouraud line, no colours, a polygon of two points, an image that ends before
/// it starts) take the sound way: to the host's routine, to the rendition's colour, or to no pixels.
TEST_P(Routing3D, TakesTheSoundWayWithDegenerateArguments) {
    View3D& view = OpenAt(Level::Advanced);
    ZT_Rendition dashed = Pen(view, kRed);
    dashed.set_line_type_set(Dashes());
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed)};

    // A Gouraud line with line types, which the gradient builder would drop: the host cuts it.
    Drawn(view, ZT_Actions::GouraudPolyline<ZT_Space::kDC>, dashed, 2, kLine, colors);
    EXPECT_EQ(CountOf(Routines(), "ZD_Standard_Draw_DC_Gouraud_Polyline"), 1u);

    // No colours for a one-colour line: the rendition's.
    Picture picture =
        Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, Pen(view, kRed), 2, kLine, nullptr, true);
    EXPECT_TRUE(Routines().empty());
    EXPECT_NE(picture.AtDevice(30, 20), kWindowColor);

    // A polygon of two points has no strip: the host's polygon routine has it.
    Drawn(view, ZT_Actions::Polygon2D, Pen(view, kRed), 2, kLine, nullptr);
    EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_2D_Polygon"});

    // An image whose end lies left of its start has no pixels, whichever path would take it.
    const uint32_t pixels[4] = {kRed, kRed, kRed, kRed};
    for (const bool quibMode : {true, false}) {
        view.Get(Options::SetQuibMode)(quibMode, &view.Device());
        picture = Drawn(view, ZT_Actions::Image, Pen(view, kRed), {20, 20, 0}, {17, 20, 0}, 16, pixels, nullptr);
        EXPECT_EQ(InkedPixels(picture), 0);
        EXPECT_TRUE(Entries().empty());
    }

    // A wide line without colours is the host's as it came: its routine draws it in the rendition's colour.
    view.Get(Options::SetQuibMode)(true, &view.Device());
    SetGeometryFlags(view, 16);
    Reestablish(view);
    ZT_Rendition wide = Pen(view, kRed);
    wide.set_line_weight(2);
    picture = Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, wide, 2, kLine, nullptr, true);
    EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_DC_Colorized_Polyline"});
    EXPECT_EQ(picture.AtDevice(30, 20), kRed);
}

/// While the host applies a map of its shadow-map set, a polyline of any kind belongs to the shadow pass: at every
/// level that reaches the engine path, with draw order or without, it draws nothing and hands nothing to the host.
TEST_P(Routing3D, DrawsNoPolylineWhileAShadowMapIsApplied) {
    constexpr ZT_Point kTurn[] = {{6.5f, 20.5f, 0}, {58.5f, 20.5f, 0}, {58.5f, 40.5f, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kBlue), Rgb(kGreen)};
    struct Kind {
        const char* name;
        std::function<void(ZT_Rendition&)> style;
        enum { Plain, Gouraud, ColorList } colours = Plain;
    };
    const Kind kinds[] = {
        {"thin", [](ZT_Rendition&) {}},
        {"wide", [](ZT_Rendition& pen) { pen.set_line_weight(4); }},
        {"selection", [](ZT_Rendition& pen) { pen.set_line_pattern(ZT_Line_Pattern::Selection); }},
        {"dashed", [](ZT_Rendition& pen) { pen.set_line_pattern(ZT_Line_Pattern::Dashed); }},
        {"glowing", [](ZT_Rendition& pen) { pen.set_material(ZT_Glow_Material({Rgb(kGreen), Rgb(kBlue), 2})); }},
        {"shaded", [](ZT_Rendition&) {}, Kind::Gouraud},
        {"colour list", [](ZT_Rendition&) {}, Kind::ColorList},
    };
    for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
        for (const bool order : {false, true}) {
            drawOrder = order;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            ZT_Shadow_Map_Set shadows;
            shadows.index = 0;
            view->set_option("Shadow Map Set", static_cast<const void*>(&shadows));
            Reestablish(view);
            for (const Kind& kind : kinds) {
                SCOPED_TRACE(std::format("{}, draw order {}, {}", NameOf(level), order, kind.name));
                ZT_Rendition pen = Pen(view, kBlack);
                kind.style(pen);
                const Picture picture =
                    kind.colours == Kind::Gouraud
                        ? Drawn(view, ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, 3, kTurn, colors)
                    : kind.colours == Kind::ColorList
                        ? Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 3, kTurn, colors, false)
                        : Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, kTurn);
                EXPECT_EQ(InkedPixels(picture), 0);
                EXPECT_THAT(Routines(), testing::IsEmpty());
            }
            // Once the set is idle again, a line draws.
            shadows.index = ZT_Shadow_Map_Set::kIdle;
            EXPECT_GT(InkedPixels(Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 3, kTurn)), 0);
            view->set_option("Shadow Map Set", static_cast<const void*>(nullptr));
            Reestablish(view);
            Close(view);
        }
    }
}

/// Per-pixel lists are Advanced's: a driver established again at Basic keeps nothing of them, even before its first
/// primitive, so long-term data stays off the 2D pipeline there.
TEST_P(Routing3D, ForgetsTheListsOfAdvancedWhenEstablishedAtBasic) {
    View3D& view = OpenAt(Level::Advanced);
    TurnOnLists(view);
    VX_Driver& driver = DriverOf(view);
    view.Begin();
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kRed), 2, kLine);
    // With the lists the gate stays open for long-term data at Advanced.
    EXPECT_FALSE(driver.KeepsOffHQPath());
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();

    view.Get(Options::SetConfigLevel)(static_cast<int32_t>(Level::Basic));
    Reestablish(view);
    view.Begin();
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    EXPECT_TRUE(driver.KeepsOffHQPath());
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
}

/// A glowing line and a glowing dot in long-term data, at Advanced and Fallback, are drawn with their glow as outside
/// it: where the data go into the per-pixel lists (Direct3D 11), which the glow effects do not write, straight into
/// the window between what the section draws before and after them.
TEST_P(Routing3D, DrawsAGlowingLineAndDotInLongTermDataAsOutsideIt) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        // Translucent strips before and after: under the whole line and dot, and over their middle.
        const auto [outside, inside] =
            DrawGlowBetweenStrips(level, {{{4.5f, 14.5f}, {56.5f, 14.5f}, {4.5f, 40.5f}, {56.5f, 40.5f}}},
                                  {{{24.5f, 10.5f}, {34.5f, 10.5f}, {24.5f, 44.5f}, {34.5f, 44.5f}}},
                                  [](View3D& view, const ZT_Rendition& pen) {
                                      view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, kLine);
                                      const ZT_RGB32 red = Rgb(kRed);
                                      view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, pen, ZT_DCI_Point{30, 35, 0}, &red);
                                  });
        KeepPicture(inside.Enlarged(4), std::string(NameOf(level)) + "_glow_in_long_term_data");
        EXPECT_TRUE(SamePicture(inside, outside, 2));
        // The glow beside the line, two rows off its core, and round the dot, over the first strip: outside the second
        // strip, neither the first strip's colour over the window nor the window's.
        const uint32_t underOnly = inside.AtDevice(10, 30);
        EXPECT_NE(underOnly, kWindowColor);
        for (const auto& [x, y] : {std::pair{20, 22}, {20, 18}, {40, 22}, {40, 18}})
            EXPECT_NE(inside.AtDevice(x, y), underOnly) << x << ", " << y;
        // Under the second strip, the glow of the line and of the dot differ from the two strips alone.
        for (const auto& [x, y] : {std::pair{30, 22}, {30, 18}, {28, 35}, {32, 35}})
            EXPECT_NE(inside.AtDevice(x, y), inside.AtDevice(30, 28 + 2)) << x << ", " << y;
    }
}

/// A glowing line handed over in many pieces one after another, as the host hands over a 3D line strip, is drawn in
/// long-term data as outside it: its pieces go past the section together, over what the section drew before them and
/// under what it draws after them.
TEST_P(Routing3D, DrawsAGlowingLineOfManyPiecesInLongTermDataAsOutsideIt) {
    // Eight pieces zigzagging between rows 18 and 22 over both strips, at row 18 in column 30.
    std::array<ZT_Point, 9> zigzag;
    for (size_t i = 0; i < zigzag.size(); ++i)
        zigzag[i] = {6.0f + 6.0f * float(i), i % 2 ? 22.0f : 18.0f, 0};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        const auto [outside, inside] =
            DrawGlowBetweenStrips(level, {{{4.5f, 14.5f}, {56.5f, 14.5f}, {4.5f, 40.5f}, {56.5f, 40.5f}}},
                                  {{{24.5f, 10.5f}, {34.5f, 10.5f}, {24.5f, 44.5f}, {34.5f, 44.5f}}},
                                  [&](View3D& view, const ZT_Rendition& pen) {
                                      for (size_t i = 0; i + 1 < zigzag.size(); ++i)
                                          view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, &zigzag[i]);
                                  });
        KeepPicture(inside.Enlarged(4), std::string(NameOf(level)) + "_glow_pieces_in_long_term_data");
        EXPECT_TRUE(SamePicture(inside, outside, 2));
        // Under both strips, the line differs from the strips alone ten rows off it.
        EXPECT_NE(inside.AtDevice(30, 18), inside.AtDevice(30, 32));
        // Under the first strip alone, the line differs from that strip over the window.
        EXPECT_NE(inside.AtDevice(12, 18), inside.AtDevice(12, 32));
    }
}

/// A glowing filled ellipse in long-term data at Advanced and Fallback is drawn with its glow on every API, between
/// what the section drew before and after it, as outside long-term data: where the section goes into the per-pixel
/// fragment lists (Direct3D 11), which the glow effects do not write, it goes past them into the window.
TEST_P(Routing3D, DrawsAGlowingEllipseInLongTermDataAsOutsideIt) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        const auto [outside, inside] =
            DrawGlowBetweenStrips(level, {{{2.5f, 4.5f}, {60.5f, 4.5f}, {2.5f, 44.5f}, {60.5f, 44.5f}}},
                                  {{{24.5f, 2.5f}, {34.5f, 2.5f}, {24.5f, 46.5f}, {34.5f, 46.5f}}},
                                  [](View3D& view, const ZT_Rendition& pen) {
                                      view->draw(ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{30, 24, 0},
                                                 ZT_DCI_Point{15, 10, 0}, 0.0, 2 * std::numbers::pi, 0.0, nullptr);
                                  });
        KeepPicture(inside.Enlarged(4), std::string(NameOf(level)) + "_glow_ellipse_in_long_term_data");
        EXPECT_TRUE(SamePicture(inside, outside, 2));
        // The fill grows by the glow's 3 pixels, to 18 across: one pixel past the ellipse itself on either side of
        // its centre row, the glow lies over the first strip, which the host's plain fill would leave bare.
        const uint32_t underOnly = inside.AtDevice(6, 24);
        EXPECT_NE(underOnly, kWindowColor);
        for (const int x : {14, 46})
            EXPECT_NE(inside.AtDevice(x, 24), underOnly) << x;
        // Under the second strip, the fill differs from the two strips alone.
        EXPECT_NE(inside.AtDevice(30, 24), inside.AtDevice(30, 42));
    }
}

/// A translucent wide line that turns, in long-term data, is drawn as outside it, and blends each pixel once, by each
/// way the 3D device draws one: the lineweight writer (Advanced, draw order on), the host's routines (draw order off)
/// and the engine path at Fallback; one colour and shaded, with hard and smoothed edges. Where the section goes into
/// the per-pixel lists (Direct3D 11), the lists take what the line's pieces blend.
TEST_P(Routing3D, DrawsATranslucentWideLineInLongTermDataAsOutsideIt) {
    struct Way {
        const char* name;
        Level level;
        bool drawOrder;
    };
    const Way ways[] = {
        {"writer", Level::Advanced, true}, {"host", Level::Advanced, false}, {"engine path", Level::Fallback, true}};
    const ZT_Point line[] = {{8.3f, 10.2f}, {34.3f, 10.2f}, {34.3f, 40.2f}, {50.3f, 20.2f}, {56.3f, 40.2f}};
    const ZT_RGB32 colours[] = {Rgb(0x80FF0000), Rgb(0x800000FF), Rgb(0x80FF0000), Rgb(0x800000FF), Rgb(0x80FF0000)};
    for (const Way& way : ways) {
        for (const bool smooth : {false, true}) {
            for (const bool shaded : {false, true}) {
                const std::string label =
                    std::format("{}{}{}", way.name, smooth ? ", smoothed" : "", shaded ? ", shaded" : "");
                SCOPED_TRACE(label);
                drawOrder = way.drawOrder;
                View3D& view = OpenAt(way.level, /*quibMode=*/false);
                view->set_option("AAType", smooth ? 1 : 0);
                TurnOnLists(view);
                ZT_Rendition pen = Pen(view, 0x80FF0000);
                pen.set_line_weight(9);
                pen.set_anti_aliasing(smooth);
                const auto draw = [&](bool longTerm) {
                    view.Begin(kWhite);
                    view.InLongTermDataIf(longTerm, [&] {
                        if (shaded)
                            view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, 5, line, colours);
                        else
                            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 5, line);
                    });
                    view.EndAndShow();
                    return view.Read();
                };
                const Picture outside = draw(false);
                const Picture inside = draw(true);
                EXPECT_TRUE(SamePicture(inside, outside, 2));
                // Red or blue of alpha 128 over white once leaves green at 127; a second blend brings it to 63. (A
                // smoothed edge that meets another segment's body may take a little more.)
                int covered = 0;
                int twice = 0;
                for (int y = 0; y < inside.Height(); ++y) {
                    for (int x = 0; x < inside.Width(); ++x) {
                        const uint32_t pixel = inside.AtDevice(x, y);
                        covered += pixel != kWhite;
                        twice += pixel != kWhite && Host::Green(pixel) < 100;
                    }
                }
                EXPECT_GT(covered, 600);
                EXPECT_EQ(twice, 0);
                if (twice != 0 || !smooth)
                    KeepPicture(inside.Enlarged(4), "wide line in long-term data, " + label);
                Close(view);
            }
        }
    }
}

using Unstarted3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(Unstarted3D);

constexpr ZT_Point kDots[] = {{20, 20}};

/// The point list keeps its action through a reset, which takes the renderers away.
TEST_P(Unstarted3D, DrawsNoPointListAfterAReset) {
    View3D& view = OpenAt(Level::Medium);
    view->reset();
    ForgetEntries();
    // The two return before they take anything of the rendition: its glow is not noticed.
    ZT_Rendition glowing = Pen(view, kRed);
    glowing.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
    view->draw(ZT_Actions::Polydot, glowing, 1, kDots, nullptr, true);
    view->draw(ZT_Actions::Text, glowing, nullptr, nullptr, L"A", 1, true);
    EXPECT_FALSE(DriverOf(view).highlighting);
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kRed), 2, kLine);
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(Routines().empty());
}

/// Without the 2D pipeline the renderers never start, and the Fallback dispatchers give lines to the engine path.
TEST_P(Unstarted3D, DrawsNothingOnThe2DPathWithoutRenderers) {
    SetEnvironment(L"GS_DEVICE_LEGACY", L"1");
    View3D& view = OpenAt(Level::Medium);
    EXPECT_EQ(InkedPixels(Drawn(view, ZT_Actions::Polydot, Pen(view, kRed), 1, kDots, nullptr, true)), 0);
    EXPECT_EQ(InkedPixels(Drawn(view, ZT_Actions::Text, Pen(view, kRed), nullptr, nullptr, L"A", 1, true)), 0);
    EXPECT_GT(InkedPixels(Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kRed), 2, kLine)), 0);
    EXPECT_EQ(Entries(),
              std::vector<EngineEntry>({{"DispatchPolyline", "ZT_Point", "DC"}, {"DrawPolyline", "ZT_Point", "DC"}}));
}

/// A glow that the host hands over in pieces, one after another, keeps one run past a Direct3D 11 long-term section:
/// the engine binds the window in place of the section once for eight pieces as for two. Colorized glow lines in
/// logical coordinates and glowing dots took the section up again in each piece's state sync and set it aside again
/// for the piece, a composite and a flush per piece. Each is drawn as outside long-term data, on every API.
TEST_P(Routing3D, KeepsOneRunPastTheSectionForAGlowDrawnInPieces) {
    enum class Piece { Line, ColorizedLine, LogicalColorizedLine, Dot, LogicalDot, Ellipse };
    constexpr std::pair<Piece, const char*> kPieces[] = {{Piece::Line, "line"},
                                                         {Piece::ColorizedLine, "colorized line"},
                                                         {Piece::LogicalColorizedLine, "colorized logical line"},
                                                         {Piece::Dot, "dot"},
                                                         {Piece::LogicalDot, "logical dot"},
                                                         {Piece::Ellipse, "filled ellipse"}};
    const ZT_Point below[] = {{4.5f, 14.5f}, {56.5f, 14.5f}, {4.5f, 40.5f}, {56.5f, 40.5f}};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        View3D& view = OpenWithLists(level);
        // The logical window is kept while the retained mode is on; it maps a logical unit to a pixel.
        view.Get(Options::Enable2DRetainMode)(true);
        for (const auto& [piece, name] : kPieces) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), name));
            const bool logical = piece == Piece::LogicalColorizedLine || piece == Piece::LogicalDot;
            ZT_Rendition pen = Pen(view, kRed);
            pen.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
            pen.set_integer_coordinates(logical);
            ZT_Rendition under = Pen(view, 0x80FFFF00);
            under.set_transparency(true);
            const ZT_RGB32 red = Rgb(kRed);
            // The engine's frame reopened on this thread, which binds the window in place of the section's targets.
            const auto draw = [&](bool longTerm, int pieces, int& reopened) {
                const std::thread::id host = std::this_thread::get_id();
                reopened = 0;
                view.Begin();
                view.Get(Options::SetLogicalBound)(&view.Device(), view.Bounds(), view.Bounds());
                view.InLongTermDataIf(longTerm, [&] {
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, under, 4, below);
                    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
                        if (event.kind == QRN::Diagnostics::EventKind::AfterFrameOpen &&
                            std::this_thread::get_id() == host)
                            ++reopened;
                    });
                    for (int i = 0; i < pieces; ++i) {
                        // A zigzag between rows 18 and 22, or a dot where each of its pieces starts.
                        const int x = 6 + 6 * i;
                        const ZT_Point line[] = {{float(x), i % 2 ? 22.0f : 18.0f, 0},
                                                 {float(x + 6), i % 2 ? 18.0f : 22.0f, 0}};
                        const ZT_DCI_Point ints[] = {{x, i % 2 ? 22 : 18, 0}, {x + 6, i % 2 ? 18 : 22, 0}};
                        switch (piece) {
                            case Piece::Line: view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line); break;
                            case Piece::ColorizedLine:
                                view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 2, line, &red, true);
                                break;
                            case Piece::LogicalColorizedLine:
                                view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::k2DI>, pen, 2, ints, &red, true);
                                break;
                            case Piece::Dot: view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, pen, ints[0], &red); break;
                            case Piece::LogicalDot:
                                view->draw(ZT_Actions::Dot<ZT_Space::k2DI>, pen, ints[0], &red);
                                break;
                            case Piece::Ellipse:
                                view->draw(ZT_Actions::EllipseDCI, pen, ints[0], ZT_DCI_Point{2, 2, 0}, 0.0,
                                           2 * std::numbers::pi, 0.0, nullptr);
                                break;
                        }
                    }
                    QRN::Diagnostics::SetListener({});
                });
                view.EndAndShow();
                return view.Read();
            };
            int outsideReopened = 0, twoReopened = 0, eightReopened = 0;
            const Picture outside = draw(false, 8, outsideReopened);
            draw(true, 2, twoReopened);
            const Picture inside = draw(true, 8, eightReopened);
            KeepPicture(inside.Enlarged(4), std::format("{}_{}_pieces_in_long_term_data", NameOf(level), name));
            EXPECT_TRUE(SamePicture(inside, outside, 2));
            EXPECT_EQ(eightReopened, twoReopened);
            // The glow over the strip, a row off the first piece's start: neither the strip's colour nor the window's.
            EXPECT_NE(inside.AtDevice(6, 19), inside.AtDevice(6, 32));
            EXPECT_NE(inside.AtDevice(6, 19), kWindowColor);
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
