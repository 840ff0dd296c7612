// Four images that meet along their edges, for checking which device pixels an image covers in a window whose units
// are several device pixels, or a fraction more. Each window pixel of the mosaic has a colour of its own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {

/// One image of the mosaic: its top left and bottom right window pixels, host rows growing upward, and its pixels,
/// top row first, rows packed.
struct MosaicImage {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::vector<uint32_t> pixels;

    uint32_t Stride() const { return uint32_t(right - left + 1) * 4; }
};

/// The window pixels of the mosaic: columns 11 to 17 and rows 17 to 20, split after column 14 and after row 18. At a
/// backing scale of 1.5 every edge of it but column 17's right one lies on a row or column of device pixel centres:
/// its left edge, the edge between its left and right images, its bottom, top and middle edges.
inline constexpr int kMosaicLeft = 11, kMosaicSplitX = 14, kMosaicRight = 17;
inline constexpr int kMosaicBottom = 17, kMosaicSplitY = 18, kMosaicTop = 20;

/// Of window pixel (x, y) of the mosaic: no two alike, none black, none the window's.
inline uint32_t MosaicColor(int x, int y) {
    return 0xFF000000 | uint32_t(40 + 30 * (x - kMosaicLeft)) << 16 | uint32_t(60 + 50 * (y - kMosaicBottom)) << 8 | 90;
}

inline std::vector<MosaicImage> MosaicImages() {
    std::vector<MosaicImage> images;
    for (const auto& [left, right] :
         {std::pair{kMosaicLeft, kMosaicSplitX}, std::pair{kMosaicSplitX + 1, kMosaicRight}}) {
        for (const auto& [bottom, top] :
             {std::pair{kMosaicSplitY + 1, kMosaicTop}, std::pair{kMosaicBottom, kMosaicSplitY}}) {
            MosaicImage image{left, top, right, bottom, {}};
            for (int y = top; y >= bottom; --y) {
                for (int x = left; x <= right; ++x)
                    image.pixels.push_back(MosaicColor(x, y));
            }
            images.push_back(std::move(image));
        }
    }
    return images;
}

/// The window pixel that holds device pixel `index` along one axis at `scale` device pixels a unit, by the
/// rasteriser's rule for the quads that show images: a device pixel centred on the edge between two window pixels
/// belongs to the one to the right of it, or to the one below it, which in the host's upward rows is the lower one.
inline int WindowColumnOf(int index, double scale) {
    return int(std::floor((index + 0.5) / scale));
}
inline int WindowRowOf(int index, double scale) {
    return int(std::ceil((index + 0.5) / scale)) - 1;
}

/// Counts the device pixels of `picture` (rows upward) that do not show the mosaic's colour of the window pixel that
/// holds them, or the window's colour outside it, at `scale`, with the mosaic moved by `shiftX` and `shiftY` window
/// pixels; the first eight are reported as failures. Where `eitherOnTies`, a device pixel centred on the edge between
/// two columns or rows of one image may show either: samples kept inside an image by the same share at both its edges
/// move such a tie towards the image's middle, while the edges between images are the rasteriser's to settle.
inline int MisplacedMosaicPixels(const Picture& picture, double scale, int shiftX = 0, int shiftY = 0,
                                 bool eitherOnTies = false) {
    const auto colorAt = [&](int x, int y) {
        const bool inside = x >= kMosaicLeft && x <= kMosaicRight && y >= kMosaicBottom && y <= kMosaicTop;
        return inside ? MosaicColor(x, y) : kWindowColor;
    };
    // Whether a device pixel centre at `index` lies on a window pixel's edge.
    const auto onEdge = [scale](int index) { return std::floor((index + 0.5) / scale) == (index + 0.5) / scale; };
    int misplaced = 0;
    for (int row = 0; row < picture.Height(); ++row) {
        for (int column = 0; column < picture.Width(); ++column) {
            const int x = WindowColumnOf(column, scale) - shiftX;
            const int y = WindowRowOf(row, scale) - shiftY;
            const uint32_t shown = picture.AtDevice(column, row);
            if (shown == colorAt(x, y))
                continue;
            // A centre on the edge between columns x - 1 and x, or between rows y and y + 1, of one image.
            const bool tieX =
                eitherOnTies && onEdge(column) && x - 1 >= kMosaicLeft && x <= kMosaicRight && x - 1 != kMosaicSplitX;
            const bool tieY =
                eitherOnTies && onEdge(row) && y >= kMosaicBottom && y + 1 <= kMosaicTop && y != kMosaicSplitY;
            if ((tieX && shown == colorAt(x - 1, y)) || (tieY && shown == colorAt(x, y + 1)) ||
                (tieX && tieY && shown == colorAt(x - 1, y + 1)))
                continue;
            if (++misplaced <= 8)
                ADD_FAILURE() << "device pixel (" << column << ", " << row << ") of window pixel (" << x << ", " << y
                              << ") shows " << std::hex << shown << " for " << colorAt(x, y);
        }
    }
    return misplaced;
}

}  // namespace Brivant::Graphics::Testing
