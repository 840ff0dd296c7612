// How much of a saved region came back: the tests of both devices' screen copies count it the same way.
#pragma once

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

}  // namespace Brivant::Graphics::Testing
