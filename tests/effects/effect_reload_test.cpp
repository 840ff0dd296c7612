// The module's own effects come back from its resources whenever the engine needs them anew: after the engine has let
// go of its device's resources, after the host has asked for the effects again, and on the next device of the process.
#include <gmock/gmock.h>

#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/standard_draw.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/engine_path_fixture.h"
#include "batches/glow_batch.h"
#include "batches/instanced_line_batch.h"
#include "batches/polyline_batch.h"
#include "device3d/device_3d_fixture.h"
#include "device3d/global.h"
#include "device3d/host_interface_3d.h"
#include "effects/material.h"
#include "host/text_effect.h"
#include "host/view.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

class ModuleEffects : public EnginePathTest {
protected:
    /// A plain black line through the solid effect on host row 20, x 10 to 60, and a smooth red one through the
    /// instanced line effect through the centres of row 50, x 20 to 180; checks both.
    void DrawAndCheck(const char* when) {
        DrawAndCheck(when, [] {});
    }

    /// The same, with `between` run after the first line is staged.
    template <class Between>
    void DrawAndCheck(const char* when, Between between) {
        SCOPED_TRACE(when);
        Begin();
        const ZT_RGB32 black = Rgb(kBlack);
        const ZT_Point plain[] = {{10.5f, 19.5f, 0}, {60.5f, 19.5f, 0}};
        EnqueuePolyline(Driver(), 2, plain, &black, 0);
        between();
        const ZT_RGB32 red = Rgb(kRed);
        const ZT_Point smooth[] = {{20.5f, 49.5f, 0}, {180.5f, 49.5f, 0}};
        EnqueueInstanceAAPolyline(Driver(), 2, smooth, &red, false, 0);
        const Picture picture = EndAndRead();

        const int plainRow = kHeight - 1 - 20;
        for (int x = 11; x <= 59; ++x)
            EXPECT_EQ(picture.At(x, plainRow), kBlack) << x;
        EXPECT_EQ(picture.At(5, plainRow), kWhite);
        EXPECT_EQ(picture.At(65, plainRow), kWhite);
        // Over white the smooth line's centre, of coverage 0.88, keeps red whole and 255 x 0.12 = 31 of green and blue.
        const int centre = static_cast<int>(std::lround(255 * (1 - 0.88)));
        for (int x = 30; x <= 170; x += 20) {
            const uint32_t pixel = picture.AtDevice(x, 50);
            EXPECT_EQ(Red(pixel), 255) << x;
            EXPECT_NEAR(Green(pixel), centre, 2) << x;
            EXPECT_NEAR(Blue(pixel), centre, 2) << x;
        }
        EXPECT_EQ(picture.AtDevice(100, 54), kWhite);
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    }

    /// Command 6 with the folder that the process has: the effects are made again from the same sources.
    static void AskForTheEffectsAgain() { AskForTheEffectsFrom(VX_Global::Current()->shaderFolder); }

