#include "base/guard_band.h"

#include <gtest/gtest.h>

#include <format>
#include <limits>
#include <optional>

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

}  // namespace
}  // namespace Brivant::Graphics::Testing
