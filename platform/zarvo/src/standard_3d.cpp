/// The standard 3D routines. Each takes its primitive's points from object space to the window as the rendition's
/// view sees them, cuts away what lies before the near plane, beyond a cutting plane, outside the depth range or
/// outside the clip rectangle, and draws what remains through the DC records: faces as convex strips, lines as
/// polylines. The cuts are made before the division by w, where every one of them is a plane, so that a face that
/// reaches behind the eye still shows the part of it that lies in front.

#include <zarvo/standard_draw.h>

#include <zarvo/device.h>
#include <zarvo/geometry.h>
#include <zarvo/geometry3d.h>
#include <zarvo/rendition.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "breakdown.h"

namespace zarvo {
namespace {

/// The largest depth that the DC records take, just below 2^24.
constexpr double kDeepest = 16777215.0;

/// A point of a 3D primitive on its way to the window, with the colour it carries.
struct Vertex {
    ZT_Point_D object;
    ZT_RGB32 color;
};

Vertex between(const Vertex& a, const Vertex& b, double t) {
    return {lerp(a.object, b.object, t), lerp(a.color, b.color, t)};
}

/// a x + b y + c z + d of an object point: what is kept lies where it is 0 or more.
struct Plane {
    std::array<double, 4> coefficients;
    uint16_t outcode;  ///< What a point beyond it lies outside of.

    double at(const ZT_Point_D& p) const {
        return coefficients[0] * p.x + coefficients[1] * p.y + coefficients[2] * p.z + coefficients[3];
    }
};

/// The view of one rendition: its matrices and the planes that bound what it shows, all over object space.
class View {
public:
    explicit View(const ZT_Rendition& rendition) : m_window(rendition.object_to_projected().elements()) {
        const auto column = [](const ZT_Matrix_Elements<double>& m, int j) {
            return std::array{m[0][j], m[1][j], m[2][j], m[3][j]};
        };
        const auto combine = [](std::array<double, 4> a, double s, const std::array<double, 4>& b, double t,
                                uint16_t outcode) {
            for (int i = 0; i < 4; ++i)
                a[i] = a[i] * s + b[i] * t;
            return Plane{a, outcode};
        };
        const std::array x = column(m_window, 0);
        const std::array y = column(m_window, 1);
        const std::array z = column(m_window, 2);
        const std::array w = column(m_window, 3);

        using namespace ZT_Outcode;
        ZT_Camera camera = rendition.camera();
        camera.allocate();
        if (camera.is_perspective()) {
            // w, in eye distances along the line of sight, is at least the near factor.
            std::array in_front = column(rendition.projection_matrix().elements(), 3);
            in_front[3] -= camera.setup().near_factor;
            m_in_front = Plane{in_front, Near};
            m_planes.push_back(*m_in_front);
        }
        // A cutting plane cuts away the points where a x + b y + c z + d is above 0. It is given in world space, as
        // a driver loads it for its own drawing, so it is carried back through the modelling matrix: an object point
        // p lies at p M in the world, where the plane's value is p (M k) for its coefficients k as a column.
        const ZT_Matrix_Elements<double> modelling = rendition.modelling_matrix().elements();
        for (const ZT_Plane& cut : rendition.cutting_planes().planes()) {
            const std::array<double, 4> kept{-cut.a, -cut.b, -cut.c, -cut.d};
            std::array<double, 4> in_object{};
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j)
                    in_object[i] += modelling[i][j] * kept[j];
            }
            m_planes.push_back({in_object, Cut});
        }
        m_planes.push_back(combine(z, 1, w, 0, Near));         // depth >= 0
        m_planes.push_back(combine(w, kDeepest, z, -1, Far));  // depth <= the deepest

        // Faces are cut at the outer edges of the clip rectangle's pixels, so that its last row and column, whose
        // centres lie on its edges, are theirs; lines at the centres.
        const ZT_Int_Rectangle& clip = rendition.clip_rectangle();
        const auto sides = [&](double margin) {
            return std::array{
                combine(x, 1, w, -(clip.left - margin), Left), combine(w, clip.right + margin, x, -1, Right),
                combine(y, 1, w, -(clip.bottom - margin), Below), combine(w, clip.top + margin, y, -1, Above)};
        };
        m_face_planes = m_planes;
        const std::array at_centres = sides(0);
        const std::array at_edges = sides(0.5);
        m_planes.insert(m_planes.end(), at_centres.begin(), at_centres.end());
        m_face_planes.insert(m_face_planes.end(), at_edges.begin(), at_edges.end());
    }