    /// Command 6 with `folder`.
    static void AskForTheEffectsFrom(const std::wstring& folder) {
        VX_StatusRequest request{.pointer = const_cast<wchar_t*>(folder.c_str())};
        const auto command = static_cast<int32_t>(VX_Status::SetShaderFolder);
        ASSERT_EQ(VX_Global::HandleStatusCommand(&request, &command), 1);
        GetDrawThreadQueue().FlushDrawThread();
    }
};
INSTANTIATE_TEST_SUITE_P(, ModuleEffects,
                         testing::Values(ApiSetup{kDx11, false}, ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         testing::PrintToStringParamName());

TEST_P(ModuleEffects, LoadAgainAfterADeviceReleaseAndOnTheNextDevice) {
    DrawAndCheck("first");

    // The release lets go of the driver's materials; the next draw makes them, and their effects, again.
    GetDrawThreadQueue().FlushDrawThread();
    Driver().EngineDevice()->ReleaseResources();
    EXPECT_EQ(VX_Material::LiveCount(), 0u);
    Driver().EngineDevice()->RestoreResources();
    DrawAndCheck("after a device release");

    AskForTheEffectsAgain();
    EXPECT_EQ(VX_Material::LiveCount(), 0u);
    DrawAndCheck("asked for again after a device release");

    // The last driver takes the process-wide state and the engine's device with it; the next one loads its effects
    // from the module once more.
    ReplaceDriver();
    EXPECT_EQ(VX_Material::LiveCount(), 0u);
    DrawAndCheck("on the next device");
    AskForTheEffectsAgain();
    DrawAndCheck("asked for again on the next device");
}

TEST_P(ModuleEffects, DrawWhatIsStagedWhenTheHostAsksForThemAgainMidPicture) {
    DrawAndCheck("first");
    // The staged line is drawn with the material it was staged for before that goes; the next line takes a new one.
    DrawAndCheck("asked for again with a line staged", [] { AskForTheEffectsAgain(); });
    DrawAndCheck("the next picture");
}

// A folder of effects holds the host's own: the solid and line effects first made while the host names one come from
// the module, and when the host names the module's own effects again, they are made anew from its sources.
TEST_P(ModuleEffects, ComeFromTheModuleWhileTheHostNamesAFolderOfEffectsAndAfter) {
    AskForTheEffectsFrom((std::filesystem::temp_directory_path() / "brivvx-no-effects").wstring());
    DrawAndCheck("while the host names a folder of effects");

    AskForTheEffectsFrom(L"");
    DrawAndCheck("from the module again");
    AskForTheEffectsFrom(L"-normal");
    DrawAndCheck("from the module, in the normal variants where there are any");
}

// Effects made from the module before the host names a folder of effects keep their form: the folder gives them no
// new source, so the lines drawn afterwards are drawn as before.
TEST_P(ModuleEffects, KeepTheirFormWhenTheHostNamesAFolderOfEffectsAfterThem) {
    DrawAndCheck("from the module");
    AskForTheEffectsFrom((std::filesystem::temp_directory_path() / "brivvx-no-effects").wstring());
    DrawAndCheck("after the host named a folder of effects");
    DrawAndCheck("the next picture");
}

// The glow materials keep what they draw with on the batch they are given: the property records of a glowing line,
// the quad of glow points. Made anew when the host asks for the effects again, they were handed the batches found
// again without them, and glowing lines and points were no longer drawn.
TEST_P(ModuleEffects, DrawGlowingLinesAndPointsWhenTheHostAsksForThemAgain) {
    const auto draw = [this](const char* when) {
        SCOPED_TRACE(when);
        Begin();
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kBlack));
        pen.set_material(ZT_Glow_Material({Rgb(kRed), Rgb(kRed), 4}));
        const ZT_Point line[] = {Centre(20, 30), Centre(180, 30)};
        Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
        const ZT_Point point = Centre(100, 70);
        EnqueueGlowPoints(Driver(), 1, &point, 3, Rgb(kBlack), Rgb(kBlue), 0);
        const Picture picture = EndAndRead();
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
        // The line's core in its own colour, its glow in red beside it, two rows out; nothing far beyond it.
        for (int x = 40; x <= 160; x += 20) {
            EXPECT_EQ(picture.AtDevice(x, 30), kBlack) << x;
            EXPECT_EQ(picture.AtDevice(x, 32), kRed) << x;
            EXPECT_EQ(picture.AtDevice(x, 40), kWhite) << x;
        }
        // A glow point of size 3: its pixel in the core colour, the ring of its neighbours in the glow colour.
        EXPECT_EQ(picture.AtDevice(100, 70), kBlack);
        EXPECT_EQ(picture.AtDevice(101, 70), kBlue);
        EXPECT_EQ(picture.AtDevice(100, 69), kBlue);
        EXPECT_EQ(picture.AtDevice(103, 70), kWhite);
    };
    draw("first");
    AskForTheEffectsAgain();
    draw("asked for again");
    draw("the next picture");
    // A folder of effects makes the glow effects again from its files, or where it has none, as here, from the module.
    AskForTheEffectsFrom((std::filesystem::temp_directory_path() / "brivvx-no-effects").wstring());
    draw("asked for from a folder of effects");
}

/// Views through the loaded module.
using EffectsOfEveryView = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(EffectsOfEveryView);

