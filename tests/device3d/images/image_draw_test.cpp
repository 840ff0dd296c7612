// Raster images drawn by the 3D device's image record: every pixel shows its texel, red stays red, and the quad covers
// the image's pixels and no others.
#include <array>
#include <vector>

#include "../actions/actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ImageDraw3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ImageDraw3D);

/// An image of `width` x `height` pixels, top row first and rows packed, with the colour of each from `color`.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    template <class Color>
    TestImage(int w, int h, Color color) : width(w), height(h), pixels(size_t(w) * size_t(h)) {
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column)
                pixels[size_t(row) * size_t(w) + size_t(column)] = 0xFF000000 | color(column, row);
        }
    }
    uint32_t At(int column, int row) const { return pixels[size_t(row) * size_t(width) + size_t(column)]; }
    uint32_t Stride() const { return uint32_t(width) * 4; }
};

/// Draws `image` with its top left pixel at `corner`, host rows growing upward.
void DrawImage(View3D& view, const ZT_Rendition& pen, const TestImage& image, ZT_DCI_Point corner) {
    const ZT_DCI_Point end{corner.x + image.width - 1, corner.y - image.height + 1, corner.z};
    view->draw(ZT_Actions::Image, pen, corner, end, image.Stride(), image.pixels.data(), nullptr);
}

/// Every pixel of `image` placed at `corner` shows its texel where it lies in the picture; answers how many do not.
int MismatchedTexels(const Picture& picture, const TestImage& image, ZT_DCI_Point corner) {
    int mismatched = 0;
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            const int x = corner.x + column;
            const int y = corner.y - row;
            if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
                continue;
            if (picture.AtDevice(x, y) != image.At(column, row)) {
                ADD_FAILURE() << "texel (" << column << ", " << row << ") at (" << x << ", " << y << ") shows "
                              << std::hex << picture.AtDevice(x, y) << " for " << image.At(column, row);
                if (++mismatched > 8)
                    return mismatched;
            }
        }
    }
    return mismatched;
}

constexpr Level kHQLevels[] = {Level::Basic, Level::Medium, Level::Advanced};

/// Column i is (4i, 255 - 4i, 0): the last column is far from any border colour, and blue shows a swap of red and blue.
TEST_P(ImageDraw3D, DrawsEveryTexelOfARowImageOnItsPixel) {
    const TestImage image(64, 2,
                          [](int column, int) { return uint32_t(4 * column) << 16 | uint32_t(255 - 4 * column) << 8; });
    constexpr ZT_DCI_Point kCorner{0, 1, 0};
    for (const Level level : kHQLevels) {
        SCOPED_TRACE(static_cast<int>(level));
        View3D& view = OpenAt(level);
        const Picture picture = Drawn(view, ZT_Actions::Image, Pen(view, kBlack), kCorner, {63, 0, 0}, image.Stride(),
                                      image.pixels.data(), nullptr);
        // Through the 2D pipeline: no engine body is entered.
        EXPECT_TRUE(Entries().empty());
        EXPECT_EQ(MismatchedTexels(picture, image, kCorner), 0);
        EXPECT_EQ(InkedPixels(picture), 64 * 2);
        KeepPicture(picture, "row_image");
        Close(view);
    }
}

/// Images of odd sizes, one of a single pixel, some partly outside the window, many of one size in one picture: each
/// covers its own pixels exactly, and the rest keeps the window colour.
TEST_P(ImageDraw3D, DrawsASheetOfImagesOfOddSizesAndPlaces) {
    const TestImage wide(100, 30,
                         [](int column, int row) { return uint32_t(2 * column) << 16 | uint32_t(8 * row) << 8 | 40; });
    const TestImage dot(1, 1, [](int, int) { return 0x00FF0000u; });
    const TestImage odd(5, 3, [](int column, int row) { return uint32_t(50 * column) << 8 | uint32_t(80 * row); });
    struct Placed {
        const TestImage& image;
        ZT_DCI_Point corner;
    };
    // The wide image hangs past the right and the bottom of the 64 x 48 window; the odd ones lie above it.
    std::vector<Placed> placed{{wide, {20, 12, 0}}, {dot, {3, 40, 0}}};
    for (int i = 0; i < 6; ++i)
        placed.push_back({odd, {2 + 7 * i, 30 - (i % 2), 0}});
    int covered = 0;
    for (const Placed& item : placed) {
        for (int row = 0; row < item.image.height; ++row) {
            for (int column = 0; column < item.image.width; ++column) {
                const int x = item.corner.x + column;
                const int y = item.corner.y - row;
                covered += x >= 0 && y >= 0 && x < 64 && y < 48;
            }
        }
    }

    for (const Level level : kHQLevels) {
        SCOPED_TRACE(static_cast<int>(level));
        View3D& view = OpenAt(level);
        view.Begin();
        ForgetEntries();
        for (const Placed& item : placed)
            DrawImage(view, Pen(view, kBlack), item.image, item.corner);
        view.EndAndShow();
        const Picture picture = view.Read();
        EXPECT_TRUE(Entries().empty());
        for (const Placed& item : placed)
            EXPECT_EQ(MismatchedTexels(picture, item.image, item.corner), 0);
        EXPECT_EQ(InkedPixels(picture), covered);
        KeepPicture(picture, "sheet");
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
