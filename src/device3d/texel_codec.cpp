#include "device3d/texel_codec.h"

#include <algorithm>
#include <array>

namespace Brivant::Graphics {
namespace {

/// A texel's colour packed to 5:6:5, the top bits of each channel. The colour stays as the host gave it, not
/// multiplied by its alpha: the block keeps the alpha apart, and the texture is sampled and blended as one whose
/// colours are straight, as an uncompressed texture of the same image is.
uint16_t PackColor(Texel t) {
    return static_cast<uint16_t>(((uint32_t{t.r} & 0xF8) << 8) | ((uint32_t{t.g} & 0xFC) << 3) | (uint32_t{t.b} >> 3));
}

/// The palette entry nearest each sixth of the way from colour 0 to colour 1.
constexpr std::array<uint32_t, 7> kIndexBySixth{0, 2, 2, 3, 3, 1, 1};

/// A packed colour as the block gives it back: each channel's top bits repeated into its low bits.
std::array<int64_t, 3> Unpack(uint32_t packed) {
    const uint32_t r = packed >> 11;
    const uint32_t g = (packed >> 5) & 0x3F;
    const uint32_t b = packed & 0x1F;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

/// How many sixths of the way from `from` to `to` the texel's colour lies, seen along that line, 0 to 6. The palette
/// lies on the line between the two colours, so the point of the line nearest the texel gives its nearest entry; the
/// packed values would not, since red alone orders them.
uint32_t SixthsAlong(Texel t, const std::array<int64_t, 3>& from, const std::array<int64_t, 3>& to) {
    const std::array<int64_t, 3> colour{t.r, t.g, t.b};
    int64_t along = 0;
    int64_t length = 0;
    for (size_t c = 0; c < 3; ++c) {
        const int64_t span = to[c] - from[c];
        along += (colour[c] - from[c]) * span;
        length += span * span;
    }
    if (along <= 0 || length == 0)
        return 0;
    return static_cast<uint32_t>(std::min<int64_t>(along * 6 / length, 6));
}

void CompressBlock(std::span<std::byte, kBC2BlockBytes> block, const Texel* origin, uint32_t rowLength) {
    std::array<uint16_t, 16> packed{};
    uint64_t alpha = 0;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const Texel t = origin[size_t{y} * rowLength + x];
            const uint32_t at = 4 * y + x;
            alpha |= uint64_t{uint32_t{t.a} >> 4} << (4 * at);
            packed[at] = PackColor(t);
        }
    const auto [low, high] = std::minmax_element(packed.begin(), packed.end());
    const uint32_t color0 = *low;
    const uint32_t color1 = *high;
    uint32_t indices = 0;
    if (color0 != color1) {
        const std::array<int64_t, 3> from = Unpack(color0);
        const std::array<int64_t, 3> to = Unpack(color1);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                const uint32_t at = 4 * y + x;
                const uint32_t sixth = SixthsAlong(origin[size_t{y} * rowLength + x], from, to);
                indices |= kIndexBySixth[sixth] << (2 * at);
            }
    }
    for (size_t i = 0; i < 8; ++i)
        block[i] = static_cast<std::byte>(alpha >> (8 * i));
    block[8] = static_cast<std::byte>(color0);
    block[9] = static_cast<std::byte>(color0 >> 8);
    block[10] = static_cast<std::byte>(color1);
    block[11] = static_cast<std::byte>(color1 >> 8);
    for (size_t i = 0; i < 4; ++i)
        block[12 + i] = static_cast<std::byte>(indices >> (8 * i));
}

}  // namespace

std::vector<Texel> ResampleBilinearRGBA(std::span<const Texel> source, uint32_t sourceWidth, uint32_t sourceHeight,
                                        uint32_t sourceRowLength, uint32_t width, uint32_t height) {
    std::vector<Texel> result(size_t{width} * height);
    if (sourceWidth == 0 || sourceHeight == 0)
        return result;
    // In whole numbers: u = x sourceWidth / width is x0 + fxNumerator / width, and the same for v, so the weights are
    // exact and a texel that lies on a third of the way gets exactly a third.
    const uint64_t area = uint64_t{width} * height;
    for (uint32_t y = 0; y < height; ++y) {
        const uint64_t v = uint64_t{y} * sourceHeight;
        const uint32_t y0 = static_cast<uint32_t>(v / height);
        const uint64_t fy = v % height;
        const uint32_t y1 = y0 + 1 < sourceHeight ? y0 + 1 : y0;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t u = uint64_t{x} * sourceWidth;
            const uint32_t x0 = static_cast<uint32_t>(u / width);
            const uint64_t fx = u % width;
            const uint32_t x1 = x0 + 1 < sourceWidth ? x0 + 1 : x0;
            const Texel s00 = source[size_t{y0} * sourceRowLength + x0];
            const Texel s01 = source[size_t{y0} * sourceRowLength + x1];
            const Texel s10 = source[size_t{y1} * sourceRowLength + x0];
            const Texel s11 = source[size_t{y1} * sourceRowLength + x1];
            const auto blend = [&](uint8_t Texel::* channel) {
                const uint64_t top = s01.*channel * fx + s00.*channel * (width - fx);
                const uint64_t bottom = s11.*channel * fx + s10.*channel * (width - fx);
                return static_cast<uint8_t>((top * (height - fy) + bottom * fy) / area);
            };
            result[size_t{y} * width + x] = {blend(&Texel::b), blend(&Texel::g), blend(&Texel::r), blend(&Texel::a)};
        }
    }
    return result;
}

std::vector<Texel> HalveTexels(std::span<const Texel> source, uint32_t width, uint32_t height) {
    const uint32_t halfWidth = std::max(width / 2, 1u);
    const uint32_t halfHeight = std::max(height / 2, 1u);
    std::vector<Texel> result(size_t{halfWidth} * halfHeight);
    const auto at = [&](uint32_t x, uint32_t y) {
        return source[size_t{std::min(y, height - 1)} * width + std::min(x, width - 1)];
    };
    for (uint32_t y = 0; y < halfHeight; ++y)
        for (uint32_t x = 0; x < halfWidth; ++x) {
            const Texel quad[] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                  at(2 * x + 1, 2 * y + 1)};
            const auto mean = [&](uint8_t Texel::* channel) {
                uint32_t sum = 2;
                for (const Texel& t : quad)
                    sum += t.*channel;
                return static_cast<uint8_t>(sum / 4);
            };
            result[size_t{y} * halfWidth + x] = {mean(&Texel::b), mean(&Texel::g), mean(&Texel::r), mean(&Texel::a)};
        }
    return result;
}

void CompressBlocksBC2(std::span<std::byte> destination, uint32_t width, uint32_t height, std::span<const Texel> source,
                       uint32_t sourceRowLength) {
    const uint32_t across = width / 4;
    const uint32_t down = height / 4;
    size_t at = 0;
    for (uint32_t by = 0; by < down; ++by)
        for (uint32_t bx = 0; bx < across; ++bx, at += kBC2BlockBytes) {
            const size_t origin = size_t{by} * 4 * sourceRowLength + size_t{bx} * 4;
            // Reaching the block's last texel through the span lets checked builds see a short source.
            (void)source[origin + size_t{3} * sourceRowLength + 3];
            CompressBlock(destination.subspan(at).first<kBC2BlockBytes>(), source.data() + origin, sourceRowLength);
        }
}

}  // namespace Brivant::Graphics
