// Clip regions that several 3D devices share.
#include <zarvo/contour_set.h>

#include "device3d/device_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using SharedClip = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(SharedClip);

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// Each device's stencil holds the region only for its own target: the second device draws its own, and the first,
// coming back, finds its stencil still right.
TEST_P(SharedClip, EveryDeviceDrawsTheRegionIntoItsOwnStencil) {
    View3D* views[] = {&Create(), &Create()};
    for (View3D* view : views) {
        view->SetSize(100, 100);
        ASSERT_TRUE(view->Establish());
    }
    const ZT_Contour_Set square({{{19.5f, 19.5f}, {79.5f, 19.5f}, {79.5f, 79.5f}, {19.5f, 79.5f}}});

    for (View3D* view : {views[0], views[1], views[0]}) {
        ZT_Rendition fill = view->ViewOf(view->Bounds(), kBlack);
        fill.set_complex_clip(square);
        view->Begin(kWhite);
        view->Device().draw(ZT_Actions::Window, fill);
        view->EndAndShow();
        const Picture picture = view->Read();
        EXPECT_EQ(picture.AtDevice(50, 50), kBlack);
        EXPECT_EQ(picture.AtDevice(10, 10), kWhite);
        EXPECT_EQ(picture.AtDevice(85, 50), kWhite);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
