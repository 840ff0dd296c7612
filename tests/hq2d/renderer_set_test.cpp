// The renderers of a level together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "hq2d/basic_builders.h"
#include "hq2d/line_type_manager.h"
#include "hq2d/renderer.h"
#include "hq2d/submit.h"
#include "support/colors.h"
#include "support/hq2d_scene.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using ::testing::ElementsAre;

// Submits primitives of several families through a scene's renderer set and reads the pixels back,
// to see how the renderers act together. A submit function leaves work in a batch, and the depth
// passed along settles which primitive ends on top. A new scene is built for each level tested, so
// batches and line type tables start empty. The picture is read after the submissions, since work
// may wait in the batches until then.
class RendererSetTest : public ::testing::TestWithParam<Api> {};
INSTANTIATE_ON_EVERY_API(RendererSetTest);

TEST_P(RendererSetTest, EachLevelHasItsRenderersAndAllTheirResources) {
    const std::pair<HQLevel, std::vector<uint32_t>> levels[] = {
        {HQLevel::Basic, {32, 0}},
        {HQLevel::Medium, {32, 1, 8, 16, 0}},
        {HQLevel::Advanced, {32, 1, 64, 8, 2, 16, 0, 0}},
        {HQLevel::Fallback, {32, 1, 64, 8, 2, 16, 0, 0}},
    };
    // The masks are compared in list order, so a renderer that is added, dropped or moved fails
    // here. A 0 is a renderer with an empty type mask.
    for (const auto& [level, expectedTypes] : levels) {
        SCOPED_TRACE(int(level));
        HQScene scene(GetParam(), 8, 8, level);
        std::vector<uint32_t> types;
        for (const HQRenderer* renderer : scene.Renderers().List())
            types.push_back(renderer->TypeMask().Value());
        EXPECT_EQ(types, expectedTypes);
        EXPECT_TRUE(scene.Table().UpdateAll());

        // Both managers exist at these two levels and are null at Basic and Medium.
        const bool advanced = level == HQLevel::Advanced || level == HQLevel::Fallback;
        EXPECT_EQ(scene.Renderers().TransparencyManager() != nullptr, advanced);
        EXPECT_EQ(scene.Renderers().LineTypes() != nullptr, advanced);
    }
}

TEST_P(RendererSetTest, TheLaterOpaquePrimitiveWinsWhicheverFamilyIsSubmittedFirst) {
    // Pixel (8, 8) lies under all three shapes: the line runs along y = 8 from x = 0 to 15, and
    // inside the triangle 8 + 8 = 16 stays below 30.
    static constexpr ZT_Point kDot{8, 8};
    static constexpr ZT_Point kLine[] = {{0, 8}, {15, 8}};
    static constexpr ZT_Point kTriangle[] = {{0, 0}, {30, 0}, {0, 30}};

    for (const HQLevel level : {HQLevel::Medium, HQLevel::Advanced}) {
        HQScene scene(GetParam(), 16, 16, level);
        scene.SetMode(RenderMode(RenderMode::kNoAntiAliasing));
        HQRendererSet& set = scene.Renderers();
        // Each call takes a fresh depth, so the primitive submitted later also has the later key.
        // One key for both would leave no order to test.
        const auto key = [&] { return HQDrawKey::Of(scene.NextDepth(), false); };
        const std::function<void(ColorWord)> families[] = {
            [&](ColorWord color) { HQSubmitBasicPolyline(set, 2, kLine, color, {key(), true}); },
            [&](ColorWord color) { HQSubmitSingleTriangle(set, kTriangle, color, {key(), false, true}); },
            [&](ColorWord color) { HQSubmitSinglePoint(set, kDot, color, {key(), 0, true}); },
            [&](ColorWord color) { HQSubmitLineSegment(set, kLine, color, key()); },
        };

        for (size_t earlier = 0; earlier < std::size(families); ++earlier) {
            // All 16 pairs are drawn, a family after itself included.
            for (size_t later = 0; later < std::size(families); ++later) {
                // White left over from the previous pair would let a lost primitive pass.
                scene.Clear();
                families[earlier](0xFFFF0000);
                families[later](kWhite);
                EXPECT_EQ(scene.Read().AtDevice(8, 8), kWhite) << later << " after " << earlier;
            }
        }
    }
}

