/// Applies a host line type on the processor, for the polylines whose pattern the GPU cannot follow.
#pragma once

#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include <algorithm>
#include <functional>

#include "base/guard_band.h"

namespace Brivant::Graphics::HQ2D {

/// Receives one run: a stretch that is drawn, of two or more points. Two equal points are a dot. The points are valid
/// only during the call.
template <class Point>
using RunCallback = std::function<void(const ZT_Rendition& rendition, int count, const Point* points)>;

/// Whether a run, or a line, never leaves its first point: two or more points, each that point again. It is drawn as
/// the dot there: its segments have no length, and drawn as such each would take the point's pixel once more. One of
/// the line type's dots is such a run of two points.
template <class Point>
bool IsDotRun(int count, const Point* points) {
    return count >= 2 &&
           std::all_of(points + 1, points + count, [&](const Point& point) { return point == points[0]; });
}

/// How far into its pattern, `patternLength` long, a line type whose offset is `offset` (both as scaled) starts. An
/// offset below 0 puts the pattern's start that far along the line, as the line-type programs and the host lay it: it
/// starts at the offset's remainder taken upward. Any other offset is the phase as it stands.
double StartingPhase(double offset, double patternLength);

/// Cuts a polyline into the runs that the rendition's line-type set draws, and hands them over in order, each with a
/// copy of the rendition that has no line types. Pieces that touch form one run.
///
/// A set of one line type runs on across the vertices of a polyline of three or more points. Otherwise each segment
/// starts afresh with its own entry of the set, and a set that does not match the segments draws nothing.
///
/// With a `band`, only the pattern within it is cut into runs: the walk passes over the rest of each segment in one
/// step, keeping its place in the pattern, so that a line from far off shows the dashes of its whole length where it
/// crosses the band. Its solid start and end lengths are handed over whole.
template <class Point>
void SplitByLineType(const ZT_Rendition& rendition, int count, const Point* points,
                     const std::type_identity_t<RunCallback<Point>>& callback, const GuardBand* band = nullptr);

}  // namespace Brivant::Graphics::HQ2D
