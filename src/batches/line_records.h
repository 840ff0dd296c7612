// The records of the engine path's smooth, wide, textured and glowing lines, as their vertex programs read them.
//
// Smooth thin lines and wide lines store every point once, as a point record in a data texture of four 32-bit words
// a texel, and every segment as a word (two for wide lines) in the instance stream that names its first point record;
// the segment joins that record and the next. The vertex program loads both records, so that integer coordinates
// (denormal floats when read as floats) and colour words (NaN patterns for some colours) arrive bit for bit.
//
//   point record   x, y     floats with the driver's logical offsets; or int32 truncated toward zero for logical
//                           integer coordinates
//                  depth    z x depth scale + draw-order depth (integer mode: z + draw-order depth)
//                  colour   0xAARRGGBB
//   smooth word    bits 0-19 first point's index, bit 20 always set, bit 21 integer coordinates, bit 22 the line
//                  goes on from the segment's end with the next segment, bits 23 and 24 it meets the next segment on
//                  the mitre at its end, the previous one at its start, whose far point is the record after its end
//                  or before its start, unless bits 26-31 carry a cut code for the end that bit 25 names (set: the
//                  start): the line through the point on which both meet, where the other lies in another fill or
//                  closes the line
//   wide words     style word: bits 0-19 first point's index, 20 start cap, 21 end cap, 22 second segment, 23 logical
//                  coordinates, 24-27 one cap bit, 28-31 one join bit (the index keeps bits 0-14, a look-back count
//                  15-19); then the odd pixel width W in bits 0-26, with a look-ahead count above. The half width
//                  h = W / 2 and the smoothing curve g(t, w) of the wide-line program decide the coverage.
//
// Textured smooth lines keep the ends of each segment as endpoint pairs and draw four corner records a segment,
// which address the pairs by index. Glow quads carry only the address of a property record of two texels.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics {

// Smooth thin lines and wide lines

/// One point of a smooth or wide line: a texel of the point texture.
struct LinePointRecord {
    uint32_t x = 0;  ///< Float bits, or an int32 in integer mode.
    uint32_t y = 0;
    float depth = 0;
    uint32_t color = 0;  ///< 0xAARRGGBB.
};
static_assert(sizeof(LinePointRecord) == 16);

/// Points one batch of smooth or wide lines can hold: the whole point texture, whose indices fit the words' index bits.
inline constexpr uint32_t kLinePointCapacity = Shaders::kLinePointTextureWidth * Shaders::kLinePointTextureHeight;
static_assert(kLinePointCapacity == 32768);
static_assert(kLinePointCapacity <= Shaders::kSmoothSegmentIndexMask + 1);

/// Beside a cut code's six bits: the outside of the turn there is rounded. Its two segments cannot each tell that from
/// the cut, which lies a little off the bisector: near 120 degrees one would round it and the other not.
inline constexpr uint32_t kSmoothCutRounded = 0x40;
inline constexpr uint32_t kSmoothCutDirectionMask = 0x3F;

/// Where a smooth segment's neighbours lie: whether the line goes on from its end, and which of the neighbouring
/// segments' far points are in the records beside its own.
struct SmoothSegmentJoins {
    bool continues = false;
    bool mitreAtEnd = false;
    bool mitreAtStart = false;
    /// The line on which the mitre at the end lies, where the neighbour is not beside (with `kSmoothCutRounded`); 0:
    /// none.
    uint32_t endCut = 0;
    uint32_t startCut = 0;  ///< The same at the start.
};

/// A mitre bit and a cut code. With a code, the bit says instead whether the outside of the turn is rounded: the
/// segment meets its neighbour on the cut in any case.
constexpr uint32_t SmoothMitreBit(bool mitre, uint32_t cut, uint32_t bit) {
    return mitre && ((cut & kSmoothCutDirectionMask) == 0 || (cut & kSmoothCutRounded) != 0) ? bit : 0;
}

constexpr uint32_t SmoothSegmentWord(uint32_t firstPoint, bool integerCoordinates, SmoothSegmentJoins joins = {}) {
    using namespace Shaders;
    const uint32_t endCut = joins.endCut & kSmoothCutDirectionMask;
    const uint32_t startCut = joins.startCut & kSmoothCutDirectionMask;
    return firstPoint + kSmoothSegmentBit + (integerCoordinates ? kSmoothSegmentIntegerBit : 0) +
           (joins.continues ? kSmoothSegmentContinuesBit : 0) +
           SmoothMitreBit(joins.mitreAtEnd, joins.endCut, kSmoothSegmentMitreAtEndBit) +
           SmoothMitreBit(joins.mitreAtStart, joins.startCut, kSmoothSegmentMitreAtStartBit) +
           (endCut << kSmoothSegmentEndCutShift) +
           ((startCut & kSmoothSegmentStartCutLowMask) << kSmoothSegmentStartCutLowShift) +
           ((startCut & ~kSmoothSegmentStartCutLowMask) != 0 ? kSmoothSegmentStartCutHighBit : 0);
}
static_assert(SmoothSegmentWord(0, false) == 0x100000 && SmoothSegmentWord(0, true) == 0x300000);
static_assert(SmoothSegmentWord(3, false, {true, true, true}) == 0x1D00003);
static_assert(SmoothSegmentWord(0, false, {true, true, true, 63 | kSmoothCutRounded, 0}) == 0xFDD00000);
static_assert(SmoothSegmentWord(0, false, {true, true, true, 63, 0}) == 0xFD500000);
static_assert(SmoothSegmentWord(0x7FFF, false, {true, true, true, 0, 63 | kSmoothCutRounded}) == 0x03DFFFFF);
static_assert(SmoothSegmentWord(0x7FFF, false, {true, true, true, 0, 63}) == 0x02DFFFFF);
static_assert(Shaders::kSmoothSegmentCutDirections <= kSmoothCutDirectionMask, "a cut code takes six bits");

