// Textured smooth lines of the 3D device's engine path (material 15): thin smooth polylines, smooth dash runs and
// translucent smooth dots, drawn as quads whose corners the vertex program places from the batch's vertex texture.
//
// A quad is four corner records (line_records.h) in the vertex stream, start corners 0 and 2 at b and b + 1, end
// corners 0 and 2 at b + 2 and b + 3, and six 16-bit indices. A corner record holds no position: its endpoint code
// +(j + 0.25) or -(j + 0.25) names endpoint pair j of the vertex texture, counted from the pending start of that
// stream, and the pair beside it (j + 1 at a start end, j - 1 at a far end) gives the line's direction. Each point of
// a polyline is one pair, shared by the segment that ends there and the one that starts there; each dash and each dot
// has two pairs of its own.
//
// A chunk of segments is sized once against the vertex texture's room and the batch's vertex and index room; a
// polyline or dash run that does not fit goes on in the emptied batch from its last point, whose pair is written
// again, so that the split line draws as if whole.
#pragma once

#include <zarvo/values.h>

#include <cstdint>
#include <functional>

#include "batches/batch_driver.h"
#include "batches/buffer_set.h"

namespace Brivant::Graphics {

/// Material 15's batch. In vertex-texture mode its corner records address the endpoint pairs of its vertex texture;
/// otherwise its vertices are positions, drawn solid.
class LineAABuffer final : public VX_Buffers {
public:
    LineAABuffer(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t primitive, uint32_t capacity,
                 bool vertexTextureMode);

    bool VertexTextureMode() const { return m_vertexTextureMode; }
    /// The index of the next endpoint pair, counted from what the next draw reads.
    uint32_t NextPairIndex() const { return VertexTexture().PendingCount() / 2; }

private:
    bool m_vertexTextureMode = false;
};

/// Segments of the next chunk of a run of `points` still to write, by the batch's room: the vertex texture's room in
/// floats, whole vertices and indices. A segment costs four vertices and six indices, and a point one pair.
constexpr uint32_t TexturedChunkSegments(uint32_t points, uint32_t textureRoom, int32_t vertexRoom,
                                         uint32_t indexRoom) {
    if (points < 2)
        return 0;
    const uint32_t toWrite = points - 1;
    const uint32_t pairs = textureRoom / 2;
    const uint32_t textureLimit = 2 * points > textureRoom ? (pairs > 0 ? pairs - 1 : 0) : toWrite;
    const uint32_t vertices = vertexRoom > 0 ? static_cast<uint32_t>(vertexRoom) : 0;
    const uint32_t quads = indexRoom / 6;
    uint32_t geometryLimit = 0;
    if (4 * toWrite <= vertices && toWrite <= quads)
        geometryLimit = toWrite;
    else
        geometryLimit = vertices > 4 * quads ? quads : vertices / 4;
    return std::min(geometryLimit, textureLimit);
}
static_assert(TexturedChunkSegments(3, 100, 100, 100) == 2);
static_assert(TexturedChunkSegments(10, 8, 100, 100) == 3);
static_assert(TexturedChunkSegments(10, 100, 9, 100) == 2);
static_assert(TexturedChunkSegments(10, 100, 100, 13) == 2);

/// Appends the two corner records of one end of a quad: corner codes 8 x `end` and 8 x `end` + 2, the depth of `z`
/// in the point type's precision and the colour. Marks the batch pending; the caller has measured the room.
template <class P>
void WriteTexAACorners(VX_Buffers& set, float endpointCode, decltype(P::z) z, const ZT_RGB32& color, uint8_t end,
                       const VertexPlacement& place);

/// A textured smooth polyline of `count` points, each with the colour at `colors` advanced by `colorStride` (0 or 1)
/// a point. An open line in the pixel projection ends in a dot when its last colour is opaque, else in a short tail.
template <class P>
void EnqueueTexAAPolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                          int32_t colorStride);

/// A translucent textured smooth dot: a quad from the point to 0.95 device pixels to its right, narrow at its start.
template <class P>
void EnqueueTexAADot(BatchDriver& driver, const P& point, const ZT_RGB32& color);

/// A translucent strip of `count` points (at least 3) in the textured smooth lines' batch, so that it keeps its place
/// among them, each point with the colour at `colors` advanced by `colorStride` (0 or 1). Its vertices name their
/// positions in the vertex texture as the corners of the lines do, with the triangle flag, which keeps them where they
/// are and leaves them unsoftened; the last vertex of each chunk has its code negated.
template <class P>
void EnqueueTexAAPolytriangle(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                              int32_t colorStride);

/// A textured smooth dash run of `count` points, the i-th at `pointAt(i)`, joined alternately by a dash and a gap, a
/// dash first when `on`; each point is asked for in order, and once more where a chunk starts again from it.
void EnqueueTexAADashes(BatchDriver& driver, uint32_t count, const std::function<ZT_Point_D(uint32_t)>& pointAt,
                        const ZT_RGB32& color, bool on);

}  // namespace Brivant::Graphics
