// How much of a saved region came back: the tests of both devices' screen copies count it the same way.
#pragma once

#include <cstdint>

#include "base/rect.h"
#include "host/picture.h"

namespace Brivant::Graphics::Testing {

/// Of `restored`, the pixels inside the target box [left, right) x [top, bottom) scaled by `scale` that equal
/// `original`, and those outside it that are `outside`.
struct RegionMatch {
    int inside = 0;
    int outside = 0;
};

inline RegionMatch MatchRegion(const Host::Picture& restored, const Host::Picture& original, PixelBox box, int scale,
                               uint32_t outside) {
    RegionMatch match;
    for (int y = 0; y < restored.Height(); ++y)
        for (int x = 0; x < restored.Width(); ++x) {
            const bool in =
                x >= box.left * scale && x < box.right * scale && y >= box.top * scale && y < box.bottom * scale;
            if (in)
                match.inside += restored.At(x, y) == original.At(x, y);
            else
                match.outside += restored.At(x, y) == outside;
        }
    return match;
}

}  // namespace Brivant::Graphics::Testing
