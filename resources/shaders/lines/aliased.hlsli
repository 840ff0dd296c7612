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

/// Pixels by which both ends of a line are moved back along it. Rasterisers take a line's pixels by one of two rules:
/// where it leaves the diamond around a pixel's centre, or, drawing it as a rectangle one pixel wide, the pixels whose
/// centres lie inside by the fill rule of triangles. The second takes the end of a line through pixel centres that
/// lies at its top or left, whichever way it runs, so a line running up or to the left would lose its first pixel and
/// take the one past its end. Moved back, a line starts inside its first pixel and stops short of the centre of the
/// pixel at its end under both rules: far more than the rasterisers' grid of 1/256 pixel, far less than the half
/// pixel to a diamond's edge.
static const float kAliasedEndsBack = 1.0 / 16.0;

/// The rasteriser leaves out a line's last pixel. That keeps a polyline's inner points from being drawn twice; the
/// segment that ends the polyline is made a pixel longer instead.
Varyings AliasedLineVertex(uint vertex, Segment segment, bool endsLine, float depth, float4 color)
{
    float2 end = endsLine ? segment.end + segment.direction : segment.end;
    float2 back = kAliasedEndsBack * segment.direction;

    Varyings output;
    output.position = OutputPosition((vertex == 0 ? segment.start : end) - back, depth);
    output.color = color;
    return output;
}

FragmentOutput PixelMain(Varyings input)
{
    return OutputStroke(input.position, input.color, 1.0);
}

#endif
