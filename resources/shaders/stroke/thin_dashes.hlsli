// Patterns on strokes one pixel wide: dashes are cut hard across the stroke, dots are small Gaussian discs.
#ifndef VX_STROKE_THIN_DASHES_HLSLI
#define VX_STROKE_THIN_DASHES_HLSLI

#include "stroke/coverage.hlsli"
#include "stroke/pattern.hlsli"

/// Pixels along the stroke to either side of a dot that take part in it: a round dot, and one that is a single pixel.
static const float kRoundDotReach = 1.5;
static const float kPixelDotReach = 0.5;

/// A pixel's place on a stroke, in pixels.
struct StrokePoint
{
    float fromStart;
    float toEnd;
    float across;      // Positive on the left.
    float2 direction;  // The stroke's unit tangent on the screen.
};

/// What the pattern puts on a pixel.
struct ThinInk
{
    float strength;   // 0 in a gap.
    bool roundDot;    // The pixel is part of a round dot, not of the line.
    float dotOffset;  // Pixels past that dot's centre.
};

ThinInk LineInk(float strength)
{
    ThinInk ink = {strength, false, 0.0};
    return ink;
}

ThinInk DotInk(float offset)
{
    ThinInk ink = {1.0, true, offset};
    return ink;
}

/// The vector to the pixel from the point of the centre line that it is `offset` past.
float2 OffsetOnScreen(StrokePoint at, float offset)
{
    return offset * at.direction + at.across * LeftNormal(at.direction);
}

/// Whether a pixel `offset` past a dot takes part in it. Without anti-aliasing exactly one step on the major axis does.
bool InDotWindow(StrokePoint at, float offset, float reach)
{
    if (gNoAAMode != 0)
    {
        float2 forward = OffsetOnScreen(at, offset) * sign(at.direction);
        offset = IsXMajor(at.direction) ? forward.x : forward.y;
        reach = kPixelDotReach;
    }
    return offset >= -reach && offset < reach;
}

ThinInk PatternInk(Texture2D<float2> rows, DashPattern pattern, StrokePoint at, float dotReach)
{
    PatternSample gap = SamplePattern(rows, pattern, at.fromStart - pattern.startLength);

    ThinInk ink = LineInk(0.0);
    if (gap.solid || (gap.dashBefore && gap.pastStart < 0.0) || (gap.dashAfter && gap.beforeEnd <= 0.0))
        ink = LineInk(1.0);
    else if (!gap.dashBefore && InDotWindow(at, gap.pastStart, dotReach))
        ink = DotInk(gap.pastStart);
    else if (!gap.dashAfter && InDotWindow(at, -gap.beforeEnd, dotReach))
        ink = DotInk(-gap.beforeEnd);
    return ink;
}

/// The dot that stands for a whole end length, for a pixel `inward` from that end. Where the pattern is too dense for
/// round dots, the dot keeps outside the end.
ThinInk EndDotInk(bool wanted, float inward, bool dense, bool onEndPixel)
{
    const float kDotDepth = 4.0;
    bool drawn = gNoAAMode != 0 ? onEndPixel : inward < (dense ? 0.0 : kDotDepth);
    float center = gNoAAMode != 0 ? -0.5 : dense ? -1.0 : 1.0;

    ThinInk ink = DotInk(inward - center);
    ink.strength = wanted && drawn ? 1.0 : 0.0;
    return ink;
}

ThinInk DottedEndsInk(Texture2D<float2> rows, DashPattern pattern, StrokePoint at, float overhang)
{
    bool dense = kPatternRowTexels / pattern.texelsPerPixel < 2.0;
    bool onStartPixel = InDotWindow(at, at.fromStart - overhang, kPixelDotReach);
    bool onEndPixel = InDotWindow(at, overhang - at.toEnd, kPixelDotReach);

    ThinInk ink;
    if (at.fromStart <= pattern.startLength + kEndDotClearance)
        ink = EndDotInk(pattern.startDot, at.fromStart, dense, onStartPixel);
    else if (at.toEnd <= pattern.endLength + kEndDotClearance)
        ink = EndDotInk(pattern.endDot, at.toEnd, dense, onEndPixel);
    else
        ink = PatternInk(rows, pattern, at, dense ? kPixelDotReach : kRoundDotReach);
    ink.roundDot = ink.roundDot && !dense;
    return ink;
}

/// The ink of a line-typed stroke. `at` measures from ends that lie `overhang` pixels outside the true ones.
ThinInk ThinDashInk(Texture2D<float2> rows, DashPattern pattern, StrokePoint at, float overhang)
{
    bool patterned = pattern.texelsPerPixel != 0.0;
    bool inEndLength = at.fromStart <= pattern.startLength || at.toEnd <= pattern.endLength;
    bool aliasedOverrun = gNoAAMode != 0 && min(at.fromStart, at.toEnd) < 0.0;

    ThinInk ink = LineInk(1.0);
    if (patterned && pattern.dottedEnds)
        ink = DottedEndsInk(rows, pattern, at, overhang);
    else if (patterned && (!inEndLength || aliasedOverrun))
        ink = PatternInk(rows, pattern, at, kRoundDotReach);
    return ink;
}

/// The pixel's distance from the dot or the line that it is part of.
float ThinInkDistance(ThinInk ink, StrokePoint at)
{
    return length(float2(ink.roundDot ? ink.dotOffset : 0.0, at.across));
}

float ThinInkCoverage(ThinInk ink, StrokePoint at)
{
    float coverage;
    if (gNoAAMode != 0)
        coverage = OnOnePixelLine(at.across, at.direction) ? 1.0 : 0.0;
    else if (ink.roundDot)
        coverage = ThinDotCoverage(ThinInkDistance(ink, at));
    else
        coverage = ThinLineCoverage(at.across);
    return coverage * ink.strength;
}

#endif
