// Render buffers drawn into the incremental layer and merged into the picture, in every order of plain and incremental
// draws of one buffer, which keeps its own GPU copy from its first draw on, and after the window's clear of the layer.
#include <zarvo/camera.h>
#include <zarvo/geometry3d.h>

#include <algorithm>
#include <bit>
#include <format>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "device_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class IncrementalRenderBuffers : public Device3DTest {
protected:
    /// Opens a view at `level` (in Quib mode or not, where `quibMode` is given) whose incremental layer is merged
    /// opaque and unblended, into `opened`.
    void OpenMerging(Level level, std::optional<bool> quibMode, View3D*& opened) {
        View3D& view = Open();
        ZT_Device_Data* device = &view.Device();
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        if (quibMode)
            view.Get(Options::SetQuibMode)(*quibMode, device);
        ASSERT_TRUE(view.Establish());
        const float noBlend[4] = {};
        view.Get(Options::SetIncrementalOpacity)(device, 1.0f);
        view.Get(Options::SetIncrementalBlendColor)(device, noBlend);
        opened = &view;
    }
};
INSTANTIATE_ON_EVERY_SETUP(IncrementalRenderBuffers);

constexpr uint32_t kWindow = 0xFF202020;
constexpr uint32_t kOneColor = 0xFF2080E0;
constexpr uint32_t kPointColors[] = {0xFFE04020, 0xFF20E040, 0xFF4020E0};
constexpr int kPointColumns[] = {10, 20, 30};
/// World y of the points, and so their host row; device row 47 - 10.
constexpr int kPointRow = 10;

/// One unit a pixel across a view of 60 x 40 in the window's lower left, seen from the front: world (x, y) lies at the
/// centre of host pixel (x, y). The view is smaller than the window, so a draw under the whole window's viewport lands
/// elsewhere. With `depthTest`, what it draws is tested against the depths drawn before.
ZT_Rendition CameraView(const View3D& view, bool depthTest = false) {
    ZT_Rendition rendition = view.ViewOf(view.Bounds(), kWindow);
    rendition.set_view_rectangle({0, 59, 0, 39});
    rendition.set_camera(ZT_Camera({.position = {29.5, 19.5, 10},
                                    .target = {29.5, 19.5, 0},
                                    .field_width = 60,
                                    .field_height = 40,
                                    .projection = 1},
                                   ZT_Precision::Double));
    if (depthTest)
        rendition.set_depth_test(true);
    return rendition;
}

/// Three points in a row, drawn unlit by the programs that write their depths into the layer: in the buffer's one
/// colour, or in a colour each.
ZT_RenderBuffer ThreePoints(bool oneColor) {
    std::vector<float> vertices;
    for (int point = 0; point < 3; ++point) {
        vertices.insert(vertices.end(), {float(kPointColumns[point]), float(kPointRow), 0});
        if (!oneColor)
            vertices.push_back(std::bit_cast<float>(kPointColors[point]));
    }
    auto* data =
        new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, oneColor ? 0 : ZT_Render_Buffer_Flag::Color, vertices);
    if (oneColor)
        data->set_color(ZT_RGB32::from_argb(kOneColor), true);
    data->set_shading(true);
    return ZT_RenderBuffer(data);
}

Picture Expected(bool points, bool oneColor) {
    Picture expected(64, 48, kWindow);
    if (points) {
        for (int point = 0; point < 3; ++point)
            expected.At(kPointColumns[point], 47 - kPointRow) = oneColor ? kOneColor : kPointColors[point];
    }
    return expected;
}

enum class Step { Plainly, Incrementally };

struct Order {
    const char* name;
    /// The draws of each picture before the one that merges the layer.
    std::vector<std::vector<Step>> pictures;
};

