// Runs of points closer together than a pixel along a nearly straight path, drawn as one segment.
//
// The line programs draw a polyline a segment at a time, each segment as its own quad that reaches a third of a pixel
// past both of its ends and blends its own coverage. That is right for segments longer than a pixel, whose quads meet
// at their joins; but where a host hands many points a fraction of a pixel apart (a tessellated curve, or a straight
// line cut into many pieces), every pixel lies under many quads and takes their coverage many times over: the line is
// drawn darker and wider than the same path drawn with fewer points. So a point is left out where a segment next to
// it is shorter than a pixel and every point of its run lies within a small distance of the straight segment between
// the points kept at the run's ends. Points that turn a line back, or that bend it by more than that distance, stay.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace Brivant::Graphics::HQ2D {

/// How the host's coordinates of a polyline become pixels, in lengths and directions: the linear part of the mapping.
struct PixelAxes {
    double xx = 1, xy = 0;  ///< Pixel x from the host's x and y.
    double yx = 0, yy = 1;  ///< Pixel y from the host's x and y.
};

/// A segment shorter than this, in pixels, lies under the quads of its neighbours.
inline constexpr double kDenseSegment = 1;
/// How far, in pixels, a point left out may lie from the segment that is drawn in its place: an eighth of a pixel
/// moves a smooth edge by about as much as the rounding of a channel.
inline constexpr double kDenseRunTolerance = 0.125;

/// The points of a polyline that stay: inline up to `kInline`, on the heap beyond.
template <class Point>
class KeptPoints {
public:
    static constexpr size_t kInline = 64;

    void Push(const Point& point) {
        if (m_spill.empty() && m_count < m_inline.size()) {
            m_inline[m_count++] = point;
            return;
        }
        if (m_spill.empty())
            m_spill.assign(m_inline.begin(), m_inline.end());
        m_spill.push_back(point);
        ++m_count;
    }
    std::span<const Point> Span() const { return {m_spill.empty() ? m_inline.data() : m_spill.data(), m_count}; }

private:
    std::array<Point, kInline> m_inline{};
    std::vector<Point> m_spill;
    size_t m_count = 0;
};

/// `points` less the points of their dense runs that the segment between the run's kept ends draws in their place.
/// The first and the last point always stay. Answers `points` itself when none is left out, and otherwise the points
/// kept, held in `kept`. Points that a coordinate beyond the doubles' range or a NaN makes unmeasurable, and a line
/// whose points all lie within the tolerance of its first, are drawn as the host gave them.
template <class Point>
std::span<const Point> WithoutDenseRuns(std::span<const Point> points, const PixelAxes& axes, KeptPoints<Point>& kept);

}  // namespace Brivant::Graphics::HQ2D
