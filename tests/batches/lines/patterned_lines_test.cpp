// Lines of the emulated patterns on the 3D device's engine path: dashes of three pixels whose phase runs on across
// the vertices, over a solid underlay when the rendition asks for one.
#include <gmock/gmock.h>

#include <zarvo/line_type.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <format>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/instanced_line_batch.h"
#include "device3d/host_interface_3d.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using PatternedLines = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(PatternedLines);

ZT_Rendition SelectionPen(VX_Driver& driver, uint32_t color) {
    ZT_Rendition pen(driver);
    pen.set_line_pattern(ZT_Line_Pattern::Selection);
    pen.set_color(ZT_RGB32::from_argb(color));
    return pen;
}

/// The corner at (17, 20): 7 pixels along x, then 10 up y, from (10, 20).
const std::vector<ZT_Point> kCorner = {Centre(10, 20), Centre(17, 20), Centre(17, 30)};

// A dashed line on the window's outermost rows and columns of pixels is dashed there as it is further in: the
// selection pattern along the last column, the first row, the last row and the first column, each against the same
// line three pixels in, its pixels along the line alike. Without draw order a point in pixels moves up a row as it is
// placed, so the first row's centres lie below 0; with it the host's points are placed as they are, and the last
// row's centres lie above the window's height less one. Both ways and smooth or not.
TEST_P(PatternedLines, DashALineAlongTheWindowsOutermostPixelsAsOneFurtherIn) {
    constexpr int kFrom = 10, kTo = 40;
    for (const bool smooth : {false, true}) {
        for (const bool order : {false, true}) {
            const std::string label = std::format("{}{}", smooth ? "smooth" : "hard", order ? "_draw_order" : "");
            SCOPED_TRACE(label);
            ReplaceDriver();
            if (smooth)
                TurnSmoothingOn();
            bool ordered = order;
            Driver().ExchangeDrawOrderFlag(&ordered);
            // The point on the centre of pixel (x, y), rows upward.
            const auto centre = [order](int x, int y) {
                return order ? ZT_Point{x + 0.5f, y + 0.5f, 0} : Centre(x, y);
            };
            struct Edge {
                bool vertical;
                int at;      ///< The column or row.
                int inward;  ///< Towards the window's inside.
            };
            const Edge kEdges[] = {{true, kWidth - 1, -1}, {false, 0, 1}, {false, kHeight - 1, -1}, {true, 0, 1}};
            for (const Edge& edge : kEdges) {
                SCOPED_TRACE(std::format("{} {}", edge.vertical ? "column" : "row", edge.at));
                Begin();
                ZT_Rendition pen = SelectionPen(Driver(), kBlack);
                pen.set_anti_aliasing(smooth);
                for (const int line : {edge.at, edge.at + 3 * edge.inward}) {
                    const ZT_Point ends[] = {edge.vertical ? centre(line, kFrom) : centre(kFrom, line),
                                             edge.vertical ? centre(line, kTo) : centre(kTo, line)};
                    Driver().DrawPolyline(pen, 2, ends, kStandardDrawDC);
                }
                const Picture picture =
                    EndReadAndKeep(std::format("{}_{}{}", label, edge.vertical ? "column" : "row", edge.at), 4);
                const auto along = [&](int line, int i) {
                    return edge.vertical ? picture.At(line, kHeight - 1 - i) : picture.At(i, kHeight - 1 - line);
                };
                int inked = 0;
                for (int i = 0; i < std::max(kWidth, kHeight) && i < (edge.vertical ? kHeight : kWidth); ++i) {
                    EXPECT_LE(ChannelDistance(along(edge.at, i), along(edge.at + 3 * edge.inward, i)), 2)
                        << std::format("pixel {} along the line", i);
                    inked += along(edge.at, i) != kWhite;
                }
                EXPECT_GT(inked, 10);
            }
            Driver().ExchangeDrawOrderFlag(nullptr);
        }
    }
}