    /// What bounds the lines that it shows, and what bounds the faces.
    std::span<const Plane> planes() const { return m_planes; }
    std::span<const Plane> face_planes() const { return m_face_planes; }

    /// Window pixels, y up, and the depth scaled to [0, 2^24) as z.
    ZT_Point device(const ZT_Point_D& p) const {
        const auto h = [&](int j) {
            return p.x * m_window[0][j] + p.y * m_window[1][j] + p.z * m_window[2][j] + m_window[3][j];
        };
        const double w = h(3);
        return {static_cast<float>(h(0) / w), static_cast<float>(h(1) / w),
                static_cast<float>(std::clamp(h(2) / w, 0.0, kDeepest))};
    }

    /// The homogeneous w of a point, before the division.
    double w(const ZT_Point_D& p) const {
        return p.x * m_window[0][3] + p.y * m_window[1][3] + p.z * m_window[2][3] + m_window[3][3];
    }

    /// What the point lies outside of; a point that is not finite lies outside everything. A point before the near
    /// plane has no place in the window, and lies outside nothing else.
    uint16_t outcode(const ZT_Point_D& p) const {
        if (m_in_front && !(m_in_front->at(p) >= 0))
            return ZT_Outcode::Near;
        uint16_t outcode = 0;
        for (const Plane& plane : m_planes) {
            if (!(plane.at(p) >= 0))
                outcode |= plane.outcode;
        }
        return outcode;
    }

private:
    ZT_Matrix_Elements<double> m_window;
    std::optional<Plane> m_in_front;
    std::vector<Plane> m_planes;
    std::vector<Plane> m_face_planes;
};

template <class Point>
int transform_and_clip(const ZT_Rendition& rendition, int count, const Point* points, ZT_Point* device, float* w,
                       uint16_t* outcodes) {
    const View view(rendition);
    uint16_t beyond_any = 0;
    uint16_t beyond_all = 0xFFFF;
    for (int i = 0; i < count; ++i) {
        const ZT_Point_D p = ZD_Widen(points[i]);
        device[i] = view.device(p);
        w[i] = static_cast<float>(view.w(p));
        outcodes[i] = view.outcode(p);
        beyond_any |= outcodes[i];
        beyond_all &= outcodes[i];
    }
    if (beyond_all != 0)
        return 0;
    return beyond_any == 0 ? count : -1;
}

bool is_finite(const ZT_Point_D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

/// What remains of a convex polygon on the kept side of every plane.
std::vector<Vertex> clip_polygon(std::vector<Vertex> polygon, std::span<const Plane> planes) {
    std::vector<Vertex> kept;
    for (const Plane& plane : planes) {
        kept.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Vertex& a = polygon[i];
            const Vertex& b = polygon[(i + 1) % polygon.size()];
            const double at_a = plane.at(a.object);
            const double at_b = plane.at(b.object);
            if (at_a >= 0)
                kept.push_back(a);
            if ((at_a >= 0) != (at_b >= 0))
                kept.push_back(between(a, b, at_a / (at_a - at_b)));
        }
        std::swap(polygon, kept);
        if (polygon.size() < 3)
            return {};
    }
    return polygon;
}

/// The part [from, to] of the segment that lies on the kept side of every plane; none when it all lies beyond one.
std::optional<std::pair<double, double>> clip_segment(const ZT_Point_D& a, const ZT_Point_D& b,
                                                      std::span<const Plane> planes) {
    double from = 0;
    double to = 1;
    for (const Plane& plane : planes) {
        const double at_a = plane.at(a);
        const double at_b = plane.at(b);
        if (at_a < 0 && at_b < 0)
            return std::nullopt;
        if (at_a < 0)
            from = std::max(from, at_a / (at_a - at_b));
        else if (at_b < 0)
            to = std::min(to, at_a / (at_a - at_b));
    }
    if (from > to)
        return std::nullopt;
    return std::pair(from, to);
}

/// How the pieces of a primitive are coloured.
enum class Coloring {
    Plain,      ///< The rendition's colour.
    PerPiece,   ///< Each face or segment its own colour.
    PerVertex,  ///< Blended from the colours of the points.
};

