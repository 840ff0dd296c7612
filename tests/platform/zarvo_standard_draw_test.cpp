// The standard routines against a renderer that takes nothing but dots and pixels.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zarvo/device.h>
#include <zarvo/geometry.h>
#include <zarvo/geometry3d.h>
#include <zarvo/rendition.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <format>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <ranges>
#include <set>

#include "host/picture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;
using enum ZT_Space;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr ZT_RGB32 kRed = ZT_RGB32::from_argb(0xFFFF0000);
constexpr ZT_RGB32 kBlue = ZT_RGB32::from_argb(0xFF0000FF);

/// A blend drawn by the host's own Gouraud triangles is quantised row by row, so the rows of one column may differ by a
/// little less than the blend's step of a pixel.
constexpr int kRowBlendTolerance = 4;

class DotRenderer : public ZT_Renderer_Data {
public:
    DotRenderer() {
        current_renderer_options().set_window_size({64, 64});
        actions().bind(ZT_Actions::Dot<k2D>, *this, Plot);
        actions().bind(ZT_Actions::Dot<kDC>, *this, Plot);
        actions().bind(ZT_Actions::Dot<k2DI>, *this, Plot);
        actions().bind(ZT_Actions::Dot<kDCI>, *this, Plot);
        actions().bind(ZT_Actions::Image, *this, PlotPixels);
    }

    ZT_Renderer_Options& options_block() override { return offered_renderer_options(); }
    const ZT_Renderer_Options& options_block() const override { return offered_renderer_options(); }

    std::map<std::pair<int, int>, uint32_t> pixels;
    /// How often each pixel was painted.
    std::map<std::pair<int, int>, int> hits;
    int64_t dots = 0;
    /// Off where a test counts millions of dots and looks at none of them.
    bool keepPixels = true;

private:
    template <class Point>
    static void Plot(ZT_Renderer_Data& self, const ZT_Rendition& rendition, const Point& p, const ZT_RGB32*) {
        auto& renderer = static_cast<DotRenderer&>(self);
        ++renderer.dots;
        if (renderer.keepPixels) {
            renderer.pixels[{std::lround(p.x), std::lround(p.y)}] = rendition.color().argb();
            ++renderer.hits[{std::lround(p.x), std::lround(p.y)}];
        }
    }

    static void PlotPixels(ZT_Renderer_Data& self, const ZT_Rendition&, const ZT_DCI_Point& start,
                           const ZT_DCI_Point& end, int32_t pitch, const void* data, const ZT_Shared_Image*) {
        for (int y = start.y; y >= end.y; --y) {
            const auto* row = static_cast<const uint32_t*>(data) + (start.y - y) * pitch / 4;
            for (int x = start.x; x <= end.x; ++x)
                static_cast<DotRenderer&>(self).pixels[{x, y}] = row[x - start.x];
        }
    }
};

class StandardDraw : public ::testing::Test {
protected:
    uint32_t At(int x, int y) const { return renderer.pixels.contains({x, y}) ? renderer.pixels.at({x, y}) : 0; }

    /// Row `y` from x = 0: '.' for nothing, else the initial of white, red or blue.
    std::string Row(int y, int width) const {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += At(x, y) == 0 ? '.' : At(x, y) == kWhite ? 'w' : At(x, y) == kRed.argb() ? 'r' : 'b';
        return row;
    }

    template <class Body>
    void InEverySpace(const Body& body) {
        const auto run = [&]<ZT_Space S>(const char* name) {
            SCOPED_TRACE(name);
            renderer.pixels.clear();
            routines.clear();
            widePolylines = 0;
            body.template operator()<S>("ZD_Standard_Draw_" + std::string(name));
        };
        run.template operator()<k2D>("2D");
        run.template operator()<kDC>("DC");
        run.template operator()<k2DI>("2DI");
        run.template operator()<kDCI>("DCI");
        run.template operator()<k2DD>("2DD");
    }

    DotRenderer renderer;
    ZT_Rendition rendition{renderer};
    std::vector<std::string> routines;
    int widePolylines = 0;
    ZT_Routine_Observer observer{[this](std::string_view name, const ZT_Rendition& r) {
        routines.emplace_back(name);
        const bool plain =
            name.ends_with("_Polyline") && !name.ends_with("ized_Polyline") && !name.ends_with("Gouraud_Polyline");
        widePolylines += plain && r.line_weight() > 1;
    }};
};

TEST_F(StandardDraw, PatternedLineBecomesPlainRuns) {
    rendition.set_custom_line_pattern({2, 3});
    InEverySpace([&]<ZT_Space S>(const std::string& prefix) {
        const ZT_Point_Of<S> points[] = {{0, 1}, {6, 1}, {12, 1}};
        renderer.draw(ZT_Actions::Polyline<S>, rendition, 3, points);
        EXPECT_EQ(Row(1, 14), "www..www..www.");
        EXPECT_EQ(routines, std::vector(4, prefix + "_Polyline")) << "the dash round the vertex is one run";
    });

    rendition.set_pattern_mode(ZT_Pattern_Mode::Contrast);
    rendition.set_color(kRed, true);
    const ZT_Point points[] = {{0, 2}, {9, 2}};
    renderer.draw(ZT_Actions::Polyline<k2D>, rendition, 2, points);
    EXPECT_EQ(Row(2, 11), "wwwrrwwwrr.");
}

TEST_F(StandardDraw, ALongPatternedLineCostsWhatShowsAndKeepsItsPhase) {
    rendition.set_custom_line_pattern({2, 3});
    const ZT_Point_D points[] = {{-5'000'001, 1}, {5'000'000, 1}};
    renderer.draw(ZT_Actions::Polyline<k2DD>, rendition, 2, points);
    EXPECT_EQ(Row(1, 10), "ww..www..w");
    EXPECT_LT(routines.size(), 20u);
}

// Between ends 10^19 pixels off and more, distances along a line round to thousands of pixels, so where a dash lies
// along it cannot be known; the window must still show the pattern along the line, dash and gap of their lengths.
TEST_F(StandardDraw, APatternedLineBetweenEndsFarBeyondTheWindowIsDashedAlongIt) {
    rendition.set_custom_line_pattern({2, 3});
    for (const double reach : {1e19, 1e30, 3e38, 1e300}) {
        for (const bool inFloats : {true, false}) {
            if (inFloats && reach > 3.4e38)
                continue;
            SCOPED_TRACE(testing::Message() << reach << (inFloats ? " in floats" : " in doubles"));
            renderer.pixels.clear();
            routines.clear();
            if (inFloats) {
                const ZT_Point points[] = {{static_cast<float>(-reach), 1, 0}, {static_cast<float>(reach), 1, 0}};
                renderer.draw(ZT_Actions::Polyline<k2D>, rendition, 2, points);
            } else {
                const ZT_Point_D points[] = {{-reach, 1, 0}, {reach, 1, 0}};
                renderer.draw(ZT_Actions::Polyline<k2DD>, rendition, 2, points);
            }
            // A dash of 2 pixels is 3 dots, a gap of 3 leaves 2 pixels: "www.." from some place on.
            const std::string row = Row(1, 64);
            bool dashed = false;
            for (size_t phase = 0; phase < 5; ++phase) {
                std::string pattern;
                for (size_t x = 0; x < 64; ++x)
                    pattern += (x + phase) % 5 < 3 ? 'w' : '.';
                dashed = dashed || row == pattern;
            }
            EXPECT_TRUE(dashed) << row;
            EXPECT_EQ(Row(0, 64) + Row(2, 64), std::string(128, '.'));
            EXPECT_LT(routines.size(), 40u) << "what shows costs what it shows";
        }
    }
}

// Where the host has said where logical points land, it patterns only what comes near the window, from the line's first
// point all the same: a line of logical points ten million units long (two million repeats of its pattern, which would
// otherwise be drawn solid) costs what shows of it, and its dashes keep their places. With a hundred logical units to a
// pixel, the window shows logical 0 to 6,400, and a dash at 5,000 is laid while nothing beyond the window is.
TEST_F(StandardDraw, ALongLogicalPatternedLineCostsWhatShowsWhereTheHostSaysWhereItLands) {
    rendition.set_integer_coordinates(true);
    rendition.set_clip_rectangle({0, 63, 0, 63});
    rendition.set_custom_line_pattern({2, 3});
    renderer.current_renderer_options().set_logical_mapping({.logical = {0, 63, 0, 63}, .mapped = {0, 63, 0, 63}});
    const ZT_DCI_Point points[] = {{-5'000'001, 1}, {5'000'000, 1}};
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, 2, points);
    EXPECT_EQ(Row(1, 10), "ww..www..w");
    EXPECT_LT(routines.size(), 40u);

    routines.clear();
    renderer.pixels.clear();
    renderer.current_renderer_options().set_logical_mapping({.logical = {0, 6400, 0, 6400}, .mapped = {0, 64, 0, 64}});
    rendition.set_custom_line_pattern({200, 300});
    const ZT_DCI_Point scaled[] = {{-500'000'000, 100}, {500'000'000, 100}};
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, 2, scaled);
    // 500,005,000 from the start is 5,000 into a period of 500: the first unit of a dash.
    EXPECT_EQ(At(5000, 100), kWhite);
    EXPECT_EQ(At(5250, 100), 0u) << "in a gap";
    EXPECT_LT(routines.size(), 40u);
    EXPECT_TRUE(std::ranges::none_of(
        renderer.pixels, [](const auto& pixel) { return pixel.first.first < -2000 || pixel.first.first > 8400; }));
}