TEST_P(PatternedLines, CarryTheDashPhaseAroundACorner) {
    Begin();
    const ZT_Rendition pen = SelectionPen(Driver(), kBlack);
    Driver().DrawPolyline(pen, 3, kCorner.data(), kStandardDrawDC);
    const Picture picture = EndReadAndKeep("dashed_corner", 4);

    // Along x: dashes [0, 3) and [6, 7). The dash that the corner cuts goes on for 2 pixels down y, then a gap of 3
    // and a dash of 3: [0, 2) and [5, 8). Were the phase dropped at the corner, the first would be [0, 3).
    Picture expected(kWidth, kHeight, kWhite);
    for (int x : {10, 11, 12, 16})
        expected.At(x, kHeight - 1 - 20) = kBlack;
    for (int y : {20, 21, 25, 26, 27})
        expected.At(17, kHeight - 1 - y) = kBlack;
    EXPECT_TRUE(SamePicture(picture, expected));
}

TEST_P(PatternedLines, LayTheDashesOverASolidUnderlayInTheSecondColour) {
    Begin();
    ZT_Rendition pen = SelectionPen(Driver(), kBlack);
    pen.set_underlay(1);
    pen.set_color(Rgb(kRed), true);
    // A point repeated adds a segment of no length, which draws nothing and keeps the phase.
    const std::vector<ZT_Point> line = {Centre(10, 20), Centre(17, 20), Centre(17, 20), Centre(17, 30)};
    Driver().DrawPolyline(pen, static_cast<int>(line.size()), line.data(), kStandardDrawDC);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "dashed_underlay");

    Picture expected(kWidth, kHeight, kWhite);
    for (int x = 10; x < 17; ++x)
        expected.At(x, kHeight - 1 - 20) = (x < 13 || x == 16) ? kBlack : kRed;
    for (int y = 20; y < 30; ++y) {
        expected.At(17, kHeight - 1 - y) = (y < 22 || (y >= 25 && y < 28)) ? kBlack : kRed;
    }
    EXPECT_TRUE(SamePicture(picture, expected));
}

/// Whether the pixel `distance` pixels along a dashed line from its first point's pixel lies in a dash.
bool InDash(int distance) {
    return distance % 6 < 3;
}

// With the depth test on and the line's depth changing along it, as where the host lays a 3D line out in pixels, the
// dashes are pieces of their underlay's line at its depths: where a piece's depth and the whole segment's rounded
// apart at a pixel, the dash drawn after its underlay lost to it there, and the gaps' colour showed inside the dashes,
// at other pixels on each API. Whatever the depths, each line draws as it does at one depth: along the row, dashes
// [0, 3) and gaps [3, 6) of every six pixels from its first one; the slanted line, whose first point alone lies on a
// pixel's centre, as it does at depth 0. Also at the deepest depth that the host hands over, which the underlay keeps.
// Smooth dashes too, whose pieces carry their ends' depths a little past and short of those ends: steep in depth, a
// dash lost its last pixel or two to the underlay's red. And a segment that reaches the deepest depth, behind which the
// underlay has no room: its dashes come forward instead, where they lost to the underlay along most of its length.
// And a segment that spans the whole depth range, whose underlay has no room behind its deep end and whose dashes have
// none before its near end: from the deepest depth to the nearest, its dashes were lost nearly all along it, and
// smooth dashes along most of a segment that spans nearly the whole range.
TEST_P(PatternedLines, LayTheDashesOverTheirUnderlayWhateverTheLinesDepth) {
    struct Depths {
        float first;
        float last;
    };
    const Depths kDepths[] = {{8965308, 8557211},  {1000, 16000000},    {16000000, 1000}, {16777215, 16777215},
                              {8000000, 16777215}, {16777215, 8000000}, {0, 16777215},    {16777215, 0},
                              {100, 16777000},     {16777215, 20000}};
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "plain");
        if (smooth)
            TurnSmoothingOn();
        const auto draw = [&](const Depths& depths) {
            Begin();
            ZT_Rendition pen = SelectionPen(Driver(), kBlack);
            pen.set_underlay(1);
            pen.set_color(Rgb(kRed), true);
            pen.set_depth_test(true);
            pen.set_anti_aliasing(smooth);
            const ZT_Point row[] = {{10.5f, 19.5f, depths.first}, {190.5f, 19.5f, depths.last}};
            const ZT_Point slant[] = {{10.5f, 39.5f, depths.first}, {190.5f, 80.2f, depths.last}};
            Driver().DrawPolyline(pen, 2, row, kStandardDrawDC);
            Driver().DrawPolyline(pen, 2, slant, kStandardDrawDC);
            return EndAndRead();
        };
        const Picture flat = draw({0, 0});
        // A smooth dash takes the pixels whose centres its ends lie on: four of every six, dark, the gap's two red.
        for (int x = 10; x < 190; ++x) {
            const uint32_t pixel = flat.At(x, kHeight - 1 - 20);
            if (smooth)
                ASSERT_EQ(Red(pixel) < 0x80, (x - 10) % 6 < 4) << std::format("pixel {} of the row: {:08X}", x, pixel);
            else
                ASSERT_EQ(pixel, InDash(x - 10) ? kBlack : kRed) << "pixel " << x << " of the row";
        }
        for (const Depths& depths : kDepths) {
            SCOPED_TRACE(std::format("depths {} to {}", depths.first, depths.last));
            const Picture picture = draw(depths);
            EXPECT_TRUE(SamePicture(picture, flat));
        }
    }
}

