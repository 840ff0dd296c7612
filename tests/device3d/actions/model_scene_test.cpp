// The demo's model scene: the flange as a lit part cut open, with its bolts, a point cloud and the sheet's marks, all
// through the 3D device.
#include <cstdlib>
#include <string>

#include "actions_3d_fixture.h"
#include "scenes/scenes.h"
#include "scenes/sheet.h"

namespace Brivant::Graphics::Testing {
namespace {

using ModelScene3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ModelScene3D);

constexpr Level kEveryLevel[] = {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced};

/// Where the picture shows the face that the cutting plane lays open on the plate's right, well inside it.
constexpr int kCutFaceColumn = 400;
constexpr int kCutFaceRow = 360;
/// Where the rim's front would be, had the plane not taken the front half away.
constexpr int kCutAwayColumn = 230;
constexpr int kCutAwayRow = 420;

/// The cut face, 0xD9844A with no highlight, faces -y. The scene's ambient light is (0.35, 0.35, 0.38); its key light
/// (0.85, 0.83, 0.8) shines along (-0.5, 0.9, -1.2), at 0.9 / sqrt(2.5) = 0.56921 to the face, and its fill light
/// (0.3, 0.32, 0.38) along (1, 0.3, 0.4), at 0.3 / sqrt(1.25) = 0.26833. Red, for one:
/// 217/255 (0.35 + 0.85 * 0.56921 + 0.3 * 0.26833) = 0.77808 of 255, 198.4.
constexpr int kCutFaceRed = 198;
constexpr int kCutFaceGreen = 120;  // 0.47019 of 255, 119.9
constexpr int kCutFaceBlue = 69;    // 0.27201 of 255, 69.4

bool Near(uint32_t color, int red, int green, int blue) {
    const auto off = [](uint32_t value, int expected) { return std::abs(static_cast<int>(value & 0xFF) - expected); };
    return off(color >> 16, red) <= 1 && off(color >> 8, green) <= 1 && off(color, blue) <= 1;
}

TEST_P(ModelScene3D, ShowsTheCutPartLitByTheScenesLightsAtEveryLevel) {
    const Demo::Scene& scene = *Demo::FindScene("model");
    ASSERT_TRUE(scene.needs3DDevice);
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        Host::View view(Module(), {.width = Demo::kSceneWidth,
                                   .height = Demo::kSceneHeight,
                                   .level = level,
                                   .virtualDevice = GetParam().IsDirect3D12() ? L"Dx12" : L"Dx11",
                                   .device3D = true});
        scene.prepare(view);
        // Twice, so that the second picture draws from the copies that the first one left on the model.
        for (int picture = 0; picture < 2; ++picture) {
            Demo::BeginAndDraw(scene, view);
            const Picture shown = view.ReadPicture();
            view.EndPicture();
            KeepPicture(shown, std::string(NameOf(level)) + (picture ? ".again" : ""));

            const uint32_t cut = shown.At(kCutFaceColumn, kCutFaceRow);
            EXPECT_TRUE(Near(cut, kCutFaceRed, kCutFaceGreen, kCutFaceBlue)) << std::hex << cut;
            EXPECT_EQ(shown.At(kCutAwayColumn, kCutAwayRow), Demo::kPaper);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