TEST_P(RendererSetTest, PointListsAnnounceThemselvesUnlessOpaque) {
    HQScene scene(GetParam(), 16, 16, HQLevel::Medium);
    const ZT_Point points[] = {{1, 1}, {2, 1}};
    const ZT_RGB32 opaque[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0xFF00FF00)};
    const ZT_RGB32 translucent = ZT_RGB32::from_argb(0x80FFFFFF);
    ZT_Rendition transparent;
    transparent.set_transparency(true);

    struct Case {
        ZT_Rendition rendition;
        int count;
        const ZT_RGB32* colors;
        bool singleColor;
        bool announces;
        std::array<uint32_t, 2> pixels;
    };
    // Two opaque points with a colour each announce, while one such point does not. With the
    // single colour flag the first colour serves both points. Alpha 0x80 counts only if the
    // rendition is transparent: white over black then gives 128, or 0x80, in each channel. A
    // negative count draws and announces nothing.
    const Case cases[] = {
        {{}, 2, nullptr, true, false, {kWhite, kWhite}},
        {{}, 2, nullptr, false, false, {kWhite, kWhite}},
        {{}, 2, opaque, true, false, {0xFFFF0000, 0xFFFF0000}},
        {{}, 2, opaque, false, true, {0xFFFF0000, 0xFF00FF00}},
        {{}, 1, opaque, false, false, {0xFFFF0000, HQScene::kBlack}},
        {{}, 1, &translucent, true, false, {kWhite, HQScene::kBlack}},
        {transparent, 1, &translucent, true, true, {0xFF808080, HQScene::kBlack}},
        {{}, -3, nullptr, true, false, {HQScene::kBlack, HQScene::kBlack}},
    };
    for (int index = 0; const auto& [rendition, count, colors, singleColor, announces, pixels] : cases) {
        SCOPED_TRACE(index++);
        // Pixels and `announced` both have to start empty, since the expectations cover one case
        // alone.
        scene.Clear();
        HQSubmitPointList(scene, rendition, points, count, colors, singleColor, scene.NextDepth());
        // The vector holds one element or none, so a repeated announcement fails as well.
        EXPECT_EQ(scene.announced, std::vector(announces ? 1 : 0, HQPrimitiveKind::Points));
        const Picture picture = scene.Read();
        EXPECT_EQ((std::array{picture.AtDevice(1, 1), picture.AtDevice(2, 1)}), pixels);
    }
}

TEST_P(RendererSetTest, AFullHatchTableIsEmptiedAfterItsLinesAreDrawn) {
    HQScene scene(GetParam(), 64, 16);
    HQRendererSet& set = scene.Renderers();
    constexpr double kDashThenGap[] = {32, -32};
    constexpr double kGapThenDash[] = {-32, 32};
    // The pattern's period of 32 + 32 fills the 64 pixels of the scene once, so x = 16 lies in its
    // first half and x = 48 in its second.
    const auto drawHatchLine = [&](float y, uint32_t row) {
        const ZT_Point points[] = {{0, y}, {63, y}};
        const HQLineTypeSegment onePeriod{0, 0, -256.0f / 64, 0};
        HQSubmitHatchline(set, 2, points, &onePeriod, {kWhite, {.weight = 1, .patternRow = row}, scene.NextDepth()});
    };

    // Rows are handed out in order from 0, and key 255 takes the last of the 256.
    for (uint32_t key = 0; key < 256; ++key)
        ASSERT_EQ(set.AcquireLineTypeIndex(key, kDashThenGap, 64, false), key);
    drawHatchLine(4, 0);
    HQSubmitSinglePoint(set, ZT_Point{}, kWhite, {});
    // Key 256 finds no free row, so the table starts again at row 0. The waiting line has to be
    // drawn before that, or it would show the gap-first pattern that now takes over its row.
    EXPECT_EQ(set.AcquireLineTypeIndex(256, kGapThenDash, 64, false), 0u);
    // What was batched before the lines is drawn with them, as a flush draws it.
    EXPECT_EQ(set.Pending(), RendererMask{});
    drawHatchLine(12, 0);

    const Picture picture = scene.Read();
    const auto isInked = [&](int x, int y) { return picture.AtDevice(x, y) != HQScene::kBlack; };
    // Both lines name row 0, yet each shows the pattern the row held when the line was submitted.
    EXPECT_THAT((std::array{isInked(16, 4), isInked(48, 4)}), ElementsAre(true, false));
    EXPECT_THAT((std::array{isInked(16, 12), isInked(48, 12)}), ElementsAre(false, true));

    // With the last argument true, rows are counted from 0 again, apart from the hatch rows. This
    // table is not emptied when full: a new key gets `kTableFull`, and a key it already holds
    // still finds its row.
    for (uint32_t key = 0; key < 512; ++key)
        ASSERT_EQ(set.AcquireLineTypeIndex(key, kDashThenGap, 64, true), key);
    EXPECT_EQ(set.AcquireLineTypeIndex(512, kDashThenGap, 64, true), LineTypeManager::kTableFull);
    EXPECT_EQ(set.AcquireLineTypeIndex(7, kDashThenGap, 64, true), 7u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
