// Per-pixel transparency: the append, the resolve and the manager's resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "base/standard_draw_table.h"
#include "hq2d/builders.h"
#include "hq2d/renderers/triangle_renderer.h"
#include "hq2d/submit.h"
#include "support/colors.h"
#include "support/filled_shapes.h"
#include "support/transparency_sections.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using Engine::BGPixelFormat;
using Host::ColorDistance;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr PixelRange kWholeScreen{0, 0, kWidth - 1, kHeight - 1};
constexpr uint32_t kHalfRed = 0x80FF0000;
constexpr uint32_t kHalfRedOnWhite = 0xFFFF7F7F;

/// Red, then green, then blue, each at alpha 128, make (63, 95, 160) on white.
constexpr std::array<uint32_t, 3> kLayers = {kHalfRed, 0x8000FF00, 0x800000FF};
constexpr uint32_t kLayersOnWhite = 0xFF3F5FA0;

/// The ways in which a test covers one pixel.
enum class Family {
    FlatTriangle,
    GouraudStrip,
    TexturedStrip,
    HighlightedStrip,
    Dot,
    GlowDot,
    WideLine,
    WideArc,
    kCount
};
constexpr int kFamilies = static_cast<int>(Family::kCount);

ZT_Rendition WideStroke(uint32_t color) {
    ZT_Rendition rendition;
    rendition.set_color(ZT_RGB32::from_argb(color));
    rendition.set_transparency(true);
    rendition.set_line_weight(3);
    return rendition;
}

class TransparencyTest : public ::testing::TestWithParam<Api> {
protected:
    void Fill(PixelRange range, uint32_t color, float depth) {
        HQSubmitPolytriangle(set, 4, StripAround(range).data(), color, {.key = HQDrawKey::Of(depth, false)});
    }
    void Fill(PixelRange range, uint32_t color) { Fill(range, color, scene.NextDepth()); }

    void Cover(Family family, int x, int y, uint32_t color, float depth) {
        const HQDrawKey key = HQDrawKey::Of(depth, false);
        const ZT_Point center{float(x), float(y)};
        const auto box = StripAround({x, y, x, y});
        switch (family) {
            case Family::FlatTriangle: {
                const ZT_Point corners[] = {{x - 0.5f, y - 0.5f}, {x + 0.5f, y - 0.5f}, {float(x), y + 0.5f}};
                return HQSubmitSingleTriangle(set, corners, color, {.key = key});
            }
            case Family::GouraudStrip: {
                const std::vector colors(4, ZT_RGB32::from_argb(color));
                return HQSubmitPolyGouraudTriangle(set, box.data(), colors.data(), 4, {.key = key});
            }
            case Family::TexturedStrip: {
                HQImageSize size;
                ASSERT_TRUE(set.Find<HQTriangleRenderer>()->UploadImage(&color, 1, 1, 4, size, nullptr, scene.Table()));
                const std::vector uvs(4, ZT_Parameter{0.5f, 0.5f});
                const HQTexturedProps props{.alphaEnabled = true};
                HQSubmitPolyTexturedTriangle(set, box.data(), kWhite, 4, uvs.data(), {.key = key}, &props);
                return scene.Flush();
            }
            case Family::HighlightedStrip:
                return HQSubmitPolytriangle(set, 4, box.data(), color, {.key = key, .highlighted = true});
            case Family::Dot: return HQSubmitSinglePoint(set, center, color, {.key = key});
            case Family::GlowDot: return HQSubmitSinglePoint(set, center, color, {.key = key, .glowColor = 0x00FFFFFF});
            case Family::WideLine: {
                const ZT_Point ends[] = {{x - 2.0f, float(y)}, {x + 2.0f, float(y)}};
                return HQBuildPolyline(scene, WideStroke(color), 2, ends, depth, StandardDrawTableOf<ZT_Space::kDC>());
            }
            case Family::WideArc:
                return HQBuildEllipticalArc(scene, WideStroke(color), ZT_Point{float(x), y - 4.0f}, ZT_Point{4, 4}, 1.0,
                                            2.1, 0.0, true, depth);
            case Family::kCount: FAIL();
        }
    }

