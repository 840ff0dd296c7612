// The vertex writers of host meshes: each appends one vertex, built from the sources of a packing call, to the vertex
// staging of a buffer set. A vertex is written in this order, every value 32 bits wide:
//
//   position         3 floats; double points are converted one component at a time
//   normal           3 floats, when the layout has one: per vertex or per face (negated in a flipped pass), or the
//                    constant normal (never negated)
//   extra floats     0, 3 or 6 words skipped for the tangent frame, which the upload fills (not for line segments)
//   colour           one 0xAARRGGBB word, when the layout has one: per vertex, per face (per segment) or constant
//   texture sets     for each of sets 0, 1 and 2: (u, 1 - v) from its array, else (0, 1) when the layout carries the
//                    set, else nothing; every pair widens the set's texture domain
//
// The layout is decided once per call, so the writer of a call is one of 144 functions specialised on it, taken from
// three tables by an index whose bits name the layout. Only the texture sets are looked at per vertex.
#pragma once

#include <qrn/vertex_format.h>
#include <zarvo/values.h>

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <span>
#include <utility>

#include "batches/texture_domain.h"

namespace Brivant::Graphics {

/// What a packing call writes into: the vertex and index staging of a buffer set, and its texture domain.
/// `SkipWords` advances the vertex write position by that many words and leaves them as they were; `ReserveWords` does
/// the same and hands the words over to be written in place.
template <class T>
concept VertexSink = requires(T& target, uint32_t word, float u, float v) {
    { target.FormatBits() } -> std::convertible_to<uint32_t>;
    target.AppendWord(word);
    { target.ReserveWords(word) } -> std::same_as<std::span<uint32_t>>;
    target.SkipWords(word);
    target.AppendIndex(word);
    { target.NextVertexIndex() } -> std::convertible_to<uint32_t>;
    target.MarkPending();
    target.WidenTextureDomain(u, v);
};

/// One source of texture coordinates: `width` parameters a vertex.
struct TextureSource {
    const ZT_Parameter* parameters = nullptr;
    uint32_t kind = 0;  ///< The caller's; not read when packing.
    int32_t width = 1;
};

inline constexpr int kTextureSetCount = 3;

template <class Target>
struct VertexPackState;

/// Appends the vertex of a point (strip and segment walks) or of a corner (indexed walk).
template <class Target>
using VertexWriter = void (*)(VertexPackState<Target>& state, uint32_t index);

/// The record of one packing call. The arrays are borrowed from the host geometry, or from a temporary of the caller,
/// and only read.
/// `color` with its alpha scaled by `opacity`, 255 keeping it, rounded to the nearest step.
constexpr ZT_RGB32 WithOpacity(ZT_RGB32 color, uint8_t opacity) {
    if (opacity == ZT_RGB32::kOpaque)
        return color;
    return color.with_alpha(static_cast<uint8_t>((color.a * opacity + ZT_RGB32::kOpaque / 2) / ZT_RGB32::kOpaque));
}

template <class Target>
struct VertexPackState {
    /// Bits of `attributes`.
    static constexpr uint8_t kPositions = 1u << 0;
    static constexpr uint8_t kNormals = 1u << 1;
    static constexpr uint8_t kColors = 1u << 7;

