// The incremental layer: what the engine path draws while the host draws incrementally, kept apart from the picture
// and merged into it later with its depths, at the host's opacity and blend colour.
#include <gmock/gmock.h>
#include <pal/views.h>

#include <algorithm>
#include <vector>

#include "device3d/host_interface_3d.h"
#include "device3d/incremental_targets.h"
#include "driver/host_interface.h"
#include "effects/depth_merge_effect.h"
#include "effects/special_materials.h"
#include "effects/surfaces/surface_fixture.h"
#include "host/window.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kRed = 0xFFFF0000;

class IncrementalLayer : public SurfaceTest {
protected:
    template <class T>
    T& Option(VX_PointerOption<T> option) {
        return *option.In(Driver().current_options());
    }
    void SetOpacityAndBlend(float opacity, const float (&blend)[4]) {
        Option(Options::SetIncrementalOpacity)(&Driver(), opacity);
        Option(Options::SetIncrementalBlendColor)(&Driver(), blend);
    }
    std::vector<Picture> DrawClearAndMerge();
    ZT_Rendition WholeView() {
        ZT_Rendition view(Driver());
        view.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
        return view;
    }
    /// Clears a colour target made for the test straight on the engine's device, then binds the screen again.
    void Fill(const Ref<Devices::ATarget>& target, const Devices::Color& color) {
        Driver().DrawToTarget({&target, 1}, nullptr, /*keepContents=*/true);
        GetDrawThreadQueue().FlushDrawThread();
        Driver().EngineDevice()->Clear({.flags = static_cast<uint32_t>(Devices::EClear::Color), .color = color});
    }
};
INSTANTIATE_ON_EVERY_SETUP(IncrementalLayer);

