// A closed thin line with hard edges through the 3D device's 2D pipeline. The rasteriser leaves out each segment's
// last pixel, and the segment that ends a line is made a pixel longer to put it back; a closed line ends at the pixel
// its first segment draws, so a translucent one blends every pixel of its course once, the closing point too.
#include <format>
#include <memory>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

using ClosedHardLines3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ClosedHardLines3D);

constexpr uint32_t kHalfRed = 0x80FF0000;

TEST_P(ClosedHardLines3D, BlendTheirClosingPointOnce) {
    constexpr ZT_Int_Rectangle kOneUnitAPixel{0, 63, 0, 47};
    // The square's sides run 20 pixels each between the centres of its corner pixels: 80 pixels in all.
    constexpr int kCorners[][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool logical : {false, true}) {
            SCOPED_TRACE(std::format("level {}, {}", int(level), logical ? "logical" : "pixels"));
            const std::unique_ptr<Host::View> view =
                OpenGatedView(Module(), GetParam(), level, /*device3D=*/true, 64, 48, 1);
            view->Device().set_option("AAType", 0);
            // The driver keeps the logical window only while the retained mode is on.
            view->Get(Options::Enable2DRetainMode)(true);
            view->Establish();
            ZT_Rendition pen = view->Pen(kHalfRed);
            pen.set_transparency(true);
            PictureSection section;
            if (logical) {
                pen.set_integer_coordinates(true);
                section.logicalWindow = std::pair{kOneUnitAPixel, kOneUnitAPixel};
            }
            const Picture picture = PictureOnEither(*view, true, kPaper, section, [&] {
                if (logical) {
                    ZT_DCI_Point points[std::size(kCorners)];
                    for (size_t i = 0; i < std::size(kCorners); ++i)
                        points[i] = {kCorners[i][0], kCorners[i][1], 0};
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, int(std::size(points)), points);
                } else {
                    ZT_Point points[std::size(kCorners)];
                    for (size_t i = 0; i < std::size(kCorners); ++i)
                        points[i] = {float(kCorners[i][0]), float(kCorners[i][1]), 0};
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, int(std::size(points)), points);
                }
            });

            int inked = 0;
            int notOnce = 0;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const uint32_t pixel = picture.AtDevice(x, y);
                    inked += pixel != kPaper;
                    notOnce += pixel != kPaper && ChannelDistance(pixel, BlendOver(kHalfRed, kPaper)) > 2;
                }
            }
            EXPECT_EQ(inked, 80);
            EXPECT_EQ(notOnce, 0) << KeepPicture(picture, std::format("level{}-{}", int(level), logical));
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
