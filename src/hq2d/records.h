#pragma once

// What the CPU writes and the vertex programs read: the per-primitive style words and the record of every stream.
// All are sequences of 32-bit words, stored as bit patterns even where the stream's texels are floats.

#include <array>
#include <bit>
#include <cstdint>
#include <numbers>

namespace Brivant::Graphics::HQ2D {

/// 0xAARRGGBB.
using ColorWord = uint32_t;

inline constexpr ColorWord kAlphaMask = 0xFF000000;

constexpr bool IsOpaque(ColorWord color) {
    return color >= kAlphaMask;
}

/// x and y as two floats (device pixels, y upwards) or as two signed integers (logical coordinates). The draw key or
/// the style flags of the primitive say which.
struct StoredPoint {
    uint32_t x = 0;
    uint32_t y = 0;

    constexpr bool operator==(const StoredPoint&) const = default;
};

/// The draw-order depth as float bits. A depth is never negative, so the sign bit is free to mark logical coordinates.
struct HQDrawKey {
    static constexpr uint32_t kIntegerCoordinates = 1u << 31;

    uint32_t bits = 0;

    static constexpr HQDrawKey Of(float depth, bool integerCoordinates) {
        return {(std::bit_cast<uint32_t>(depth) & ~kIntegerCoordinates) |
                (integerCoordinates ? kIntegerCoordinates : 0)};
    }

    constexpr bool HasIntegerCoordinates() const { return (bits & kIntegerCoordinates) != 0; }
    constexpr float Depth() const { return std::bit_cast<float>(bits & ~kIntegerCoordinates); }

    constexpr bool operator==(const HQDrawKey&) const = default;
};

// ---- Styles ----

/// The flags word of polylines, gradient polylines and hatch lines.
struct HQLineFlags {
    uint32_t weight : 16 = 0;  ///< Pixels; below 2 the line is thin.
    uint32_t patternRow : 9 = 0;
    uint32_t patternMode2 : 1 = 0;
    uint32_t integerCoordinates : 1 = 0;
    uint32_t closed : 1 = 0;
    uint32_t join : 2 = 0;
    uint32_t cap : 2 = 0;

    constexpr bool IsWide() const { return weight >= 2; }
};
static_assert(sizeof(HQLineFlags) == 4);

/// The flags word of arcs.
struct HQArcFlags {
    uint32_t weight : 16 = 0;
    uint32_t patternRow : 9 = 0;
    uint32_t patternMode2 : 1 = 0;
    uint32_t integerCoordinates : 1 = 0;
    uint32_t cap : 2 = 0;
    uint32_t patternFromEnd : 1 = 0;  ///< The rendition's arc flag: the pattern is measured from the end angle.
    uint32_t unused : 2 = 0;          ///< Zero in a record.

    constexpr bool IsWide() const { return weight >= 2; }
};
static_assert(sizeof(HQArcFlags) == 4);

/// Also the primitive record of polylines and hatch lines.
struct HQLineStyle {
    ColorWord color = 0;
    HQLineFlags flags;
    float depth = 0;
    ColorWord glowColor = 0;  ///< Not zero selects the glow streams.
};
static_assert(sizeof(HQLineStyle) == 16);

/// Also the primitive record of gradient polylines.
struct HQGradLineStyle {
    HQLineFlags flags;
    float depth = 0;
};
static_assert(sizeof(HQGradLineStyle) == 8);

struct HQArcStyle {
    float startAngle = 0;  ///< Radians, not negative.
    float endAngle = 0;    ///< Not below the start.
    float rotation = 0;    ///< Of the ellipse's first axis.
    ColorWord color = 0;
    HQArcFlags flags;
    float depth = 0;
    ColorWord glowColor = 0;

    /// A whole turn, to within the rounding of the two angles.
    constexpr bool IsFull() const { return double(endAngle) - double(startAngle) > 2 * std::numbers::pi - 1e-6; }
};
static_assert(sizeof(HQArcStyle) == 28);

struct HQPointStyle {
    HQDrawKey key;
    ColorWord glowColor = 0;
    bool opaque = false;
};

/// Text uses it too.
struct HQTriangleStyle {
    HQDrawKey key;
    bool highlighted = false;
    bool opaque = false;
};

struct HQBasicStyle {
    HQDrawKey key;
    bool opaque = false;
};

/// How a line type lies along one segment or arc; stored at the index of that segment's or arc's record.
struct HQLineTypeSegment {
    float startSkip = 0;      ///< The line type's second length, scaled.
    float endSkip = 0;        ///< Its third length, scaled.
    float texelsPerUnit = 0;  ///< Pattern texels per unit along the line; negative where the pattern restarts.
    float phase = 0;          ///< In pattern texels.
};
static_assert(sizeof(HQLineTypeSegment) == 16);

/// How a textured primitive samples its image.
struct HQTexturedProps {
    std::array<float, 2> uvScale{1, 1};
    std::array<float, 2> uvOffset{0, 0};
    bool rgbOrder = false;  ///< The texels are red first; otherwise red and blue are swapped.
    bool alphaEnabled = false;
    /// The texture repeats outside [0, 1], as a fill pattern does; otherwise it reads transparent black there.
    bool repeats = false;
};

// ---- Polylines and hatch lines ----

using HQLineVertex = StoredPoint;

struct HQGradLineVertex {
    StoredPoint position;
    ColorWord color = 0;
};
static_assert(sizeof(HQGradLineVertex) == 12);

/// A segment's place in its piece. Thin lines in pixel coordinates need no neighbours and use the two plain tags.
enum class SegmentTag : uint32_t {
    Plain = 0x0,
    PlainLast = 0x2,
    Only = 0x3,
    Last = 0x6,
    First = 0x9,
    Middle = 0xC,
    ClosedFirst = 0xD,
    ClosedLast = 0xE,
};

struct HQSegmentRecord {
    /// The segment's first vertex. At either end of a closed piece the upper half names the far vertex of the
    /// neighbour across the closure.
    uint32_t vertexWord = 0;
    /// The piece's style record in bits 0-27, the tag above.
    uint32_t primitiveWord = 0;

