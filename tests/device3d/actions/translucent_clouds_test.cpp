// Translucent point clouds drawn plainly, in long-term data with and without the per-pixel lists, and into the
// incremental layer and merged: the same colours in each, those of the cloud's points at the settings' opacity over
// the window.
#include <verascan/point_cloud.h>
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>

#include <optional>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/point_clouds.h"

namespace Brivant::Graphics::Testing {
namespace {

using TranslucentClouds = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(TranslucentClouds);

// Opacity 0.5 lays green dots of size 3 over 0x404040 as (0x20, 0xA0, 0x20), and a red one whose own alpha is 0x80,
// so a quarter opaque, as (0x70, 0x30, 0x30).
TEST_P(TranslucentClouds, BlendAsTheirSettingsSayInEverySection) {
    struct Mode {
        const char* what;
        bool lists;
        bool longTerm;
        bool incrementally;
    };
    // The plain picture is the one that every other must be.
    std::optional<Picture> plain;
    for (const Mode& mode :
         {Mode{"plain", false, false, false}, Mode{"long-term", false, true, false},
          Mode{"long-term with lists", true, true, false}, Mode{"incrementally", false, false, true}}) {
        SCOPED_TRACE(mode.what);
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true);
        if (mode.lists) {
            TurnOnLists(view);
        }
        QRN::Devices::IPointCloudModule::Scan scan;
        for (const float x : {10.0f, 20.0f, 30.0f})
            scan.points.push_back({x, 20, 0, 0xFF00FF00});
        scan.points.push_back({40, 20, 0, 0x80FF0000});
        ZT_Point_Cloud cloud = CloudOfScan(scan, 3);
        ZT_Point_Cloud_Data& data = cloud.Detach();
        data.settings.transparency = 0.5f;
        const ZT_Rendition camera = view.FrontCamera(0xFF404040, 0xFF00A000);
        view.Begin(0xFF404040);
        if (mode.incrementally)
            view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
        view.InLongTermDataIf(
            mode.longTerm, [&] { EXPECT_EQ(view.Get(Options::DrawPointCloud)(&view.Device(), camera, cloud, 0), 1u); });
        if (mode.incrementally) {
            view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
            view.MergeIncrementalData(0xFF404040);
        }
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("translucent cloud ") + mode.what);
        // Host y upwards; the alpha that the picture keeps differs between the ways, the colours do not.
        const auto rgb = [&](int x, int y) { return picture.At(x, 47 - y) & 0xFFFFFF; };
        for (const int x : {9, 10, 11, 20, 30})
            EXPECT_EQ(rgb(x, 20), 0x20A020u) << x;
        EXPECT_EQ(rgb(40, 20), 0x703030u);
        EXPECT_EQ(rgb(10, 22), 0x404040u);
        if (!plain)
            plain = picture;
        else
            EXPECT_TRUE(SamePicture(picture, *plain, 2));
        Close(view);
    }
}

// A translucent lit cloud is shaded by the sum of all its lights, clamped, before its opacity lays it over the window,
// in the per-pixel shading mode as at the vertices. Grey points of 128 facing the viewer: an ambient light of 0.25 and
// a distant one of 0.5 straight on give 96, two distant ones of 1 saturate at 255; at opacity 0.5 over 0x404040 that
// is 80 and 159.5 in each channel.
TEST_P(TranslucentClouds, ALitOneIsShadedByAllItsLightsBeforeItsOpacityBlendsIt) {
    const ZT_Light whole = ZT_Light::distant({1, 1, 1}, {0, 0, -1});
    const struct {
        const char* what;
        std::vector<ZT_Light> lights;
        double shown;
    } cases[] = {
        {"ambient and distant",
         {ZT_Light::ambient({0.25, 0.25, 0.25}), ZT_Light::distant({0.5, 0.5, 0.5}, {0, 0, -1})},
         80},
        {"two whole lights", {whole, whole}, 159.5},
    };
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true);
    QRN::Devices::IPointCloudModule::Scan scan;
    for (const float x : {10.0f, 20.0f, 30.0f})
        scan.points.push_back({x, 20, 0, 0xFF808080, 0, 0, 0, 1});
    ZT_Point_Cloud cloud = CloudOfScan(scan, 3);
    ZT_Point_Cloud_Data& data = cloud.Detach();
    data.settings.transparency = 0.5f;
    data.settings.option_flags = ZT_Point_Cloud_Option::Lighting;
    for (const auto& c : cases) {
        for (const ZT_Shading_Mode mode : {ZT_Shading_Mode::Smooth, ZT_Shading_Mode::PerPixel}) {
            const std::string label =
                std::string(c.what) + (mode == ZT_Shading_Mode::PerPixel ? ", per pixel" : ", at the vertices");
            SCOPED_TRACE(label);
            ZT_Rendition camera = view.FrontCamera(0xFF404040, 0xFF00A000);
            camera.set_light_list(ZT_Light_List(c.lights));
            camera.set_shading_mode(mode);
            view.Begin(0xFF404040);
            EXPECT_EQ(view.Get(Options::DrawPointCloud)(&view.Device(), camera, cloud, 0), 1u);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), "lit translucent cloud " + label);
            for (const int x : {10, 20, 30}) {
                const uint32_t pixel = picture.At(x, 47 - 20);
                for (const int shift : {0, 8, 16})
                    EXPECT_NEAR(double((pixel >> shift) & 0xFF), c.shown, 1) << std::hex << pixel << " at " << x;
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
