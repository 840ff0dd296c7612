// How much of a pixel a stroke covers.
//
// Every wide shape is the set { r <= B } of some measure r (the distance from a line or a point, or the larger of two
// such distances) and a boundary B. Without anti-aliasing that set is drawn as it is. With it, the shape is solid to
// half a pixel inside the boundary and falls off from there as the smoothing kernel.
#ifndef VX_STROKE_COVERAGE_HLSLI
#define VX_STROKE_COVERAGE_HLSLI

#include "common/smoothing.hlsli"
#include "stroke/style.hlsli"

static const float kStrokeEpsilon = 1e-6;  // Pixels: the slack of tests that hand a pixel to one of two shapes.
static const float kSqrtHalf = 0.707106781;

/// A shape whose boundary is no farther out than this is all edge: it has no solid core.
static const float kCorelessBoundary = 0.75;

float2 LeftNormal(float2 direction)
{
    return float2(-direction.y, direction.x);
}

/// The centre of the pixel being shaded, from a pixel position interpolated across the quad. Rounding removes the
/// interpolator's noise, so that shapes which meet decide on the very same point. The grid is finer than a pixel
/// because the target's pixels are, at backing scales above 1.
float2 ExactPixel(float2 interpolated)
{
    const float kStepsPerPixel = 32.0;
    return round(interpolated * kStepsPerPixel) / kStepsPerPixel;
}

float EdgeCoverage(float measure, float boundary)
{
    float excess = measure - (boundary - 0.5);
    float edge = SmoothingKernel(max(excess, 0.0));

    float coverage;
    if (measure == 0.0 && boundary == 0.0)
        coverage = 0.0;
    else if (gNoAAMode != 0)
        coverage = measure <= boundary ? 1.0 : 0.0;
    else if (boundary > kCorelessBoundary)
        coverage = excess < 0.0 ? 1.0 : saturate(edge);
    else
        coverage = saturate(kThinStrokePeak * edge);
    return coverage;
}

/// The coverage of a cap on a stroke of odd `width`. `offset` is the pixel's place relative to the stroke's end:
/// x beyond it along the stroke, y across.
float CapCoverage(uint style, float2 offset, float width)
{
    float2 extent = abs(offset);
    float radius = 0.5 * width;

    float coverage;
    if (style == kCapRound)
        coverage = EdgeCoverage(length(offset), radius);
    else if (style == kCapSquare)
        coverage = EdgeCoverage(max(extent.x, extent.y), radius);
    else if (style == kCapDiamond)  // The square turned by 45 degrees: on its axes, the larger distance is this sum.
        coverage = EdgeCoverage(kSqrtHalf * (extent.x + extent.y), kSqrtHalf * radius);
    else  // Butt: only the soft edge of the cut, as a strip one pixel wide that lies on it.
        coverage = length(offset) <= radius ? EdgeCoverage(extent.x, 0.5) : 0.0;
    return coverage;
}

/// The coverage of a pixel `radius` from the centre of a dot on a thin line.
float ThinDotCoverage(float radius)
{
    const float kCore = 0.3125;
    return radius < kCore ? 1.0 : saturate(SmoothingKernel(1.2 * (radius - kCore)));
}

bool IsXMajor(float2 direction)
{
    return abs(direction.x) >= abs(direction.y);
}

/// Whether a pixel `across` to the left of a line belongs to its aliased form: one pixel per step on the major axis.
/// The interval is half open, so a line midway between two rows takes one of them, whichever way it runs.
bool OnOnePixelLine(float across, float2 direction)
{
    float minorOffset = across / (IsXMajor(direction) ? direction.x : -direction.y);
    return minorOffset > -0.5 && minorOffset <= 0.5;
}

#endif
