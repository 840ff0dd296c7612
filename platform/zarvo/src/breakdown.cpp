#include "breakdown.h"

#include <zarvo/device.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zarvo {
namespace {

template <class T>
T narrow(double value) {
    if constexpr (std::is_integral_v<T>) {
        using Limits = std::numeric_limits<T>;
        return std::isnan(value)
                   ? 0
                   : static_cast<T>(std::clamp<double>(std::floor(value + 0.5), Limits::min(), Limits::max()));
    } else {
        return static_cast<T>(value);
    }
}

template <ZT_Space S>
ZT_Point_Of<S> narrow(const ZT_Point_D& p) {
    using T = typename ZT_Point_Of<S>::Coordinate;
    return {narrow<T>(p.x), narrow<T>(p.y), narrow<T>(p.z)};
}

template <ZT_Space S>
std::vector<ZT_Point_Of<S>> narrow(Points points) {
    std::vector<ZT_Point_Of<S>> result(points.size());
    std::ranges::transform(points, result.begin(), [](const ZT_Point_D& p) { return narrow<S>(p); });
    return result;
}

/// Calls `body` with the space as its template argument.
template <class Body>
void in_space(ZT_Space space, const Body& body) {
    switch (space) {
        case ZT_Space::k2D: return body.template operator()<ZT_Space::k2D>();
        case ZT_Space::kDC: return body.template operator()<ZT_Space::kDC>();
        case ZT_Space::k2DI: return body.template operator()<ZT_Space::k2DI>();
        case ZT_Space::kDCI: return body.template operator()<ZT_Space::kDCI>();
        case ZT_Space::k2DD: return body.template operator()<ZT_Space::k2DD>();
    }
}

/// The pixels into which a driver may map what it is handed in pixels, each way: the rectangles of the window, of its
/// sub-rectangle and of the view, and a box of each of their sizes and of the window's from the origin, since a
/// driver may draw a sub-rectangle or a view from its own corner. Nothing beyond them is drawn, whatever the clip
/// rectangle says.
Box reach_of_window(const ZT_Renderer_Data& renderer, const ZT_Rendition& rendition) {
    Box reach{0, 0, 0, 0};
    const auto take = [&reach](double left, double right, double bottom, double top) {
        if (left > right || bottom > top)
            return;
        reach = {std::min(reach.left, left), std::max(reach.right, right), std::min(reach.bottom, bottom),
                 std::max(reach.top, top)};
    };
    for (const ZT_Int_Rectangle& r :
         {rendition.window_rectangle(), rendition.window_sub_rectangle(), rendition.view_rectangle()}) {
        take(r.left, r.right, r.bottom, r.top);
        take(0, double(r.right) - r.left, 0, double(r.top) - r.bottom);
    }
    for (const ZT_Int_XY size :
         {renderer.current_renderer_options().window_size(), renderer.offered_renderer_options().window_size()})
        take(0, double(size.x) - 1, 0, double(size.y) - 1);
    // Pixel centres are integers, and a driver may place a pixel's piece up to a pixel from them.
    constexpr double kPixelReach = 1;
    return {reach.left - kPixelReach, reach.right + kPixelReach, reach.bottom - kPixelReach, reach.top + kPixelReach};
}

}  // namespace

void Canvas::dot(const ZT_Rendition& rendition, const ZT_Point_D& point) const {
    in_space(m_space, [&]<ZT_Space S> {
        constexpr ZT_Space kWithDots = S == ZT_Space::k2DD ? ZT_Space::k2D : S;
        m_renderer.draw(ZT_Actions::Dot<kWithDots>, rendition, narrow<kWithDots>(point), nullptr);
    });
}

void Canvas::polyline(const ZT_Rendition& rendition, Points points) const {
    in_space(m_space, [&]<ZT_Space S> {
        m_renderer.draw(ZT_Actions::Polyline<S>, rendition, static_cast<int>(points.size()), narrow<S>(points).data());
    });
}

