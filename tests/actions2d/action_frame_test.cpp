// What every action owes to the frame around it: the rendition's clip, and the host's order.

#include <format>
#include <numbers>

#include "action_fixture.h"
#include "driver/host_interface.h"

namespace Brivant::Graphics::Testing {
namespace {

namespace Record = ZT_Actions;
constexpr ZT_Space kDC = ZT_Space::kDC;

using ActionFrame = ActionTest;
INSTANTIATE_ON_EVERY_API(ActionFrame);

/// One way through the actions. It draws in the pen's colour, opaque, over (13, 20) and (37, 20).
struct Path {
    const char* name;
    void (*draw)(View&, ZT_Rendition pen);
};

constexpr ZT_Point kLine[] = {{6, 20}, {44, 20}};
constexpr ZT_Point kStrip[] = {{6, 16}, {44, 16}, {6, 24}, {44, 24}};
constexpr ZT_Point kOutline[] = {{6, 16}, {44, 16}, {44, 24}, {6, 24}};
constexpr ZT_DCI_Point kDots[] = {{13, 20}, {37, 20}};
constexpr ZT_Parameter kMiddle[] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};

std::vector<ZT_RGB32> Colors(const ZT_Rendition& pen) {
    return std::vector(32, pen.color());
}

ZT_Shared_Image Bar(const ZT_Rendition& pen) {
    return ZT_Shared_Image(32, 1, ZT_Raster_Format::RGB32, 0, Colors(pen).data());
}

constexpr Path kPaths[] = {
    {"polyline", [](View& view, ZT_Rendition pen) { view.Draw(Record::Polyline<kDC>, pen, 2, kLine); }},
    {"dashes",
     [](View& view, ZT_Rendition pen) {
         pen.set_line_pattern(ZT_Line_Pattern::Selection);
         view.Draw(Record::ColorizedPolyline<kDC>, pen, 2, kLine, Colors(pen).data(), true);
     }},
    {"Gouraud polyline",
     [](View& view, ZT_Rendition pen) { view.Draw(Record::GouraudPolyline<kDC>, pen, 2, kLine, Colors(pen).data()); }},
    {"one-colour strip",
     [](View& view, ZT_Rendition pen) {
         view.Draw(Record::ColorizedPolytriangle<kDC>, pen, 4, kStrip, Colors(pen).data(), true);
     }},
    {"polygon", [](View& view, ZT_Rendition pen) { view.Draw(Record::Polygon2D, pen, 4, kOutline, nullptr); }},
    {"Gouraud polygon",
     [](View& view, ZT_Rendition pen) { view.Draw(Record::Polygon2D, pen, 4, kOutline, Colors(pen).data()); }},
    {"textured strip",
     [](View& view, ZT_Rendition pen) {
         pen.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(Bar(pen))));
         view.Draw(Record::TexturedPolytriangle<kDC>, pen, 4, kStrip, nullptr, kMiddle, 2, nullptr, nullptr);
     }},
    {"image", [](View& view, ZT_Rendition pen) { view.Draw(Record::ImageDCI, pen, {10, 20}, Bar(pen)); }},
    {"markers", [](View& view, ZT_Rendition pen) { view.Draw(Record::Polymarker2DI, pen, 2, kDots); }},
    {"circle",
     [](View& view, ZT_Rendition pen) {
         view.Draw(Record::EllipticalArcDC, pen, {25, 20}, {12, 12}, 0, 2 * std::numbers::pi, 0, nullptr);
     }},
};

constexpr std::string_view kLeftOnly = "             r                       .";

TEST_P(ActionFrame, EveryPathTakesUpANewClip) {
    AtEveryLevel([&](Level) {
        for (const auto& [name, draw] : kPaths) {
            SCOPED_TRACE(name);
            ZT_Rendition boxed = Pen(kRed);
            boxed.set_clip_rectangle({0, 25, 0, 47});
            EXPECT_TRUE(RowIs(Render([&](View& view) { draw(view, boxed); }), 20, kLeftOnly));

            ZT_Rendition cut = Pen(kRed);
            cut.set_complex_clip(ZT_Contour_Set({{{0, 0}, {50, 0}, {0, 40}}}));
            EXPECT_TRUE(RowIs(Render([&](View& view) { draw(view, cut); }), 20, kLeftOnly));
        }
    });
}