/// One segment of a wide line in the instance stream.
struct WideSegmentWords {
    uint32_t style = 0;
    uint32_t width = 0;  ///< Pixels, odd.
};
static_assert(sizeof(WideSegmentWords) == 8);

/// The host's cap and join codes, as the wide-line program reads them.
enum class WideCap : uint32_t { Butt = 0, Square = 1, Round = 2, Diamond = 3 };
enum class WideJoin : uint32_t { Miter = 0, Bevel = 1, Round = 2, Diamond = 3 };

/// Where a segment lies in its polyline.
namespace WideSegmentFlag {
inline constexpr uint32_t kStartCap = Shaders::kWideSegmentNoPredecessorBit;
inline constexpr uint32_t kEndCap = Shaders::kWideSegmentNoSuccessorBit;
inline constexpr uint32_t kSecond = Shaders::kWideSegmentSecondBit;
inline constexpr uint32_t kLogical = Shaders::kWideSegmentLogicalBit;
}  // namespace WideSegmentFlag
/// Between a wide segment's index and its flags: how many of the line's segments before its previous one the program
/// may look back on, the line's records in the fill before the previous point, at most kWideLookBackMost. Segments
/// shorter than the line's width that lie two or more back still reach into a turn; the program leaves to them what
/// they draw, so that a translucent line blends once. The effect source keeps the same two numbers.
inline constexpr uint32_t kWideLookBackShift = 15;
inline constexpr uint32_t kWideLookBackMost = 31;
static_assert(kLinePointCapacity <= 1u << kWideLookBackShift);
static_assert((kWideLookBackMost << kWideLookBackShift) < WideSegmentFlag::kStartCap,
              "the look-back count lies between the index and the flags");
/// Above a wide segment's width in its width word: how many of the line's segments after its next one a smoothed
/// segment may look on to, those whose next point lies in the fill, at most kWideLookBackMost. With smoothing, which
/// of the segments that reach a pixel draws it depends on which gives it more, so each must see the others as they
/// see it. Below the count two flags: the farthest segment that a smoothed segment looks back on is the line's first,
/// with the start cap; the farthest that it looks on to is the line's last, with the end cap. The width keeps the bits
/// below: kWideWidthMost pixels, far more than a window shows. The effect source keeps the same numbers.
inline constexpr uint32_t kWideLookAheadShift = 27;
inline constexpr uint32_t kWideSeesStartCap = 1u << 25;
inline constexpr uint32_t kWideSeesEndCap = 1u << 26;
inline constexpr uint32_t kWideWidthMost = kWideSeesStartCap - 1;
static_assert((kWideLookBackMost << kWideLookAheadShift) >> kWideLookAheadShift == kWideLookBackMost);
static_assert(WideSegmentFlag::kStartCap == 0x100000 && WideSegmentFlag::kEndCap == 0x200000 &&
              WideSegmentFlag::kSecond == 0x400000 && WideSegmentFlag::kLogical == 0x800000);

/// The odd width not below the weight: 2 and 3 give 3, 4 gives 5; 1 and less give 1. The widest weights the host can
/// give have their width past the largest 32-bit integer, which is why it is reckoned in 64 bits.
constexpr uint32_t WideLinePixelWidth(int32_t weight) {
    const float half = (static_cast<float>(weight) - 1) * 0.5f;
    const auto whole = static_cast<int32_t>(half);
    const int32_t up = static_cast<float>(whole) < half ? whole + 1 : whole;
    return up > 0 ? static_cast<uint32_t>(2 * static_cast<int64_t>(up) + 1) : 1u;
}

/// The bit of a cap or join code; a code the program does not know adds none, rather than wrapping into the index.
constexpr uint32_t WideShapeBit(int32_t code, uint32_t shift) {
    return code >= 0 && static_cast<uint32_t>(code) < Shaders::kWideShapeCodes ? 1u << (shift + code) : 0u;
}

/// The mitre, the first of the program's joins.
inline constexpr int32_t kWideMiterJoin = 0;

