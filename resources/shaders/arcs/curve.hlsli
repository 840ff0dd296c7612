// Measuring against an ellipse: where a pixel lies relative to the curve, and how long the curve is.
#ifndef VX_ARCS_CURVE_HLSLI
#define VX_ARCS_CURVE_HLSLI

#include "arcs/arc.hlsli"

/// Beyond this ratio of its radii an ellipse is slender: the distance table ends, and the first-order distance would
/// draw whiskers past its tips.
static const float kSlenderRatio = 10.0;

/// Radians by which a pixel may miss the arc's range and still be in it.
static const float kAngleTolerance = 1e-6;

/// A pixel's place relative to the curve.
struct CurveOffset
{
    float distance;  // Pixels; positive outside.
    float2 normal;   // The outward unit normal there, in the own frame.
    float angle;     // The parametric angle of the curve's point below the pixel.
};

bool IsSlender(float2 radii)
{
    return LargerRadius(radii) > kSlenderRatio * SmallerRadius(radii);
}

/// A vector's direction; the null vector, which has none, points along x.
float2 DirectionOf(float2 v)
{
    return dot(v, v) > 0.0 ? normalize(v) : float2(1.0, 0.0);
}

/// atan2 is a short polynomial, a pixel off on a large circle. What is left over is its own sine.
float AngleOf(float2 direction)
{
    float angle = atan2(direction.y, direction.x);
    return angle + Cross(UnitVector(angle), direction);
}

/// Zero on the ellipse, negative inside.
float Implicit(float2 radii, float2 p)
{
    return dot(p / radii, p / radii) - 1.0;
}

CurveOffset OffsetFromCircle(float radius, float2 p)
{
    CurveOffset offset;
    offset.distance = length(p) - radius;
    offset.normal = DirectionOf(p);
    offset.angle = AngleOf(offset.normal);
    return offset;
}

/// The implicit function over its gradient. That grows without bound towards the centre; the true distance does not.
CurveOffset FirstOrderOffset(float2 radii, float2 p)
{
    float2 gradient = 2.0 * p / (radii * radii);

    CurveOffset offset;
    offset.distance = max(Implicit(radii, p) / max(length(gradient), 1e-30), -SmallerRadius(radii));
    offset.normal = DirectionOf(gradient * LargerRadius(radii));
    offset.angle = AngleOf(DirectionOf((p - offset.distance * offset.normal) / radii));
    return offset;
}

/// The true distance. In the first quadrant, each round replaces the curve by its osculating circle at the current
/// guess and takes that circle's nearest point.
CurveOffset ExactOffset(float2 radii, float2 p)
{
    float2 folded = abs(p);
    float2 focal = (radii * radii - radii.yx * radii.yx) / radii;
    float2 unit = kSqrtHalf;
    for (int i = 0; i < 5; ++i)
    {
        float2 centerOfCurvature = focal * unit * unit * unit;
        float2 onCircle = length(radii * unit - centerOfCurvature) * DirectionOf(folded - centerOfCurvature);
        // Only the coordinate along the major axis survives the cancellation; the other follows from the curve.
        float2 guess = saturate((centerOfCurvature + onCircle) / radii);
        float2 other = sqrt(1.0 - guess * guess);
        unit = radii.x >= radii.y ? float2(guess.x, other.x) : float2(other.y, guess.y);
    }
    unit *= p < 0.0 ? -1.0 : 1.0;

    CurveOffset offset;
    offset.distance = length(p - radii * unit) * (Implicit(radii, p) < 0.0 ? -1.0 : 1.0);
    offset.normal = DirectionOf(unit * radii.yx);
    offset.angle = AngleOf(unit);
    return offset;
}

CurveOffset OffsetFromEllipse(float2 radii, float2 p)
{
    CurveOffset offset;
    [branch] if (IsSlender(radii))
        offset = ExactOffset(radii, p);
    else
        offset = FirstOrderOffset(radii, p);
    return offset;
}

