// Plane geometry of a line's points: the directions along it, and a straight run of them, whether a segment from its
// first point can stand for all of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace Brivant::Graphics {
namespace Plane {

/// A point or a step in the plane.
struct Vec {
    double x = 0, y = 0;

    Vec operator-(const Vec& other) const { return {x - other.x, y - other.y}; }
    Vec operator+(const Vec& other) const { return {x + other.x, y + other.y}; }
    double Length() const { return std::hypot(x, y); }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y); }
};

inline double Cross(const Vec& a, const Vec& b) {
    return a.x * b.y - a.y * b.x;
}

inline double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y;
}

/// `unit` turned by the angle whose sine and cosine are given, counterclockwise for a positive sine.
inline Vec Turned(const Vec& unit, double sine, double cosine) {
    return {unit.x * cosine - unit.y * sine, unit.x * sine + unit.y * cosine};
}

/// Whether two points lie on one spot of the plane: a segment between them that moves only in depth has no length
/// there.
template <class P>
bool SameSpot(const P& a, const P& b) {
    return a.x == b.x && a.y == b.y;
}

/// Whether a line closes on its first point as it lies on the screen: its last point lies on the spot of its first, at
/// that depth or another, and the line leaves that spot somewhere. Its first segment that moves then takes the pixel
/// there, which an end would blend again. A line that never leaves its first point's spot, such as one point given
/// twice, has no segment to close on: its end is all that shows of it.
template <class Line>
bool ClosesOnItsFirstPoint(const Line& line) {
    const size_t count = line.size();
    if (count == 0 || !SameSpot(line[0], line[count - 1]))
        return false;
    for (size_t i = 1; i + 1 < count; ++i) {
        if (!SameSpot(line[i], line[0]))
            return true;
    }
    return false;
}

/// The unit vector from `from` to `to` in x and y; zero where they coincide or lie too far apart to measure.
template <class P>
Vec UnitAlong(const P& from, const P& to) {
    const Vec offset{double(to.x) - double(from.x), double(to.y) - double(from.y)};
    const double length = offset.Length();
    return std::isfinite(length) && length > 0 ? Vec{offset.x / length, offset.y / length} : Vec{};
}

/// The unit vector against which point `i` of `line` moves back along the segments that meet there, with point `next`
/// as the one after it (the points between are passed over): at an end, its one segment's direction; where the line
/// turns, the bisector of the two, so that the point moves back along both alike. Zero where the line turns straight
/// back on itself or has no length there.
template <class Line>
Vec BackAlongLine(const Line& line, size_t i, size_t next) {
    Vec back;
    if (i > 0)
        back = back + UnitAlong(line[i - 1], line[i]);
    if (next < line.size())
        back = back + UnitAlong(line[i], line[next]);
    const double length = back.Length();
    return length > 1e-9 ? Vec{back.x / length, back.y / length} : Vec{};
}

template <class Line>
Vec BackAlongLine(const Line& line, size_t i) {
    return BackAlongLine(line, i, i + 1);
}

}  // namespace Plane

/// One run of a line's points: the point kept at its start, and the directions from there that keep every point of
/// the run so far within `tolerance` of the segment to its end. While every point lies within the tolerance of the
/// start, any direction does.
class StraightRun {
public:
    using Vec = Plane::Vec;

    StraightRun(const Vec& start, double tolerance) : m_start(start), m_tolerance(tolerance) {}

    /// Whether a segment from the start to `end` draws every point of the run so far within the tolerance. A point
    /// behind the farthest one so far turns the line back, and a segment to it would cut that end off.
    bool ReachesTo(const Vec& end) const {
        const Vec offset = end - m_start;
        const double distance = offset.Length();
        if (distance < m_reach - m_tolerance)
            return false;
        if (distance <= m_tolerance)
            return m_reach <= m_tolerance;
        if (!m_bounded)
            return true;
        return Cross(m_low, offset) >= 0 && Cross(offset, m_high) >= 0 && Dot(offset, m_low + m_high) > 0;
    }

    /// Takes `end` into the run: a later end must lie in a direction that keeps this point within the tolerance too.
    void Take(const Vec& end) {
        const Vec offset = end - m_start;
        const double distance = offset.Length();
        m_reach = std::max(m_reach, distance);
        if (distance <= m_tolerance)
            return;

        // The directions within the tolerance of this point lie within an angle whose sine is tolerance / distance.
        const Vec unit{offset.x / distance, offset.y / distance};
        const double sine = m_tolerance / distance;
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
    bool WithinToleranceOfStart() const { return m_reach <= m_tolerance; }

private:
    Vec m_start;
    double m_tolerance = 0;
    Vec m_low, m_high;  ///< Unit directions; the allowed ones lie counterclockwise from the first to the second.
    bool m_bounded = false;
    double m_reach = 0;  ///< The distance of the farthest point of the run from its start.
};

}  // namespace Brivant::Graphics
