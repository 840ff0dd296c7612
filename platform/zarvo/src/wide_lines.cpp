/// Wide lines as the union of convex pieces, cut into trapezoids, so that every pixel of a line's outline is covered
/// once and a translucent line blends once where its pieces overlap.
///
/// With half the weight h = weight / 2, a segment from a to b with unit direction u and left normal n is the rectangle
/// a +- h n, b +- h n. Where segment A turns into segment B at S, the outer normals oA and oB are the normals on the
/// side away from the turn, and the outer corners S + h oA and S + h oB are where the two rectangles leave a notch that
/// the join fills:
///   round    the pie slice of radius h between the outer corners;
///   bevel    the triangle of S and the outer corners;
///   mitre    S, the outer corners and the tip S + h (oA + oB) / (1 + oA.oB), while the tip lies less than h / cos 85
///            degrees from S (the line turns by less than 170 degrees); a sharper turn is bevelled. Any other style
///            is mitred too, as in the 2D pipeline;
///   diamond  S, the outer corners and a tip only h from S along the outer bisector.
/// An end c whose direction out of the line is U and whose normal is N carries its cap: butt nothing, square the
/// rectangle c +- h N, c + h U +- h N, round the half disc of radius h, diamond the triangle c +- h N, c + h U.
/// Round caps and joins are flattened finely only where they can be seen, so that a huge weight costs no more than
/// what shows of it.

#include <algorithm>
#include <array>
#include <limits>
#include <numbers>

#include "breakdown.h"
#include "round_arcs.h"
#include "tessellation.h"

namespace zarvo {
namespace {

/// A mitre is bevelled where its half angle's cosine falls to this, at a turn of 170 degrees.
constexpr double kMinMitreCosine = 0.0871557444;

/// A blend along a wide line: `first` where a point lies `from` along `direction` (a unit vector) from `origin`, `last`
/// at `to`, and in between in proportion; before and beyond them the colour of the nearer end.
struct Shade {
    ZT_Point_D origin;
    ZT_Vector_D direction;
    double from = 0;
    double to = 0;
    ZT_RGB32 first;
    ZT_RGB32 last;

    double along(const ZT_Point_D& p) const { return (p.x - origin.x) * direction.x + (p.y - origin.y) * direction.y; }
    ZT_RGB32 at(const ZT_Point_D& p) const {
        return lerp(first, last, to > from ? std::clamp((along(p) - from) / (to - from), 0.0, 1.0) : 0.0);
    }
};

struct Direction {
    double x = 1;
    double y = 0;