class Drawer {
public:
    Drawer(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, Coloring coloring)
        : m_renderer(renderer), m_rendition(rendition), m_view(rendition), m_coloring(coloring) {}

    /// A triangle; `color` is the face's own when the faces are coloured one by one.
    void triangle(const Vertex& a, const Vertex& b, const Vertex& c, ZT_RGB32 color) {
        if (!is_finite(a.object) || !is_finite(b.object) || !is_finite(c.object))
            return;
        const std::vector<Vertex> polygon = clip_polygon({a, b, c}, m_view.face_planes());
        if (polygon.empty())
            return;

        // A convex polygon as a strip: zig-zag from both ends.
        std::vector<ZT_Point> strip;
        std::vector<ZT_RGB32> colors;
        for (size_t front = 0, back = polygon.size(); front < back;) {
            const size_t placed = strip.size();
            const Vertex& next = placed < 2 || placed % 2 == 1 ? polygon[front++] : polygon[--back];
            strip.push_back(m_view.device(next.object));
            colors.push_back(next.color);
        }
        const int count = static_cast<int>(strip.size());
        switch (m_coloring) {
            case Coloring::Plain:
                return m_renderer.draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, m_rendition, count, strip.data());
            case Coloring::PerPiece:
                return m_renderer.draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, m_rendition, count,
                                       strip.data(), &color, true);
            case Coloring::PerVertex:
                return m_renderer.draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, m_rendition, count, strip.data(),
                                       colors.data());
        }
    }

    /// The next segment of a polyline; what is visible of consecutive segments is drawn as one line.
    void segment(const Vertex& a, const Vertex& b, ZT_RGB32 color) {
        const auto visible = is_finite(a.object) && is_finite(b.object)
                                 ? clip_segment(a.object, b.object, m_view.planes())
                                 : std::nullopt;
        if (!visible) {
            end_line();
            return;
        }
        const auto [from, to] = *visible;
        if (from > 0 || m_line.empty())
            start_line(between(a, b, from));
        const Vertex end = between(a, b, to);
        // Per piece, each point carries the colour of the segment that leaves it, and the last that of the one that
        // ends there; per vertex, its own.
        if (m_coloring == Coloring::PerPiece)
            m_line_colors.back() = color;
        m_line.push_back(m_view.device(end.object));
        m_line_colors.push_back(m_coloring == Coloring::PerVertex ? end.color : color);
        if (to < 1)
            end_line();
    }

    /// Where one polyline ends and the next begins.
    void end_line() {
        const int count = static_cast<int>(m_line.size());
        if (count >= 2) {
            switch (m_coloring) {
                case Coloring::Plain:
                    m_renderer.draw(ZT_Actions::Polyline<ZT_Space::kDC>, m_rendition, count, m_line.data());
                    break;
                case Coloring::PerPiece:
                    m_renderer.draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, m_rendition, count, m_line.data(),
                                    m_line_colors.data(), false);
                    break;
                case Coloring::PerVertex:
                    m_renderer.draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, m_rendition, count, m_line.data(),
                                    m_line_colors.data());
                    break;
            }
        }
        m_line.clear();
        m_line_colors.clear();
    }

private:
    void start_line(const Vertex& start) {
        end_line();
        m_line.push_back(m_view.device(start.object));
        m_line_colors.push_back(start.color);
    }

    ZT_Renderer_Data& m_renderer;
    const ZT_Rendition& m_rendition;
    View m_view;
    Coloring m_coloring;
    std::vector<ZT_Point> m_line;
    std::vector<ZT_RGB32> m_line_colors;
};

/// The points of a set in double precision, whichever precision it holds.
std::vector<ZT_Point_D> points_of(const ZT_Point_Set_Data& set) {
    std::vector<ZT_Point_D> points;
    for (const ZT_Point& p : set.points())
        points.push_back(ZD_Widen(p));
    for (const ZT_Point_D& p : set.points_d())
        points.push_back(p);
    return points;
}

