#include "hq2d/dense_runs.h"

#include <zarvo/values.h>

#include <algorithm>
#include <cmath>

namespace Brivant::Graphics::HQ2D {
namespace {

struct Vec {
    double x = 0, y = 0;

    Vec operator-(const Vec& other) const { return {x - other.x, y - other.y}; }
    Vec operator+(const Vec& other) const { return {x + other.x, y + other.y}; }
    double Length() const { return std::hypot(x, y); }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y); }
};

double Cross(const Vec& a, const Vec& b) {
    return a.x * b.y - a.y * b.x;
}

double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y;
}

/// `unit` turned by the angle whose sine and cosine are given, counterclockwise for a positive sine.
Vec Turned(const Vec& unit, double sine, double cosine) {
    return {unit.x * cosine - unit.y * sine, unit.x * sine + unit.y * cosine};
}

template <class Point>
Vec InPixels(const Point& point, const PixelAxes& axes) {
    const double x = static_cast<double>(point.x), y = static_cast<double>(point.y);
    return {axes.xx * x + axes.xy * y, axes.yx * x + axes.yy * y};
}

/// One run: the point kept at its start, and the directions from there that keep every point of the run so far
/// within the tolerance of the segment to its end. While every point lies within the tolerance of the start, any
/// direction does.
class Run {
public:
    explicit Run(const Vec& start) : m_start(start) {}

    /// Whether a segment from the start to `end` draws every point of the run so far within the tolerance. A point
    /// behind the farthest one so far turns the line back, and a segment to it would cut that end off.
    bool ReachesTo(const Vec& end) const {
        const Vec offset = end - m_start;
        const double distance = offset.Length();
        if (distance < m_reach - kDenseRunTolerance)
            return false;
        if (distance <= kDenseRunTolerance)
            return m_reach <= kDenseRunTolerance;
        if (!m_bounded)
            return true;
        return Cross(m_low, offset) >= 0 && Cross(offset, m_high) >= 0 && Dot(offset, m_low + m_high) > 0;
    }

    /// Takes `end` into the run: a later end must lie in a direction that keeps this point within the tolerance too.
    void Take(const Vec& end) {
        const Vec offset = end - m_start;
        const double distance = offset.Length();
        m_reach = std::max(m_reach, distance);
        if (distance <= kDenseRunTolerance)
            return;

        // The directions within the tolerance of this point lie within an angle whose sine is tolerance / distance.
        const Vec unit{offset.x / distance, offset.y / distance};
        const double sine = kDenseRunTolerance / distance;
        const double cosine = std::sqrt(1 - sine * sine);
        const Vec low = Turned(unit, -sine, cosine);
        const Vec high = Turned(unit, sine, cosine);
        if (!m_bounded) {
            m_low = low;
            m_high = high;
            m_bounded = true;
            return;
        }
        if (Cross(m_low, low) > 0)
            m_low = low;
        if (Cross(high, m_high) > 0)
            m_high = high;
    }

    /// Whether every point of the run lies within the tolerance of its start.
    bool WithinToleranceOfStart() const { return m_reach <= kDenseRunTolerance; }

private:
    Vec m_start;
    Vec m_low, m_high;  ///< Unit directions; the allowed ones lie counterclockwise from the first to the second.
    bool m_bounded = false;
    double m_reach = 0;  ///< The distance of the farthest point of the run from its start.
};

}  // namespace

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
    Run run(previous);
    size_t start = 0;
    double previousLength = 0;  // Of the segment that ends at the previous point.

    for (size_t i = 1; i < points.size(); ++i) {
        const Vec point = InPixels(points[i], axes);
        const double length = (point - previous).Length();
        if (!point.IsFinite() || !std::isfinite(length))
            return points;

        // The previous point is the run's last one so far; it may be left out when a segment beside it is short.
        const bool dense = previousLength < kDenseSegment || length < kDenseSegment;
        if (i - 1 != start && dense && run.ReachesTo(point)) {
            if (!dropping) {
                for (const Point& point : points.first(i - 1))
                    kept.Push(point);
                dropping = true;
            }
        } else if (i - 1 != start) {
            keep(i - 1);
            start = i - 1;
            run = Run(previous);
        }
        run.Take(point);
        previous = point;
        previousLength = length;
    }
    keep(points.size() - 1);
    if (!dropping || (start == 0 && run.WithinToleranceOfStart()))
        return points;
    return kept.Span();
}

template std::span<const ZT_DCI_Point> WithoutDenseRuns(std::span<const ZT_DCI_Point>, const PixelAxes&,
                                                        KeptPoints<ZT_DCI_Point>&);
template std::span<const ZT_Point> WithoutDenseRuns(std::span<const ZT_Point>, const PixelAxes&, KeptPoints<ZT_Point>&);
template std::span<const ZT_Point_D> WithoutDenseRuns(std::span<const ZT_Point_D>, const PixelAxes&,
                                                      KeptPoints<ZT_Point_D>&);

}  // namespace Brivant::Graphics::HQ2D
