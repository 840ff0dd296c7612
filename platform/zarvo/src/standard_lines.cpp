/// Polylines are broken down by distance along the line: the line types leave stretches standing, the line pattern cuts
/// those again, and a change of colour cuts what remains.

#include "breakdown.h"

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <ranges>

namespace zarvo {
namespace {

/// A pattern that repeats more often than this in one visible stretch is too fine to see, and is drawn solid.
constexpr double kMaxRepeats = 1 << 16;
/// Nor does a stretch lay more entries than a dash and a gap repeated as often: a line type of a thousand entries
/// would otherwise cut one line into tens of millions of pieces, each a primitive of the driver.
constexpr double kMaxEntriesLaid = 2 * kMaxRepeats;
/// The dots of one thin polyline, each a primitive of the driver. Logical points are not clipped here, so a long arc
/// of thousands of segments, each far longer than any window, would otherwise make hundreds of millions of them; a
/// longer line is dotted more sparsely along its whole length instead.
constexpr double kMaxDotsAPolyline = 1 << 18;

/// A part of a polyline, by distance from its first point. Equal ends make a dot.
struct Stretch {
    double from;
    double to;
};

using Stretch_Sink = std::function<void(Stretch)>;

/// The fractions between which the segment lies in `box`, from > to when it never does; all of it where there is no
/// box.
Stretch visible_fractions(const std::optional<Box>& box, const ZT_Point_D& a, const ZT_Point_D& b) {
    Stretch inside{0, 1};
    if (!box)
        return inside;  // Only the driver knows where logical points land.

    const auto limit = [&](double start, double end, double low, double high) {
        if (start == end) {
            if (start < low || start > high)
                inside = {1, 0};
            return;
        }
        const double at_low = (low - start) / (end - start);
        const double at_high = (high - start) / (end - start);
        inside = {std::max(inside.from, std::min(at_low, at_high)), std::min(inside.to, std::max(at_low, at_high))};
    };
    limit(a.x, b.x, box->left, box->right);
    limit(a.y, b.y, box->bottom, box->top);
    return inside;
}

class Path {
public:
    explicit Path(Points points) : m_points(points), m_distances(points.size()) {
        for (size_t i = 1; i < points.size(); ++i)
            m_distances[i] = m_distances[i - 1] + planar_distance(points[i - 1], points[i]);
    }

    bool is_drawable() const { return m_points.size() >= 2 && std::isfinite(length()); }
    double length() const { return m_distances.back(); }
    const ZT_Point_D& point(size_t i) const { return m_points[i]; }
    size_t segment_count() const { return m_points.size() - 1; }
    Stretch segment(size_t i) const { return {m_distances[i], m_distances[i + 1]}; }

    /// The segment that leaves the point at `distance`, or the last.
    size_t segment_at(double distance) const {
        return std::upper_bound(m_distances.begin() + 1, m_distances.end() - 1, distance) - m_distances.begin() - 1;
    }

    ZT_Point_D point_at(double distance) const {
        const size_t i = segment_at(distance);
        const auto [from, to] = segment(i);
        return lerp(m_points[i], m_points[i + 1], to > from ? (distance - from) / (to - from) : 0);
    }

    std::vector<ZT_Point_D> slice(Stretch stretch) const {
        std::vector run{point_at(stretch.from)};
        for (size_t i = segment_at(stretch.from) + 1; i < segment_count() && m_distances[i] < stretch.to; ++i)
            run.push_back(m_points[i]);
        run.push_back(point_at(stretch.to));
        return run;
    }

