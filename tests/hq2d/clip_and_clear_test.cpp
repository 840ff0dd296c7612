// Clip masks and partial clears.
#include <gtest/gtest.h>

#include <vector>

#include "engine/texture_target.h"
#include "hq2d/basic_builders.h"
#include "hq2d/renderers/unique_renderer.h"
#include "hq2d/shared_names.h"
#include "support/colors.h"
#include "support/hq2d_scene.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace Engine;
using namespace HQ2D;

constexpr int kWidth = 100;
constexpr int kHeight = 60;
constexpr BGColor kRedColor = {1, 0, 0, 1};
constexpr RenderMode kClipped{RenderMode::kClipped};

/// Two triangles around the pixels from (x0, y0) to (x1, y1).
void AddBox(std::vector<ZT_Point>& corners, float x0, float y0, float x1, float y1) {
    // Whole coordinates are pixel centres, so the box is widened by half a pixel on each side to
    // take in its outermost ones: 10 to 19 becomes 9.5 to 19.5, ten pixels, and a box starting at
    // 20 meets it without a gap or an overlap.
    const float left = x0 - 0.5f, bottom = y0 - 0.5f, right = x1 + 0.5f, top = y1 + 0.5f;
    corners.insert(corners.end(),
                   {{left, bottom}, {right, bottom}, {left, top}, {left, top}, {right, bottom}, {right, top}});
}

Picture Painted(uint32_t color, auto isInside) {
    Picture picture(kWidth, kHeight, kBlack);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // `isInside` gets y counted upward from the bottom, while picture rows count from the
            // top: y = 0 lands in row 59.
            if (isInside(x, y))
                picture.At(x, kHeight - 1 - y) = color;
        }
    }
    return picture;
}

// GoogleTest builds a new fixture, and so a new scene, for each test and API; scissor, mode and
// clip region don't carry over.
class ClipAndClearTest : public ::testing::TestWithParam<Api> {
protected:
    /// The rectangle's edges pass through pixel centres, of which the left and top ones count.
    static constexpr Rect4f kRectangle{10, 20, 30, 40};
    // The comparisons are half open in opposite senses because y points up: x runs from 10 to 29
    // and y from 21 to 40, 400 pixels in all.
    static bool InRectangle(int x, int y) { return x >= 10 && x < 30 && y > 20 && y <= 40; }

    void FloodWhite(float depth) {
        // One triangle covers the whole scene: its long side lies on x + y = 290, well past the
        // far corner, where the sum is below 160.
        const ZT_Point everything[] = {{-10, -10}, {300, -10}, {-10, 300}};
        HQBasicPolytriangle(scene, {}, 3, everything, depth);
    }

    void Clear(BGTarget* target, BGZBuffer* zBuffer, HQClearMask mask, std::span<const Rect4f> rectangles,
               float depth = 1) {
        scene.Renderers().Find<HQUniqueRenderer>()->ClearRegion(target, zBuffer, mask, kRedColor, depth, rectangles,
                                                                scene.Table());
    }

    HQScene scene{GetParam(), kWidth, kHeight, HQLevel::Basic};
};
INSTANTIATE_ON_EVERY_API(ClipAndClearTest);

TEST_P(ClipAndClearTest, AConcaveRegionClipsWithinTheScissorButIsMaskedWhole) {
    std::vector<ZT_Point> letterU;
    AddBox(letterU, 10, 10, 19, 49);
    AddBox(letterU, 20, 10, 59, 19);
    AddBox(letterU, 60, 10, 69, 49);
    const auto inU = [](int x, int y) {
        return x >= 10 && x < 70 && y >= 10 && y < 50 && (x < 20 || x >= 60 || y < 20);
    };

    scene.SetScissor({15, 20, 65, 48});
    scene.SetClipRegion(letterU);
    EXPECT_EQ(scene.Read().Count(kBlack), kWidth * kHeight) << "the mask itself leaves the colours alone";

    scene.SetMode(kClipped);
    FloodWhite(0.75f);
    // The scissor counts rows from the top, so its rows 20 to 47 are y = 59 - 47 = 12 to y = 59 -
    // 20 = 39 here.
    EXPECT_EQ(CountDifferences(
                  scene.Read(),
                  Painted(kWhite, [&](int x, int y) { return inU(x, y) && x >= 15 && x < 65 && y >= 12 && y < 40; })),
              0);

    // The region is not set again: the whole U can appear only if the mask was written beyond the
    // scissor in force at the time. Each flood is also nearer than the last, so depth doesn't hold
    // it back.
    scene.SetScissor({0, 0, kWidth, kHeight});
    FloodWhite(0.5f);
    EXPECT_EQ(CountDifferences(scene.Read(), Painted(kWhite, inU)), 0);

    scene.SetMode({});
    FloodWhite(0.25f);
    EXPECT_EQ(scene.Read().Count(kWhite), kWidth * kHeight);
}