// In logical coordinates only the driver knows what shows, so the whole line is patterned.
TEST_F(StandardDraw, APatternOfManyEntriesCutsALineIntoNoMorePiecesThanADashAndAGapWould) {
    std::vector<double> entries;
    for (int i = 0; i < 1000; ++i)
        entries.push_back(i % 2 == 0 ? 1 : -1);
    rendition.set_integer_coordinates(true);

    // A period of 10 pixels: 300 repeats over 3,000 pixels would lay 300,000 entries, more than 2^16 dashes and
    // gaps, so the line is drawn solid.
    rendition.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(entries), 0.01)}));
    const ZT_DCI_Point points[] = {{0, 0}, {3000, 0}};
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, 2, points);
    EXPECT_EQ(Row(0, 12), "wwwwwwwwwwww");
    EXPECT_LT(routines.size(), 20u);

    // 30 pixels of it lay 3,000 entries, and are patterned: 1,500 dashes of a hundredth of a pixel, each a polyline.
    routines.clear();
    const ZT_DCI_Point shorter[] = {{0, 2}, {30, 2}};
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, 2, shorter);
    EXPECT_GT(routines.size(), 1'500u);
}

// Each dot is a primitive of the driver, and logical points are not clipped: a polyline far longer than any window
// is dotted along its whole length, but sparsely, not a dot a pixel.
TEST_F(StandardDraw, AThinLineFarLongerThanAnyWindowIsDottedSparselyAlongItsLength) {
    rendition.set_integer_coordinates(true);
    renderer.keepPixels = false;
    // 64 segments of 65,536 pixels, 2^22 in all: a sixteenth of a dot a pixel keeps to 2^18 dots, 4,096 steps and so
    // 4,097 dots a segment.
    std::vector<ZT_DCI_Point> zigzag;
    for (int i = 0; i <= 64; ++i)
        zigzag.push_back({i % 2 == 0 ? 0 : 65'536, 0});
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, static_cast<int>(zigzag.size()), zigzag.data());
    EXPECT_EQ(renderer.dots, 64 * 4'097);

    // Up to 2^18 pixels, a dot a pixel as ever: 4 segments of 65,535 pixels, 65,536 dots each.
    renderer.dots = 0;
    renderer.keepPixels = true;
    zigzag.resize(5);
    for (ZT_DCI_Point& point : zigzag)
        point.x = std::min(point.x, 65'535);
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, 5, zigzag.data());
    EXPECT_EQ(renderer.dots, 4 * 65'536);
    EXPECT_EQ(Row(0, 8), "wwwwwwww");
}

TEST_F(StandardDraw, LineTypesFollowThePolylineOrItsSegments) {
    const ZT_Line_Type type(ZT_Line_Type_Pattern({1, -2}), 1, 1, 1);
    const ZT_DCI_Point points[] = {{0, 0}, {7, 0}, {18, 0}};
    rendition.set_line_type_set(ZT_Line_Type_Set({type}, 2));
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, 3, points);
    EXPECT_EQ(Row(0, 20), "wwwww...www...wwwww.");

    renderer.pixels.clear();
    rendition.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type::None, ZT_Line_Type::None, type}, 2, 0, 3, {1}));
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, 3, points);
    EXPECT_EQ(Row(0, 20), "wwwwwwwwwwww...wwww.");
}

TEST_F(StandardDraw, ColouredLinesBecomeOneColourPieces) {
    const ZT_RGB32 colors[] = {kRed, kBlue, kRed};
    InEverySpace([&]<ZT_Space S>(const std::string& prefix) {
        const ZT_Point_Of<S> points[] = {{0, 0}, {4, 0}, {8, 0}};
        renderer.draw(ZT_Actions::ColorizedPolyline<S>, rendition, 3, points, colors, true);
        EXPECT_EQ(Row(0, 10), "rrrrrrrrr.");
        EXPECT_THAT(routines, ElementsAre(prefix + "_Colorized_Polyline"));
        renderer.draw(ZT_Actions::ColorizedPolyline<S>, rendition, 3, points, colors, false);
        EXPECT_EQ(Row(0, 10), "rrrrbbbbb.");

        const ZT_Point_Of<S> ends[] = {{0, 5}, {50, 5}};
        renderer.draw(ZT_Actions::GouraudPolyline<S>, rendition, 2, ends, colors);
        for (int x = 0; x <= 50; ++x)
            EXPECT_NEAR(ZT_RGB32::from_argb(At(x, 5)).b, 255.0 * x / 50, 3.1) << x;
    });
    EXPECT_EQ(rendition.color().argb(), kWhite);
}

TEST_F(StandardDraw, AStripOfTheChosenFacePatternIsDrawnAsItsRaster) {
    const uint32_t pixels[2] = {kRed.argb(), kBlue.argb()};
    const ZT_Face_Raster raster{
        .face_mode = 0, .start = {10, 10, 0}, .end = {11, 10, 0}, .row_bytes = 8, .pixels = pixels};
    ZD_Set_Face_Raster(&raster);
    const ZT_Point strip[] = {{0, 0}, {4, 0}, {0, 4}};
    rendition.set_face_mode(static_cast<ZT_Face_Mode>(0));
    renderer.draw(ZT_Actions::Polytriangle<k2D>, rendition, 3, strip);
    EXPECT_EQ(renderer.pixels,
              (std::map<std::pair<int, int>, uint32_t>{{{10, 10}, kRed.argb()}, {{11, 10}, kBlue.argb()}}));

    // Other faces fill as before, and so does every face once the raster is gone.
    renderer.pixels.clear();
    rendition.set_face_mode(ZT_Face_Mode::Solid);
    renderer.draw(ZT_Actions::Polytriangle<k2D>, rendition, 3, strip);
    EXPECT_EQ(At(1, 1), kWhite);
    ZD_Set_Face_Raster(nullptr);
    renderer.pixels.clear();
    rendition.set_face_mode(static_cast<ZT_Face_Mode>(0));
    renderer.draw(ZT_Actions::Polytriangle<k2D>, rendition, 3, strip);
    EXPECT_EQ(At(1, 1), kWhite);
    EXPECT_FALSE(renderer.pixels.contains({10, 10}));
}

TEST_F(StandardDraw, EveryKindOfStripFillsItsPixels) {
    const ZT_RGB32 colors[] = {kRed, kBlue, kRed, kBlue};
    const ZT_Parameter parameters[4];
    const ZT_Vector normals[4];
    InEverySpace([&]<ZT_Space S>(const std::string& prefix) {
        const ZT_Point_Of<S> square[] = {{2, 2}, {34, 2}, {2, 34}, {34, 34}};
        renderer.draw(ZT_Actions::TexturedPolytriangle<S>, rendition, 4, square, colors, parameters, 2, nullptr,
                      normals);
        routines.resize(4);
        EXPECT_THAT(routines, ElementsAre(prefix + "_Textured_Polytriangle", prefix + "_Textured_Polytriangle",
                                          prefix + "_Polytriangle", prefix + "_Polyline"));
        EXPECT_EQ(Row(2, 36), ".." + std::string(32, 'r') + "..");
        EXPECT_EQ(renderer.pixels.size(), 32u * 32);

        renderer.pixels.clear();
        renderer.draw(ZT_Actions::ColorizedPolytriangle<S>, rendition, 4, square, colors, false);
        EXPECT_EQ(renderer.pixels.size(), 32u * 32);
        for (const auto& [position, color] : renderer.pixels)
            ASSERT_NEAR(ZT_RGB32::from_argb(color).b, 255.0 * (position.first - 2) / 32, 6);
    });
}

TEST_F(StandardDraw, WideLineBecomesAStrip) {
    rendition.set_line_weight(3);
    rendition.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Square);
    const ZT_DCI_Point points[] = {{2, 5}, {8, 5}};
    renderer.draw(ZT_Actions::Polyline<kDCI>, rendition, 2, points);
    EXPECT_EQ(Row(4, 11), ".wwwwwwwww.");
    EXPECT_EQ(renderer.pixels.size(), 27u);
}

// Weight 20 (half weight 10) from (5, 30) to (30, 30), turning left at S = (30, 30) up to (30, 60). The bodies leave
// the notch [30, 40] x [20, 30] between the outer corners (30, 20) and (40, 30), which the join fills: a mitre to its
// tip (40, 20); a bevel up to the line x - 30 + 30 - y = 10; a round join within 10 of S; a diamond join up to its tip
// S + 10 (0.7071, -0.7071) = (37.07, 22.93).
TEST_F(StandardDraw, AWideLineJoinsItsSegmentsByItsStyleAndCoversEachPixelOnce) {
    struct Case {
        ZT_Line_Join join;
        std::array<bool, 4> covered;  ///< Pixels (38, 22), (36, 23), (33, 21), (33, 25).
    };
    const Case cases[] = {
        {ZT_Line_Join::Miter, {true, true, true, true}},
        {ZT_Line_Join::Bevel, {false, false, false, true}},
        {ZT_Line_Join::Round, {false, true, true, true}},
        {ZT_Line_Join::Diamond, {false, true, false, true}},
    };
    rendition.set_line_weight(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.join));
        renderer.pixels.clear();
        renderer.hits.clear();
        rendition.set_line_join(c.join);
        const ZT_Point points[] = {{5, 30}, {30, 30}, {30, 60}};
        renderer.draw(ZT_Actions::Polyline<kDC>, rendition, 3, points);

        EXPECT_EQ(At(38, 22) != 0, c.covered[0]);
        EXPECT_EQ(At(36, 23) != 0, c.covered[1]);
        EXPECT_EQ(At(33, 21) != 0, c.covered[2]);
        EXPECT_EQ(At(33, 25) != 0, c.covered[3]);
        EXPECT_EQ(At(20, 25) + At(35, 45), 2 * kWhite) << "the bodies";
        EXPECT_EQ(At(20, 19) + At(41, 45) + At(4, 30), 0u) << "beyond the bodies and the butt cap";
        for (const auto& [pixel, count] : renderer.hits)
            ASSERT_EQ(count, 1) << pixel.first << ", " << pixel.second;
    }
}

