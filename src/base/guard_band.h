// The band around the window to which the drawing paths cut the rasteriser's own one-pixel lines.
//
// A rasteriser is only sure to draw a line whose ends lie within a few thousand pixels of the target: on some, a
// one-pixel line between ends ten thousand pixels off fills the half-plane on one side of it, and one between ends a
// million pixels off draws nothing. So before a line goes to the rasteriser, each segment that leaves the band is cut
// where it crosses the band's edge. The cut ends lie on the segment itself, computed in double precision, and outside
// the window by the band's margin, so every pixel that the segment draws in the window stays where it was, and the
// end pixel that the rasteriser leaves out lies outside the window.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Brivant::Graphics {

/// The piece of a segment from a to b that lies in a band: its ends, and where they lie along the segment (0 at a,
/// 1 at b).
struct BandCut {
    ZT_Point_D start;
    ZT_Point_D end;
    double from = 0;
    double to = 1;
};

/// A rectangle in the coordinates of the points that it cuts, edges included.
struct GuardBand {
    /// Pixels by which the band reaches beyond the window on every side: far more than the end pixel of a line, far
    /// less than where rasterisers begin to lose lines.
    static constexpr double kMargin = 64;

    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;

    /// Pixels beyond the window within which a triangle's corners leave the rasteriser's own cut sound. Rasterisers
    /// cut triangles to the window in single precision, which loses the window's edge beside a corner some 2^24 times
    /// half the window's size beyond it: far more than this for a window of a single pixel. Nearer triangles are
    /// drawn as they come, since a cut moves the rasteriser's blend of their colours by a step or two.
    static constexpr double kTriangleReach = 0x1p20;

    /// Pixels beyond the window within which a point in integers or doubles may be narrowed to a float: it then moves
    /// by up to 2^-25 of its distance, here a thirtieth of a pixel, and by pixels from a billion pixels off.
    static constexpr double kNarrowingReach = kTriangleReach;

    /// The band around a window of `width` x `height` pixels whose lower left corner is the origin.
    static constexpr GuardBand AroundWindow(double width, double height, double margin = kMargin) {
        return {-margin, -margin, width + margin, height + margin};
    }

    template <class P>
    bool Holds(const P& point) const {
        const double x = static_cast<double>(point.x);
        const double y = static_cast<double>(point.y);
        // A NaN is held nowhere.
        return x >= left && x <= right && y >= bottom && y <= top;
    }

    template <class P>
    bool HoldsAll(std::span<const P> points) const {
        return std::ranges::all_of(points, [this](const P& point) { return Holds(point); });
    }

    /// Pixels along x and y together beyond which a segment is halved before it is cut. The parameter along a segment
    /// rounds to some 10^-16 of its length: at this length a millionth of a pixel, while past some 10^18 pixels the
    /// band's whole width would fall within one rounding, and a segment crossing the window would miss it.
    static constexpr double kLongestCut = 0x1p32;

    /// The piece of the segment in the band, or none when it misses the band, touches it at one point or has a
    /// coordinate that is not a finite number. z goes along with x and y.
    std::optional<BandCut> Cut(const ZT_Point_D& a, const ZT_Point_D& b) const {
        const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) &&
                            std::isfinite(b.y) && std::isfinite(b.z);
        if (!finite)
            return std::nullopt;
        if (std::abs(b.x - a.x) + std::abs(b.y - a.y) > kLongestCut)
            return CutHalves(a, b);
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        double from = 0;
        double to = 1;
        // Each edge as (p, q): the segment moves inwards across it where p < 0, and a.x or a.y lies inside it by q.
        const double edges[4][2] = {{-dx, a.x - left}, {dx, right - a.x}, {-dy, a.y - bottom}, {dy, top - a.y}};
        for (const auto& [p, q] : edges) {
            if (p == 0) {
                if (q < 0)
                    return std::nullopt;
                continue;
            }
            const double crossing = q / p;
            if (p < 0)
                from = std::max(from, crossing);
            else
                to = std::min(to, crossing);
        }
        if (!(from < to))
            return std::nullopt;
        const auto along = [&](double t) -> ZT_Point_D { return {a.x + t * dx, a.y + t * dy, a.z + t * (b.z - a.z)}; };
        return BandCut{from == 0 ? a : along(from), to == 1 ? b : along(to), from, to};
    }

