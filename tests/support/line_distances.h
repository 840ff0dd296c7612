// How far a point lies from a segment or a polyline, for the tests that hold each pixel of a line against its shape.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Brivant::Graphics::Testing {

/// The distance of the point (px, py) from the segment from `a` to `b`; from `a` where the segment has no length.
inline double DistanceToSegment(double px, double py, const ZT_Point& a, const ZT_Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

/// The distance of the point (px, py) from the nearest segment of a polyline.
inline double DistanceToPolyline(double px, double py, const std::vector<ZT_Point>& line) {
    double distance = 1e9;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        distance = std::min(distance, DistanceToSegment(px, py, line[i], line[i + 1]));
    return distance;
}

}  // namespace Brivant::Graphics::Testing