// A square outline of weight 6 that ends where it began is joined there as at its other corners: the mitre fills the
// notch [7, 10] x [7, 10] outside the corner (10, 10), once.
TEST_F(StandardDraw, AWideLineThatEndsWhereItBeganIsJoinedThere) {
    rendition.set_line_weight(6);
    const ZT_Point square[] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}};
    renderer.draw(ZT_Actions::Polyline<kDC>, rendition, 5, square);
    EXPECT_EQ(At(8, 8), kWhite);
    EXPECT_EQ(At(42, 42), kWhite);
    EXPECT_EQ(At(6, 8) + At(8, 6) + At(14, 14), 0u);
    for (const auto& [pixel, count] : renderer.hits)
        ASSERT_EQ(count, 1) << pixel.first << ", " << pixel.second;
}

// Weight 10 (half weight 5) from (10, 10) to (30, 10). Beyond each end a square cap reaches 5, a round one lies within
// 5 of the end, a diamond one within |along| + |across| <= 5, and a butt cap adds nothing.
TEST_F(StandardDraw, AWideLineEndsInItsCaps) {
    struct Case {
        ZT_Line_Cap cap;
        std::array<bool, 3> covered;  ///< 2, 3 and 4 pixels beyond the end, and as far across the line but the first.
    };
    const Case cases[] = {
        {ZT_Line_Cap::Butt, {false, false, false}},
        {ZT_Line_Cap::Square, {true, true, true}},
        {ZT_Line_Cap::Round, {true, true, false}},
        {ZT_Line_Cap::Diamond, {true, false, false}},
    };
    rendition.set_line_weight(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cap));
        renderer.pixels.clear();
        renderer.hits.clear();
        rendition.set_line_caps(c.cap, c.cap);
        const ZT_Point points[] = {{10, 10}, {20, 10}, {30, 10}};
        renderer.draw(ZT_Actions::Polyline<kDC>, rendition, 3, points);

        EXPECT_EQ(At(32, 10) != 0, c.covered[0]);
        EXPECT_EQ(At(33, 13) != 0, c.covered[1]);
        EXPECT_EQ(At(34, 14) != 0, c.covered[2]);
        EXPECT_EQ(At(8, 10) != 0, c.covered[0]) << "the start";
        EXPECT_EQ(At(7, 7) != 0, c.covered[1]);
        EXPECT_EQ(At(6, 6) != 0, c.covered[2]);
        EXPECT_EQ(At(36, 10) + At(4, 10), 0u);
        for (const auto& [pixel, count] : renderer.hits)
            ASSERT_EQ(count, 1) << pixel.first << ", " << pixel.second;
    }
}

// A short zigzag turns back on itself more sharply than its weight: its bodies and joins overlap far beyond their
// neighbours, and still each pixel is painted once.
TEST_F(StandardDraw, AWideZigzagCoversEachPixelOnce) {
    rendition.set_line_weight(9);
    rendition.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Square);
    for (const ZT_Line_Join join :
         {ZT_Line_Join::Miter, ZT_Line_Join::Bevel, ZT_Line_Join::Round, ZT_Line_Join::Diamond}) {
        SCOPED_TRACE(static_cast<int>(join));
        renderer.hits.clear();
        rendition.set_line_join(join);
        const ZT_Point points[] = {{10, 10}, {14, 30}, {18, 10}, {22, 30}, {23, 31}, {40, 12}, {12, 12}};
        renderer.draw(ZT_Actions::Polyline<kDC>, rendition, 7, points);
        EXPECT_GT(renderer.hits.size(), 400u);
        for (const auto& [pixel, count] : renderer.hits)
            ASSERT_EQ(count, 1) << pixel.first << ", " << pixel.second;
    }
}

// The widest weight there is, 2^31 - 1: the line runs along y = 32 and turns down at x = 42.3 - h, far left of the
// window, so that only its round join, and the body beyond it, reach the window: both end at x = 42.3 there (the
// join's arc bends by (y - 32)^2 / 2h, under a millionth of a pixel).
TEST_F(StandardDraw, AHugelyWideLineShowsItsRoundJoinWhereItCrossesTheWindow) {
    rendition.set_line_weight(std::numeric_limits<int>::max());
    rendition.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Round);
    rendition.set_line_join(ZT_Line_Join::Round);
    const double h = std::numeric_limits<int>::max() / 2.0;
    const ZT_Point_D points[] = {{-3 * h, 32, 0}, {42.3 - h, 32, 0}, {42.3 - h, -3 * h, 0}};
    renderer.draw(ZT_Actions::Polyline<k2DD>, rendition, 3, points);
    for (int y = 0; y < 64; ++y)
        ASSERT_EQ(Row(y, 64), std::string(43, 'w') + std::string(21, '.')) << y;
    for (const auto& [pixel, count] : renderer.hits)
        ASSERT_EQ(count, 1) << pixel.first << ", " << pixel.second;
}

// Weight 5 lines whose ends lie far beyond the 64 x 64 window, against the same lines between ends 400 pixels off: a
// level line at y = 32, a line of slope 0.1 through the origin, and one that turns a right angle at (32, 40) in the
// window and leaves it downwards. A segment's corners, laid from ends so far off, round onto those ends, and the
// window must show the line all the same, each pixel as often. In floats (the 2D routine) and in doubles (2DD) as far
// as each holds; a coloured line keeps its colours, a Gouraud one shows its blend's middle.
TEST_F(StandardDraw, AWideLineBetweenEndsFarBeyondTheWindowIsDrawnAsBetweenNearEnds) {
    struct Shape {
        const char* name;
        std::function<std::vector<ZT_Point_D>(double)> points;
        /// What a Gouraud line from red to blue (and back to red) shows between far ends: the blend's middle along
        /// a line that crosses the window halfway; blue beside the turn, which lies at both segments' blue ends.
        uint32_t gouraud;
    };
    const Shape shapes[] = {
        {"level", [](double r) { return std::vector<ZT_Point_D>{{-r, 32, 0}, {r, 32, 0}}; }, 0xFF800080},
        {"slope 0.1", [](double r) { return std::vector<ZT_Point_D>{{-r, -r / 10, 0}, {r, r / 10, 0}}; }, 0xFF800080},
        {"turning", [](double r) { return std::vector<ZT_Point_D>{{-r, 40, 0}, {32, 40, 0}, {32, -r, 0}}; },
         0xFF0000FF},
    };
    enum class Kind { Plain, ColorList, Gouraud };
    const ZT_RGB32 colors[] = {kRed, kBlue, kRed};
    rendition.set_line_weight(5);
    rendition.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Square);

    const auto draw = [&](Kind kind, bool inFloats, const std::vector<ZT_Point_D>& line) {
        renderer.pixels.clear();
        renderer.hits.clear();
        const int count = static_cast<int>(line.size());
        const auto send = [&]<ZT_Space S>(const auto* points) {
            switch (kind) {
                case Kind::Plain: return renderer.draw(ZT_Actions::Polyline<S>, rendition, count, points);
                case Kind::ColorList:
                    return renderer.draw(ZT_Actions::ColorizedPolyline<S>, rendition, count, points, colors, false);
                case Kind::Gouraud:
                    return renderer.draw(ZT_Actions::GouraudPolyline<S>, rendition, count, points, colors);
            }
        };
        if (inFloats) {
            std::vector<ZT_Point> floats;
            for (const ZT_Point_D& p : line)
                floats.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0});
            send.template operator()<k2D>(floats.data());
        } else {
            send.template operator()<k2DD>(line.data());
        }
        return std::pair(renderer.pixels, renderer.hits);
    };

    for (const Kind kind : {Kind::Plain, Kind::ColorList, Kind::Gouraud}) {
        for (const Shape& shape : shapes) {
            for (const bool inFloats : {true, false}) {
                const auto [nearLine, nearHits] = draw(kind, inFloats, shape.points(400));
                ASSERT_GT(nearLine.size(), 250u) << shape.name;
                for (const auto& [pixel, hits] : nearHits)
                    ASSERT_EQ(hits, 1) << pixel.first << ", " << pixel.second;
                for (const double reach : {1e9, 1e19, 1e30, 3e38, 1e300}) {
                    if (inFloats && reach > 3.4e38)
                        continue;
                    SCOPED_TRACE(testing::Message() << shape.name << (inFloats ? " in floats" : " in doubles")
                                                    << " from " << reach << ", kind " << static_cast<int>(kind));
                    const auto [farLine, farHits] = draw(kind, inFloats, shape.points(reach));
                    ASSERT_EQ(farHits, nearHits) << "the same pixels, as often";
                    for (const auto& [pixel, color] : farLine) {
                        const uint32_t expected = kind == Kind::Gouraud ? shape.gouraud : nearLine.at(pixel);
                        EXPECT_LE(Host::ColorDistance(color, expected), kind == Kind::Gouraud ? kRowBlendTolerance : 0)
                            << pixel.first << ", " << pixel.second;
                    }
                }
            }
        }
    }
}