private:
    /// A long segment's piece, from those of its halves; a half wholly beyond one side of the band has none. The band
    /// is convex, so pieces of both halves meet at the middle.
    std::optional<BandCut> CutHalves(const ZT_Point_D& a, const ZT_Point_D& b) const {
        const bool beyondOneSide = (a.x < left && b.x < left) || (a.x > right && b.x > right) ||
                                   (a.y < bottom && b.y < bottom) || (a.y > top && b.y > top);
        if (beyondOneSide)
            return std::nullopt;
        // Halved term by term, which no finite coordinates overflow.
        const ZT_Point_D middle{0.5 * a.x + 0.5 * b.x, 0.5 * a.y + 0.5 * b.y, 0.5 * a.z + 0.5 * b.z};
        const std::optional<BandCut> first = Cut(a, middle);
        const std::optional<BandCut> second = Cut(middle, b);
        if (!second)
            return first ? std::optional(BandCut{first->start, first->end, 0.5 * first->from, 0.5 * first->to})
                         : std::nullopt;
        if (!first)
            return BandCut{second->start, second->end, 0.5 + 0.5 * second->from, 0.5 + 0.5 * second->to};
        return BandCut{first->start, second->end, 0.5 * first->from, 0.5 + 0.5 * second->to};
    }
};

/// A corner of a triangle's piece in a band: where it lies, and its weights on the triangle's three corners, by
/// which colours, texture parameters and depth are carried to it.
struct BandCorner {
    ZT_Point_D point;
    std::array<double, 3> weights{};
};

/// The piece of a triangle in a band: a convex polygon whose corners turn as the triangle's do. A triangle cut by
/// the four edges of a rectangle has at most seven.
struct BandPolygon {
    std::array<BandCorner, 7> corners{};
    size_t count = 0;
};

/// How many edges a band has, numbered as `CutByBandEdge` takes them.
inline constexpr int kBandEdges = 4;

/// One step of cutting a closed polygon of `count` corners, `corner(i)`, to `band`: `keep` is handed, in the polygon's
/// turning, each corner inside edge `edge` of the band (0 left, 1 right, 2 bottom, 3 top) and, where a side crosses
/// that edge, `cross(in, out, t)`, the crossing at `t` of the way from the side's corner inside to the one outside.
/// `pointOf(corner)` is where a corner lies.
template <class Corner, class CornerAt, class PointOf, class Cross, class Keep>
void CutByBandEdge(const GuardBand& band, int edge, size_t count, const CornerAt& corner, const PointOf& pointOf,
                   const Cross& cross, const Keep& keep) {
    // By how much a point lies inside the edge.
    const auto insideBy = [&band, edge](const ZT_Point_D& p) {
        switch (edge) {
            case 0: return p.x - band.left;
            case 1: return band.right - p.x;
            case 2: return p.y - band.bottom;
            default: return band.top - p.y;
        }
    };
    for (size_t i = 0; i < count; ++i) {
        const Corner& from = corner(i);
        const Corner& to = corner((i + 1) % count);
        const double a = insideBy(pointOf(from));
        const double b = insideBy(pointOf(to));
        if (a >= 0)
            keep(from);
        if ((a >= 0) != (b >= 0)) {
            // Measured from the corner inside the edge: a crossing near the window then keeps its precision however
            // far beyond the other corner lies, where a step back from that corner would lose it.
            const bool fromInside = a >= 0;
            const double inBy = fromInside ? a : b;
            keep(cross(fromInside ? from : to, fromInside ? to : from, inBy / (inBy - (fromInside ? b : a))));
        }
    }
}

