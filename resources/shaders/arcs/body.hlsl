// The body of a circular (CIRCLE) or elliptical arc, solid or DASHED.
//
// The vertex program wraps the arc in a band: the sides of a 15-gon that it passes, as a strip of 32 vertices, inner
// and outer by turns. The pixel program measures its pixel against the curve itself, so the polygon never shows:
//
//     d          |p| - r for a circle, F / |grad F| for an ellipse with F = (x / rx)^2 + (y / ry)^2 - 1
//     coverage   that of a straight stroke of the same width at distance d
//     dashes     those of a straight stroke, with the arc length in place of the distance along it
#include "arcs/curve.hlsli"
#include "stroke/thin_dashes.hlsli"

#if DASHED
Texture2D<float2> gPatternTex;
#if !CIRCLE
Texture2D<float> gEllipseDistTex;
#endif
#endif

static const float kSides = 15.0;
static const float kSideAngle = kTwoPi / kSides;
static const float kCircumscribe = 1.02234054;  // 1 / cos(pi / 15): the sides then touch the curve from outside.

/// Radians by which the band outruns the arc. An ellipse's stroke ends along its normal, which is not the band's ray.
#if CIRCLE
static const float kBandMargin = kPi / 180.0;
#else
static const float kBandMargin = kSideAngle;
#endif

struct Varyings
{
    float4 position : SV_Position;
    float2 pixel : UV0;
    Arc arc;
};

float2 BandVertex(Arc arc, uint vertex)
{
    float first = floor((arc.range.x - kBandMargin) / kSideAngle);
    float last = min(floor((arc.range.y + kBandMargin) / kSideAngle) + 1.0, first + kSides);
    float corner = min(first + float(vertex / 2), last);
    // A closed band must end on the very vertices that it began with.
    float angle = kSideAngle * (corner - kSides * floor((corner + 0.5) / kSides));

    float2 onCurve = CurvePoint(arc, angle);
    float radius = length(onCurve);
    float2 ray = onCurve / radius;
    // The ray crosses the stroke at a slant.
    float reach = kReachPerWeight * StyleWeight(arc.flags) / abs(Cross(ray, CurveTangent(arc, angle)));
    return ray * ((vertex & 1) != 0 ? (radius + reach) * kCircumscribe : max(radius - reach, 0.0));
}

/// A speck gets the pixel of its centre and the one above.
float2 SpeckVertex(Arc arc, uint vertex)
{
    uint corner = min(vertex, 3u);
    return arc.center + float2(corner & 1, corner & 2) - 0.5;
}

Varyings VertexMain(VertexIds ids)
{
    float depth;
    Arc arc = LoadArc(ids.instance, depth);
#if CIRCLE
    arc.radii = 0.5 * (arc.radii.x + arc.radii.y);  // They are equal only when rounded.
#endif

    Varyings output;
    if (IsSpeck(arc))
    {
        arc.center = SnapToPixelCenter(arc.center);
        arc.range = float2(0.0, kTwoPi);
        arc.flags = (arc.flags & ~kStyleWeightMask) | 1u;
        output.pixel = SpeckVertex(arc, ids.vertex);
    }
    else
    {
        output.pixel = PointToScreen(arc, BandVertex(arc, ids.vertex));
    }
    output.position = float4(PixelToClip(output.pixel), depth, 1.0);
    output.arc = arc;
    return output;
}

/// The midpoint criterion: |p|^2 - r^2 changes sign within half a pixel along the dominant axis.
bool OnAliasedCircle(float radius, float2 fromCenter, float distance)
{
    float q = distance * (distance + 2.0 * radius) + 0.25;
    float dominant = max(abs(fromCenter.x), abs(fromCenter.y));
    return q >= -dominant && q <= max(dominant, 0.25) && abs(distance) <= 1.0;
}

/// The same for an ellipse. A slender one can pass through a pixel twice, which leaves the sign as it was.
bool OnAliasedEllipse(Arc arc, float2 p, CurveOffset offset)
{
    float2 normal = VectorToScreen(arc, offset.normal);
    float2 halfStep = VectorToLocal(arc, IsXMajor(normal) ? float2(0.5, 0.0) : float2(0.0, 0.5));
    bool crossed = (Implicit(arc.radii, p - halfStep) < 0.0) != (Implicit(arc.radii, p + halfStep) < 0.0);
    return IsSlender(arc.radii) ? OnOnePixelLine(-offset.distance, LeftNormal(normal)) : crossed;
}

#if DASHED

/// The arc's length before and after an angle on it.
float2 LengthsAbout(Arc arc, float angle)
{
#if CIRCLE
    return arc.radii.x * float2(angle - arc.range.x, arc.range.y - angle);
#else
    float quarter = QuadrantLength(gEllipseDistTex, arc.radii, kHalfPi);
    float here = LengthToAngle(gEllipseDistTex, arc.radii, quarter, angle);
    return float2(here - LengthToAngle(gEllipseDistTex, arc.radii, quarter, arc.range.x),
                  LengthToAngle(gEllipseDistTex, arc.radii, quarter, arc.range.y) - here);
#endif
}

/// What the pattern leaves of the solid stroke's ink.
WideInk ApplyPattern(Arc arc, CurveOffset offset, WideInk solid)
{
    bool backward = PatternRunsBackward(arc);
    float2 lengths = max(LengthsAbout(arc, AngleFromStart(arc, offset.angle)), 0.0);
    float2 normal = VectorToScreen(arc, offset.normal);

    StrokePoint at;
    at.fromStart = backward ? lengths.y : lengths.x;
    at.toEnd = backward ? lengths.x : lengths.y;
    at.direction = VectorToScreen(arc, LeftNormal(offset.normal)) * (backward ? -1.0 : 1.0);
    at.across = offset.distance * Cross(at.direction, normal);

    DashPattern pattern = MakeDashPattern(arc.pattern, arc.flags);
    float width = ArcWidth(arc);
    WideInk ink = solid;
    [branch] if (VX_GLOW || width > 1.0)
    {
        InkDistances nearest = NearestInk(gPatternTex, pattern, at.fromStart, at.fromStart + at.toEnd);
        ink = WideDashInk(nearest, at.across, ArcCapStyle(arc), width);
    }
    else
    {
        ThinInk thin = ThinDashInk(gPatternTex, pattern, at, 0.0);
        if (thin.roundDot && gNoAAMode == 0)
            ink.coverage = ThinDotCoverage(ThinInkDistance(thin, at));
        ink.coverage *= thin.strength;
    }
    return ink;
}

#endif

FragmentOutput PixelMain(Varyings input)
{
    Arc arc = input.arc;
    float2 p = LocalPixel(arc, input.pixel);

    CurveOffset offset = OffsetFromCircle(LargerRadius(arc.radii), p);
    bool onHairline = OnAliasedCircle(LargerRadius(arc.radii), VectorToScreen(arc, p), offset.distance);
#if !CIRCLE
    if (!IsSpeck(arc))
    {
        offset = OffsetFromEllipse(arc.radii, p);
        onHairline = OnAliasedEllipse(arc, p, offset);
    }
#endif
    if (!OnArc(arc, offset.angle))
        discard;

    float width = ArcWidth(arc);
    WideInk ink = MakeWideInk(EdgeCoverage(abs(offset.distance), 0.5 * width), abs(offset.distance));
    if (gNoAAMode != 0)
        ink.coverage = (width > 1.0 ? ink.radius < 0.5 * width : onHairline) ? 1.0 : 0.0;
#if DASHED
    ink = ApplyPattern(arc, offset, ink);
#endif
    return OutputArc(input.position, arc, ink, onHairline);
}