    static constexpr HQSegmentRecord Of(uint32_t vertex, uint32_t primitive, SegmentTag tag,
                                        uint32_t vertexAcrossClosure = 0) {
        return {vertexAcrossClosure << 16 | vertex, static_cast<uint32_t>(tag) << 28 | primitive};
    }
};
static_assert(sizeof(HQSegmentRecord) == 8);

/// Two RGB32F texels.
struct HQSingleSegmentRecord {
    StoredPoint from;
    StoredPoint to;
    HQDrawKey key;
    ColorWord color = 0;
};
static_assert(sizeof(HQSingleSegmentRecord) == 24);

/// The bits of a wide line's index entry, above the segment record's number.
struct HQWideLineIndex {
    static constexpr uint32_t kCap = 1u << 16;
    static constexpr uint32_t kJoin = 1u << 17;
    /// Tells the two caps of a one-segment piece apart.
    static constexpr uint32_t kEndOfOnlySegment = 1u << 31;
};

/// Two index entries, one for each cap of a wide hatch line.
struct HQHatchCapRecord {
    uint32_t firstSegment = 0;
    uint32_t lastSegment = 0;  ///< With `HQWideLineIndex::kEndOfOnlySegment` when the piece has one segment.
};
static_assert(sizeof(HQHatchCapRecord) == 8);

// ---- Arcs ----

/// Three RGBA32F texels.
struct HQArcRecord {
    StoredPoint center;
    StoredPoint radii;
    float startAngle = 0;
    float endAngle = 0;
    float rotation = 0;
    ColorWord color = 0;
    HQArcFlags flags;
    ColorWord glowColor = 0;
    float depth = 0;
    uint32_t unused = 0;
};
static_assert(sizeof(HQArcRecord) == 48);

// ---- Points ----

struct HQPointRecord {
    StoredPoint position;
    HQDrawKey key;
    ColorWord color = 0;
};
static_assert(sizeof(HQPointRecord) == 16);

/// Two RGB32F texels.
struct HQGlowPointRecord {
    StoredPoint position;
    HQDrawKey key;
    ColorWord color = 0;
    ColorWord glowColor = 0;
    uint32_t unused = 0;
};
static_assert(sizeof(HQGlowPointRecord) == 24);

// ---- Triangles ----

struct HQFlatTriangleRecord {
    std::array<StoredPoint, 3> corners;
    HQDrawKey key;
    ColorWord color = 0;
};
static_assert(sizeof(HQFlatTriangleRecord) == 32);

struct HQTriangleStripVertex {
    StoredPoint position;
    uint32_t primitive = 0;  ///< The number of the piece's `HQTrianglePrimRecord`.
};
static_assert(sizeof(HQTriangleStripVertex) == 12);

struct HQTrianglePrimRecord {
    HQDrawKey key;
    ColorWord color = 0;
};
static_assert(sizeof(HQTrianglePrimRecord) == 8);

struct HQGouraudTriangleRecord {
    std::array<HQPointRecord, 3> corners;
};
static_assert(sizeof(HQGouraudTriangleRecord) == 48);

struct HQGouraudStripVertex {
    StoredPoint position;
    ColorWord color = 0;
    uint32_t primitive = 0;  ///< The number of the piece's `HQGouraudPrimRecord`.
};
static_assert(sizeof(HQGouraudStripVertex) == 16);

struct HQGouraudPrimRecord {
    HQDrawKey key;
};
static_assert(sizeof(HQGouraudPrimRecord) == 4);

struct HQTexturedStripVertex {
    StoredPoint position;
    float u = 0;
    float v = 0;
};
static_assert(sizeof(HQTexturedStripVertex) == 16);

struct HQTexturedTriangleRecord {
    std::array<HQTexturedStripVertex, 3> corners;
};
static_assert(sizeof(HQTexturedTriangleRecord) == 48);

// ---- Text ----

/// Nine RGBA32F texels: the two triangles of one glyph. A corner (x, y) is placed at
/// (linear[0] x + linear[1] y + translation[0], linear[2] x + linear[3] y + translation[1]).
struct HQGlyphRecord {
    std::array<HQTexturedStripVertex, 6> corners;  ///< u and v are -1 for a character without a glyph.
    float layer = 0;                               ///< On the glyph page; -1 without a glyph.
    HQDrawKey key;
    ColorWord color = 0;
    uint32_t unused = 0;
    std::array<float, 4> linear{};
    std::array<uint32_t, 2> translation{};  ///< Floats or integers, like the corners.
    std::array<uint32_t, 2> unusedTail{};
};
static_assert(sizeof(HQGlyphRecord) == 144);

// ---- Vertex buffers ----

struct HQBasicVertex {
    StoredPoint position;
    HQDrawKey key;
    ColorWord color = 0;
};
static_assert(sizeof(HQBasicVertex) == 16);

/// The host's texture coordinates of one vertex; w is not used.
struct HQBasicUV {
    float u = 0;
    float v = 0;
    float w = 0;
};
static_assert(sizeof(HQBasicUV) == 12);

/// Ends a run in a strip's index buffer.
inline constexpr uint32_t kStripCut = 0xFFFFFFFF;

/// A corner of a clip triangle, in device pixels; z is not read.
struct HQStencilVertex {
    float x = 0;
    float y = 0;
    float z = 0;
};
static_assert(sizeof(HQStencilVertex) == 12);

}  // namespace Brivant::Graphics::HQ2D