    Target* target = nullptr;  ///< Replaced by the dedicated set when one is made.
    uint8_t attributes = 0;
    uint32_t primitiveCount = 0;  ///< Segments or triangles; counted by the packer.
    uint32_t vertexCount = 0;     ///< Set by the packer.
    const ZT_Point* floatPoints = nullptr;
    const ZT_Point_D* doublePoints = nullptr;
    const ZT_RGB32* vertexColors = nullptr;
    const ZT_Vector* vertexNormals = nullptr;
    /// The list the packer walks; for polygon lists, the point of every corner.
    const int32_t* connectivity = nullptr;
    ZT_RGB32 constantColor = {};  ///< Opaque black.
    /// Scales the alpha of every colour written, the constant one too: a translucent material's opacity.
    uint8_t opacity = ZT_RGB32::kOpaque;
    bool bothSides = false;       ///< Every triangle twice, the first copy facing the other way.
    bool computeNormals = false;  ///< No normals are given, yet the layout or the orientation test needs one.
    ZT_Vector constantNormal = {0, 0, 1};
    bool floatSource = true;
    int32_t pointCount = 0;  ///< For polygon lists: corners.
    uint32_t baseVertex = 0;
    const ZT_RGB32* faceColors = nullptr;
    const ZT_Vector* faceNormals = nullptr;
    std::array<TextureSource, kTextureSetCount> textures = {};
    uint8_t missingTextures = 0;  ///< Bit j: the layout carries set j.
    /// Per-face sources the caller set; above 0 every triangle gets vertices of its own.
    int32_t perFaceAttributes = 0;
    bool flip = false;  ///< The pass faces the other way: normals negated, orientation tests reversed.
    uint32_t passOffset = 0;
    int32_t currentFace = -1;
    int32_t extraFloats = 0;  ///< Words a vertex reserves for tangents and bitangents.
    bool orientationKnown = false;
    bool keepTesting = false;  ///< Test the orientation of every triangle of a strip.
    int32_t polygonCount = 0;
    const int32_t* polygonSizes = nullptr;
    VertexWriter<Target> writer = nullptr;
    const int32_t* normalIndices = nullptr;
    const int32_t* faceNormalIndices = nullptr;
    const int32_t* colorIndices = nullptr;
    const int32_t* faceColorIndices = nullptr;
    std::array<const int32_t*, kTextureSetCount> textureIndices = {};
    int32_t currentSegment = 0;
    const ZT_RGB32* segmentColors = nullptr;
    int32_t perSegmentColors = 0;  ///< 1: every segment gets two vertices of its own.
};

/// How a writer finds its vertex's values: by point (triangle strips), by corner through index lists (polygon lists),
/// or by point with one colour a segment (segment lists).
enum class VertexWalk : uint8_t { Strip, Indexed, Segment };

enum class AttributeSource : uint8_t { None, PerVertex, PerFace, Constant };

/// The layout of one writer. Per face means per segment for the segment walk.
struct VertexShape {
    bool doublePoints = false;
    AttributeSource normal = AttributeSource::None;
    AttributeSource color = AttributeSource::None;
    bool textured = false;