    /// The stretches that come near the clip rectangle. Only these are patterned, so a line costs what shows of it;
    /// the pattern is laid from the line's first point all the same, so each dash keeps its place.
    std::vector<Stretch> visible(const Canvas& canvas, const ZT_Rendition& rendition) const {
        std::vector<Stretch> stretches;
        const double margin = std::max(rendition.line_weight(), 1) + 2.0 * (rendition.glow().width + 1.0);
        const std::optional<Box> box = canvas.visible_box(rendition, margin);
        for (size_t i = 0; i < segment_count(); ++i) {
            const Stretch fractions = visible_fractions(box, m_points[i], m_points[i + 1]);
            if (fractions.from > fractions.to)
                continue;
            const auto [from, to] = segment(i);
            const Stretch stretch{std::lerp(from, to, fractions.from), std::lerp(from, to, fractions.to)};
            if (!stretches.empty() && stretches.back().to == stretch.from)
                stretches.back().to = stretch.to;
            else
                stretches.push_back(stretch);
        }
        return stretches;
    }

private:
    Points m_points;
    std::vector<double> m_distances;
};

/// Lays `entries` (dashes above 0, gaps below, dots at 0) end to end from `origin`, and yields what falls in `range`.
void repeat_pattern(std::span<const double> entries, double unit, double origin, Stretch range,
                    const Stretch_Sink& sink) {
    const double period = std::accumulate(entries.begin(), entries.end(), 0.0,
                                          [unit](double sum, double entry) { return sum + std::abs(entry * unit); });
    const double repeats = (range.to - range.from) / period;
    const double laid = repeats * static_cast<double>(entries.size());
    if (!(period >= 1 && repeats <= kMaxRepeats && laid <= kMaxEntriesLaid && std::isfinite(period + origin)))
        return sink(range);

    double position = origin + std::floor((range.from - origin) / period) * period;
    for (int repeat = 0; repeat <= repeats + 1; ++repeat) {
        for (const double entry : entries) {
            const double end = position + std::abs(entry * unit);
            const Stretch piece{std::max(position, range.from), std::min(end, range.to)};
            if (entry == 0 ? piece.from == piece.to : entry > 0 && piece.from < piece.to)
                sink(piece);
            position = end;
        }
    }
}

/// Applies one line type to `whole`, and yields what falls in `range`.
void apply_line_type(const ZT_Line_Type& type, double scale, Stretch whole, Stretch range, const Stretch_Sink& sink) {
    const auto within = [&](Stretch s) { return Stretch{std::max(s.from, range.from), std::min(s.to, range.to)}; };
    const auto yield = [&](Stretch s) {
        if (const Stretch part = within(s); part.from < part.to || (part.from == part.to && s.from == s.to))
            sink(part);
    };
    if (!type || !type->pattern)
        return yield(whole);

    const bool end_dots = type->pattern->end_mode == ZT_End_Mode::Dots;
    const double body_from = std::min(whole.from + std::max(type->start_length * scale, 0.0), whole.to);
    const double body_to = std::max(whole.to - std::max(type->end_length * scale, 0.0), body_from);

    if (body_from > whole.from)
        yield({whole.from, end_dots ? whole.from : body_from});
    if (const Stretch body = within({body_from, body_to}); body.from < body.to)
        repeat_pattern(type->pattern->entries, type->unit_length * scale, body_from - type->offset * scale, body, sink);
    if (body_to < whole.to)
        yield({end_dots ? whole.to : body_to, whole.to});
}

void apply_line_types(const ZT_Line_Type_Set& set, const Path& path, Stretch range, const Stretch_Sink& sink) {
    if (!set)
        return sink(range);
    if (!set->per_segment())
        return apply_line_type(set->line_types.front(), set->scale, {0, path.length()}, range, sink);

    size_t segment = 0;
    for (int32_t entry = 0; entry < set->count && segment < path.segment_count(); ++entry) {
        if (!std::ranges::binary_search(set->skipped, static_cast<uint32_t>(entry)))
            apply_line_type(set->line_types[set->first_index + entry], set->scale, path.segment(segment++), range,
                            sink);
    }
}

/// The line pattern in pixels, as entries for repeat_pattern().
std::vector<double> pattern_entries(const ZT_Rendition& rendition) {
    switch (rendition.line_pattern()) {
        case ZT_Line_Pattern::Dotted: return {1, -3};
        case ZT_Line_Pattern::DashDot: return {8, -4, 1, -4};
        case ZT_Line_Pattern::FineDotted: return {1, -1};
        case ZT_Line_Pattern::Selection: return {3, -3};
        case ZT_Line_Pattern::Custom: {
            std::vector<double> entries;
            for (const double length : rendition.dash_list())
                entries.push_back(entries.size() % 2 == 0 ? length : -length);
            return entries;
        }
        default: return {8, -4};
    }
}

/// Pixels beyond which a segment's distances along the line no longer place a dash: at 2^32 they round to a
/// millionth of a pixel, at 10^19 to thousands of pixels.
constexpr double kLongestPatterned = 0x1p32;

/// Where a segment of a line is longer than that, the runs of the line that show near the window, cut by their points
/// and each patterned from its own start: the dashes keep their lengths and lie on the line, though their phase along
/// it cannot be known. None where every segment is shorter, or the host has not said where logical points land.
std::optional<std::vector<std::vector<ZT_Point_D>>> far_runs(const Canvas& canvas, const ZT_Rendition& rendition,
                                                             Points points) {
    const bool long_segment = std::ranges::any_of(std::views::iota(size_t{1}, points.size()), [&](size_t i) {
        return !(planar_distance(points[i - 1], points[i]) <= kLongestPatterned);
    });
    const double margin = std::max(rendition.line_weight(), 1) + 2.0 * (rendition.glow().width + 1.0);
    const std::optional<Box> box = canvas.visible_box(rendition, margin);
    if (!long_segment || !box)
        return std::nullopt;
    std::vector<std::vector<ZT_Point_D>> runs;
    bool goes_on = false;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const std::optional<Box_Piece> piece = piece_in_box(*box, points[i], points[i + 1]);
        if (!piece) {
            goes_on = false;
            continue;
        }
        if (!goes_on || piece->from > 0)
            runs.push_back({piece->start});
        runs.back().push_back(piece->end);
        goes_on = piece->to == 1;
    }
    return runs;
}

/// Calls `paint` for every stretch that shows in the drawing colour, having drawn what the gaps show.
void for_each_drawn_stretch(const Canvas& canvas, const ZT_Rendition& rendition, const Path& path,
                            const Stretch_Sink& paint) {
    const std::vector<double> entries = pattern_entries(rendition);
    ZT_Rendition underlay = rendition;
    underlay.use_plain_form();
    underlay.set_color(rendition.contrast_color());

    for (const Stretch range : path.visible(canvas, rendition)) {
        apply_line_types(rendition.line_type_set(), path, range, [&](Stretch run) {
            if (rendition.line_pattern() <= 0)
                return paint(run);
            if (rendition.pattern_mode() == ZT_Pattern_Mode::Contrast)
                canvas.polyline(underlay, path.slice(run));
            repeat_pattern(entries, 1, 0, run, paint);
        });
    }
}

/// The visible part of a segment, and its length in pixels along the major axis; none when no part shows.
struct Thin_Segment {
    ZT_Point_D first;
    ZT_Point_D last;
    double pixels = -1;
};

Thin_Segment visible_thin_segment(const std::optional<Box>& box, const ZT_Point_D& a, const ZT_Point_D& b) {
    const auto [from, to] = visible_fractions(box, a, b);
    if (from > to)
        return {};
    const ZT_Point_D first = lerp(a, b, from);
    const ZT_Point_D last = lerp(a, b, to);
    return {first, last, std::ceil(std::max(std::abs(last.x - first.x), std::abs(last.y - first.y)))};
}

/// One dot for every pixel along the major axis, or for every 1 / `density` pixels.
void draw_thin_segment(const Canvas& canvas, const ZT_Rendition& rendition, const Thin_Segment& segment,
                       double density) {
    if (!(segment.pixels >= 0))
        return;
    const double steps = std::min(std::ceil(segment.pixels * density), kMaxRepeats);
    for (int step = 0; step <= steps; ++step)
        canvas.dot(rendition, lerp(segment.first, segment.last, step / std::max(steps, 1.0)));
}

/// A thin polyline as dots, no more than about `kMaxDotsAPolyline` of them.
void draw_thin_run(const Canvas& canvas, const ZT_Rendition& rendition, Points points) {
    std::vector<Thin_Segment> segments;
    segments.reserve(points.size() - 1);
    double pixels = 0;
    const std::optional<Box> box = canvas.visible_box(rendition, 0);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        segments.push_back(visible_thin_segment(box, points[i], points[i + 1]));
        pixels += std::max(segments.back().pixels, 0.0);
    }
    const double density = pixels > kMaxDotsAPolyline ? kMaxDotsAPolyline / pixels : 1;
    for (const Thin_Segment& segment : segments)
        draw_thin_segment(canvas, rendition, segment, density);
}

