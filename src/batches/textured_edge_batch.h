// The textured-edge preview lines' batch (material 21): a list of lines with adjacency, four indices a segment
// (the point before, its start, its end, the point after; past points that repeat its ends, whose segments draw no
// band), so that the effect's geometry stage can meet each neighbouring segment's band edge to edge. At a polyline's
// ends the missing neighbour is the end point itself; where a closed line closes, it is the line's other end, written
// as a vertex of its own before the line's first fill and after its last, also where the line is cut to the band
// around the window and its first piece starts, and its last ends, at the closing point.
//
// Vertex (line_records.h): the plain line vertex, then the point's index along the polyline and the polyline's point
// count, negative for a wide line. A polyline that does not fit goes on in the emptied batch from its last point,
// written again, with the same index and count, so that its stroke runs on where it stopped. The piece that stops
// writes the nearest point after its last one that lies apart from it too, and the piece that goes on the nearest one
// before its first, each seen only as the neighbour of the segment beside the fill: the bands there meet edge to edge,
// as they do within a piece.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <cstdint>

#include "batches/batch_driver.h"

namespace Brivant::Graphics {

/// Segments of a piece: `points` still to write, the batch's room in vertices and in indices.
constexpr uint32_t TexturedEdgeSegments(uint32_t points, int32_t vertexRoom, uint32_t indexRoom) {
    const uint32_t vertices = vertexRoom > 0 ? static_cast<uint32_t>(vertexRoom) : 0;
    const uint32_t segments = points > 0 ? points - 1 : 0;
    return std::min({segments, vertices > 0 ? vertices - 1 : 0, indexRoom / 4});
}
static_assert(TexturedEdgeSegments(4, 100, 100) == 3);
static_assert(TexturedEdgeSegments(40, 11, 1000) == 10);
static_assert(TexturedEdgeSegments(40, 100, 19) == 4);
static_assert(TexturedEdgeSegments(1, 100, 100) == 0);

/// The same for a piece after which the line goes on in the emptied batch: such a piece keeps a vertex for the point
/// after its last, which its last segment sees as its neighbour.
constexpr uint32_t TexturedEdgePieceSegments(uint32_t points, int32_t vertexRoom, uint32_t indexRoom) {
    const uint32_t segments = TexturedEdgeSegments(points, vertexRoom, indexRoom);
    return segments + 1 < points ? TexturedEdgeSegments(points, vertexRoom - 1, indexRoom) : segments;
}
static_assert(TexturedEdgePieceSegments(4, 4, 100) == 3);
static_assert(TexturedEdgePieceSegments(40, 11, 1000) == 9);
static_assert(TexturedEdgePieceSegments(40, 2, 1000) == 0);
static_assert(TexturedEdgePieceSegments(2, 2, 100) == 1);

/// A textured-edge polyline of `count` points, each with the colour at `colors` advanced by `colorStride` (0 or 1) a
/// point; `wide` for a line of weight 2 or more.
template <class P>
void EnqueueTexturedEdgePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                                 bool wide, int32_t colorStride);

}  // namespace Brivant::Graphics
