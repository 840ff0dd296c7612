// The bounds of the texture coordinates that a buffer set has been given since it was last drawn.
#pragma once

#include <array>

namespace Brivant::Graphics {

/// Procedural textures are scaled to it. Starts as the unit square, and u and v each widen it on one side at a time.
struct TextureDomain {
    std::array<float, 3> minimum = {0, 0, 0};
    std::array<float, 3> maximum = {1, 1, 1};

    /// A value below the minimum becomes the minimum and is not compared with the maximum.
    void Widen(float u, float v) {
        WidenAxis(0, u);
        WidenAxis(1, v);
    }
    friend bool operator==(const TextureDomain&, const TextureDomain&) = default;

private:
    void WidenAxis(int axis, float value) {
        if (value < minimum[axis])
            minimum[axis] = value;
        else if (value > maximum[axis])
            maximum[axis] = value;
    }
};

}  // namespace Brivant::Graphics