/// Draws segment i blending from the first to the second colour of `colors_of(i)`. A thin line goes back in pieces,
/// each a plain polyline of one colour. A wide one goes back as strips, since a driver may hand a wide one-colour
/// polyline back to the coloured routine, which would then never end: each visible stretch as one run, joined at its
/// turns, whose corners take the colour of where they lie along the line, so that a blend costs the driver a strip or
/// two a segment rather than one for every colour it passes through. A wide line without pattern or line types is
/// that one run, which cuts each segment to where it can be seen by its points, not by distances along the line:
/// between ends 10^19 pixels off those round to thousands of pixels, and would cut it off its own line.
void draw_in_colors(const Canvas& canvas, const ZT_Rendition& rendition, Points points,
                    const Segment_Colors& colors_of) {
    const Path path(points);
    if (!path.is_drawable())
        return;
    ZT_Rendition plain = rendition;
    plain.use_plain_form();
    const bool wide = rendition.line_weight() > 1;
    if (wide && rendition.line_pattern() <= 0 && !rendition.line_type_set())
        return draw_wide_run(canvas, plain, points, true, true, colors_of);

    for_each_drawn_stretch(canvas, rendition, path, [&](Stretch run) {
        const size_t first_segment = path.segment_at(run.from);
        const auto color_at = [&](size_t i, double distance) {
            const Stretch segment = path.segment(i);
            const double length = segment.to - segment.from;
            const auto [first, second] = colors_of(i);
            return lerp(first, second, length > 0 ? (distance - segment.from) / length : 0);
        };
        if (wide) {
            // Segment k of the slice is the part of segment first_segment + k that the stretch takes.
            return draw_wide_run(canvas, plain, path.slice(run), true, true, [&](size_t k) {
                const Stretch segment = path.segment(first_segment + k);
                return std::pair(color_at(first_segment + k, std::max(run.from, segment.from)),
                                 color_at(first_segment + k, std::min(run.to, segment.to)));
            });
        }
        size_t i = first_segment;
        do {
            const Stretch segment = path.segment(i);
            const Stretch part{std::max(run.from, segment.from), std::min(run.to, segment.to)};
            const int steps = blend_steps(color_at(i, part.from), color_at(i, part.to), part.to - part.from);
            const auto distance_at = [&](double step) { return std::lerp(part.from, part.to, step / steps); };
            for (int step = 0; step < steps; ++step) {
                take_list_color(plain, color_at(i, distance_at(step + 0.5)), rendition);
                canvas.polyline(plain, path.slice(Stretch{distance_at(step), distance_at(step + 1)}));
            }
        } while (++i < path.segment_count() && path.segment(i).from < run.to);
    });
}

}  // namespace