// Coloured and Gouraud wide lines join their segments as a plain line does, and paint each pixel once, by one
// segment: the same pixels, each once, as the plain line of the same points. The right angle is that of the joins
// above (weight 20 from (5, 30) to (30, 30), up to (30, 60)): the segments overlap on [20, 30] x [30, 40] and the join
// fills [30, 40] x [20, 30]; the bisector x + y = 60 parts them, the first segment's below it. The zigzag turns more
// sharply than its weight (a coloured line that crosses itself far from a turn blends twice where it crosses, as two
// lines would), the square ends where it began, a line turns straight back on itself, and an arc is cut into segments
// far shorter than its weight. Two lines turn sharply into and out of a segment of 1.4 pixels, whose neighbours overlap
// beyond it, and a line comes back across its first segment three segments on after two sharp turns, its last
// segment turning gently: where a segment's neighbours reach across it, or an earlier segment crosses it, its pieces
// are not the ones between its own two partings. A line turns by 25 degrees into a last segment of 1.4 pixels, which
// holds the inner corner of the turn (0.99 pixels along it) but not the inner end of the first segment's last side
// (1.9 pixels along it). The points lie a little off the pixel grid, so that no pixel's centre falls on an edge, where
// either side may take it.
TEST_F(StandardDraw, AWideColouredLineJoinsItsSegmentsAsAPlainOneAndPaintsEachPixelOnce) {
    struct Shape {
        const char* name;
        int weight;
        std::vector<ZT_Point> points;
    };
    const Shape shapes[] = {
        {"right angle", 20, {{5, 30}, {30, 30}, {30, 60}}},
        {"zigzag", 9, {{10, 10}, {14, 30}, {18, 10}, {22, 30}, {23, 31}, {40, 12}}},
        {"closed square", 6, {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}}},
        {"straight back", 8, {{10, 20}, {50, 20}, {30, 20}}},
        {"arc of short segments", 9, {}},
        {"sharp turns through short segments",
         8,
         {{8, 10}, {20, 30}, {21, 31}, {24, 10}, {28, 30}, {29, 29}, {40, 10}}},
        {"crossing three segments on", 10, {{10, 10}, {40, 10}, {41, 12}, {10, 14}, {40, 30}}},
        {"gentle turn into a short end", 9, {{23, 24}, {34, 20}, {35, 19}}},
        {"short start into a turn", 9, {{28, 30}, {28, 29}, {22, 27}}},
    };
    std::vector<ZT_RGB32> colors;
    for (int i = 0; i < 64; ++i)
        colors.push_back(i % 2 == 0 ? kRed : kBlue);
    rendition.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Square);

    const auto draw = [&](auto&& send) {
        renderer.pixels.clear();
        renderer.hits.clear();
        send();
        return renderer.hits;
    };
    // The pixels painted other than once, or not where the plain line paints: none.
    const auto departures = [](const std::map<std::pair<int, int>, int>& hits,
                               const std::map<std::pair<int, int>, int>& plain) {
        std::string seen;
        for (const auto& [pixel, count] : hits) {
            if (count != 1 || !plain.contains(pixel))
                seen += std::format("({}, {}) x{} ", pixel.first, pixel.second, count);
        }
        for (const auto& [pixel, count] : plain) {
            if (!hits.contains(pixel))
                seen += std::format("({}, {}) x0 ", pixel.first, pixel.second);
        }
        return seen;
    };
    for (const ZT_Line_Join join :
         {ZT_Line_Join::Miter, ZT_Line_Join::Bevel, ZT_Line_Join::Round, ZT_Line_Join::Diamond}) {
        rendition.set_line_join(join);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << shape.name << ", join " << static_cast<int>(join));
            rendition.set_line_weight(shape.weight);
            std::vector<ZT_Point> points;
            for (const ZT_Point& p : shape.points)
                points.push_back({p.x + 0.37f, p.y + 0.29f, 0});
            // Segments of a pixel, far shorter than the weight, round a radius far wider than half of it.
            for (int i = 0; shape.points.empty() && i <= 60; ++i)
                points.push_back({32.37f + 20 * std::cos(i / 20.0f), 8.29f + 20 * std::sin(i / 20.0f), 0});
            const int count = static_cast<int>(points.size());
            const auto plain = draw([&] { renderer.draw(ZT_Actions::Polyline<k2D>, rendition, count, points.data()); });
            ASSERT_GT(plain.size(), 100u);
            const auto colorList = draw([&] {
                renderer.draw(ZT_Actions::ColorizedPolyline<k2D>, rendition, count, points.data(), colors.data(),
                              false);
            });
            EXPECT_EQ(departures(colorList, plain), "") << "the colour list: the same pixels, each once";
            if (std::string(shape.name) == "right angle") {
                EXPECT_EQ(At(20, 25), kRed.argb()) << "the first body";
                EXPECT_EQ(At(35, 45), kBlue.argb()) << "the second body";
                EXPECT_EQ(At(22, 34), kRed.argb()) << "the overlap below the bisector";
                EXPECT_EQ(At(28, 38), kBlue.argb()) << "the overlap above it";
                EXPECT_EQ(At(33, 25), kRed.argb()) << "the join below it";
                if (join != ZT_Line_Join::Bevel) {
                    EXPECT_EQ(At(38, 29), kBlue.argb()) << "the join above it";
                }
            }
            const auto gouraud = draw([&] {
                renderer.draw(ZT_Actions::GouraudPolyline<k2D>, rendition, count, points.data(), colors.data());
            });
            EXPECT_EQ(departures(gouraud, plain), "") << "the Gouraud line: the same pixels, each once";
            if (std::string(shape.name) == "right angle") {
                // Red to blue from x = 5.37 to 30.37, blue to red from y = 30.29 to 60.29; the join is the turn's blue.
                const auto blend = [](double t) {
                    return 0xFF000000u | uint32_t(std::lround(255 * (1 - t))) << 16 | uint32_t(std::lround(255 * t));
                };
                EXPECT_LE(Host::ColorDistance(At(22, 34), blend(16.63 / 25)), 2 * kRowBlendTolerance);
                EXPECT_LE(Host::ColorDistance(At(28, 38), blend(1 - 7.71 / 30)), 2 * kRowBlendTolerance);
                EXPECT_LE(Host::ColorDistance(At(33, 25), kBlue.argb()), kRowBlendTolerance);
            }
        }
    }
}

TEST_F(StandardDraw, WideColouredLinesComeBackAsStrips) {
    // Weight 3 about y = 5: rows 4 to 6. Colour i belongs to the segment that starts at point i; the list has one
    // colour a point, and the last is not drawn.
    rendition.set_line_weight(3);
    rendition.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Square);
    const ZT_RGB32 colors[] = {kRed, kBlue, ZT_RGB32::from_argb(0xFF00FF00)};
    InEverySpace([&]<ZT_Space S>(const std::string& prefix) {
        const ZT_Point_Of<S> points[] = {{2, 5}, {6, 5}, {10, 5}};
        renderer.draw(ZT_Actions::ColorizedPolyline<S>, rendition, 3, points, colors, false);
        for (const int y : {4, 5, 6})
            EXPECT_EQ(Row(y, 13), ".rrrrrbbbbbb.") << y;
        EXPECT_EQ(Row(3, 13) + Row(7, 13), std::string(26, '.'));
        EXPECT_EQ(routines.front(), prefix + "_Colorized_Polyline");
        EXPECT_EQ(widePolylines, 0) << "no wide polyline comes back";

        renderer.pixels.clear();
        routines.clear();
        widePolylines = 0;
        const ZT_RGB32 ends[] = {kRed, kBlue};
        const ZT_Point_Of<S> line[] = {{2, 5}, {40, 5}};
        renderer.draw(ZT_Actions::GouraudPolyline<S>, rendition, 2, line, ends);
        EXPECT_EQ(widePolylines, 0);
        EXPECT_EQ(At(1, 5), kRed.argb()) << "the square caps in the colours of their ends";
        EXPECT_EQ(At(41, 5), kBlue.argb());
        EXPECT_EQ(At(0, 5) + At(42, 5), 0u);
        for (int x = 2; x <= 40; ++x) {
            const ZT_RGB32 color = ZT_RGB32::from_argb(At(x, 4));
            EXPECT_LE(Host::ColorDistance(At(x, 6), color.argb()), kRowBlendTolerance) << x;
            EXPECT_NEAR(color.b, 255.0 * (x - 2) / 38, 8) << x;
        }
    });
}

/// Draws DC polylines as a driver does: every pixel from end to end, and nothing for a line from a point to itself,
/// which has no direction.
class LineDriver : public DotRenderer {
public:
    LineDriver() { actions().bind(ZT_Actions::Polyline<kDC>, *this, Draw); }

private:
    static void Draw(ZT_Renderer_Data& self, const ZT_Rendition& rendition, int count, const ZT_Point* points) {
        for (int i = 0; i + 1 < count; ++i) {
            const ZT_Point a = points[i];
            const ZT_Point b = points[i + 1];
            const int steps = static_cast<int>(std::lround(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))));
            for (int step = 0; step < steps + (steps > 0); ++step) {
                const double t = steps > 0 ? double(step) / steps : 0;
                static_cast<LineDriver&>(self)
                    .pixels[{std::lround(a.x + t * (b.x - a.x)), std::lround(a.y + t * (b.y - a.y))}] =
                    rendition.color().argb();
            }
        }
    }
};

TEST(StandardRoutines, AWideGouraudLineFillsEveryColumnForADriverThatDrawsItsPieces) {
    // Weight 3 about y = 20: rows 19 to 21. The blended pieces are a pixel long, so each row of their strips is one
    // pixel, which must reach the driver as something it paints.
    LineDriver driver;
    ZT_Rendition rendition(driver);
    rendition.set_line_weight(3);
    rendition.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Square);
    const ZT_Point line[] = {{10, 20, 0}, {50, 20, 0}};
    const ZT_RGB32 ends[] = {kRed, kBlue};
    ZD_Standard_Draw_DC_Gouraud_Polyline(driver, rendition, 2, line, ends);

    const auto at = [&](int x, int y) { return driver.pixels.contains({x, y}) ? driver.pixels.at({x, y}) : 0u; };
    int lastBlue = -1;
    for (int x = 8; x <= 52; ++x) {
        SCOPED_TRACE(x);
        int rows = 0;
        for (int y = 0; y < 64; ++y)
            rows += at(x, y) != 0;
        if (x < 9 || x > 51) {
            EXPECT_EQ(rows, 0);
            continue;
        }
        if (x >= 10 && x <= 50)
            EXPECT_EQ(rows, 3);
        else
            EXPECT_TRUE(rows == 0 || rows == 3) << rows;
        if (x < 10 || x > 50)
            continue;
        const ZT_RGB32 color = ZT_RGB32::from_argb(at(x, 20));
        EXPECT_LE(Host::ColorDistance(at(x, 19), color.argb()), kRowBlendTolerance);
        EXPECT_LE(Host::ColorDistance(at(x, 21), color.argb()), kRowBlendTolerance);
        EXPECT_EQ(color.g, 0);
        EXPECT_NEAR(color.r + color.b, 255, 1);
        EXPECT_NEAR(color.b, 255.0 * (x - 10) / 40, 8);
        EXPECT_GE(color.b, lastBlue) << "the colour moves one way only";
        lastBlue = color.b;
    }
}

