#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "actions2d/drawing_device.h"

namespace Brivant::Graphics {

/// Of a dash and of a gap alike, in pixels at a DPI scale of 1.
inline constexpr double kDashLength = 3;
/// The least DPI scale taken as it is: below it a dash is shorter than a pixel, which shows no dashes, and a tiny one
/// would cut each segment into more pieces than a frame can draw.
inline constexpr double kLeastDpiScale = 1 / kDashLength;

/// The length of an emulated dash, and of its gap, at a DPI scale; a scale too small or not finite counts as 1.
inline double DashLengthAt(float dpiScale) {
    return kDashLength * (dpiScale >= kLeastDpiScale && std::isfinite(dpiScale) ? dpiScale : 1);
}

/// The most steps that one dash walk counts: a walk's points are counted in an int.
inline constexpr double kMostDashSteps = std::numeric_limits<int32_t>::max();

/// The points of the dash walk along a segment of which `rest` is left past the phase: one at its start, one after
/// each whole step of `dashLength`, and its end after the last, shorter step. A segment far longer than the window
/// needs more than an int counts (`ApproachWindow`).
inline double DashSteps(double rest, double dashLength) {
    return std::ceil(rest / dashLength) + 1;
}

/// The phase with which the dashes, entering a segment of `length` with `phase`, enter the next one: the distance from
/// its start to the start of its first dash, negative while a dash begun before it runs on. What is left of the last
/// period decides: a dash or more, and the segment ends inside a gap, whose rest follows; less, and it ends that far
/// into a dash. A segment no longer than what is left of a gap only shortens it.
inline double DashPhaseAfter(double phase, double length, double dashLength) {
    const double rest = length - phase;
    if (!(rest > 0))
        return -rest;
    const double period = 2 * dashLength;
    const double intoPeriod = std::fmod(rest, period);
    return intoPeriod >= dashLength ? period - intoPeriod : -intoPeriod;
}

/// For a dash walk of more steps than that: moves its start on by an even number of whole steps, to a little before
/// the window whose last pixel is (`maxX`, `maxY`), so that what is left can be counted and the dashes keep their
/// phase. The walk starts `startFraction` steps of `step` after `from` and has `steps` points up to `to`; when it
/// moves, it starts at the new `from` and `steps` counts what is left. False when the walk ends before it reaches the
/// window.
bool ApproachWindow(ZT_Point_D& from, const ZT_Point_D& to, double& startFraction, const ZT_Vector_D& step,
                    double& steps, double dashLength, double maxX, double maxY);

/// Emulates a line pattern, whichever it is, as thin dashes and gaps of three pixels times the DPI scale, which run on
/// across the vertices. In the contrast pattern mode the gaps show the rendition's second colour.
///
/// The caller has synchronised the state; this takes one step of the draw order, even when it draws nothing. Each
/// instance keeps the dash length of its first call for the life of the process.
template <class Level, class Point>
void DrawDashedPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points);

/// One run of a line type's split, dashed as `DrawDashedPolyline` dashes a line. A dot of the line type has no length
/// to dash: its dash begins and ends on it, and it is drawn as the dot it is.
template <class Level, class Point>
void DrawDashedRun(DrawingDevice& device, const ZT_Rendition& run, int count, const Point* points);

}  // namespace Brivant::Graphics
