// Reading a line-type pattern.
//
// One period of a pattern is a row of 256 texels (a, b), which records where ink is missing:
//
//     (0, 0)            a dash
//     |a| + |b| <= 1    a dot, |b| into the texel
//     otherwise         a gap: |a| from its start to the texel's right edge, |b| from the texel's left edge to its end.
//                       A negative value says that a dash lies beyond that edge, a positive one a dot.
//
// So one load gives the exact distance to both ends of a gap, however far the pattern is magnified.
//
// A segment or arc places the pattern with four properties:
//
//     x, y   the lengths at its start and end that are not patterned; the pattern begins after x
//     z      texels per unit of length, negated on the first segment of a run; 0 for a solid stroke
//     w      the texel at which the pattern begins
#ifndef VX_STROKE_PATTERN_HLSLI
#define VX_STROKE_PATTERN_HLSLI

#include "common/coordinates.hlsli"
#include "stroke/style.hlsli"

/// With dotted ends, the pattern keeps this many pixels clear of each end length.
static const float kEndDotClearance = 1.25;

/// Lengths are in pixels.
struct DashPattern
{
    uint row;
    float texelsPerPixel;  // 0 for a solid stroke.
    float phase;
    float startLength;
    float endLength;
    bool dottedEnds;  // The end lengths are left blank but for a dot at each end, rather than drawn solid.
    bool startDot;    // Whether those dots are wanted on this segment.
    bool endDot;
};

/// The gap or dot at a point of the pattern. A dot reads as a gap of no length with no dash on either side.
struct PatternSample
{
    bool solid;       // In a dash, or in a gap too short to show.
    float pastStart;  // Pixels from the gap's start to the point; negative just before it.
    float beforeEnd;  // Pixels from the point to the gap's end; negative just after it.
    bool dashBefore;  // Otherwise a dot lies on that edge.
    bool dashAfter;
};

/// Brings the properties of a stroke in logical coordinates to pixels.
float4 PatternPropertiesInPixels(float4 properties, uint styleFlags)
{
    float scale = StyleIsLogical(styleFlags) ? abs(LogicalScale().x) : 1.0;
    return float4(properties.xy * scale, properties.z / scale, properties.w);
}

/// `properties` are in pixels. An end length of -0.0 is the host's way of declining that end's dot.
DashPattern MakeDashPattern(float4 properties, uint styleFlags)
{
    const uint kNegativeZero = 0x80000000u;

    DashPattern pattern;
    pattern.row = (styleFlags >> kStylePatternRowShift) & kStylePatternRowMask;
    pattern.texelsPerPixel = abs(properties.z);
    pattern.phase = properties.w;
    pattern.startLength = properties.x;
    pattern.endLength = properties.y;
    pattern.dottedEnds = (styleFlags & kStyleDottedEndsBit) != 0;
    pattern.startDot = properties.z < 0.0 && asuint(properties.x) != kNegativeZero;
    pattern.endDot = asuint(properties.y) != kNegativeZero;
    return pattern;
}

float WrapToPatternRow(float texel)
{
    return float(kPatternRowTexels) * frac(texel / float(kPatternRowTexels));
}

/// Reads the pattern `position` pixels after its beginning.
PatternSample SamplePattern(Texture2D<float2> rows, DashPattern pattern, float position)
{
    const float kDotSlack = 1e-6;    // The two parts of a dot's texel are rounded apart and may sum to a hair over 1.
    const float kShortestGap = 0.5;  // Pixels.

    float u = WrapToPatternRow(position * pattern.texelsPerPixel + pattern.phase);
    float2 texel = rows.Load(int3(uint(u) % kPatternRowTexels, pattern.row, 0));
    float2 extent = abs(texel);
    float span = extent.x + extent.y;
    bool isGap = span > 1.0 + kDotSlack;

    PatternSample result;
    result.solid = span == 0.0 || (isGap && (span - 2.0) / pattern.texelsPerPixel < kShortestGap);
    result.beforeEnd = (extent.y - frac(u)) / pattern.texelsPerPixel;
    result.pastStart = isGap ? (frac(u) + extent.x - 1.0) / pattern.texelsPerPixel : -result.beforeEnd;
    result.dashBefore = isGap && texel.x < 0.0;
    result.dashAfter = isGap && texel.y < 0.0;
    return result;
}

#endif
