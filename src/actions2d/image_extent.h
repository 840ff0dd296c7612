/// Where a host image lies: the pixels that it covers from the position of its top left pixel, host rows growing
/// upward, the quad that shows them, and how much of a saved region a copy can take. Both devices' image actions use
/// them.
#pragma once

#include <zarvo/image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/coordinates.h"
#include "base/rect.h"

namespace Brivant::Graphics {

/// Pixelless stand-ins for screen contents that the driver keeps on the GPU.
inline bool IsPlaceholder(ZT_Raster_Format format) {
    return format >= ZT_Raster_Format::DynamicColor && format <= ZT_Raster_Format::DS8;
}

/// Whether a read-back of `size` pixels can become a host image: it holds a pixel, and its bytes, four a pixel, are
/// counted in 32 bits.
inline bool FitsHostImage(IntSize size) {
    constexpr int64_t kLargestPixelCount = std::numeric_limits<int32_t>::max() / sizeof(uint32_t);
    return size.width > 0 && size.height > 0 && int64_t{size.width} * size.height <= kLargestPixelCount;
}

/// The pixels of an image whose top left one is at `position`.
inline ZT_Int_Rectangle Extent(const ZT_DCI_Point& position, const ZT_Image_Data& image) {
    return {position.x, SaturateToInt(double(position.x) + image.width() - 1),
            SaturateToInt(double(position.y) - image.height() + 1), position.y};
}

/// The quad that shows the pixels from `start` (top left) to `end` (bottom right), host rows growing upward, in strip
/// order with the texture coordinates of `kImageQuadCorners`. It reaches half a pixel beyond the outer pixel centres,
/// so that it covers exactly the window pixels of the image, and with them their device pixels at any backing scale.
inline std::array<ZT_Point, 4> ImageQuad(const ZT_DCI_Point& start, const ZT_DCI_Point& end) {
    const float left = float(start.x) - 0.5f;
    const float right = float(end.x) + 0.5f;
    const float top = float(start.y) + 0.5f;
    const float bottom = float(end.y) - 0.5f;
    return {ZT_Point{left, top, float(start.z)}, ZT_Point{right, top, float(end.z)},
            ZT_Point{left, bottom, float(start.z)}, ZT_Point{right, bottom, float(end.z)}};
}

/// The quad of an image in the host's logical units, in the same order and with the same texture coordinates. Each
/// texel is the cell of its unit, whose top left corner is the texel's logical point, so the quad runs from `start` to
/// one unit past `end`, rightwards and downwards, in whole units.
/// The corner one unit past `end` must stay an integer (`IntegerImageQuadFits`).
inline std::array<ZT_DCI_Point, 4> IntegerImageQuad(const ZT_DCI_Point& start, const ZT_DCI_Point& end) {
    return {ZT_DCI_Point{start.x, start.y, start.z}, ZT_DCI_Point{end.x + 1, start.y, end.z},
            ZT_DCI_Point{start.x, end.y - 1, start.z}, ZT_DCI_Point{end.x + 1, end.y - 1, end.z}};
}

/// Whether the whole-unit quad of an image ending at `end` has its far corner within the integers; an image that ends
/// on their last unit is not drawn.
inline bool IntegerImageQuadFits(const ZT_DCI_Point& end) {
    return end.x < INT32_MAX && end.y > INT32_MIN;
}

/// The texture coordinates {u, v} of an image quad's corners: the image's first row along its top edge.
inline constexpr ZT_Parameter kImageQuadCorners[] = {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}};

/// Where the samples of an image quad of `width` x `height` pixels are moved in a texture of which the image takes
/// `uvScale`: a 64th of a texel into the image, right and down. A device pixel whose centre lies on the quad's top or
/// left edge, as one does at a backing scale between whole numbers, belongs to the quad by the rasteriser's rule, and
/// its sample on the image's edge must read the image's first row or column rather than, by a rounding, the texture's
/// border beyond it; a centre on a boundary between texels likewise reads the texel below or to the right, as the
/// rasteriser gives a pixel centred on an edge shared by two quads to the one below or to the right. So a device pixel
/// shows the window pixel that covers it by that rule, and images that meet along an edge leave no device row between
/// them.
inline std::array<float, 2> ImageSampleOffset(const std::array<float, 2>& uvScale, int64_t width, int64_t height) {
    constexpr double kTexelShare = 1.0 / 64;
    return {float(kTexelShare * uvScale[0] / double(width)), float(kTexelShare * uvScale[1] / double(height))};
}

/// The largest backing scale at which a pixel of a host image is drawn as a dot on each of its device pixels, well
/// above any display's: a hostile factor would otherwise make the host's rows cost without bound. Above it, each pixel
/// is one dot again.
inline constexpr double kLargestDottedScale = 8;

/// Calls `dot(column, row)` for every device pixel that window pixel (x, y) covers in a window of `scale` device
/// pixels to a unit, rows upward: those whose centres lie in it.
template <class Dot>
void ForEachDevicePixel(int32_t x, int32_t y, double scale, Dot dot) {
    const auto firstCentreFrom = [scale](double edge) { return int64_t(std::ceil(edge * scale - 0.5)); };
    const int64_t columnEnd = firstCentreFrom(double(x) + 1);
    const int64_t rowEnd = firstCentreFrom(double(y) + 1);
    for (int64_t row = firstCentreFrom(double(y)); row < rowEnd; ++row) {
        for (int64_t column = firstCentreFrom(double(x)); column < columnEnd; ++column)
            dot(column, row);
    }
}

inline bool Contains(const ZT_Int_Rectangle& outer, const ZT_Int_Rectangle& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}

/// Of a rectangle that includes its edges.
inline IntSize SizeOf(const ZT_Int_Rectangle& rectangle) {
    return {SaturateToInt(double(rectangle.right) - rectangle.left + 1),
            SaturateToInt(double(rectangle.top) - rectangle.bottom + 1)};
}

/// Shortens `box` so that it stays within its source and, copied to `position`, within its destination; a box that
/// nothing of fits comes out of no size at its corner, never with crossed edges (whose negative size would move the
/// far edge of what it is added to back past its near one).
inline PixelBox FitCopy(PixelBox box, IntSize source, IntPoint position, IntSize destination) {
    box.right =
        std::max(box.left,
                 std::min({box.right, source.width, SaturateToInt(double(box.left) + destination.width - position.x)}));
    box.bottom = std::max(box.top, std::min({box.bottom, source.height,
                                             SaturateToInt(double(box.top) + destination.height - position.y)}));
    return box;
}

}  // namespace Brivant::Graphics