/// The cap and join bits of a segment with the position flags `flags`. A segment that ends the line without starting
/// it shows the end cap; every other one the start cap. A join that the program does not know, such as the host's
/// outline of a closed line's area, is mitred, as the 2D pipeline does: without a join every corner would lose the
/// square beyond both of its sides.
constexpr uint32_t WideStyleBits(int32_t join, int32_t startCap, int32_t endCap, uint32_t flags) {
    const bool endOnly = (flags & WideSegmentFlag::kEndCap) && !(flags & WideSegmentFlag::kStartCap);
    const bool knownJoin = join >= 0 && static_cast<uint32_t>(join) < Shaders::kWideShapeCodes;
    return WideShapeBit(knownJoin ? join : kWideMiterJoin, Shaders::kWideSegmentJoinShift) +
           WideShapeBit(endOnly ? endCap : startCap, Shaders::kWideSegmentCapShift);
}
static_assert(WideStyleBits(1, 2, 1, WideSegmentFlag::kStartCap) == 0x24000000);
static_assert(WideStyleBits(1, 2, 1, WideSegmentFlag::kEndCap | WideSegmentFlag::kSecond) == 0x22000000);
static_assert(WideStyleBits(4, 0, 0, 0) == WideStyleBits(0, 0, 0, 0));

// Textured smooth lines

/// One corner of a textured smooth line's quad, in the vertex stream.
struct TexturedCornerRecord {
    float endpoint = 0;  ///< +(pair + 0.25) at the quad's start end, -(pair + 0.25) at its far end.
    float corner = 0;    ///< 0 or 2 for the two corners of an end; 8 and 10 at a translucent dot's start.
    float depth = 0;
    uint32_t color = 0;
};
static_assert(sizeof(TexturedCornerRecord) == 16);

/// The position of one end, in the vertex texture.
struct EndpointPair {
    float x = 0;
    float y = 0;
};
static_assert(sizeof(EndpointPair) == 8);

/// Keeps the sign of pair 0 and stays clear of rounding when the program truncates the magnitude.
inline constexpr float kEndpointCodeBias = 0.25f;

constexpr float EndpointCode(uint32_t pair, bool startEnd) {
    const float code = static_cast<float>(pair) + kEndpointCodeBias;
    return startEnd ? code : -code;
}

// Wiggle preview lines

/// One point of a wiggle line, in the wiggle effect's own layout: a plain line-list vertex with two noise words.
struct WiggleVertex {
    float x = 0;  ///< With the driver's logical offsets.
    float y = 0;
    float depth = 0;       ///< z x depth scale + draw-order depth.
    uint32_t color = 0;    ///< 0xAARRGGBB.
    float distance = 0;    ///< Along the polyline from its first point, in the points' units.
    float drawOrderZ = 0;  ///< The draw-order depth alone.
};
static_assert(sizeof(WiggleVertex) == 24);

// Textured-edge preview lines

/// One point of a textured-edge line, in the effect's own layout. `index` and `count` are read from a segment's first
/// point: the stroke runs along the segment from index / (|count| - 1) to (index + 1) / (|count| - 1), and a negative
/// count takes the wide stroke. A piece's last point, which starts no segment, counts the points left from it.
struct TexturedEdgeVertex {
    float x = 0;  ///< With the driver's logical offsets.
    float y = 0;
    float depth = 0;     ///< z x depth scale + draw-order depth.
    uint32_t color = 0;  ///< 0xAARRGGBB.
    float index = 0;     ///< Of the point along the whole polyline.
    float count = 0;     ///< Points of the whole polyline; negative for a wide line.
};
static_assert(sizeof(TexturedEdgeVertex) == 24);

// Glow

/// One glow property record: two texels of four floats in one row of the property texture.
struct GlowPropertyRecord {
    float widthAndKind = 0;  ///< Glow width in whole pixels x 256 + the line kind.
    float halfWeight = 0;    ///< Of the line, in pixels.
    float redGreen = 0;      ///< Of the glow colour: red x 256 + green.
    float blueAlpha = 0;
    float startX = 0;
    float startY = 0;
    float endX = 0;
    float endY = 0;
};
static_assert(sizeof(GlowPropertyRecord) == 16 * Shaders::kGlowRecordTexels);

/// A texel of the glow property texture.
struct GlowPropertyTexel {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};
static_assert(sizeof(GlowPropertyTexel) == 16);

/// One vertex of a glow quad or triangle.
struct GlowVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    uint32_t color = 0;  ///< The line's colour, blue in the lowest byte.
    float address = 0;   ///< Of the property record: its first texel's column x 256 + its row.
};
static_assert(sizeof(GlowVertex) == 20);

inline constexpr uint32_t kGlowRecordsPerRow = Shaders::kGlowTextureWidth / Shaders::kGlowRecordTexels;
static_assert(kGlowRecordsPerRow == 64);

constexpr float GlowAddress(uint32_t column, uint32_t row) {
    return static_cast<float>((column << Shaders::kGlowAddressColumnShift) + row);
}
static_assert(GlowAddress(2, 0) == 512.0f && GlowAddress(0, 1) == 1.0f);

constexpr float GlowPack(uint32_t high, uint32_t low) {
    return static_cast<float>((high << Shaders::kGlowPackShift) + low);
}

}  // namespace Brivant::Graphics