// A host draws the buffer in the same rendition each time, and the driver its GPU copy. The layer shows nothing until
// it is merged, at opacity 1 and a blend colour of no weight: then exactly the points, where a plain draw puts them.
TEST_P(IncrementalRenderBuffers, MergeThePointsWhereAPlainDrawPutsThemWhateverWasDrawnBefore) {
    using enum Step;
    const Order orders[] = {
        {"incrementally", {{Incrementally}}},
        // The copy was made, and its material readied, outside incremental drawing.
        {"plainly, then incrementally in a later picture", {{Plainly}, {Incrementally}}},
        // The layer's targets are bound under a camera view that is already applied.
        {"plainly, then incrementally", {{Plainly, Incrementally}}},
        // And the screen's targets bound again under it.
        {"incrementally, then plainly", {{Incrementally, Plainly}}},
    };
    for (const bool oneColor : {true, false}) {
        for (const Order& order : orders) {
            for (const Level level : kLevels) {
                const std::string label =
                    std::format("{}, {}, {}", oneColor ? "one colour" : "a colour each", order.name, NameOf(level));
                SCOPED_TRACE(label);
                View3D* opened = nullptr;
                ASSERT_NO_FATAL_FAILURE(OpenMerging(level, std::nullopt, opened));
                View3D& view = *opened;
                ZT_Device_Data* device = &view.Device();
                const ZT_RenderBuffer buffer = ThreePoints(oneColor);
                const ZT_Rendition camera = CameraView(view);

                for (const std::vector<Step>& steps : order.pictures) {
                    view.Begin(kWindow);
                    bool plainly = false;
                    for (const Step step : steps) {
                        const bool incrementally = step == Incrementally;
                        plainly = plainly || !incrementally;
                        view.Get(Options::SetDrawingIncrementally)(device, incrementally);
                        ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, camera, buffer));
                        view.Get(Options::SetDrawingIncrementally)(device, false);
                    }
                    view.EndAndShow();
                    EXPECT_TRUE(SamePicture(view.Read(), Expected(plainly, oneColor))) << "before the merge";
                }
                view.Begin(kWindow);
                view.Get(Options::DrawIncrementalData)(device, view.ViewOf(view.Bounds(), kWindow));
                view.EndAndShow();
                const Picture merged = view.Read();
                std::string file = label;
                std::erase(file, ',');
                std::ranges::replace(file, ' ', '_');
                KeepPicture(merged, file);
                EXPECT_TRUE(SamePicture(merged, Expected(true, oneColor))) << "merged";
                Close(view);
            }
        }
    }
}