    HQScene scene{GetParam(), kWidth, kHeight};
    HQRendererSet& set = scene.Renderers();
};
INSTANTIATE_ON_EVERY_API(TransparencyTest);

// Neighbouring draw-order depths differ by one unit in the last place, which every family must carry to its fragments.
TEST_P(TransparencyTest, LayersOfAnyFamiliesBlendByDepthInAnyOrderOfArrival) {
    TransparencySections sections(scene);
    const auto columnOf = [](int pair) { return 4 + pair % kFamilies * 8; };
    const auto rowOf = [](int pair) { return 3 + pair / kFamilies * 6; };
    std::array order = {0, 1, 2};
    do {
        sections.Begin();
        const std::array depths = {scene.NextDepth(), scene.NextDepth(), scene.NextDepth()};
        for (const int layer : order) {
            for (int pair = 0; pair < kFamilies * kFamilies; ++pair) {
                const std::array families = {pair % kFamilies, pair / kFamilies, (pair + 1) % kFamilies};
                Cover(Family(families[layer]), columnOf(pair), rowOf(pair), kLayers[layer], depths[layer]);
            }
            scene.Flush();
        }

        const Picture picture = sections.End();
        for (int pair = 0; pair < kFamilies * kFamilies; ++pair) {
            const uint32_t pixel = picture.AtDevice(columnOf(pair), rowOf(pair));
            EXPECT_LE(ColorDistance(pixel, kLayersOnWhite), 2) << "families " << pair << ": " << std::hex << pixel;
        }
    } while (std::ranges::next_permutation(order).found);
}

TEST_P(TransparencyTest, AClipRegionKeepsFragmentsOutOfTheLists) {
    TransparencySections sections(scene);
    sections.Begin(RenderMode(RenderMode::kClipped));
    constexpr PixelRange kRegion{10, 5, 29, 14};
    sections.SetClipRegion(TrianglesAround(kRegion));
    for (const uint32_t color : kLayers)
        Fill(kWholeScreen, color);

    Picture expected(kWidth, kHeight, kWhite);
    Paint(expected, kRegion, kLayersOnWhite);
    EXPECT_EQ(CountDifferences(sections.End(), expected, 2), 0);
    EXPECT_EQ(sections.Manager().ReadFragmentCount(), 3u * 20 * 10);
}

TEST_P(TransparencyTest, AlphaAndPassDecideBetweenDroppingListingAndWriting) {
    TransparencySections sections(scene);
    sections.Begin();
    Fill({0, 0, 0, 0}, 0x02000000);
    Fill({1, 0, 1, 0}, 0x03000000);
    Fill({2, 0, 2, 0}, 0xFC000000);
    Fill({3, 0, 3, 0}, 0xFD000000);
    HQSubmitSinglePoint(set, ZT_Point{4, 0}, 0x01102030, {.key = HQDrawKey::Of(0.75f, false), .opaque = true});

    const Picture picture = sections.End();
    EXPECT_EQ(sections.Manager().ReadFragmentCount(), 2u);
    EXPECT_EQ(picture.AtDevice(0, 0), kWhite);
    EXPECT_EQ(picture.AtDevice(1, 0), 0xFFFCFCFC);
    EXPECT_EQ(picture.AtDevice(2, 0), 0xFF030303);
    // What is written reaches the screen as it is, alpha included.
    EXPECT_EQ(picture.AtDevice(3, 0), 0xFD000000);
    EXPECT_EQ(picture.AtDevice(4, 0), 0x01102030u);
}

struct Fragment {
    uint32_t color;
    float depth;
};

