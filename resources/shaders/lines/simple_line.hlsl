// Thin solid polylines with anti-aliasing, one segment per instance.
#include "lines/polyline_records.hlsli"
#include "lines/smooth.hlsli"

Texture2D<uint> gLineIndexTex;
Texture2D<float> gLineDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    SegmentRecord record = LoadSegmentRecord(gLineSegTex, LoadIndex(gLineIndexTex, ids.instance));
    LineStyle style = LoadLineStyle(record);
    float depth = DrawOrderDepth(style.depth, gLineDrawOrderZTex, ids.instance);
    return SmoothLineVertex(QuadCorner(ids.vertex), LoadSegment(record, style), StyleWeight(style.flags), depth,
                            style.color, style.glow);
}