/// Draws each of `lines` as a polyline of `pen` through the record of its kind of point.
template <class Point, class Record>
void DrawEach(VX_Driver& driver, const ZT_Rendition& pen, const std::vector<std::vector<Point>>& lines, Record record) {
    for (const std::vector<Point>& line : lines)
        driver.DrawPolyline(pen, static_cast<int>(line.size()), line.data(), record);
}

/// Inks the pixel of column `x` and row `y`, counted upwards, of an expected picture.
void Ink(Picture& expected, int x, int y) {
    expected.At(x, expected.Height() - 1 - y) = kBlack;
}

// A segment of more dash steps than the window is long walks to the window before it writes anything; what it writes
// there keeps the phase of the line's first point, 3000 pixels away, also when a short first segment leaves the
// second one starting inside a dash. From the left, rightward: pixel x is x + 3000 pixels along. From the right,
// leftward: 3000 - x along, the rasteriser taking a run's start pixel and leaving its end pixel. From above,
// downward: 5000 - y.
TEST_P(PatternedLines, KeepTheDashPhaseOfAFarFirstPointWhereTheLineEntersTheWindow) {
    Begin();
    const ZT_Rendition pen = SelectionPen(Driver(), kBlack);
    const std::vector<std::vector<ZT_Point>> lines = {
        {Centre(-3000, 20), Centre(60, 20)},
        {Centre(-3000, 40), Centre(-2999, 40), Centre(60, 40)},
        {Centre(3000, 60), Centre(100, 60)},
        {Centre(150, 5000), Centre(150, 10)},
    };
    DrawEach(Driver(), pen, lines, kStandardDrawDC);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "far_dashes");

    Picture expected(kWidth, kHeight, kWhite);
    for (int x = 0; x < 60; ++x) {
        if (InDash(x + 3000)) {
            Ink(expected, x, 20);
            Ink(expected, x, 40);
        }
    }
    for (int x = 100; x < kWidth; ++x)
        if (x > 100 && InDash(3000 - x))
            Ink(expected, x, 60);
    for (int y = 11; y < kHeight; ++y)
        if (InDash(5000 - y))
            Ink(expected, 150, y);
    EXPECT_TRUE(SamePicture(picture, expected));
}