/// The resolve in double precision, for fragments listed newest first over an opaque surface.
uint32_t Resolve(std::vector<Fragment> list, Fragment surface, const HQLineFading& fading) {
    const bool truncated = list.size() > 16;
    list.resize(std::min<size_t>(list.size(), 16));
    const double count = list.size();
    const double fade = fading.level == HQLineFading::kOff ? 1 : std::pow(std::abs(fading.power), count / fading.level);

    // The farthest of the four nearest stands for itself and for the shown fragments behind it, by their mean alpha.
    std::erase_if(list, [&](const Fragment& fragment) { return fragment.depth >= surface.depth; });
    std::ranges::stable_sort(list, {}, &Fragment::depth);
    const double shown = list.size();
    double meanAlpha = 0;
    for (const Fragment& fragment : list)
        meanAlpha += Host::Alpha(fragment.color) / 255.0 / shown;

    uint32_t result = 0xFF000000;
    for (const int shift : {0, 8, 16}) {
        double channel = surface.color >> shift & 0xFF;
        for (int rank = std::min<int>(list.size(), 4) - 1; rank >= 0; --rank) {
            double opacity = Host::Alpha(list[rank].color) / 255.0 * (rank == 0 ? 1 : fade);
            if (rank == 3 && (truncated || shown > 4))
                opacity = 1 - std::pow(1 - meanAlpha * fade, truncated ? 16 : shown - 3);
            channel = std::lerp(channel, double(list[rank].color >> shift & 0xFF), opacity);
        }
        result |= uint32_t(std::lround(channel)) << shift;
    }
    return result;
}

// Row y holds lists of y / 2 fragments at a few depths, so that ties are common. In the right half an opaque surface
// lies among them.
TEST_P(TransparencyTest, DeepListsResolveLikeTheReference) {
    TransparencySections sections(scene);
    std::mt19937 random(1);
    for (const HQLineFading fading : {HQLineFading{}, HQLineFading{.level = 4, .power = -0.6f}}) {
        sections.Manager().LineFading() = fading;
        sections.Begin();

        std::vector<std::vector<Fragment>> lists(kWidth * kHeight);
        for (int layer = 0; layer < kHeight / 2; ++layer) {
            for (int pixel = 2 * (layer + 1) * kWidth; pixel < kWidth * kHeight; ++pixel) {
                const Fragment fragment{uint32_t((3 + random() % 120) << 24 | random() % 0x1000000),
                                        0.5f + random() % 16 / 32.0f};
                Cover(Family::Dot, pixel % kWidth, pixel / kWidth, fragment.color, fragment.depth);
                lists[pixel].insert(lists[pixel].begin(), fragment);
            }
            // Within a draw, fragments are appended in no particular order.
            scene.Flush();
        }
        constexpr Fragment kSurface{kBlue, 0.75f};
        Fill({kWidth / 2, 0, kWidth - 1, kHeight - 1}, kSurface.color, kSurface.depth);

        Picture expected(kWidth, kHeight);
        for (int pixel = 0; pixel < kWidth * kHeight; ++pixel) {
            const int x = pixel % kWidth;
            const int y = pixel / kWidth;
            const Fragment surface = x < kWidth / 2 ? Fragment{kWhite, 1} : kSurface;
            Paint(expected, {x, y, x, y}, Resolve(lists[pixel], surface, fading));
        }
        EXPECT_EQ(CountDifferences(sections.End(), expected, 1), 0) << "fading level " << fading.level;
    }
}

TEST_P(TransparencyTest, TheResolveChangesOnlyWhatWasDrawnInsideTheDirtyBox) {
    struct Case {
        Rect4f dirtyBox;
        PixelRange changed;
    };
    constexpr PixelRange kDrawn{2, 0, kWidth - 1, kHeight - 1};
    constexpr PixelRange kNothing{0, 0, -1, -1};
    constexpr Case kCases[] = {
        {{10, 5, 20.9f, 15.9f}, {10, 5, 20, 15}},
        {{0, 0, kWidth, kHeight}, kDrawn},
        {{-1e20f, -1e20f, 1e20f, 1e20f}, kDrawn},
        {{0, kHeight + 5, kWidth, kHeight + 9}, kNothing},
        {Rect4f{}, kNothing},
    };

    TransparencySections sections(scene);
    for (const Case& test : kCases) {
        sections.Begin();
        scene.Clear(kBlue);
        sections.Screen().dirtyBox = test.dirtyBox;
        Fill(kDrawn, kHalfRed);

        Picture expected(kWidth, kHeight, kBlue);
        Paint(expected, test.changed, kHalfRedOnWhite);
        EXPECT_EQ(CountDifferences(sections.End(), expected, 1), 0) << "case " << &test - kCases;
    }
}