TEST_P(IncrementalLayer, TheMergeWritesTheLayersDepthAndMovesItsColourTowardsTheBlendColour) {
    // A new material holds its first blend colour and opacity before any quad.
    VX_Material& material = *Driver().Material(MaterialKind::kDepthMerge);
    ASSERT_NE(dynamic_cast<VX_DepthMergeMaterial*>(&material), nullptr);
    EXPECT_THAT(Float4Of(material, L"BlendColor"), testing::ElementsAre(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(FloatOf(material, L"Opacity"), 0.5f);
    EXPECT_TRUE(material.Instance()->IsTransparent());
    Devices::IRenderEffect& effect = material.Instance()->Effect();
    EXPECT_EQ(effect.RequiredVertexFormat(nullptr, nullptr), effect.RequiredVertexFormat(material.Instance(), nullptr));

    // A layer of (0, 255, 0) at depth 0.25 everywhere, and a picture of blue.
    Begin();
    Option(Options::SetDrawingIncrementally)(&Driver(), true);
    ASSERT_NE(Driver().IncrementalTargets(), nullptr);
    Fill(Driver().IncrementalTargets()->Target(IncrementalSlot::kColor), {0, 1, 0, 1});
    Fill(Driver().IncrementalTargets()->Target(IncrementalSlot::kDepthValues), {0.25f, 0, 0, 0});
    Option(Options::SetDrawingIncrementally)(&Driver(), false);
    Driver().RedrawIncremental();
    Driver().ClearTargets(Devices::EClear::Color, {0, 0, 1, 1});
    // Nearer than the layer, in host pixels 60..79.
    depth = 0.1f;
    DrawRectangle(MaterialKind::kSimplePVC, 60, 79, 10, 39, ZT_RGB32::from_argb(0xFFFF00FF));
    Driver().flush(true);

    // The left half mixed halfway to red, alpha packed to 127 / 255; the right half not mixed.
    const auto merge = [&](ZT_Int_Rectangle window, const float(&blend)[4]) {
        SetOpacityAndBlend(0.75f, blend);
        ZT_Rendition view(Driver());
        view.set_window_rectangle(window);
        Option(Options::DrawIncrementalData)(&Driver(), view);
    };
    merge({0, 99, 0, kHeight - 1}, {1, 0, 0, 0.5f});
    merge({100, kWidth - 1, 0, kHeight - 1}, {1, 0, 0, 0});
    EXPECT_EQ(Float4Of(material, L"BlendColor")[3], 0.0f);
    EXPECT_EQ(FloatOf(material, L"Opacity"), 0.75f);
    EXPECT_EQ(SharedState().depthComparison, Devices::ECompare::LessEqual);
    EXPECT_EQ(SharedState().cullMode, Devices::ECullMode::None);

    // The merged depth is 0.25: a primitive at 0.2 lies over it, one at 0.3 under it.
    depth = 0.2f;
    DrawRectangle(MaterialKind::kSimplePVC, 120, 139, 10, 39, ZT_RGB32::from_argb(0xFFFFFF00));
    depth = 0.3f;
    DrawRectangle(MaterialKind::kSimplePVC, 160, 179, 10, 39, ZT_RGB32::from_argb(0xFFFFFF00));
    const Picture picture = EndAndRead();
    KeepPicture(picture, "depth_merge");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // a = 127 / 255: (a, 1 - a, 0) at 0.75 over blue.
    const double a = 127.0 / 255;
    EXPECT_TRUE(Near(At(picture, 30, 25), 0.75 * a * 255, 0.75 * (1 - a) * 255, 0.25 * 255));
    EXPECT_EQ(At(picture, 70, 25), 0xFFFF00FFu);
    EXPECT_TRUE(Near(At(picture, 110, 25), 0, 0.75 * 255, 0.25 * 255));
    EXPECT_EQ(At(picture, 130, 25), 0xFFFFFF00u);
    EXPECT_TRUE(Near(At(picture, 170, 25), 0, 0.75 * 255, 0.25 * 255));
}

/// Draws incrementally a green rectangle over the window at depth 0.5, clears window pixels 10..29 of rows 5..24 of
/// the layer in red, and merges it at opacity 1 and blend colour 0, with drawing incrementally switched off first
/// (in a later picture) or still on. Answers each merged picture.
std::vector<Picture> IncrementalLayer::DrawClearAndMerge() {
    std::vector<Picture> pictures;
    for (const bool stillOn : {false, true}) {
        Begin();
        Option(Options::SetDrawingIncrementally)(&Driver(), true);
        EXPECT_TRUE(Driver().HoldsIncrementalLayer());
        Driver().Surface().diffuse = {0.0f, 1.0f, 0.0f};
        Driver().Surface().opacity = 1;
        Driver().Material(MaterialKind::kSimple)->ClearPrepared();
        depth = 0.5f;
        DrawRectangle(MaterialKind::kSimple, -10, kWidth + 10, -10, kHeight + 10);
        ZT_Rendition red(Driver());
        red.set_color(ZT_RGB32::from_argb(kRed));
        Option(Options::ClearIncrementalRendering)(&Driver(), red, ZT_Int_Rectangle{10, 29, 5, 24});
        if (!stillOn) {
            Option(Options::SetDrawingIncrementally)(&Driver(), false);
            // Nothing of the layer is in the picture until it is merged.
            const Picture before = EndAndRead();
            EXPECT_EQ(before.Count(kWhite), before.Width() * before.Height());
            Begin();
        }
        const float none[4] = {};
        SetOpacityAndBlend(1, none);
        Option(Options::DrawIncrementalData)(&Driver(), WholeView());
        pictures.push_back(EndAndRead());
        KeepPicture(pictures.back(), stillOn ? "incremental_on" : "incremental_off");
        Option(Options::SetDrawingIncrementally)(&Driver(), false);
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    return pictures;
}

/// Green, with columns x0..x1 of device rows y0..y1 white.
Picture GreenWithWhite(int width, int height, int x0, int x1, int y0, int y1) {
    Picture expected(width, height, kGreen);
    for (int row = y0; row <= y1; ++row)
        for (int column = x0; column <= x1; ++column)
            expected.At(column, row) = kWhite;
    return expected;
}

TEST_P(IncrementalLayer, WhatIsDrawnIncrementallyIsMergedWhereItsRegionWasNotCleared) {
    // The cleared region, columns 10..29 of device rows 100 - 1 - 24 .. 100 - 1 - 5, holds the far depth and is not
    // merged; columns 9 and 30 are.
    const Picture expected = GreenWithWhite(kWidth, kHeight, 10, 29, 75, 94);
    for (const Picture& merged : DrawClearAndMerge())
        EXPECT_EQ(Host::CountDifferences(merged, expected), 0);
}

TEST_P(IncrementalLayer, ALayerThatIsEmptyOrClearedWholeMergesNothing) {
    // A layer just made holds nothing, whatever its new targets held.
    Begin();
    Option(Options::SetDrawingIncrementally)(&Driver(), true);
    Option(Options::SetDrawingIncrementally)(&Driver(), false);
    Option(Options::DrawIncrementalData)(&Driver(), WholeView());
    const Picture empty = EndAndRead();
    EXPECT_EQ(empty.Count(kWhite), kWidth * kHeight);

    // The window's clear, while the layer is bound, empties it.
    Begin();
    Option(Options::SetDrawingIncrementally)(&Driver(), true);
    depth = 0.5f;
    DrawRectangle(MaterialKind::kSimple, 0, 49, 0, 49);
    Driver().ClearTargets(Devices::EClear::Color | Devices::EClear::Depth, {1, 1, 1, 1});
    EXPECT_FALSE(Driver().HoldsIncrementalLayer());
    Option(Options::SetDrawingIncrementally)(&Driver(), false);
    Option(Options::DrawIncrementalData)(&Driver(), WholeView());
    const Picture cleared = EndAndRead();
    EXPECT_EQ(cleared.Count(kWhite), kWidth * kHeight);
}

TEST_P(IncrementalLayer, WhatTheTwoDimensionalPipelineDrawsGoesIntoThePictureAtOnce) {
    // In Quib mode with the draw-order byte set the 2D pipeline takes the host's lines, whose targets are the
    // picture's: the layer holds only what the engine path draws.
    static constexpr bool kDrawOrder = true;
    Driver().set_option("Use Draw Order Z Address", static_cast<const void*>(&kDrawOrder));
    Option(Options::SetQuibMode)(true, &Driver());
    ASSERT_EQ(static_cast<ZT_Device_Data&>(Driver()).establish_all(), kEstablished);
    Begin();
    Option(Options::SetDrawingIncrementally)(&Driver(), true);
    ZT_Rendition pen(Driver());
    pen.set_color(ZT_RGB32::from_argb(kRed));
    const ZT_Point line[] = {{20, 50.5f, 0}, {180, 50.5f, 0}};
    Driver().draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "line");
    Option(Options::SetDrawingIncrementally)(&Driver(), false);
    EXPECT_GT(picture.Count(kRed), 100);
}

/// The same driver in a window of twice the pixels a unit.
class ScaledIncrementalLayer : public IncrementalLayer {
protected:
    void SetUp() override {
        Vornhelm::Brivant::PAL::SetBackingScaleFactor(m_window.Handle(), 2);
        Driver().device_options().window_id = m_window.Handle();
        ASSERT_EQ(Driver().establish_all(), kEstablished);
    }

    Host::Window m_window{2 * kWidth, 2 * kHeight};
};
INSTANTIATE_ON_EVERY_SETUP(ScaledIncrementalLayer);

TEST_P(ScaledIncrementalLayer, TheRegionsAreInWindowUnits) {
    const Picture expected = GreenWithWhite(2 * kWidth, 2 * kHeight, 20, 59, 150, 189);
    for (const Picture& merged : DrawClearAndMerge()) {
        EXPECT_EQ(Host::CountDifferences(merged, expected), 0);
        EXPECT_EQ(merged.At(240, 180), kGreen);
    }
}

// The merge draws each pixel once in each of its passes: the split of a box by the boxes that depth clears covered
// tiles it, each pixel in one part, inside exactly where one of the boxes holds it.
TEST(IncrementalLayerSplit, TilesTheBoxAndPutsInsideWhatTheClearedBoxesHold) {
    const PixelBox box{2, 1, 22, 13};
    const std::vector<std::vector<PixelBox>> cases = {
        {},
        {{5, 4, 9, 8}},
        {{0, 0, 40, 40}},
        {{-5, -5, 3, 2}, {20, 10, 30, 30}},
        {{4, 2, 8, 12}, {14, 2, 18, 12}},
        {{4, 2, 12, 8}, {8, 5, 16, 11}},
        {{4, 2, 8, 6}, {8, 6, 12, 10}},
        {{3, 3, 20, 12}, {6, 5, 9, 7}},
        {{30, 30, 40, 40}},
    };
    for (const std::vector<PixelBox>& boxes : cases) {
        SCOPED_TRACE(testing::Message() << boxes.size() << " boxes, the first at "
                                        << (boxes.empty() ? 0 : boxes.front().left));
        const BoxSplit split = Split(box, boxes);
        for (int32_t y = box.top - 1; y <= box.bottom; ++y)
            for (int32_t x = box.left - 1; x <= box.right; ++x) {
                const auto holds = [&](const PixelBox& part) {
                    return x >= part.left && x < part.right && y >= part.top && y < part.bottom;
                };
                const auto count = [&](const std::vector<PixelBox>& parts) {
                    return std::ranges::count_if(parts, holds);
                };
                const bool inBox = holds(box);
                const bool cleared = inBox && std::ranges::any_of(boxes, holds);
                EXPECT_EQ(count(split.inside), cleared ? 1 : 0) << x << ", " << y;
                EXPECT_EQ(count(split.outside), inBox && !cleared ? 1 : 0) << x << ", " << y;
            }
    }
    EXPECT_TRUE(Split({4, 4, 4, 9}, std::vector<PixelBox>{{0, 0, 9, 9}}).inside.empty());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
