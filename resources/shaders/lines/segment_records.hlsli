// The record that makes a segment of two consecutive points of a polyline:
//
//     word 0   bits  0-15  its first point
//              bits 16-31  at either end of a closed piece, the far point of the neighbour across the closure
//     word 1   bits  0-27  the piece's style record
//              bits 28-31  tags: first and last of the piece, has a predecessor, has a successor
#ifndef VX_LINES_SEGMENT_RECORDS_HLSLI
#define VX_LINES_SEGMENT_RECORDS_HLSLI

#include "lines/segment.hlsli"

struct SegmentRecord
{
    uint index;
    uint firstPoint;
    uint pointAcrossClosure;
    uint style;
    uint tags;
};

SegmentRecord LoadSegmentRecord(Texture2D<uint2> records, uint index)
{
    uint2 words = records.Load(TexelOf(index));

    SegmentRecord record;
    record.index = index;
    record.firstPoint = words.x & kLineIndexMask;
    record.pointAcrossClosure = words.x >> kLineIndexBits;
    record.style = words.y & kSegmentStyleMask;
    record.tags = words.y & ~kSegmentStyleMask;
    return record;
}

bool HasTag(SegmentRecord record, uint tag)
{
    return (record.tags & tag) != 0;
}

/// The index of the next or the previous segment. Within a piece, segments and points are numbered in step.
uint NeighborIndex(SegmentRecord record, bool forward)
{
    uint step = forward ? 1u : ~0u;
    if (HasTag(record, forward ? kSegmentLastBit : kSegmentFirstBit))
        step = record.pointAcrossClosure - (forward ? 1u : 0u) - record.firstPoint;
    return record.index + step;
}

#endif