// A segment of more dash steps than an int counts, whose first point lies 10^10 or 10^12 pixels away, is dashed where
// it crosses the window, in the phase of its first point; the count was capped and the walk gave up before the window,
// so the whole line was missing. From the first point at the middle of a pixel, the middle of pixel x is x + 10^10
// pixels along, and 10^10 leaves 4 when divided by 6; downward from row 10^12, the middle of row y is 10^12 - y along.
TEST_P(PatternedLines, DashALineOfMoreStepsThanAnIntCountsWhereItCrossesTheWindow) {
    Begin();
    const ZT_Rendition pen = SelectionPen(Driver(), kBlack);
    constexpr double kFar = 1e10;
    constexpr int64_t kFarther = 1'000'000'000'000;
    const std::vector<std::vector<ZT_Point_D>> lines = {
        {{-kFar + 0.5, 19.5, 0}, {60.5, 19.5, 0}},
        {{-kFar + 0.5, 39.5, 0}, {kFar + 0.5, 39.5, 0}},
        {{150.5, double(kFarther) - 0.5, 0}, {150.5, 9.5, 0}},
    };
    DrawEach(Driver(), pen, lines, kStandardDraw2DD);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "farther_dashes");

    Picture expected(kWidth, kHeight, kWhite);
    for (int x = 0; x < kWidth; ++x) {
        if (InDash(x + 4)) {
            if (x < 60)
                Ink(expected, x, 20);
            Ink(expected, x, 40);
        }
    }
    for (int y = 11; y < kHeight; ++y)
        if (InDash(static_cast<int>((kFarther - y) % 6)))
            Ink(expected, 150, y);
    EXPECT_TRUE(SamePicture(picture, expected));
}

// However far beyond the window the ends lie, up to the largest doubles, a line across it is dashed there: runs of
// three pixels inked and three not, in whatever phase the far start gives.
TEST_P(PatternedLines, DashALineAcrossTheWindowWhateverItsEndsDistance) {
    const ZT_Rendition pen = SelectionPen(Driver(), kBlack);
    for (const double reach : {1e19, 1e30, 1e100, 1e200, 1e300}) {
        SCOPED_TRACE(reach);
        Begin();
        const std::vector<std::vector<ZT_Point_D>> line = {{{-reach, 39.5, 0}, {reach, 39.5, 0}}};
        DrawEach(Driver(), pen, line, kStandardDraw2DD);
        const Picture picture = EndAndRead();
        // The lengths of the runs of row 40, inked and not, from the left edge of the window.
        std::vector<int> runs;
        bool inked = picture.AtDevice(0, 40) != kWhite;
        int run = 0;
        int total = 0;
        for (int x = 0; x < kWidth; ++x) {
            const bool here = picture.AtDevice(x, 40) != kWhite;
            total += here ? 1 : 0;
            if (here != inked) {
                runs.push_back(run);
                run = 0;
                inked = here;
            }
            ++run;
        }
        ASSERT_GE(runs.size(), 3u);
        // The first run may be cut by the window's edge; the others are whole. Dash ends that fall on a pixel's edge
        // leave the rasteriser a tie, which may move a pixel from a gap to a dash or back.
        for (size_t i = 1; i < runs.size(); ++i)
            EXPECT_NEAR(runs[i], 3, 1) << i;
        EXPECT_NEAR(total, kWidth / 2, kWidth / 12);
        // Nothing beside the row.
        EXPECT_EQ(picture.Count(kWhite), kWidth * kHeight - total);
    }
}