// Two pens share one region, one of them moved by a view that reaches 6 pixels past the window's left edge: each draws
// within the region as its own view has it, whichever came first. Bands of rows, in turn: moved, not moved, moved.
// Columns 8 lie in the moved region alone (it spans 4 to 24), 27 in the unmoved one alone (10 to 30), 16 in both.
TEST_P(ActionFrame, PensSharingARegionButNotTheirViewsOffsetEachDrawTheirOwn) {
    AtEveryLevel([&](Level) {
        ZT_Rendition unmoved = Pen(kRed);
        unmoved.set_complex_clip(ZT_Contour_Set({{{10, -1}, {30, -1}, {30, 47}, {10, 47}}}));
        ZT_Rendition moved = unmoved;
        moved.set_clip_offset({-6, 0});
        const ZT_Rendition* pens[] = {&moved, &unmoved, &moved};
        const Picture picture = Render([&](View& view) {
            for (int band = 0; band < 3; ++band) {
                const float bottom = 4.0f + 14.0f * float(band);
                const ZT_Point strip[] = {{0, bottom}, {0, bottom + 8}, {40, bottom}, {40, bottom + 8}};
                view.Draw(Record::Polytriangle<kDC>, *pens[band], 4, strip);
            }
        });
        for (int band = 0; band < 3; ++band) {
            SCOPED_TRACE(testing::Message() << "band " << band);
            const int row = picture.Height() - 1 - (8 + 14 * band);
            const bool isMoved = pens[band] == &moved;
            EXPECT_EQ(picture.At(2, row), kWindowColor);
            EXPECT_EQ(picture.At(8, row), isMoved ? kRed : kWindowColor);
            EXPECT_EQ(picture.At(16, row), kRed);
            EXPECT_EQ(picture.At(27, row), isMoved ? kWindowColor : kRed);
            EXPECT_EQ(picture.At(35, row), kWindowColor);
        }
    });
}

TEST_P(ActionFrame, EveryPathKeepsItsPlaceBetweenTwoFills) {
    AtEveryLevel([&](Level) {
        for (const auto& [name, draw] : kPaths) {
            SCOPED_TRACE(name);
            const ZT_Point right[] = {{25, 16}, {44, 16}, {25, 24}, {44, 24}};
            ZT_Rendition pen = Pen(kBlue);
            const Picture picture = Render([&](View& view) {
                view.Draw(Record::Polytriangle<kDC>, pen, 4, kStrip);
                pen.set_color(Rgb(kRed));
                draw(view, pen);
                pen.set_color(Rgb(kGreen));
                view.Draw(Record::Polytriangle<kDC>, pen, 4, right);
            });
            EXPECT_TRUE(RowIs(picture, 20, "             r                       g"));
        }
    });
}

/// Paths that draw what is pending, retained content among it, after they have taken up their rendition and before
/// they bring its state across. Each draws with a glowing `pen`.
constexpr Path kPathsThatDrawPendingFirst[] = {
    {"image", [](View& view, ZT_Rendition pen) { view.Draw(Record::ImageDCI, pen, {10, 20}, Bar(pen)); }},
    {"pixels",
     [](View& view, ZT_Rendition pen) {
         const std::vector<ZT_RGB32> pixels = Colors(pen);
         view.Draw(Record::Image, pen, {10, 20}, {41, 20}, 4 * 32, pixels.data(), nullptr);
     }},
    {"translucent one-colour image",
     [](View& view, ZT_Rendition pen) {
         const ZT_Shared_Image image(2, 1, ZT_Raster_Format::RGB32, 0, std::array{0x8000FF00u, 0x8000FF00u}.data());
         image->set_flag(ZT_Image_Flag::OneColor);
         view.Draw(Record::ImageDCI, pen, {10, 20}, image);
     }},
    {"polyline with a new complex clip",
     [](View& view, ZT_Rendition pen) {
         pen.set_complex_clip(ZT_Contour_Set({{{0, 0}, {50, 0}, {0, 40}}}));
         view.Draw(Record::Polyline<kDC>, pen, 2, kLine);
     }},
    {"polyline with a new clip rectangle",
     [](View& view, ZT_Rendition pen) {
         pen.set_clip_rectangle({0, 50, 0, 47});
         view.Draw(Record::Polyline<kDC>, pen, 2, kLine);
     }},
};

