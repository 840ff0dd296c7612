/// The walk is done in double precision; only the points that are stored are narrowed to the caller's type.

#include "hq2d/line_type_split.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/coordinates.h"

namespace Brivant::Graphics::HQ2D {
namespace {

/// A length up to this counts as nothing.
constexpr double kNegligible = 1e-12f;

/// A pattern shorter than one coordinate unit cannot be seen, and is drawn solid.
constexpr double kShortestPattern = 1.0;

/// A polyline walks at most this many pattern entries, in all its stretches together (a million repeats of a dash and
/// a gap); a stretch that would pass that is drawn solid too. No screen resolves them, and the runs would take memory
/// and time without bound.
constexpr double kMostEntries = 1 << 21;

/// A line type's lengths are lengths on the screen: a device point's z is its depth, which the 3D device's points
/// carry scaled to the depth buffer's range, millions of units deep, and which no dash is laid along. A depth that is
/// not finite leaves the segment without a length, as a place that is not finite does.
double ScreenLength(const ZT_Vector_D& along) {
    return std::isfinite(along.z) ? std::hypot(along.x, along.y) : std::numeric_limits<double>::quiet_NaN();
}

/// The runs of one polyline, end to end.
template <class Point>
class DashRunList {
public:
    /// Adds the piece from `a` to `b`, to the last run if it touches that run's end.
    void AddRun(const Point& a, const Point& b) {
        if (!m_points.empty() && m_points.back() == a) {
            if (a != b)
                Extend(b);
        } else if (!m_points.empty() && m_points.back() == b) {
            Extend(a);
        } else {
            m_points.insert(m_points.end(), {a, b});
            m_counts.push_back(2);
            m_lastIsDot = a == b;
        }
    }

    void AddRunFromDouble(const ZT_Point_D& a, const ZT_Point_D& b) { AddRun(Narrow<Point>(a), Narrow<Point>(b)); }

    /// Counts the pattern entries that a stretch walks against the polyline's allowance; false, and nothing counted,
    /// when they do not fit.
    bool TakeEntries(double entries) {
        if (!(entries <= kMostEntries - m_entries))
            return false;
        m_entries += entries;
        return true;
    }

    /// A closed polyline's closing point is one of its corners: where its first run begins there and its last run ends
    /// there, the two are one dash that the corner cuts, and become one run, handed over last. A dot on the closing
    /// point stays a dot.
    void JoinAcrossClosingPoint(const Point& closingPoint) {
        if (m_counts.size() < 2 || m_points.front() != closingPoint || m_points.back() != closingPoint)
            return;
        const auto first = std::span(m_points).first(static_cast<size_t>(m_counts.front()));
        const auto last = std::span(m_points).last(static_cast<size_t>(m_counts.back()));
        const auto isDot = [](std::span<const Point> run) { return run.size() == 2 && run[0] == run[1]; };
        if (isDot(first) || isDot(last))
            return;

        std::vector<Point> points(m_points.begin() + m_counts.front(), m_points.end());
        points.insert(points.end(), first.begin() + 1, first.end());
        m_counts.back() += m_counts.front() - 1;
        m_counts.erase(m_counts.begin());
        m_points = std::move(points);
    }

    void HandOver(const ZT_Rendition& rendition, const RunCallback<Point>& callback) const {
        const Point* run = m_points.data();
        for (const int count : m_counts) {
            callback(rendition, count, run);
            run += count;
        }
    }

private:
    /// A dot is absorbed by the run that starts on it.
    void Extend(const Point& point) {
        if (std::exchange(m_lastIsDot, false)) {
            m_points.back() = point;
        } else {
            m_points.push_back(point);
            ++m_counts.back();
        }
    }

    std::vector<Point> m_points;
    std::vector<int> m_counts;
    bool m_lastIsDot = false;
    double m_entries = 0;
};

/// Follows one line type along consecutive segments: the start length, then the pattern, then the end length.
template <class Point>
class LineTypeWalker {
public:
    /// A `totalLength` of 0 stands for the length of the first segment.
    LineTypeWalker(const ZT_Line_Type& type, double scale, double totalLength, const GuardBand* band,
                   DashRunList<Point>& runs)
        : m_runs(runs), m_band(band), m_isSolid(type == ZT_Line_Type::None), m_totalLength(totalLength) {
        if (m_isSolid)
            return;
        m_unitLength = type->unit_length * scale;
        m_startLength = type->start_length * scale;
        m_endLength = type->end_length * scale;
        m_phase = type->offset * scale;
        if (type->pattern) {
            m_entries = type->pattern->entries;
            m_endDots = type->pattern->end_mode == ZT_End_Mode::Dots;
        }
        for (const double entry : m_entries)
            m_patternLength += LengthOf(entry);
        m_phase = StartingPhase(m_phase, m_patternLength);
    }

