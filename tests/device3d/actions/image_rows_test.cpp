// Images that come back while the host draws a triangle primitive for the 3D device: drawn row by row as dots.
#include <array>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ImageRows3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ImageRows3D);

/// A hatch pattern that the host fills through the image record.
constexpr auto kImageFace = static_cast<ZT_Face_Mode>(0);
constexpr uint32_t kStride = 20;
constexpr int kRows = 4;
constexpr int kColumns = 4;

uint32_t PixelAt(int row, int column) {
    return 0xFF000000 | uint32_t(50 * column + 10 * row) << 16 | 200;
}

TEST_P(ImageRows3D, DrawsImagesFromTheHostsTriangleRoutinesAsDots) {
    // Five pixels a row, of which four are the image's; the third of the second row is transparent.
    std::array<uint32_t, kStride / 4 * kRows> pixels{};
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column)
            pixels[row * kStride / 4 + column] = PixelAt(row, column);
    }
    pixels[1 * kStride / 4 + 2] &= 0x00FFFFFF;
    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                .start = {10, 10, 0},
                                .end = {13, 7, 0},
                                .row_bytes = kStride,
                                .pixels = pixels.data()};
    ZD_Set_Face_Raster(&raster);

    View3D& view = OpenAt(Level::Medium);
    const ZT_Point strip[] = {{40, 10}, {50, 10}, {40, 20}};
    for (const bool transparency : {true, false}) {
        SCOPED_TRACE(transparency);
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_face_mode(kImageFace);
        pen.set_transparency(transparency);

        const Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 3, strip);
        EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_DC_Polytriangle"});
        // Dots, not an uploaded image.
        EXPECT_TRUE(Entries().empty());
        int drawn = 0;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const bool hidden = transparency && row == 1 && column == 2;
                EXPECT_EQ(picture.AtDevice(10 + column, 10 - row), hidden ? kWindowColor : PixelAt(row, column))
                    << row << ", " << column;
            }
        }
        for (const uint32_t pixel : picture.Pixels())
            drawn += pixel != kWindowColor;
        EXPECT_EQ(drawn, transparency ? 15 : 16);
    }
    ZD_Set_Face_Raster(nullptr);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
