#pragma once

#include <algorithm>
#include <cstdint>

namespace Brivant::Graphics {

/// An axis-aligned box of floats. A default-made one is the empty box, which any point would extend.
struct Rect4f {
    /// Beyond every real coordinate, yet finite, so that the empty box compares equal to itself.
    static constexpr float kFar = 2e30f;

    float minX = kFar;
    float minY = kFar;
    float maxX = -kFar;
    float maxY = -kFar;

    constexpr float Width() const { return maxX - minX; }
    constexpr float Height() const { return maxY - minY; }
    constexpr Rect4f Scaled(float factor) const { return {minX * factor, minY * factor, maxX * factor, maxY * factor}; }

    /// Element by element: a NaN on either side is a difference.
    constexpr bool operator==(const Rect4f&) const = default;
};
static_assert(sizeof(Rect4f) == 16);

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr bool operator==(const IntPoint&) const = default;
};

struct IntSize {
    int32_t width = 0;
    int32_t height = 0;

    constexpr bool operator==(const IntSize&) const = default;
};

/// Pixels of a render target: y runs downwards, and the right and bottom edges lie outside.
struct PixelBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr int32_t Width() const { return right - left; }
    constexpr int32_t Height() const { return bottom - top; }
    constexpr Rect4f ToRect4f() const { return {float(left), float(top), float(right), float(bottom)}; }

    constexpr bool operator==(const PixelBox&) const = default;
};

/// The pixels that two boxes share; where they do not meet, a box of no size, never one whose edges cross.
constexpr PixelBox Intersection(const PixelBox& a, const PixelBox& b) {
    const int32_t left = std::max(a.left, b.left);
    const int32_t top = std::max(a.top, b.top);
    return {left, top, std::max(left, std::min(a.right, b.right)), std::max(top, std::min(a.bottom, b.bottom))};
}

/// One side of the mapping from the host's logical coordinates to window pixels: a range in x and a range in y.
struct RMLogicalRect {
    int32_t minX = 0;
    int32_t maxX = 0;
    int32_t minY = 0;
    int32_t maxY = 0;

    constexpr bool operator==(const RMLogicalRect&) const = default;
};

}  // namespace Brivant::Graphics