/// Calls `piece` with the points and the index of every segment (`lead` 1) or triangle (`lead` 2) of a connectivity
/// list; a piece that names a point the set does not have is left out.
template <class Piece>
void for_each_piece(std::span<const int32_t> list, int lead, size_t point_count, const Piece& piece) {
    const auto index = [](int32_t raw) { return raw < 0 ? ~raw : raw; };
    size_t i = 0;
    while (i < list.size()) {
        std::array<int32_t, 3> window{};
        bool strip_ended = false;
        for (int k = 0; k < lead && i < list.size() && !strip_ended; ++k) {
            window[k] = index(list[i]);
            strip_ended = list[i++] < 0;
        }
        while (!strip_ended && i < list.size()) {
            const int32_t point = list[i++];
            const int32_t face = i < list.size() ? list[i++] : ~0;
            window[lead] = index(point);
            std::span<const int32_t> corners(window.data(), static_cast<size_t>(lead) + 1);
            if (std::ranges::all_of(corners, [&](int32_t p) { return static_cast<size_t>(p) < point_count; }))
                piece(corners, index(face));
            if (face < 0)
                return;
            strip_ended = point < 0;
            std::shift_left(window.begin(), window.begin() + lead + 1, 1);
        }
    }
}

/// The colours a set gives its pieces: per vertex when it has one colour a point, else per piece when it has those.
struct SetColors {
    Coloring coloring = Coloring::Plain;
    std::span<const ZT_RGB32> vertex;
    std::span<const ZT_RGB32> pieces;
};

SetColors colors_of(const ZT_Segment_Set_Data& set, uint32_t face_flags) {
    if (!(face_flags & ZT_Face_Flag::IgnoreVertexColors) &&
        set.vertex_colors().size() == static_cast<size_t>(set.point_count()))
        return {Coloring::PerVertex, set.vertex_colors(), {}};
    if (!(face_flags & ZT_Face_Flag::IgnoreFaceColors) && !set.segment_colors().empty())
        return {Coloring::PerPiece, {}, set.segment_colors()};
    return {};
}

/// The natural list of a set without one.
std::vector<int32_t> natural_list(int32_t point_count, int lead) {
    ZT_Segment_Set_Data scratch;
    scratch.set_points(std::vector<ZT_Point>(static_cast<size_t>(std::max(point_count, 0))));
    scratch.set_natural_connectivity(lead == 1 ? ZT_Connectivity_Kind::Polyline : ZT_Connectivity_Kind::Tristrip);
    const std::span<const int32_t> list = scratch.connectivity();
    return {list.begin(), list.end()};
}

void draw_strips(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_Segment_Set_Data& set, int lead) {
    const std::vector<ZT_Point_D> points = points_of(set);
    const SetColors colors = colors_of(set, rendition.face_flags());
    Drawer drawer(renderer, rendition, colors.coloring);
    const auto vertex = [&](int32_t point) {
        return Vertex{points[point], colors.vertex.empty() ? rendition.color() : colors.vertex[point]};
    };
    const auto piece_color = [&](int32_t piece) {
        return static_cast<size_t>(piece) < colors.pieces.size() ? colors.pieces[piece] : rendition.color();
    };

    std::vector<int32_t> natural;
    std::span<const int32_t> list = set.connectivity();
    if (list.empty()) {
        natural = natural_list(set.point_count(), lead);
        list = natural;
    }
    int32_t previous_end = -1;
    for_each_piece(list, lead, points.size(), [&](std::span<const int32_t> corners, int32_t piece) {
        if (lead == 2)
            return drawer.triangle(vertex(corners[0]), vertex(corners[1]), vertex(corners[2]), piece_color(piece));
        if (corners[0] != previous_end)
            drawer.end_line();
        drawer.segment(vertex(corners[0]), vertex(corners[1]), piece_color(piece));
        previous_end = corners[1];
    });
    drawer.end_line();
}

}  // namespace
}  // namespace zarvo

int ZD_Transform_And_Clip(const ZT_Rendition& rendition, int count, const ZT_Point* points, ZT_Point* device, float* w,
                          uint16_t* outcodes) {
    return zarvo::transform_and_clip(rendition, count, points, device, w, outcodes);
}

int ZD_Transform_And_Clip(const ZT_Rendition& rendition, int count, const ZT_Point_D* points, ZT_Point* device,
                          float* w, uint16_t* outcodes) {
    return zarvo::transform_and_clip(rendition, count, points, device, w, outcodes);
}

void ZD_Standard_Draw_3D_Polyline(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition,
                                  const ZT_Point_Set& polyline) {
    ZT_Routine_Observer::notify(__func__, rendition);
    if (!polyline)
        return;
    const std::vector<ZT_Point_D> points = zarvo::points_of(*polyline);
    zarvo::Drawer drawer(renderer, rendition, zarvo::Coloring::Plain);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        drawer.segment({points[i], rendition.color()}, {points[i + 1], rendition.color()}, rendition.color());
    drawer.end_line();
}

