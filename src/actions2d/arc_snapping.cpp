#include "actions2d/arc_snapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Brivant::Graphics {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTurn = 2 * kPi;

/// Three points lie on a line when twice the distance from the middle one to the chord's midpoint is below this.
constexpr double kFlatBulge = 0.35;

/// The sagitta, in pixels, from which an arc always keeps its curve.
constexpr float kShallowSagitta = 2;

/// An open arc grows at both ends by this many pixels, but by no more than this angle.
constexpr float kEndExtension = 0.25f;
constexpr float kMaxEndExtensionAngle = 0.01f;

ArcPoint operator+(ArcPoint a, ArcPoint b) {
    return {a.x + b.x, a.y + b.y};
}
ArcPoint operator-(ArcPoint a, ArcPoint b) {
    return {a.x - b.x, a.y - b.y};
}
ArcPoint operator*(ArcPoint p, float factor) {
    return {p.x * factor, p.y * factor};
}
float Dot(ArcPoint a, ArcPoint b) {
    return a.x * b.x + a.y * b.y;
}
float Cross(ArcPoint a, ArcPoint b) {
    return a.x * b.y - b.x * a.y;
}
float Length(ArcPoint p) {
    return std::sqrt(Dot(p, p));
}

/// To the nearest pixel, halves to the even one.
ArcPoint Rounded(ArcPoint p) {
    return {std::rint(p.x), std::rint(p.y)};
}

bool IsFlat(ArcPoint start, ArcPoint end, ArcPoint middle) {
    return Length(start + end - middle * 2) < kFlatBulge;
}

/// The rotation is added to the angle, which is exact for circles and near enough for the ends of other arcs.
ArcPoint PointAt(const PixelArc& arc, float angle) {
    return arc.center + ArcPoint{arc.rx * std::cos(arc.rotation + angle), arc.ry * std::sin(arc.rotation + angle)};
}

/// An arc runs anticlockwise from its start: an end angle below the start lies a turn further on, as the host draws
/// it.
float EndAfterStart(const PixelArc& arc) {
    return arc.end < arc.start ? arc.end + kTurn : arc.end;
}

float SweepOf(const PixelArc& arc) {
    return EndAfterStart(arc) - arc.start;
}

ArcPoint MiddleOf(const PixelArc& arc) {
    return PointAt(arc, (arc.start + EndAfterStart(arc)) * 0.5f);
}

void FitCircleToBounds(PixelArc& arc) {
    const ArcPoint low = Rounded(arc.center - ArcPoint{arc.rx, arc.ry});
    const ArcPoint high = Rounded(arc.center + ArcPoint{arc.rx, arc.ry});
    arc.center = (high + low) * 0.5f;
    arc.rx = arc.ry = (high.x - low.x + high.y - low.y) * 0.25f;
}

/// Each axis takes its length, and the centre its coordinate along that axis, from the axis's two rounded ends.
void FitEllipseToAxisEnds(PixelArc& arc) {
    const float s = std::sin(arc.rotation);
    const float c = std::cos(arc.rotation);
    const ArcPoint firstAxis{c, s};
    const ArcPoint secondAxis{s, -c};

    const ArcPoint firstHigh = Rounded(arc.center + firstAxis * arc.rx);
    const ArcPoint firstLow = Rounded(arc.center - firstAxis * arc.rx);
    const ArcPoint secondHigh = Rounded(arc.center + secondAxis * arc.ry);
    const ArcPoint secondLow = Rounded(arc.center - secondAxis * arc.ry);
    const ArcPoint first = firstHigh + firstLow;
    const ArcPoint second = secondHigh + secondLow;

    arc.center = ArcPoint{first.x * c * c + second.x * s * s + (first.y - second.y) * s * c,
                          second.y * c * c + first.y * s * s + (first.x - second.x) * s * c} *
                 0.5f;
    arc.rx = std::abs(Dot(firstHigh - firstLow, firstAxis)) * 0.5f;
    arc.ry = std::abs(Dot(secondHigh - secondLow, secondAxis)) * 0.5f;
}

/// Moves the arc by the mean of what rounding does to its two ends.
void ShiftToRoundedEnds(PixelArc& arc) {
    const ArcPoint start = PointAt(arc, arc.start);
    const ArcPoint end = PointAt(arc, arc.end);
    arc.center = arc.center + ((Rounded(end) - end) + (Rounded(start) - start)) * 0.5f;
}

