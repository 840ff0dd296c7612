// Thin lines without anti-aliasing are the rasteriser's own lines: two vertices per instance, one flat colour.
#ifndef VX_LINES_ALIASED_HLSLI
#define VX_LINES_ALIASED_HLSLI

#include "lines/segment.hlsli"
#include "stroke/output.hlsli"

struct Varyings
{
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR0;
};

/// The rasteriser leaves out a line's last pixel. That keeps a polyline's inner points from being drawn twice; the
/// segment that ends the polyline is made a pixel longer instead.
Varyings AliasedLineVertex(uint vertex, Segment segment, bool endsLine, float depth, float4 color)
{
    float2 end = endsLine ? segment.end + segment.direction : segment.end;

    Varyings output;
    output.position = OutputPosition(vertex == 0 ? segment.start : end, depth);
    output.color = color;
    return output;
}

FragmentOutput PixelMain(Varyings input)
{
    return OutputStroke(input.position, input.color, 1.0);
}

#endif