// The driver puts a copied image back into the screen when the section begins, and the screen may take more before
// the section ends: where no fragment lies over the copy, the resolve leaves the screen as it is.
TEST_P(TransparencyTest, ACopiedImageLiesBehindEverythingAndLeavesTheScreenWhereNothingCoversIt) {
    TransparencySections sections(scene);
    sections.Begin();
    const _ScreenTargets& screen = sections.Screen();
    scene.Device().ClearTarget(screen.colorTarget->Target(), {0, 0, 1, 1});
    ASSERT_TRUE(
        scene.Device().CopyTexture(screen.depthTarget->Target(), 0, screen.depthTexture, 0, {}, {20, kHeight, 1}));
    Fill({10, 0, 19, 9}, kHalfRed);

    Picture expected(kWidth, kHeight, kWhite);
    Paint(expected, {10, 0, 19, 9}, 0xFF80007F);
    EXPECT_EQ(CountDifferences(sections.End(), expected, 1), 0);
}

TEST_P(TransparencyTest, AViewportSmallerThanTheScreenFindsItsLists) {
    TransparencySections sections(scene);
    HQContext& context = scene.Context();
    context.tracked.viewport.Set({20, 8, 52, 40});
    context.values.screenSize = {32, 32};
    context.values.inverseScreenSize = {1 / 32.0f, 1 / 32.0f};
    sections.Begin();
    Fill({2, 3, 11, 7}, kHalfRed);

    Picture expected(kWidth, kHeight, kWhite);
    Paint(expected, {22, 11, 31, 15}, kHalfRedOnWhite);
    EXPECT_EQ(CountDifferences(sections.End(), expected, 1), 0);
}

// Every section draws on a pixel of its own, so each stamp comes back to a header that it once wrote.
TEST_P(TransparencyTest, StaleListsNeverShowWhenTheStampWraps) {
    TransparencySections sections(scene);
    for (int section = 0; section < 200; ++section) {
        EXPECT_EQ(sections.Manager().FrameStamp(), (63u + section) % 64);
        // An end without a beginning, just when the headers are due to be cleared.
        if (section == 128) {
            sections.End();
            continue;
        }

        const PixelRange pixel{section % kWidth, section / kWidth, section % kWidth, section / kWidth};
        sections.Begin();
        Fill(pixel, kHalfRed);
        Picture expected(kWidth, kHeight, kWhite);
        Paint(expected, pixel, kHalfRedOnWhite);
        ASSERT_EQ(CountDifferences(sections.End(), expected, 1), 0) << "section " << section;
    }
}

TEST_P(TransparencyTest, OverflowDropsFragmentsButCountsThemAndCorruptsNothing) {
    // Counter values 0 to 3976 are linked: the first layer, and 905 pixels of the second.
    constexpr int kPixels = kWidth * kHeight;
    constexpr int kSecondLayerPixels = 3977 - kPixels;
    TransparencySections sections(scene, 5000);
    sections.Begin();
    for (const uint32_t color : kLayers) {
        Fill(kWholeScreen, color);
        scene.Flush();
    }

    const Picture picture = sections.End();
    const auto countNear = [&](uint32_t color) {
        return std::ranges::count_if(picture.Pixels(),
                                     [=](uint32_t pixel) { return ColorDistance(pixel, color) <= 1; });
    };
    EXPECT_EQ(countNear(0xFF7FBF3F), kSecondLayerPixels);
    EXPECT_EQ(countNear(kHalfRedOnWhite), kPixels - kSecondLayerPixels);
    EXPECT_EQ(sections.Manager().ReadFragmentCount(), 3u * kPixels);

    sections.Begin();
    Fill(kWholeScreen, kHalfRed);
    EXPECT_EQ(CountDifferences(sections.End(), Picture(kWidth, kHeight, kHalfRedOnWhite), 1), 0);
    EXPECT_EQ(sections.Manager().ReadFragmentCount(), uint32_t{kPixels});
}

