// Translucent point clouds drawn plainly, in long-term data with and without the per-pixel lists, and into the
// incremental layer and merged: the same colours in each, those of the cloud's points at the settings' opacity over
// the window.
#include <verascan/point_cloud.h>
#include <zarvo/geometry3d.h>

#include <optional>
#include <string>

#include "actions_3d_fixture.h"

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
        ZT_Point_Cloud cloud;
        ZT_Point_Cloud_Data& data = cloud.Detach();
        data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
        data.settings.point_size = {3, 1, 16};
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

}  // namespace
}  // namespace Brivant::Graphics::Testing
