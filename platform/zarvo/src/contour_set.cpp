/// Contour sets are cut into pieces as the tessellator sees them: in a plane of two coordinate axes. Contours in
/// another plane are seen along the axis nearest to its normal, so that the pieces' corners can be put back on the
/// contours' edges in space.

#include <zarvo/contour_set.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "tessellation.h"

namespace zarvo {
namespace {

/// The axis that a view along `direction` drops: 0 for x, 1 for y, 2 for z. z wins ties, and a direction of no
/// length.
int dropped_axis(const ZT_Vector_D& direction) {
    const double x = std::abs(direction.x);
    const double y = std::abs(direction.y);
    const double z = std::abs(direction.z);
    if (z >= x && z >= y)
        return 2;
    return x >= y ? 0 : 1;
}

/// Newell's normal of the contours: its length is twice their area as seen along it.
ZT_Vector_D normal_of(const std::vector<ZT_Contour>& contours) {
    ZT_Vector_D normal;
    for (const ZT_Contour& contour : contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
            const ZT_Point_D a = ZD_Widen(contour[i]);
            const ZT_Point_D b = ZD_Widen(contour[(i + 1) % contour.size()]);
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
        }
    }
    return normal;
}

/// The contours as the view along `axis` sees them, with the dropped coordinate kept as their depth.
ZT_Point seen_along(int axis, const ZT_Point& p) {
    switch (axis) {
        case 0: return {p.y, p.z, p.x};
        case 1: return {p.z, p.x, p.y};
        default: return p;
    }
}

/// Calls `sink` with the pieces of `data`'s region, their corners back in the contours' own space.
void cut(const ZT_Contour_Set_Data& data, const std::function<void(std::span<const ZT_Point>)>& sink) {
    const ZT_Vector_D direction =
        data.forced_projection
            ? ZT_Vector_D{data.forced_projection->x, data.forced_projection->y, data.forced_projection->z}
            : normal_of(data.contours);
    const int axis = dropped_axis(direction);

    std::vector<ZT_Contour> seen = data.contours;
    std::vector<ZT_Point> vertices;
    for (ZT_Contour& contour : seen) {
        vertices.insert(vertices.end(), contour.begin(), contour.end());
        for (ZT_Point& point : contour)
            point = seen_along(axis, point);
    }
    const std::vector<std::span<const ZT_Point>> outlines(seen.begin(), seen.end());

    tessellate(outlines, [&](std::span<const Corner> corners) {
        std::array<ZT_Point, 4> points;
        for (size_t i = 0; i < corners.size(); ++i) {
            const Corner& corner = corners[i];
            if (axis == 2) {
                points[i] = corner.point;
            } else {
                const ZT_Point& from = vertices[corner.from];
                const ZT_Point& to = vertices[corner.to];
                const auto along = [&](float a, float b) {
                    return static_cast<float>(std::lerp(a, b, corner.fraction));
                };
                points[i] = {along(from.x, to.x), along(from.y, to.y), along(from.z, to.z)};
            }
        }
        sink(std::span(points).first(corners.size()));
    });
}

/// A trapezoid's corners come in strip order: both lower ones, then both upper ones.
std::vector<ZT_Point> in_order_round(std::span<const ZT_Point> strip) {
    std::vector<ZT_Point> outline(strip.begin(), strip.end());
    if (outline.size() == 4)
        std::swap(outline[2], outline[3]);
    return outline;
}

}  // namespace
}  // namespace zarvo

ZT_Contour_Set::ZT_Contour_Set(std::vector<ZT_Contour> contours) : ZT_SharedAttribute(new ZT_Contour_Set_Data) {
    Detach().contours = std::move(contours);
}

ZT_Contour_Set::ZT_Contour_Set(int count, const ZT_Point* points)
    : ZT_Contour_Set(std::vector<ZT_Contour>{ZT_Contour(points, points + std::max(count, 0))}) {}

void ZT_Contour_Set_Data::triangulate(ZT_Triangle_Callback callback, void* context) const {
    zarvo::cut(*this, [&](std::span<const ZT_Point> strip) {
        for (size_t i = 2; i < strip.size(); ++i)
            callback(strip[i - 2], strip[i - 1], strip[i], context);
    });
}

void ZT_Contour_Set_Data::polygonize(ZT_Polygon_Callback callback, void* context) const {
    zarvo::cut(*this, [&](std::span<const ZT_Point> strip) {
        const std::vector<ZT_Point> outline = zarvo::in_order_round(strip);
        callback(static_cast<int>(outline.size()), outline.data(), context);
    });
}

void ZT_Contour_Set_Data::force_projection(const ZT_Vector& direction) {
    forced_projection = direction;
}

ZT_Contour_Set ZT_Contour_Set_Data::process(ZT_Contour_Operation operation, const ZT_Contour_Set_Data& other) const {
    if (operation != ZT_Contour_Operation::Intersection)
        return {};

    constexpr uint32_t kThis = 1;
    constexpr uint32_t kOther = 2;
    std::vector<std::span<const ZT_Point>> outlines(contours.begin(), contours.end());
    std::vector<uint32_t> regions(outlines.size(), kThis);
    outlines.insert(outlines.end(), other.contours.begin(), other.contours.end());
    regions.resize(outlines.size(), kOther);

    std::vector<ZT_Contour> pieces;
    zarvo::tessellate(
        outlines, regions, [](uint32_t surrounding) { return surrounding == (kThis | kOther); },
        [&](std::span<const zarvo::Corner> corners) {
            std::vector<ZT_Point> strip;
            for (const zarvo::Corner& corner : corners)
                strip.push_back(corner.point);
            pieces.push_back(zarvo::in_order_round(strip));
        });
    return pieces.empty() ? ZT_Contour_Set() : ZT_Contour_Set(std::move(pieces));
}