/// Takes the DC strips that come back, as a driver that draws them does, and keeps each strip's corners and colours.
class StripDriver : public DotRenderer {
public:
    StripDriver() {
        actions().bind(ZT_Actions::Polytriangle<kDC>, *this, Plain);
        actions().bind(ZT_Actions::GouraudPolytriangle<kDC>, *this, Gouraud);
    }

    struct Strip {
        std::vector<ZT_Point> points;
        std::vector<ZT_RGB32> colors;
    };
    std::vector<Strip> plain;
    std::vector<Strip> gouraud;

private:
    static void Plain(ZT_Renderer_Data& self, const ZT_Rendition& rendition, int count, const ZT_Point* points) {
        static_cast<StripDriver&>(self).plain.push_back(
            {{points, points + count}, std::vector(size_t(count), rendition.color())});
    }
    static void Gouraud(ZT_Renderer_Data& self, const ZT_Rendition&, int count, const ZT_Point* points,
                        const ZT_RGB32* colors) {
        static_cast<StripDriver&>(self).gouraud.push_back({{points, points + count}, {colors, colors + count}});
    }
};

TEST(StandardRoutines, AWideBlendComesBackAsAFewStripsShadedAlongTheLine) {
    // A blend over 255 levels and 48 pixels was once a strip for every pixel it passed through. A real host hands the
    // driver the blend itself: the corners carry the colour of where they lie along the line.
    StripDriver driver;
    ZT_Rendition rendition(driver);
    rendition.set_line_weight(9);
    const ZT_Point line[] = {{8, 20, 0}, {56, 20, 0}};
    const ZT_RGB32 ends[] = {kRed, kBlue};

    for (const ZT_Line_Cap cap : {ZT_Line_Cap::Butt, ZT_Line_Cap::Square, ZT_Line_Cap::Round}) {
        SCOPED_TRACE(static_cast<int>(cap));
        driver.plain.clear();
        driver.gouraud.clear();
        rendition.set_line_caps(cap, cap);
        ZD_Standard_Draw_DC_Gouraud_Polyline(driver, rendition, 2, line, ends);

        EXPECT_TRUE(driver.plain.empty());
        // The body, and a cap at each end when there are caps, as one strip.
        EXPECT_EQ(driver.gouraud.size(), 1u);
        for (const StripDriver::Strip& strip : driver.gouraud) {
            for (size_t i = 0; i < strip.points.size(); ++i) {
                // Blue rises from 0 at x = 8 to 255 at x = 56, red falls; a cap keeps its end's colour.
                const double t = std::clamp((strip.points[i].x - 8.0) / 48.0, 0.0, 1.0);
                EXPECT_NEAR(strip.colors[i].b, 255 * t, 1) << strip.points[i].x;
                EXPECT_NEAR(strip.colors[i].r, 255 * (1 - t), 1) << strip.points[i].x;
                const double beyond = std::max({8.0 - strip.points[i].x, strip.points[i].x - 56.0, 0.0});
                EXPECT_LE(std::max(beyond, std::abs(strip.points[i].y - 20.0)), 4.5 + 1e-3) << "within the weight";
            }
        }
    }
}

/// The most points that the strips of the huge round-capped line below take, whatever the clip rectangle: what the
/// window shows of it.
constexpr size_t kHugeRoundCapPoints = 40;

/// The points of the strips that a line of the largest weight with round caps, from (20, 32) to (40, 32) in the
/// 64 x 64 window, comes back as under `clip`.
size_t HugeRoundCapPoints(const ZT_Int_Rectangle& clip) {
    StripDriver driver;
    ZT_Rendition rendition(driver);
    rendition.set_line_weight(std::numeric_limits<int32_t>::max());
    rendition.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Round);
    rendition.set_clip_rectangle(clip);
    const ZT_Point line[] = {{20, 32, 0}, {40, 32, 0}};
    ZD_Standard_Draw_DC_Polyline(driver, rendition, 2, line);
    size_t points = 0;
    for (const StripDriver::Strip& strip : driver.plain)
        points += strip.points.size();
    EXPECT_FALSE(driver.plain.empty());
    return points;
}

TEST(StandardRoutines, AHugeRoundCapCostsWhatTheWindowShowsUnderAClipRectangleFarLargerThanTheWindow) {
    // Weight 2^31 - 1, so the caps' radius is about 2^30, round caps on a line that ends in the 64 x 64 window. Under
    // the window's clip the disc holds the window well inside, so a point each quarter turn draws the same pixels:
    // the cap is its two ends, the middle of its half turn and its centre's corners. A clip rectangle of the whole
    // integer range holds the cap's centre, and flattened to a tenth of a pixel all along, the cap was
    // pi / sqrt(0.8 / 2^30), 115,096 points; what a driver draws of it lies in the window all the same.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_LE(HugeRoundCapPoints({0, 63, 0, 63}), kHugeRoundCapPoints);
    EXPECT_LE(HugeRoundCapPoints({kMin, kMax, kMin, kMax}), kHugeRoundCapPoints);
}

TEST_F(StandardDraw, AHugeRoundCapPaintsTheSameWindowPixelsUnderAClipRectangleFarLargerThanTheWindow) {
    // The cap of the line that ends at (40, 32) reaches 2^30 pixels beyond the window: every pixel of the window is
    // the line's, once, under the window's clip and under the whole integer range alike. The stand-in paints the rows
    // of the strips that it makes, so it first makes no more of them than the window shows: rows as far out as the
    // clip rectangle reaches would take hours.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    rendition.set_line_weight(kMax);
    rendition.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Round);
    const ZT_Point line[] = {{20, 32, 0}, {40, 32, 0}};
    for (const ZT_Int_Rectangle& clip : {ZT_Int_Rectangle{0, 63, 0, 63}, ZT_Int_Rectangle{kMin, kMax, kMin, kMax}}) {
        SCOPED_TRACE(clip.left);
        renderer.pixels.clear();
        renderer.hits.clear();
        rendition.set_clip_rectangle(clip);
        ASSERT_LE(HugeRoundCapPoints(clip), kHugeRoundCapPoints);
        ZD_Standard_Draw_DC_Polyline(renderer, rendition, 2, line);
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ(Row(y, 64), std::string(64, 'w')) << y;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ((renderer.hits[{x, y}]), 1) << x << ", " << y;
    }
}

TEST_F(StandardDraw, AOneColourLineIsDrawnInItsColourWithoutComingBack) {
    rendition.set_line_weight(3);
    rendition.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Square);
    const ZT_DCI_Point points[] = {{2, 5}, {8, 5}};
    ZD_Standard_Draw_DCI_Colorized_Polyline(renderer, rendition, 2, points, &kRed, true);
    EXPECT_EQ(Row(4, 11) + Row(6, 11), ".rrrrrrrrr..rrrrrrrrr.");
    EXPECT_EQ(routines.front(), "ZD_Standard_Draw_DCI_Colorized_Polyline");
    EXPECT_EQ(routines[1], "ZD_Standard_Draw_DC_Polytriangle");
    // Three rows of two triangles; the first triangle's lowest row is one pixel, which goes back as a dot.
    EXPECT_EQ(std::ranges::count(routines, "ZD_Standard_Draw_DC_Polyline"), 5);
    EXPECT_EQ(routines.size(), 7u);

    renderer.pixels.clear();
    rendition.set_line_weight(1);
    ZD_Standard_Draw_2D_Colorized_Polyline(renderer, rendition, 2, std::array<ZT_Point, 2>{{{0, 1}, {4, 1}}}.data(),
                                           nullptr, false);
    EXPECT_EQ(Row(1, 6), "wwwww.");
    EXPECT_EQ(rendition.color().argb(), kWhite);
}

TEST_F(StandardDraw, ConcavePolygonBecomesTriangles) {
    const ZT_Point outline[] = {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    const std::vector colors(8, kRed);
    renderer.draw(ZT_Actions::Polygon2D, rendition, 8, outline, nullptr);
    EXPECT_EQ(Row(3, 7) + Row(1, 7), "ww..ww.wwwwww.");
    renderer.draw(ZT_Actions::Polygon2D, rendition, 8, outline, colors.data());
    EXPECT_EQ(Row(3, 7) + Row(1, 7), "rr..rr.rrrrrr.");
    EXPECT_EQ(renderer.pixels.size(), 20u);
}

TEST_F(StandardDraw, MarkersBecomeLines) {
    const ZT_DCI_Point points[] = {{2, 2}, {8, 2}};
    const ZT_RGB32 colors[] = {kRed, kBlue};
    rendition.set_marker_symbol(ZT_Marker_Symbol::Plus);
    rendition.set_marker_radius(2);
    renderer.draw(ZT_Actions::ColorizedPolymarker2DI, rendition, 2, points, colors, false);
    EXPECT_EQ(Row(2, 11), "rrrrr.bbbbb");
    EXPECT_EQ(Row(4, 11), "..r.....b..");
}

TEST_F(StandardDraw, ArcsBecomePolylinesAndEllipsesAreFilled) {
    constexpr double kPi = std::numbers::pi;
    // The first axis points up, so this is the left half.
    renderer.draw(ZT_Actions::EllipticalArcDCI, rendition, {30, 30}, {20, 10}, 0, kPi, kPi / 2, &kRed);
    EXPECT_THAT(routines, ElementsAre("ZD_Standard_Draw_DCI_Elliptical_Arc", "ZD_Standard_Draw_DC_Polyline"));
    for (const uint32_t end : {At(30, 50), At(20, 30), At(30, 10)})
        EXPECT_EQ(end, kRed.argb());
    for (const auto& [p, color] : renderer.pixels) {
        EXPECT_LE(p.first, 30);
        EXPECT_NEAR(std::hypot((p.first - 30) / 10.0, (p.second - 30) / 20.0), 1, 0.07);
    }

    renderer.pixels.clear();
    renderer.draw(ZT_Actions::EllipseDCI, rendition, {30, 30}, {25, 20}, 0, 2 * kPi, 0, nullptr);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double radius = std::hypot((x - 30) / 25.0, (y - 30) / 20.0);
            EXPECT_TRUE(At(x, y) ? radius <= 1 : radius > 0.99) << x << ", " << y;
        }
    }
}

