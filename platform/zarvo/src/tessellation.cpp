/// A sweep from the bottom up. Between two heights with no vertex and no crossing in between, the edges that span the
/// slab keep their order, and each edge crossed from left to right changes the side of its region and the winding by
/// the way its contour runs, so a run of neighbours bounds the inside wherever the rule holds between them. A trapezoid
/// spans such a run whole, from the edge where the inside begins to the one where it ends, and stays open for as long
/// as those two edges bound it; a run goes on across two edges that abut, where the inside ends and begins again at
/// once. Trapezoids meet only along level lines, so there are no cracks or overlaps however the corners round.

#include "tessellation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

struct Edge {
    ZT_Point_D low;
    ZT_Point_D high;
    size_t low_vertex;
    size_t high_vertex;
    uint32_t region;
    int winding;  ///< +1 where its contour runs upwards along it, -1 where downwards.

    const Edge* partner = nullptr;  ///< The right side of the open trapezoid whose left side this is.
    double opened_at = 0;

    double fraction_at(double y) const { return (y - low.y) / (high.y - low.y); }
    double x_at(double y) const { return std::lerp(low.x, high.x, fraction_at(y)); }

    Corner corner_at(double y) const {
        const double fraction = fraction_at(y);
        const ZT_Point point{static_cast<float>(x_at(y)), static_cast<float>(y),
                             static_cast<float>(std::lerp(low.z, high.z, fraction))};
        return {point, low_vertex, high_vertex, fraction};
    }
};

/// What surrounds a point between two edges of a slab: the regions an odd number of whose contours do, and the sum of
/// the windings of the edges to its left.
struct Surrounding {
    uint32_t regions = 0;
    int winding = 0;

    void cross(const Edge& edge) {
        regions ^= edge.region;
        winding += edge.winding;
    }
};

using Inside_Rule = std::function<bool(const Surrounding&)>;

/// The edges that are not level, ordered by their lower ends.
std::vector<Edge> collect_edges(std::span<const std::span<const ZT_Point>> contours,
                                std::span<const uint32_t> regions) {
    std::vector<Edge> edges;
    size_t base = 0;
    for (size_t c = 0; c < contours.size(); ++c) {
        const std::span<const ZT_Point> contour = contours[c];
        for (size_t i = 0; i < contour.size(); ++i) {
            if (!std::isfinite(contour[i].x) || !std::isfinite(contour[i].y))
                return {};
            const size_t next = (i + 1) % contour.size();
            const auto [low, high] = contour[i].y < contour[next].y ? std::pair(i, next) : std::pair(next, i);
            if (contour[low].y != contour[high].y)
                edges.push_back({ZD_Widen(contour[low]), ZD_Widen(contour[high]), base + low, base + high, regions[c],
                                 low == i ? 1 : -1});
        }
        base += contour.size();
    }
    std::ranges::sort(edges, {}, [](const Edge& edge) { return edge.low.y; });
    return edges;
}

void close_trapezoid(Edge& left, double y, const Strip_Sink& sink) {
    if (!left.partner)
        return;
    const Edge& right = *std::exchange(left.partner, nullptr);
    const std::array corners{left.corner_at(left.opened_at), right.corner_at(left.opened_at), left.corner_at(y),
                             right.corner_at(y)};
    const size_t first = corners[0].point.x == corners[1].point.x ? 1 : 0;
    const size_t last = corners[2].point.x == corners[3].point.x ? 3 : 4;
    if (last - first >= 3)
        sink(std::span(corners).subspan(first, last - first));
}

/// Orders the edges from left to right, and returns how far up towards `top` that order holds.
double order_edges(std::vector<Edge*>& active, double bottom, double top) {
    // Crossings closer to the bottom than a float can tell are taken to lie on it.
    const double resolution = 1e-7 * std::max({std::abs(bottom), std::abs(top), 1e-3});

    for (bool settled = false; !settled;) {
        std::ranges::sort(active, {}, [middle = (bottom + top) / 2](const Edge* edge) { return edge->x_at(middle); });

        // Edges that cross inside the slab leave some pair of neighbours out of order at one of its ends.
        double lowest_crossing = top;
        for (size_t i = 1; i < active.size(); ++i) {
            const double gap_below = active[i]->x_at(bottom) - active[i - 1]->x_at(bottom);
            const double gap_above = active[i]->x_at(top) - active[i - 1]->x_at(top);
            if (gap_below * gap_above >= 0)
                continue;
            const double crossing = std::lerp(bottom, top, gap_below / (gap_below - gap_above));
            if (crossing > bottom + resolution && crossing < top - resolution)
                lowest_crossing = std::min(lowest_crossing, crossing);
        }
        settled = lowest_crossing == top;
        top = lowest_crossing;
    }
    return top;
}

