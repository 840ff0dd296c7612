// The vertex words of a render buffer as a host lays them out, for the tests that hand buffers to the device.
#pragma once

#include <zarvo/geometry3d.h>

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace Brivant::Graphics::Testing {

/// The words of vertices at `corners` (z = 0), each followed by the normal (0, 0, 1) and the colour word `color` where
/// `flags` ask for them.
inline std::vector<float> RenderBufferVertices(uint32_t flags, const std::vector<std::pair<float, float>>& corners,
                                               uint32_t color) {
    std::vector<float> vertices;
    for (const auto& [x, y] : corners) {
        vertices.insert(vertices.end(), {x, y, 0});
        if ((flags & ZT_Render_Buffer_Flag::Normal) != 0)
            vertices.insert(vertices.end(), {0, 0, 1});
        if ((flags & ZT_Render_Buffer_Flag::Color) != 0)
            vertices.push_back(std::bit_cast<float>(color));
    }
    return vertices;
}

}  // namespace Brivant::Graphics::Testing
