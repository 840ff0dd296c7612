// Plain polylines and dots of the 3D device's engine path: line lists of one-pixel lines in the batches of the solid
// material, with the last pixel of an open polyline completed.
//
// Coloured vertex, 16 bytes, as every line, dot and coloured-triangle batch of materials 0, 22 and 24 holds it; a
// textured vertex (materials 1, 23 and 25) adds u and 1 - v:
//   x, y   float, with the driver's logical offsets; or int32 truncated toward zero, without them, for integer
//          logical coordinates
//   depth  float: z x depth scale + draw-order depth
//   colour the host's colour as one word, blue in the lowest byte
//
// A run of points that does not fit is split over several fills of the batch. A chunk of k segments writes k + 1
// points, and the next chunk starts again from the chunk's last point in the emptied batch, so that the line is drawn
// as if whole: k = min(points left, vertex room, index pairs of room + 1) - 1.
#pragma once

#include <zarvo/values.h>

#include "base/coordinates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "batches/batch_acquisition.h"
#include "batches/batch_driver.h"
#include "batches/buffer_set.h"

namespace Brivant::Graphics {

/// Segments of a line-list chunk: `points` still to write, the batch's room in vertices and in indices.
constexpr uint32_t ChunkSegments(uint32_t points, int32_t vertexRoom, uint32_t indexRoom) {
    const uint32_t vertices = vertexRoom > 0 ? static_cast<uint32_t>(vertexRoom) : 0;
    const uint32_t fit = std::min({points, vertices, indexRoom / 2 + 1});
    return fit > 0 ? fit - 1 : 0;
}

/// With one colour for all points its alpha decides; colours per point count only while `perPointAlphaCounts`
/// (`BatchFacts::PerPointAlphaCounts`).
bool IsTranslucent(std::span<const ZT_RGB32> colors, bool perPoint, bool perPointAlphaCounts);

/// The colour in which a line of `count` points, each with the colour at `colors` advanced by `colorStride`, reaches
/// its last point: the colour of its last pixel, which completes the last segment. Shaded, that is the last point's
/// own; flat, each segment keeps its first point's colour to its end, so a list of a colour for each segment ends in
/// the last segment's, as the host's routine ends such a line.
inline const ZT_RGB32& LastPixelColor(const ZT_RGB32* colors, uint32_t count, int32_t colorStride, bool smoothShading) {
    if (colorStride == 0 || count < 2)
        return colors[0];
    return colors[smoothShading ? count - 1 : count - 2];
}

/// The centre of the device pixel that holds `point` once the placement's offsets have moved it, in the point's own
/// terms, so that the vertex lies on it as written. Under the pixel projection's offsets a whole-numbered point lies on
/// a pixel corner, and so, where a window unit is two device pixels, does the centre of a window pixel: a point
/// primitive there would fall on the pixel up and to the left, off the row of a line through it, and a line's last
/// pixel would fall on the line's own. The device pixel that holds the point is the first that a one-pixel line from it
/// to x + 1 paints.
template <class P>
ZT_Point_D OnDevicePixelCentre(const P& point, const VertexPlacement& place) {
    const double step = place.pixelStep > 0 ? double(place.pixelStep) : 1.0;
    const auto centre = [step](double coordinate, double offset) {
        return (std::floor((coordinate + offset) / step) + 0.5) * step - offset;
    };
    return {centre(double(point.x), double(place.offsetX)), centre(double(point.y), double(place.offsetY)),
            double(point.z)};
}

/// Appends one coloured vertex; the caller has measured the room.
template <class P>
void WritePointVertex(VX_Buffers& set, const VertexPlacement& place, const P& point, const ZT_RGB32& color,
                      bool integerCoordinates) {
    set.MarkPending();
    if (integerCoordinates) {
        set.AppendWord(std::bit_cast<uint32_t>(LogicalInteger(point.x)));
        set.AppendWord(std::bit_cast<uint32_t>(LogicalInteger(point.y)));
    } else {
        using Wide = std::conditional_t<std::is_same_v<decltype(point.x), double>, double, float>;
        set.AppendFloat(static_cast<float>(static_cast<Wide>(point.x) + static_cast<Wide>(place.offsetX)));
        set.AppendFloat(static_cast<float>(static_cast<Wide>(point.y) + static_cast<Wide>(place.offsetY)));
    }
    using Wide = std::conditional_t<std::is_same_v<decltype(point.z), double>, double, float>;
    set.AppendFloat(static_cast<float>(static_cast<Wide>(point.z) * static_cast<Wide>(place.depthScale) +
                                       static_cast<Wide>(place.drawOrderDepth)));
    set.AppendWord(color.argb());
}

/// Writes `count` points as a line list: `vertex(i)` appends point i's vertex, and segment i from point i to i + 1 is
/// drawn when `drawn(i)`.
template <class Vertex, class Drawn>
void WriteLineRun(VX_Buffers& set, uint32_t count, Vertex vertex, Drawn drawn) {
    const auto lacksRoom = [&set] { return set.VertexRoom() < 2 || set.IndexRoom() < 2; };
    if (lacksRoom())
        set.Driver().FlushBuffers(set, true);
    uint32_t first = 0;
    uint32_t remaining = count;
    for (;;) {
        const uint32_t segments = ChunkSegments(remaining, set.VertexRoom(), set.IndexRoom());
        const uint32_t base = set.NextVertexIndex();
        for (uint32_t i = 0; i <= segments; ++i) {
            vertex(first + i);
            if (i < segments && drawn(first + i)) {
                set.AppendIndex(static_cast<uint16_t>(base + i));
                set.AppendIndex(static_cast<uint16_t>(base + i + 1));
            }
        }
        remaining -= segments;
        first += segments;
        if (remaining <= 1 || segments == 0)
            return;
        set.Driver().FlushBuffers(set, true);
        if (lacksRoom())
            set.Driver().FlushBuffers(set, true);
    }
}

/// One dot: a point with draw order on, else a one-pixel line to x + 1 (one device pixel on the device grid); a
/// translucent one a textured smooth dot while smooth lines are textured and on, in the pixel projection. With
/// `integerCoordinates` (logical coordinates, in the pixel projection) it is always a point, of the logical material,
/// since neither other form maps logical coordinates; `allowTranslucent` lets the colour's alpha make it translucent.
template <class P>
void EnqueueDot(BatchDriver& driver, const P& point, const ZT_RGB32& color, bool integerCoordinates,
                bool allowTranslucent, DotGrid grid = DotGrid::Window);

/// The colour of all of a line's `count` points (`colors` holds one for each when `perPoint`), when they have one
/// and it is opaque.
std::optional<uint32_t> OneOpaqueColor(const ZT_RGB32* colors, uint32_t count, bool perPoint);

/// Where the last pixels of a run of opaque lines of one colour go, beside the run's lines.
enum class RunEnds : uint8_t {
    LogicalPoints,  ///< Logical dots beside the logical line batch: the ends of lines in logical coordinates.
    PixelLines,     ///< One-pixel lines of the solid material beside the textured smooth lines, without draw order.
};

/// The cache entries of the batches of a run: its lines' and its last pixels'.
struct RunBatches {
    BatchCacheEntry lines;
    BatchCacheEntry ends;
};
RunBatches RunBatchesOf(RunEnds ends, const BatchFacts& facts);

/// Whether the two batches of a run hold the run of `color` as the table noted it last, and no other ordered batch
/// waits to be drawn: a line of that colour then joins them without drawing either first.
bool ContinuesRun(PendingBufferTable& table, uint32_t color, const RunBatches& batches);

/// The last pixel of an opaque line of one colour, written in `lines`, as a dot beside the lines of its run
/// (`continues`), or as the first of a run when nothing else waits to be drawn; otherwise as any dot.
template <class P>
void EnqueueRunEnd(BatchDriver& driver, VX_Buffers& lines, const P& last, const ZT_RGB32& color, bool continues,
                   RunEnds ends);

/// A polyline of `count` points, each with the colour at `colors` advanced by `colorStride` (0 or 1) per point. With
/// `integerCoordinates` (logical coordinates, in the pixel projection) its lines and its last pixel take the logical
/// material, as a logical dot does.
template <class P>
void EnqueuePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors, int32_t colorStride,
                     bool integerCoordinates = false);

/// A plain dash run along one straight piece of a patterned polyline: `count` points from `start` at
/// `start` + (`phase` + k) x `step`, the last at `end`, joined alternately by a dash and a gap, a dash first. A run
/// that lies beyond one edge of the device draws nothing; one far longer than the device starts where it enters it and
/// stops once it has left it. A `smooth` run goes to the smooth line batch of the driver's kind; with `goesOn`, a
/// dash that reaches `end` goes on from there in the next run, and leaves the pixel at `end` to it. On the instanced
/// smooth lines, a first dash that starts at `start` meets the piece before it on the cut `startCut`, and a dash that
/// goes on from `end` meets the next piece on `endCut` (cut codes; 0: none), as those pieces do.
void EnqueueDashes(BatchDriver& driver, uint32_t count, const ZT_Point_D& start, const ZT_Point_D& end,
                   const ZT_Vector_D& step, const ZT_RGB32& color, double phase, bool smooth = false,
                   bool goesOn = false, uint32_t startCut = 0, uint32_t endCut = 0);

}  // namespace Brivant::Graphics
