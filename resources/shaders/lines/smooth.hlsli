// Thin solid lines with anti-aliasing: a quad per segment, across which the rasteriser interpolates the signed distance
// from the centre line. Define GRADIENT to have the colour interpolated too.
#ifndef VX_LINES_SMOOTH_HLSLI
#define VX_LINES_SMOOTH_HLSLI

#include "lines/segment.hlsli"
#include "stroke/glow.hlsli"
#include "stroke/output.hlsli"

struct Varyings
{
    float4 position : SV_Position;
    float across : DISTANCE0;
#ifdef GRADIENT
    float4 color : COLOR0;
#else
    nointerpolation float4 color : COLOR0;
#endif
#if VX_GLOW
    nointerpolation float4 glow : COLOR1;
#endif
};

Varyings SmoothLineVertex(float2 corner, Segment segment, float weight, float depth, float4 color, float4 glow)
{
    float halfWidth = QuadHalfWidth(weight);

    Varyings output;
    output.position = OutputPosition(SegmentQuadCorner(segment, corner, halfWidth), depth);
    output.across = corner.y * halfWidth;
    output.color = color;
#if VX_GLOW
    output.glow = glow;
#endif
    return output;
}

FragmentOutput PixelMain(Varyings input)
{
#if VX_GLOW
    return OutputStroke(input.position, ThinGlowColor(abs(input.across), input.color, input.glow), 1.0);
#else
    return OutputStroke(input.position, input.color, ThinLineCoverage(input.across));
#endif
}

#endif
