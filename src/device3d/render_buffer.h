// Render buffers: vertices that the host has laid out for drawing as they are (a position, then a normal and a colour
// word when its flags say), for points, lines or triangles, with or without indices.
//
// Within the device's limits a buffer gets buffers of its own at its first draw; otherwise it is copied into the
// shared batch of its material on every draw, one vertex for each index, in chunks of whole primitives that fit what
// is left of the batch, which is drawn between chunks. A vertex whose layout is the batch's is copied word for word;
// any other is converted: the position, the normal where both have one, and the colour from the vertex, else the
// buffer's constant colour, else the rendition's.
#pragma once

#include <zarvo/geometry3d.h>
#include <zarvo/values.h>

#include <qrn/vertex_format.h>

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device3d/vertex_writers.h"

namespace Brivant::Graphics {

/// Vertices of one primitive of the kind; 0 for a kind that is not drawn.
constexpr uint32_t RenderBufferPrimitiveVertices(ZT_Render_Buffer_Kind kind) {
    switch (kind) {
        case ZT_Render_Buffer_Kind::Points: return 1;
        case ZT_Render_Buffer_Kind::Lines: return 2;
        case ZT_Render_Buffer_Kind::Triangles: return 3;
        default: return 0;
    }
}

/// The float of a vertex of `flags` that holds its colour word: after the position and, when there is one, the normal.
constexpr size_t RenderBufferColorWord(uint32_t flags) {
    return (flags & ZT_Render_Buffer_Flag::Normal) != 0 ? 6 : 3;
}

/// Points and lines are drawn unlit: a buffer of them whose vertices carry normals is rewritten in place without
/// them, keeping the position and the colour word (flags 1, four floats a vertex) or the position alone (flags 0).
/// Answers whether it changed the buffer.
bool CompactRenderBufferVertices(ZT_RenderBuffer_Data& buffer);

/// Whether a colour word of the buffer's vertices is less than opaque: such a buffer blends over what lies beneath it,
/// whatever its rendition.
bool HasTranslucentColorWords(const ZT_RenderBuffer_Data& buffer);

/// What the shared copy asks of a batch: its vertex format, appending words and indices, its room in whole vertices
/// and in indices, and a flush that draws what is staged and empties the staging.
template <class T>
concept RenderBufferBatch = requires(T& batch, const T& constBatch, uint32_t word) {
    { constBatch.FormatBits() } -> std::convertible_to<uint32_t>;
    batch.AppendWord(word);
    batch.AppendIndex(word);
    { constBatch.NextVertexIndex() } -> std::convertible_to<uint32_t>;
    batch.MarkPending();
    { constBatch.VertexRoom() } -> std::convertible_to<int32_t>;
    { constBatch.IndexRoom() } -> std::convertible_to<uint32_t>;
    batch.Driver().FlushBuffers(batch, true);
};

/// The colour words that a vertex without one of its own takes, and the opacity that weakens every colour word written.
struct RenderBufferColors {
    /// The buffer's constant colour when it has one, else the rendition's, as ZT_RGB32 bits.
    uint32_t fallback = 0xFFFFFFFF;
    /// Scales the alpha of the vertices' colours and of the fallback: a translucent material's opacity.
    uint8_t opacity = ZT_RGB32::kOpaque;
};

/// The words of one render-buffer vertex of `sourceFlags` laid out as the batch's format takes them: word for word when
/// the two layouts agree.
template <RenderBufferBatch Target>
void AppendRenderBufferVertex(Target& batch, std::span<const float> vertex, uint32_t sourceFlags,
                              const RenderBufferColors& colors) {
    namespace FormatBit = QRN::Devices::FormatBit;
    const uint32_t format = batch.FormatBits();
    const bool sourceNormal = (sourceFlags & ZT_Render_Buffer_Flag::Normal) != 0;
    const bool sourceColor = (sourceFlags & ZT_Render_Buffer_Flag::Color) != 0;
    for (int i = 0; i < 3; ++i)
        batch.AppendWord(std::bit_cast<uint32_t>(vertex[i]));
    if ((format & FormatBit::kNormal) != 0) {
        for (int i = 0; i < 3; ++i)
            batch.AppendWord(sourceNormal ? std::bit_cast<uint32_t>(vertex[3 + i]) : 0u);
    }
    if ((format & FormatBit::kColor) != 0) {
        const uint32_t word =
            sourceColor ? std::bit_cast<uint32_t>(vertex[RenderBufferColorWord(sourceFlags)]) : colors.fallback;
        batch.AppendWord(WithOpacity(ZT_RGB32::from_argb(word), colors.opacity).argb());
    }
}

/// Whether a set of `formatBits` takes render-buffer vertices of `sourceFlags` word for word: the same components, in
/// the same order.
constexpr bool RenderBufferLayoutMatches(uint32_t formatBits, uint32_t sourceFlags) {
    namespace FormatBit = QRN::Devices::FormatBit;
    const uint32_t wanted = FormatBit::kPosition |
                            ((sourceFlags & ZT_Render_Buffer_Flag::Normal) != 0 ? FormatBit::kNormal : 0) |
                            ((sourceFlags & ZT_Render_Buffer_Flag::Color) != 0 ? FormatBit::kColor : 0);
    return formatBits == wanted;
}

/// Copies a render buffer into the shared batch, one vertex for each index (or each vertex, without indices), in
/// chunks of whole primitives within the batch's vertex room and, except for points, its index room; the batch is
/// drawn between chunks by `drawChunk(batch)`, which leaves it empty. The indices of the copies are new and
/// consecutive. A batch too small for one primitive takes nothing. (The host keeps every index within the vertices.)
template <RenderBufferBatch Target, class DrawChunk>
void AppendRenderBufferVertices(Target& batch, const ZT_RenderBuffer_Data& buffer, const RenderBufferColors& colors,
                                DrawChunk&& drawChunk) {
    const uint32_t perPrimitive = RenderBufferPrimitiveVertices(buffer.kind());
    if (perPrimitive == 0)
        return;
    const bool indexed = buffer.index_count() > 0;
    const uint32_t total = indexed ? static_cast<uint32_t>(buffer.index_count()) : buffer.vertex_count();
    const uint32_t primitives = total / perPrimitive;
    const uint32_t floatsPerVertex = ZD_Render_Buffer_Floats(buffer.flags());
    const std::span<const float> vertices = buffer.vertices();
    const auto sourceIndex = [&](uint32_t at) -> uint32_t {
        if (!indexed)
            return at;
        return buffer.has_16bit_indices() ? buffer.indices16()[at] : buffer.indices()[at];
    };
    const bool pointsOnly = perPrimitive == 1;

    for (uint32_t done = 0; done < primitives;) {
        const auto fitting = [&] {
            uint32_t room = static_cast<uint32_t>(std::max(batch.VertexRoom(), 0));
            if (!pointsOnly)
                room = std::min(room, batch.IndexRoom());
            return room / perPrimitive;
        };
        uint32_t chunk = fitting();
        if (chunk == 0) {
            drawChunk(batch);
            chunk = fitting();
            if (chunk == 0)
                return;
        }
        chunk = std::min(chunk, primitives - done);
        for (uint32_t at = done * perPrimitive; at < (done + chunk) * perPrimitive; ++at) {
            const uint32_t index = sourceIndex(at);
            if (!pointsOnly)
                batch.AppendIndex(batch.NextVertexIndex());
            AppendRenderBufferVertex(batch, vertices.subspan(size_t{index} * floatsPerVertex, floatsPerVertex),
                                     buffer.flags(), colors);
        }
        batch.MarkPending();
        done += chunk;
    }
}

/// The same, each chunk drawn by the batch's own flush.
template <RenderBufferBatch Target>
void AppendRenderBufferVertices(Target& batch, const ZT_RenderBuffer_Data& buffer, const RenderBufferColors& colors) {
    AppendRenderBufferVertices(batch, buffer, colors, [](Target& set) { set.Driver().FlushBuffers(set, true); });
}

}  // namespace Brivant::Graphics