// The dots of a line type stay dots under an emulated pattern: each is its dash, begun and ended on it. Along 30
// pixels from column 10: a dot every 4 pixels; and dashes of 5 between gaps of 5 after a start and before an end of 2
// drawn as dots, each dash dashed from its own start (3 pixels on, 2 off), the dots at 0 and 30.
TEST_P(PatternedLines, DrawTheDotsOfALineTypeAsDots) {
    struct Case {
        const char* name;
        ZT_Line_Type type;
        std::vector<int> inked;  ///< Pixels along the line, from its first one.
    };
    const Case kCases[] = {
        {"dots", ZT_Line_Type(ZT_Line_Type_Pattern({0, -4})), {0, 4, 8, 12, 16, 20, 24, 28}},
        {"dashes between end dots",
         ZT_Line_Type(ZT_Line_Type_Pattern({5, -5}, ZT_End_Mode::Dots), 1, 2, 2),
         {0, 2, 3, 4, 12, 13, 14, 22, 23, 24, 30}},
    };
    const std::vector<ZT_Point> line = {Centre(10, 20), Centre(40, 20)};
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Begin();
        ZT_Rendition pen = SelectionPen(Driver(), kBlack);
        pen.set_line_type_set(ZT_Line_Type_Set({test.type}));
        Driver().DrawPolyline(pen, 2, line.data(), kStandardDrawDC);
        const Picture picture = EndReadAndKeep(std::string("dotted_line_type_") + test.name, 4);
        Picture expected(kWidth, kHeight, kWhite);
        for (const int along : test.inked)
            Ink(expected, 10 + along, 20);
        EXPECT_TRUE(SamePicture(picture, expected));
    }
}