// The host names the folder through one view, and every view draws the effects that it names: with a folder that
// begins with "-", a Gooch surface shows its normal, (0, 0, 1) towards the camera in blue, in the view that drew last
// as in the one that did not; named again, the module's effects bring the tones back to both.
TEST_P(EffectsOfEveryView, FollowTheShaderFolderThatTheHostNames) {
    View3D* views[] = {&Open(), &Open()};
    for (View3D* view : views)
        ASSERT_TRUE(view->Establish());
    ZT_Shell square(std::vector<ZT_Point>{{4, 4, 0}, {60, 4, 0}, {4, 40, 0}, {60, 40, 0}});
    square.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    square.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    constexpr uint32_t kWindow = 0xFF202020;
    // The colour of the square's middle in each view, each drawing its picture in turn.
    const auto draw = [&] {
        std::array<uint32_t, 2> middles{};
        for (size_t i = 0; i < std::size(views); ++i) {
            View3D& view = *views[i];
            view.Begin(kWindow);
            ZT_Rendition rendition = view.FrontCamera(kWindow, 0xFFC08040);
            rendition.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0.6, -0.8})}));
            rendition.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch));
            view->draw(ZT_Actions::Shell3D, rendition, square);
            view.EndAndShow();
            middles[i] = view.Read().At(32, 47 - 20);
        }
        return middles;
    };
    const auto nameFolder = [&](const wchar_t* folder) {
        VX_StatusRequest request{.pointer = folder};
        views[0]->Status(VX_Status::SetShaderFolder, request);
    };

    const std::array<uint32_t, 2> tones = draw();
    ASSERT_NE(tones[0], kWindow);
    EXPECT_EQ(tones[1], tones[0]);
    nameFolder(L"-normal");
    const std::array<uint32_t, 2> normals = draw();
    EXPECT_EQ(normals[0], 0xFF0000FFu) << "the view that named the folder";
    EXPECT_EQ(normals[1], 0xFF0000FFu) << "the view that drew last";
    nameFolder(L"");
    EXPECT_EQ(draw(), tones);
}

// A host that draws distance-field text names a folder that holds the text effect, and the renderers of the 2D
// pipeline start again at the next level. Their programs still come from the module: a wide red line across host row
// 20, which at Advanced only the 2D pipeline's polyline renderer draws (on the 3D device in Quib mode with the draw
// order on), is drawn as before the folder was named, on the 3D view and on a 2D view beside it.
TEST_P(EffectsOfEveryView, The2DPipelineKeepsItsProgramsWhenTheHostNamesAFolderOfEffects) {
    View3D& view = Create();
    static constexpr bool kDrawOrder = true;
    view->set_option("Use Draw Order Z Address", &kDrawOrder);
    view.Get(Options::SetQuibMode)(true, &view.Device());
    const std::wstring api(GetParam().api.name, GetParam().api.name + std::strlen(GetParam().api.name));
    Host::View sheet(Module(), {.virtualDevice = api});
    const auto setLevel = [&](Level level) {
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        ASSERT_TRUE(view.Establish());
        sheet.SetLevel(level);
    };
    const ZT_Point line[] = {{10, 20, 0}, {50, 20, 0}};
    // The 3D view's picture and the 2D view's, each with the line.
    const auto draw = [&] {
        view.Begin();
        ZT_Rendition pen = view.ViewOf(view.Bounds(), kWindowColor);
        pen.set_color(ZT_RGB32::from_argb(kRed));
        pen.set_line_weight(5);
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
        view.EndAndShow();
        sheet.BeginPicture(kWindowColor);
        ZT_Rendition sheetPen = sheet.Pen(kRed);
        sheetPen.set_line_weight(5);
        sheet.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, sheetPen, 2, line);
        Picture sheetPicture = sheet.ReadPicture();
        sheet.EndPicture();
        return std::pair{view.Read(), std::move(sheetPicture)};
    };

    setLevel(Level::Advanced);
    const auto [before, sheetBefore] = draw();
    ASSERT_EQ(before.AtDevice(30, 20), kRed);
    ASSERT_EQ(sheetBefore.AtDevice(30, 20), kRed);
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    VX_StatusRequest request{.pointer = folder.c_str()};
    view.Status(VX_Status::SetShaderFolder, request);
    setLevel(Level::Medium);
    setLevel(Level::Advanced);
    const auto [after, sheetAfter] = draw();
    EXPECT_TRUE(SamePicture(after, before)) << "the 3D view";
    EXPECT_TRUE(SamePicture(sheetAfter, sheetBefore)) << "the 2D view";
}
}  // namespace
}  // namespace Brivant::Graphics::Testing
