// The pixels of a bitmap glyph on the 3D device's engine path in a window with a backing scale of 2: the bitmap's
// pixels are device pixels, a window pixel's half apart, so each is a device pixel of its own.
#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ScaledGlyphDots3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ScaledGlyphDots3D);

/// A 4 x 4 bitmap, every pixel covered, whose first pixel is at window point (20, 30): its rows run downward from the
/// device pixel that holds that point, (20 s, 30 s), and each covers 4 device pixels. Without draw order the engine
/// path puts its dots a window row higher, at every scale.
TEST_P(ScaledGlyphDots3D, FillOneDevicePixelEachAtEveryBackingScale) {
    constexpr int kSide = 4;
    const std::vector<uint8_t> covered(kSide * kSide, 255);
    for (const int scale : {1, 2}) {
        for (const bool order : {true, false}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + (order ? ", draw order" : ", no draw order"));
            drawOrder = order;
            View3D& view = OpenAt(Level::Medium, /*quibMode=*/false, float(scale));
            const ZT_RGB32 red = Rgb(kRed);
            view.Begin();
            view.Get(Options::BlitGlyph)(view.Device(), Pen(view, kBlack), {20, 30}, &red, kSide, kSide, kSide,
                                         covered.data());
            view.EndAndShow();
            const Picture picture = view.Read();
            const int left = 20 * scale;
            const int top = 30 * scale + (order ? 0 : scale);
            const auto bitmap = [&](int x, int y) {
                const bool inside = x >= left && x < left + kSide && y <= top && y > top - kSide;
                return inside ? kRed : kWindowColor;
            };
            // Checked device pixel by device pixel, as the bitmap's pixels are.
            EXPECT_EQ(MisplacedDevicePixels(picture, 1, bitmap), 0);
            EXPECT_EQ(InkedPixels(picture), kSide * kSide);
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