TEST_P(PatternedLines, DrawNothingOfALineOfOnePoint) {
    Begin();
    const ZT_Rendition pen = SelectionPen(Driver(), kBlack);
    Driver().DrawPolyline(pen, 1, kCorner.data(), kStandardDrawDC);
    EXPECT_EQ(Driver().BufferSets().Pending(), 0u);
    EXPECT_TRUE(SamePicture(EndAndRead(), Picture(kWidth, kHeight, kWhite)));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

/// With the driver's smoothing on, so that smooth dashes take the instanced smooth lines.
class SmoothPatternedLines : public EnginePathTest {
protected:
    SmoothPatternedLines() { TurnSmoothingOn(); }
};
INSTANTIATE_ON_EVERY_SETUP(SmoothPatternedLines);

TEST_P(SmoothPatternedLines, WriteEachDashAsASmoothSegmentWithThePhaseCarried) {
    Begin();
    ZT_Rendition pen = SelectionPen(Driver(), kBlack);
    pen.set_anti_aliasing(true);
    const std::vector<ZT_Point> corner = {Centre(20, 50), Centre(27, 50), Centre(27, 60)};
    Driver().DrawPolyline(pen, 3, corner.data(), kStandardDrawDC);
    const InstancedLineBuffer* set = nullptr;
    for (const auto& [key, batch] : Driver().BufferSets().Batches()) {
        if (batch->MaterialKind() == MaterialKind::kLineInstanceAA)
            set = static_cast<const InstancedLineBuffer*>(batch);
    }
    ASSERT_NE(set, nullptr);
    // Along x: points 0, 3, 6, 7 with dashes from the 1st and 3rd; up y from the corner, 1/3 of a step into a dash:
    // points 0, 2, 5, 8, 10 with dashes from the 1st and the 3rd again. The dash that the corner cuts is marked as
    // going on from its end (0x400000), where the next run's first dash takes the corner's pixel.
    const auto words = set->Vertices().Written();
    EXPECT_THAT(std::vector<uint32_t>(words.begin(), words.end()),
                testing::ElementsAre(0x100000, 0x500002, 0x100004, 0x100006));
    const float x0 = std::bit_cast<float>(set->Points().Records()[0].x);
    const float y0 = std::bit_cast<float>(set->Points().Records()[4].y);
    const auto records = set->Points().Records();
    const float expectedX[] = {0, 3, 6, 7};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(std::bit_cast<float>(records[i].x) - x0, expectedX[i]) << i;
    const float expectedY[] = {0, 2, 5, 8, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(std::bit_cast<float>(records[4 + i].y) - y0, expectedY[i]) << i;

    const Picture picture = EndReadAndKeep("smooth_dashes", 4);
    // Dashes are dark along their middles, gaps stay white there.
    EXPECT_LT(picture.AtDevice(21, 50) & 0xFF, 64u);
    EXPECT_EQ(picture.AtDevice(24, 50), kWhite);
    EXPECT_LT(picture.AtDevice(27, 56) & 0xFF, 64u);
    EXPECT_EQ(picture.AtDevice(27, 53), kWhite);
}

/// The coverage of the smooth line's curve on its centre line, 0.88, times 128 / 255 of black blended `times` over
/// white.
int HalfBlackOverWhite(int times) {
    return static_cast<int>(std::lround(255 * std::pow(1 - 0.88 * 128 / 255.0, times)));
}

// Translucent smooth dashes that a point cuts, at several turns, in a closed line and over a translucent underlay:
// the dash (and the underlay) goes on from the point in the next segment's run, and the pixel whose centre the point
// is, is blended by it once, as a smooth polyline's is.
TEST_P(SmoothPatternedLines, BlendATranslucentDashOnceWhereItTurnsAtAPoint) {
    Begin();
    ZT_Rendition pen = SelectionPen(Driver(), 0x80000000);
    pen.set_transparency(true);
    pen.set_anti_aliasing(true);
    // Open: 7 pixels along x to the point, 1 pixel into the second dash, then 10 pixels on at the turn's angle.
    const int turns[] = {0, 45, 90, 135, -90, -135};
    for (size_t i = 0; i < std::size(turns); ++i) {
        const ZT_Point vertex = Centre(20 + 30 * static_cast<int>(i), 25);
        const double angle = turns[i] * std::numbers::pi / 180;
        const ZT_Point line[] = {{vertex.x - 7, vertex.y, 0},
                                 vertex,
                                 {vertex.x + static_cast<float>(10 * std::cos(angle)),
                                  vertex.y + static_cast<float>(10 * std::sin(angle)), 0}};
        Driver().DrawPolyline(pen, 3, line, kStandardDrawDC);
    }
    // Closed: a square of 11 pixels a side, 44 round, which ends 2 pixels into a dash on the first dash's point.
    const ZT_Point square[] = {Centre(20, 60), Centre(31, 60), Centre(31, 71), Centre(20, 71), Centre(20, 60)};
    Driver().DrawPolyline(pen, 5, square, kStandardDrawDC);
    // Over an underlay of the same colour: a turn inside a dash, and one inside a gap (4 pixels along).
    ZT_Rendition underlaid = pen;
    underlaid.set_underlay(1);
    underlaid.set_color(ZT_RGB32::from_argb(0x80000000), true);
    const ZT_Point inDash[] = {Centre(73, 60), Centre(80, 60), Centre(80, 75)};
    Driver().DrawPolyline(underlaid, 3, inDash, kStandardDrawDC);
    const ZT_Point inGap[] = {Centre(116, 60), Centre(120, 60), Centre(120, 75)};
    Driver().DrawPolyline(underlaid, 3, inGap, kStandardDrawDC);
    const Picture picture = EndReadAndKeep("translucent_dash_turns", 4);
    const auto blue = [&picture](int x, int y) { return static_cast<int>(picture.AtDevice(x, y) & 0xFF); };

    for (size_t i = 0; i < std::size(turns); ++i)
        EXPECT_NEAR(blue(20 + 30 * static_cast<int>(i), 25), HalfBlackOverWhite(1), 2) << turns[i];
    // A straight line through its point is blended once across it too.
    EXPECT_NEAR(blue(20, 24), blue(19, 24), 2);
    EXPECT_NEAR(blue(20, 26), blue(19, 26), 2);
    EXPECT_NEAR(blue(20, 60), HalfBlackOverWhite(1), 2);
    EXPECT_NEAR(blue(80, 60), HalfBlackOverWhite(2), 2);
    EXPECT_NEAR(blue(120, 60), HalfBlackOverWhite(1), 2);
    // Twice would be 79.
    EXPECT_EQ(HalfBlackOverWhite(1), 142);
}

// A translucent smooth dashed square, alone and over an underlay, that comes back to its first point at another depth
// closes there as one that comes back exactly: its last dash and underlay leave the pixel of the point to the first
// ones, which is blended once by each. It starts in the middle of its bottom side, so that the line runs straight
// through that point, and its 44 pixels round end 2 pixels into a dash.
TEST_P(SmoothPatternedLines, CloseALineThatComesBackToItsFirstPointAtAnotherDepth) {
    Begin();
    ZT_Rendition pen = SelectionPen(Driver(), 0x80000000);
    pen.set_transparency(true);
    pen.set_anti_aliasing(true);
    ZT_Rendition underlaid = pen;
    underlaid.set_underlay(1);
    underlaid.set_color(ZT_RGB32::from_argb(0x80000000), true);
    struct Square {
        const ZT_Rendition* pen;
        int x;
        int y;
        float lastDepth;
    };
    const Square squares[] = {
        {&pen, 26, 30, 0.25f}, {&pen, 66, 30, 0.0f}, {&underlaid, 26, 70, 0.25f}, {&underlaid, 66, 70, 0.0f}};
    for (const Square& square : squares) {
        const ZT_Point first = Centre(square.x, square.y);
        const ZT_Point ring[] = {first,
                                 {first.x + 5, first.y, 0},
                                 {first.x + 5, first.y + 11, 0},
                                 {first.x - 6, first.y + 11, 0},
                                 {first.x - 6, first.y, 0},
                                 {first.x, first.y, square.lastDepth}};
        Driver().DrawPolyline(*square.pen, 6, ring, kStandardDrawDC);
    }
    const Picture picture = EndReadAndKeep("dashes_closing_in_depth", 4);
    const auto blue = [&picture](int x, int y) { return static_cast<int>(picture.AtDevice(x, y) & 0xFF); };
    EXPECT_NEAR(blue(26, 30), HalfBlackOverWhite(1), 2);
    EXPECT_NEAR(blue(26, 70), HalfBlackOverWhite(2), 2);
    for (const int y0 : {30, 70})
        for (int y = y0 - 3; y <= y0 + 3; ++y)
            for (int x = 23; x <= 29; ++x)
                EXPECT_EQ(picture.AtDevice(x, y), picture.AtDevice(x + 40, y)) << x << ", " << y;
}

TEST_P(SmoothPatternedLines, LiftEachDashedSegmentByTheHostsLineOffsetOutsideDrawOrder) {
    Begin();
    (*Options::LineOffset.In(Driver().current_options()))(&Driver(), 1000);
    ZT_Rendition pen = SelectionPen(Driver(), kBlack);
    pen.set_anti_aliasing(true);
    const std::vector<ZT_Point> corner = {Centre(20, 50), Centre(27, 50), Centre(27, 60)};
    Driver().DrawPolyline(pen, 3, corner.data(), kStandardDrawDC);
    // A solid line after it lies at the depth of its points again.
    pen.set_line_pattern(ZT_Line_Pattern::Solid);
    const std::vector<ZT_Point> solid = {Centre(40, 50), Centre(60, 50)};
    Driver().DrawPolyline(pen, 2, solid.data(), kStandardDrawDC);
    const InstancedLineBuffer* set = BatchOfKind<const InstancedLineBuffer>(Driver(), MaterialKind::kLineInstanceAA);
    ASSERT_NE(set, nullptr);
    const auto records = set->Points().Records();
    ASSERT_EQ(records.size(), 4u + 5u + 2u);
    // 1000 units of one step above 2^-20: 1000 x 2^-20 (1 + 2^-23).
    const double lift = 1000 * std::ldexp(1.0 + std::ldexp(1.0, -23), -20);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(records[i].depth, lift, 1e-10) << i;
    EXPECT_EQ(records[9].depth, 0.0f);
    EXPECT_EQ(records[10].depth, 0.0f);
    (*Options::LineOffset.In(Driver().current_options()))(&Driver(), 0);
    EndAndRead();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
