// The plain colours that tests draw with, each 0xAARRGGBB, and the host's colour type made from one.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Brivant::Graphics::Testing {

inline constexpr uint32_t kBlack = 0xFF000000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kRed = 0xFFFF0000;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFF0000FF;

constexpr ZT_RGB32 Rgb(uint32_t argb) {
    return ZT_RGB32::from_argb(argb);
}

/// `color` blended by its alpha over the opaque `beneath`, channel by channel and rounded, as the blend of source alpha
/// and its inverse gives it; the result is opaque.
constexpr uint32_t BlendOver(uint32_t color, uint32_t beneath) {
    const uint32_t alpha = color >> 24;
    uint32_t blended = 0xFF000000;
    for (const int shift : {0, 8, 16}) {
        const uint32_t top = (color >> shift) & 0xFF;
        const uint32_t bottom = (beneath >> shift) & 0xFF;
        blended |= ((top * alpha + bottom * (255 - alpha) + 127) / 255) << shift;
    }
    return blended;
}

/// `ink` over `paper` by `share` (0 leaves the paper, 1 gives the ink), channel by channel and rounded to the nearest;
/// the result is opaque. A resolve that averages samples, or a blend by an alpha taken as a fraction, gives this.
inline uint32_t MixedBy(uint32_t ink, uint32_t paper, double share) {
    uint32_t pixel = 0xFF000000;
    for (const int shift : {0, 8, 16}) {
        const double from = (paper >> shift) & 0xFF;
        const double to = (ink >> shift) & 0xFF;
        pixel |= uint32_t(std::lround(from + (to - from) * share)) << shift;
    }
    return pixel;
}

/// The largest difference in a colour channel between two pixels; alpha, which a picture does not show, is left out.
inline int ChannelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (const int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

}  // namespace Brivant::Graphics::Testing