TEST_P(ActionFrame, RetainedContentDrawnWithinAGlowingActionLeavesTheGlowWidthToThatAction) {
    // The first glowing primitive of a level fixes the width of every glow: 2 x (2 + 1) pixels, so that its halo
    // reaches 3 pixels from the centre of a thin line.
    ZT_Rendition glowing = Pen(kRed);
    glowing.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kGreen), 2}));
    const auto glowingLine = [&](View& view) { view.Draw(Record::Polyline<kDC>, glowing, 2, kLine); };
    const RMLogicalRect window{0, 63, 0, 47};
    const RMPoint corner[] = {{56, 2}, {62, 2}, {56, 8}};

    for (const Level level : {Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View& view = Open({.level = level});
        view.Get(Options::Enable2DRetainMode)(true);
        const Picture expected = Render(glowingLine);
        // A red core one pixel high, and the blue halo one and two pixels from it.
        for (const int y : {18, 19, 20, 21, 22}) {
            const uint32_t pixel = expected.AtDevice(25, y);
            EXPECT_EQ(Host::Red(pixel) > Host::Blue(pixel), y == 20) << "row " << y;
        }

        for (const auto& [name, draw] : kPathsThatDrawPendingFirst) {
            SCOPED_TRACE(name);
            // A level of its own, whose glow width is not fixed yet.
            view.SetLevel(Level::Basic);
            view.SetLevel(level);
            RenderLongTerm([&](View& view) {
                RetainModeInterface& retained = view.Get(Options::RetainMode);
                retained.UpdateLogicalCoordinates(window, window);
                ZT_Rendition plain = Pen(kBlue);
                plain.set_integer_coordinates(true);
                ASSERT_TRUE(retained.AddTriangleStrip(plain, 3, corner, nullptr));
                draw(view, glowing);
            });
            EXPECT_TRUE(SamePicture(Render(glowingLine), expected));
        }
    }
}

// The glow pixel programs take a glowing line's core as its style's weight, which holds twice its own glow width and
// one more, less the context's glow width. Each glow takes its own width, however many of other widths the picture
// holds before it: a thin red line with glow width g is red on its row alone, blue a row beside it, and its glow fades
// out 1.5 + g pixels from it (1 - (r - 1.5) / g), drawn g + 1 rows out and gone at g + 2. With the first width fixed
// for all, the wider glow was a band of its own colour twice the difference wide, and the narrower one reached out by
// the wider one's reach.
TEST_P(ActionFrame, EachGlowTakesItsOwnWidthAfterAGlowOfAnother) {
    struct Line {
        uint32_t glowWidth;
        int row;
    };
    constexpr Line kNarrow{2, 10};
    constexpr Line kWide{8, 30};
    for (const Level level : {Level::Medium, Level::Advanced}) {
        for (const bool narrowFirst : {true, false}) {
            SCOPED_TRACE(std::format("{}, {} first", NameOf(level), narrowFirst ? "narrow" : "wide"));
            View& view = Open({.level = level});
            // A level of its own, whose glow width is not fixed yet.
            view.SetLevel(Level::Basic);
            view.SetLevel(level);
            const auto draw = [&](View& view, const Line& line) {
                ZT_Rendition pen = Pen(kRed);
                pen.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kGreen), line.glowWidth}));
                const ZT_Point points[] = {{4, float(line.row)}, {60, float(line.row)}};
                view.Draw(Record::Polyline<kDC>, pen, 2, points);
            };
            const Picture picture = Render([&](View& view) {
                draw(view, narrowFirst ? kNarrow : kWide);
                draw(view, narrowFirst ? kWide : kNarrow);
            });
            for (const Line& line : {kNarrow, kWide}) {
                SCOPED_TRACE(std::format("glow width {}", line.glowWidth));
                const int reach = int(line.glowWidth) + 1;
                EXPECT_EQ(picture.AtDevice(30, line.row), kRed);
                for (const int side : {-1, 1}) {
                    EXPECT_EQ(picture.AtDevice(30, line.row + side), kBlue);
                    EXPECT_NE(picture.AtDevice(30, line.row + side * reach), kWindowColor);
                    EXPECT_EQ(picture.AtDevice(30, line.row + side * (reach + 1)), kWindowColor);
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
