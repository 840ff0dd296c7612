// Thin polylines with a colour per point, one segment per instance.
//
//     point   x, y, colour
//     style   flags, depth
#define GRADIENT
#include "lines/segment_records.hlsli"
#include "lines/smooth.hlsli"

Texture2D<float4> gGradientVertexTex;
Texture2D<float4> gGradientLineTex;
Texture2D<uint2> gGradientLineSegTex;
Texture2D<uint> gGradientLineIndexTex;
Texture2D<float> gGradientLineDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    SegmentRecord record = LoadSegmentRecord(gGradientLineSegTex, LoadIndex(gGradientLineIndexTex, ids.instance));
    uint4 start = LoadWords(gGradientVertexTex, record.firstPoint);
    uint4 end = LoadWords(gGradientVertexTex, record.firstPoint + 1);
    uint4 style = LoadWords(gGradientLineTex, record.style);

    bool logical = StyleIsLogical(style.x);
    Segment segment = MakeSegment(RecordToPixel(start.xy, logical), RecordToPixel(end.xy, logical));
    float depth = DrawOrderDepth(asfloat(style.y), gGradientLineDrawOrderZTex, ids.instance);

    // An end that the guard band moved takes the colour of its new place.
    float2 corner = QuadCorner(ids.vertex);
    float2 moved = saturate(segment.trimmed / max(segment.trimmed.x + segment.size + segment.trimmed.y, 1.0));
    float4 color = lerp(unpack_color(start.z), unpack_color(end.z), corner.x < 0.0 ? moved.x : 1.0 - moved.y);

    // The style has no glow colour, so a glow variant spreads the line's own.
    return SmoothLineVertex(corner, segment, StyleWeight(style.x), depth, color, color);
}
