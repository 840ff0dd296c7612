// Thin hatch lines, one segment per instance.
//
// A hatch is thousands of short dashes side by side, where hard cuts would show as moire. So a dash's end fades over
// the first pixels of the gap, and a dash shorter than a pixel is given to the one pixel nearest to it. A pattern with
// dotted ends is a stipple instead: it is drawn in whole pixels, and never outside the segment's bounding box.
#define HATCH
#include "lines/thin_patterned.hlsli"

Texture2D<uint> gHatchLineTypeIndexTex;
Texture2D<float> gHatchLineTypeDrawOrderZTex;

static const float kDashFadeReach = 1.5;     // Pixels into a gap.
static const float kStippleHalfWidth = 0.71;  // Half a pixel's diagonal: no pixel that the line crosses is left out.

Varyings VertexMain(VertexIds ids)
{
    return ThinPatternedVertex(ids, gHatchLineTypeIndexTex, gHatchLineTypeDrawOrderZTex);
}

/// The strength of a pixel `intoGap` from a dash's end. When the pixel's neighbour on that side is in a gap as well,
/// the dash lies between the two, `neighborToDash` from the neighbour, and only the nearer of them shows it.
float DashEndStrength(float intoGap, bool neighborInGap, float neighborToDash)
{
    float fade = gNoAAMode != 0 ? 0.0 : min(1.0, 2.65961528 * exp(-32.0598869 * intoGap * intoGap));
    float nearer = intoGap < min(0.5, neighborToDash) ? 1.0 : 0.0;
    return neighborInGap ? nearer : fade;
}

/// Whether a pixel `offset` past a dot takes part in it. A stipple's dot also goes to the pixel that contains it.
bool ShowsDot(DashPattern pattern, StrokePoint at, float offset)
{
    bool containsDot = all(abs(OffsetOnScreen(at, offset)) < 0.5);
    return pattern.dottedEnds ? InDotWindow(at, offset, kPixelDotReach) || containsDot
                              : InDotWindow(at, offset, kRoundDotReach);
}

/// Sets `ink` from what lies before the gap, and tells whether that settles the pixel.
bool InkFromGapStart(DashPattern pattern, StrokePoint at, PatternSample gap, out ThinInk ink)
{
    float position = abs(at.fromStart);
    bool settled = false;
    ink = LineInk(1.0);
    if (!gap.dashBefore)
    {
        settled = ShowsDot(pattern, at, gap.pastStart);
        ink = DotInk(gap.pastStart);
    }
    else if (gap.pastStart <= 0.0)
    {
        settled = true;
    }
    else if (!pattern.dottedEnds && gap.pastStart < min(kDashFadeReach, position))
    {
        PatternSample behind = SamplePattern(gPatternTex, pattern, position - 1.0);
        bool shortDash = behind.dashAfter && behind.beforeEnd > 0.0;
        ink.strength = DashEndStrength(gap.pastStart, shortDash, behind.beforeEnd);
        settled = ink.strength > 0.0 || (!shortDash && gNoAAMode == 0);
    }
    return settled;
}

/// The ink from what lies after the gap, as far as that is still on the segment.
ThinInk InkFromGapEnd(DashPattern pattern, StrokePoint at, PatternSample gap)
{
    float toEnd = abs(at.toEnd);
    ThinInk ink = LineInk(0.0);
    if (!gap.dashAfter)
    {
        if (gap.beforeEnd <= toEnd && ShowsDot(pattern, at, -gap.beforeEnd))
            ink = DotInk(-gap.beforeEnd);
    }
    else if (gap.beforeEnd <= 0.0)
    {
        ink.strength = 1.0;
    }
    else if (!pattern.dottedEnds && gap.beforeEnd < min(kDashFadeReach, toEnd))
    {
        PatternSample ahead = SamplePattern(gPatternTex, pattern, abs(at.fromStart) + 1.0);
        ink.strength = DashEndStrength(gap.beforeEnd, ahead.dashBefore && ahead.pastStart > 0.0, ahead.pastStart);
    }
    return ink;
}

ThinInk HatchInk(DashPattern pattern, StrokePoint at)
{
    PatternSample gap = SamplePattern(gPatternTex, pattern, abs(at.fromStart));

    ThinInk ink = LineInk(1.0);
    if (pattern.texelsPerPixel != 0.0 && !gap.solid)
    {
        if (!InkFromGapStart(pattern, at, gap, ink))
            ink = InkFromGapEnd(pattern, at, gap);
    }
    return ink;
}

/// An axis on which the segment is flat sets no bound.
bool InBoundingBox(float2 pixel, float2 start, float2 end)
{
    return all(abs(end - start) <= 0.5 || (pixel >= min(start, end) && pixel <= max(start, end)));
}

FragmentOutput PixelMain(Varyings input)
{
    DashPattern pattern = MakeDashPattern(input.pattern, input.flags);
    StrokePoint at = LocatePixel(input, 0.0);

    ThinInk ink = HatchInk(pattern, at);
    if (pattern.dottedEnds && !InBoundingBox(ExactPixel(input.pixel), input.ends.xy, input.ends.zw))
        ink.strength = 0.0;

    float coverage = ThinInkCoverage(ink, at);
    if (pattern.dottedEnds && gNoAAMode == 0)
        coverage = abs(at.across) <= kStippleHalfWidth ? ink.strength : 0.0;
    return OutputThinInk(input, at, ink, coverage);
}
