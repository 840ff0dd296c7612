// The demo draws from the engine's program store alone: every scene, at every level that it draws, on both APIs and
// through both devices that can draw it, as `./dev demo` does. A variant that the store lacks fails the scene that
// reached it, and is left for `./dev shaders` to compile.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "effects/program_misses.h"
#include "host/driver_module.h"
#include "host/typeface.h"
#include "host/view.h"
#include "scenes/scenes.h"
#include "scenes/sheet.h"
#include "support/api.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Level;

constexpr Level kEveryLevel[] = {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced};

/// A scene of the demo, by name, on an API.
using DemoRun = std::tuple<std::string, Api>;

std::vector<DemoRun> EveryRun() {
    std::vector<DemoRun> runs;
    for (const Demo::Scene& scene : Demo::Scenes())
        for (const Api& api : kApis)
            if (!scene.needsFontEngine || api == kDx12)  // The demo draws distance-field text on Direct3D 12 alone.
                runs.emplace_back(std::string(scene.name), api);
    return runs;
}

class DemoPrograms : public testing::TestWithParam<DemoRun> {};
INSTANTIATE_TEST_SUITE_P(, DemoPrograms, testing::ValuesIn(EveryRun()),
                         [](const testing::TestParamInfo<DemoRun>& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(DemoPrograms, EveryLevelOfTheSceneDrawsWithoutAStoreMiss) {
    const auto& [name, api] = GetParam();
    const Demo::Scene& scene = *Demo::FindScene(name);
    // As the demo does before it loads the module.
    if (scene.needsFontEngine)
        Host::SelectTextRenderer();
    const Host::DriverModule module;
    const NoProgramMisses noMisses;

    std::vector<bool> devices = {true};
    if (!scene.needs3DDevice)
        devices.push_back(false);
    for (const bool device3D : devices) {
        for (const Level level : kEveryLevel) {
            if (!scene.levels.empty() && std::ranges::find(scene.levels, level) == scene.levels.end())
                continue;
            SCOPED_TRACE(std::string(device3D ? "3D device, " : "2D device, ") + NameOf(level));
            Host::View view(module, {.width = Demo::kSceneWidth,
                                     .height = Demo::kSceneHeight,
                                     .level = level,
                                     .virtualDevice = api == kDx12 ? L"Dx12" : L"Dx11",
                                     .device3D = device3D});
            if (scene.prepare)
                scene.prepare(view);
            Demo::BeginAndDraw(scene, view);
            // The demo reads the picture back, which draws what is still batched.
            const Host::Picture picture = view.ReadPicture();
            view.EndPicture();
            KeepPicture(picture, std::string(device3D ? "3d." : "2d.") + NameOf(level));
            // Something was drawn on the paper, so that the scene went through the drawing that it is checked for.
            EXPECT_LT(picture.Count(Demo::kPaper), Demo::kSceneWidth * Demo::kSceneHeight);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
