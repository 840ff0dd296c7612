// Thin solid lines with anti-aliasing: a quad per segment, across which the rasteriser interpolates the signed distance
// from the centre line. Define GRADIENT to have the colour interpolated too, and KEPT_DOTS to draw the dots of kept
// lines that never leave their points.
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
#ifdef KEPT_DOTS
    nointerpolation float keptDot : DOT0;  // 1 on the square of a kept dot, which is drawn whole.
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
#ifdef KEPT_DOTS
    output.keptDot = 0.0;
#endif
    return output;
}

#ifdef KEPT_DOTS
/// A corner of the square that draws the pixel whose centre is `center` as a dot, whole, as the dot programs do.
Varyings SmoothDotVertex(float2 corner, float2 center, float depth, float4 color)
{
    Varyings output = SmoothLineVertex(corner, MakeSegment(center, center), 1.0, depth, color, color);
    output.position = OutputPosition(DotQuadCorner(center, corner), depth);
    output.across = 0.0;
    output.keptDot = 1.0;
    return output;
}
#endif

FragmentOutput PixelMain(Varyings input)
{
#if VX_GLOW
    return OutputStroke(input.position, ThinGlowColor(abs(input.across), input.color, input.glow), 1.0);
#else
    float coverage = ThinLineCoverage(input.across);
#ifdef KEPT_DOTS
    coverage = input.keptDot != 0.0 ? 1.0 : coverage;
#endif
    return OutputStroke(input.position, input.color, coverage);
#endif
}

#endif