TEST_P(ClipAndClearTest, ARegionOfTwoBatchesReachesBothTheStencilAndTheClipTexture) {
    const auto onCheckerboard = [](int x, int y) { return (x + y) % 2 == 0; };
    std::vector<ZT_Point> corners;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        if (const int x = i % kWidth, y = i / kWidth; onCheckerboard(x, y))
            AddBox(corners, x, y, x, y);
    }
    // 3,000 boxes of six corners make 18,000; unless that exceeds the capacity, the region would
    // not need a second batch.
    ASSERT_GT(corners.size(), HQUniqueRenderer::kStreamCapacity);

    const auto clipTexture = MakeRef<BGTextureTarget>(&scene.Device());
    ASSERT_TRUE(clipTexture->Create(kWidth, kHeight, BGPixelFormat::R8G8B8A8Unorm));
    scene.Device().ClearTarget(clipTexture->Target(), {});
    // This has to come before `SetClipRegion`, since the texture is read straight after that call.
    scene.Renderers().SetStencilTarget(clipTexture->Target());
    scene.SetClipRegion(corners);
    EXPECT_EQ(CountDifferences(scene.Read(*clipTexture->Target()), Painted(kRed, onCheckerboard)), 0);

    scene.SetMode(kClipped);
    FloodWhite(0.5f);
    EXPECT_EQ(CountDifferences(scene.Read(), Painted(kWhite, onCheckerboard)), 0);
}

TEST_P(ClipAndClearTest, ClearsTheColourOfRectanglesOrOfEverything) {
    scene.SetScissor({0, 0, 1, 1});
    // The scissor of one pixel must not limit the clear: all 400 pixels are expected in red.
    Clear(scene.Target(), nullptr, HQClearBit::Color, {&kRectangle, 1});
    EXPECT_EQ(CountDifferences(scene.Read(), Painted(kRed, InRectangle)), 0);

    scene.Clear();
    const Rect4f two[] = {{0, 0, 10, 10}, {50, 30, 55, 50}};
    Clear(scene.Target(), nullptr, HQClearBit::Color, two);
    // 10 x 10 pixels and 5 x 20 pixels, 100 each.
    EXPECT_EQ(scene.Read().Count(kRed), 200);

    scene.Clear();
    // One rectangle over the capacity clears nothing at all, not even the part that would fit.
    Clear(scene.Target(), nullptr, HQClearBit::Color, std::vector(HQUniqueRenderer::kStreamCapacity + 1, kRectangle));
    EXPECT_EQ(scene.Read().Count(kRed), 0);

    // An empty list of rectangles means the whole target.
    Clear(scene.Target(), nullptr, HQClearBit::Color, {});
    EXPECT_EQ(scene.Read().Count(kRed), kWidth * kHeight);
}

TEST_P(ClipAndClearTest, ClearsOnlyTheDepthAndStencilThatAreAskedFor) {
    struct Case {
        HQClearMask mask;
        BGTarget* target;
        bool opensDepth;
        bool opensStencil;
    };
    const Case cases[] = {
        {{}, scene.Target(), false, false},
        {HQClearBit::Depth, scene.Target(), true, false},
        {HQClearBit::Stencil, scene.Target(), false, true},
        {HQClearBit::Depth | HQClearBit::Stencil, scene.Target(), true, true},
        {HQClearBit::Depth | HQClearBit::Stencil, nullptr, true, true},
    };
    const Picture opened = Painted(kWhite, InRectangle);
    const Picture closed(kWidth, kHeight, kBlack);
    uint32_t& reference = scene.Table().Get<BGVaringStates>(VaringStatesName())->stencilReference;

    for (const auto& [mask, target, opensDepth, opensStencil] : cases) {
        for (const bool probeStencil : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mask " << mask.Value() << ", stencil " << probeStencil);
            scene.Clear();
            // Depth 0.25 and stencil 1 shut out both probes until a clear opens the rectangle.
            scene.Device().ClearZBuffer(scene.ZBuffer(), 0.25f, 1, BGClearFlag::Depth | BGClearFlag::Stencil);
            reference = 7;
            Clear(target, scene.ZBuffer(), mask, {&kRectangle, 1}, 0.75f);
            // The clear must leave the caller's stencil reference as it was; the exchange checks
            // that and sets 0 for the flood that follows.
            EXPECT_EQ(std::exchange(reference, 0), 7u);

            scene.SetMode(probeStencil ? kClipped : RenderMode{});
            // At 0.125 the flood is in front of both 0.25 and 0.75, so the stencil alone decides.
            // At 0.5 it is behind 0.25 but in front of 0.75, so it shows just where the depth was
            // cleared.
            FloodWhite(probeStencil ? 0.125f : 0.5f);
            EXPECT_EQ(CountDifferences(scene.Read(), (probeStencil ? opensStencil : opensDepth) ? opened : closed), 0);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
