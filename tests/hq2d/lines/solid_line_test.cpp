/*
 * Checks unpatterned lines against plain arithmetic. Most tests have the fixture's canvas shoot
 * one path with one pen and then compare single pixels, rows or counts of the picture with values
 * worked out from distances. Tests that need several strokes in one picture, or a gradient, draw
 * on the canvas or its scene first and read the picture afterwards. Whole device coordinates name
 * pixel centres, so distances can be taken directly between pixel indices. Scene settings such as
 * the glow width or the logical mapping are made before the drawing that depends on them.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "line_canvas.h"

namespace Brivant::Graphics::Testing {
namespace {

using Cap = ZT_Line_Cap;
using Join = ZT_Line_Join;

// One layer on white paper reads 127 and a second would read about 63, so a pixel blended twice
// stands out.
constexpr uint32_t kHalfBlack = 0x80000000;
constexpr Join kJoins[] = {Join::Miter, Join::Bevel, Join::Round, Join::Diamond};

/// The smoothing kernel at its default parameters.
double Kernel(double excess) {
    // The peak is 1.1, not 1, so callers scale or clamp the result. One pixel of excess gives
    // about 0.179, which is the gray of 209 beside a wide line.
    return 1.1 * std::exp(-2 * excess * excess / (1.05 * 1.05));
}

double DistanceToSegment(double x, double y, const ZT_Point& a, const ZT_Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Clamping makes the distance beyond an end that to the end point itself, so the outline is
    // round there. The points must differ, or the division yields NaN.
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

void ExpectColumn(const Picture& picture, int x, int firstRow, std::vector<int> grays) {
    for (int y = firstRow; const int gray : grays) {
        EXPECT_NEAR(Gray(picture, x, y), gray, 2) << "at " << x << ", " << y;
        ++y;
    }
}

class SolidLineTest : public ::testing::TestWithParam<Api> {
protected:
    LineCanvas canvas{GetParam(), 80, 80};
};
INSTANTIATE_ON_EVERY_API(SolidLineTest);

TEST_P(SolidLineTest, SmoothLinesHaveTheKernelsProfileInEveryPointType) {
    // From 0.8 * Kernel(1.2 * d - 0.075), with the argument held at 0 or above: d = 0 gives
    // coverage 0.88 and gray 31, d = 1 gives 0.089 and gray 232, and at d = 2 nothing visible is
    // left.
    const std::vector<int> thin{255, 232, 31, 232, 255};
    const Picture segment = canvas.Shoot(kSmooth, Pen(), {{10, 20}, {60, 20}});
    for (const int x : {10, 35, 60})
        ExpectColumn(segment, x, 18, thin);
    EXPECT_EQ(InkedPixels(segment), 3 * 51);
    EXPECT_EQ(canvas.Shoot<ZT_DCI_Point>(kSmooth, Pen(), {{10, 20}, {60, 20}}), segment);
    ExpectColumn(canvas.Shoot<ZT_Point_D>(kSmooth, Pen(), {{10, 20}, {40, 20}, {60, 20}}), 35, 18, thin);

    // An even weight is drawn as wide as the next odd one, so 4 and 5 share a profile of five
    // solid rows with one soft row on either side.
    for (const int weight : {4, 5})
        ExpectColumn(canvas.Shoot(kSmooth, Pen(weight), {{10, 20}, {60, 20}}), 35, 16,
                     {255, 209, 0, 0, 0, 0, 0, 209, 255});
}

TEST_P(SolidLineTest, CoverageFollowsTheDistanceAtAnyAngle) {
    const Path line{{5.3f, 12.1f}, {74.6f, 31.8f}};
    for (const int weight : {1, 7}) {
        const Picture picture = canvas.Shoot(kSmooth, Pen(weight), line);
        for (int x = 15; x < 65; ++x) {
            for (int y = 0; y < 45; ++y) {
                const double d = DistanceToSegment(x, y, line[0], line[1]);
                // A wide line of weight 7 is solid up to 3 from its centre line, then falls off by
                // the kernel and is cut at 4.5. At d = 3.5 that makes Kernel(0.5), about 0.70, and
                // a gray near 77.
                const double alpha = weight == 1 ? 0.8 * Kernel(std::max(1.2 * d - 0.075, 0.0))
                                                 : (d < 4.5) * std::min(Kernel(std::max(d - 3, 0.0)), 1.0);
                ASSERT_NEAR(Gray(picture, x, y), 255 * (1 - alpha), 3) << weight << " at " << x << ", " << y;
            }
        }
    }
}

TEST_P(SolidLineTest, AliasedThinLinesCoverEachPixelOnceUpToTheLast) {
    const ZT_Rendition pen = Pen(1, {}, {}, kHalfBlack);
    const Picture polyline = canvas.Shoot(kAliased, pen, {{10, 20}, {30, 20}, {30, 40}});
    // 21 pixels across and 20 more down, since the corner belongs to both segments but may be
    // drawn once. Had it been blended twice, the count of the last pixel's colour below would be
    // 40.
    EXPECT_EQ(InkedPixels(polyline), 41);
    EXPECT_EQ(polyline.Count(polyline.AtDevice(30, 40)), 41);

    EXPECT_EQ(RowText(canvas.Shoot(kAliased, Pen(), {{10, 20}, {14, 20}}), 20, 9, 15), ".#####.");
    EXPECT_EQ(RowText(canvas.Shoot(kAliased, Pen(), {{10, 20}, {12, 20}, {14, 20}}), 20, 9, 15), ".#####.");
}

TEST_P(SolidLineTest, CapsAreToldApart) {
    // Ordered so that each cap in the table covers one probe more than the cap before it. With a
    // radius of 5.5, the diamond takes (5, 0) but not (3, 4), whose sum is 7; the round cap takes
    // (3, 4) at distance 5 but not (5, 5) at 7.07. No cap reaches 6.
    const int probes[][2] = {{0, 5}, {5, 0}, {3, 4}, {5, 5}, {6, 0}};  // Beyond the end, and across.
    const std::pair<Cap, std::string> cases[] = {
        {Cap::Butt, "#...."}, {Cap::Diamond, "##..."}, {Cap::Round, "###.."}, {Cap::Square, "####."}};

    for (const auto mode : {kAliased, kSmooth}) {
        for (const auto& [cap, expected] : cases) {
            // The second path runs backwards through an extra point on the line, which must
            // neither swap the caps nor show.
            for (const Path& line : {Path{{20, 40}, {50, 40}}, Path{{50, 40}, {35, 40}, {20, 40}}}) {
                const Picture picture = canvas.Shoot(mode, Pen(11, cap), line);
                std::string left, right;
                for (const auto [beyond, across] : probes) {
                    left += RowText(picture, 40 - across, 20 - beyond, 20 - beyond);
                    right += RowText(picture, 40 + across, 50 + beyond, 50 + beyond);
                }
                EXPECT_EQ(left, expected) << "mode " << mode.Value();
                EXPECT_EQ(right, expected) << "mode " << mode.Value();
            }
        }
    }
}

TEST_P(SolidLineTest, JoinsAreToldApartOnEitherTurnAndAcrossAClosure) {
    // The same scheme as for the caps, with a radius of 10.5. The bevel holds (5, 5), whose sum is
    // 10, but not (7, 7); the round join holds (9, 5) at distance 10.3 but not (10, 10) at 14.1.
    // The probe at 11 lies past the edge of the stroke for all joins.
    const int probes[][2] = {{5, 5}, {7, 7}, {9, 5}, {10, 10}, {11, 1}};  // Outwards from the corner.
    const std::pair<Join, std::string> cases[] = {
        {Join::Bevel, "#...."}, {Join::Diamond, "##..."}, {Join::Round, "###.."}, {Join::Miter, "####."}};
    // The same corner turned one way, then the other, then with its point repeated, which must not
    // spoil the join, and last as the start and end of a closed path, which must get a join there
    // and not two butt ends.
    const Path corners[] = {
        {{15, 55}, {55, 55}, {55, 15}},
        {{55, 15}, {55, 55}, {15, 55}},
        {{15, 55}, {55, 55}, {55, 55}, {55, 15}},
        {{55, 55}, {15, 55}, {15, 15}, {55, 15}, {55, 55}},
    };

    for (const auto& [join, expected] : cases) {
        for (const Path& corner : corners) {
            const Picture picture = canvas.Shoot(kAliased, Pen(21, Cap::Butt, join), corner);
            std::string seen;
            for (const auto [dx, dy] : probes)
                seen += RowText(picture, 55 + dy, 55 + dx, 55 + dx);
            EXPECT_EQ(seen, expected) << corner.size() << " points";
        }
    }
}

TEST_P(SolidLineTest, AnAliasedCornerHasNoHoleAndBlendsNoPixelTwice) {
    constexpr int kWeight = 8;
    // Weight 8 is drawn 9 pixels wide.
    constexpr double kRadius = 4.5;
    const ZT_Point start{10, 37.5f}, corner{40, 40};
    // The direction of the first segment. Step 0 carries straight on and each step turns by 15
    // degrees, so step -12 doubles back over the first segment.
    const double straightOn = std::atan2(2.5, 30);

    for (const Join join : kJoins) {
        for (int step = -12; step < 12; ++step) {
            const double angle = straightOn + step * std::numbers::pi / 12;
            const ZT_Point end{float(40 + 30 * std::cos(angle)), float(40 + 30 * std::sin(angle))};
            const Picture picture =
                canvas.Shoot(kAliased, Pen(kWeight, Cap::Butt, join, kHalfBlack), {start, corner, end});

            for (int x = 25; x <= 55; ++x) {
                for (int y = 25; y <= 55; ++y) {
                    const int gray = Gray(picture, x, y);
                    const double d =
                        std::min(DistanceToSegment(x, y, start, corner), DistanceToSegment(x, y, corner, end));
                    // Distance alone settles the outline of a round join only. For the other joins
                    // a pixel may be inked or not, but must hold exactly one layer or none. Pixels
                    // within 0.01 of the edge are left to rounding.
                    const bool known = join == Join::Round && std::abs(d - kRadius) > 0.01;
                    const bool inked = known ? d < kRadius : gray != 255;
                    ASSERT_NEAR(gray, inked ? 127 : 255, 1)
                        << int(join) << ", step " << step << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_P(SolidLineTest, AMitreEndsAtItsLimit) {
    // The tip lies 2.5 / sin(half the angle) beyond the corner: 24 pixels at 12 degrees.
    const auto reach = [&](float degrees) {
        const float half = 40 * std::tan(degrees * std::numbers::pi_v<float> / 360);
        const Picture picture = canvas.Shoot(kAliased, Pen(5), {{0, 40 - half}, {40, 40}, {0, 40 + half}});
        return std::ranges::count(RowText(picture, 40, 41, 79), '#');
    };
    // 2.5 / sin(6 degrees) is 23.9, which inks columns 41 to 63. At 9 degrees the tip would lie
    // 31.9 out, past the limit, and nothing of it remains. At 0 degrees its length would be
    // infinite.
    EXPECT_EQ(reach(12), 23);
    EXPECT_EQ(reach(9), 0);
    EXPECT_EQ(reach(0), 0);
}

TEST_P(SolidLineTest, FarEndsLeaveTheVisiblePartInPlace) {
    for (const int weight : {1, 5}) {
        const Picture expected = canvas.Shoot(kSmooth, Pen(weight), {{10, 20}, {210, 120}});
        // The far end stays on the line through (210, 120), itself outside the canvas. The square
        // of 1e19 still fits a float, while that of 1e30 overflows, so a length computed naively
        // in floats would be infinite.
        for (const float reach : {20000.f, 1e19f, 1e30f}) {
            const ZT_Point away{10 + reach, 20 + reach / 2};
            EXPECT_EQ(CountDifferences(canvas.Shoot(kSmooth, Pen(weight), {{10, 20}, away}), expected, 2), 0) << reach;
            EXPECT_EQ(CountDifferences(canvas.Shoot(kSmooth, Pen(weight), {away, {10, 20}}), expected, 2), 0) << reach;
        }
    }
}

TEST_P(SolidLineTest, LogicalCoordinatesTakeNoHalfPixelButSnapWhenAliased) {
    // Near a billion, neighbouring floats are 64 apart, so the origin has to be subtracted before
    // coordinates become floats, or these offsets would be lost.
    constexpr int kBase = 1'000'000'000;
    canvas.scene.MapLogical({kBase, kBase + 600, kBase, kBase + 400}, {10, 70, 20, 60});
    const auto logical = [](int x, int y) { return ZT_DCI_Point{kBase + x, kBase + y}; };

    for (const int weight : {1, 5}) {
        ZT_Rendition pen = Pen(weight);
        pen.set_integer_coordinates(true);
        const Picture smooth = canvas.Shoot(kSmooth, Pen(weight), {{20, 30}, {50, 30}});
        // Ten units make a pixel, so x = 105 maps to 10 + 10.5 = 20.5, already the centre of pixel
        // 20. Adding the half pixel that device coordinates get would shift the line.
        EXPECT_EQ(CountDifferences(canvas.Shoot<ZT_DCI_Point>(kSmooth, pen, {logical(105, 105), logical(405, 105)}),
                                   smooth, 2),
                  0);
        const Picture aliased = canvas.Shoot(kAliased, Pen(weight), {{20, 30}, {50, 30}});
        // Here x = 101 and 409 map to 20.1 and 50.9, off the centres, and must snap to pixels 20
        // and 50.
        EXPECT_EQ(canvas.Shoot<ZT_DCI_Point>(kAliased, pen, {logical(101, 108), logical(409, 102)}), aliased);
    }
}

TEST_P(SolidLineTest, LinesThatShrinkToAPointStillShow) {
    canvas.scene.MapLogical({0, 8000, 0, 8000}, {0, 80, 0, 80});
    using Logical = std::vector<ZT_DCI_Point>;
    // At 100 units to a pixel, 4010 and 4020 become 40.1 and 40.2, so the points of either path
    // all fall into one pixel.
    const Logical open{{4010, 4010}, {4020, 4010}};
    const Logical closed{{4010, 4010}, {4020, 4010}, {4020, 4020}, {4010, 4010}};

    ZT_Rendition pen = Pen(1, Cap::Round, Join::Round, kHalfBlack);
    pen.set_integer_coordinates(true);
    EXPECT_NEAR(Gray(canvas.Shoot(kAliased, pen, open), 40, 40), 127, 1);

    pen.set_line_weight(5);
    for (const Logical& line : {open, closed}) {
        const Picture picture = canvas.Shoot(kAliased, pen, line);
        EXPECT_EQ(InkedPixels(picture), 21) << "the pixels within 2.5 of a pixel centre";
        EXPECT_EQ(picture.Count(picture.AtDevice(40, 40)), 21);
    }
}

TEST_P(SolidLineTest, AGlowFadesFromTheCoreAndIsRoundWhateverTheCap) {
    // Red core, blue glow: the green channel shows alpha alone. Glow width 4 makes the band 10 pixels.
    canvas.scene.SetGlowWidth(10);
    const ZT_Rendition pen = WithGlow(Pen(3, Cap::Square), 0xFF0000FF, 0xFFFF0000, 4);
    const Picture smooth = canvas.Shoot(kSmooth, pen, {{20, 40}, {50, 40}});

    EXPECT_EQ(smooth.AtDevice(35, 41), 0xFFFF0000u);
    EXPECT_LE(Host::ColorDistance(smooth.AtDevice(35, 42), 0xFF800080), 1);
    ExpectColumn(smooth, 35, 43, {0, 73, 146, 219, 255});  // 1 - (distance - 3) / 3.5
    // 3 across and 4 down from the end pixel is a distance of 5, so the gray equals that of row 45
    // in the column above, although the cap is square.
    EXPECT_NEAR(Gray(smooth, 53, 44), 146, 2);

    const Picture aliased = canvas.Shoot(kAliased, pen, {{20, 40}, {50, 40}});
    EXPECT_EQ(aliased.AtDevice(35, 41), 0xFFFF0000u);
    EXPECT_EQ(aliased.AtDevice(35, 44), 0xFF0000FFu);
    EXPECT_EQ(aliased.AtDevice(35, 45), kPaper);
    EXPECT_EQ(aliased.AtDevice(54, 44), kPaper);
}

TEST_P(SolidLineTest, TheNarrowestGlowDoesNotFloodItsCaps) {
    canvas.scene.SetGlowWidth(2);
    const Picture picture = canvas.Shoot(kSmooth, WithGlow(Pen(5), 0xFF0000FF, 0xFFFF0000, 0), {{20, 40}, {50, 40}});
    EXPECT_EQ(picture.AtDevice(52, 40), 0xFFFF0000u);
    EXPECT_EQ(picture.AtDevice(54, 44), kPaper);
}

TEST_P(SolidLineTest, GradientsRunAlongEachSegment) {
    const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0xFF000000), ZT_RGB32::from_argb(0xFF00FF00),
                               ZT_RGB32::from_argb(0xFF000000)};
    const ZT_Point points[] = {{10, 20}, {40, 20}, {40 + 1e6f, 20}};
    HQ2D::HQBuildGradientPolyline(canvas.scene, Pen(), 3, points, colors, canvas.scene.NextDepth());
    const Picture picture = canvas.scene.Read();

    // Column 25 is halfway along the first segment, so green is 127.5, mixed with paper at the
    // thin line's coverage of 0.88. Red comes from the paper alone: 0.12 * 255, about 31.
    EXPECT_NEAR(Gray(picture, 25, 20), 0.88 * 127.5 + 0.12 * 255, 2);
    EXPECT_NEAR(Host::Red(picture.AtDevice(25, 20)), 31, 2);
    EXPECT_EQ(Gray(picture, 79, 20), 255) << "the far end's colour is still far away";
}

TEST_P(SolidLineTest, APolylineLongerThanItsStreamsLosesNoSegmentAndIsNotClosedAtTheCut) {
    canvas.scene.SetGlowWidth(4);
    const std::pair<ZT_Rendition, int> pensAndCuts[] = {
        {Pen(), 16383}, {Pen(5), 16383}, {WithGlow(Pen(3), 0xFF000000, 0xFF000000, 1), 8191}};

    for (const auto& [pen, cut] : pensAndCuts) {
        Path line;
        // Point number cut falls on x = 40, in the middle of the canvas, so a segment lost there
        // would leave a gap in row 20.
        for (int i = 0; i < cut + 100; ++i)
            line.push_back({40 + 10.f * (i - cut), 20});
        // The path closes by a detour at y = -500, outside the canvas, so row 20 is all that may
        // show.
        line.insert(line.end(), {{2000, -500}, {line[0].x, -500}, line[0]});

        const Picture picture = canvas.Shoot(kSmooth, pen, line);
        EXPECT_EQ(RowText(picture, 20, 0, 79), std::string(80, '#'));
        EXPECT_EQ(RowText(picture, 10, 0, 79), std::string(80, '.'));
    }

    std::vector<ZT_Point> points;
    for (int i = 0; i < 16400; ++i)
        points.push_back({40 + 10.f * (i - 16383), 20});
    std::vector colors(points.size(), ZT_RGB32::from_argb(0xFFFFFFFF));
    // Point 16370 lies at x = -90, so the visible points all have the later colour. If the colours
    // started over from the first one after the cut, white would show on the white paper.
    std::fill(colors.begin() + 16370, colors.end(), ZT_RGB32{});
    canvas.Start(kSmooth);
    canvas.scene.highlighting = false;
    HQ2D::HQBuildGradientPolyline(canvas.scene, Pen(), 16400, points.data(), colors.data(), 0.5f);
    EXPECT_EQ(RowText(canvas.scene.Read(), 20, 0, 79), std::string(80, '#'));
}

TEST_P(SolidLineTest, SegmentsBeforeAndAfterAFullStreamAreDrawn) {
    const ZT_Rendition pen = Pen();
    const Path hidden{{-20, -20}, {-30, -20}};
    canvas.Draw(pen, {{10, 20}, {60, 20}});
    // The visible line and 16383 hidden ones make 16384 segments, so the line at row 40 is the
    // first one after them.
    for (int i = 1; i < 16384; ++i)
        canvas.Draw(pen, hidden);
    canvas.Draw(pen, {{10, 40}, {60, 40}});

    const Picture picture = canvas.scene.Read();
    EXPECT_NEAR(Gray(picture, 35, 20), 31, 2);
    EXPECT_NEAR(Gray(picture, 35, 40), 31, 2);
}

TEST_P(SolidLineTest, LinesAndGlowsKeepToTheClipRegion) {
    // A triangle whose upright edge at x = 29.5 crosses the line. Columns 29 and 30, next to the
    // edge, are left out of the check.
    const ZT_Point leftOfThirty[] = {{29.5f, -200}, {29.5f, 200}, {-200, 0}};
    canvas.scene.SetClipRegion(leftOfThirty);
    canvas.scene.SetGlowWidth(4);

    for (const ZT_Rendition& pen : {Pen(), Pen(5), WithGlow(Pen(3), 0xFF000000, 0xFF000000, 1)}) {
        const Picture picture = canvas.Shoot(HQ2D::RenderMode(HQ2D::RenderMode::kClipped), pen, {{10, 20}, {60, 20}});
        EXPECT_EQ(RowText(picture, 20, 25, 28) + RowText(picture, 20, 31, 34), "####....");
    }
}

/// The eight ways a line can run along the pixel grid, in device coordinates.
constexpr int kGridDirections[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

// Without smoothing a thin line through pixel centres covers, on either API and whichever way it runs, the pixel of
// each of its points and those between, each once: the rasteriser takes its first pixel and leaves out the pixel at
// the end of each segment, and the last segment is a pixel longer. A line that runs up or to the left is where a
// rasteriser that draws lines as rectangles differs.
TEST_P(SolidLineTest, AliasedThinLinesCoverTheSamePixelsWhicheverWayTheyRun) {
    const ZT_Rendition pen = Pen(1, {}, {}, kHalfBlack);
    // Where a line lies on the screen changes how its ends round on their way through the clip space.
    for (const auto& [dx, dy] : kGridDirections) {
        for (const auto& [length, start] :
             {std::pair{1, ZT_Point{30, 24}}, {1, {40, 40}}, {2, {40, 40}}, {7, {40, 40}}}) {
            const ZT_Point end{start.x + dx * length, start.y + dy * length};
            // The polyline turns a right angle at the segment's end and runs as far again.
            const ZT_Point turn{end.x - dy * length, end.y + dx * length};
            for (const Path& path : {Path{start, end}, Path{start, end, turn}}) {
                // Painted flat rather than blended, so a corner shared by two segments still holds
                // one layer.
                Picture expected(80, 80, kPaper);
                for (size_t k = 1; k < path.size(); ++k) {
                    const ZT_Point& from = path[k - 1];
                    const ZT_Point& to = path[k];
                    for (int step = 0; step <= length; ++step) {
                        const long x = std::lround(from.x + (to.x - from.x) * step / length);
                        const long y = std::lround(from.y + (to.y - from.y) * step / length);
                        // At counts rows from the opposite edge to the device coordinates that
                        // Gray takes, hence 79 - y.
                        expected.At(x, 79 - y) = 0xFF7F7F7F;
                    }
                }
                const Picture picture = canvas.Shoot(kAliased, pen, path);
                int wrong = 0;
                for (int y = 0; y < 80; ++y) {
                    for (int x = 0; x < 80; ++x)
                        wrong += std::abs(Gray(picture, x, y) - Gray(expected, x, y)) > 1;
                }
                EXPECT_EQ(wrong, 0) << "a line of " << path.size() << " points from (" << start.x << ", " << start.y
                                    << ") running (" << dx << ", " << dy << ") for " << length << " pixels";
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
