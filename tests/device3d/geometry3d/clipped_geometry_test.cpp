// A pen's clip rectangle cuts the 3D geometry drawn through its camera, as it cuts its 2D primitives.
#include <string>
#include <vector>

#include "device3d/geometry3d/geometry_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ClippedGeometry = GeometryTest;
INSTANTIATE_ON_EVERY_SETUP(ClippedGeometry);

/// A square shell over x 20..39 and y `bottom`..`bottom` + 19, its corners in strip order.
ZT_Shell SquareFrom(float bottom) {
    const std::vector<ZT_Point> points = {{20, bottom, 0}, {40, bottom, 0}, {20, bottom + 20, 0}, {40, bottom + 20, 0}};
    ZT_Shell shell(points);
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    return shell;
}

/// Each pen's own rectangle cuts its shell, and a rectangle beyond the window leaves the window sub-rectangle's cut:
/// the camera's view keeps the pen's clip within its sub-rectangle as the pixels' view does.
TEST_P(ClippedGeometry, CutShellsToTheirPensClipWithinTheSubRectangle) {
    struct Case {
        const char* what;
        ZT_Int_Rectangle clip;
        int left;
        int right;
    };
    const Case cases[] = {
        {"narrow", {25, 34, 0, kHeight - 1}, 25, 34},
        {"another", {30, 60, 0, kHeight - 1}, 30, 39},
        {"beyond the window", {-100, 1000, -100, 1000}, 20, 39},
    };
    Begin();
    std::vector<ZT_Shell> shells;
    float bottom = 5;
    for (const Case& c : cases) {
        ZT_Rendition view = CameraView(0xFF643219);
        view.set_clip_rectangle(c.clip);
        shells.push_back(SquareFrom(bottom));
        Driver().draw(ZT_Actions::Shell3D, view, shells.back());
        bottom += 30;
    }
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "clipped_shells");
    ASSERT_TRUE(ProgramMisses().empty()) << ProgramMisses().front();

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int y = 15 + 30 * int(i);
        for (int x = 15; x < 45; ++x) {
            const bool kept = x >= cases[i].left && x <= cases[i].right;
            EXPECT_EQ(At(picture, x, y), kept ? 0xFF643219u : kWhite) << x;
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
