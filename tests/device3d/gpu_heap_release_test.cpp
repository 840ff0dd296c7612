// When the engine refuses a target, a driver frees GPU memory and asks once more: the buffers of its own that the
// copies of host geometry hold go first (on Direct3D 12 only those of other drivers' copies), and each copy is packed
// anew at its next draw.
#include <qrn/diagnostics.h>
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>

#include <utility>
#include <vector>

#include "device3d/cached_geometry.h"
#include "device_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using GpuHeapRelease = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(GpuHeapRelease);

/// A grid of 20 x 16 faces, 640 triangles, over x 10..50 and y `bottom`..`bottom` + 16: large enough for buffers of
/// its own once drawn more than three times.
ZT_Shell Grid(float bottom) {
    constexpr int kColumns = 20;
    constexpr int kRows = 16;
    std::vector<ZT_Point> points;
    for (int row = 0; row <= kRows; ++row)
        for (int column = 0; column <= kColumns; ++column)
            points.push_back({10.0f + 2.0f * float(column), bottom + float(row), 0});
    std::vector<int32_t> sizes;
    std::vector<int32_t> corners;
    const auto at = [](int column, int row) { return row * (kColumns + 1) + column; };
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            sizes.push_back(4);
            corners.insert(corners.end(),
                           {at(column, row), at(column + 1, row), at(column, row + 1), at(column + 1, row + 1)});
        }
    }
    ZT_Shell shell(std::move(points));
    shell.Detach().set_polygons(std::move(sizes), std::move(corners));
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(shell->points().size(), {0, 0, 1}));
    return shell;
}

/// Whether the grid's copy draws from buffers of its own.
bool HasOwnBuffers(const ZT_Shell& shell) {
    const ZT_Cached_Data* data = shell->cached_data();
    return data && static_cast<const VX_CachedData*>(data)->IsDedicated();
}

/// The front camera, which draws in green, lit by one distant light.
ZT_Rendition LitCamera(View3D& view) {
    ZT_Rendition lit = view.FrontCamera(kWindowColor, kGreen);
    lit.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    return lit;
}

Picture Drawn(View3D& view, const ZT_Shell& shell) {
    const ZT_Rendition lit = LitCamera(view);
    view.Begin();
    view->draw(ZT_Actions::Shell3D, lit, shell);
    view.EndAndShow();
    return view.Read();
}

/// Two views, opened in turn, each with a grid of its own, and each view's last picture of its grid, drawn in turn
/// five times: enough for both copies to take buffers of their own.
struct TwoGrids {
    View3D& first;
    View3D& second;
    ZT_Shell firstGrid = Grid(4);
    ZT_Shell secondGrid = Grid(26);
    Picture firstAlone;
    Picture secondAlone;
};
TwoGrids DrawnFiveTimes(TwoGrids views) {
    for (int frame = 0; frame < 5; ++frame) {
        views.firstAlone = Drawn(views.first, views.firstGrid);
        views.secondAlone = Drawn(views.second, views.secondGrid);
    }
    return views;
}

TEST_P(GpuHeapRelease, TakesTheCopiesOfHostGeometryThatTheDeviceAllows) {
    const auto [first, second, firstGrid, secondGrid, alone, secondAlone] =
        DrawnFiveTimes({.first = Open(), .second = Open()});
    EXPECT_EQ(alone.At(30, 47 - 12), kGreen);
    ASSERT_TRUE(HasOwnBuffers(firstGrid));
    ASSERT_TRUE(HasOwnBuffers(secondGrid));

    // The second view's new targets are refused once.
    second.SetSize(40, 30);
    QRN::Diagnostics::SetFaults({.refusedTargets = 1});
    ASSERT_TRUE(second.Establish());
    QRN::Diagnostics::SetFaults({});
    EXPECT_FALSE(HasOwnBuffers(firstGrid));
    // On Direct3D 12 the copies of the driver that asked stay; on Direct3D 11 all go.
    EXPECT_EQ(HasOwnBuffers(secondGrid), GetParam().IsDirect3D12());

    // The copy is packed again, and in the end has buffers of its own again.
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(SamePicture(Drawn(first, firstGrid), alone));
    }
    EXPECT_TRUE(HasOwnBuffers(firstGrid));
}

// A copy's own buffers refused once as they are made: freeing memory for them keeps the driver's own copies, that one
// among them, so the grid is drawn in that frame too.
TEST_P(GpuHeapRelease, KeepsTheCopyWhoseBuffersAreRefusedAsTheyAreMade) {
    View3D& view = Open();
    const ZT_Shell grid = Grid(4);
    const Picture alone = Drawn(view, grid);
    EXPECT_EQ(alone.At(30, 47 - 12), kGreen);
    for (int frame = 1; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        const bool madeNow = !HasOwnBuffers(grid);
        QRN::Diagnostics::SetFaults({.refusedBuffers = madeNow ? 1u : 0u});
        EXPECT_TRUE(SamePicture(Drawn(view, grid), alone));
        QRN::Diagnostics::SetFaults({});
    }
    EXPECT_TRUE(HasOwnBuffers(grid));
}

// The incremental layer's first target refused in the middle of a picture, after the grid was drawn from buffers of
// its own: the copies that the device allows go at once (on Direct3D 11 the grid's too, whose draw is queued already),
// and the picture holds the grid, drawn again after the release, and the layer's line merged over it.
TEST_P(GpuHeapRelease, ALayerTargetRefusedInAPictureFreesTheCopiesAndThePictureStaysWhole) {
    const auto [first, second, firstGrid, secondGrid, alone, secondAlone] =
        DrawnFiveTimes({.first = Open(), .second = Open()});
    ASSERT_TRUE(HasOwnBuffers(firstGrid));
    ASSERT_TRUE(HasOwnBuffers(secondGrid));

    const ZT_Rendition lit = LitCamera(first);
    ZT_Rendition pen(first.Device());
    pen.set_color(ZT_RGB32::from_argb(kBlue));
    pen.set_line_weight(3);
    const ZT_Point line[] = {{5, 44}, {60, 44}};
    first.Begin();
    first->draw(ZT_Actions::Shell3D, lit, firstGrid);
    QRN::Diagnostics::SetFaults({.refusedTargets = 1});
    first.Get(Options::SetDrawingIncrementally)(&first.Device(), true);
    EXPECT_EQ(QRN::Diagnostics::PendingFaults().refusedTargets, 0u) << "the layer asked for no target";
    QRN::Diagnostics::SetFaults({});
    EXPECT_EQ(HasOwnBuffers(firstGrid), GetParam().IsDirect3D12());
    EXPECT_FALSE(HasOwnBuffers(secondGrid));
    first->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
    first.Get(Options::SetDrawingIncrementally)(&first.Device(), false);
    first->draw(ZT_Actions::Shell3D, lit, firstGrid);
    first.MergeIncrementalData(kWindowColor);
    first.EndAndShow();
    const Picture picture = first.Read();
    KeepPicture(picture.Enlarged(4), "layer_refused");
    EXPECT_EQ(picture.At(30, 47 - 12), kGreen);
    EXPECT_EQ(picture.AtDevice(30, 44), kBlue);
    EXPECT_TRUE(SamePicture(Drawn(second, secondGrid), secondAlone));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
