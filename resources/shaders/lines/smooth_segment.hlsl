// Two-point lines with anti-aliasing: the commonest primitive of a drawing, at two texel loads per vertex.
#define KEPT_DOTS
#include "lines/single_segment_records.hlsli"
#include "lines/smooth.hlsli"

Varyings VertexMain(VertexIds ids)
{
    SingleSegment record = LoadSingleSegment(ids.instance);
    if (record.keptDot)
        return SmoothDotVertex(QuadCorner(ids.vertex), SnapToPixelCenter(record.start), record.depth, record.color);

    Segment segment = MakeSegment(record.start, record.end);

    // The record has no glow colour, so a glow variant spreads the line's own.
    return SmoothLineVertex(QuadCorner(ids.vertex), segment, 1.0, record.depth, record.color, record.color);
}