/// The point at `t` of the way from `in` to `out`.
inline ZT_Point_D BandCrossing(const ZT_Point_D& in, const ZT_Point_D& out, double t) {
    return {in.x + t * (out.x - in.x), in.y + t * (out.y - in.y), in.z + t * (out.z - in.z)};
}

/// The piece of triangle abc in `band`, cut in double precision; empty when it misses the band or has a coordinate
/// that is not a finite number.
///
/// Rasterisers cut a triangle to the window in single precision, so one whose edge has both ends some 2^24 times
/// half the window beyond opposite sides loses the window's edge beside them and is drawn cut at the window's
/// middle. Its piece in the band, whose corners lie within the band's margin of the window, is drawn exactly.
inline BandPolygon CutTriangle(const GuardBand& band, const std::array<ZT_Point_D, 3>& triangle) {
    BandPolygon polygon;
    for (const ZT_Point_D& p : triangle)
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)))
            return polygon;
    for (size_t i = 0; i < 3; ++i) {
        polygon.corners[i].point = triangle[i];
        polygon.corners[i].weights[i] = 1;
    }
    polygon.count = 3;
    for (int edge = 0; edge < kBandEdges && polygon.count > 0; ++edge) {
        BandPolygon kept;
        CutByBandEdge<BandCorner>(
            band, edge, polygon.count, [&](size_t i) -> const BandCorner& { return polygon.corners[i]; },
            [](const BandCorner& corner) { return corner.point; },
            [](const BandCorner& in, const BandCorner& out, double t) {
                BandCorner crossing{.point = BandCrossing(in.point, out.point, t)};
                for (size_t w = 0; w < 3; ++w)
                    crossing.weights[w] = in.weights[w] + t * (out.weights[w] - in.weights[w]);
                return crossing;
            },
            [&](const BandCorner& corner) { kept.corners[kept.count++] = corner; });
        polygon = kept;
    }
    if (polygon.count < 3)
        polygon.count = 0;
    return polygon;
}

/// Cuts the closed outline `area` (its last corner joined to its first) to the part of its area that lies in `band`,
/// in double precision: empty when it misses the band or has a coordinate that is not a finite number. Where the
/// outline leaves the band, the part runs along the band's edge. `scratch` lends its room, so that a kept pair of
/// vectors cuts outline after outline without taking from the heap.
inline void CutOutlineArea(const GuardBand& band, std::vector<ZT_Point_D>& area, std::vector<ZT_Point_D>& scratch) {
    for (const ZT_Point_D& p : area) {
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) {
            area.clear();
            return;
        }
    }
    for (int edge = 0; edge < kBandEdges && !area.empty(); ++edge) {
        scratch.clear();
        CutByBandEdge<ZT_Point_D>(
            band, edge, area.size(), [&](size_t i) -> const ZT_Point_D& { return area[i]; },
            [](const ZT_Point_D& corner) { return corner; }, BandCrossing,
            [&](const ZT_Point_D& corner) { scratch.push_back(corner); });
        area.swap(scratch);
    }
    if (area.size() < 3)
        area.clear();
}

/// The colour with `weights` on the colours of a triangle's corners, as the rasteriser blends them, to the nearest
/// step.
inline ZT_RGB32 ColorAt(const std::array<ZT_RGB32, 3>& colors, const std::array<double, 3>& weights) {
    const auto channel = [&](uint8_t ZT_RGB32::* member) {
        double value = 0;
        for (size_t i = 0; i < 3; ++i)
            value += weights[i] * colors[i].*member;
        return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    };
    return {channel(&ZT_RGB32::b), channel(&ZT_RGB32::g), channel(&ZT_RGB32::r), channel(&ZT_RGB32::a)};
}