void draw_polyline(const Canvas& canvas, const ZT_Rendition& rendition, Points points) {
    const Path path(points);
    if (!path.is_drawable())
        return;

    if (rendition.line_pattern() > 0 || rendition.line_type_set()) {
        ZT_Rendition plain = rendition;
        plain.use_plain_form();
        // Line types are laid by distance along the whole line, and keep to it.
        if (const auto runs = rendition.line_type_set() ? std::nullopt : far_runs(canvas, rendition, points)) {
            for (const std::vector<ZT_Point_D>& run : *runs) {
                const Path shown(run);
                for_each_drawn_stretch(canvas, rendition, shown,
                                       [&](Stretch stretch) { canvas.polyline(plain, shown.slice(stretch)); });
            }
            return;
        }
        for_each_drawn_stretch(canvas, rendition, path, [&](Stretch run) { canvas.polyline(plain, path.slice(run)); });
        return;
    }
    draw_plain_polyline(canvas, rendition, points);
}

void draw_plain_polyline(const Canvas& canvas, const ZT_Rendition& rendition, Points points) {
    if (!Path(points).is_drawable())
        return;
    if (rendition.line_weight() > 1)
        return draw_wide_run(canvas, rendition, points, true, true);
    draw_thin_run(canvas, rendition, points);
}

void draw_colorized_polyline(const Canvas& canvas, const ZT_Rendition& rendition, Points points, Colors colors) {
    draw_in_colors(canvas, rendition, points, [colors](size_t i) { return std::pair(colors[i], colors[i]); });
}

void draw_gouraud_polyline(const Canvas& canvas, const ZT_Rendition& rendition, Points points, Colors colors) {
    draw_in_colors(canvas, rendition, points, [colors](size_t i) { return std::pair(colors[i], colors[i + 1]); });
}

void draw_marker(const Canvas& canvas, const ZT_Rendition& rendition, const ZT_Point_D& center) {
    ZT_Rendition plain = rendition;
    plain.use_plain_form();
    // The radius is a count of pixels whatever the coordinates; where the host has not said where logical points land,
    // it can only be taken in logical units.
    const ZT_Vector_D units = canvas.units_per_pixel(rendition).value_or(ZT_Vector_D{1, 1, 1});
    const double reach_x = rendition.marker_radius() * units.x;
    const double reach_y = rendition.marker_radius() * units.y;
    const auto stroke = [&](std::initializer_list<ZT_Vector_D> corners) {
        std::vector<ZT_Point_D> points;
        for (const ZT_Vector_D& corner : corners)
            points.push_back({center.x + corner.x * reach_x, center.y + corner.y * reach_y, center.z});
        canvas.polyline(plain, points);
    };

    switch (rendition.marker_symbol()) {
        case ZT_Marker_Symbol::Plus: stroke({{-1, 0}, {1, 0}}); return stroke({{0, -1}, {0, 1}});
        case ZT_Marker_Symbol::Cross: stroke({{-1, -1}, {1, 1}}); return stroke({{-1, 1}, {1, -1}});
        case ZT_Marker_Symbol::Square: return stroke({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}});
        case ZT_Marker_Symbol::Diamond: return stroke({{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}});
        default: return canvas.dot(rendition, center);
    }
}

}  // namespace zarvo
