// How a bitmap glyph's coverage becomes dots: which pixels are drawn, in which colour, and where a face pattern puts
// the second colour. The 2D device and the 3D device's engine path draw glyph pixels by the same rule.
#pragma once

#include <zarvo/values.h>

#include <cstdint>

#include "base/coordinates.h"

namespace Brivant::Graphics {

/// Whether a device pixel of a glyph with a face pattern takes the second colour: a fixed 4 x 4 mask, repeated.
inline bool IsStippled(double deviceX, double deviceY) {
    constexpr bool kMask[4][4] = {{1, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 1, 0}, {0, 1, 0, 1}};
    return kMask[SaturateToInt(deviceY) & 3][SaturateToInt(deviceX) & 3];
}

/// The coverage above which a glyph pixel is drawn: half covered when opaque; with transparency, any that leaves
/// some alpha.
constexpr int GlyphCoverageThreshold(bool blended, uint8_t alpha) {
    return blended ? 254 / alpha : 127;
}

/// A drawn glyph pixel of coverage `covered` in `ink`: opaque, or its alpha scaled by the coverage.
constexpr ZT_RGB32 GlyphPixelColor(ZT_RGB32 ink, int covered, bool blended) {
    return blended ? ink.with_alpha(static_cast<uint8_t>(covered * ink.a / 255)) : ink.opaque();
}

}  // namespace Brivant::Graphics
