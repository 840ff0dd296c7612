/*
 * Draws circular and elliptical arcs on each graphics API and checks the pixels that come back.
 * Most tests describe a curve with an Arc; Draw clears the scene, submits the arc and keeps the
 * result in m_picture, which ColorAt, GreyAt, Count and ExpectFollows then inspect. Those helpers
 * take offsets from the middle of the picture and see the last picture stored there, so a test
 * that submits by hand has to store its own. The expected values come from two models kept apart
 * from the renderer: StrokeGrey for the ink at a distance, Walk for the curve and the length along
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "host/allocation_counter.h"
#include "hq2d/line_type_manager.h"
#include "hq2d/renderers/ellipse_arc_renderer.h"
#include "hq2d/submit.h"
#include "support/colors.h"
#include "support/hq2d_scene.h"
#include "support/transparency_sections.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using Host::Red;

constexpr double kPi = std::numbers::pi;
constexpr float kTurn = 2 * std::numbers::pi_v<float>;
constexpr int kSize = 200;
constexpr int kMiddle = kSize / 2;
constexpr RenderMode kAliased{RenderMode::kNoAntiAliasing};

// The values go unchanged into the cap field of the style flags, so their order matters.
enum Cap : uint32_t { kButt, kSquare, kRound, kDiamond };

// Lengths are in pixels and angles in radians. The angles are the parameter t of (rx cos t, ry sin
// t), taken before the rotation, and not the direction seen from the centre: with rx 90 and ry 45,
// t = pi/4 gives (63.6, 31.8), which lies at 26.6 degrees. The defaults make a closed black curve
// one pixel wide, but the radii have to be set.
struct Arc {
    float rx = 0;
    float ry = 0;
    float start = 0;
    float end = kTurn;
    float rotation = 0;
    uint32_t weight = 1;
    Cap cap = kButt;
    uint32_t color = HQScene::kBlack;
    uint32_t glow = 0;
    bool dashed = false;  ///< 20 pixels on, 10 off.
    // Dashes are measured from `end` back towards `start`; the curve itself stays the same.
    bool backward = false;
    ZT_Point center = {kMiddle, kMiddle, 0};
};

/// The grey of a black stroke on white, `distance` pixels from its middle.
double StrokeGrey(double distance, int weight) {
    // An even weight counts as the next odd one, so 2 and 3 both have a full core reaching 1 pixel
    // from the middle. Weight 1 has a core of no width, and its ink falls off from the middle on.
    const double excess = std::max(std::abs(distance) - ((weight | 1) - 1) / 2.0, 0.0);
    // On its middle a stroke of weight 1 covers 0.8 * 1.1 = 0.88, which leaves grey 31, the value
    // other tests expect. For wider strokes the factor of 1.1 exceeds full coverage and is clamped
    // to 1.
    return 255 * (1 - std::min(1.0, (weight > 1 ? 1 : 0.8) * 1.1 * std::exp(-2 * excess * excess / (1.05 * 1.05))));
}

/// Visits the curve in steps of a twentieth of a pixel at most: its offset from the centre, and the length so far.
/// The very ends are left out, since their nearest pixels may lie beyond them.
void Walk(const Arc& arc, const std::function<void(double x, double y, double length)>& visit) {
    // The curve moves at most max(rx, ry) per radian, so this many steps keeps each one within a
    // twentieth of a pixel. A quarter circle of radius 50 takes 1570 steps.
    const int steps = int(20 * std::max(arc.rx, arc.ry) * (arc.end - arc.start));
    const double stride = (arc.backward ? arc.start - arc.end : arc.end - arc.start) / double(steps);
    double length = 0;
    for (int i = 0; i <= steps; ++i) {
        const double t = (arc.backward ? arc.end : arc.start) + i * stride;
        const double u = arc.rx * std::cos(t), v = arc.ry * std::sin(t);
        // Thirty steps are at most 1.5 pixels. An arc of 60 steps or fewer is not visited at all,
        // so a check built on it would pass without looking at a pixel.
        if (i > 30 && i < steps - 30)
            visit(u * std::cos(arc.rotation) - v * std::sin(arc.rotation),
                  u * std::sin(arc.rotation) + v * std::cos(arc.rotation), length);
        // Added after the visit, so the visitor gets the length up to its own point. The skipped
        // steps at the start count too, or the dash phase would be off by their length. The hypot
        // is the speed of the curve at t.
        length += std::abs(stride) * std::hypot(arc.rx * std::sin(t), arc.ry * std::cos(t));
    }
}

class ArcTest : public testing::TestWithParam<Api> {
protected:
    void Submit(const Arc& arc) {
        HQArcStyle style{arc.start, arc.end, arc.rotation, arc.color, {}, m_scene.NextDepth(), arc.glow};
        // This replaces all the flags at once, so patternRow has to be set after it.
        style.flags = {.weight = arc.weight, .cap = arc.cap, .patternFromEnd = arc.backward};
        constexpr double kElements[] = {20, -10};
        // The 30 is the sum of the dash and the gap in kElements, and it is passed to
        // FindOrAddPattern as well. All three have to change together.
        constexpr HQLineTypeSegment kUnscaled{.texelsPerUnit = -256.0f / 30};
        if (arc.dashed)
            style.flags.patternRow = m_scene.Renderers().LineTypes()->FindOrAddPattern(7, kElements, 30);
        HQSubmitEllipticalArc<float>(m_scene.Renderers(), arc.center, {arc.rx, arc.ry, 0}, style,
                                     arc.dashed ? &kUnscaled : nullptr, arc.rx == arc.ry);
    }

    void Draw(const Arc& arc) {
        m_scene.Clear(kWhite);
        Submit(arc);
        m_picture = m_scene.Read();
    }

    /// At an offset from the middle of the picture.
    uint32_t ColorAt(double x, double y) const {
        // Offsets are rounded to the nearest pixel, so the pixel read lies up to 0.71 pixels from
        // the point asked for.
        return m_picture.AtDevice(kMiddle + std::lround(x), kMiddle + std::lround(y));
    }
    // Red serves as grey because black ink on white has equal channels. For coloured strokes it is
    // the red channel alone.
    int GreyAt(double x, double y) const { return Red(ColorAt(x, y)); }

    /// Counts the pixels for which `holds(x, y, grey)`, with x and y from the middle.
    int Count(const std::function<bool(int, int, int)>& holds) const {
        int count = 0;
        // From -100 to 99 on both axes, which is exactly the picture of 200 by 200 pixels.
        for (int y = -kMiddle; y < kMiddle; ++y) {
            for (int x = -kMiddle; x < kMiddle; ++x)
                count += holds(x, y, GreyAt(x, y));
        }
        return count;
    }

    /// The curve is inked all along, and nothing is that lies more than `reach` pixels from it.
    void ExpectFollows(const Arc& arc, double reach) {
        // Marks a square around each visited point. With a reach of 2.6, a point at x = 50 allows
        // columns 48 to 52. The marks are written without a bounds check here, so the curve plus
        // the reach has to stay inside the picture.
        Picture nearCurve(kSize, kSize);
        int holes = 0;
        Walk(arc, [&](double x, double y, double) {
            // A pixel 0.71 from the middle of a thin line should have grey 164, so 235 leaves room
            // for rounding and still catches a gap.
            holes += GreyAt(x, y) > 235;
            for (int j = int(std::ceil(y - reach)); j <= y + reach; ++j) {
                for (int i = int(std::ceil(x - reach)); i <= x + reach; ++i)
                    nearCurve.At(kMiddle + i, kMiddle + j) = 1;
            }
        });
        EXPECT_EQ(holes, 0);
        EXPECT_EQ(Count([&](int x, int y, int grey) { return grey < 255 && !nearCurve.At(kMiddle + x, kMiddle + y); }),
                  0);
    }

    HQScene m_scene{GetParam(), kSize, kSize};
    Picture m_picture;
};

TEST(EllipseTable, HoldsTheArcLengths) {
    const Host::LoadedModule module;
    const std::span<const std::byte> bytes = module.Resource(L"ELLIPSEDIST", L"VX_IMAGE");
    // An assertion, since the reads below index up to the last float of these 4096 columns and
    // 1024 rows.
    ASSERT_EQ(bytes.size(), 4096 * 1024 * sizeof(float));
    const auto texel = [&](int x, int y) { return reinterpret_cast<const float*>(bytes.data())[y * 4096 + x]; };
    EXPECT_EQ(texel(0, 700), 0);
    // Row 0 ends at a quarter of the unit circle's perimeter. The end of row 100 below, 2.4221, is
    // a quarter of the perimeter of an ellipse with half axes 1 and 2.
    EXPECT_NEAR(texel(4095, 0), kPi / 2, 2e-4);
    EXPECT_NEAR(texel(2048, 100), 0.96597, 2e-4);
    EXPECT_NEAR(texel(4095, 100), 2.4221, 2e-4);
    EXPECT_NEAR(texel(4095, 1023), 11.377385, 2e-4);
}

TEST_P(ArcTest, EveryPixelOfACircleHasTheCoverageOfItsDistance) {
    // With radius 2 and weight 9 the core reaches 4 pixels from the curve, so it covers the centre
    // as well: the distance there is only 2.
    for (const auto& [radius, weight] : {std::pair{80, 1}, {3, 1}, {60, 2}, {40, 9}, {2, 9}}) {
        Draw({.rx = float(radius), .ry = float(radius), .weight = uint32_t(weight)});
        EXPECT_EQ(Count([&](int x, int y, int grey) {
                      return std::abs(grey - StrokeGrey(std::hypot(x, y) - radius, weight)) > 3;
                  }),
                  0)
            << "radius " << radius << ", weight " << weight;
    }
}

TEST_P(ArcTest, EllipsesAndPartialArcsFollowTheirCurves) {
    // Some ranges pass a full turn, such as 5.5 to 7, and one starts many turns away from zero.
    // The flat and narrow ellipses have the sharpest bends.
    const Arc arcs[] = {
        {.rx = 90, .ry = 45},
        {.rx = 9, .ry = 90},
        {.rx = 90, .ry = 3},
        {.rx = 1, .ry = 90},
        {.rx = 90, .ry = 20, .rotation = 0.6f},
        {.rx = 70, .ry = 70, .start = 0, .end = 1.5707964f},
        {.rx = 70, .ry = 70, .start = 5.5f, .end = 7},
        {.rx = 90, .ry = 30, .start = 4, .end = 8.5f, .rotation = -1},
        {.rx = 50, .ry = 80, .start = 100, .end = 103},
    };
    for (const Arc& arc : arcs) {
        // The subtraction gives the index only while `arc` refers to the array element itself; a
        // copy would break it.
        SCOPED_TRACE(&arc - arcs);
        Draw(arc);
        ExpectFollows(arc, 2.6);
    }
}

TEST_P(ArcTest, AliasedCurvesAreClosedAndOnePixelThick) {
    m_scene.SetMode(kAliased);
    for (const Arc& arc : {Arc{.rx = 60, .ry = 60}, Arc{.rx = 80, .ry = 35}}) {
        Draw(arc);
        const auto neighbours = [&](int x, int y) {
            // Starts at -1 because the nine pixels include the middle one, which is black whenever
            // this is called.
            int count = -1;
            for (int i = 0; i < 9; ++i)
                count += GreyAt(x + i % 3 - 1, y + i / 3 - 1) == 0;
            return count;
        };
        // Ink has to be fully black, and two black neighbours for each inked pixel mean that the
        // curve has no loose end.
        EXPECT_EQ(Count([&](int x, int y, int grey) { return grey != 255 && (grey != 0 || neighbours(x, y) < 2); }), 0);
        // One pixel for each step along the dominant axis.
        EXPECT_NEAR(m_picture.Count(HQScene::kBlack), 4 * std::hypot(arc.rx, arc.ry), 6);
    }
}

TEST_P(ArcTest, CapsHaveTheirShapesAndBlendNoPixelTwice) {
    // Half transparent ink shows a pixel blended twice: once leaves about 127, twice about 63, and
    // the limit of 120 lies between them.
    m_scene.SetMode(kAliased);
    // Below the start of a quarter circle of width 11: 4 pixels straight on, 3 on and 4 aside, 5 on and 5 aside.
    const std::pair<Cap, std::array<bool, 3>> cases[] = {{kButt, {false, false, false}},
                                                         {kDiamond, {true, false, false}},
                                                         {kRound, {true, true, false}},
                                                         {kSquare, {true, true, true}}};
    for (const auto& [cap, inked] : cases) {
        SCOPED_TRACE(cap);
        Draw({.rx = 50, .ry = 50, .end = 1.5707964f, .weight = 11, .cap = cap, .color = 0x80000000});
        // The arc starts at (50, 0) and runs towards positive y, so its cap lies at negative y.
        // The point (54, -3) is 5 pixels from the start: on the rim of the round cap, but outside
        // the diamond, as 4 + 3 exceeds 5. The next line swaps x and y for the cap at the other
        // end.
        EXPECT_EQ((std::array{GreyAt(50, -4) < 255, GreyAt(54, -3) < 255, GreyAt(45, -5) < 255}), inked);
        EXPECT_EQ((std::array{GreyAt(-4, 50) < 255, GreyAt(-3, 54) < 255, GreyAt(-5, 45) < 255}), inked);
        EXPECT_EQ(Count([](int, int, int grey) { return grey < 120; }), 0);
        EXPECT_EQ(Count([](int x, int y, int grey) {
                      return x >= 0 && y >= 0 && std::abs(std::hypot(x, y) - 50) < 5 && grey == 255;
                  }),
                  0);
    }
}

TEST_P(ArcTest, DashesAreMeasuredAlongTheCurve) {
    const Arc arcs[] = {
        {.rx = 80, .ry = 80, .dashed = true},
        {.rx = 80, .ry = 80, .start = 5, .end = 9, .dashed = true, .backward = true},
        {.rx = 90, .ry = 40, .start = 0.7f, .end = 6.5f, .dashed = true},
        {.rx = 30, .ry = 90, .start = 2, .end = 7.5f, .rotation = 0.4f, .dashed = true},
        {.rx = 96, .ry = 8, .start = 0.3f, .end = 2.8f, .dashed = true},
        {.rx = 2, .ry = 96, .start = -1.2f, .end = 1.3f, .dashed = true},
        {.rx = 80, .ry = 50, .start = 1, .end = 5, .weight = 7, .dashed = true},
        // Ellipses measured from their end, through the distance table and beyond its ratios.
        {.rx = 90, .ry = 40, .start = 0.7f, .end = 6.5f, .dashed = true, .backward = true},
        {.rx = 8, .ry = 96, .start = 2, .end = 4.5f, .rotation = 0.3f, .dashed = true, .backward = true},
    };
    for (const Arc& arc : arcs) {
        Draw(arc);
        int wrong = 0;
        Walk(arc, [&](double x, double y, double length) {
            const double phase = std::fmod(length, 30);
            // A dash covers phases 0 to 20 and a gap 20 to 30. Two pixels on both sides of each
            // change are left out, because the edges there are soft and the pixel read is a
            // rounded one.
            wrong +=
                (phase > 2 && phase < 18 && GreyAt(x, y) > 235) || (phase > 22 && phase < 28 && GreyAt(x, y) < 255);
        });
        EXPECT_EQ(wrong, 0) << "arc " << &arc - arcs;
    }
}

TEST_P(ArcTest, ADashedArcHasACapOnlyWhereADashReachesTheEnd) {
    // 88 pixels long: it ends 8 pixels into a gap.
    Draw({.rx = 56, .ry = 56, .end = 1.5707964f, .weight = 7, .cap = kRound, .dashed = true});
    EXPECT_EQ(GreyAt(56, -2), 0);
    EXPECT_EQ(GreyAt(-2, 56), 255);
}

TEST_P(ArcTest, AHighlightBlendsFromTheCoreToAFadingGlow) {
    m_scene.SetGlowWidth(10);
    Draw({.rx = 50, .ry = 50, .weight = 13, .color = 0xFFFF0000, .glow = 0xFF0000FF});
    EXPECT_EQ(ColorAt(51, 0), 0xFFFF0000);
    EXPECT_LE(Host::ColorDistance(ColorAt(53, 0), 0xFF0000FF), 2);
    // The glow has no red and the paper has full red, so red rises as the glow fades. Here it is 2
    // / 3.5 of the way, about 146.
    EXPECT_NEAR(GreyAt(55, 0), 255 * (3.5 - 1.5) / (5 - 1.5), 2);
    EXPECT_EQ(ColorAt(57, 0), kWhite);
}

TEST_P(ArcTest, ALogicalArcKeepsItsPrecisionFarFromTheOrigin) {
    constexpr int kFar = 1'000'000'000;
    m_scene.Clear(kWhite);
    // A thousand units map to 100 pixels, so the centre lands at 20 + 80.5 and 60 + 40.5, and the
    // radii become 30 and 15. Floats near a billion are 64 units apart, or 6.4 pixels, so rounding
    // the coordinates before the origin is taken off would move the curve visibly.
    m_scene.MapLogical({kFar, kFar + 1000, kFar, kFar + 1000}, {20, 120, 60, 160});
    const HQArcStyle style{0, kTurn, 0, HQScene::kBlack, {.weight = 1, .integerCoordinates = 1}, m_scene.NextDepth()};
    HQSubmitEllipticalArc<int>(m_scene.Renderers(), {kFar + 805, kFar + 405, 0}, {300, 150, 0}, style, nullptr, false);
    m_picture = m_scene.Read();
    ExpectFollows({.rx = 30, .ry = 15}, 2.6);
}

TEST_P(ArcTest, AnArcSmallerThanAPixelStillShows) {
    Draw({.rx = 0.2f, .ry = 0.2f, .weight = 9});
    // Grey 31 is the middle of a stroke of weight 1, although the weight asked for is 9.
    EXPECT_NEAR(GreyAt(0, 0), 31, 2);
    EXPECT_GE(m_picture.Count(kWhite), kSize * kSize - 2);
}

/// A whole circle is fitted to the pixels of its axis ends. Those of a circle of radius 0.55 to 0.95 about (100.5,
/// 100.5), or of radius 0.55 to 0.75 about (100.25, 100.25), round to 100 and 101 on both axes: a circle of radius 0.5
/// about the corner between four pixels, which is no speck and is drawn alike on either side of the corner.
TEST_P(ArcTest, ACircleFittedToHalfAPixelIsDrawnAboutItsCentre) {
    for (const auto& [center, largest] : {std::pair{100.5f, 95}, {100.25f, 75}}) {
        // Counting in whole hundredths reaches the largest radius exactly, which repeated adding
        // of 0.05 might not.
        for (int hundredths = 55; hundredths <= largest; hundredths += 5) {
            const float radius = float(hundredths) / 100;
            SCOPED_TRACE(testing::Message() << "radius " << radius << " about " << center);
            Draw({.rx = radius, .ry = radius, .center = {center, center, 0}});
            EXPECT_GT(kSize * kSize - m_picture.Count(kWhite), 2);
            int unlike = 0;
            for (int y = kMiddle - 3; y <= kMiddle + 4; ++y) {
                for (int x = kMiddle - 3; x <= kMiddle + 4; ++x) {
                    const uint32_t color = m_picture.AtDevice(x, y);
                    // The mirror about the corner between pixels 100 and 101 is 201 - x, which
                    // maps the columns 97 to 104 onto themselves.
                    unlike += color != m_picture.AtDevice(2 * kMiddle + 1 - x, y) ||
                              color != m_picture.AtDevice(x, 2 * kMiddle + 1 - y);
                }
            }
            EXPECT_EQ(unlike, 0);
        }
    }
}

TEST_P(ArcTest, MoreArcsThanABatchAllShowAndNoneAllocates) {
    const Arc filler{.rx = 2, .ry = 2, .center = {10, 10, 0}};
    Draw({.rx = 30, .ry = 30, .dashed = true});
    {
        const Host::AllocationCounter allocations;
        // These and the two arcs submitted after the block are one more than kCapacity. The dashed
        // circle is drawn before counting starts, so what its first use sets up is not counted.
        for (uint32_t i = 0; i < HQEllipseArcRenderer::kCapacity - 1; ++i)
            Submit(filler);
        EXPECT_EQ(allocations.Count(), 0u);
    }
    Submit({.rx = 50, .ry = 50});
    Submit({.rx = 70, .ry = 70, .dashed = true});
    m_picture = m_scene.Read();
    EXPECT_NEAR(GreyAt(50, 0), 31, 2);
    EXPECT_LT(GreyAt(70, 5), 100);
    // 25 pixels along the circle of radius 70 is the middle of the first gap.
    EXPECT_EQ(GreyAt(70 * std::cos(25 / 70.0), 70 * std::sin(25 / 70.0)), 255);
}

TEST_P(ArcTest, PerPixelTransparencyGivesThePictureThatBlendingGives) {
    // One arc of every kind and both kinds of caps, plain and glowing, none touching another.
    constexpr uint32_t kInk = 0xA0204000, kGlow = 0x900000FF;
    const Arc arcs[] = {
        {.rx = 45, .ry = 20, .color = kInk, .center = {50, 150, 0}},
        {.rx = 28, .ry = 28, .color = kInk, .center = {150, 160, 0}},
        {.rx = 40, .ry = 18, .start = 1, .end = 5, .weight = 5, .cap = kRound, .color = kInk, .center = {50, 100, 0}},
        {.rx = 20, .ry = 20, .color = kInk, .dashed = true, .center = {150, 100, 0}},
        {.rx = 40,
         .ry = 15,
         .start = 2,
         .end = 6,
         .weight = 5,
         .cap = kSquare,
         .color = kInk,
         .dashed = true,
         .center = {50, 45, 0}},
        {.rx = 20,
         .ry = 20,
         .start = 0.5f,
         .end = 4,
         .weight = 9,
         .cap = kRound,
         .color = kInk,
         .glow = kGlow,
         .center = {150, 45, 0}},
        {.rx = 16, .ry = 5, .weight = 7, .color = kInk, .glow = kGlow, .dashed = true, .center = {100, 190, 0}},
    };
    m_scene.SetGlowWidth(4);
    TransparencySections sections(m_scene);
    for (const RenderMode mode : {RenderMode{}, kAliased}) {
        m_scene.SetMode(mode);
        m_scene.Clear(kWhite);
        for (const Arc& arc : arcs)
            Submit(arc);
        const Picture blended = m_scene.Read();
        for (const Arc& arc : arcs) {
            // Makes sure that two blank pictures cannot pass as equal. The rotation is ignored, as
            // none of these arcs has one, and a dashed arc needs ink at this point: the circle of
            // radius 20 is 62.8 pixels along there, 2.8 into its third dash.
            const double middle = (arc.start + arc.end) / 2;
            EXPECT_NE(blended.AtDevice(std::lround(arc.center.x + arc.rx * std::cos(middle)),
                                       std::lround(arc.center.y + arc.ry * std::sin(middle))),
                      kWhite)
                << &arc - arcs;
        }

        sections.Begin(mode);
        for (const Arc& arc : arcs)
            Submit(arc);
        EXPECT_EQ(CountDifferences(sections.End(), blended, 4), 0) << "mode " << mode.Value();
    }
}

INSTANTIATE_ON_EVERY_API(ArcTest);

}  // namespace
}  // namespace Brivant::Graphics::Testing