    void WalkLineTypeSegment(const Point& a, const Point& b) {
        if (m_isSolid)
            return m_runs.AddRun(a, b);

        m_position = ZD_Widen(a);
        m_segmentEnd = ZD_Widen(b);
        m_direction = m_segmentEnd - m_position;
        const double length = ScreenLength(m_direction);
        if (!std::isfinite(length))
            return;
        m_segmentLeft = length;
        m_segmentLength = length;
        m_drawn = DrawnPart(length);
        if (m_totalLength == 0)
            m_totalLength = length;
        // One step along the direction is one unit on the screen; the depth follows the segment in proportion.
        if (length > 0)
            m_direction = m_direction * (1 / length);

        double rest = length;
        if (const double lead = std::min(length, m_startLength - m_walked); lead > kNegligible) {
            WalkEnd(lead, m_position);
            rest -= lead;
        }
        rest -= WalkLineTypePattern(std::min(rest, m_totalLength - m_walked - m_endLength));
        if (const double tail = std::min(rest, m_totalLength - m_walked); tail > kNegligible)
            WalkEnd(tail, PositionAfter(tail));
    }

private:
    static bool Coincide(double a, double b) { return std::abs(a - b) <= kNegligible; }

    double LengthOf(double entry) const { return std::abs(m_unitLength * entry); }

    /// Where a step of `length` from the current position ends. A step that reaches the end of the segment ends on its
    /// end point itself, where the next segment begins, and not a rounding error beside it: a dash that a point cuts
    /// then goes on from there as one run, which bends on that point as a solid line does.
    ZT_Point_D PositionAfter(double length) const {
        return m_segmentLeft - length <= kNegligible ? m_segmentEnd : m_position + m_direction * length;
    }

    void Advance(double length, bool draw) {
        const ZT_Point_D from = std::exchange(m_position, PositionAfter(length));
        m_segmentLeft -= length;
        m_walked += length;
        if (draw)
            m_runs.AddRunFromDouble(from, m_position);
    }

    /// A part of the start or end length is solid; with end dots it is `dot`, where it touches an end of the walk.
    void WalkEnd(double length, ZT_Point_D dot) {
        if (m_endDots && (m_walked <= kNegligible || Coincide(m_walked + length, m_totalLength)))
            m_runs.AddRunFromDouble(dot, dot);
        Advance(length, !m_endDots);
    }

    /// Whether a dot of the pattern gives way to the end dots, in a stretch of the given length.
    bool YieldsToEndDots(double stretch) const {
        return m_endDots && (m_startLength != 0 || m_endLength != 0) &&
               (Coincide(m_walked, m_startLength) || Coincide(m_walked + stretch + m_endLength, m_totalLength));
    }

    /// The stretch of the segment ahead, as lengths from its start, whose pattern is cut into runs: the whole of it
    /// without a band, and the part in the band with one (none where the segment misses the band).
    std::pair<double, double> DrawnPart(double length) const {
        if (!m_band)
            return {0, length};
        const std::optional<BandCut> cut = m_band->Cut(m_position, m_segmentEnd);
        if (!cut)
            return {length, length};
        return {cut->from * length, cut->to * length};
    }

    /// Passes over `length` of the pattern without drawing, keeping the place in it.
    void SkipPattern(double length) {
        if (!(length > 0))
            return;
        m_position = PositionAfter(length);
        m_segmentLeft -= length;
        m_walked += length;
        m_phase = std::fmod(m_phase + length, m_patternLength);
    }

    /// Returns the length that it has walked: the part of `stretch` within the drawn part of the segment walked
    /// through the pattern, the rest passed over.
    double WalkLineTypePattern(double stretch) {
        if (!(stretch > kNegligible))
            return 0;
        if (!m_band || !(m_patternLength >= kShortestPattern))
            return WalkPatternStretch(stretch);
        const double at = m_segmentLength - m_segmentLeft;
        const double before = std::clamp(m_drawn.first - at, 0.0, stretch);
        const double after = std::clamp(at + stretch - m_drawn.second, 0.0, stretch - before);
        SkipPattern(before);
        WalkPatternStretch(stretch - before - after);
        SkipPattern(after);
        return stretch;
    }

    /// Walks the pattern along `stretch`; returns that length.
    double WalkPatternStretch(double stretch) {
        if (!(stretch > kNegligible)) {
            SkipPattern(stretch);
            return stretch > 0 ? stretch : 0;
        }
        const double entries = stretch / m_patternLength * static_cast<double>(m_entries.size());
        if (!(m_patternLength >= kShortestPattern) || !m_runs.TakeEntries(entries)) {
            Advance(stretch, true);
            return stretch;
        }

        if (m_phase >= m_patternLength)
            m_phase = std::fmod(m_phase, m_patternLength);
        for (double remaining = stretch, previous = 0; remaining > 0 && remaining != previous;) {
            previous = remaining;
            remaining = WalkOnce(remaining, stretch);
        }
        return stretch;
    }

