/// The bodies of the standard routines. They work in double precision whatever the space, and a `Canvas` sends the
/// pieces back to the actions of the space that the primitive came from.
#pragma once

#include <zarvo/actions.h>
#include <zarvo/rendition.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zarvo {

using Points = std::span<const ZT_Point_D>;
using Colors = std::span<const ZT_RGB32>;

/// A rectangle in the coordinates of a primitive's points.
struct Box {
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
};

/// One coordinate space of a renderer. In the integer spaces points are rounded to the nearest.
class Canvas {
public:
    Canvas(ZT_Renderer_Data& renderer, ZT_Space space) : m_renderer(renderer), m_space(space) {}

    void dot(const ZT_Rendition& rendition, const ZT_Point_D& point) const;
    void polyline(const ZT_Rendition& rendition, Points points) const;
    void strip(const ZT_Rendition& rendition, Points points) const;
    void gouraud_strip(const ZT_Rendition& rendition, Points points, Colors colors) const;

    /// The part of the window that a primitive drawn in `rendition` may show in, grown by `margin` pixels, in the
    /// coordinates of its points: logical ones where the host has said where they land, and none where it has not.
    std::optional<Box> visible_box(const ZT_Rendition& rendition, double margin) const;

    /// How many units of a primitive's points drawn in `rendition` a pixel spans along x and along y: one in pixel
    /// coordinates, the logical rectangle's span over the mapped one's where the host has said where logical points
    /// land, and none where it has not.
    std::optional<ZT_Vector_D> units_per_pixel(const ZT_Rendition& rendition) const;

    /// Where pieces that lie between pixel centres belong. Logical coordinates stay integers, being finer than pixels.
    Canvas fine(const ZT_Rendition& rendition) const;

private:
    ZT_Renderer_Data& m_renderer;
    ZT_Space m_space;
};

/// The part of a segment from a to b that lies in a box, and where its ends lie along the segment (0 at a, 1 at b).
struct Box_Piece {
    ZT_Point_D start;
    ZT_Point_D end;
    double from = 0;
    double to = 1;
};

/// The part of the segment from a to b in `box`, edges included, or none when it misses the box or has a coordinate
/// that is not a finite number. The cut ends are placed on the segment within a millionth of a pixel, however far off
/// its ends lie: a segment between ends 10^19 pixels off is drawn near the window as between near ends. An end in the
/// box is kept as it is, with its fraction exactly 0 or 1.
std::optional<Box_Piece> piece_in_box(const Box& box, const ZT_Point_D& a, const ZT_Point_D& b);

/// The box grown by `margin` on every side.
inline Box grown(const Box& box, double margin) {
    return {box.left - margin, box.right + margin, box.bottom - margin, box.top + margin};
}

inline ZT_Point_D lerp(const ZT_Point_D& a, const ZT_Point_D& b, double t) {
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t), std::lerp(a.z, b.z, t)};
}

inline double planar_distance(const ZT_Point_D& a, const ZT_Point_D& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

ZT_RGB32 lerp(ZT_RGB32 a, ZT_RGB32 b, double t);

/// How many one-colour pieces a blend over `length` is cut into: no more than it has pixels, or colours.
int blend_steps(ZT_RGB32 a, ZT_RGB32 b, double length);

/// A copy of the rendition in `*color`; null keeps its own colour.
ZT_Rendition recolored(ZT_Rendition rendition, const ZT_RGB32* color);
/// Gives `piece`, a one-colour piece of a primitive drawn in `primitive` with a list of colours, the list's `color`. A
/// list's colours carry their own alpha whatever the primitive's transparency switch, and a one-colour piece takes its
/// pen's alpha only with the switch on: a colour below full alpha turns it on, so that the piece blends as the list
/// asks; an opaque one leaves the primitive's.
void take_list_color(ZT_Rendition& piece, ZT_RGB32 color, const ZT_Rendition& primitive);

// Lines.
void draw_polyline(const Canvas& canvas, const ZT_Rendition& rendition, Points points);
/// A polyline drawn as if it had neither line pattern nor line types: as strips when wide, else as dots.
void draw_plain_polyline(const Canvas& canvas, const ZT_Rendition& rendition, Points points);
void draw_colorized_polyline(const Canvas& canvas, const ZT_Rendition& rendition, Points points, Colors colors);
void draw_gouraud_polyline(const Canvas& canvas, const ZT_Rendition& rendition, Points points, Colors colors);
/// A wide polyline covering each point of its outline once: a rectangle a segment, the rendition's join at every
/// point within, and its caps at the ends that are `capped`. An end that is not stops square at its point, where
/// another piece of the line begins. A line capped at both ends that ends where it began, with three segments or more,
/// is joined there instead.
void draw_wide_run(const Canvas& canvas, const ZT_Rendition& rendition, Points points, bool capped_start,
                   bool capped_end);
/// The colours of segment i of a polyline, from its first point to its second.
using Segment_Colors = std::function<std::pair<ZT_RGB32, ZT_RGB32>(size_t)>;
/// The same run with its segments in their colours: each blends from the first of `colors_of(i)` to the second along
/// it, as Gouraud strips where the two differ. Each point of the outline is still painted once, by one segment: where
/// two overlap at a turn, the bisector of the turn parts them, and a join takes the colours of the segments beside it.
void draw_wide_run(const Canvas& canvas, const ZT_Rendition& rendition, Points points, bool capped_start,
                   bool capped_end, const Segment_Colors& colors_of);
void draw_marker(const Canvas& canvas, const ZT_Rendition& rendition, const ZT_Point_D& center);

// Faces.
void draw_strip(const Canvas& canvas, const ZT_Rendition& rendition, Points points);
void draw_gouraud_strip(const Canvas& canvas, const ZT_Rendition& rendition, Points points, Colors colors);
void draw_polygon(const Canvas& canvas, const ZT_Rendition& rendition, std::span<const ZT_Point> outline,
                  const ZT_RGB32* colors);

/// Ellipses. An arc runs anticlockwise from its start to its end, at most once round.
struct Arc {
    ZT_Point_D center;
    ZT_Point_D radii;
    double start;
    double end;
    double rotation;
};
void draw_arc(const Canvas& canvas, const ZT_Rendition& rendition, const Arc& arc);
void draw_sector(const Canvas& canvas, const ZT_Rendition& rendition, const Arc& arc);

}  // namespace zarvo