void ZD_Standard_Draw_3D_Polytriangle(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition,
                                      const ZT_Point_Set& polytriangle) {
    ZT_Routine_Observer::notify(__func__, rendition);
    if (!polytriangle)
        return;
    const std::vector<ZT_Point_D> points = zarvo::points_of(*polytriangle);
    zarvo::Drawer drawer(renderer, rendition, zarvo::Coloring::Plain);
    for (size_t i = 0; i + 2 < points.size(); ++i)
        drawer.triangle({points[i], rendition.color()}, {points[i + 1], rendition.color()},
                        {points[i + 2], rendition.color()}, rendition.color());
}

void ZD_Standard_Draw_3D_Linestrip(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition,
                                   const ZT_Linestrip& strip) {
    ZT_Routine_Observer::notify(__func__, rendition);
    if (strip)
        zarvo::draw_strips(renderer, rendition, *strip, 1);
}

void ZD_Standard_Draw_3D_Tristrip(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_Tristrip& strip) {
    ZT_Routine_Observer::notify(__func__, rendition);
    if (strip)
        zarvo::draw_strips(renderer, rendition, *strip, 2);
}

void ZD_Standard_Draw_3D_Shell(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_Shell& shell) {
    ZT_Routine_Observer::notify(__func__, rendition);
    if (!shell)
        return;
    const ZT_Complex_Segment_Set_Data& data = *shell;
    const std::vector<ZT_Point_D> points = zarvo::points_of(data);
    const std::span<const int32_t> corners = data.connectivity();
    const std::span<const int32_t> color_list = data.corner_list(ZT_Corner_List::Color);
    const std::span<const int32_t> face_color_list = data.corner_list(ZT_Corner_List::FaceColor);
    const std::span<const ZT_RGB32> vertex_colors = data.vertex_colors();
    const std::span<const ZT_RGB32> face_colors = data.segment_colors();

    const auto vertex_color = [&](size_t corner) -> std::optional<ZT_RGB32> {
        const size_t index = color_list.empty() ? static_cast<size_t>(corners[corner]) : color_list[corner];
        return (color_list.empty() ? vertex_colors.size() == points.size() : true) && index < vertex_colors.size()
                   ? std::optional(vertex_colors[index])
                   : std::nullopt;
    };
    // Without a list by corner, each face (run) takes the colour given for it.
    const auto face_color = [&](size_t corner, size_t run) -> std::optional<ZT_RGB32> {
        const bool listed = !face_color_list.empty();
        const size_t index = listed ? static_cast<size_t>(face_color_list[corner]) : run;
        if (index >= face_colors.size() || (!listed && face_colors.size() < data.polygon_sizes().size()))
            return std::nullopt;
        return face_colors[index];
    };
    const uint32_t flags = rendition.face_flags();
    const bool per_vertex =
        !(flags & ZT_Face_Flag::IgnoreVertexColors) && !corners.empty() && vertex_color(0).has_value();
    const bool per_face =
        !per_vertex && !(flags & ZT_Face_Flag::IgnoreFaceColors) && !corners.empty() && face_color(0, 0).has_value();
    zarvo::Drawer drawer(renderer, rendition,
                         per_vertex ? zarvo::Coloring::PerVertex
                         : per_face ? zarvo::Coloring::PerPiece
                                    : zarvo::Coloring::Plain);

    size_t first = 0;
    size_t run = 0;
    for (const int32_t size : data.polygon_sizes()) {
        for (size_t corner = first; corner + 2 < first + static_cast<size_t>(size); ++corner) {
            std::array<zarvo::Vertex, 3> triangle;
            bool named = true;
            for (size_t k = 0; k < 3; ++k) {
                const size_t point = static_cast<size_t>(corners[corner + k]);
                named = named && point < points.size();
                if (named)
                    triangle[k] = {points[point], vertex_color(corner + k).value_or(rendition.color())};
            }
            if (named)
                drawer.triangle(triangle[0], triangle[1], triangle[2],
                                face_color(corner + 2, run).value_or(rendition.color()));
        }
        first += static_cast<size_t>(size);
        ++run;
    }
}
