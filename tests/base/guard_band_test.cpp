#include "base/guard_band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <format>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

// The band around a window of 16 x 12 pixels: x from -64 to 80, y from -64 to 76.
constexpr GuardBand kBand = GuardBand::AroundWindow(16, 12);

struct CutCase {
    const char* name;
    ZT_Point_D a, b;
    std::optional<BandCut> expected;
};

TEST(GuardBand, CutsASegmentWhereItCrossesTheBandsEdges) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const CutCase cases[] = {
        {"inside", {1, 2, 3}, {10, 5, 4}, BandCut{{1, 2, 3}, {10, 5, 4}, 0, 1}},
        // y = x / 2 from x = -1000 to 1000: it enters at x = -64 and leaves at x = 80, z going along.
        {"through both sides",
         {-1000, -500, 0},
         {1000, 500, 2000},
         BandCut{{-64, -32, 936}, {80, 40, 1080}, 0.468, 0.54}},
        // Steeper than the band's corner: cut by the bottom and the top.
        {"through bottom and top", {0, -1000, 0}, {10, 1000, 0}, BandCut{{4.68, -64, 0}, {5.38, 76, 0}, 0.468, 0.538}},
        {"out of one end", {8, 6, 0}, {8, 1e6, 0}, BandCut{{8, 6, 0}, {8, 76, 0}, 0, 70 / (1e6 - 6)}},
        {"beyond one side", {-100, -1000, 0}, {-100, 1000, 0}, std::nullopt},
        {"past a corner", {-200, 0, 0}, {0, 200, 0}, std::nullopt},
        {"touching a corner", {-128, 12, 0}, {0, 140, 0}, std::nullopt},
        {"along an edge", {-1000, 76, 0}, {1000, 76, 0}, BandCut{{-64, 76, 0}, {80, 76, 0}, 0.468, 0.54}},
        {"a NaN end", {kNaN, 0, 0}, {10, 5, 0}, std::nullopt},
        {"an infinite end", {-kInf, 0, 0}, {10, 5, 0}, std::nullopt},
        {"an infinite depth", {1, 2, kInf}, {10, 5, 0}, std::nullopt},
    };
    for (const CutCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<BandCut> cut = kBand.Cut(test.a, test.b);
        ASSERT_EQ(cut.has_value(), test.expected.has_value());
        if (!cut)
            continue;
        const auto expectClose = [](const ZT_Point_D& actual, const ZT_Point_D& expected) {
            constexpr double kClose = 1e-9;
            EXPECT_NEAR(actual.x, expected.x, kClose);
            EXPECT_NEAR(actual.y, expected.y, kClose);
            EXPECT_NEAR(actual.z, expected.z, kClose);
        };
        expectClose(cut->start, test.expected->start);
        expectClose(cut->end, test.expected->end);
        EXPECT_NEAR(cut->from, test.expected->from, 1e-12);
        EXPECT_NEAR(cut->to, test.expected->to, 1e-12);
    }
}

TEST(GuardBand, HoldsItsEdgesButNoNaN) {
    EXPECT_TRUE(kBand.Holds(ZT_Point_D{-64, 76, 0}));
    EXPECT_TRUE(kBand.Holds(ZT_Point_D{80, -64, 0}));
    EXPECT_FALSE(kBand.Holds(ZT_Point_D{80.001, 0, 0}));
    EXPECT_FALSE(kBand.Holds(ZT_Point_D{0, std::numeric_limits<double>::quiet_NaN(), 0}));
}

TEST(GuardBand, BlendsAColourToTheNearestStep) {
    const ZT_RGB32 from{.b = 0, .g = 100, .r = 255, .a = 255};
    const ZT_RGB32 to{.b = 255, .g = 101, .r = 0, .a = 0};
    // A quarter of the way: 63.75, 100.25 and 191.25.
    const ZT_RGB32 expected{.b = 64, .g = 100, .r = 191, .a = 191};
    EXPECT_EQ(ColorAlong(from, to, 0.25), expected);
    EXPECT_EQ(ColorAlong(from, to, 0), from);
    EXPECT_EQ(ColorAlong(from, to, 1), to);
}

