// Render buffers drawn into the incremental layer and merged into the picture, in every order of plain and incremental
// draws of one buffer, which keeps its own GPU copy from its first draw on.
#include <zarvo/camera.h>
#include <zarvo/geometry3d.h>

#include <algorithm>
#include <bit>
#include <format>
#include <initializer_list>
#include <string>
#include <vector>

#include "device_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using IncrementalRenderBuffers = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(IncrementalRenderBuffers);

constexpr uint32_t kWindow = 0xFF202020;
constexpr uint32_t kOneColor = 0xFF2080E0;
constexpr uint32_t kPointColors[] = {0xFFE04020, 0xFF20E040, 0xFF4020E0};
constexpr int kPointColumns[] = {10, 20, 30};
/// World y of the points, and so their host row; device row 47 - 10.
constexpr int kPointRow = 10;

/// One unit a pixel across a view of 60 x 40 in the window's lower left, seen from the front: world (x, y) lies at the
/// centre of host pixel (x, y). The view is smaller than the window, so a draw under the whole window's viewport lands
/// elsewhere.
ZT_Rendition CameraView(const View3D& view) {
    ZT_Rendition rendition = view.ViewOf(view.Bounds(), kWindow);
    rendition.set_view_rectangle({0, 59, 0, 39});
    rendition.set_camera(ZT_Camera({.position = {29.5, 19.5, 10},
                                    .target = {29.5, 19.5, 0},
                                    .field_width = 60,
                                    .field_height = 40,
                                    .projection = 1},
                                   ZT_Precision::Double));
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
    const float noBlend[4] = {};
    for (const bool oneColor : {true, false}) {
        for (const Order& order : orders) {
            for (const Level level : kLevels) {
                const std::string label =
                    std::format("{}, {}, {}", oneColor ? "one colour" : "a colour each", order.name, NameOf(level));
                SCOPED_TRACE(label);
                View3D& view = Open();
                ZT_Device_Data* device = &view.Device();
                view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
                ASSERT_TRUE(view.Establish());
                view.Get(Options::SetIncrementalOpacity)(device, 1.0f);
                view.Get(Options::SetIncrementalBlendColor)(device, noBlend);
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

}  // namespace
}  // namespace Brivant::Graphics::Testing
