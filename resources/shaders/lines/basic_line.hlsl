// Thin polylines without anti-aliasing, one segment per instance.
#include "lines/aliased.hlsli"
#include "lines/polyline_records.hlsli"

Texture2D<uint> gBasicLineIndexTex;
Texture2D<float> gBasicLineDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    SegmentRecord record = LoadSegmentRecord(gLineSegTex, LoadIndex(gBasicLineIndexTex, ids.instance));
    LineStyle style = LoadLineStyle(record);
    float depth = DrawOrderDepth(style.depth, gBasicLineDrawOrderZTex, ids.instance);
    // The last segment of a closed piece runs on into the first, which draws the point where the two meet.
    bool endsLine = HasTag(record, kSegmentLastBit) && !HasTag(record, kSegmentSuccessorBit);
    return AliasedLineVertex(ids.vertex, LoadSegment(record, style), endsLine, depth, style.color);
}