TEST_F(StandardDraw, RoutinesThatDriversCallDirectlyEndInPolylines) {
    // A half ellipse from the first axis, which points right, round to its far end: (40, 30) over (30, 35) to (20, 30).
    constexpr double kPi = std::numbers::pi;
    const ZT_Point center{30, 30};
    const ZT_Point radii{10, 5};
    const ZT_DCI_Point centerI{30, 30};
    const ZT_DCI_Point radiiI{10, 5};
    const ZT_Point_D centerD{30, 30};
    const ZT_Point_D radiiD{10, 5};
    const std::string prefix = "ZD_Standard_Draw_";
    const struct {
        std::string routine;
        std::function<void()> draw;
        std::string polyline;
    } cases[] = {
        {prefix + "2D_Elliptical_Arc",
         [&] { ZD_Standard_Draw_2D_Elliptical_Arc(renderer, rendition, center, radii, 0, kPi, 0, &kRed); },
         prefix + "2D_Polyline"},
        {prefix + "DC_Elliptical_Arc",
         [&] { ZD_Standard_Draw_DC_Elliptical_Arc(renderer, rendition, center, radii, 0, kPi, 0, &kRed); },
         prefix + "DC_Polyline"},
        // Integer centres and radii say nothing of where the curve runs between pixels.
        {prefix + "2DI_Elliptical_Arc",
         [&] { ZD_Standard_Draw_2DI_Elliptical_Arc(renderer, rendition, centerI, radiiI, 0, kPi, 0, &kRed); },
         prefix + "2D_Polyline"},
        {prefix + "2DD_Elliptical_Arc",
         [&] { ZD_Standard_Draw_2DD_Elliptical_Arc(renderer, rendition, centerD, radiiD, 0, kPi, 0, &kRed); },
         prefix + "2DD_Polyline"},
        {"ZD_Draw_2D_Elliptical_Arc",
         [&] { ZD_Draw_2D_Elliptical_Arc(renderer, rendition, center, radii, 0, kPi, 0, &kRed); },
         prefix + "2D_Polyline"},
        {"ZD_Draw_2DD_Elliptical_Arc",
         [&] { ZD_Draw_2DD_Elliptical_Arc(renderer, rendition, centerD, radiiD, 0, kPi, 0, &kRed); },
         prefix + "2DD_Polyline"},
    };
    for (const auto& [routine, draw, polyline] : cases) {
        SCOPED_TRACE(routine);
        renderer.pixels.clear();
        routines.clear();
        draw();
        EXPECT_THAT(routines, ElementsAre(routine, polyline));
        for (const uint32_t point : {At(40, 30), At(30, 35), At(20, 30)})
            EXPECT_EQ(point, kRed.argb());
        for (const auto& [p, color] : renderer.pixels)
            EXPECT_GE(p.second, 30) << "the arc runs anticlockwise, over the top";
    }

    routines.clear();
    const ZT_DCI_Point markers[] = {{2, 2}, {8, 2}};
    rendition.set_marker_symbol(ZT_Marker_Symbol::Cross);
    rendition.set_marker_radius(1);
    renderer.draw(ZT_Actions::Polymarker2DI, rendition, 2, markers);
    EXPECT_EQ(routines, (std::vector{prefix + "2DI_Polymarker", prefix + "2DI_Polyline", prefix + "2DI_Polyline",
                                     prefix + "2DI_Polyline", prefix + "2DI_Polyline"}));
    EXPECT_EQ(Row(3, 10) + Row(2, 10) + Row(1, 10), ".w.w...w.w..w.....w..w.w...w.w");
}

TEST_F(StandardDraw, ImagesAreClippedAndConverted) {
    const uint8_t greys[] = {1, 2, 3, 4, 5, 6};
    renderer.draw(ZT_Actions::Image2DI, rendition, {-1, 64}, ZT_Shared_Image(3, 2, ZT_Raster_Format::Gray8, 0, greys));
    EXPECT_THAT(routines, ElementsAre("ZD_Standard_Draw_2DI_Image", "ZD_Standard_Draw_DCI_Image"));
    EXPECT_EQ(renderer.pixels.size(), 2u);
    EXPECT_EQ(At(0, 63), 0xFF050505);
    EXPECT_EQ(At(1, 63), 0xFF060606);

    const uint8_t bits = 0b1011'0000;
    renderer.draw(ZT_Actions::ImageDCI, rendition, {0, 0}, ZT_Shared_Image(5, 1, ZT_Raster_Format::Bitonal, 0, &bits));
    EXPECT_EQ(Row(0, 5), "w.ww.");
}

TEST_F(StandardDraw, DegenerateInputDrawsNothingAndEnds) {
    const ZT_Point bad[] = {{0, 0}, {INFINITY, 5}, {NAN, 9}};
    const ZT_RGB32 colors[] = {kRed, kBlue, kRed};
    rendition.set_line_pattern(ZT_Line_Pattern::Dashed);
    for (const int count : {-1, 0, 1, 3}) {
        renderer.draw(ZT_Actions::Polyline<k2D>, rendition, count, bad);
        renderer.draw(ZT_Actions::GouraudPolyline<k2D>, rendition, count, bad, colors);
        renderer.draw(ZT_Actions::GouraudPolytriangle<k2D>, rendition, count, bad, colors);
        renderer.draw(ZT_Actions::Polygon2D, rendition, count, bad, colors);
    }
    renderer.draw(ZT_Actions::EllipticalArcDC, rendition, bad[0], bad[1], 0, 1, 0, nullptr);
    EXPECT_TRUE(renderer.pixels.empty());
}

/// Object points at z = 0 that the default camera, 5 away and seeing a field of 2 by 2, puts on pixel centres of the
/// 64 by 64 window: x = -0.5 and 0.5 lie on the outer edges of pixels 16 and 47.
ZT_Point OnPixel(double x, double y) {
    return {float((x + 0.5) / 32 - 1), float((y + 0.5) / 32 - 1), 0};
}

TEST_F(StandardDraw, ShellsReachThePixelsThroughTheDCFaces) {
    const ZT_Point corners[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    ZT_Shell shell(corners);
    const int32_t sizes[] = {4};
    const int32_t run[] = {0, 1, 2, 3};
    shell.Detach().set_polygons(sizes, run);
    renderer.draw(ZT_Actions::Shell3D, rendition, shell);
    EXPECT_EQ(renderer.pixels.size(), 32u * 32);
    EXPECT_EQ(Row(16, 50), std::string(16, '.') + std::string(32, 'w') + "..");
    EXPECT_EQ(Row(47, 50), Row(16, 50));
    EXPECT_EQ(Row(15, 50) + Row(48, 50), std::string(100, '.'));
    ASSERT_GE(routines.size(), 3u);
    EXPECT_EQ(routines[0], "ZD_Standard_Draw_3D_Shell");
    EXPECT_EQ(routines[1], "ZD_Standard_Draw_DC_Polytriangle");
    EXPECT_EQ(std::ranges::count_if(routines, [](const std::string& r) { return r.find("_3D_") != std::string::npos; }),
              1);

    // A face takes the colour of the face that its last corner names.
    ZT_Complex_Segment_Set_Data& data = shell.Detach();
    const ZT_RGB32 faces[] = {kRed, kBlue};
    const int32_t faceOfCorner[] = {0, 0, 0, 1};
    data.set_segment_colors(faces);
    data.set_corner_list(ZT_Corner_List::FaceColor, faceOfCorner);
    renderer.draw(ZT_Actions::Shell3D, rendition, shell);
    EXPECT_EQ(At(17, 17), kRed.argb());
    EXPECT_EQ(At(46, 46), kBlue.argb());
    rendition.set_face_flags(ZT_Face_Flag::IgnoreFaceColors);
    renderer.draw(ZT_Actions::Shell3D, rendition, shell);
    EXPECT_EQ(At(17, 17), kWhite);
    EXPECT_EQ(At(46, 46), kWhite);

    // A cutting plane takes away the points where x > 0: the right half.
    renderer.pixels.clear();
    rendition.set_cutting_planes(ZT_Cutting_Plane_Set({{1, 0, 0, 0}}));
    renderer.draw(ZT_Actions::Shell3D, rendition, shell);
    EXPECT_EQ(renderer.pixels.size(), 16u * 32);
    EXPECT_EQ(Row(30, 50), std::string(16, '.') + std::string(16, 'w') + std::string(18, '.'));
    const ZT_Point points[] = {{-0.25f, 0, 0}, {0.25f, 0, 0}};
    ZT_Point device[2];
    float w[2];
    uint16_t outcodes[2];
    EXPECT_EQ(ZD_Transform_And_Clip(rendition, 2, points, device, w, outcodes), -1);
    EXPECT_THAT(outcodes, ElementsAre(0, ZT_Outcode::Cut));

    // The planes lie in the world, where a driver cuts: moved a quarter to the left, the square spans world x from
    // -0.75 to 0.25, pixels 8 to 39, and keeps what lies left of world x = 0, pixels 8 to 31.
    renderer.pixels.clear();
    ZT_Matrix_Elements<double> moved{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-0.25, 0, 0, 1}}};
    rendition.set_modelling_matrix(ZT_Matrix(moved, ZT_Precision::Double));
    renderer.draw(ZT_Actions::Shell3D, rendition, shell);
    EXPECT_EQ(renderer.pixels.size(), 24u * 32);
    EXPECT_EQ(Row(30, 42), std::string(8, '.') + std::string(24, 'w') + std::string(10, '.'));
    const ZT_Point straddling[] = {{0.2f, 0, 0}, {0.3f, 0, 0}};
    EXPECT_EQ(ZD_Transform_And_Clip(rendition, 2, straddling, device, w, outcodes), -1);
    EXPECT_THAT(outcodes, ElementsAre(0, ZT_Outcode::Cut));
}