/// False, with the arc unchanged, when the three points lie on a line.
bool FitCircleThrough(PixelArc& arc, ArcPoint start, ArcPoint end, ArcPoint middle) {
    const ArcPoint u = start - middle;
    const ArcPoint v = end - middle;
    const float determinant = 2 * Cross(u, v);
    if (determinant == 0)
        return false;

    // Solved relative to the middle point: squares of window coordinates soon outgrow a float's 24 bits.
    arc.center = middle + ArcPoint{(Dot(u, u) * v.y - Dot(v, v) * u.y) / determinant,
                                   (Dot(v, v) * u.x - Dot(u, u) * v.x) / determinant};
    arc.rx = arc.ry = Length(end - arc.center);
    arc.rotation = 0;
    arc.start = ArcAngleOfPoint(arc.center, start, arc.rx);
    arc.end = ArcAngleOfPoint(arc.center, end, arc.rx);
    if (arc.start > arc.end)
        arc.end += kTurn;
    return true;
}

/// Returns whether the arc's ends have been fitted.
bool FitOpenCircle(PixelArc& arc) {
    const ArcPoint start = Rounded(PointAt(arc, arc.start));
    const ArcPoint end = Rounded(PointAt(arc, arc.end));
    const ArcPoint middle = Rounded(MiddleOf(arc));
    if (start == end || IsFlat(start, middle, end)) {
        FitCircleToBounds(arc);
        return false;
    }

    // Ends less than an eighth of a turn apart are too close to fix a circle.
    const float sweep = SweepOf(arc);
    if (kTurn - (sweep - std::trunc(sweep / kTurn) * kTurn) < kTurn / 8) {
        ShiftToRoundedEnds(arc);
        return true;
    }
    return FitCircleThrough(arc, start, end, middle);
}

void ExtendEnds(PixelArc& arc) {
    // A radius of the other sign is an axis that the view mirrors: the ends grow as far whichever way it maps.
    const float angle = std::min(kMaxEndExtensionAngle, kEndExtension / std::max(std::abs(arc.rx), std::abs(arc.ry)));
    // Along the arc: the end of one swept backwards is taken a turn on first, so that growing closes its gap rather
    // than turning it into an arc of its own.
    const float end = EndAfterStart(arc);
    arc.start -= angle;
    arc.end = end + angle;
}

}  // namespace

std::optional<ArcChord> FlatArcChord(ArcPoint start, ArcPoint end, ArcPoint middle) {
    const ArcChord chord{Rounded(start), Rounded(end)};
    const ArcPoint roundedMiddle = Rounded(middle);
    const float turn = Cross(end - start, middle - start);
    const float roundedTurn = Cross(chord[1] - chord[0], roundedMiddle - chord[0]);
    if (IsFlat(start, end, middle) || IsFlat(chord[0], chord[1], roundedMiddle) || turn * roundedTurn <= 0)
        return chord;
    return std::nullopt;
}

std::optional<ArcChord> ShallowArcChord(const PixelArc& arc) {
    const float sagitta = (1 - std::cos(SweepOf(arc) * 0.5f)) * arc.rx;
    if (arc.isFull || !arc.isCircle || !(sagitta < kShallowSagitta))
        return std::nullopt;
    return FlatArcChord(PointAt(arc, arc.start), PointAt(arc, arc.end), MiddleOf(arc));
}

std::optional<ArcChord> SnapArcToPixels(PixelArc& arc) {
    arc.rotation -= std::floor(arc.rotation / kTurn) * kTurn;
    if (const std::optional<ArcChord> chord = ShallowArcChord(arc))
        return chord;

    if (arc.isFull && arc.isCircle) {
        FitCircleToBounds(arc);
    } else if (arc.isFull) {
        FitEllipseToAxisEnds(arc);
    } else if (!arc.isCircle) {
        ShiftToRoundedEnds(arc);
        ExtendEnds(arc);
    } else if (FitOpenCircle(arc)) {
        ExtendEnds(arc);
    }
    return std::nullopt;
}

float ArcAngleOfPoint(ArcPoint center, ArcPoint point, float radius) {
    const double angle = std::asin(std::clamp((double(point.y) - center.y) / radius, -1.0, 1.0));
    if (center.x > point.x)
        return float(kPi - angle);
    return float(center.y > point.y ? angle + kTurn : angle);
}

}  // namespace Brivant::Graphics
