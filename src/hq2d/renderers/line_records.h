// The records that tie a polyline's points together. Each point is stored once; everything else is small indices:
//
//     index entry ---> segment record ---> points v and v + 1
//     (one instance)                  \--> the piece's style
//
// A thin line has an index entry for each segment. A wide one has further entries for its joins and caps.
#pragma once

#include <cstdint>
#include <span>

#include "hq2d/geometry.h"
#include "hq2d/record_stream.h"
#include "hq2d/record_writers.h"
#include "hq2d/records.h"

namespace Brivant::Graphics::HQ2D {

/// Fills the records of one piece, which has a segment for each of them, from vertex `firstVertex` on. Only wide lines
/// and lines in integer coordinates are told about their neighbours and their closure.
///
/// A thin line without smoothing draws the pixel at its last point only where its last segment is tagged last. A
/// piece that `runsOn` stops at a point that the line goes on from (where a full batch cut it, or the end of a closed
/// line's last piece, where its first began), whose pixel the segment after it draws: its last segment is not tagged
/// last.
void WriteSegmentIndices(std::span<HQSegmentRecord> records, uint32_t primitive, uint32_t firstVertex, bool closed,
                         bool wide, bool integerCoordinates, bool runsOn = false);

/// Appends the segment records of a piece of two or more points, and returns the number of the first.
uint32_t WriteSegmentIndices(RecordStream<HQSegmentRecord>& stream, uint32_t primitive, uint32_t firstVertex,
                             size_t vertexCount, bool closed, bool wide, bool integerCoordinates, bool runsOn = false);

/// A body and a join for each segment; an open piece has two caps in place of its first join.
constexpr size_t WideLineIndexCount(size_t segmentCount, bool closed) {
    return 2 * segmentCount + (closed ? 0 : 1);
}

/// The caps of an open piece of a wide line. Where a full batch cuts the line, the piece has none: before the cut
/// the last body is drawn without one, and after it the first body begins with the join at the cut.
struct WideLineEnds {
    bool startCap = true;
    bool endCap = true;
};

/// Fills the entries of one piece of a wide line, in the order they lie along it: `WideLineIndexCount` of them, one
/// fewer without the end cap.
void WriteWideLineIndices(std::span<uint32_t> entries, uint32_t firstSegment, bool closed, WideLineEnds ends = {});

inline void WriteWideLineIndices(IndexStream& stream, uint32_t firstSegment, size_t segmentCount, bool closed,
                                 WideLineEnds ends = {}) {
    const size_t count = WideLineIndexCount(segmentCount, closed) - (closed || ends.endCap ? 0 : 1);
    WriteWideLineIndices(stream.Append(count), firstSegment, closed, ends);
}

/// The entry of a piece's end cap, less the bit that makes it a cap. The only segment of a piece has both caps.
constexpr uint32_t EndCapEntry(uint32_t firstSegment, size_t segmentCount) {
    const uint32_t last = firstSegment + static_cast<uint32_t>(segmentCount) - 1;
    return segmentCount == 1 ? last | HQWideLineIndex::kEndOfOnlySegment : last;
}

/// The style of `pieceSize` of a line's `pointCount` points: only a line that is written whole can be closed.
template <class Style>
constexpr Style PieceStyle(Style style, size_t pieceSize, size_t pointCount) {
    style.flags.closed = style.flags.closed && pieceSize == pointCount;
    return style;
}

/// The four streams that hold polylines or hatch lines. A piece adds fewer records to each of the others than to the
/// vertex stream, so room there is room in all.
struct LineStreams {
    RecordStream<HQLineVertex>& vertices;
    RecordStream<HQLineStyle>& styles;
    RecordStream<HQSegmentRecord>& segments;
    /// Keeps step with `segments` for solid lines too, so that one index finds both.
    RecordStream<HQLineTypeSegment>& patternProperties;

    /// Appends a piece of two or more points, and returns the number of its first segment. `properties` has a record
    /// for each segment, or is null.
    /// `runsOn` as for `WriteSegmentIndices`.
    template <class T>
    uint32_t WritePiece(HostPoints<T> points, const HQLineStyle& style, const HQLineTypeSegment* properties,
                        bool runsOn = false) const {
        return WriteSegments(HQWritePoints(vertices, points, style.flags.integerCoordinates), points.size(), style,
                             properties, runsOn);
    }

    /// The rest of `WritePiece`, for points that are in the vertex stream.
    uint32_t WriteSegments(uint32_t firstVertex, size_t vertexCount, const HQLineStyle& style,
                           const HQLineTypeSegment* properties, bool runsOn = false) const {
        const std::span<const HQLineTypeSegment> run(properties, properties ? vertexCount - 1 : 0);
        return WriteSegments(firstVertex, vertexCount, style, std::span(&run, properties ? 1 : 0), runsOn);
    }

    /// The same, with the segments' properties taken from `propertyRuns` in turn (none at all for a solid line):
    /// for a piece of a closed line that reaches across its closing point.
    uint32_t WriteSegments(uint32_t firstVertex, size_t vertexCount, const HQLineStyle& style,
                           std::span<const std::span<const HQLineTypeSegment>> propertyRuns, bool runsOn) const;
};

}  // namespace Brivant::Graphics::HQ2D
