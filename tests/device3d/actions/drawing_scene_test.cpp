// The demo's drawing sheet through the 3D device, beside the same sheet through the 2D device.
#include <string>

#include "actions_3d_fixture.h"
#include "scenes/scenes.h"

namespace Brivant::Graphics::Testing {
namespace {

using DrawingScene3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(DrawingScene3D);

constexpr Level kDrawingLevels[] = {Level::Basic, Level::Medium, Level::Advanced};

std::wstring Widen(const char* text) {
    return {text, text + std::char_traits<char>::length(text)};
}

Host::ViewSettings SceneSettings(const ApiSetup& setup, Level level, bool device3D) {
    return {.width = Demo::kSceneWidth,
            .height = Demo::kSceneHeight,
            .level = level,
            .virtualDevice = Widen(setup.api.name),
            .device3D = device3D};
}

/// The sheet through the 2D device, without its lettering: the 3D device draws glyphs as engine dots, on a path of its
/// own, so the lettering is left out of both.
Picture DrawOn2DDevice(const Host::DriverModule& module, const ApiSetup& setup, Level level) {
    Host::View view(module, SceneSettings(setup, level, false));
    view.Device().offered_options().set(Options::BlitGlyph.name, nullptr);
    Demo::BeginAndDraw(*Demo::FindScene("drawing"), view);
    Picture picture = view.ReadPicture();
    view.EndPicture();
    return picture;
}

TEST_P(DrawingScene3D, IsDrawnByThe2DPipelineAndTheHostAtEveryLevel) {
    for (const Level level : kDrawingLevels) {
        SCOPED_TRACE(NameOf(level));
        const Picture reference = DrawOn2DDevice(Module(), GetParam(), level);

        Host::View view(Module(), SceneSettings(GetParam(), level, true));
        view.Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
        view.Device().set_option("AAType", 1);
        view.Get(Options::SetQuibMode)(true, &view.Device());
        view.Establish();
        view.Device().offered_options().set(Options::BlitGlyph.name, nullptr);
        std::vector<std::string> entered;
        static_cast<VX_Driver&>(view.Device()).engineBodyProbe = [&](std::string_view body, std::string_view,
                                                                     const void*) { entered.emplace_back(body); };

        Demo::BeginAndDraw(*Demo::FindScene("drawing"), view);
        view.EndPicture();
        const Picture picture = ToPicture(view.Get(Options::GetCurrentFrameData)(&view.Device()));
        KeepPicture(picture, std::string(NameOf(level)));
        KeepPicture(reference, std::string(NameOf(level)) + ".2D");

        EXPECT_TRUE(entered.empty()) << entered.front();
        // Below Advanced the line-typed lines are refused, and the host is told.
        EXPECT_EQ(view.Get(Options::GetInvalidGeometry)(&view.Device()), level != Level::Advanced);
        if (level == Level::Advanced) {
            EXPECT_TRUE(SamePicture(picture, reference));
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