/// The texture parameters with `weights` on those of a triangle's corners.
inline ZT_Parameter ParameterAt(const std::array<ZT_Parameter, 3>& parameters, const std::array<double, 3>& weights) {
    double u = 0;
    double v = 0;
    double w = 0;
    for (size_t i = 0; i < 3; ++i) {
        u += weights[i] * parameters[i].u;
        v += weights[i] * parameters[i].v;
        w += weights[i] * parameters[i].w;
    }
    return {static_cast<float>(u), static_cast<float>(v), static_cast<float>(w)};
}

/// Calls `triangle(fan)` for each triangle of the fan that draws `polygon`, with its three corners in the polygon's
/// turning.
template <class Triangle>
void ForEachFanTriangle(const BandPolygon& polygon, Triangle triangle) {
    for (size_t k = 1; k + 1 < polygon.count; ++k)
        triangle(std::array{&polygon.corners[0], &polygon.corners[k], &polygon.corners[k + 1]});
}

/// Calls `triangle(points, colors, parameters)`, three of each, for each fan triangle of `polygon`, the piece of the
/// strip's triangle whose corners are the strip's points `corners`, with the colours and texture parameters of those
/// points carried to its corners by their weights. `colors` and `parameters` are the strip's own, by point, or null,
/// whose values then stay zero.
template <class Triangle>
void ForEachPieceTriangle(const BandPolygon& polygon, const std::array<size_t, 3>& corners, const ZT_RGB32* colors,
                          const ZT_Parameter* parameters, Triangle triangle) {
    std::array<ZT_RGB32, 3> cornerColors{};
    std::array<ZT_Parameter, 3> cornerParameters{};
    for (size_t c = 0; c < 3; ++c) {
        if (colors)
            cornerColors[c] = colors[corners[c]];
        if (parameters)
            cornerParameters[c] = parameters[corners[c]];
    }
    ForEachFanTriangle(polygon, [&](const std::array<const BandCorner*, 3>& fan) {
        ZT_Point_D points[3];
        ZT_RGB32 fanColors[3];
        ZT_Parameter fanParameters[3];
        for (size_t c = 0; c < 3; ++c) {
            points[c] = fan[c]->point;
            fanColors[c] = ColorAt(cornerColors, fan[c]->weights);
            fanParameters[c] = ParameterAt(cornerParameters, fan[c]->weights);
        }
        triangle(points, fanColors, fanParameters);
    });
}

/// The bands by which a strip in the pixels of a window is cut: triangles that `reach` holds are drawn whole, and the
/// others are cut to `band`.
struct StripBands {
    GuardBand band;
    GuardBand reach;

    static constexpr StripBands AroundWindow(double width, double height) {
        return {GuardBand::AroundWindow(width, height),
                GuardBand::AroundWindow(width, height, GuardBand::kTriangleReach)};
    }

    /// Whether a triangle of the strip `points` has to be cut.
    template <class P>
    bool Cut(std::span<const P> points) const {
        return !reach.HoldsAll(points);
    }
};

