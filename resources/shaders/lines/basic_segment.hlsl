// Two-point lines without anti-aliasing.
#include "lines/aliased.hlsli"
#include "lines/single_segment_records.hlsli"

Varyings VertexMain(VertexIds ids)
{
    SingleSegment record = LoadSingleSegment(ids.instance);

    // Zoomed far out, both ends snap to one pixel centre; the line still has to show.
    if (record.logical && all(record.start == record.end))
        record.end.x += 0.1;

    Segment segment = MakeSegment(record.start, record.end);
    return AliasedLineVertex(ids.vertex, segment, record.endsLine, record.depth, record.color);
}
