// The demo's model scene: the flange as a lit part cut open, with its bolts, a point cloud and the sheet's marks, all
// through the 3D device.
#include <array>
#include <cmath>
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
/// (0.85, 0.83, 0.8) shines along (1, 0.7, -1), at 0.7 / sqrt(2.49) = 0.44361 to the face, and its fill light
/// (0.3, 0.32, 0.38) along (1, 0.3, 0.4), at 0.3 / sqrt(1.25) = 0.26833. Nothing stands between the face and the key
/// light. Red, for one: 217/255 (0.35 + 0.85 * 0.44361 + 0.3 * 0.26833) = 0.68722 of 255, 175.2.
constexpr int kCutFaceRed = 175;
constexpr int kCutFaceGreen = 106;  // 0.41622 of 255, 106.1
constexpr int kCutFaceBlue = 62;    // 0.24285 of 255, 61.9

/// A pixel of the plate's top where the hub hides it from the key light, and one that the light reaches.
constexpr int kShadowedColumn = 442;
constexpr int kShadowedRow = 299;
constexpr int kLitColumn = 220;
constexpr int kLitRow = 290;
/// The key light's shadow keeps 1 - (0.15 x 0.85 + 0.295 x 0.83 + 0.055 x 0.8) = 0.58365 of the light, weighed by how
/// squarely the light meets the plate (normal +z): 1 / sqrt(2.49) = 0.63372. A pixel wholly in shadow keeps
/// 1 + (0.58365 - 1) x 0.63372 = 0.73615 of the colour it has without the shadow.
constexpr double kShadowedShare = 0.73615;

bool Near(uint32_t color, int red, int green, int blue) {
    const auto off = [](uint32_t value, int expected) { return std::abs(static_cast<int>(value & 0xFF) - expected); };
    return off(color >> 16, red) <= 1 && off(color >> 8, green) <= 1 && off(color, blue) <= 1;
}

/// `unshadowed` with each channel darkened to `share` of itself, rounded.
bool Darkened(uint32_t color, uint32_t unshadowed, double share) {
    const auto part = [share](uint32_t value) { return static_cast<int>(std::lround((value & 0xFF) * share)); };
    return Near(color, part(unshadowed >> 16), part(unshadowed >> 8), part(unshadowed));
}

TEST_P(ModelScene3D, ShowsTheCutPartLitAndShadowedByTheScenesLightsAtEveryLevel) {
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
        std::array<uint32_t, 2> shadowed{};
        std::array<uint32_t, 2> lit{};
        // Twice, so that the second picture draws from the copies that the first one left on the model.
        for (int picture = 0; picture < 2; ++picture) {
            Demo::BeginAndDraw(scene, view);
            const Picture shown = view.ReadPicture();
            view.EndPicture();
            KeepPicture(shown, std::string(NameOf(level)) + (picture ? ".again" : ""));

            const uint32_t cut = shown.At(kCutFaceColumn, kCutFaceRow);
            EXPECT_TRUE(Near(cut, kCutFaceRed, kCutFaceGreen, kCutFaceBlue)) << std::hex << cut;
            EXPECT_EQ(shown.At(kCutAwayColumn, kCutAwayRow), Demo::kPaper);
            shadowed[picture] = shown.At(kShadowedColumn, kShadowedRow);
            lit[picture] = shown.At(kLitColumn, kLitRow);
        }

        // The same picture without the key light's map: only where the hub hides the plate does it differ.
        view.Device().set_option("Shadow Map Set", nullptr);
        view.Establish();
        Demo::BeginAndDraw(scene, view);
        const Picture unshadowed = view.ReadPicture();
        view.EndPicture();
        for (int picture = 0; picture < 2; ++picture) {
            EXPECT_TRUE(Darkened(shadowed[picture], unshadowed.At(kShadowedColumn, kShadowedRow), kShadowedShare))
                << std::hex << shadowed[picture] << " " << unshadowed.At(kShadowedColumn, kShadowedRow);
            EXPECT_EQ(lit[picture], unshadowed.At(kLitColumn, kLitRow));
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
