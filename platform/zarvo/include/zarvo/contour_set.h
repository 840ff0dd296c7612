#pragma once

#include <zarvo/counted.h>
#include <zarvo/values.h>

#include <vector>

using ZT_Contour = std::vector<ZT_Point>;

using ZT_Triangle_Callback = void (*)(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* context);

/// A region bounded by closed contours. A point is inside when an odd number of contours surround it, so a contour
/// within another is a hole, whichever way either runs.
struct ZT_Contour_Set_Data final : ZT_Copyable<ZT_Contour_Set_Data> {
    std::vector<ZT_Contour> contours;

    /// Hands over triangles that cover the region without gap or overlap; all arrive before this returns.
    ZARVO_API void triangulate(ZT_Triangle_Callback callback, void* context) const;
};

class ZT_Contour_Set : public ZT_SharedAttribute<ZT_Contour_Set_Data> {
public:
    constexpr ZT_Contour_Set() = default;
    ZARVO_API explicit ZT_Contour_Set(std::vector<ZT_Contour> contours);
};
