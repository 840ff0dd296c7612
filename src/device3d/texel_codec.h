// The texel conversions that host textures and images need on their way to the engine: bilinear resampling to the
// size a device takes, and the program's own block compressor.
//
// Texels are four bytes each, in the host's order: blue, green, red, alpha.
//
// BC2 (explicit alpha): 4 x 4 texels per 16-byte block, blocks in row-major order.
//   bytes 0-7    16 alpha nibbles, the top 4 bits of each texel's alpha; texel (x, y) of the block at bit 4 (4y + x)
//   bytes 8-9    colour 0, 5:6:5 with red in the top bits: the smallest packed value of the block
//   bytes 10-11  colour 1: the largest packed value
//   bytes 12-15  16 indices of 2 bits, texel (x, y) at bit 2 (4y + x): 0 colour 0, 1 colour 1, 2 two thirds colour 0
//                and one third colour 1, 3 one third colour 0 and two thirds colour 1
// Colours are packed as they are, not multiplied by alpha, as an uncompressed texture holds them. Each texel takes the
// palette entry nearest to where its colour lies along the line from colour 0 to colour 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Brivant::Graphics {

/// One texel as the host lays it out.
struct Texel {
    uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Texel&) const = default;
};
static_assert(sizeof(Texel) == 4);

/// The bytes of one compressed block of 4 x 4 texels.
inline constexpr size_t kBC2BlockBytes = 16;

/// `source` resampled to `width` x `height`, rows of `width` texels. Each target texel (x, y) reads the source at its
/// corner (x kx, y ky), k being the ratio of the sizes, blending the four texels around it; a neighbour past the
/// source's last column or row is that last one. Bytes are truncated. `sourceRowLength` is in texels.
std::vector<Texel> ResampleBilinearRGBA(std::span<const Texel> source, uint32_t sourceWidth, uint32_t sourceHeight,
                                        uint32_t sourceRowLength, uint32_t width, uint32_t height);

/// Compresses (width / 4) x (height / 4) blocks into `destination`, which must hold that many blocks; a partial block
/// at the right or bottom edge is left out, so callers pass sides rounded up to multiples of 4. `sourceRowLength` is in
/// texels, and the source must hold `height` such rows (the last may stop at `width`).
void CompressBlocksBC2(std::span<std::byte> destination, uint32_t width, uint32_t height, std::span<const Texel> source,
                       uint32_t sourceRowLength);

/// The next smaller level of a mipmap chain of `source` (`width` x `height`, rows packed): each side halved, a side
/// of one staying one, and each texel the mean of the 2 x 2 texels above it, rounded to nearest (along a side of one
/// texel, that texel counts twice).
std::vector<Texel> HalveTexels(std::span<const Texel> source, uint32_t width, uint32_t height);

/// The bytes of a BC2 image of these sides, rounded up to whole blocks.
constexpr size_t BC2ImageBytes(uint32_t width, uint32_t height) {
    return size_t{(width + 3) / 4} * size_t{(height + 3) / 4} * kBC2BlockBytes;
}

}  // namespace Brivant::Graphics