// A host that leaves drawing incrementally on into its next picture has the window and background actions clear the
// layer, which is bound, and not the picture. That clear empties the layer: the merge takes nothing from it, whatever
// the window's colour, and shows the picture of before with what was drawn into the layer since, where the picture's
// depths have nothing nearer. Outside Quib mode a clear of the whole layer also leaves nothing to merge until drawing
// incrementally starts again.
TEST_P(IncrementalRenderBuffers, AWindowClearWhileDrawingIncrementallyEmptiesTheLayerWhateverItsColour) {
    // The red of the first is a near depth, that of the second the far one.
    constexpr uint32_t kWindowColors[] = {0xFF4060A0, 0xFFFF8040};
    /// World y of the points drawn into the layer in front of nothing; more lie behind the earlier picture's points.
    constexpr int kLayerRow = 20;
    constexpr float kBehind = -2;
    /// The part of the window cleared when not all of it is: the points drawn into the layer lie inside it.
    constexpr ZT_Int_Rectangle kPart{0, 39, 0, 29};
    for (const uint32_t windowColor : kWindowColors) {
        for (const bool wholeWindow : {true, false}) {
            for (const bool quibMode : {false, true}) {
                for (const Level level : kLevels) {
                    SCOPED_TRACE(std::format("window {:08X}, {}, Quib mode {}, {}", windowColor,
                                             wholeWindow ? "whole" : "a part", quibMode ? "on" : "off", NameOf(level)));
                    View3D* opened = nullptr;
                    ASSERT_NO_FATAL_FAILURE(OpenMerging(level, quibMode, opened));
                    View3D& view = *opened;
                    ZT_Device_Data* device = &view.Device();
                    const ZT_Rendition camera = CameraView(view, true);

                    const ZT_RenderBuffer plain = ThreePoints(false);
                    view.Begin(kWindow);
                    ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, camera, plain));
                    view.EndAndShow();

                    view.Get(Options::SetDrawingIncrementally)(device, true);
                    view->begin_picture_all();
                    view.Clear(wholeWindow ? view.Bounds() : kPart, windowColor);
                    std::vector<float> layerPoints;
                    for (const int column : kPointColumns) {
                        layerPoints.insert(layerPoints.end(), {float(column), float(kLayerRow), 0});
                        layerPoints.insert(layerPoints.end(), {float(column), float(kPointRow), kBehind});
                    }
                    auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, 0, layerPoints);
                    data->set_color(ZT_RGB32::from_argb(kOneColor), true);
                    data->set_shading(true);
                    ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, camera, ZT_RenderBuffer(data)));
                    view.Get(Options::SetDrawingIncrementally)(device, false);
                    view.Get(Options::DrawIncrementalData)(device, view.ViewOf(view.Bounds(), kWindow));
                    view.EndAndShow();

                    Picture expected = Expected(true, false);
                    if (!wholeWindow || quibMode) {
                        for (const int column : kPointColumns)
                            expected.At(column, 47 - kLayerRow) = kOneColor;
                    }
                    const Picture merged = view.Read();
                    KeepPicture(merged, std::format("{:08X}_{}_{}_{}", windowColor, wholeWindow ? "whole" : "part",
                                                    quibMode ? "quib" : "plain", NameOf(level)));
                    EXPECT_TRUE(SamePicture(merged, expected));
                    Close(view);
                }
            }
        }
    }
}

// A window with a clip region is painted through the 2D pipeline, which draws into the screen's targets even while the
// layer is bound: the depth of that paint is cleared there too, and the layer is merged over it.
TEST_P(IncrementalRenderBuffers, AWindowFilledInAClipRegionWhileDrawingIncrementallyLeavesTheLayerInFront) {
    constexpr uint32_t kFill = 0xFF4060A0;
    constexpr ZT_Int_Rectangle kRegion{0, 40, 0, 30};
    for (const bool quibMode : {false, true}) {
        for (const Level level : kLevels) {
            SCOPED_TRACE(std::format("Quib mode {}, {}", quibMode ? "on" : "off", NameOf(level)));
            View3D* opened = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenMerging(level, quibMode, opened));
            View3D& view = *opened;
            ZT_Device_Data* device = &view.Device();
            const ZT_Rendition camera = CameraView(view, true);

            view.Begin(kWindow);
            view.EndAndShow();
            view.Get(Options::SetDrawingIncrementally)(device, true);
            view->begin_picture_all();
            ZT_Rendition clipped = view.ViewOf(view.Bounds(), kFill);
            clipped.set_complex_clip(ZT_Contour_Set({{{kRegion.left - 0.5f, kRegion.bottom - 0.5f},
                                                      {kRegion.right + 0.5f, kRegion.bottom - 0.5f},
                                                      {kRegion.right + 0.5f, kRegion.top + 0.5f},
                                                      {kRegion.left - 0.5f, kRegion.top + 0.5f}}}));
            view->draw(ZT_Actions::Window, clipped);
            ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, camera, ThreePoints(true)));
            view.Get(Options::SetDrawingIncrementally)(device, false);
            view.Get(Options::DrawIncrementalData)(device, view.ViewOf(view.Bounds(), kWindow));
            view.EndAndShow();

            Picture expected(64, 48, kWindow);
            Fill(expected, kRegion, kFill);
            for (const int column : kPointColumns)
                expected.At(column, 47 - kPointRow) = kOneColor;
            const Picture merged = view.Read();
            KeepPicture(merged, std::format("{}_{}", quibMode ? "quib" : "plain", NameOf(level)));
            EXPECT_TRUE(SamePicture(merged, expected));
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
