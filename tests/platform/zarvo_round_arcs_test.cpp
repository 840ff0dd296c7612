// The host stand-in's round caps and joins: a pie of the circle as a convex outline whose chords stay within a tenth
// of a pixel of the arc wherever a window can see them, with a handful of points for a line of any weight.
#include "round_arcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace zarvo {
namespace {

constexpr double kPi = std::numbers::pi;
/// Half the widest weight a rendition holds, 2^31 pixels.
constexpr double kHugeRadius = 1'073'741'824.0;
/// A 64 x 64 window grown by 2 pixels, as the wide lines clip to it.
constexpr Box kWindow{-2, 66, -2, 66};

struct Case {
    const char* name;
    ZT_Point_D center;
    ZT_Vector_D from;
    double angle;
    double radius;
    size_t mostPoints;
    bool reachesTheWindow;
};

// Where a pie reaches into the window, each pixel centre of it that lies more than the tolerance inside the arc, and
// clear of the pie's straight sides, must be inside the outline; none beyond the arc may be.
// Answers how many such pixels there are.
int ExpectThePieWithinTheWindow(const Case& c, const std::vector<ZT_Point_D>& arc) {
    const double sense = c.angle < 0 ? -1 : 1;
    const ZT_Vector_D to{std::cos(c.angle) * c.from.x - std::sin(c.angle) * c.from.y,
                         std::sin(c.angle) * c.from.x + std::cos(c.angle) * c.from.y, 0};
    std::vector<ZT_Point_D> pie = arc;
    pie.push_back(c.center);
    const auto inside_outline = [&](double x, double y) {
        for (size_t i = 0; i < pie.size(); ++i) {
            const ZT_Point_D& a = pie[i];
            const ZT_Point_D& b = pie[(i + 1) % pie.size()];
            // The corners run in the arc's sense, so the inside lies on that side of every edge.
            if (sense * ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) < 0)
                return false;
        }
        return true;
    };
    int covered = 0;
    int wrong = 0;
    std::string first_wrong;
    const auto expect = [&](bool right, int x, int y) {
        if (!right && wrong++ == 0)
            first_wrong = std::to_string(x) + ", " + std::to_string(y);
    };
    for (int y = -2; y <= 66; ++y) {
        for (int x = -2; x <= 66; ++x) {
            const double dx = x - c.center.x;
            const double dy = y - c.center.y;
            const double distance = std::hypot(dx, dy);
            // The signed distances into the pie from its two straight sides.
            const double past_start = sense * (c.from.x * dy - c.from.y * dx);
            const double before_end = sense * (dx * to.y - dy * to.x);
            const bool in_wedge = past_start > 0.01 && before_end > 0.01;
            if (in_wedge && distance < c.radius - 0.1) {
                expect(inside_outline(x, y), x, y);
                ++covered;
            }
            if (distance > c.radius + 1e-6)
                expect(!inside_outline(x, y), x, y);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels on the wrong side of the outline, the first at " << first_wrong;
    return covered;
}

TEST(RoundArcs, FlattenWhatAWindowShowsToATenthOfAPixelWithAFewPointsForAnyRadius) {
    const Case cases[] = {
        // The cap of a line that ends in the window holds all of it: a point each quarter turn.
        {"end in the window", {32, 32, 0}, {0, -1, 0}, kPi, kHugeRadius, 3, true},
        // The cap of a line that ends far to the left crosses the window at x = 42.3.
        {"cap crossing the window", {42.3 - kHugeRadius, 32, 0}, {0, -1, 0}, kPi, kHugeRadius, 8, true},
        // A clockwise join whose arc begins in the window, at (22, 27).
        {"clockwise join from within", {32 + kHugeRadius - 10, 27, 0}, {-1, 0, 0}, -2.0, kHugeRadius, 8, true},
        // An arc that passes the window's corner diagonally, a quarter turn from where it starts.
        {"past the corner",
         {64 + kHugeRadius / std::numbers::sqrt2 - 3, 64 + kHugeRadius / std::numbers::sqrt2 - 3, 0},
         {-1, 0, 0},
         kPi / 2,
         kHugeRadius,
         8,
         true},
        // A disc that misses the window.
        {"disc beyond the window", {32, 32 + kHugeRadius + 1000, 0}, {1, 0, 0}, kPi, kHugeRadius, 3, false},
        // A radius the window holds is flattened all along: ceil(pi / sqrt(0.8 / 40)) = 23 chords.
        {"small cap", {32, 32, 0}, {0, -1, 0}, kPi, 40, 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZT_Point_D> arc;
        append_round_arc(arc, c.center, c.from, c.angle, c.radius, kWindow);
        ASSERT_GE(arc.size(), 2u);
        EXPECT_LE(arc.size(), c.mostPoints);
        for (const ZT_Point_D& p : arc)
            EXPECT_NEAR(std::hypot(p.x - c.center.x, p.y - c.center.y), c.radius, 1e-4) << "on the circle";
        const ZT_Point_D first{c.center.x + c.radius * c.from.x, c.center.y + c.radius * c.from.y, 0};
        EXPECT_NEAR(arc.front().x, first.x, 1e-3);
        EXPECT_NEAR(arc.front().y, first.y, 1e-3);
        EXPECT_EQ(ExpectThePieWithinTheWindow(c, arc) > 0, c.reachesTheWindow);
    }

    // Where nothing says what shows, the arc is flattened all along.
    std::vector<ZT_Point_D> arc;
    append_round_arc(arc, {32, 32, 0}, {0, -1, 0}, kPi, 40, std::nullopt);
    EXPECT_EQ(arc.size(), 24u);
}

TEST(RoundArcs, ShowNothingThroughABoxTurnedInsideOut) {
    // A clip rectangle whose right edge lies left of its left edge, as a hostile rendition may hand it, shows no
    // pixel: each cap, whether the window holds its centre or it crosses the window, is a point each quarter turn.
    const Box inside_out{-2, -16'777'215, -2, 97};
    const Box upside_down{-2, 66, 66, -2};
    for (const Box& box : {inside_out, upside_down}) {
        for (const ZT_Point_D& center : {ZT_Point_D{32, 32, 0}, ZT_Point_D{42.3 - kHugeRadius, 32, 0}}) {
            std::vector<ZT_Point_D> arc;
            append_round_arc(arc, center, {0, -1, 0}, kPi, kHugeRadius, box);
            EXPECT_EQ(arc.size(), 3u);
        }
    }
}

}  // namespace
}  // namespace zarvo
