// The point renderer, from its submitters to pixels.
#include <gtest/gtest.h>

#include <vector>

#include "host/allocation_counter.h"
#include "hq2d/renderers/point_renderer.h"
#include "hq2d/submit.h"
#include "support/colors.h"
#include "support/filled_shapes.h"
#include "support/hq2d_scene.h"
#include "support/transparency_sections.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;

constexpr int kWidth = 250;
constexpr int kHeight = 200;

/// Paints a dot, inside its glow when it has one, as far as `visible(x, y)`.
void PaintDot(Picture& picture, int x, int y, uint32_t color, uint32_t glowColor, auto visible) {
    // A glow adds one pixel on each side, which makes a 3 by 3 square with the dot at its centre.
    // The test is for a nonzero colour, not for a visible one.
    const int reach = glowColor != 0 ? 1 : 0;
    for (int row = y - reach; row <= y + reach; ++row) {
        for (int column = x - reach; column <= x + reach; ++column) {
            if (visible(column, row))
                Paint(picture, {column, row, column, row}, column == x && row == y ? color : glowColor);
        }
    }
}

bool Everywhere(int, int) {
    return true;
}

class PointTest : public ::testing::TestWithParam<Api> {
protected:
    HQPointStyle NextStyle(bool opaque, uint32_t glowColor = 0, bool logical = false) {
        // The key carries the depth and, in its sign bit, whether the point is in logical
        // coordinates. Taking a new depth for each style keeps a later row from sharing one with
        // an earlier row.
        return {HQDrawKey::Of(scene.NextDepth(), logical), glowColor, opaque};
    }

    /// A row of five dots for each point type and stream: a single one, a list and a list of colours. Returns the
    /// picture that they make where `visible(x, y)`.
    Picture SubmitEveryKind(uint32_t background, auto visible) {
        // Three point types times three styles make nine rows, at y = 2, 6 and so on up to 34,
        // with the glowing ones at 10, 22 and 34. The spacing of 4 leaves one free pixel between
        // neighbouring glows, so no dot covers another.
        Picture expected(kWidth, kHeight, background);
        int y = 2;
        // The argument only carries the point type; its value is not used.
        const auto submitRows = [&]<class T>(T) {
            for (const HQPointStyle& style : {NextStyle(true), NextStyle(false), NextStyle(true, kGreen)}) {
                const HostPoint<T> points[] = {{2, T(y)}, {6, T(y)}, {10, T(y)}, {14, T(y)}, {18, T(y)}};
                const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(kBlue), ZT_RGB32::from_argb(0xFF123456)};
                // Dot 0 goes in alone, dots 1 and 2 as a list of one colour, and dots 3 and 4 as a
                // list with a colour each, which gives the five colours painted below.
                HQSubmitSinglePoint(set, points[0], kRed, style);
                set.Write(HQFamily::Point, HQPointList<T>({points + 1, 2}, 0xFF808000, style));
                set.Write(HQFamily::Point, HQColorizedPointList<T>({points + 3, 2}, colors, style));

                for (int x = 2; const uint32_t color : {kRed, 0xFF808000, 0xFF808000, kBlue, 0xFF123456}) {
                    PaintDot(expected, x, y, color, style.glowColor, visible);
                    x += 4;
                }
                y += 4;
            }
        };
        submitRows(int{});
        submitRows(float{});
        submitRows(double{});
        return expected;
    }

    HQScene scene{GetParam(), kWidth, kHeight};
    // Must stay below `scene`, because members are initialised in the order of their declaration.
    HQRendererSet& set = scene.Renderers();
};
INSTANTIATE_ON_EVERY_API(PointTest);

/// An L whose edges run through dots' glows.
constexpr PixelRange kUpright{0, 0, 6, 40};
// Ranges include their last pixel. The upright's edge at x = 6 cuts the glow around the second
// dot, and the foot's edge at x = 17 leaves one column of the glow around the fifth.
constexpr PixelRange kFoot{0, 0, 17, 10};

bool InsideL(int x, int y) {
    return kUpright.Contains(x, y) || kFoot.Contains(x, y);
}

// The two bars overlap at x 0 to 6 and y 0 to 10, where the clip region is covered twice and must
// still count as inside.
std::vector<ZT_Point> TrianglesOfL() {
    std::vector<ZT_Point> corners;
    for (const PixelRange bar : {kUpright, kFoot}) {
        for (const ZT_Point& corner : TrianglesAround(bar))
            corners.push_back(corner);
    }
    return corners;
}

TEST_P(PointTest, DrawsEveryKindUnclippedScissoredAndUnderAConcaveClip) {
    Picture expected = SubmitEveryKind(kBlack, Everywhere);
    EXPECT_EQ(CountDifferences(scene.Read(), expected), 0);

    scene.Clear();
    // The scissor counts y from the top and excludes its right and bottom edges, while the picture
    // counts from the bottom: 177 to 197 in a height of 200 gives rows 3 to 22, and x ends at 13.
    scene.SetScissor({6, kHeight - 23, 14, kHeight - 3});
    expected = SubmitEveryKind(kBlack, [](int x, int y) { return PixelRange{6, 3, 13, 22}.Contains(x, y); });
    EXPECT_EQ(CountDifferences(scene.Read(), expected), 0);

    scene.Clear();
    // Opens the scissor to the whole target again, so that only the L limits the dots.
    scene.SetScissor({0, 0, kWidth, kHeight});
    scene.SetClipRegion(TrianglesOfL());
    scene.SetMode(RenderMode(RenderMode::kClipped));
    expected = SubmitEveryKind(kBlack, InsideL);
    EXPECT_EQ(CountDifferences(scene.Read(), expected), 0);
}

