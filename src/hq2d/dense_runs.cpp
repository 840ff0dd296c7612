/*
 * Thins a polyline in one pass. Each step decides about the point before the current one: it is
 * left out, or it becomes the start of a new run. Nothing is copied until the first point is left
 * out, so a line that loses none is answered without touching `kept`.
 */
#include "hq2d/dense_runs.h"

#include "base/straight_run.h"

#include <zarvo/values.h>

#include <algorithm>
#include <cmath>

namespace Brivant::Graphics::HQ2D {
namespace {

using Plane::Vec;

template <class Point>
Vec InPixels(const Point& point, const PixelAxes& axes) {
    const double x = static_cast<double>(point.x), y = static_cast<double>(point.y);
    return {axes.xx * x + axes.xy * y, axes.yx * x + axes.yy * y};
}

}  // namespace

// `kept` must come in empty, since its whole content is answered, and must outlive the span.
template <class Point>
std::span<const Point> WithoutDenseRuns(std::span<const Point> points, const PixelAxes& axes, KeptPoints<Point>& kept) {
    if (points.size() < 3)
        return points;

    bool dropping = false;
    const auto keep = [&](size_t index) {
        if (dropping)
            kept.Push(points[index]);
    };

    Vec previous = InPixels(points[0], axes);
    if (!previous.IsFinite())
        return points;
    StraightRun run(previous, kDenseRunTolerance);
    size_t start = 0;
    double previousLength = 0;  // Of the segment that ends at the previous point.

    for (size_t i = 1; i < points.size(); ++i) {
        const Vec point = InPixels(points[i], axes);
        const double length = (point - previous).Length();
        // Two finite points can still be too far apart: 1e308 and -1e308 differ by more than a
        // double holds.
        if (!point.IsFinite() || !std::isfinite(length))
            return points;

        // The previous point is the run's last one so far; it may be left out when a segment beside it is short.
        const bool dense = previousLength < kDenseSegment || length < kDenseSegment;
        // With pixel x at 0, 0.4, 0.8 and 5 on a level line, the points at 0.4 and 0.8 go and one
        // segment from 0 to 5 stays.
        if (i - 1 != start && dense && run.ReachesTo(point)) {
            if (!dropping) {
                for (const Point& point : points.first(i - 1))
                    kept.Push(point);
                dropping = true;
            }
        } else if (i - 1 != start) {
            keep(i - 1);
            start = i - 1;
            run = StraightRun(previous, kDenseRunTolerance);
        }
        run.Take(point);
        previous = point;
        previousLength = length;
    }
    keep(points.size() - 1);
    // With `start` still 0 only the two end points are left; if they nearly coincide, the line
    // would shrink to a dot.
    if (!dropping || (start == 0 && run.WithinToleranceOfStart()))
        return points;
    return kept.Span();
}

// Another point type needs its own instantiation here, as the template's body is in this source
// file.
template std::span<const ZT_DCI_Point> WithoutDenseRuns(std::span<const ZT_DCI_Point>, const PixelAxes&,
                                                        KeptPoints<ZT_DCI_Point>&);
template std::span<const ZT_Point> WithoutDenseRuns(std::span<const ZT_Point>, const PixelAxes&, KeptPoints<ZT_Point>&);
template std::span<const ZT_Point_D> WithoutDenseRuns(std::span<const ZT_Point_D>, const PixelAxes&,
                                                      KeptPoints<ZT_Point_D>&);

}  // namespace Brivant::Graphics::HQ2D