TEST_F(StandardDraw, AFaceReachingBehindTheEyeShowsWhatLiesInFront) {
    // The apex lies behind the eye: without the cut at the near plane it would land below the view, mirrored. Seen
    // from the eye, the face rises from its lower edge out of the top of the view.
    const ZT_Point corners[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 2, 10}};
    renderer.draw(ZT_Actions::Polytriangle3D, rendition, ZT_Polytriangle(corners));
    ASSERT_FALSE(renderer.pixels.empty());
    const auto [lowest, highest] = std::ranges::minmax(renderer.pixels | std::views::keys | std::views::values);
    EXPECT_EQ(lowest, 16);
    EXPECT_EQ(highest, 63) << "the part near the eye is cut at the top of the window";
    EXPECT_EQ(Row(16, 64), std::string(16, '.') + std::string(32, 'w') + std::string(16, '.'));
    EXPECT_EQ(Row(63, 64), std::string(64, 'w'));
    for (const auto& [position, color] : renderer.pixels) {
        EXPECT_GE(position.first, 0);
        EXPECT_LE(position.first, 63);
    }

    ZT_Point device[3];
    float w[3];
    uint16_t outcodes[3];
    EXPECT_EQ(ZD_Transform_And_Clip(rendition, 3, corners, device, w, outcodes), -1);
    EXPECT_THAT(outcodes, ElementsAre(0, 0, ZT_Outcode::Near));
    EXPECT_FLOAT_EQ(device[0].x, 15.5);
    EXPECT_FLOAT_EQ(device[1].y, 15.5);
    EXPECT_FLOAT_EQ(w[0], 1);
    EXPECT_LT(w[2], 0);
    const ZT_Point_D aside[] = {{0, 0, 4}, {100, 0, 0}, {-100, 0, 0}};
    EXPECT_EQ(ZD_Transform_And_Clip(rendition, 3, aside, device, w, outcodes), -1);
    EXPECT_THAT(outcodes, ElementsAre(0, ZT_Outcode::Right, ZT_Outcode::Left));
    EXPECT_FLOAT_EQ(w[0], 0.2f);
    EXPECT_GT(device[0].z, 0);
    EXPECT_LT(device[0].z, device[1].z) << "nearer the eye, less deep";
    EXPECT_LT(device[1].z, 1 << 24);
    EXPECT_EQ(ZD_Transform_And_Clip(rendition, 2, aside + 1, device, w, outcodes), -1);
    EXPECT_EQ(ZD_Transform_And_Clip(rendition, 1, aside + 1, device, w, outcodes), 0);
}

TEST_F(StandardDraw, ALineReachingBehindTheEyeEndsAtTheEdgeOfTheClip) {
    static std::vector<ZT_Point> drawn;
    drawn.clear();
    renderer.actions().bind(ZT_Actions::Polyline<kDC>, renderer,
                            [](ZT_Renderer_Data&, const ZT_Rendition&, int count, const ZT_Point* points) {
                                drawn.assign(points, points + count);
                            });
    // From the middle of the window's left half away to the right, past the eye.
    const ZT_Point ends[] = {{-0.5f, 0, 0}, {1.5f, 0, 10}};
    renderer.draw(ZT_Actions::Polyline3D, rendition, ZT_Polyline(ends));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn[0].x, 15.5);
    EXPECT_FLOAT_EQ(drawn[1].x, 63) << "the last pixel centre of the clip rectangle";
    EXPECT_FLOAT_EQ(drawn[0].y, 31.5);
    EXPECT_FLOAT_EQ(drawn[1].y, 31.5);
    EXPECT_LT(drawn[1].z, drawn[0].z) << "nearer the eye, less deep";

    drawn.clear();
    const ZT_Point behind[] = {{0, 0, 6}, {1, 0, 9}};
    renderer.draw(ZT_Actions::Polyline3D, rendition, ZT_Polyline(behind));
    EXPECT_TRUE(drawn.empty());
}

TEST_F(StandardDraw, StripsTakeTheirColoursOnePerPointOrPerPiece) {
    const ZT_Point points[] = {OnPixel(16, 32), OnPixel(32, 32), OnPixel(48, 32)};
    ZT_Linestrip strip(points);
    const ZT_RGB32 segments[] = {kRed, kBlue};
    strip.Detach().set_segment_colors(segments);
    renderer.draw(ZT_Actions::Linestrip3D, rendition, strip);
    EXPECT_EQ(Row(32, 50), std::string(16, '.') + std::string(16, 'r') + std::string(17, 'b') + ".");
    EXPECT_EQ(routines[1], "ZD_Standard_Draw_DC_Colorized_Polyline");

    // Two strips in one list: no line between the end of one and the start of the next.
    renderer.pixels.clear();
    const ZT_Point four[] = {OnPixel(10, 20), OnPixel(20, 20), OnPixel(30, 20), OnPixel(40, 20)};
    ZT_Linestrip two(four);
    const int32_t list[] = {0, ~1, 0, 2, ~3, ~1};
    two.Detach().set_connectivity(list);
    renderer.draw(ZT_Actions::Linestrip3D, rendition, two);
    EXPECT_EQ(Row(20, 42),
              std::string(10, '.') + std::string(11, 'w') + std::string(9, '.') + std::string(11, 'w') + ".");

    // A strip of triangles with one colour a point is blended.
    renderer.pixels.clear();
    routines.clear();
    const ZT_Point square[] = {OnPixel(16, 16), OnPixel(48, 16), OnPixel(16, 48), OnPixel(48, 48)};
    ZT_Tristrip faces(square);
    const ZT_RGB32 colors[] = {kRed, kBlue, kRed, kBlue};
    faces.Detach().set_vertex_colors(colors);
    renderer.draw(ZT_Actions::Tristrip3D, rendition, faces);
    EXPECT_EQ(routines[1], "ZD_Standard_Draw_DC_Gouraud_Polytriangle");
    for (const int y : {17, 30, 46}) {
        EXPECT_NEAR(ZT_RGB32::from_argb(At(17, y)).r, 255, 16) << y;
        EXPECT_NEAR(ZT_RGB32::from_argb(At(46, y)).b, 255, 16) << y;
        EXPECT_NEAR(ZT_RGB32::from_argb(At(32, y)).b, 128, 16) << y;
    }
}

/// Binds each record to the standard routine that a driver would hand it to when it declines it, and fails when a
/// record is entered again, from within itself, with a rendition that draws as the one it is still drawing and with
/// nothing more left out, or when the routines nest deeper than any breakdown should.
class GuardedRenderer : public DotRenderer {
public:
    /// How a declined primitive reaches the host: each record to its own routine, or as the 3D device does, which
    /// hands a wide line without a pattern (line types or not) to the coloured routine, in the line's colour, and
    /// every coloured line to it with one colour.
    enum class Routing { Own, LikeThe3DDevice };

    explicit GuardedRenderer(Routing routing) : m_routing(routing) {
        GuardSpace<k2D>();
        GuardSpace<kDC>();
        GuardSpace<k2DI>();
        GuardSpace<kDCI>();
        GuardSpace<k2DD>();
        GuardAll<ZT_Actions::Polymarker2DI, ZT_Actions::ColorizedPolymarker2DI, ZT_Actions::Polygon2D,
                 ZT_Actions::EllipseDCI, ZT_Actions::EllipticalArcDC, ZT_Actions::EllipticalArcDCI,
                 ZT_Actions::Image2DI, ZT_Actions::ImageDCI, ZT_Actions::Shell3D, ZT_Actions::Tristrip3D,
                 ZT_Actions::Linestrip3D, ZT_Actions::Polytriangle3D, ZT_Actions::Polyline3D>();
    }

    size_t deepest = 0;

private:
    static constexpr size_t kDeepestBreakdown = 12;

    struct OpenCall {
        int32_t record;
        ZT_Rendition rendition;
        int missing;  ///< Colours, normals and the like that the caller left out: a routine may drop them.

        bool Repeats(const OpenCall& other) const {
            return record == other.record && missing == other.missing && rendition.draws_like(other.rendition);
        }
    };

    template <class T>
    static int IsMissing(const T& argument) {
        if constexpr (std::is_pointer_v<T>)
            return argument == nullptr;
        return 0;
    }

    /// The point type of a routine that takes a count and points first.
    template <class... Arguments>
    struct PointsOf {
        using type = void;
    };
    template <class Point, class... Rest>
    struct PointsOf<int, const Point*, Rest...> {
        using type = Point;
    };

    template <auto Action, class = std::remove_cvref_t<decltype(Action)>>
    struct Guard;

    template <auto Action, class... Arguments>
    struct Guard<Action, ZT_Action<void(ZT_Renderer_Data&, const ZT_Rendition&, Arguments...)>> {
        static inline void (*standard)(ZT_Renderer_Data&, const ZT_Rendition&, Arguments...) = nullptr;
        /// For a polyline record: the coloured routine of its space.
        static inline ZT_Action_Record::AnyFunction* colorized = nullptr;

        static void Call(ZT_Renderer_Data& self, const ZT_Rendition& rendition, Arguments... arguments) {
            auto& renderer = static_cast<GuardedRenderer&>(self);
            OpenCall call{Action.index, rendition, (0 + ... + IsMissing(arguments))};
            if (std::ranges::any_of(renderer.m_open, [&](const OpenCall& open) { return open.Repeats(call); })) {
                ADD_FAILURE() << "record " << Action.index << " entered again with the rendition it is drawing";
                return;
            }
            if (renderer.m_open.size() >= kDeepestBreakdown) {
                ADD_FAILURE() << "record " << Action.index << " at depth " << renderer.m_open.size();
                return;
            }
            renderer.m_open.push_back(std::move(call));
            renderer.deepest = std::max(renderer.deepest, renderer.m_open.size());
            if (renderer.m_routing == Routing::LikeThe3DDevice)
                LikeThe3DDevice(self, rendition, arguments...);
            else
                standard(self, rendition, arguments...);
            renderer.m_open.pop_back();
        }