/// Splits the strip `points` where a triangle leaves the bands' reach. Calls `run(first, count)` for each run of at
/// least one triangle that the reach holds, as the strip of points first..first + count - 1, and `piece(corners,
/// polygon)` for each triangle that leaves it, with the strip's corner numbers in the order that keeps its turning and
/// its piece in the band, which `piece` draws as a fan from its first corner. A run starts at an even triangle, so that
/// it turns as the strip did; an odd one before it comes as a piece of its own, uncut.
template <class P, class Run, class Piece>
void ForEachStripPieceInBand(const StripBands& bands, std::span<const P> points, Run run, Piece piece) {
    const GuardBand& band = bands.band;
    const GuardBand& reach = bands.reach;
    const auto widen = [](const P& point) -> ZT_Point_D {
        return {static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z)};
    };
    const size_t triangles = points.size() < 3 ? 0 : points.size() - 2;
    // Corners of triangle i in the strip's turning: the rasteriser swaps the first two of every odd one.
    const auto cornersOf = [](size_t i) -> std::array<size_t, 3> {
        return i % 2 == 0 ? std::array{i, i + 1, i + 2} : std::array{i + 1, i, i + 2};
    };
    const auto whole = [&](size_t i) {
        const std::array<size_t, 3> corners = cornersOf(i);
        BandPolygon polygon;
        for (size_t c = 0; c < 3; ++c) {
            polygon.corners[c].point = widen(points[corners[c]]);
            polygon.corners[c].weights[c] = 1;
        }
        polygon.count = 3;
        piece(corners, polygon);
    };
    size_t i = 0;
    while (i < triangles) {
        size_t end = i;
        while (end < triangles && reach.Holds(points[end]) && reach.Holds(points[end + 1]) &&
               reach.Holds(points[end + 2]))
            ++end;
        if (end > i) {
            size_t first = i;
            if (first % 2 == 1)
                whole(first++);
            if (end > first)
                run(first, end - first + 2);
            i = end;
            continue;
        }
        const std::array<size_t, 3> corners = cornersOf(i);
        const BandPolygon polygon =
            CutTriangle(band, {widen(points[corners[0]]), widen(points[corners[1]]), widen(points[corners[2]])});
        if (polygon.count >= 3)
            piece(corners, polygon);
        ++i;
    }
}

/// The colour at `t` along a segment whose ends have the colours `a` and `b`, as the rasteriser blends it, to the
/// nearest step.
inline ZT_RGB32 ColorAlong(ZT_RGB32 a, ZT_RGB32 b, double t) {
    const auto channel = [t](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(std::lround(from + t * (static_cast<double>(to) - from)));
    };
    return {channel(a.b, b.b), channel(a.g, b.g), channel(a.r, b.r), channel(a.a, b.a)};
}

/// The colours at the ends of `cut`, a piece of the segment whose ends have the colours `a` and `b`.
inline std::array<ZT_RGB32, 2> ColorsAtEnds(const BandCut& cut, ZT_RGB32 a, ZT_RGB32 b) {
    return {ColorAlong(a, b, cut.from), ColorAlong(a, b, cut.to)};
}

/// Whether `cut`, the piece of segment `segment` of a line of `points` points, ends at the line's own last point.
inline bool EndsTheLine(const BandCut& cut, size_t segment, size_t points) {
    return segment + 2 == points && cut.to == 1;
}

/// Calls `piece(i, cut)` for every segment from point i to point i + 1 that meets the band, with its piece in the band.
template <class P, class Piece>
void ForEachSegmentInBand(const GuardBand& band, std::span<const P> points, Piece piece) {
    const auto widen = [](const P& point) -> ZT_Point_D {
        return {static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z)};
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (const std::optional<BandCut> cut = band.Cut(widen(points[i]), widen(points[i + 1])))
            piece(i, *cut);
    }
}

/// A piece of a polyline that lies in a band, each point with its place along the whole line, so that what an effect
/// lays along the line (a wave, a stroke image) goes on across a cut end as it does on the whole line.
struct PieceAlong {
    std::vector<ZT_Point_D> points;
    std::vector<ZT_RGB32> colors;
    std::vector<double> along;
};