    Direction left() const { return {-y, x}; }
    Direction right() const { return {y, -x}; }
    Direction operator-() const { return {-x, -y}; }
    ZT_Vector_D times(double length) const { return {x * length, y * length, 0}; }
    double dot(const Direction& other) const { return x * other.x + y * other.y; }
    double cross(const Direction& other) const { return x * other.y - y * other.x; }
};

Direction direction(const ZT_Point_D& from, const ZT_Point_D& to) {
    // Halved first, which leaves the direction as it is and lets no two finite points overflow.
    const double dx = 0.5 * to.x - 0.5 * from.x;
    const double dy = 0.5 * to.y - 0.5 * from.y;
    const double length = std::hypot(dx, dy);
    return {dx / length, dy / length};
}

using Outline = std::vector<ZT_Point_D>;

/// The points that the cap at `end` adds beyond it, from its right side round to its left, `out` being the direction
/// out of the line.
void append_cap(Outline& outline, ZT_Line_Cap cap, const ZT_Point_D& end, Direction out, double h,
                const std::optional<Box>& box) {
    switch (cap) {
        case ZT_Line_Cap::Square:
            outline.push_back(end + out.right().times(h) + out.times(h));
            outline.push_back(end + out.left().times(h) + out.times(h));
            break;
        case ZT_Line_Cap::Round: append_round_arc(outline, end, out.right().times(1), std::numbers::pi, h, box); break;
        case ZT_Line_Cap::Diamond: outline.push_back(end + out.times(h)); break;
        default: break;
    }
}

/// A segment's rectangle with the caps that its ends carry, or none: always convex, anticlockwise.
Outline capped_segment(const ZT_Point_D& a, const ZT_Point_D& b, Direction u, const ZT_Line_Cap* start_cap,
                       const ZT_Line_Cap* end_cap, double h, const std::optional<Box>& box) {
    Outline outline{a + u.left().times(h)};
    if (start_cap)
        append_cap(outline, *start_cap, a, -u, h, box);
    outline.push_back(a + u.right().times(h));
    outline.push_back(b + u.right().times(h));
    if (end_cap)
        append_cap(outline, *end_cap, b, u, h, box);
    outline.push_back(b + u.left().times(h));
    // A round cap's arc begins and ends on the rectangle's corners.
    outline.erase(std::unique(outline.begin(), outline.end()), outline.end());
    if (outline.size() > 1 && outline.front() == outline.back())
        outline.pop_back();
    return outline;
}

/// What fills the notch on the outer side where `ua` turns into `ub` at `s`; nothing where the line goes straight on.
Outline join(ZT_Line_Join style, const ZT_Point_D& s, Direction ua, Direction ub, double h,
             const std::optional<Box>& box) {
    const double cross = ua.cross(ub);
    const double turn = std::acos(std::clamp(ua.dot(ub), -1.0, 1.0));
    if (turn == 0)
        return {};
    // A line that turns anticlockwise has its notch on the right; one that turns straight back, on its left.
    const bool anticlockwise = cross > 0;
    const Direction oa = anticlockwise ? ua.right() : ua.left();
    const Direction ob = anticlockwise ? ub.right() : ub.left();
    const ZT_Point_D corner_a = s + oa.times(h);
    const ZT_Point_D corner_b = s + ob.times(h);
    const double outer_dot = oa.dot(ob);
    const double bisector_length = std::sqrt(std::max(2 + 2 * outer_dot, 0.0));
    const Direction bisector =
        bisector_length > 1e-9 ? Direction{(oa.x + ob.x) / bisector_length, (oa.y + ob.y) / bisector_length} : ua;

    switch (style) {
        case ZT_Line_Join::Round: {
            Outline outline{s};
            append_round_arc(outline, s, oa.times(1), anticlockwise ? turn : -turn, h, box);
            return outline;
        }
        case ZT_Line_Join::Bevel: return {s, corner_a, corner_b};
        case ZT_Line_Join::Diamond: return {s, corner_a, s + bisector.times(h), corner_b};
        default:
            // Any other style is mitred, as by the 2D pipeline; the outline of an area has sharp corners.
            if (bisector_length / 2 > kMinMitreCosine)
                return {s, corner_a, s + bisector.times(2 * h / bisector_length), corner_b};
            return {s, corner_a, corner_b};
    }
}

/// Sutherland and Hodgman's clip of a convex outline to a rectangle.
Outline clipped(Outline outline, double left, double right, double bottom, double top) {
    const auto clip_side = [&outline](auto inside, auto crossing) {
        Outline kept;
        for (size_t i = 0; i < outline.size(); ++i) {
            const ZT_Point_D& a = outline[i];
            const ZT_Point_D& b = outline[(i + 1) % outline.size()];
            if (inside(a))
                kept.push_back(a);
            if (inside(a) != inside(b))
                kept.push_back(crossing(a, b));
        }
        outline = std::move(kept);
    };
    const auto at_x = [](double x) {
        return [x](const ZT_Point_D& a, const ZT_Point_D& b) {
            return ZT_Point_D{x, std::lerp(a.y, b.y, (x - a.x) / (b.x - a.x)),
                              std::lerp(a.z, b.z, (x - a.x) / (b.x - a.x))};
        };
    };
    const auto at_y = [](double y) {
        return [y](const ZT_Point_D& a, const ZT_Point_D& b) {
            return ZT_Point_D{std::lerp(a.x, b.x, (y - a.y) / (b.y - a.y)), y,
                              std::lerp(a.z, b.z, (y - a.y) / (b.y - a.y))};
        };
    };
    clip_side([left](const ZT_Point_D& p) { return p.x >= left; }, at_x(left));
    clip_side([right](const ZT_Point_D& p) { return p.x <= right; }, at_x(right));
    clip_side([bottom](const ZT_Point_D& p) { return p.y >= bottom; }, at_y(bottom));
    clip_side([top](const ZT_Point_D& p) { return p.y <= top; }, at_y(top));
    return outline;
}

/// A strip in the rendition's colour, or shaded corner by corner.
void draw_piece(const Canvas& canvas, const ZT_Rendition& rendition, Points strip, const Shade* shade) {
    if (!shade)
        return canvas.strip(rendition, strip);
    std::vector<ZT_RGB32> colors;
    colors.reserve(strip.size());
    for (const ZT_Point_D& corner : strip)
        colors.push_back(shade->at(corner));
    canvas.gouraud_strip(rendition, strip, colors);
}

/// Twice the area, in square pixels, below which a piece covers nothing.
constexpr double kNoArea = 1e-6;

/// The part of a convex outline where `distance(p)` is at least 0.
template <class Distance>
Outline cut(const Outline& outline, const Distance& distance) {
    Outline kept;
    for (size_t i = 0; i < outline.size(); ++i) {
        const ZT_Point_D& a = outline[i];
        const ZT_Point_D& b = outline[(i + 1) % outline.size()];
        const double at_a = distance(a);
        const double at_b = distance(b);
        if (at_a >= 0)
            kept.push_back(a);
        if ((at_a >= 0) != (at_b >= 0))
            kept.push_back(lerp(a, b, at_a / (at_a - at_b)));
    }
    return kept;
}

/// A shaded convex outline in three, `add` taking each part that covers something: before the blend, across it and
/// beyond it, each of which the shade colours in proportion.
template <class Add>
void cut_across_shade(const Outline& outline, const Shade& shade, const Add& add) {
    const auto before = [&](const ZT_Point_D& p) { return shade.from - shade.along(p); };
    const auto beyond = [&](const ZT_Point_D& p) { return shade.along(p) - shade.to; };
    const auto after_start = [&](const ZT_Point_D& p) { return -before(p); };
    const auto short_of_end = [&](const ZT_Point_D& p) { return -beyond(p); };
    // Across the blend in two cuts, one a side: an edge may cross both, and the lesser of the two distances does not
    // change in proportion along it.
    for (Outline piece : {cut(outline, before), cut(cut(outline, after_start), short_of_end), cut(outline, beyond)}) {
        // A cut along an edge leaves the corners on it, which cover nothing.
        double twice_area = 0;
        for (size_t i = 0; i < piece.size(); ++i) {
            const ZT_Point_D& a = piece[i];
            const ZT_Point_D& b = piece[(i + 1) % piece.size()];
            twice_area += a.x * b.y - b.x * a.y;
        }
        if (std::abs(twice_area) > kNoArea)
            add(std::move(piece));
    }
}

/// A convex outline as one strip, its corners taken from both ends by turns.
/// A convex outline as a strip, its corners taken from both ends by turns.
Outline convex_strip(const Outline& outline) {
    Outline strip;
    strip.reserve(outline.size());
    for (size_t front = 0, back = outline.size(); front < back;) {
        strip.push_back(outline[front++]);
        if (front < back)
            strip.push_back(outline[--back]);
    }
    return strip;
}

void draw_convex(const Canvas& canvas, const ZT_Rendition& rendition, const Outline& outline, const Shade* shade) {
    if (outline.size() < 3)
        return;
    draw_piece(canvas, rendition, convex_strip(outline), shade);
}

/// Adds a strip to the end of another, joined by triangles that have a corner twice, which cover nothing however
/// their corners round: the pieces of a segment go to the renderer as one primitive.
void append_strip(Outline& strip, const Outline& more) {
    if (more.size() < 3)
        return;
    if (!strip.empty()) {
        strip.push_back(strip.back());
        strip.push_back(more.front());
    }
    strip.insert(strip.end(), more.begin(), more.end());
}

/// The distinct points of a run, in order, each with the index of the point it was given as: a segment of no length
/// has no direction.
struct Distinct_Points {
    std::vector<ZT_Point_D> points;
    std::vector<size_t> given;
};

Distinct_Points distinct_points(Points points) {
    Distinct_Points distinct;
    for (size_t i = 0; i < points.size(); ++i) {
        const ZT_Point_D& point = points[i];
        if (distinct.points.empty() || point.x != distinct.points.back().x || point.y != distinct.points.back().y) {
            distinct.points.push_back(point);
            distinct.given.push_back(i);
        }
    }
    return distinct;
}

/// Pairs of pieces whose bounds overlap that one union takes: a hundred segments of an arc, or some thirty of a line
/// that crosses itself at every segment.
constexpr size_t kMostOverlapsUnited = 1000;

/// The bounds of some outlines.
Box bounds_of(std::span<const Outline> outlines) {
    Box bounds{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Outline& outline : outlines) {
        for (const ZT_Point_D& p : outline)
            bounds = {std::min(bounds.left, p.x), std::max(bounds.right, p.x), std::min(bounds.bottom, p.y),
                      std::max(bounds.top, p.y)};
    }
    return bounds;
}

bool overlap(const Box& a, const Box& b) {
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

std::vector<ZT_Point> in_floats(const Outline& outline) {
    std::vector<ZT_Point> contour;
    contour.reserve(outline.size());
    for (const ZT_Point_D& p : outline)
        contour.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    return contour;
}

/// A trapezoid's corners as a strip, as the outline they bound.
Outline trapezoid(std::span<const Corner> corners) {
    Outline outline;
    for (const size_t i :
         corners.size() == 4 ? std::initializer_list<size_t>{0, 1, 3, 2} : std::initializer_list<size_t>{0, 1, 2})
        outline.push_back(ZD_Widen(corners[i].point));
    return outline;
}

/// The union of `pieces` as trapezoids; a lone piece as the strip it is.
void unite(const Canvas& canvas, const ZT_Rendition& rendition, std::span<const Outline> pieces) {
    if (pieces.size() == 1)
        return draw_convex(canvas, rendition, pieces.front(), nullptr);
    std::vector<std::vector<ZT_Point>> contours;
    contours.reserve(pieces.size());
    for (const Outline& piece : pieces)
        contours.push_back(in_floats(piece));
    const std::vector<std::span<const ZT_Point>> outlines(contours.begin(), contours.end());
    tessellate_union(outlines, [&](std::span<const Corner> corners) {
        std::array<ZT_Point_D, 4> strip;
        for (size_t i = 0; i < corners.size(); ++i)
            strip[i] = ZD_Widen(corners[i].point);
        draw_piece(canvas, rendition, std::span(strip).first(corners.size()), nullptr);
    });
}

/// Where a line turns from one segment into the next, the line through the turn that parts what the two cover where
/// they overlap: the bisector of the turn, which runs through both the outer and the inner corner of the overlap.
/// Across the line where it goes straight on; along it where it turns straight back.
struct Parting {
    ZT_Point_D at;
    Direction toward_next;

    double side(const ZT_Point_D& p) const { return (p.x - at.x) * toward_next.x + (p.y - at.y) * toward_next.y; }
};

Parting parting(const ZT_Point_D& s, Direction ua, Direction ub) {
    const double x = ua.x + ub.x;
    const double y = ua.y + ub.y;
    const double length = std::hypot(x, y);
    return {s, length > 1e-9 ? Direction{x / length, y / length} : ua.left()};
}

/// Whether two partings cross inside `box`; parallel ones never do.
bool meet_within(const Parting& a, const Parting& b, const Box& box) {
    const Direction u = a.toward_next.left();
    const Direction v = b.toward_next.left();
    const double denominator = u.cross(v);
    if (std::abs(denominator) < 1e-12)
        return false;
    const double t = ((b.at.x - a.at.x) * v.y - (b.at.y - a.at.y) * v.x) / denominator;
    const ZT_Point_D at = a.at + u.times(t);
    return at.x >= box.left && at.x <= box.right && at.y >= box.bottom && at.y <= box.top;
}

/// Twice the area of a convex outline, in square pixels.
double twice_area(const Outline& outline) {
    double area = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const ZT_Point_D& a = outline[i];
        const ZT_Point_D& b = outline[(i + 1) % outline.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return std::abs(area);
}

/// One segment of a wide line as laid: its rectangle with the caps that it carries, the join at its end, and where
/// it meets the next segment.
struct Laid_Segment {
    Outline body;
    Outline end_join;
    std::optional<Parting> end_parting;
    size_t given = 0;  ///< The index of the segment in the points given.
    Box_Piece piece;   ///< Its piece in the band around the window, or all of it.
    Direction direction;
    double length = 0;  ///< Of all of it, in pixels.
};

/// How many segments before a segment are asked whether they cover a pixel of it first: those that overlap it at a
/// sharp turn through a segment shorter than the weight. Each one asked makes the segment's tessellation dearer, and a
/// line of segments far shorter than its weight asks them all; a line that crosses itself farther back blends twice
/// where it crosses.
constexpr size_t kSegmentsLookedBack = 3;

/// A wide line whose segments each have their colours: each point of its outline is painted once, by one segment.
/// Where two segments overlap, at the inner corner of a turn or over a join, a pixel is the first segment's where it
/// lies on that side of their parting and the next's where it lies beyond; a pixel is the earliest segment's that
/// covers it and does not give it to the next.
void paint_segments(const Canvas& canvas, const ZT_Rendition& rendition, std::span<const Laid_Segment> segments,
                    bool closed, const Segment_Colors& colors_of) {
    const size_t count = segments.size();
    const auto previous = [&](size_t k) -> std::optional<size_t> {
        if (k > 0)
            return k - 1;
        return closed && count > 1 ? std::optional(count - 1) : std::nullopt;
    };
    const auto next = [&](size_t k) -> std::optional<size_t> {
        if (k + 1 < count)
            return k + 1;
        return closed && count > 1 ? std::optional(size_t{0}) : std::nullopt;
    };
    // What each segment covers: its body, and the joins at both its ends, which the partings share out.
    std::vector<std::vector<Outline>> covers(count);
    std::vector<Box> bounds(count);
    for (size_t k = 0; k < count; ++k) {
        std::vector<Outline>& cover = covers[k];
        if (const auto before = previous(k); before && segments[*before].end_join.size() >= 3)
            cover.push_back(segments[*before].end_join);
        if (segments[k].body.size() >= 3)
            cover.push_back(segments[k].body);
        if (segments[k].end_join.size() >= 3 && next(k))
            cover.push_back(segments[k].end_join);
        bounds[k] = bounds_of(cover);
    }
    // Beyond each parting, as far as the two segments beside it reach, which alone ask on which side of it a pixel
    // lies: the same outline wherever it is asked for, so that the two part along one edge.
    std::vector<std::vector<ZT_Point>> beyond_partings(count);
    for (size_t k = 0; k < count; ++k) {
        const std::optional<Parting>& at = segments[k].end_parting;
        const std::optional<size_t> after = next(k);
        if (!at || !after || covers[k].empty() || covers[*after].empty())
            continue;
        const Box& a = bounds[k];
        const Box& b = bounds[*after];
        const double span = std::hypot(std::max(a.right, b.right) - std::min(a.left, b.left),
                                       std::max(a.top, b.top) - std::min(a.bottom, b.bottom)) +
                            1;
        const Direction n = at->toward_next;
        const Direction along = n.left();
        beyond_partings[k] = in_floats({at->at + along.times(-span), at->at + along.times(-span) + n.times(span),
                                        at->at + along.times(span) + n.times(span), at->at + along.times(span)});
    }

    // Whether the parting where segment j turns into the next shares out all that the two overlap there: what the one
    // covers beyond the parting is the triangle of the turn, the inner corner and the inner end of its last side,
    // which the other covers where both corners lie within it. The inner corner lies h tan(turn / 2) along each from
    // the turn, the inner end of the side h sin(turn) along the other, farther at turns under a right angle.
    const double h = rendition.line_weight() / 2.0;
    const auto parts_alone = [&](size_t j) {
        const std::optional<size_t> after = next(j);
        if (!after || !segments[j].end_parting)
            return true;
        const Direction& u = segments[j].direction;
        const Direction& v = segments[*after].direction;
        const double sine = std::abs(u.cross(v));
        const double reach = h * std::max(sine / std::max(1 + u.dot(v), 0.0), sine);
        return reach <= std::min(segments[j].length, segments[*after].length);
    };
    // The parting where the line turns into segment k, where there is one.
    const auto start_of = [&](size_t k) -> const Parting* {
        const std::optional<size_t> before = previous(k);
        return before && !covers[*before].empty() && segments[*before].end_parting ? &*segments[*before].end_parting
                                                                                   : nullptr;
    };
    const auto end_of = [&](size_t k) -> const Parting* {
        return next(k) && segments[k].end_parting ? &*segments[k].end_parting : nullptr;
    };
    // Whether a segment's two partings share out all it overlaps with its neighbours and do not meet within its
    // reach: the partings of the line fan out across it, and it may paint what lies between its own two.
    std::vector<char> fans(count);
    for (size_t k = 0; k < count; ++k) {
        const std::optional<size_t> before = previous(k);
        const Parting* start = start_of(k);
        const Parting* end = end_of(k);
        fans[k] = (!before || parts_alone(*before)) && (!next(k) || parts_alone(k)) &&
                  (!start || !end || !meet_within(*start, *end, grown(bounds[k], 1)));
    }
    // Whether what lies before the parting at the end of an earlier segment j, and what lies beyond the parting at
    // the start of segment k, are apart wherever the two reach: the two partings do not cross there, and each turn
    // lies on the other's side of the other parting, as they do along a line that does not turn back on itself.
    const auto apart = [&](size_t j, size_t k) {
        const Parting* before = end_of(j);
        const Parting* after = start_of(k);
        if (!before || !after)
            return false;
        const Box& a = bounds[j];
        const Box& b = bounds[k];
        const Box reach = grown({std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.bottom, b.bottom),
                                 std::max(a.top, b.top)},
                                1);
        return !meet_within(*before, *after, reach) && before->side(after->at) > 0 && after->side(before->at) < 0;
    };

    // A segment's colour where it starts, and its blend where it has one.
    const auto shade_of = [&](size_t k) -> std::pair<ZT_RGB32, std::optional<Shade>> {
        const Laid_Segment& segment = segments[k];
        const auto [first, second] = colors_of(segment.given);
        const ZT_RGB32 start_color = lerp(first, second, segment.piece.from);
        if (first == second)
            return {start_color, std::nullopt};
        return {start_color, Shade{.origin = segment.piece.start,
                                   .direction = segment.direction.times(1),
                                   .from = 0,
                                   .to = planar_distance(segment.piece.start, segment.piece.end),
                                   .first = start_color,
                                   .last = lerp(first, second, segment.piece.to)}};
    };

    // What each segment paints, as convex pieces, each coloured alike throughout or in proportion by the segment's
    // blend; and whether they were tessellated, their edges cutting across those of the pieces beside them.
    std::vector<std::vector<Outline>> painted(count);
    std::vector<char> tessellated(count);
    for (size_t k = 0; k < count; ++k) {
        if (covers[k].empty())
            continue;
        const std::optional<Shade> shade = shade_of(k).second;
        const auto paint = [&](const Outline& outline) {
            if (!shade)
                return painted[k].push_back(outline);
            cut_across_shade(outline, *shade, [&](Outline piece) { painted[k].push_back(std::move(piece)); });
        };

        // The segments that may cover a pixel of this one, in order: those before it, it, and the next.
        std::vector<size_t> window;
        const size_t back = std::min(kSegmentsLookedBack, closed ? count - std::min(count, size_t{2}) : k);
        for (size_t d = back; d >= 1; --d) {
            const size_t j = (k + count - d) % count;
            if (!covers[j].empty() && overlap(bounds[j], bounds[k]))
                window.push_back(j);
        }
        window.push_back(k);
        if (const auto after = next(k); after && !covers[*after].empty() && overlap(bounds[*after], bounds[k]))
            window.push_back(*after);

        if (window.size() == 1 && covers[k].size() == 1) {
            paint(covers[k].front());
            continue;
        }

        // Where the partings of the line fan out across the segment and across those before it that reach it, each
        // paints what lies between its own two: the pieces are cut, not tessellated. A line of segments far shorter
        // than its weight, round a curve wider than its weight, costs what a segment a strip would. Where an earlier
        // segment of the window is tessellated, or reaches this one from beyond the parting before it, it may own a
        // pixel of this one, which only the tessellation asks.
        const std::optional<size_t> before = previous(k);
        const bool cut_alone = fans[k] && std::ranges::all_of(window, [&](size_t j) {
                                   return j == k || j == next(k) || (fans[j] && (j == before || apart(j, k)));
                               });
        if (cut_alone) {
            const Parting* start = start_of(k);
            const Parting* end = end_of(k);
            for (const Outline& piece : covers[k]) {
                Outline kept = piece;
                if (start)
                    kept = cut(kept, [start](const ZT_Point_D& p) { return start->side(p); });
                if (end)
                    kept = cut(kept, [end](const ZT_Point_D& p) { return -end->side(p); });
                if (kept.size() >= 3 && twice_area(kept) > kNoArea)
                    paint(kept);
            }
            continue;
        }

        // Contours of region i cover what window[i] covers; those of region window.size() + i lie beyond the parting
        // of window[i] and the segment after it.
        std::vector<std::vector<ZT_Point>> contours;
        std::vector<uint32_t> regions;
        for (size_t i = 0; i < window.size(); ++i) {
            for (const Outline& outline : covers[window[i]]) {
                contours.push_back(in_floats(outline));
                regions.push_back(1u << i);
            }
        }
        for (size_t i = 0; i + 1 < window.size(); ++i) {
            if (!beyond_partings[window[i]].empty()) {
                contours.push_back(beyond_partings[window[i]]);
                regions.push_back(1u << (window.size() + i));
            }
        }
        const std::vector<std::span<const ZT_Point>> outlines(contours.begin(), contours.end());
        const auto owned = [&](uint32_t bits) {
            for (size_t i = 0; i < window.size(); ++i) {
                if ((bits & (1u << i)) == 0)
                    continue;
                const bool gives_to_next = i + 1 < window.size() && window[i + 1] == next(window[i]) &&
                                           (bits & (1u << (i + 1))) != 0 && (bits & (1u << (window.size() + i))) != 0;
                if (!gives_to_next)
                    return window[i] == k;
            }
            return false;
        };
        tessellate(outlines, regions, owned, [&](std::span<const Corner> corners) { paint(trapezoid(corners)); });
        tessellated[k] = true;
    }

    // Where a tessellated piece meets a piece of another segment along an edge, the two have their corners in
    // different places along it, and a pixel whose centre lies on the edge would be filled by both or by neither:
    // the rasteriser gives such a pixel to exactly one of two triangles only where their common edge has the same two
    // ends in both. So each piece takes the corners of its neighbours' pieces that lie on its edges as corners of its
    // own, and both sides of the edge run through the same points.
    for (size_t k = 0; k < count; ++k) {
        if (painted[k].empty())
            continue;
        // The segments whose pieces may meet this one's: those whose window holds it, and those in its window.
        std::vector<size_t> beside;
        for (size_t d = 1; d <= kSegmentsLookedBack && d < count; ++d) {
            for (const std::optional<size_t> j :
                 {closed || k >= d ? std::optional((k + count - d) % count) : std::nullopt,
                  closed || k + d < count ? std::optional((k + d) % count) : std::nullopt}) {
                if (j && *j != k && !painted[*j].empty() && (tessellated[k] || tessellated[*j]) &&
                    overlap(grown(bounds[*j], 1), bounds[k]) && std::ranges::find(beside, *j) == beside.end())
                    beside.push_back(*j);
            }
        }
        const auto [start_color, shade] = shade_of(k);
        ZT_Rendition pen = rendition;
        take_list_color(pen, start_color, rendition);
        const Shade* blend = shade ? &*shade : nullptr;
        Outline strip;
        if (beside.empty()) {
            for (const Outline& piece : painted[k])
                append_strip(strip, convex_strip(piece));
            if (strip.size() >= 3)
                draw_piece(canvas, pen, strip, blend);
            continue;
        }
        // As far as a corner may round off the edge it lies on, in floats, on both sides.
        const Box& reach = bounds[k];
        const double tolerance =
            16 * std::numeric_limits<float>::epsilon() *
            std::max({1.0, std::abs(reach.left), std::abs(reach.right), std::abs(reach.bottom), std::abs(reach.top)});
        // The neighbours' corners, by height.
        std::vector<ZT_Point_D> corners;
        for (const size_t j : beside) {
            for (const Outline& piece : painted[j]) {
                for (const ZT_Point_D& c : piece) {
                    if (c.x >= reach.left - 1 && c.x <= reach.right + 1 && c.y >= reach.bottom - 1 &&
                        c.y <= reach.top + 1)
                        corners.push_back(c);
                }
            }
        }
        std::ranges::sort(corners, {}, [](const ZT_Point_D& c) { return std::pair(c.y, c.x); });
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        for (const Outline& piece : painted[k]) {
            Outline conformed;
            for (size_t i = 0; i < piece.size(); ++i) {
                const ZT_Point_D& a = piece[i];
                const ZT_Point_D& b = piece[(i + 1) % piece.size()];
                conformed.push_back(a);
                const double dx = b.x - a.x;
                const double dy = b.y - a.y;
                const double length = std::hypot(dx, dy);
                // Level edges lie at the height of a corner of the contours that both sides were cut from, which
                // the corners on them share.
                if (a.y == b.y || length <= 2 * tolerance)
                    continue;
                std::vector<std::pair<double, ZT_Point_D>> on_edge;
                const auto lowest = std::ranges::lower_bound(corners, std::min(a.y, b.y) - tolerance, {},
                                                             [](const ZT_Point_D& c) { return c.y; });
                for (auto c = lowest; c != corners.end() && c->y <= std::max(a.y, b.y) + tolerance; ++c) {
                    const double along = ((c->x - a.x) * dx + (c->y - a.y) * dy) / length;
                    const double off = std::abs((c->x - a.x) * dy - (c->y - a.y) * dx) / length;
                    if (off <= tolerance && along > tolerance && along < length - tolerance)
                        on_edge.emplace_back(along, *c);
                }
                std::ranges::sort(on_edge, {}, [](const auto& corner) { return corner.first; });
                for (const auto& [along, c] : on_edge) {
                    if (!(c == conformed.back()))
                        conformed.push_back(c);
                }
            }
            if (conformed.size() == piece.size()) {
                append_strip(strip, convex_strip(piece));
                continue;
            }
            // Some corners lie on a straight edge, where the triangles of a strip between the two ends of the
            // outline would have no area or be slivers: a fan from the middle has each edge of the outline as a side
            // of one triangle. It is one strip, through the middle every second corner, each pair of triangles
            // joined to the next by two of no area whatever the rounding, having a corner twice.
            ZT_Point_D middle{};
            for (const ZT_Point_D& c : conformed)
                middle = {middle.x + c.x / conformed.size(), middle.y + c.y / conformed.size(),
                          middle.z + c.z / conformed.size()};
            Outline fan{conformed[0], middle};
            for (size_t i = 1; i <= conformed.size(); i += 2) {
                fan.push_back(conformed[i % conformed.size()]);
                if (i + 1 <= conformed.size()) {
                    fan.push_back(conformed[(i + 1) % conformed.size()]);
                    if (i + 1 < conformed.size()) {
                        fan.push_back(conformed[i + 1]);
                        fan.push_back(middle);
                    }
                }
            }
            append_strip(strip, fan);
        }
        if (strip.size() >= 3)
            draw_piece(canvas, pen, strip, blend);
    }
}

void lay_wide_run(const Canvas& canvas, const ZT_Rendition& rendition, Points points, bool capped_start,
                  bool capped_end, const Segment_Colors* colors_of) {
    const double h = rendition.line_weight() / 2.0;
    const ZT_Line_Cap start_cap = rendition.start_cap();
    const ZT_Line_Cap end_cap = rendition.end_cap();
    const Distinct_Points distinct = distinct_points(points);
    const std::vector<ZT_Point_D>& run = distinct.points;
    if (run.empty())
        return;

    // A whole line that ends where it began, round at least three segments, is closed: joined there, not capped.
    const bool closed =
        capped_start && capped_end && run.size() >= 4 && run.front().x == run.back().x && run.front().y == run.back().y;
    const bool start = capped_start && !closed;
    const bool end = capped_end && !closed;

    // Only the pieces near the window are kept, and only as much of each as lies near it, so that a line costs what
    // shows of it. Logical points are left whole where the host has not said where they land.
    // A piece this far outside the clip rectangle can still reach a pixel inside it through its smooth edge.
    constexpr double kNearWindow = 2;
    const std::optional<Box> box = canvas.visible_box(rendition, kNearWindow);

    // Each segment is laid from its piece in a band around the box, cut in double precision, and a cap or a join only
    // where its point lies in the band. Laid from ends far off, a segment's corners would round onto its ends, and the
    // clip of that sliver to the box would fill a wedge beside the line. Nothing beyond the band reaches the box: a
    // rectangle reaches h from its segment, a cap h times the square root of 2, a mitre less than h / cos 85 degrees.
    const std::optional<Box> band = box ? std::optional(grown(*box, h / kMinMitreCosine + 1)) : std::nullopt;
    const auto in_band = [&band](const ZT_Point_D& p) {
        return !band || (p.x >= band->left && p.x <= band->right && p.y >= band->bottom && p.y <= band->top);
    };
    const auto clip = [&box](Outline outline) {
        if (box)
            outline = clipped(std::move(outline), box->left, box->right, box->bottom, box->top);
        return outline.size() < 3 ? Outline{} : outline;
    };

    std::vector<Laid_Segment> segments;
    if (run.size() == 1 && in_band(run[0])) {
        // A line from a point to itself has its caps alone, facing along x.
        segments.push_back({.body = clip(capped_segment(run[0], run[0], {}, start ? &start_cap : nullptr,
                                                        end ? &end_cap : nullptr, h, box)),
                            .given = 0,
                            .piece = {run[0], run[0]}});
    }
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        Laid_Segment& segment = segments.emplace_back();
        const Direction u = direction(run[i], run[i + 1]);
        const bool first = i == 0;
        const bool last = i + 2 == run.size();
        segment.direction = u;
        segment.length = std::hypot(0.5 * run[i + 1].x - 0.5 * run[i].x, 0.5 * run[i + 1].y - 0.5 * run[i].y) * 2;
        segment.given = distinct.given[i + 1] - 1;
        const std::optional<Box_Piece> cut =
            band ? piece_in_box(*band, run[i], run[i + 1]) : Box_Piece{run[i], run[i + 1]};
        segment.piece = cut.value_or(Box_Piece{run[i], run[i + 1]});
        if (cut) {
            // A cut end lies outside the band, where its cap cannot be seen.
            segment.body =
                clip(capped_segment(cut->start, cut->end, u, first && start && cut->from == 0 ? &start_cap : nullptr,
                                    last && end && cut->to == 1 ? &end_cap : nullptr, h, box));
        }
        const ZT_Point_D* turn = !last ? &run[i + 1] : closed ? &run[0] : nullptr;
        if (turn && in_band(*turn)) {
            const Direction v = direction(*turn, !last ? run[i + 2] : run[1]);
            segment.end_join = clip(join(rendition.line_join(), *turn, u, v, h, box));
            segment.end_parting = parting(*turn, u, v);
        }
    }

    const Canvas fine = canvas.fine(rendition);
    if (colors_of)
        return paint_segments(fine, rendition, segments, closed, *colors_of);

    std::vector<Outline> pieces;
    for (Laid_Segment& segment : segments) {
        for (Outline* piece : {&segment.body, &segment.end_join}) {
            if (piece->size() >= 3)
                pieces.push_back(std::move(*piece));
        }
    }

    // The union costs about as much as its pieces cross one another, which a line that crosses itself everywhere
    // makes quadratic: the pieces are united in runs whose pieces' bounds overlap at most `kMostOverlapsUnited` times,
    // and only where two runs overlap is a pixel covered twice.
    std::vector<Box> bounds;
    for (const Outline& piece : pieces)
        bounds.push_back(bounds_of(std::span(&piece, 1)));
    for (size_t first = 0; first < pieces.size();) {
        size_t last = first + 1;
        for (size_t overlaps = 0; last < pieces.size(); ++last) {
            for (size_t i = first; i < last; ++i)
                overlaps += overlap(bounds[i], bounds[last]) ? 1 : 0;
            if (overlaps > kMostOverlapsUnited)
                break;
        }
        unite(fine, rendition, std::span(pieces).subspan(first, last - first));
        first = last;
    }
}

}  // namespace

void draw_wide_run(const Canvas& canvas, const ZT_Rendition& rendition, Points points, bool capped_start,
                   bool capped_end) {
    lay_wide_run(canvas, rendition, points, capped_start, capped_end, nullptr);
}

void draw_wide_run(const Canvas& canvas, const ZT_Rendition& rendition, Points points, bool capped_start,
                   bool capped_end, const Segment_Colors& colors_of) {
    lay_wide_run(canvas, rendition, points, capped_start, capped_end, &colors_of);
}

}  // namespace zarvo
