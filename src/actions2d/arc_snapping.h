/// The geometry of fitting an arc to whole pixels before the host flattens it, so that it meets the straight lines
/// that end where it does. All in single precision.
#pragma once

#include <array>
#include <optional>

namespace Brivant::Graphics {

struct ArcPoint {
    float x = 0;
    float y = 0;

    bool operator==(const ArcPoint&) const = default;
};

/// The ends of a straight segment, on whole pixels.
using ArcChord = std::array<ArcPoint, 2>;

/// Angles are in radians; `start` and `end` count from the first axis, which `rotation` turns.
struct PixelArc {
    ArcPoint center;
    float rx = 0;
    float ry = 0;
    float start = 0;
    float end = 0;
    float rotation = 0;
    bool isCircle = false;
    bool isFull = false;
};

/// The segment between the rounded ends of an arc through three points, when the arc's curvature does not survive
/// rounding: it bulges too little, or rounding flattens or reverses its turn.
std::optional<ArcChord> FlatArcChord(ArcPoint start, ArcPoint end, ArcPoint middle);

/// The same for an open circular arc that bulges less than two pixels; nothing for any other arc.
std::optional<ArcChord> ShallowArcChord(const PixelArc& arc);

/// Fits a whole ellipse to its rounded axis ends, and an open arc to its rounded ends, which it then lengthens by a
/// quarter pixel. Returns the segment to draw instead, if the arc is too shallow to be drawn as one.
std::optional<ArcChord> SnapArcToPixels(PixelArc& arc);

/// The angle, from 0 to 2 pi, of a point on a circle.
float ArcAngleOfPoint(ArcPoint center, ArcPoint point, float radius);

}  // namespace Brivant::Graphics
