// The thinning of glow lines: which points it keeps, for each point type, and that integer extremes do not overflow.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "device3d/driver_3d.h"
#include "support/left_out_points.h"

namespace Brivant::Graphics::Testing {
namespace {

template <class P>
std::vector<P> Simplify(std::vector<P> input, typename VX_Driver::GlowSimplification<P>::Threshold threshold) {
    std::vector<P> output(input.size());
    VX_Driver::GlowSimplification<P> line{.output = output.data(),
                                          .input = input.data(),
                                          .count = static_cast<int32_t>(input.size()),
                                          .threshold = threshold};
    const uint32_t kept = VX_Driver::SimplifyGlowPolyline(line);
    EXPECT_EQ(kept, line.kept);
    EXPECT_EQ(line.count, static_cast<int32_t>(input.size()) - 1);
    output.resize(kept);
    return output;
}

template <class P>
std::vector<decltype(P::x)> Xs(const std::vector<P>& points) {
    std::vector<decltype(P::x)> xs;
    for (const P& point : points)
        xs.push_back(point.x);
    return xs;
}

TEST(GlowSimplification, ThresholdsFollowTheWeightInEachPointType) {
    EXPECT_FLOAT_EQ(VX_Driver::GlowThreshold<ZT_Point>(4), 2.5f);
    EXPECT_FLOAT_EQ(VX_Driver::GlowThreshold<ZT_Point>(0), 0.625f);
    EXPECT_DOUBLE_EQ(VX_Driver::GlowThreshold<ZT_Point_D>(1), 0.625);
    // trunc(0.625 w) + 1.
    EXPECT_EQ(VX_Driver::GlowThreshold<ZT_DCI_Point>(1), 1);
    EXPECT_EQ(VX_Driver::GlowThreshold<ZT_DCI_Point>(2), 2);
    EXPECT_EQ(VX_Driver::GlowThreshold<ZT_DCI_Point>(3), 2);
    EXPECT_EQ(VX_Driver::GlowThreshold<ZT_DCI_Point>(4), 3);
}

TEST(GlowSimplification, KeepABendWhoseAreaExceedsTheThresholdNotItsDistance) {
    const float threshold = VX_Driver::GlowThreshold<ZT_Point>(4);
    // |c| = 10 x 0.3 = 3 > 2.5 keeps the middle point; 10 x 0.2 = 2 drops it. Both bend by well under a pixel.
    EXPECT_EQ(Simplify<ZT_Point>({{0, 0, 0}, {10, 0, 0}, {20, 0.3f, 0}}, threshold).size(), 3u);
    EXPECT_EQ(Simplify<ZT_Point>({{0, 0, 0}, {10, 0, 0}, {20, 0.2f, 0}}, threshold).size(), 2u);
    // Weight 1: 0.625 itself is dropped, 0.7 kept.
    EXPECT_EQ(Simplify<ZT_Point>({{0, 0, 0}, {1, 0, 0}, {2, 0.625f, 0}}, 0.625f).size(), 2u);
    EXPECT_EQ(Simplify<ZT_Point>({{0, 0, 0}, {1, 0, 0}, {2, 0.7f, 0}}, 0.625f).size(), 3u);

    // |c| = 1 x 2 = 2: kept at weight 1 (threshold 1), dropped at weight 2 (threshold 2).
    const std::vector<ZT_DCI_Point> corner = {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}};
    EXPECT_EQ(Simplify(corner, VX_Driver::GlowThreshold<ZT_DCI_Point>(2)).size(), 2u);
    EXPECT_EQ(Simplify(corner, VX_Driver::GlowThreshold<ZT_DCI_Point>(1)).size(), 3u);
    EXPECT_EQ(Simplify<ZT_DCI_Point>({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, 1).size(), 2u);
}

TEST(GlowSimplification, MeasureFromTheLastKeptPointAndKeepEveryReversal) {
    // Forty collinear points one way: the two ends.
    std::vector<ZT_Point_D> straight;
    for (int i = 0; i < 40; ++i)
        straight.push_back({i * 3.0, i * 1.5, double(i)});
    const std::vector<ZT_Point_D> ends = Simplify(straight, 0.625);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].z, 39.0);  // z travels with the point.

    // Forty collinear points running out to 19, back to 0, out again: the turning points stay.
    std::vector<ZT_Point> back;
    for (int i = 0; i < 40; ++i)
        back.push_back({float(i < 20 ? i : i < 30 ? 38 - i : i - 22), 0, 0});
    EXPECT_THAT(Xs(Simplify(back, 0.625f)), testing::ElementsAre(0, 19, 8, 17));