    friend constexpr bool operator==(const VertexShape&, const VertexShape&) = default;
};

inline constexpr uint32_t kStripWriterCount = 64;
inline constexpr uint32_t kIndexedWriterCount = 64;
inline constexpr uint32_t kSegmentWriterCount = 16;

/// The layout that entry `index` of a walk's table writes. Strip and indexed entries: bit 0 double points, bits 1-2
/// the normal, bits 3-4 the colour, bit 5 texture sets. Segment entries: bit 0 double points, bit 1 the constant
/// normal, bits 2-3 the colour.
constexpr VertexShape Decode(VertexWalk walk, uint32_t index) {
    VertexShape shape{.doublePoints = (index & 1) != 0};
    if (walk == VertexWalk::Segment) {
        shape.normal = (index & 2) != 0 ? AttributeSource::Constant : AttributeSource::None;
        shape.color = static_cast<AttributeSource>((index >> 2) & 3);
    } else {
        shape.normal = static_cast<AttributeSource>((index >> 1) & 3);
        shape.color = static_cast<AttributeSource>((index >> 3) & 3);
        shape.textured = (index & 32) != 0;
    }
    return shape;
}

static_assert(Decode(VertexWalk::Strip, 61) == VertexShape{.doublePoints = true,
                                                           .normal = AttributeSource::PerFace,
                                                           .color = AttributeSource::Constant,
                                                           .textured = true});
static_assert(Decode(VertexWalk::Indexed, 10) ==
              VertexShape{.normal = AttributeSource::PerVertex, .color = AttributeSource::PerVertex});
static_assert(Decode(VertexWalk::Segment, 14) ==
              VertexShape{.normal = AttributeSource::Constant, .color = AttributeSource::Constant});
static_assert(Decode(VertexWalk::Segment, 9) == VertexShape{.doublePoints = true, .color = AttributeSource::PerFace});
static_assert(kStripWriterCount + kIndexedWriterCount + kSegmentWriterCount == 144);

namespace VertexWriting {

/// Writes a vertex's words in place, one after another.
class WordWriter {
public:
    explicit WordWriter(std::span<uint32_t> words) : m_words(words) {}
    void Put(uint32_t word) { m_words[m_at++] = word; }
    void Put(float value) { Put(std::bit_cast<uint32_t>(value)); }
    void Put(float x, float y, float z) {
        Put(x);
        Put(y);
        Put(z);
    }
    /// Leaves words as they are, for the upload to fill.
    void Skip(size_t count) { m_at += count; }

private:
    std::span<uint32_t> m_words;
    size_t m_at = 0;
};

/// The parameter that a vertex takes from texture set `set`, or null when the set gives none.
template <VertexWalk Walk, class Target>
const ZT_Parameter* TextureParameter(const VertexPackState<Target>& state, int set, uint32_t index) {
    const TextureSource& source = state.textures[set];
    if (!source.parameters)
        return nullptr;
    if constexpr (Walk == VertexWalk::Indexed) {
        // A set without its index list has nothing to say about a corner.
        const int32_t* indices = state.textureIndices[set];
        return indices ? &source.parameters[static_cast<int64_t>(indices[index]) * source.width] : nullptr;
    } else {
        return &source.parameters[static_cast<int64_t>(index) * source.width];
    }
}

template <VertexWalk Walk, class Target>
void WriteTextureSets(VertexPackState<Target>& state, uint32_t index) {
    Target& target = *state.target;
    for (int set = 0; set < kTextureSetCount; ++set) {
        float u = 0;
        float v = 1;
        if (const ZT_Parameter* parameter = TextureParameter<Walk>(state, set, index)) {
            u = parameter->u;
            v = 1 - parameter->v;
        } else if ((state.missingTextures & (1u << set)) == 0) {
            continue;
        }
        WordWriter pair(target.ReserveWords(2));
        pair.Put(u);
        pair.Put(v);
        target.WidenTextureDomain(u, v);
    }
}

}  // namespace VertexWriting

/// Appends the vertex of point or corner `index` in the layout `Shape`.
template <VertexSink Target, VertexWalk Walk, VertexShape Shape>
void WriteVertex(VertexPackState<Target>& state, uint32_t index) {
    constexpr uint32_t kNormalWords = Shape.normal != AttributeSource::None ? 3 : 0;
    constexpr uint32_t kColorWords = Shape.color != AttributeSource::None ? 1 : 0;
    Target& target = *state.target;
    const uint32_t point = Walk == VertexWalk::Indexed ? static_cast<uint32_t>(state.connectivity[index]) : index;
    const auto extraFloats = Walk != VertexWalk::Segment ? static_cast<uint32_t>(state.extraFloats) : 0u;
    VertexWriting::WordWriter words(target.ReserveWords(3 + kNormalWords + extraFloats + kColorWords));

    if constexpr (Shape.doublePoints) {
        const ZT_Point_D& p = state.doublePoints[point];
        words.Put(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    } else {
        const ZT_Point& p = state.floatPoints[point];
        words.Put(p.x, p.y, p.z);
    }

    if constexpr (Shape.normal == AttributeSource::Constant) {
        words.Put(state.constantNormal.x, state.constantNormal.y, state.constantNormal.z);
    } else if constexpr (Shape.normal != AttributeSource::None) {
        const ZT_Vector* normal = nullptr;
        if constexpr (Shape.normal == AttributeSource::PerVertex && Walk == VertexWalk::Indexed)
            normal = &state.vertexNormals[state.normalIndices[index]];
        else if constexpr (Shape.normal == AttributeSource::PerVertex)
            normal = &state.vertexNormals[index];
        else if constexpr (Walk == VertexWalk::Indexed)
            normal = &state.faceNormals[state.faceNormalIndices[state.currentFace]];
        else
            normal = &state.faceNormals[state.currentFace];
        const float sign = state.flip ? -1.0f : 1.0f;
        words.Put(sign * normal->x, sign * normal->y, sign * normal->z);
    }

    words.Skip(extraFloats);

    if constexpr (Shape.color != AttributeSource::None) {
        ZT_RGB32 color = state.constantColor;
        if constexpr (Shape.color == AttributeSource::PerVertex && Walk == VertexWalk::Indexed)
            color = state.vertexColors[state.colorIndices[index]];
        else if constexpr (Shape.color == AttributeSource::PerVertex)
            color = state.vertexColors[index];
        else if constexpr (Shape.color == AttributeSource::PerFace && Walk == VertexWalk::Indexed)
            color = state.faceColors[state.faceColorIndices[state.currentFace]];
        else if constexpr (Shape.color == AttributeSource::PerFace && Walk == VertexWalk::Segment)
            color = state.segmentColors[state.currentSegment];
        else if constexpr (Shape.color == AttributeSource::PerFace)
            color = state.faceColors[state.currentFace];
        words.Put(WithOpacity(color, state.opacity).argb());
    }

    if constexpr (Shape.textured)
        VertexWriting::WriteTextureSets<Walk>(state, index);
    target.MarkPending();
}

namespace VertexWriting {

template <class Target, VertexWalk Walk, size_t... Index>
constexpr std::array<VertexWriter<Target>, sizeof...(Index)> MakeTable(std::index_sequence<Index...>) {
    return {&WriteVertex<Target, Walk, Decode(Walk, Index)>...};
}

}  // namespace VertexWriting

template <class Target>
inline constexpr std::array<VertexWriter<Target>, kStripWriterCount> kStripWriters =
    VertexWriting::MakeTable<Target, VertexWalk::Strip>(std::make_index_sequence<kStripWriterCount>{});
template <class Target>
inline constexpr std::array<VertexWriter<Target>, kIndexedWriterCount> kIndexedWriters =
    VertexWriting::MakeTable<Target, VertexWalk::Indexed>(std::make_index_sequence<kIndexedWriterCount>{});
template <class Target>
inline constexpr std::array<VertexWriter<Target>, kSegmentWriterCount> kSegmentWriters =
    VertexWriting::MakeTable<Target, VertexWalk::Segment>(std::make_index_sequence<kSegmentWriterCount>{});

// Choosing a call's writer. The index is -1 when the target's format has no positions or the caller gave none.

namespace VertexWriting {

inline bool CanWrite(uint32_t formatBits, uint8_t attributes) {
    return (formatBits & QRN::Devices::FormatBit::kPosition) != 0 && (attributes & 1) != 0;
}

/// The table index of the layout of a triangle packing, given which sources it has. Notes in the missing-texture
/// flags each texture set that the format carries.
template <class Target>
int32_t TriangleWriterIndex(VertexPackState<Target>& state, bool vertexNormals, bool faceNormals, bool vertexColors,
                            bool faceColors) {
    namespace Bit = QRN::Devices::FormatBit;
    const uint32_t format = state.target->FormatBits();
    if (!CanWrite(format, state.attributes))
        return -1;
    int32_t index = state.floatSource ? 0 : 1;
    if (format & Bit::kNormal)
        index += vertexNormals ? 2 : (faceNormals ? 4 : 6);
    if (format & Bit::kColor)
        index += vertexColors ? 8 : (faceColors ? 16 : 24);
    for (uint32_t set = 0; set < kTextureSetCount; ++set) {
        if (format & (Bit::kTexCoord0 << set)) {
            state.missingTextures |= static_cast<uint8_t>(1u << set);
            index |= 32;
        }
    }
    return index;
}

}  // namespace VertexWriting

/// In the strip table.
template <class Target>
int32_t StripWriterIndex(VertexPackState<Target>& state) {
    return VertexWriting::TriangleWriterIndex(state, state.vertexNormals != nullptr, state.faceNormals != nullptr,
                                              state.vertexColors != nullptr, state.faceColors != nullptr);
}

/// In the indexed table: a per-vertex or per-face source counts only together with its index list.
template <class Target>
int32_t IndexedWriterIndex(VertexPackState<Target>& state) {
    return VertexWriting::TriangleWriterIndex(
        state, state.vertexNormals && state.normalIndices, state.faceNormals && state.faceNormalIndices,
        state.vertexColors && state.colorIndices, state.faceColors && state.faceColorIndices);
}

/// In the segment table, which sets no texture flags.
template <class Target>
int32_t SegmentWriterIndex(const VertexPackState<Target>& state) {
    namespace Bit = QRN::Devices::FormatBit;
    const uint32_t format = state.target->FormatBits();
    if (!VertexWriting::CanWrite(format, state.attributes))
        return -1;
    int32_t index = state.floatSource ? 0 : 1;
    if (format & Bit::kNormal)
        index += 2;
    if (format & Bit::kColor)
        index += state.vertexColors ? 4 : (state.segmentColors ? 8 : 12);
    return index;
}

template <class Target>
VertexWriter<Target> SelectVertexWriter(VertexPackState<Target>& state) {
    const int32_t index = StripWriterIndex(state);
    return index < 0 ? nullptr : kStripWriters<Target>[index];
}

template <class Target>
VertexWriter<Target> SelectIndexedVertexWriter(VertexPackState<Target>& state) {
    const int32_t index = IndexedWriterIndex(state);
    return index < 0 ? nullptr : kIndexedWriters<Target>[index];
}

template <class Target>
VertexWriter<Target> SelectSegmentVertexWriter(VertexPackState<Target>& state) {
    const int32_t index = SegmentWriterIndex(state);
    return index < 0 ? nullptr : kSegmentWriters<Target>[index];
}

}  // namespace Brivant::Graphics
