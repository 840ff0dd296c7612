// An elliptical arc, from its record to its place on the screen. The record is three texels:
//
//     0   centre x, y, and the radii along the ellipse's own axes: logical integers or pixel floats
//     1   start angle, end angle, rotation of the first axis, colour
//     2   flags, glow colour, depth, unused
//
// Angles are parametric: the curve is (rx cos t, ry sin t) in the arc's own frame, which is centred, unrotated and in
// pixels. The table of programs names the kind's index and draw-order textures as INDEX_TEX and ORDER_TEX.
#ifndef VX_ARCS_ARC_HLSLI
#define VX_ARCS_ARC_HLSLI

#include "common/coordinates.hlsli"
#include "common/records.hlsli"
#include "stroke/glow.hlsli"
#include "stroke/output.hlsli"
#include "stroke/wide_dashes.hlsli"

#if DASHED
Texture2D<float4> gPatternPropTex;
#endif
Texture2D<float4> gPTex;
Texture2D<uint> INDEX_TEX;
Texture2D<float> ORDER_TEX;

/// The geometry of bodies and caps reaches this many weights from the curve.
static const float kReachPerWeight = 4.0;

/// With both radii below this, in pixels, an arc is a speck.
static const float kSmallestRadius = 0.5;

/// What the pixel programs know of the arc.
struct Arc
{
    nointerpolation float2 radii : RADIUS0;
    nointerpolation float2 range : RANGE0;  // Start and end angle.
    nointerpolation float2 center : POSITION0;
    nointerpolation float4 axes : ROTATE0;  // The unit vectors of the own frame's x and y on the screen.
    nointerpolation uint color : COLOR0;
    nointerpolation uint flags : WEIGHT0;
    nointerpolation uint glowColor : COLOR1;
#if DASHED
    nointerpolation float4 pattern : LTPROP0;  // The pattern properties, in pixels.
#endif
};

float2 UnitVector(float angle)
{
    return float2(cos(angle), sin(angle));
}

float LargerRadius(float2 radii)
{
    return max(radii.x, radii.y);
}

float SmallerRadius(float2 radii)
{
    return min(radii.x, radii.y);
}

bool IsSpeck(Arc arc)
{
    return LargerRadius(arc.radii) < kSmallestRadius;
}

float2 CurvePoint(Arc arc, float angle)
{
    return arc.radii * UnitVector(angle);
}

/// The unit tangent towards increasing angles.
float2 CurveTangent(Arc arc, float angle)
{
    return normalize(arc.radii * LeftNormal(UnitVector(angle)));
}

float2 VectorToScreen(Arc arc, float2 local)
{
    return local.x * arc.axes.xy + local.y * arc.axes.zw;
}

float2 VectorToLocal(Arc arc, float2 onScreen)
{
    return float2(dot(onScreen, arc.axes.xy), dot(onScreen, arc.axes.zw));
}

float2 PointToScreen(Arc arc, float2 local)
{
    return arc.center + VectorToScreen(arc, local);
}

/// The pixel being shaded, in the own frame. A body and its caps get the very same point, so each has one owner.
float2 LocalPixel(Arc arc, float2 interpolated)
{
    return VectorToLocal(arc, ExactPixel(interpolated) - arc.center);
}

/// How far rounding to the pixel grid moves a point of the own frame, on the screen.
float2 RoundingError(Arc arc, float2 local)
{
    float2 onScreen = PointToScreen(arc, local);
    return floor(onScreen + 0.5) - onScreen;
}

/// The span on the screen between the pixels nearest to the two ends of an axis of the own frame.
float2 RoundedSpan(Arc arc, float2 end)
{
    return floor(PointToScreen(arc, end) + 0.5) - floor(PointToScreen(arc, -end) + 0.5);
}

/// Puts the ends of both axes on pixels, so that a closed curve is as symmetric as its pixels allow. Each radius is
/// half the span between its axis's rounded ends, taken from those whole numbers: ends a pixel apart give exactly half
/// a pixel, which is no speck, where adding up the rounding errors could leave a little less.
Arc SnapAxes(Arc arc)
{
    float2 first = float2(arc.radii.x, 0.0);
    float2 second = float2(0.0, arc.radii.y);
    float2 ahead = float2(dot(RoundingError(arc, first), arc.axes.xy), dot(RoundingError(arc, second), arc.axes.zw));
    float2 behind = float2(dot(RoundingError(arc, -first), arc.axes.xy), dot(RoundingError(arc, -second), arc.axes.zw));
    float2 spans = float2(dot(RoundedSpan(arc, first), arc.axes.xy), dot(RoundedSpan(arc, second), arc.axes.zw));
    arc.center = PointToScreen(arc, 0.5 * (ahead + behind));
    arc.radii = 0.5 * abs(spans);
    return arc;
}

