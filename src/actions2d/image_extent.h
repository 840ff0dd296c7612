/// Where a host image lies: the pixels that it covers from the position of its top left pixel, host rows growing
/// upward, and how much of a saved region a copy can take. Both devices' image actions use them.
#pragma once

#include <zarvo/image.h>

#include <algorithm>

#include "base/coordinates.h"
#include "base/rect.h"

namespace Brivant::Graphics {

/// Pixelless stand-ins for screen contents that the driver keeps on the GPU.
inline bool IsPlaceholder(ZT_Raster_Format format) {
    return format >= ZT_Raster_Format::DynamicColor && format <= ZT_Raster_Format::DS8;
}

/// The pixels of an image whose top left one is at `position`.
inline ZT_Int_Rectangle Extent(const ZT_DCI_Point& position, const ZT_Image_Data& image) {
    return {position.x, SaturateToInt(double(position.x) + image.width() - 1),
            SaturateToInt(double(position.y) - image.height() + 1), position.y};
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

/// Shortens `box` so that it stays within its source and, copied to `position`, within its destination.
inline PixelBox FitCopy(PixelBox box, IntSize source, IntPoint position, IntSize destination) {
    box.right = std::min({box.right, source.width, SaturateToInt(double(box.left) + destination.width - position.x)});
    box.bottom =
        std::min({box.bottom, source.height, SaturateToInt(double(box.top) + destination.height - position.y)});
    return box;
}

}  // namespace Brivant::Graphics
