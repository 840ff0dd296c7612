// Two-point lines without anti-aliasing.
#include "lines/aliased.hlsli"
#include "lines/single_segment_records.hlsli"

Varyings VertexMain(VertexIds ids)
{
    SingleSegment record = LoadSingleSegment(ids.instance);

    // A kept dot is the one pixel whose centre the rasteriser's line from there to the next centre takes. Zoomed far
    // out, both ends of a line snap to one pixel centre; the line still has to show.
    if (record.keptDot)
        record.start = record.end = SnapToPixelCenter(record.start);
    else if (record.logical && all(record.start == record.end))
        record.end.x += 0.1;

    Segment segment = MakeSegment(record.start, record.end);
    return AliasedLineVertex(ids.vertex, segment, record.endsLine, record.depth, record.color);
}
