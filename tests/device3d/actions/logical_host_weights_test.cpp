// Wide lines and arcs in the host's logical integer coordinates that the 3D device hands to the host's own routines:
// their weight is a count of pixels whatever the coordinates, so a line ten logical units a pixel is as wide as the
// same line drawn in pixels.
#include <cmath>
#include <format>
#include <numbers>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// Ten logical units to a pixel: logical (10 x + 5, 10 y + 5) is the centre of device pixel (x, y).
constexpr ZT_Int_Rectangle kFineLogicalWindow{0, 630, 0, 470};

constexpr int kWeight = 3;

class LogicalHostWeights3D : public Actions3DTest {
protected:
    /// Draws `draw` (view, pen) with a red logical pen of weight 3 at Medium and Advanced, Quib mode and draw order
    /// off so that the wide line goes to the host, and hands each picture to `check`.
    template <class Draw, class Check>
    void DrawAtEachLevel(const std::string& label, const Draw& draw, const Check& check) {
        drawOrder = false;
        for (const Level level : {Level::Medium, Level::Advanced}) {
            SCOPED_TRACE(NameOf(level));
            View3D& view = OpenAt(level, /*quibMode=*/false);
            // The driver keeps the logical window only while the retained mode is on.
            view.Get(Options::Enable2DRetainMode)(true);
            ZT_Rendition pen = Pen(view, kRed);
            pen.set_integer_coordinates(true);
            pen.set_line_weight(kWeight);
            view.Begin();
            view.Get(Options::SetLogicalBound)(&view.Device(), kFineLogicalWindow, kMappedWindow);
            ForgetEntries();
            draw(view, pen);
            view.EndAndShow();
            const Picture picture = view.Read();
            if (level == Level::Medium)
                KeepPicture(picture, label);
            check(picture);
            Close(view);
        }
    }
};
INSTANTIATE_ON_EVERY_SETUP(LogicalHostWeights3D);

constexpr ZT_DCI_Point AtPixel(int x, int y) {
    return {10 * x + 5, 10 * y + 5, 0};
}

// The host took a logical line's weight in logical units: a band of 0.3 pixels, inked only where it crossed a pixel
// centre. A line from the centre of column 10 to that of column 50 on row 20, three pixels wide, fills rows 19 to 21
// between its ends, and nothing two rows or more away.
TEST_P(LogicalHostWeights3D, WideLinesAreTheirWeightInPixels) {
    constexpr int kRow = 20;
    constexpr int kFirst = 10;
    constexpr int kLast = 50;
    DrawAtEachLevel(
        "logical wide host line",
        [](View3D& view, const ZT_Rendition& pen) {
            const ZT_DCI_Point ends[] = {AtPixel(kFirst, kRow), AtPixel(kLast, kRow)};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, ends);
        },
        [](const Picture& picture) {
            for (int row = kRow - 1; row <= kRow + 1; ++row)
                for (int x = kFirst + 1; x < kLast; ++x)
                    EXPECT_EQ(picture.AtDevice(x, row), kRed) << "(" << x << ", " << row << ")";
            for (int y = 0; y <= kMappedWindow.top; ++y) {
                for (int x = 0; x <= kMappedWindow.right; ++x) {
                    const bool distant = std::abs(y - kRow) >= 3 || x < kFirst - 3 || x > kLast + 3;
                    if (distant) {
                        EXPECT_EQ(picture.AtDevice(x, y), kWindowColor) << "(" << x << ", " << y << ")";
                    }
                }
            }
        });
}

// A circle of radius 10 pixels about the centre of pixel (32, 24), three pixels wide, covers the pixel centres from
// 8.5 to 11.5 pixels out. An arc is placed in the window to within half a pixel each way, about 0.71 pixels at most,
// so every centre within three quarters of a pixel of the radius is inside the band, and none two and a half pixels
// or more from it is.
TEST_P(LogicalHostWeights3D, WideCirclesAreRingsOfTheirWeightInPixels) {
    constexpr int kCenterX = 32;
    constexpr int kCenterY = 24;
    constexpr double kRadius = 10;
    DrawAtEachLevel(
        "logical wide host circle",
        [](View3D& view, const ZT_Rendition& pen) {
            const ZT_DCI_Point radii{10 * static_cast<int>(kRadius), 10 * static_cast<int>(kRadius), 0};
            view->draw(ZT_Actions::EllipticalArcDCI, pen, AtPixel(kCenterX, kCenterY), radii, 0.0, 2 * std::numbers::pi,
                       0.0, nullptr);
        },
        [](const Picture& picture) {
            int middle = 0;
            for (int y = 0; y <= kMappedWindow.top; ++y) {
                for (int x = 0; x <= kMappedWindow.right; ++x) {
                    const double off = std::abs(std::hypot(x - kCenterX, y - kCenterY) - kRadius);
                    if (off <= 0.75) {
                        EXPECT_EQ(picture.AtDevice(x, y), kRed) << "(" << x << ", " << y << ")";
                        ++middle;
                    } else if (off >= 2.5) {
                        EXPECT_EQ(picture.AtDevice(x, y), kWindowColor) << "(" << x << ", " << y << ")";
                    }
                }
            }
            EXPECT_GT(middle, 60) << "the ring's middle goes all the way round";
        });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