/// The same angle within the turn that begins at the arc's start. It is on the arc unless it then exceeds the end.
float AngleFromStart(Arc arc, float angle)
{
    return angle - kTwoPi * floor((angle - arc.range.x + kAngleTolerance) / kTwoPi);
}

bool OnArc(Arc arc, float angle)
{
    return AngleFromStart(arc, angle) <= arc.range.y + kAngleTolerance;
}

/// The curve's length from an end of the major axis to the angle `turned`, at most a quarter turn on, by Simpson's
/// rule. Sixteen panels are good to a ten-thousandth of the larger radius however slender the ellipse is.
float IntegrateQuadrant(float2 radii, float turned)
{
    const int kHalfPanels = 32;
    float2 speeds = float2(SmallerRadius(radii), LargerRadius(radii));
    float stride = turned / kHalfPanels;
    float sum = 0.0;
    [loop] for (int i = 0; i <= kHalfPanels; ++i)
    {
        float weight = i == 0 || i == kHalfPanels ? 1.0 : (i & 1) != 0 ? 4.0 : 2.0;
        sum += weight * length(speeds * UnitVector(i * stride));
    }
    return sum * stride / 3.0;
}

/// An angle as whole quarter perimeters plus or minus a stretch that starts at an end of the major axis.
struct FoldedAngle
{
    float quarters;
    float side;
    float turned;
};

FoldedAngle Fold(float2 radii, float angle)
{
    float fromMajorAxis = radii.x >= radii.y ? angle : angle - kHalfPi;
    float halfTurns = round(fromMajorAxis / kPi);
    float rest = fromMajorAxis - kPi * halfTurns;

    FoldedAngle folded = {2.0 * halfTurns, rest < 0.0 ? -1.0 : 1.0, min(abs(rest), kHalfPi)};
    return folded;
}

/// The length of the whole arc, for a program without the distance table.
float IntegrateArcLength(Arc arc)
{
    FoldedAngle start = Fold(arc.radii, arc.range.x);
    FoldedAngle end = Fold(arc.radii, arc.range.y);
    return (end.quarters - start.quarters) * IntegrateQuadrant(arc.radii, kHalfPi) +
           end.side * IntegrateQuadrant(arc.radii, end.turned) - start.side * IntegrateQuadrant(arc.radii, start.turned);
}

/// What IntegrateQuadrant computes, read bilinearly from the distance table.
float LookUpQuadrant(Texture2D<float> table, float2 radii, float turned)
{
    const float2 kLastTexel = float2(kEllipseTableColumns - 1, kEllipseTableRows - 1);
    float ratio = LargerRadius(radii) / SmallerRadius(radii);
    float2 texel = min(float2(turned * kLastTexel.x / kHalfPi, (ratio - 1.0) * kEllipseTableRowsPerRatio), kLastTexel);
    int2 low = int2(texel);
    int2 high = min(low + 1, int2(kLastTexel));
    float2 share = frac(texel);
    float lowRow = lerp(table.Load(int3(low, 0)), table.Load(int3(high.x, low.y, 0)), share.x);
    float highRow = lerp(table.Load(int3(low.x, high.y, 0)), table.Load(int3(high, 0)), share.x);
    return SmallerRadius(radii) * lerp(lowRow, highRow, share.y);
}

float QuadrantLength(Texture2D<float> table, float2 radii, float turned)
{
    float result;
    [branch] if (IsSlender(radii))
        result = IntegrateQuadrant(radii, turned);
    else
        result = LookUpQuadrant(table, radii, turned);
    return result;
}

/// The curve's length up to an angle, from an end of the major axis.
float LengthToAngle(Texture2D<float> table, float2 radii, float quarterPerimeter, float angle)
{
    FoldedAngle folded = Fold(radii, angle);
    return folded.quarters * quarterPerimeter + folded.side * QuadrantLength(table, radii, folded.turned);
}

#endif
