// How much of a saved region came back, and whether a read-back holds its region: the tests of both devices' screen
// copies check them the same way.
#pragma once

#include <gtest/gtest.h>
#include <zarvo/image.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/rect.h"
#include "host/picture.h"

namespace Brivant::Graphics::Testing {

/// Of `restored`, the pixels inside the target box [left, right) x [top, bottom) scaled by `scale` (each edge rounded
/// down, as the devices place a window pixel's edge) that equal `original`, and those outside it that are `outside`.
struct RegionMatch {
    int inside = 0;
    int outside = 0;
};

inline RegionMatch MatchRegion(const Host::Picture& restored, const Host::Picture& original, PixelBox box, float scale,
                               uint32_t outside) {
    const auto device = [scale](int32_t edge) { return static_cast<int>(static_cast<float>(edge) * scale); };
    RegionMatch match;
    for (int y = 0; y < restored.Height(); ++y)
        for (int x = 0; x < restored.Width(); ++x) {
            const bool in =
                x >= device(box.left) && x < device(box.right) && y >= device(box.top) && y < device(box.bottom);
            if (in)
                match.inside += restored.At(x, y) == original.At(x, y);
            else
                match.outside += restored.At(x, y) == outside;
        }
    return match;
}

/// The pixels of an image that a read-back handed the host.
inline Host::Picture PixelsOf(const ZT_Shared_Image& image) {
    return Host::Picture::FromBgra(image->pixels(), image->width(), image->height(), size_t(image->row_bytes()));
}

/// Checks that `image`, read from the window corners `a` and `b` (rows from the top, either corner first) at backing
/// scale `scale`, holds every device pixel that the region's edges cover (each edge scaled and rounded down), each
/// as `picture` has it.
inline void ExpectReadBackHoldsItsRegion(const ZT_Shared_Image& image, const Host::Picture& picture, ZT_DCI_Point a,
                                         ZT_DCI_Point b, float scale) {
    const auto device = [scale](int edge) { return static_cast<int>(static_cast<float>(edge) * scale); };
    const auto [top, bottom] = std::minmax(a.y, b.y);
    SCOPED_TRACE(testing::Message() << "columns " << a.x << ".." << b.x << ", rows " << top << ".." << bottom);
    ASSERT_TRUE(image);
    const Host::Picture pixels = PixelsOf(image);
    ASSERT_EQ(pixels.Width(), device(b.x + 1) - device(a.x));
    ASSERT_EQ(pixels.Height(), device(bottom + 1) - device(top));
    int same = 0;
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x)
            same += pixels.At(x, y) == picture.At(device(a.x) + x, device(top) + y);
    EXPECT_EQ(same, pixels.Width() * pixels.Height());
}

}  // namespace Brivant::Graphics::Testing
