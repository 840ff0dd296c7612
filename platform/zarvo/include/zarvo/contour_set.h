#pragma once

#include <zarvo/counted.h>
#include <zarvo/values.h>

#include <optional>
#include <vector>

using ZT_Contour = std::vector<ZT_Point>;

using ZT_Triangle_Callback = void (*)(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* context);
/// `points` holds one convex polygon, its corners in order round it.
using ZT_Polygon_Callback = void (*)(int count, const ZT_Point* points, void* context);

/// What process() makes of two regions.
enum class ZT_Contour_Operation : int32_t {
    Intersection = 0,  ///< What lies inside both.
};

class ZT_Contour_Set;

/// A region bounded by closed contours. A point is inside when an odd number of contours surround it, so a contour
/// within another is a hole, whichever way either runs.
///
/// The contours may lie in any plane. They are seen along their projection, the coordinate axis nearest to the
/// direction that force_projection() last gave or, without one, to the normal of the contours' own plane (z for flat
/// contours). Pieces are cut as that view shows the region, and their corners lie on the contours' edges in space.
struct ZT_Contour_Set_Data final : ZT_Copyable<ZT_Contour_Set_Data> {
    std::vector<ZT_Contour> contours;
    std::optional<ZT_Vector> forced_projection;

    int count() const { return static_cast<int>(contours.size()); }

    /// Hands over triangles that cover the region without gap or overlap; all arrive before this returns.
    ZARVO_API void triangulate(ZT_Triangle_Callback callback, void* context) const;

    /// Hands over convex polygons that cover the region without gap or overlap.
    ZARVO_API void polygonize(ZT_Polygon_Callback callback, void* context) const;

    /// Sees the contours along `direction` from now on, whatever their own plane. The caller stamps the data first.
    ZARVO_API void force_projection(const ZT_Vector& direction);

    /// The region that `operation` makes of this one and `other`, both seen along z, as convex contours; an empty
    /// handle when nothing remains.
    ZARVO_API ZT_Contour_Set process(ZT_Contour_Operation operation, const ZT_Contour_Set_Data& other) const;
};

class ZT_Contour_Set : public ZT_SharedAttribute<ZT_Contour_Set_Data> {
public:
    constexpr ZT_Contour_Set() = default;
    ZARVO_API explicit ZT_Contour_Set(std::vector<ZT_Contour> contours);
    /// One contour of `count` points.
    ZARVO_API ZT_Contour_Set(int count, const ZT_Point* points);
};
