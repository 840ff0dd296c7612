// The small clamped texture that tests of texture coordinates sample: four texels, one a quarter of the shape.
#pragma once

#include <zarvo/texture.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Brivant::Graphics::Testing {

/// A 2 x 2 image, clamped: `colors`, each 0xAARRGGBB, row by row from the top.
inline ZT_Simple_Image_Texture FourTexels(std::array<uint32_t, 4> colors) {
    ZT_Shared_Image image(2, 2, ZT_Raster_Format::RGB32);
    for (int y = 0; y < 2; ++y) {
        std::span<uint8_t> row = image->writable_row(y);
        for (int x = 0; x < 2; ++x) {
            const uint32_t color = colors[size_t(2 * y + x)];
            // Blue, green, red, alpha.
            row[4 * x] = uint8_t(color);
            row[4 * x + 1] = uint8_t(color >> 8);
            row[4 * x + 2] = uint8_t(color >> 16);
            row[4 * x + 3] = uint8_t(color >> 24);
        }
    }
    ZT_Simple_Image_Texture texture(image);
    texture->u_mode = ZT_Address_Mode::Clamp;
    texture->v_mode = ZT_Address_Mode::Clamp;
    return texture;
}

}  // namespace Brivant::Graphics::Testing