    // Out and back along a line off the axes: rounding leaves the bend at the far end a tiny area, not 0, and the
    // line still turns back there, so the far end stays and the way back is drawn.
    std::vector<ZT_Point> hairpin;
    for (int i = 0; i < 40; ++i) {
        const float step = float(i < 20 ? i : 38 - i) * 2.0f;
        hairpin.push_back({8 + step * std::cos(0.5f), 8 + step * std::sin(0.5f), 0});
    }
    const std::vector<ZT_Point> kept = Simplify(hairpin, 0.625f);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_FLOAT_EQ(kept[1].x, hairpin[19].x);
    EXPECT_FLOAT_EQ(kept[1].y, hairpin[19].y);

    // Out along y = 8 and back beside it, the legs d apart, as a narrow slot's outline seen from afar: at the far end
    // the bend area from the start is 38 d, far below the threshold of a weight of 3 (1.875), but the line turns back
    // there, so it stays; from it, the way back bends by 2 d at each point and is thinned to its end. The integer form
    // is the same slot one unit wide, its turn's area 38 under a threshold of 40.
    for (const float d : {0.001f, 0.005f, 0.04f}) {
        std::vector<ZT_Point> slot;
        for (int i = 0; i < 20; ++i)
            slot.push_back({float(8 + 2 * i), 8, 0});
        for (int i = 18; i >= -1; --i)
            slot.push_back({float(8 + 2 * i), 8 + d, 0});
        EXPECT_THAT(Xs(Simplify(slot, VX_Driver::GlowThreshold<ZT_Point>(3))), testing::ElementsAre(8, 46, 6)) << d;
    }
    std::vector<ZT_DCI_Point> slot;
    for (int i = 0; i < 20; ++i)
        slot.push_back({8 + 2 * i, 8, 0});
    for (int i = 18; i >= 0; --i)
        slot.push_back({8 + 2 * i, 9, 0});
    EXPECT_THAT(Xs(Simplify(slot, 40)), testing::ElementsAre(8, 46, 8));

    // Where the line turns back, the step back counts as an area as the bend does: from (10, 0) to (6, 1) the bend
    // is 10 x 1 = 10, the step back 10 x 4 = 40, so a threshold between them keeps the turn and one above both drops
    // it. A spike as high as it is wide steps back by its width x its half width: (1, 2) between (0, 0) and (2, 0)
    // bends by 4 and steps back by 3, so under a threshold of 5 it goes.
    const std::vector<ZT_Point> turn = {{0, 0, 0}, {10, 0, 0}, {6, 1, 0}};
    EXPECT_EQ(Simplify(turn, 20.0f).size(), 3u);
    EXPECT_EQ(Simplify(turn, 50.0f).size(), 2u);
    EXPECT_EQ(Simplify<ZT_Point>({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 5.0f).size(), 2u);

    // The bend at (20, 1) is 30 from the anchor (0, 0), the last kept point, though only 10 from (10, 0) before it.
    EXPECT_THAT(Xs(Simplify<ZT_DCI_Point>({{0, 0, 0}, {10, 0, 0}, {20, 1, 0}, {30, 3, 0}}, 15)),
                testing::ElementsAre(0, 20, 30));

    EXPECT_EQ(Simplify<ZT_Point>({{0, 0, 0}, {5, 5, 0}}, 0.625f).size(), 2u);
}

// Beside steps shorter than a pixel every bend area is tiny, however far the points drift from the line drawn in
// their place: a circle of 4,096 points of radius 30 kept 7 of them, a crooked heptagon. Each point left out lies
// within a fifth of the threshold of the segment between the points kept about it, as a circle of 128 points does
// under the area alone.
TEST(GlowSimplification, KeepACurveOfShortStepsNearItsPath) {
    constexpr double kRadius = 30;
    for (const int count : {4096, 128}) {
        std::vector<ZT_Point_D> circle;
        for (int i = 0; i <= count; ++i) {
            const double angle = 2 * 3.14159265358979323846 * (i % count) / count;
            circle.push_back({40 + kRadius * std::cos(angle), 40 + kRadius * std::sin(angle), 0});
        }
        const double threshold = VX_Driver::GlowThreshold<ZT_Point_D>(1);
        const std::vector<ZT_Point_D> kept = Simplify(circle, threshold);
        const LeftOutPoints leftOut = MeasureLeftOut(circle, kept);
        EXPECT_EQ(leftOut.matched, kept.size()) << count;
        EXPECT_LE(leftOut.farthest, threshold / 5 + 1e-9) << count;
        EXPECT_GT(kept.size(), 20u) << count;
    }
}

/// The polyline through `corners` with a point every `step` units or so along each side, each in the point type's own
/// numbers (integers truncated, as the host's device coordinates are).
template <class P>
std::vector<P> Dense(const std::vector<P>& corners, double step) {
    std::vector<P> points;
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const P a = corners[i], b = corners[i + 1];
        const int n = std::max(1, int(std::hypot(double(b.x) - a.x, double(b.y) - a.y) / step));
        for (int k = 0; k < n; ++k) {
            using Number = decltype(P::x);
            points.push_back({Number(a.x + (double(b.x) - a.x) * k / n), Number(a.y + (double(b.y) - a.y) * k / n), 0});
        }
    }
    points.push_back(corners.back());
    return points;
}

