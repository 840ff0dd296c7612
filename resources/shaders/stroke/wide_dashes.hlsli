// Patterns on wide strokes. Dashes and dots lie where a thin stroke has them; each dash ends in the stroke's cap, as it
// does when the line is cut into dashes on the CPU, and each dot is a disc as wide as the stroke.
//
// All of it follows from two distances along the stroke, to the nearest dash and to the nearest dot. They are defined
// beyond the stroke's ends too, so that bodies, caps and joins draw their parts of one and the same shape.
#ifndef VX_STROKE_WIDE_DASHES_HLSLI
#define VX_STROKE_WIDE_DASHES_HLSLI

#include "stroke/coverage.hlsli"
#include "stroke/pattern.hlsli"

static const float kFarAway = 1e9;  // Pixels.

/// The last half pixel of a stroke begins no new dash: its cap would be a blot with nothing behind it.
static const float kShortestLastDash = 0.5;

/// Pixels within which two places along a stroke count as one: more than a pattern's arithmetic can be off by.
static const float kTouching = 1.0 / 64.0;

struct InkDistances
{
    float toDash;  // Negative inside a dash, and then exact only within half a pixel of a gap.
    float toDot;
};

/// A pixel's part in a wide shape. Plain programs use the coverage and glow programs the radius.
struct WideInk
{
    float coverage;
    float radius;  // Pixels from the shape's centre line or centre.
};

WideInk MakeWideInk(float coverage, float radius)
{
    WideInk ink = {coverage, radius};
    return ink;
}

WideInk NoInk()
{
    return MakeWideInk(0.0, kFarAway);
}

WideInk Unite(WideInk a, WideInk b)
{
    return MakeWideInk(max(a.coverage, b.coverage), min(a.radius, b.radius));
}

WideInk Intersect(WideInk a, WideInk b)
{
    return MakeWideInk(min(a.coverage, b.coverage), max(a.radius, b.radius));
}

/// The gap at `position` or, in a dash, one within half a pixel: a dash's texels do not say where it ends. Distances
/// are from `position` either way.
///
/// The sample that is kept is taken afresh at its shift rather than picked among the three: Direct3D 12 has computed
/// wrong distances from a sample picked that way.
PatternSample SampleNearbyGap(Texture2D<float2> rows, DashPattern pattern, float position)
{
    PatternSample here = SamplePattern(rows, pattern, position);
    PatternSample ahead = SamplePattern(rows, pattern, position + 0.5);
    PatternSample behind = SamplePattern(rows, pattern, position - 0.5);
    bool takeAhead = here.solid && !ahead.solid && ahead.dashBefore;
    bool takeBehind = here.solid && !takeAhead && !behind.solid && behind.dashAfter;
    float shift = 0.5 * (float(takeAhead) - float(takeBehind));

    PatternSample gap = SamplePattern(rows, pattern, position + shift);
    gap.pastStart -= shift;
    gap.beforeEnd += shift;
    return gap;
}

/// The distances to the pattern's own dashes and dots, for a pattern that shows from `first` to `last`. `solidBefore`
/// and `solidAfter` say that ink goes on beyond those limits.
InkDistances NearestPatternInk(Texture2D<float2> rows, DashPattern pattern, float along, float first, float last,
                               bool solidBefore, bool solidAfter)
{
    float lastDashStart = solidAfter ? last : last - kShortestLastDash;
    float probe = max(min(along, lastDashStart), first);
    PatternSample gap = SampleNearbyGap(rows, pattern, probe - pattern.startLength);
    float gapStart = probe - gap.pastStart;
    float gapEnd = probe + gap.beforeEnd;

    float blankFrom = gap.dashBefore && gapStart > first ? gapStart : solidBefore ? first : -kFarAway;
    float blankTo = gap.dashAfter && gapEnd < lastDashStart ? gapEnd : solidAfter ? last : kFarAway;
    bool dotAtStart = !gap.solid && !gap.dashBefore && gapStart >= first - 0.5;
    bool dotAtEnd = !gap.solid && !gap.dashAfter && gapEnd <= last + 0.5;

    // A gap that only touches the range must not show as a seam, as between a solid start and the first dash.
    bool endsTooSoon = gap.dashAfter && gapEnd < first + kTouching;
    bool startsTooLate = gap.dashBefore && gapStart > lastDashStart - kTouching;
    bool gapShows = !gap.solid && !endsTooSoon && !startsTooLate;

    InkDistances nearest;
    nearest.toDash = gapShows ? min(along - blankFrom, blankTo - along) : -kFarAway;
    nearest.toDot = min(dotAtStart ? abs(along - gapStart) : kFarAway, dotAtEnd ? abs(along - gapEnd) : kFarAway);
    return nearest;
}

/// The distances from the point `along` pixels after the start of a stroke, or of its extension, to the stroke's ink.
InkDistances NearestInk(Texture2D<float2> rows, DashPattern pattern, float along, float strokeLength)
{
    bool patterned = pattern.texelsPerPixel != 0.0;
    bool dotted = patterned && pattern.dottedEnds;
    float clearance = dotted ? kEndDotClearance : 0.0;
    float first = max(pattern.startLength + clearance, 0.0);
    float last = strokeLength - max(pattern.endLength + clearance, 0.0);

    InkDistances nearest = {dotted ? kFarAway : -kFarAway, kFarAway};
    if (patterned && first <= last)
    {
        nearest = NearestPatternInk(rows, pattern, along, first, last, !dotted && pattern.startLength > 0.0,
                                    !dotted && pattern.endLength > 0.0);
    }

    float outside = dotted ? max(first - along, along - last) : max(-along, along - strokeLength);
    if (outside > kStrokeEpsilon)
        nearest.toDash = max(nearest.toDash, outside);
    if (dotted && pattern.startDot)
        nearest.toDot = min(nearest.toDot, abs(along));
    if (dotted && pattern.endDot)
        nearest.toDot = min(nearest.toDot, abs(along - strokeLength));
    return nearest;
}

/// The ink on a pixel `across` from the middle of a patterned stroke of odd `width`.
WideInk WideDashInk(InkDistances nearest, float across, uint capStyle, float width)
{
    float dash = EdgeCoverage(abs(across), 0.5 * width);
    if (capStyle == kCapButt)  // Box-filtered about the cut, which keeps dashes and gaps their true lengths.
        dash *= gNoAAMode != 0 ? step(nearest.toDash, kTouching) : saturate(0.5 - nearest.toDash);
    else if (nearest.toDash > kTouching)
        dash = CapCoverage(capStyle, float2(nearest.toDash, across), width);

    float dashRadius = length(float2(max(nearest.toDash, 0.0), across));
    float dotRadius = length(float2(nearest.toDot, across));
    return Unite(MakeWideInk(dash, dashRadius), MakeWideInk(EdgeCoverage(dotRadius, 0.5 * width), dotRadius));
}

#endif
