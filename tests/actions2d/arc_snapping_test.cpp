#include "actions2d/arc_snapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "actions2d/arc_routing.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

WindowArc ArcOf(double rx, double ry, double start = 0, double end = 1) {
    return *WindowArc::Of(ZT_Rendition(), {}, {}, {rx, ry}, start, end, 0);
}

TEST(ArcClassification, CirclesAndWholeTurns) {
    EXPECT_FALSE(ArcOf(2.5, 3).shape.isCircle) << "halves round to even";
    EXPECT_TRUE(ArcOf(3.5, 4).shape.isCircle);
    EXPECT_TRUE(ArcOf(10.4, 9.6).shape.isCircle);
    EXPECT_FALSE(ArcOf(5, 5, 0, 6.2731853).shape.isFull);
    EXPECT_TRUE(ArcOf(5, 5, 0, 6.28).shape.isFull);
    // A turn or more backwards is the whole ellipse too, as the host draws it; less than a turn is open.
    EXPECT_TRUE(ArcOf(5, 5, 7, 0).shape.isFull);
    EXPECT_FALSE(ArcOf(5, 5, 6.2, 0).shape.isFull);
}

TEST(ArcClassification, MapsLogicalCoordinates) {
    ZT_Rendition logical;
    logical.set_integer_coordinates(true);
    const LogicalMapping mapping{{-1200, -200, 2'000'000'000, 2'000'000'400}, {0, 500, 20, 120}};
    const WindowArc arc = *WindowArc::Of(logical, mapping, {-1000, 2'000'000'100}, {40, 80}, 0, 1, 0);
    EXPECT_EQ(arc.shape.center, (ArcPoint{100, 45}));
    EXPECT_EQ(arc.radii, (ZT_Point_D{20, 20}));
    EXPECT_TRUE(arc.shape.isCircle);

    EXPECT_FALSE(WindowArc::Of(logical, {{0, 10, 5, 5}, {0, 10, 0, 10}}, {}, {4, 4}, 0, 1, 0));
}

TEST(ArcClassification, LineWeightNeedsRoom) {
    const struct {
        int weight;
        double rx, ry;
        bool supported;
    } cases[] = {{3, 10.5, 10.5, true}, {3, 10.4, 10.4, false}, {3, 20, 60, true},
                 {3, 80, 20, false},    {2, 5, 5, true},        {1, 0.1, 90, true}};
    for (const auto& [weight, rx, ry, supported] : cases) {
        ZT_Rendition rendition;
        rendition.set_line_weight(weight);
        EXPECT_EQ(ArcSupportsLineWeight(rendition, rx, ry), supported) << weight << " on " << rx << " x " << ry;
    }
}

TEST(ArcSnapping, ACurveThatRoundingLosesBecomesItsChord) {
    EXPECT_EQ(FlatArcChord({0.2f, 0}, {10.4f, 0}, {5.3f, 0.1f}), (ArcChord{{{0, 0}, {10, 0}}}));
    EXPECT_TRUE(FlatArcChord({0, 0}, {10, 0}, {5, 0.3f}));
    EXPECT_TRUE(FlatArcChord({0, 0.4f}, {10, 1.49f}, {5, 0.6f})) << "rounding reverses the turn";
    EXPECT_FALSE(FlatArcChord({0, 0}, {10, 0}, {5, 0.6f}));
}

TEST(ArcSnapping, WholeEllipsesFitTheirRoundedExtremes) {
    PixelArc circle{{10.3f, 20.6f}, 5.3f, 5.3f, 0, 2 * kPi, -0.5f, true, true};
    EXPECT_FALSE(SnapArcToPixels(circle));
    EXPECT_EQ(circle.center, (ArcPoint{10.5f, 20.5f}));
    EXPECT_EQ(circle.rx, 5.5f);
    EXPECT_EQ(circle.rotation, 2 * kPi - 0.5f);

    // Upright: y from 12.3 to 28.9 becomes 12 to 29, and x from 7.2 to 13.4 becomes 7 to 13.
    PixelArc ellipse{{10.3f, 20.6f}, 8.3f, 3.1f, 0, 2 * kPi, kPi / 2, false, true};
    EXPECT_FALSE(SnapArcToPixels(ellipse));
    EXPECT_NEAR(ellipse.center.x, 10, 1e-4);
    EXPECT_NEAR(ellipse.center.y, 20.5, 1e-4);
    EXPECT_NEAR(ellipse.rx, 8.5, 1e-4);
    EXPECT_NEAR(ellipse.ry, 3, 1e-4);
}

TEST(ArcSnapping, AnOpenCircleRunsThroughItsRoundedPoints) {
    // The right half, given by a rotation, far enough out that squared coordinates exceed a float's precision.
    PixelArc arc{{9000.3f, 7000.2f}, 50.1f, 50.1f, 0, kPi, -kPi / 2, true, false};
    EXPECT_FALSE(SnapArcToPixels(arc));
    EXPECT_EQ(arc.center, (ArcPoint{9000, 7000}));
    EXPECT_EQ(arc.rx, 50);
    EXPECT_EQ(arc.rotation, 0);
    EXPECT_NEAR(arc.start, 1.5 * kPi - 0.005, 1e-5);
    EXPECT_NEAR(arc.end, 2.5 * kPi + 0.005, 1e-5);
}

TEST(ArcSnapping, OtherOpenArcsShiftByWhatRoundingDoesToTheirEnds) {
    // The ends (20.25, 0.25) and (0.25, 10.25) both round by -0.25.
    PixelArc ellipse{{0.25f, 0.25f}, 20, 10, 0, kPi / 2, 0, false, false};
    EXPECT_FALSE(SnapArcToPixels(ellipse));
    EXPECT_NEAR(ellipse.center.x, 0, 1e-5);
    EXPECT_NEAR(ellipse.center.y, 0, 1e-5);
    EXPECT_EQ(ellipse.start, -0.01f) << "a quarter pixel would be 0.0125";

    // Nearly closed: the ends (20.25, 0.25) and (19.357, -5.660) round by (-0.25, -0.25) and (-0.357, -0.340).
    PixelArc circle{{0.25f, 0.25f}, 20, 20, 0, 2 * kPi - 0.3f, 0, true, false};
    EXPECT_FALSE(SnapArcToPixels(circle));
    EXPECT_NEAR(circle.center.x, 0.25 - 0.3035, 1e-3);
    EXPECT_NEAR(circle.center.y, 0.25 - 0.295, 1e-3);
    EXPECT_EQ(circle.rx, 20);
}

TEST(ArcSnapping, AnArcSweptBackwardsRunsAnticlockwiseFromItsStart) {
    // From 0.1 back to 0.05 is all of the circle but a twentieth of a radian: far from a chord.
    EXPECT_FALSE(ShallowArcChord(PixelArc{{80.5f, 60.5f}, 40, 40, 0.1f, 0.05f, 0, true, false}));

    // From 2.2 back to 0.3 runs through the bottom of the circle, and the circle is fitted to points of that part:
    // (57, 93), (119, 72) and (68, 23) give the centre (80.67, 60.86) and the radius 39.92.
    PixelArc circle{{80.5f, 60.5f}, 40, 40, 2.2f, 0.3f, 0, true, false};
    EXPECT_FALSE(SnapArcToPixels(circle));
    EXPECT_NEAR(circle.center.x, 80.67, 0.01);
    EXPECT_NEAR(circle.center.y, 60.86, 0.01);
    EXPECT_NEAR(circle.rx, 39.92, 0.01);
    EXPECT_GT(circle.end, circle.start);

    // A gap narrower than the quarter pixel that each end grows by closes: the ends (34, 67) and (35, 67) stay a turn
    // apart, and do not cross into an arc of their own.
    PixelArc nearlyWhole{{80.5f, 60.5f}, 46.5f, 46.5f, 3, 3 - 0.0078f, 0, true, false};
    EXPECT_FALSE(SnapArcToPixels(nearlyWhole));
    EXPECT_GT(nearlyWhole.end - nearlyWhole.start, 2 * kPi);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