template <class P>
std::vector<ZT_Point_D> Widened(const std::vector<P>& points) {
    std::vector<ZT_Point_D> wide;
    for (const P& point : points)
        wide.push_back({double(point.x), double(point.y), double(point.z)});
    return wide;
}

// Beside steps of a pixel or more a corner's bend is measured from the last kept point: where that lies a few pixels
// before a sharp corner, the corner bends its line by an area of a few pixels, under the threshold of a wide line, and
// so does every point of the next side, whose line keeps the same distance from the anchor. The whole corner went: a
// slanted side of integer points a pixel apart that turns sharply back down left points of the corner 5.6 pixels off
// the glowing line of weight 8 and 10.6 off that of weight 12, outside the line. Every point left out lies inside the
// line drawn in its place, within half its weight, whatever the corner and the point type.
TEST(GlowSimplification, KeepTheCornersOfDenseLinesInsideTheLineDrawnInTheirPlace) {
    for (const int weight : {4, 8, 12}) {
        double farthest = 0;
        for (int shift = 0; shift < 40; ++shift) {
            const std::vector<ZT_DCI_Point> corners = {
                {0, 0, 0}, {40 + shift % 7, 50 + shift, 0}, {47 + shift % 5, 0, 0}, {90, 10 + shift, 0}};
            const std::vector<ZT_DCI_Point> pixels = Dense(corners, 1.0);
            const std::vector<ZT_DCI_Point> keptPixels =
                Simplify(pixels, VX_Driver::GlowThreshold<ZT_DCI_Point>(weight));
            const LeftOutPoints leftOutPixels = MeasureLeftOut(Widened(pixels), Widened(keptPixels));
            EXPECT_EQ(leftOutPixels.matched, keptPixels.size()) << weight << ", " << shift;

            std::vector<ZT_Point> floatCorners;
            for (const ZT_DCI_Point& corner : corners)
                floatCorners.push_back({float(corner.x) + 0.25f, float(corner.y) + 0.5f, 0});
            const std::vector<ZT_Point> points = Dense(floatCorners, 1.5);
            const std::vector<ZT_Point> kept = Simplify(points, VX_Driver::GlowThreshold<ZT_Point>(weight));
            const LeftOutPoints leftOut = MeasureLeftOut(Widened(points), Widened(kept));
            EXPECT_EQ(leftOut.matched, kept.size()) << weight << ", " << shift;
            farthest = std::max({farthest, leftOutPixels.farthest, leftOut.farthest});
            // Still thinned: a side of forty to sixty points keeps a few.
            EXPECT_LT(keptPixels.size(), pixels.size() / 2) << weight << ", " << shift;
        }
        EXPECT_LE(farthest, weight / 2.0) << weight;
    }
}

TEST(GlowSimplification, FormIntegerBendsWithoutOverflowAtTheLimitsOfLogicalCoordinates) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // c = (A.x - P.x)(P.y - Q.y) - (A.y - P.y)(P.x - Q.x) = -(2^32 - 1)^2, far beyond 32 bits: kept.
    EXPECT_EQ(Simplify<ZT_DCI_Point>({{kMin, 0, 0}, {kMax, kMax, 0}, {kMax, kMin, 0}}, 1).size(), 3u);
    // Collinear at the extremes: turning back is kept; running on is dropped, though its dot product, 2^31 x (2^31 -
    // 1), would wrap to a negative value in 32 bits.
    EXPECT_EQ(Simplify<ZT_DCI_Point>({{kMin, 0, 0}, {kMax, 0, 0}, {kMin, 0, 0}}, 1).size(), 3u);
    EXPECT_EQ(Simplify<ZT_DCI_Point>({{kMin, 0, 0}, {0, 0, 0}, {kMax, 0, 0}}, 1).size(), 2u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