void Canvas::strip(const ZT_Rendition& rendition, Points points) const {
    in_space(m_space, [&]<ZT_Space S> {
        m_renderer.draw(ZT_Actions::Polytriangle<S>, rendition, static_cast<int>(points.size()),
                        narrow<S>(points).data());
    });
}

void Canvas::gouraud_strip(const ZT_Rendition& rendition, Points points, Colors colors) const {
    in_space(m_space, [&]<ZT_Space S> {
        m_renderer.draw(ZT_Actions::GouraudPolytriangle<S>, rendition, static_cast<int>(points.size()),
                        narrow<S>(points).data(), colors.data());
    });
}

std::optional<Box> Canvas::visible_box(const ZT_Rendition& rendition, double margin) const {
    const ZT_Int_Rectangle& clip = rendition.clip_rectangle();
    // A clip rectangle far larger than the window, as a hostile host may set, would otherwise make a round cap of a
    // huge line as costly as if all of it showed, and hand the driver pieces whose corners lie billions of pixels
    // out, which the rasteriser cuts less exactly than pieces near the window.
    const Box reach = reach_of_window(m_renderer, rendition);
    const Box pixels{
        std::max<double>(clip.left, reach.left) - margin, std::min<double>(clip.right, reach.right) + margin,
        std::max<double>(clip.bottom, reach.bottom) - margin, std::min<double>(clip.top, reach.top) + margin};
    if (!rendition.integer_coordinates())
        return pixels;

    const std::optional<ZT_Logical_Mapping>& mapping = m_renderer.current_renderer_options().logical_mapping();
    if (!mapping)
        return std::nullopt;
    // Each axis maps the logical rectangle's span onto the mapped one's; one of no size says nothing.
    const auto logical = [](double pixel, double logical_low, double logical_high, double mapped_low,
                            double mapped_high) {
        return logical_low + (pixel - mapped_low) * (logical_high - logical_low) / (mapped_high - mapped_low);
    };
    const ZT_Int_Rectangle& from = mapping->logical;
    const ZT_Int_Rectangle& to = mapping->mapped;
    if (from.left == from.right || from.bottom == from.top || to.left == to.right || to.bottom == to.top)
        return std::nullopt;
    const double x0 = logical(pixels.left, from.left, from.right, to.left, to.right);
    const double x1 = logical(pixels.right, from.left, from.right, to.left, to.right);
    const double y0 = logical(pixels.bottom, from.bottom, from.top, to.bottom, to.top);
    const double y1 = logical(pixels.top, from.bottom, from.top, to.bottom, to.top);
    return Box{std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
}

std::optional<ZT_Vector_D> Canvas::units_per_pixel(const ZT_Rendition& rendition) const {
    if (!rendition.integer_coordinates())
        return ZT_Vector_D{1, 1, 1};
    const std::optional<ZT_Logical_Mapping>& mapping = m_renderer.current_renderer_options().logical_mapping();
    if (!mapping)
        return std::nullopt;
    const ZT_Int_Rectangle& from = mapping->logical;
    const ZT_Int_Rectangle& to = mapping->mapped;
    if (from.left == from.right || from.bottom == from.top || to.left == to.right || to.bottom == to.top)
        return std::nullopt;
    const auto ratio = [](double logical_low, double logical_high, double mapped_low, double mapped_high) {
        return std::abs((logical_high - logical_low) / (mapped_high - mapped_low));
    };
    return ZT_Vector_D{ratio(from.left, from.right, to.left, to.right), ratio(from.bottom, from.top, to.bottom, to.top),
                       1};
}

Canvas Canvas::fine(const ZT_Rendition& rendition) const {
    if (rendition.integer_coordinates())
        return *this;
    switch (m_space) {
        case ZT_Space::k2DI: return {m_renderer, ZT_Space::k2D};
        case ZT_Space::kDCI: return {m_renderer, ZT_Space::kDC};
        default: return *this;
    }
}

namespace {

/// Pixels along x and y together beyond which a segment is halved before it is cut: a fraction along a segment rounds
/// to some 10^-16 of its length, which at this length is below a millionth of a pixel. Cut whole, a segment between
/// ends 10^19 pixels off would be cut thousands of pixels from where it crosses the box's edge, and off its own line.
constexpr double kLongestCut = 0x1p32;

}  // namespace

std::optional<Box_Piece> piece_in_box(const Box& box, const ZT_Point_D& a, const ZT_Point_D& b) {
    const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) &&
                        std::isfinite(b.y) && std::isfinite(b.z);
    if (!finite)
        return std::nullopt;
    const bool beyond_one_side = (a.x < box.left && b.x < box.left) || (a.x > box.right && b.x > box.right) ||
                                 (a.y < box.bottom && b.y < box.bottom) || (a.y > box.top && b.y > box.top);
    if (beyond_one_side)
        return std::nullopt;

    if (std::abs(b.x - a.x) + std::abs(b.y - a.y) > kLongestCut) {
        // Halved coordinate by coordinate, which no finite coordinates overflow. The box is convex, so the pieces of
        // both halves meet at the middle.
        const ZT_Point_D middle{0.5 * a.x + 0.5 * b.x, 0.5 * a.y + 0.5 * b.y, 0.5 * a.z + 0.5 * b.z};
        const std::optional<Box_Piece> first = piece_in_box(box, a, middle);
        const std::optional<Box_Piece> second = piece_in_box(box, middle, b);
        if (first && second)
            return Box_Piece{first->start, second->end, 0.5 * first->from, 0.5 + 0.5 * second->to};
        if (first)
            return Box_Piece{first->start, first->end, 0.5 * first->from, 0.5 * first->to};
        if (second)
            return Box_Piece{second->start, second->end, 0.5 + 0.5 * second->from, 0.5 + 0.5 * second->to};
        return std::nullopt;
    }

    // Liang and Barsky's cut: each edge as (p, q), the segment crossing it inwards where p < 0, a lying inside it by q.
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double from = 0;
    double to = 1;
    const std::pair<double, double> edges[] = {
        {-dx, a.x - box.left}, {dx, box.right - a.x}, {-dy, a.y - box.bottom}, {dy, box.top - a.y}};
    for (const auto& [p, q] : edges) {
        if (p == 0) {
            if (q < 0)
                return std::nullopt;
            continue;
        }
        if (p < 0)
            from = std::max(from, q / p);
        else
            to = std::min(to, q / p);
    }
    // A segment that only touches the box has no piece in it; one of no length in the box is a piece of its own.
    if (!(from < to))
        return std::nullopt;
    const auto at = [&](double t) { return ZT_Point_D{a.x + t * dx, a.y + t * dy, a.z + t * (b.z - a.z)}; };
    return Box_Piece{from == 0 ? a : at(from), to == 1 ? b : at(to), from, to};
}

ZT_RGB32 lerp(ZT_RGB32 a, ZT_RGB32 b, double t) {
    const auto channel = [t](double from, double to) { return narrow<uint8_t>(std::lerp(from, to, t)); };
    return {channel(a.b, b.b), channel(a.g, b.g), channel(a.r, b.r), channel(a.a, b.a)};
}

int blend_steps(ZT_RGB32 a, ZT_RGB32 b, double length) {
    const int colors = std::max({std::abs(a.b - b.b), std::abs(a.g - b.g), std::abs(a.r - b.r), std::abs(a.a - b.a)});
    return std::max(1, std::min(colors, narrow<int>(length)));
}

ZT_Rendition recolored(ZT_Rendition rendition, const ZT_RGB32* color) {
    if (color)
        rendition.set_color(*color);
    return rendition;
}

void take_list_color(ZT_Rendition& piece, ZT_RGB32 color, const ZT_Rendition& primitive) {
    piece.set_color(color);
    piece.set_transparency(primitive.transparency() || !color.is_opaque());
}

}  // namespace zarvo
