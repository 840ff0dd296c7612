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

    /// The band around a window of `width` x `height` pixels whose lower left corner is the origin.
    static constexpr GuardBand AroundWindow(double width, double height) {
        return {-kMargin, -kMargin, width + kMargin, height + kMargin};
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

    /// The piece of the segment in the band, or none when it misses the band, touches it at one point or has a
    /// coordinate that is not a finite number. z goes along with x and y.
    std::optional<BandCut> Cut(const ZT_Point_D& a, const ZT_Point_D& b) const {
        const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) &&
                            std::isfinite(b.y) && std::isfinite(b.z);
        if (!finite)
            return std::nullopt;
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
};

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

}  // namespace Brivant::Graphics