/// Whether two neighbouring edges lie closer together than their points' floats can tell all across a slab. Between
/// two such edges there is nothing to cover, and two trapezoids that met along them would have their corners rounded
/// apart wherever one is cut and the other is not, leaving a crack that the rasteriser's snapping of the corners widens
/// enough to leave a pixel centre on the edge to neither.
bool abut(const Edge& left, const Edge& right, double bottom, double top) {
    const auto close_at = [&](double y) {
        const double a = left.x_at(y);
        const double b = right.x_at(y);
        return std::abs(b - a) <= std::numeric_limits<float>::epsilon() * std::max({std::abs(a), std::abs(b), 1.0});
    };
    return close_at(bottom) && close_at(top);
}

void sweep(std::span<const std::span<const ZT_Point>> contours, std::span<const uint32_t> regions,
           const Inside_Rule& inside, const Strip_Sink& sink) {
    std::vector<Edge> edges = collect_edges(contours, regions);
    std::vector<Edge*> active;
    std::vector<const Edge*> partners;

    auto waiting = edges.begin();
    double y = 0;
    while (waiting != edges.end() || !active.empty()) {
        if (active.empty())
            y = waiting->low.y;
        for (; waiting != edges.end() && waiting->low.y <= y; ++waiting)
            active.push_back(&*waiting);

        double top = waiting != edges.end() ? waiting->low.y : active.front()->high.y;
        for (const Edge* edge : active)
            top = std::min(top, edge->high.y);
        top = order_edges(active, y, top);

        // Left of the slab's first edge nothing surrounds anything. The edge where the inside begins is partnered
        // with the one where it ends, past any that lie within.
        partners.assign(active.size(), nullptr);
        Surrounding surrounding;
        size_t run_start = active.size();
        for (size_t i = 0; i < active.size(); ++i) {
            surrounding.cross(*active[i]);
            const bool in = inside(surrounding);
            if (in && run_start == active.size()) {
                run_start = i;
            } else if (!in && run_start != active.size()) {
                // Where the inside begins again at once, as where two pieces of a wide line abut, the run goes on,
                // also where it begins again only past several edges that lie there, as where three pieces meet.
                Surrounding beyond = surrounding;
                bool begins_again = false;
                for (size_t j = i + 1; j < active.size() && !begins_again && abut(*active[i], *active[j], y, top);
                     ++j) {
                    beyond.cross(*active[j]);
                    begins_again = inside(beyond);
                }
                if (begins_again)
                    continue;
                partners[run_start] = active[i];
                run_start = active.size();
            }
        }
        for (size_t i = 0; i < active.size(); ++i) {
            Edge& left = *active[i];
            if (left.partner == partners[i])
                continue;
            close_trapezoid(left, y, sink);
            left.partner = partners[i];
            left.opened_at = y;
        }

        y = top;
        for (Edge* edge : active) {
            if (edge->high.y <= y)
                close_trapezoid(*edge, y, sink);
        }
        std::erase_if(active, [y](const Edge* edge) { return edge->high.y <= y; });
    }
}

}  // namespace

void tessellate(std::span<const std::span<const ZT_Point>> contours, const Strip_Sink& sink) {
    const std::vector<uint32_t> one_region(contours.size(), 1);
    sweep(contours, one_region, [](const Surrounding& s) { return s.regions != 0; }, sink);
}

void tessellate(std::span<const std::span<const ZT_Point>> contours, std::span<const uint32_t> regions,
                const std::function<bool(uint32_t)>& inside, const Strip_Sink& sink) {
    sweep(contours, regions, [&inside](const Surrounding& s) { return inside(s.regions); }, sink);
}

void tessellate_union(std::span<const std::span<const ZT_Point>> contours, const Strip_Sink& sink) {
    // Every contour is made to run anticlockwise, so that the points that any surrounds, and those alone, have a
    // winding other than 0.
    std::vector<std::vector<ZT_Point>> turned;
    turned.reserve(contours.size());  // The spans below point into it.
    std::vector<std::span<const ZT_Point>> outlines(contours.begin(), contours.end());
    for (std::span<const ZT_Point>& outline : outlines) {
        double area = 0;
        for (size_t i = 0; i < outline.size(); ++i) {
            const ZT_Point_D a = ZD_Widen(outline[i]);
            const ZT_Point_D b = ZD_Widen(outline[(i + 1) % outline.size()]);
            area += a.x * b.y - b.x * a.y;
        }
        if (area < 0)
            outline = turned.emplace_back(outline.rbegin(), outline.rend());
    }
    const std::vector<uint32_t> one_region(outlines.size(), 1);
    sweep(outlines, one_region, [](const Surrounding& s) { return s.winding != 0; }, sink);
}

}  // namespace zarvo
