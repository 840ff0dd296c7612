// Shapes whose pixels are known exactly, and the pictures to compare them with.
#pragma once

#include <zarvo/values.h>

#include <array>
#include <cstdint>

#include "host/picture.h"

namespace Brivant::Graphics::Testing {

/// Device pixels, y upward, all four edges included.
struct PixelRange {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    constexpr bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

inline void Paint(Host::Picture& picture, PixelRange range, uint32_t color) {
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x)
            picture.At(x, picture.Height() - 1 - y) = color;
    }
}

/// A triangle strip whose edges run between pixels: lower left, upper left, lower right, upper right.
constexpr std::array<ZT_Point, 4> StripAround(PixelRange range) {
    const float left = range.x0 - 0.5f;
    const float right = range.x1 + 0.5f;
    const float bottom = range.y0 - 0.5f;
    const float top = range.y1 + 0.5f;
    return {{{left, bottom}, {left, top}, {right, bottom}, {right, top}}};
}

/// The same as a list of two triangles.
constexpr std::array<ZT_Point, 6> TrianglesAround(PixelRange range) {
    const auto [a, b, c, d] = StripAround(range);
    return {a, b, c, b, c, d};
}

}  // namespace Brivant::Graphics::Testing