    /// One pass over the pattern from the phase on; returns what is left of `remaining`. Where that runs out, the phase
    /// records the place for the next segment.
    double WalkOnce(double remaining, double stretch) {
        double passed = 0;
        for (const double entry : m_entries) {
            double length = LengthOf(entry);
            if (m_phase > 0) {
                m_phase -= length;
                if (m_phase >= 0) {
                    passed += length;
                    continue;
                }
                passed = passed + m_phase + length;
                length = -std::exchange(m_phase, 0);
            }

            if (entry == 0) {
                if (!YieldsToEndDots(stretch))
                    m_runs.AddRunFromDouble(m_position, m_position);
                continue;
            }

            const double piece = std::min(remaining, length);
            Advance(piece, entry > 0);
            remaining -= piece;
            passed += piece;
            if (remaining <= 0) {
                m_phase = passed;
                break;
            }
        }
        return remaining;
    }

    DashRunList<Point>& m_runs;
    const GuardBand* m_band;

    // The line type, scaled.
    bool m_isSolid;
    std::span<const double> m_entries;
    bool m_endDots = false;
    double m_unitLength = 0;
    double m_patternLength = 0;
    double m_startLength = 0;
    double m_endLength = 0;

    double m_totalLength;
    double m_walked = 0;
    double m_phase = 0;  ///< How far into the pattern the next stretch resumes.
    ZT_Point_D m_position;
    ZT_Vector_D m_direction;
    ZT_Point_D m_segmentEnd;
    double m_segmentLeft = 0;  ///< The length of the segment beyond the current position.
    double m_segmentLength = 0;
    std::pair<double, double> m_drawn;  ///< `DrawnPart` of the current segment.
};

/// Float differences are taken in single precision; integer ones cannot overflow in double.
template <class Point>
double SegmentLength(const Point& a, const Point& b) {
    if constexpr (std::is_same_v<Point, ZT_Point>)
        return ScreenLength(ZT_Vector_D{b.x - a.x, b.y - a.y, b.z - a.z});
    else
        return ScreenLength(ZD_Widen(b) - ZD_Widen(a));
}

template <class Point>
void SplitPolylineByLineType(const ZT_Line_Type_Set_Data& set, std::span<const Point> points, const GuardBand* band,
                             DashRunList<Point>& runs) {
    double totalLength = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        if (const double length = SegmentLength(points[i - 1], points[i]); std::isfinite(length))
            totalLength += length;
    }

    // The one line type, wherever the set's first index points.
    LineTypeWalker walker(set.line_types.front(), set.scale, totalLength, band, runs);
    for (size_t i = 1; i < points.size(); ++i)
        walker.WalkLineTypeSegment(points[i - 1], points[i]);
}

template <class Point>
void SplitSegmentsByLineType(const ZT_Line_Type_Set_Data& set, std::span<const Point> points, const GuardBand* band,
                             DashRunList<Point>& runs) {
    if (std::ssize(points) - 1 != set.count - std::ssize(set.skipped))
        return;

    auto skipped = set.skipped.begin();
    size_t segment = 0;
    for (uint32_t entry = 0; segment + 1 < points.size(); ++entry) {
        if (skipped != set.skipped.end() && *skipped == entry) {
            ++skipped;
            continue;
        }
        LineTypeWalker walker(set.line_types[set.first_index + entry], set.scale, 0, band, runs);
        walker.WalkLineTypeSegment(points[segment], points[segment + 1]);
        ++segment;
    }
}

}  // namespace

double StartingPhase(double offset, double patternLength) {
    if (!(offset < 0) || !std::isfinite(offset) || !(patternLength > 0))
        return offset;
    // A remainder a rounding below 0 comes up to the pattern's length itself, which is its start.
    const double phase = std::fmod(offset, patternLength) + patternLength;
    return phase < patternLength ? phase : 0;
}

template <class Point>
void SplitByLineType(const ZT_Rendition& rendition, int count, const Point* points,
                     const std::type_identity_t<RunCallback<Point>>& callback, const GuardBand* band) {
    if (count < 2)
        return;
    const ZT_Line_Type_Set& set = rendition.line_type_set();
    if (set == ZT_Line_Type_Set::None)
        return callback(rendition, count, points);

    DashRunList<Point> runs;
    const std::span polyline(points, static_cast<size_t>(count));
    if (set->per_segment() || count == 2)
        SplitSegmentsByLineType(*set, polyline, band, runs);
    else
        SplitPolylineByLineType(*set, polyline, band, runs);
    if (count > 3 && points[0] == points[count - 1])
        runs.JoinAcrossClosingPoint(points[0]);

    ZT_Rendition plain = rendition;
    plain.set_line_type_set(ZT_Line_Type_Set::None);
    runs.HandOver(plain, callback);
}

template void SplitByLineType(const ZT_Rendition&, int, const ZT_DCI_Point*, const RunCallback<ZT_DCI_Point>&,
                              const GuardBand*);
template void SplitByLineType(const ZT_Rendition&, int, const ZT_Point*, const RunCallback<ZT_Point>&,
                              const GuardBand*);
template void SplitByLineType(const ZT_Rendition&, int, const ZT_Point_D*, const RunCallback<ZT_Point_D>&,
                              const GuardBand*);

}  // namespace Brivant::Graphics::HQ2D