/// Twice the signed area of a polygon, positive when it turns anticlockwise.
double TwiceArea(const BandPolygon& polygon) {
    double sum = 0;
    for (size_t i = 0; i < polygon.count; ++i) {
        const ZT_Point_D& a = polygon.corners[i].point;
        const ZT_Point_D& b = polygon.corners[(i + 1) % polygon.count].point;
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

TEST(GuardBand, CutsATriangleToItsPieceInTheBandWithTheWeightsOfItsCorners) {
    constexpr double kFar = 0x1p31;
    struct TriangleCase {
        const char* name;
        std::array<ZT_Point_D, 3> triangle;
        size_t corners;
        double twiceArea;  ///< Of the piece, from the band's edges.
    };
    const TriangleCase cases[] = {
        {"inside", {{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}}, 3, 100},
        // The half of the band below x + y = 0 (to within 2^-31 of it): the corners (-64, -64), (64, -64), (-64, 64).
        {"far corners, turning clockwise", {{{-kFar, -kFar, 0}, {-kFar, kFar, 8}, {kFar, -kFar, 4}}}, 3, -128 * 128},
        // A wedge from the window's middle past its top right corner: cut by the band's right and top edges.
        {"a wedge", {{{8, 6, 0}, {kFar, 0, 0}, {kFar, kFar, 0}}}, 4, 0},
        // The same wedge reaching 2^100 out: between y = 6 and y = x - 2, cut at x = 80 and y = 76, so the piece
        // (8, 6), (80, 6), (80, 76), (78, 76). Its crossings must be found from the corner in the window.
        {"a wedge reaching beyond double precision of the window",
         {{{8, 6, 0}, {0x1p100, 0, 0}, {0x1p100, 0x1p100, 0}}},
         4,
         5180},
        {"the whole band", {{{-kFar, -kFar, 0}, {3 * kFar, -kFar, 0}, {-kFar, 3 * kFar, 0}}}, 4, 144 * 140 * 2},
        {"beyond one side", {{{-100, 0, 0}, {-200, 50, 0}, {-100, 1e9, 0}}}, 0, 0},
        {"a NaN corner", {{{std::numeric_limits<double>::quiet_NaN(), 0, 0}, {10, 0, 0}, {0, 10, 0}}}, 0, 0},
    };
    for (const TriangleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BandPolygon polygon = CutTriangle(kBand, c.triangle);
        ASSERT_EQ(polygon.count, c.corners);
        if (c.twiceArea != 0) {
            EXPECT_NEAR(TwiceArea(polygon), c.twiceArea, 1e-3);
        }
        for (size_t i = 0; i < polygon.count; ++i) {
            const BandCorner& corner = polygon.corners[i];
            EXPECT_TRUE(kBand.Holds(
                ZT_Point_D{std::round(corner.point.x * 1e6) / 1e6, std::round(corner.point.y * 1e6) / 1e6, 0}));
            // The weights place the corner, and carry depth with it.
            const auto weighed = [&](double ZT_Point_D::* member) {
                double sum = 0;
                for (size_t k = 0; k < 3; ++k)
                    sum += corner.weights[k] * c.triangle[k].*member;
                return sum;
            };
            EXPECT_NEAR(corner.weights[0] + corner.weights[1] + corner.weights[2], 1, 1e-12);
            EXPECT_NEAR(weighed(&ZT_Point_D::x), corner.point.x, 1e-3);
            EXPECT_NEAR(weighed(&ZT_Point_D::y), corner.point.y, 1e-3);
            EXPECT_NEAR(weighed(&ZT_Point_D::z), corner.point.z, 1e-9);
        }
    }
}

// A closed outline's area in the band: its corners in the band as they are, its sides cut where they cross the band's
// edges, and the band's edges where the area runs beyond them.
TEST(GuardBand, CutsAClosedOutlinesAreaToThePartInTheBand) {
    constexpr double kFar = 1e9;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct OutlineCase {
        const char* name;
        std::vector<ZT_Point_D> outline;
        std::vector<ZT_Point_D> expected;
    };
    const OutlineCase cases[] = {
        {"inside", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
        // Below the line y = x / 2 + 8, which crosses the band's left edge at y = -24 and its right one at y = 48,
        // turning clockwise as the outline does.
        {"a far triangle with a side across the window",
         {{-kFar, -kFar / 2 + 8, 0}, {kFar, kFar / 2 + 8, 0}, {kFar, -kFar, 0}},
         {{-64, -24, 0}, {80, 48, 0}, {80, -64, 0}, {-64, -64, 0}}},
        {"about the whole band",
         {{-kFar, -kFar, 0}, {kFar, -kFar, 0}, {kFar, kFar, 0}, {-kFar, kFar, 0}},
         {{-64, -64, 0}, {80, -64, 0}, {80, 76, 0}, {-64, 76, 0}}},
        {"beyond one side", {{-100, 0, 0}, {-200, 50, 0}, {-100, kFar, 0}}, {}},
        {"a NaN corner", {{kNaN, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {}},
    };
    std::vector<ZT_Point_D> area;
    std::vector<ZT_Point_D> scratch;
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        area = c.outline;
        CutOutlineArea(kBand, area, scratch);
        // The same corners in the same turning, from whichever corner the cut starts.
        ASSERT_EQ(area.size(), c.expected.size());
        size_t start = 0;
        while (start < area.size() &&
               std::hypot(area[start].x - c.expected[0].x, area[start].y - c.expected[0].y) > 1e-6)
            ++start;
        ASSERT_LT(start, std::max<size_t>(area.size(), 1)) << "no corner at the first expected one";
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const ZT_Point_D& corner = area[(start + i) % area.size()];
            EXPECT_NEAR(corner.x, c.expected[i].x, 1e-6) << "corner " << i;
            EXPECT_NEAR(corner.y, c.expected[i].y, 1e-6) << "corner " << i;
        }
    }
}

TEST(GuardBand, SplitsAStripIntoRunsThatTheBandHoldsAndPiecesOfTheRest) {
    /// A piece by the strip's corner numbers and the corners of its polygon.
    using Piece = std::pair<std::array<size_t, 3>, size_t>;
    const auto split = [](const std::vector<ZT_Point>& strip, const StripBands& bands = {kBand, kBand}) {
        std::vector<std::pair<size_t, size_t>> runs;
        std::vector<Piece> pieces;
        ForEachStripPieceInBand(
            bands, std::span<const ZT_Point>(strip), [&](size_t first, size_t n) { runs.emplace_back(first, n); },
            [&](const std::array<size_t, 3>& corners, const BandPolygon& polygon) {
                pieces.emplace_back(corners, polygon.count);
            });
        return std::pair(runs, pieces);
    };
    // Two triangles held, then two reaching to y = 1e9, whose odd one keeps its turning by its first two corners.
    const auto [runs, pieces] = split({{0, 0}, {0, 10}, {10, 0}, {10, 10}, {20, 1e9f}, {20, 10}});
    EXPECT_EQ(runs, (std::vector<std::pair<size_t, size_t>>{{0, 4}}));
    EXPECT_EQ(pieces, (std::vector<Piece>{{{2, 3, 4}, 4}, {{4, 3, 5}, 4}}));
    // A run after a cut triangle starts at an even one: the odd one before it comes whole.
    const auto [laterRuns, laterPieces] = split({{0, -1e9f}, {0, 10}, {10, 0}, {10, 10}, {20, 0}, {20, 10}});
    EXPECT_EQ(laterRuns, (std::vector<std::pair<size_t, size_t>>{{2, 4}}));
    EXPECT_EQ(laterPieces, (std::vector<Piece>{{{0, 1, 2}, 4}, {{2, 1, 3}, 3}}));
    // A strip that the band holds is one run.
    const auto [heldRuns, heldPieces] = split({{0, 0}, {0, 10}, {10, 0}});
    EXPECT_EQ(heldRuns, (std::vector<std::pair<size_t, size_t>>{{0, 3}}));
    EXPECT_TRUE(heldPieces.empty());
    // Round a window, a triangle that leaves its band goes whole while it stays within the reach of the rasteriser's
    // own cut, and is cut beyond.
    const StripBands bands = StripBands::AroundWindow(16, 12);
    const auto [nearRuns, nearPieces] = split({{0, 0}, {0, 10}, {1000, 0}}, bands);
    EXPECT_EQ(nearRuns, (std::vector<std::pair<size_t, size_t>>{{0, 3}}));
    EXPECT_TRUE(nearPieces.empty());
    const auto [farRuns, farPieces] = split({{0, 0}, {0, 10}, {0x1p21f, 0}}, bands);
    EXPECT_TRUE(farRuns.empty());
    EXPECT_EQ(farPieces, (std::vector<Piece>{{{0, 1, 2}, 4}}));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
