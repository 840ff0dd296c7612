// How closely a thinned path keeps to the points that it leaves out, for the tests of the drivers' point thinning.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace Brivant::Graphics::Testing {

struct LeftOutPoints {
    /// How many of the kept points the walk along the path met, in order.
    size_t matched = 1;
    /// The farthest that a point left out lies from the line through the kept points on either side of it.
    double farthest = 0;
};

/// Walks `path` alongside `kept`, which begins with the path's first point and keeps some of the rest in order, and
/// measures each point left out against the line through the kept points about it.
inline LeftOutPoints MeasureLeftOut(std::span<const ZT_Point_D> path, std::span<const ZT_Point_D> kept) {
    LeftOutPoints result;
    size_t& next = result.matched;
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == kept[next]) {
            ++next;
            continue;
        }
        const ZT_Point_D& a = kept[next - 1];
        const ZT_Point_D& b = kept[next];
        result.farthest =
            std::max(result.farthest, std::abs((b.x - a.x) * (path[i].y - a.y) - (b.y - a.y) * (path[i].x - a.x)) /
                                          std::hypot(b.x - a.x, b.y - a.y));
    }
    return result;
}

}  // namespace Brivant::Graphics::Testing
