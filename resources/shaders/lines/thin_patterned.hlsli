// What thin line-typed lines and thin hatch lines share: a quad per segment, whose pixels find their own place on it.
#ifndef VX_LINES_THIN_PATTERNED_HLSLI
#define VX_LINES_THIN_PATTERNED_HLSLI

#include "lines/polyline_records.hlsli"
#include "stroke/glow.hlsli"
#include "stroke/output.hlsli"
#include "stroke/thin_dashes.hlsli"

struct Varyings
{
    float4 position : SV_Position;
    float2 pixel : PIXEL0;
    nointerpolation float4 ends : ENDS0;
    nointerpolation float2 direction : DIRECTION0;
    nointerpolation float4 pattern : PATTERN0;
    nointerpolation uint flags : FLAGS0;
    nointerpolation float4 color : COLOR0;
#if VX_GLOW
    nointerpolation float4 glow : COLOR1;
#endif
};

Varyings ThinPatternedVertex(VertexIds ids, Texture2D<uint> indices, Texture2D<float> drawOrder)
{
    SegmentRecord record = LoadSegmentRecord(gLineSegTex, LoadIndex(indices, ids.instance));
    LineStyle style = LoadLineStyle(record);
    Segment segment = LoadSegment(record, style);

    Varyings output;
    output.pixel = SegmentQuadCorner(segment, QuadCorner(ids.vertex), QuadHalfWidth(StyleWeight(style.flags)));
    output.position = OutputPosition(output.pixel, DrawOrderDepth(style.depth, drawOrder, ids.instance));
    output.ends = float4(segment.start, segment.end);
    output.direction = segment.direction;
    output.pattern = LoadPatternProperties(record, style, segment);
    output.flags = style.flags;
    output.color = style.color;
#if VX_GLOW
    output.glow = style.glow;
#endif
    return output;
}

/// The pixel's place, measured from ends that lie `overhang` pixels outside the segment's.
StrokePoint LocatePixel(Varyings input, float overhang)
{
    float2 pixel = ExactPixel(input.pixel);

    StrokePoint at;
    at.fromStart = dot(pixel - input.ends.xy, input.direction) + overhang;
    at.toEnd = dot(input.ends.zw - pixel, input.direction) + overhang;
    at.across = Cross(input.direction, pixel - input.ends.xy);
    at.direction = input.direction;
    return at;
}

FragmentOutput OutputThinInk(Varyings input, StrokePoint at, ThinInk ink, float coverage)
{
#if VX_GLOW
    return OutputStroke(input.position, ThinGlowColor(ThinInkDistance(ink, at), input.color, input.glow), ink.strength);
#else
    return OutputStroke(input.position, input.color, coverage);
#endif
}

#endif