TEST_P(TransparencyTest, SharedTargetsOnlyGrowAndRecordsKeepTheirs) {
    HQLinkedListOITManager& manager = *set.TransparencyManager();
    const auto prepare = [&](ScreenKey key, uint32_t width, uint32_t height) {
        return manager.PrepareScreenTargets(key, width, height, BGPixelFormat::R8G8B8A8Unorm,
                                            BGPixelFormat::D24UnormS8Uint);
    };
    const auto sizeOf = [&](ScreenKey key) {
        const auto& desc = *manager.GetScreenTargets(key).colorTarget->Target()->Desc();
        return std::pair(desc.width, desc.height);
    };

    ASSERT_TRUE(prepare(1, 80, 60) && prepare(2, 64, 48));
    EXPECT_EQ(manager.GetScreenTargets(1).colorTarget.Get(), manager.GetScreenTargets(2).colorTarget.Get());
    ASSERT_TRUE(prepare(2, 102, 50));
    EXPECT_EQ(sizeOf(2), std::pair(102u, 60u));
    EXPECT_EQ(sizeOf(1), std::pair(80u, 60u));

    // A screen too large for the device must not keep the others from being prepared.
    EXPECT_FALSE(prepare(3, 1 << 20, 10));
    EXPECT_TRUE(prepare(1, 80, 60));
}

// A larger screen, another driver's or this one's before a resize, leaves the shared targets larger than the screen.
// The section's depth test must hold there too: a flush draws its batches in an order of its own, and only the depth
// keeps a nearer opaque surface in front of a farther one drawn after it.
TEST_P(TransparencyTest, OpaqueSurfacesKeepTheirDepthOrderInTargetsLargerThanTheScreen) {
    constexpr ScreenKey kLargerScreen = 8;
    ASSERT_TRUE(set.TransparencyManager()->PrepareScreenTargets(
        kLargerScreen, kWidth + 16, kHeight + 12, BGPixelFormat::R8G8B8A8Unorm, BGPixelFormat::D24UnormS8Uint));
    TransparencySections sections(scene);
    ASSERT_GT(sections.Screen().colorTarget->Target()->Desc()->height, uint32_t{kHeight});

    sections.Begin();
    const float farther = scene.NextDepth();
    const float nearer = scene.NextDepth();
    constexpr PixelRange kSquare{10, 10, 29, 29};
    Fill(kSquare, kRed, nearer);
    Fill(kSquare, kBlue, farther);

    Picture expected(kWidth, kHeight, kWhite);
    Paint(expected, kSquare, kRed);
    EXPECT_EQ(CountDifferences(sections.End(), expected), 0);
}

// Asked before the first section that clears it, a new counter must count nothing: "RequireRedrawScreen" reads it, and
// a count above the capacity switches the whole process to its transparency fallback for good. Memory that the lists
// filled, or that headers filled with ones, comes back to new buffers.
TEST_P(TransparencyTest, NewFragmentBuffersCountNoFragmentsWhateverTheirMemoryHeldBefore) {
    TransparencySections sections(scene, 1 << 12);
    HQLinkedListOITManager& manager = sections.Manager();
    for (int round = 0; round < 4; ++round) {
        sections.Begin();
        Fill(kWholeScreen, kHalfRed);
        sections.End();
        ASSERT_TRUE(manager.CreateHeaderBuffer(kWidth * kHeight));
        ASSERT_TRUE(manager.CreateFragmentBuffers(1 << 12));
        EXPECT_EQ(manager.ReadFragmentCount(), 0u) << "round " << round;
    }
}

TEST_P(TransparencyTest, AScreenThatWasNeverPreparedDrawsNothing) {
    HQLinkedListOITManager& manager = *set.TransparencyManager();
    EXPECT_EQ(manager.ReadFragmentCount(), 0u);

    manager.ClearSection(1);
    manager.OpenSection(1);
    manager.ClearScreenTarget(1);
    manager.ResolveScreen(1, scene.Target(), scene.ZBuffer());
    EXPECT_EQ(scene.Read().Count(HQScene::kBlack), kWidth * kHeight);
    EXPECT_EQ(manager.FrameStamp(), 0u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