/// The pieces of `points` in `band`, a colour a point; `along(i, t)` is the place at fraction t of the segment from
/// point i, asked for with i in order.
template <class P, class Along>
std::vector<PieceAlong> BandPiecesAlong(const GuardBand& band, std::span<const P> points, const ZT_RGB32* colors,
                                        int32_t colorStride, Along along) {
    const auto colorOf = [&](size_t i) { return colors[colorStride != 0 ? i : 0]; };
    std::vector<PieceAlong> pieces;
    size_t previous = points.size();
    bool previousReachedItsEnd = false;
    ForEachSegmentInBand(band, points, [&](size_t i, const BandCut& cut) {
        const std::array<ZT_RGB32, 2> endColors = ColorsAtEnds(cut, colorOf(i), colorOf(i + 1));
        // A segment goes on from the one before where both keep the point they share.
        if (!(previous + 1 == i && previousReachedItsEnd && cut.from == 0)) {
            pieces.emplace_back();
            pieces.back().points.push_back(cut.start);
            pieces.back().colors.push_back(endColors[0]);
            pieces.back().along.push_back(along(i, cut.from));
        }
        pieces.back().points.push_back(cut.end);
        pieces.back().colors.push_back(endColors[1]);
        pieces.back().along.push_back(along(i, cut.to));
        previous = i;
        previousReachedItsEnd = cut.to == 1;
    });
    return pieces;
}

template <class P>
bool SameXYZ(const P& a, const P& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

/// The pieces of a polyline that lie in a band, each a line of its own with a colour a point: the points where the line
/// crosses the band's edge are worked out in double precision on the line itself. Where the band reaches beyond the
/// window by more than a line's drawing reaches beyond its ends, what is drawn at a piece's cut end, a cap or the
/// start of a join, lies outside the window, and the window shows what the whole line draws there.
class BandPieces {
public:
    template <class P>
    BandPieces(const GuardBand& band, std::span<const P> points, const ZT_RGB32* colors, int32_t colorStride) {
        const auto colorOf = [&](size_t i) { return colors[colorStride != 0 ? i : 0]; };
        size_t previous = points.size();
        bool previousReachedItsEnd = false;
        bool startsAtFirstPoint = false;
        ForEachSegmentInBand(band, points, [&](size_t i, const BandCut& cut) {
            const std::array<ZT_RGB32, 2> endColors = ColorsAtEnds(cut, colorOf(i), colorOf(i + 1));
            // A segment goes on from the one before where both keep the point they share.
            if (!(previous + 1 == i && previousReachedItsEnd && cut.from == 0)) {
                if (m_starts.empty())
                    startsAtFirstPoint = i == 0 && cut.from == 0;
                m_starts.push_back(m_points.size());
                Append(cut.start, endColors[0]);
            }
            Append(cut.end, endColors[1]);
            previous = i;
            previousReachedItsEnd = cut.to == 1;
        });
        // A closed line whose first point lies in the band goes on through it: its last piece and its first are one.
        const bool closed = points.size() > 3 && SameXYZ(points.front(), points.back());
        const bool throughFirstPoint = closed && m_starts.size() > 1 && previous + 2 == points.size() &&
                                       previousReachedItsEnd && startsAtFirstPoint;
        if (throughFirstPoint) {
            const size_t second = m_starts[1];
            m_points.insert(m_points.end(), m_points.begin() + 1, m_points.begin() + second);
            m_colors.insert(m_colors.end(), m_colors.begin() + 1, m_colors.begin() + second);
            m_points.erase(m_points.begin(), m_points.begin() + second);
            m_colors.erase(m_colors.begin(), m_colors.begin() + second);
            for (size_t& start : m_starts)
                start -= second;
            m_starts.erase(m_starts.begin());
        }
    }

    /// Calls `draw(count, points, colours)` for each piece, the colours one a point.
    template <class Draw>
    void ForEach(const Draw& draw) const {
        for (size_t k = 0; k < m_starts.size(); ++k) {
            const size_t end = k + 1 < m_starts.size() ? m_starts[k + 1] : m_points.size();
            draw(static_cast<uint32_t>(end - m_starts[k]), m_points.data() + m_starts[k],
                 m_colors.data() + m_starts[k]);
        }
    }

private:
    void Append(const ZT_Point_D& point, const ZT_RGB32& color) {
        m_points.push_back(point);
        m_colors.push_back(color);
    }

    std::vector<ZT_Point_D> m_points;
    std::vector<ZT_RGB32> m_colors;
    std::vector<size_t> m_starts;
};

}  // namespace Brivant::Graphics