TEST_P(PointTest, DrawsEveryKindInATransparencySection) {
    TransparencySections sections(scene);
    sections.Begin();
    Picture expected = SubmitEveryKind(kWhite, Everywhere);
    EXPECT_EQ(CountDifferences(sections.End(), expected), 0);

    sections.Begin(RenderMode(RenderMode::kClipped));
    sections.SetClipRegion(TrianglesOfL());
    expected = SubmitEveryKind(kWhite, InsideL);
    EXPECT_EQ(CountDifferences(sections.End(), expected), 0);
}

// Ten logical units make a pixel, where a float could tell only multiples of 64 apart.
TEST_P(PointTest, PutsAHugeLogicalCoordinateOnItsExactPixel) {
    constexpr int kLow = 1'000'000'000;
    scene.MapLogical({kLow, kLow + 1000, kLow, kLow + 1000}, {130, 230, 20, 120});

    for (const RenderMode mode : {RenderMode(), RenderMode(RenderMode::kNoAntiAliasing)}) {
        scene.Clear();
        scene.SetMode(mode);
        Picture expected(kWidth, kHeight, kBlack);
        for (int step = 0; step < 20; ++step) {
            const uint32_t glowColor = step % 2 ? kGreen : 0;
            // The remainder moves each point about inside its pixel. Step 1 lies 52 units from the
            // left, which is 5.2 pixels and lands on 135, and 968 units up, which is 96.8 pixels
            // and lands on 116.
            const ZT_DCI_Point point{kLow + 50 * step + 1 + step % 9, kLow + 999 - 30 * step - step % 9};
            HQSubmitSinglePoint(set, point, kRed, NextStyle(true, glowColor, true));
            PaintDot(expected, 130 + 5 * step, 119 - 3 * step, kRed, glowColor, Everywhere);
        }
        // Without draw ordering the depth is 0, and the key of a logical point is -0.0.
        HQSubmitSinglePoint(set, ZT_DCI_Point{kLow + 5, kLow + 5}, kBlue, {HQDrawKey::Of(0, true), 0, true});
        PaintDot(expected, 130, 20, kBlue, 0, Everywhere);
        EXPECT_EQ(CountDifferences(scene.Read(), expected), 0);
    }
}

TEST_P(PointTest, GlowFollowsTheViewport) {
    HQContext& context = scene.Context();
    context.tracked.viewport.Set({100, 20, 200, 120});
    // The screen size and its inverse are set by hand and have to agree with the viewport, which
    // is 100 by 100 here.
    context.values.screenSize = {100, 100};
    context.values.inverseScreenSize = {0.01f, 0.01f};
    context.CommitChanges();
    HQSubmitSinglePoint(set, ZT_Point{10, 10}, kRed, NextStyle(true, kGreen));

    Picture expected(kWidth, kHeight, kBlack);
    // The viewport's bottom edge is 120 from the top, so 80 from the bottom, and the point lies 10
    // above it.
    PaintDot(expected, 110, kHeight - 120 + 10, kRed, kGreen, Everywhere);
    EXPECT_EQ(CountDifferences(scene.Read(), expected), 0);
}

TEST_P(PointTest, DropsDotsWithAnAlphaBelowThree) {
    HQSubmitSinglePoint(set, ZT_Point{1, 1}, 0x02FFFFFF, NextStyle(false));
    HQSubmitSinglePoint(set, ZT_Point{2, 1}, 0x03FFFFFF, NextStyle(false));
    const Picture picture = scene.Read();
    EXPECT_EQ(picture.AtDevice(1, 1), kBlack);
    // White at an alpha of 3 over black leaves 3 in each channel.
    EXPECT_EQ(picture.AtDevice(2, 1), 0xFF030303);
}

// A half-transparent dot on each of 50,000 pixels: one lost is black, one repeated too bright.
TEST_P(PointTest, LongListsLoseAndRepeatNothingAtTheCuts) {
    std::vector<ZT_DCI_Point> points;
    std::vector<ZT_RGB32> colors;
    Picture expected(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            points.push_back({x, y});
            colors.push_back(ZT_RGB32::from_argb(0x800000FF | x << 16 | y << 8));
            Paint(expected, {x, y, x, y}, 0xFF000080 | x / 2 << 16 | y / 2 << 8);
        }
    }

    // Nonzero but fully transparent: it asks for a glow that must leave the picture as it was.
    constexpr uint32_t kInvisibleGlow = 0x00FFFFFF;
    for (const uint32_t glowColor : {0u, kInvisibleGlow}) {
        scene.Clear();
        const HQPointStyle style = NextStyle(false, glowColor);
        set.Write(HQFamily::Point, HQColorizedPointList<int>(points, colors, style));
        // The tolerance of 1 covers rounding: at x = 249 the red blends to 249 * 128 / 255, almost
        // 125, where the halving above gives 124.
        EXPECT_EQ(CountDifferences(scene.Read(), expected, 1), 0);

        scene.Clear();
        // The same dots one at a time must give the same picture. They share one depth, which does
        // no harm because no two of them touch the same pixel.
        for (size_t i = 0; i < points.size(); ++i)
            HQSubmitSinglePoint(set, points[i], colors[i].argb(), style);
        EXPECT_EQ(CountDifferences(scene.Read(), expected, 1), 0);
    }
}

TEST_P(PointTest, DotsDoNotAllocate) {
    const ZT_Rendition rendition;
    const ZT_Point points[3] = {};
    const ZT_RGB32 colors[3] = {};

    // Built after the arrays and the rendition, so that only the submissions below fall into its
    // count.
    const Host::AllocationCounter allocations;
    for (const int count : {1, 3}) {
        for (const bool singleColor : {false, true})
            HQSubmitPointList(scene, rendition, points, count, colors, singleColor, scene.NextDepth());
    }
    EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