/// Moves an open arc towards the pixels of its two ends, where the lines that continue it begin, and lengthens it by a
/// quarter pixel so that it reaches them.
Arc SnapEnds(Arc arc)
{
    const float kWidestStep = 0.01;  // Radians.
    arc.center += 0.5 * (RoundingError(arc, CurvePoint(arc, arc.range.x)) + RoundingError(arc, CurvePoint(arc, arc.range.y)));
    arc.range += float2(-1.0, 1.0) * min(0.25 / LargerRadius(arc.radii), kWidestStep);
    return arc;
}

Arc PlacePixelArc(Arc arc, float4 shape)
{
    const float kClosedSpan = kTwoPi - 0.01;

    arc.center = shape.xy;
    arc.radii = shape.zw == 0.0 ? kSmallestRadius : abs(shape.zw);
    if (arc.range.y - arc.range.x > kClosedSpan)
        arc = SnapAxes(arc);
    else
        arc = SnapEnds(arc);
    arc.center = offset_screen_pos(arc.center);
    return arc;
}

Arc PlaceLogicalArc(Arc arc, int4 shape)
{
    float2 scale = LogicalScale();
    arc.center = LogicalToPixel(shape.xy);
    arc.radii = abs(float2(shape.zw) * scale);
    arc.axes *= scale.xyxy < 0.0 ? -1.0 : 1.0;  // A mirrored window mirrors the arc.
    return arc;
}

/// The arc of an instance, and its depth.
Arc LoadArc(uint instance, out float depth)
{
    const float kFlattestRadius = 1e-3;  // Pixels. Keeps the maths of a collapsed ellipse finite.

    uint record = LoadIndex(INDEX_TEX, instance);
    uint4 shape = LoadWords(gPTex, kArcTexels * record);
    uint4 angles = LoadWords(gPTex, kArcTexels * record + 1);
    uint4 style = LoadWords(gPTex, kArcTexels * record + 2);
    depth = DrawOrderDepth(asfloat(style.z), ORDER_TEX, instance);

    float2 firstAxis = UnitVector(asfloat(angles.z));
    Arc arc = (Arc)0;
    arc.range = asfloat(angles.xy);
    arc.range -= kTwoPi * floor(arc.range.x / kTwoPi);
    arc.axes = float4(firstAxis, LeftNormal(firstAxis));
    arc.color = angles.w;
    arc.flags = style.x;
    arc.glowColor = style.y;
#if DASHED
    arc.pattern = PatternPropertiesInPixels(gPatternPropTex.Load(TexelOf(record)), arc.flags);
#endif

    if (StyleIsLogical(arc.flags))
        arc = PlaceLogicalArc(arc, asint(shape));
    else
        arc = PlacePixelArc(arc, asfloat(shape));
    arc.radii = max(arc.radii, kFlattestRadius);
    return arc;
}

uint ArcCapStyle(Arc arc)
{
    return (arc.flags >> kArcCapShift) & kStyleShapeMask;
}

/// The odd width of the stroke, or of its core when it glows.
float ArcWidth(Arc arc)
{
#if VX_GLOW
    return GlowCoreWidth(StyleWeight(arc.flags));
#else
    return OddWidth(StyleWeight(arc.flags));
#endif
}

bool PatternRunsBackward(Arc arc)
{
    return (arc.flags & kArcPatternFromEndBit) != 0;
}

/// The finished fragment. `onHairline` says whether the pixel is on the aliased one-pixel form of the curve.
FragmentOutput OutputArc(float4 position, Arc arc, WideInk ink, bool onHairline)
{
    float4 color = unpack_color(arc.color);
#if VX_GLOW
    float weight = StyleWeight(arc.flags);
    float4 glow = unpack_color(arc.glowColor);
    color = gNoAAMode != 0 ? AliasedGlowColor(ink.radius, weight, onHairline, color, glow)
                           : SmoothGlowColor(ink.radius, weight, false, color, glow);
    return OutputStroke(position, color, 1.0);
#else
    return OutputStroke(position, color, ink.coverage);
#endif
}

#endif
