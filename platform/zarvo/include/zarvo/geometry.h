/// Geometry services. All work on x and y.
#pragma once

#include <zarvo/export.h>
#include <zarvo/values.h>

enum class ZT_Polygon_Kind : int32_t {
    Convex = 0,
    Concave = 1,     ///< Turns both ways, or goes round more than once.
    Degenerate = 2,  ///< Fewer than three corners, all on one line, or not finite.
};

struct ZT_Polygon_Rank {
    ZT_Polygon_Kind kind = ZT_Polygon_Kind::Degenerate;
};

/// Repeated points, a last point equal to the first and points on a straight edge make no difference.
ZARVO_API ZT_Polygon_Rank ZD_Rank_Polygon(int count, const ZT_Point* points);

/// The sides of a rectangle that a point lies beyond.
namespace ZT_Outcode {
inline constexpr uint8_t Left = 1;
inline constexpr uint8_t Right = 2;
inline constexpr uint8_t Below = 4;
inline constexpr uint8_t Above = 8;
}  // namespace ZT_Outcode

/// Fills one outcode a point. Returns `count` when every point is inside, 0 when all lie beyond one side, so that
/// nothing drawn through them can be seen, and -1 otherwise.
ZARVO_API int ZD_Clip(const ZT_Int_Rectangle& rectangle, int count, const ZT_Point* points, uint8_t* outcodes);

/// `count` points of an ellipse, evenly spaced in angle from `start` to `end`, both included.
ZARVO_API void ZD_Generate_Elliptical_Points(const ZT_Point_D& center, const ZT_Point_D& radii, double start,
                                             double end, double rotation, int count, ZT_Point_D* points);
