#include "breakdown.h"
#include "tessellation.h"

#include <zarvo/geometry.h>

#include <algorithm>
#include <array>
#include <limits>
#include <numbers>

namespace zarvo {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

/// One line for every row of pixel centres inside the triangle, a dot where the row has one; its left and lower edges
/// count as inside.
void draw_triangle_rows(const Canvas& canvas, const ZT_Rendition& thin, Points corners) {
    if (!std::ranges::all_of(corners, [](const ZT_Point_D& p) { return std::isfinite(p.x + p.y); }))
        return;
    const ZT_Int_Rectangle& clip = thin.clip_rectangle();
    // A window of no width, which a viewport can make however tall it is, holds no pixel to visit row by row.
    if (clip.left > clip.right || clip.bottom > clip.top)
        return;
    const auto [lowest, highest] = std::ranges::minmax(corners, {}, &ZT_Point_D::y);

    for (double y = std::max<double>(std::ceil(lowest.y), clip.bottom); y < highest.y && y <= clip.top; ++y) {
        double left = std::numeric_limits<double>::infinity();
        double right = -left;
        for (size_t i = 0; i < 3; ++i) {
            const auto [a, b] = std::ranges::minmax(corners[i], corners[(i + 1) % 3], {}, &ZT_Point_D::y);
            if (a.y <= y && y < b.y) {
                const double x = std::lerp(a.x, b.x, (y - a.y) / (b.y - a.y));
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        left = std::max<double>(std::ceil(left), clip.left);
        right = std::min<double>(std::ceil(right) - 1, clip.right);
        // A row of one pixel goes back as a dot: a line from a point to itself has no direction, and a driver may
        // paint nothing for it. The pieces of a blended wide line are a pixel long, so every row of theirs is one.
        if (left == right)
            canvas.dot(thin, {left, y, lowest.z});
        else if (left < right)
            canvas.polyline(thin, std::array{ZT_Point_D{left, y, lowest.z}, ZT_Point_D{right, y, lowest.z}});
    }
}

/// Cuts the triangle, of a primitive drawn in `rendition`, into a grid of smaller ones, each in the colour of its
/// middle, alpha included.
void draw_gouraud_triangle(const Canvas& canvas, const ZT_Rendition& rendition, ZT_Rendition& piece, Points corners,
                           Colors colors) {
    constexpr int kMaxCutsPerSide = 32;
    int n = 1;
    for (size_t i = 0; i < 3; ++i) {
        const size_t j = (i + 1) % 3;
        n = std::max(n, blend_steps(colors[i], colors[j], planar_distance(corners[i], corners[j])));
    }
    n = std::min(n, kMaxCutsPerSide);

    // Row r lies r / n of the way from the first corner to the opposite side, and has r + 1 grid points.
    const auto blend = [n](const auto& values, double row, double column) {
        return lerp(values[0], lerp(values[1], values[2], row > 0 ? column / row : 0), row / n);
    };
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column <= row; ++column) {
            const ZT_Point_D apex = blend(corners, row, column);
            const ZT_Point_D across = blend(corners, row + 1, column + 1);
            take_list_color(piece, blend(colors, row + 2.0 / 3, column + 1.0 / 3), rendition);
            canvas.strip(piece, std::array{apex, blend(corners, row + 1, column), across});
            if (column < row) {
                take_list_color(piece, blend(colors, row + 1.0 / 3, column + 2.0 / 3), rendition);
                canvas.strip(piece, std::array{apex, across, blend(corners, row, column + 1)});
            }
        }
    }
}

/// At least three points whose chords stay within a tenth of a pixel of the arc; none for an arc that is not finite.
/// The last point of a whole ellipse equals its first.
std::vector<ZT_Point_D> flatten(const Arc& arc) {
    constexpr double kTolerance = 0.1;
    constexpr double kMaxSegments = 4096;
    if (!std::isfinite(arc.center.x + arc.center.y + arc.radii.x + arc.radii.y + arc.start + arc.end + arc.rotation))
        return {};

    // Drivers keep angles as floats, whose whole turn is a hair short or long.
    double sweep = arc.end - arc.start;
    const bool whole = std::abs(sweep) >= kTurn - 1e-6;
    sweep = whole ? kTurn : sweep < 0 ? sweep + kTurn : sweep;

    // A chord that spans the angle a lies r a^2 / 8 from the arc.
    const double radius = std::max({std::abs(arc.radii.x), std::abs(arc.radii.y), 1.0});
    const double segments = std::clamp(std::ceil(sweep / std::sqrt(8 * kTolerance / radius)), 2.0, kMaxSegments);

    std::vector<ZT_Point_D> points(static_cast<size_t>(segments) + 1);
    ZD_Generate_Elliptical_Points(arc.center, arc.radii, arc.start, arc.start + sweep, arc.rotation,
                                  static_cast<int>(points.size()), points.data());
    if (whole)
        points.back() = points.front();
    return points;
}

}  // namespace

void draw_strip(const Canvas& canvas, const ZT_Rendition& rendition, Points points) {
    ZT_Rendition thin = rendition;
    thin.use_plain_form();
    thin.set_line_weight(1);
    for (size_t i = 0; i + 3 <= points.size(); ++i)
        draw_triangle_rows(canvas, thin, points.subspan(i, 3));
}

void draw_gouraud_strip(const Canvas& canvas, const ZT_Rendition& rendition, Points points, Colors colors) {
    ZT_Rendition piece = rendition;
    for (size_t i = 0; i + 3 <= points.size(); ++i)
        draw_gouraud_triangle(canvas.fine(rendition), rendition, piece, points.subspan(i, 3), colors.subspan(i, 3));
}

void draw_polygon(const Canvas& canvas, const ZT_Rendition& rendition, std::span<const ZT_Point> outline,
                  const ZT_RGB32* colors) {
    tessellate(std::array{outline}, [&](std::span<const Corner> corners) {
        std::array<ZT_Point_D, 4> points;
        std::array<ZT_RGB32, 4> blended;
        for (size_t i = 0; i < corners.size(); ++i) {
            points[i] = ZD_Widen(corners[i].point);
            if (colors)
                blended[i] = lerp(colors[corners[i].from], colors[corners[i].to], corners[i].fraction);
        }
        const Points strip = std::span(points).first(corners.size());
        if (colors)
            canvas.gouraud_strip(rendition, strip, blended);
        else
            canvas.strip(rendition, strip);
    });
}

void draw_arc(const Canvas& canvas, const ZT_Rendition& rendition, const Arc& arc) {
    std::vector<ZT_Point_D> points = flatten(arc);
    if (rendition.arc_from_end())
        std::ranges::reverse(points);
    if (!points.empty())
        canvas.fine(rendition).polyline(rendition, points);
}

void draw_sector(const Canvas& canvas, const ZT_Rendition& rendition, const Arc& arc) {
    // A fan as a strip: every second triangle has no area.
    std::vector<ZT_Point_D> strip;
    for (const ZT_Point_D& point : flatten(arc)) {
        if (!strip.empty())
            strip.push_back(arc.center);
        strip.push_back(point);
    }
    if (!strip.empty())
        canvas.fine(rendition).strip(rendition, strip);
}

}  // namespace zarvo
