#include "hq2d/dense_runs.h"

#include <gtest/gtest.h>
#include <zarvo/values.h>

#include <cmath>
#include <format>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "support/left_out_points.h"

namespace Brivant::Graphics::Testing {
namespace {

using HQ2D::PixelAxes;

/// The points that stay, as text "x,y x,y ...", or "as given" when the call answered its own points.
template <class Point>
std::string Kept(const std::vector<Point>& points, const PixelAxes& axes = {}) {
    HQ2D::KeptPoints<Point> kept;
    const std::span<const Point> drawn = HQ2D::WithoutDenseRuns(std::span<const Point>(points), axes, kept);
    if (drawn.data() == points.data())
        return drawn.size() == points.size() ? "as given" : "shortened in place";
    std::string text;
    for (const Point& point : drawn)
        text += std::format("{}{},{}", text.empty() ? "" : " ", point.x, point.y);
    return text;
}

/// `count` points evenly from (x0, y0) to (x1, y1).
std::vector<ZT_Point> Even(int count, float x0, float y0, float x1, float y1) {
    std::vector<ZT_Point> points;
    for (int i = 0; i < count; ++i)
        points.push_back({static_cast<float>(x0 + double(x1 - x0) * i / (count - 1)),
                          static_cast<float>(y0 + double(y1 - y0) * i / (count - 1)), 0});
    return points;
}

std::vector<ZT_Point> Joined(std::vector<ZT_Point> first, const std::vector<ZT_Point>& second) {
    first.insert(first.end(), second.begin() + 1, second.end());
    return first;
}

TEST(DenseRuns, LeaveOutThePointsThatTheirRunsSegmentDraws) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> points;
        std::string kept;
    };
    const Case cases[] = {
        {"a level line a quarter of a pixel at a time", Even(561, 10, 40.25f, 150, 40.25f), "10,40.25 150,40.25"},
        {"a slanting line of 100,000 points", Even(100'000, 0, 0, 300, 100), "0,0 300,100"},
        {"a line wavering by a tenth of a pixel",
         {{0, 0, 0}, {0.5f, 0.1f, 0}, {1, 0, 0}, {1.5f, 0.1f, 0}, {2, 0, 0}},
         "0,0 2,0"},
        // Points a pixel apart lie under no neighbour's quad, and so stay wherever they are.
        {"a level line a pixel at a time", Even(141, 10, 40, 150, 40), "as given"},
        {"a line that turns by three tenths of a pixel", {{0, 0, 0}, {0.5f, 0, 0}, {1, 0.3f, 0}}, "as given"},
        {"a right angle", Joined(Even(9, 0, 0, 2, 0), Even(9, 2, 0, 2, 2)), "0,0 2,0 2,2"},
        // A line that goes back over itself keeps the point where it turns, however short its segments.
        {"a line there and back", Joined(Even(9, 0, 0, 2, 0), Even(5, 2, 0, 1, 0)), "0,0 2,0 1,0"},
        {"a closed square",
         Joined(Joined(Joined(Even(5, 0, 0, 1, 0), Even(5, 1, 0, 1, 1)), Even(5, 1, 1, 0, 1)), Even(5, 0, 1, 0, 0)),
         "0,0 1,0 1,1 0,1 0,0"},
        {"two points", {{0, 0, 0}, {0.1f, 0, 0}}, "as given"},
        // A line of one point and its repeats is the host's to draw as it is.
        {"a point repeated", std::vector<ZT_Point>(65, ZT_Point{7, 7, 0}), "as given"},
        {"a speck", {{0, 0, 0}, {0.05f, 0, 0}, {0.05f, 0.05f, 0}, {0, 0, 0}}, "as given"},
        {"a NaN among the points",
         {{0, 0, 0}, {0.25f, 0, 0}, {0.5f, 0, 0}, {std::nanf(""), 0, 0}, {1, 0, 0}},
         "as given"},
        {"an infinite point", {{0, 0, 0}, {0.25f, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}}, "as given"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kept(c.points), c.kept) << c.name;
}

// A circle of 4,096 points keeps a point wherever the chord between kept points would leave it more than an eighth of
// a pixel off: a chord of about 2 sqrt(2 r / 8) pixels, so 35 of them for a radius of 30 pixels.
TEST(DenseRuns, KeepACurveWithinAnEighthOfAPixel) {
    constexpr double kRadius = 30;
    std::vector<ZT_Point_D> circle;
    for (int i = 0; i <= 4096; ++i) {
        const double angle = 2 * std::numbers::pi * (i % 4096) / 4096;
        circle.push_back({kRadius * std::cos(angle), kRadius * std::sin(angle), 0});
    }
    HQ2D::KeptPoints<ZT_Point_D> kept;
    const auto drawn = HQ2D::WithoutDenseRuns(std::span<const ZT_Point_D>(circle), {}, kept);
    const double chord = 2 * std::sqrt(2 * kRadius * HQ2D::kDenseRunTolerance);
    EXPECT_NEAR(static_cast<double>(drawn.size()), 2 * std::numbers::pi * kRadius / chord, 3);
    EXPECT_EQ(drawn.front(), circle.front());
    EXPECT_EQ(drawn.back(), circle.back());
    // Every point left out lies within the tolerance of the chord drawn in its place.
    const LeftOutPoints leftOut = MeasureLeftOut(circle, drawn);
    EXPECT_LE(leftOut.farthest, HQ2D::kDenseRunTolerance + 1e-9);
    EXPECT_EQ(leftOut.matched, drawn.size());
}

// Logical integers are measured in the pixels that the view maps them to.
TEST(DenseRuns, MeasureLogicalPointsInTheirPixels) {
    std::vector<ZT_DCI_Point> line;
    for (int x = 0; x <= 300; x += 3)
        line.push_back({x, 50, 0});
    EXPECT_EQ(Kept(line, {.xx = 0.01, .yy = 0.01}), "0,50 300,50") << "a hundred units a pixel";
    EXPECT_EQ(Kept(line), "as given") << "a unit a pixel";
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