        static void LikeThe3DDevice(ZT_Renderer_Data& self, const ZT_Rendition& rendition, Arguments... arguments) {
            using Point = typename PointsOf<Arguments...>::type;
            if constexpr (!std::is_void_v<Point>) {
                using Colorized = ZT_Draw_Colorized<Point>;
                const ZT_RGB32 color = rendition.color();
                if constexpr (sizeof...(Arguments) == 2) {
                    if (colorized && rendition.line_pattern() <= 0 && rendition.line_weight() >= 2)
                        return reinterpret_cast<Colorized*>(colorized)(self, rendition, arguments..., &color, true);
                } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(Action)>, ZT_Action<Colorized>>) {
                    const auto [count, points, colors, single] = std::tuple(arguments...);
                    if (Action.index < ZT_Actions::ColorizedPolytriangle<k2D>.index ||
                        Action.index > ZT_Actions::ColorizedPolytriangle<k2DD>.index)
                        return standard(self, rendition, count, points, colors ? colors : &color, true);
                }
            }
            standard(self, rendition, arguments...);
        }
    };

    template <auto... Actions>
    void GuardAll() {
        ((Guard<Actions>::standard = actions().function(Actions), actions().bind(Actions, *this, Guard<Actions>::Call)),
         ...);
    }

    template <ZT_Space S>
    void GuardSpace() {
        Guard<ZT_Actions::Polyline<S>>::colorized =
            reinterpret_cast<ZT_Action_Record::AnyFunction*>(actions().function(ZT_Actions::ColorizedPolyline<S>));
        GuardAll<ZT_Actions::Polyline<S>, ZT_Actions::ColorizedPolyline<S>, ZT_Actions::GouraudPolyline<S>,
                 ZT_Actions::Polytriangle<S>, ZT_Actions::ColorizedPolytriangle<S>, ZT_Actions::GouraudPolytriangle<S>,
                 ZT_Actions::TexturedPolytriangle<S>>();
    }

    Routing m_routing;
    std::vector<OpenCall> m_open;
};

/// Every standard routine, in every space, with renditions that ask for each kind of breakdown.
void DrawWithEveryRoutine(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition) {
    constexpr double kPi = std::numbers::pi;
    const ZT_RGB32 colors[] = {kRed, kBlue, kRed, kBlue};
    const ZT_Parameter parameters[4];
    const ZT_Vector normals[4];
    const auto inSpace = [&]<ZT_Space S>() {
        const ZT_Point_Of<S> points[] = {{2, 2}, {20, 3}, {4, 18}, {22, 21}};
        renderer.draw(ZT_Actions::Polyline<S>, rendition, 4, points);
        renderer.draw(ZT_Actions::ColorizedPolyline<S>, rendition, 4, points, colors, false);
        renderer.draw(ZT_Actions::ColorizedPolyline<S>, rendition, 4, points, colors, true);
        renderer.draw(ZT_Actions::ColorizedPolyline<S>, rendition, 4, points, nullptr, false);
        renderer.draw(ZT_Actions::GouraudPolyline<S>, rendition, 4, points, colors);
        renderer.draw(ZT_Actions::Polytriangle<S>, rendition, 4, points);
        renderer.draw(ZT_Actions::ColorizedPolytriangle<S>, rendition, 4, points, colors, false);
        renderer.draw(ZT_Actions::ColorizedPolytriangle<S>, rendition, 4, points, colors, true);
        renderer.draw(ZT_Actions::GouraudPolytriangle<S>, rendition, 4, points, colors);
        renderer.draw(ZT_Actions::TexturedPolytriangle<S>, rendition, 4, points, colors, parameters, 2, nullptr,
                      normals);
    };
    inSpace.template operator()<k2D>();
    inSpace.template operator()<kDC>();
    inSpace.template operator()<k2DI>();
    inSpace.template operator()<kDCI>();
    inSpace.template operator()<k2DD>();

    const ZT_DCI_Point markers[] = {{5, 5}, {15, 5}};
    renderer.draw(ZT_Actions::Polymarker2DI, rendition, 2, markers);
    renderer.draw(ZT_Actions::ColorizedPolymarker2DI, rendition, 2, markers, colors, false);
    const ZT_Point outline[] = {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    renderer.draw(ZT_Actions::Polygon2D, rendition, 8, outline, nullptr);
    renderer.draw(ZT_Actions::Polygon2D, rendition, 4, outline, colors);
    renderer.draw(ZT_Actions::EllipseDCI, rendition, {30, 30}, {12, 8}, 0, 3, 0.5, &kRed);
    renderer.draw(ZT_Actions::EllipticalArcDC, rendition, {30, 30}, {12, 8}, 0, 3, 0.5, nullptr);
    renderer.draw(ZT_Actions::EllipticalArcDCI, rendition, {30, 30}, {12, 8}, 1, 0, 0, &kBlue);
    ZD_Standard_Draw_2D_Elliptical_Arc(renderer, rendition, {30, 30}, {12, 8}, 0, 3, 0.5, &kBlue);
    ZD_Standard_Draw_DC_Elliptical_Arc(renderer, rendition, {30, 30}, {12, 8}, 0, 3, 0.5, &kBlue);
    ZD_Standard_Draw_2DI_Elliptical_Arc(renderer, rendition, {30, 30}, {12, 8}, 0, 3, 0.5, &kBlue);
    ZD_Standard_Draw_DCI_Elliptical_Arc(renderer, rendition, {30, 30}, {12, 8}, 0, 3, 0.5, &kBlue);
    ZD_Standard_Draw_2DD_Elliptical_Arc(renderer, rendition, {30, 30}, {12, 8}, 0, 3, 0.5, &kBlue);
    ZD_Draw_2D_Elliptical_Arc(renderer, rendition, {30, 30}, {12, 8}, 0, kPi, 0, nullptr);
    ZD_Draw_2DD_Elliptical_Arc(renderer, rendition, {30, 30}, {12, 8}, 0, kPi, 0, nullptr);
    const ZT_Point points3D[] = {OnPixel(2, 2), OnPixel(20, 3), OnPixel(4, 18), OnPixel(22, 21), {0, 0.5f, 10}};
    ZT_Shell shell(points3D);
    const int32_t sizes[] = {5};
    const int32_t run[] = {0, 1, 2, 3, 4};
    shell.Detach().set_polygons(sizes, run);
    renderer.draw(ZT_Actions::Shell3D, rendition, shell);
    ZT_Tristrip strip(points3D);
    renderer.draw(ZT_Actions::Tristrip3D, rendition, strip);
    strip.Detach().set_vertex_colors(std::array{kRed, kBlue, kRed, kBlue, kRed});
    renderer.draw(ZT_Actions::Tristrip3D, rendition, strip);
    ZT_Linestrip lines(points3D);
    renderer.draw(ZT_Actions::Linestrip3D, rendition, lines);
    lines.Detach().set_segment_colors(colors);
    renderer.draw(ZT_Actions::Linestrip3D, rendition, lines);
    renderer.draw(ZT_Actions::Polytriangle3D, rendition, ZT_Polytriangle(points3D));
    renderer.draw(ZT_Actions::Polyline3D, rendition, ZT_Polyline(points3D));

    const uint32_t pixels[] = {kWhite, kRed.argb(), kBlue.argb(), kWhite};
    renderer.draw(ZT_Actions::Image2DI, rendition, {3, 3}, ZT_Shared_Image(2, 2, ZT_Raster_Format::RGB32, 8, pixels));
}

TEST(StandardRoutines, NeverReenterARecordWithTheRenditionTheyAreDrawing) {
    for (const auto routing : {GuardedRenderer::Routing::Own, GuardedRenderer::Routing::LikeThe3DDevice}) {
        SCOPED_TRACE(routing == GuardedRenderer::Routing::Own ? "own routines" : "like the 3D device");
        GuardedRenderer renderer(routing);
        const ZT_Rendition plain(renderer);
        std::vector<ZT_Rendition> renditions(7, plain);
        renditions[1].set_line_weight(3);
        renditions[2].set_custom_line_pattern({2, 3});
        renditions[2].set_pattern_mode(ZT_Pattern_Mode::Contrast);
        renditions[3].set_line_type_set(
            ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({2, -1, 0, -1}), 1, 1, 1)}));
        renditions[3].set_line_weight(2);
        renditions[4].set_face_mode(ZT_Face_Mode::Stipple);
        renditions[4].set_marker_symbol(ZT_Marker_Symbol::Square);
        renditions[5].set_line_weight(4);
        renditions[5].set_custom_line_pattern({5, 2});
        renditions[5].set_pattern_mode(ZT_Pattern_Mode::Contrast);
        renditions[5].set_marker_symbol(ZT_Marker_Symbol::Plus);
        renditions[5].set_marker_radius(3);
        renditions[6].set_line_weight(2);
        renditions[6].set_marker_symbol(ZT_Marker_Symbol::Diamond);
        renditions[6].set_marker_radius(4);
        renditions[6].set_light_count(1);

        for (const ZT_Rendition& rendition : renditions)
            DrawWithEveryRoutine(renderer, rendition);
        EXPECT_FALSE(renderer.pixels.empty());
        EXPECT_GE(renderer.deepest, 3u) << "the guard sees the pieces come back through the records";
    }
}

TEST_F(StandardDraw, ANewRendererHasEveryRecordAndTheHostsOptions) {
    for (int index = 0; index < ZT_Action_Table::kRecordCount; ++index) {
        EXPECT_EQ(renderer.actions()[index].object, &renderer);
        EXPECT_NE(renderer.actions()[index].function, nullptr);
    }
    EXPECT_EQ(renderer.current_options().find("Dpi_Scale")->value().as_float(), 1);
    EXPECT_TRUE(renderer.set_option("BackingScaleFactor", 2.0f));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
