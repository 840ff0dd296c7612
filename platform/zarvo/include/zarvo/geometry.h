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

/// The sides of a rectangle that a point lies beyond. A coordinate that is not a number lies beyond both sides.
namespace ZT_Outcode {
inline constexpr uint16_t Left = 1;
inline constexpr uint16_t Right = 2;
inline constexpr uint16_t Below = 4;
inline constexpr uint16_t Above = 8;
/// Of a point taken through a view: before the near plane or behind the eye, so that its window position means
/// nothing; or nearer than the depth range begins.
inline constexpr uint16_t Near = 16;
/// Beyond the depth range.
inline constexpr uint16_t Far = 32;
/// On the side that a cutting plane of the rendition cuts away.
inline constexpr uint16_t Cut = 64;
}  // namespace ZT_Outcode

/// Fills one outcode a point. Returns `count` when every point is inside, 0 when all lie beyond one side, so that
/// nothing drawn through them can be seen (and for no points), and -1 otherwise.
ZARVO_API int ZD_Clip(const ZT_Int_Rectangle& rectangle, int count, const ZT_DCI_Point* points, uint16_t* outcodes);
ZARVO_API int ZD_Clip(const ZT_Int_Rectangle& rectangle, int count, const ZT_Point* points, uint16_t* outcodes);
ZARVO_API int ZD_Clip(const ZT_Int_Rectangle& rectangle, int count, const ZT_Point_D* points, uint16_t* outcodes);

class ZT_Rendition;

/// Takes points of the rendition's object space to the window as its view sees them: x and y in pixels, y up, and
/// the depth times 2^24 as z. `w` receives each point's homogeneous w: for a perspective camera its distance from the
/// eye along the line of sight, in eye distances; 1 for an orthographic one. The outcodes tell the sides of the clip
/// rectangle that a point lies beyond, Near or Far for the depth, and Cut for a point that a cutting plane cuts away.
/// Returns `count` when every point is inside, 0 when all share a reason to be invisible (and for no points), and -1
/// otherwise.
ZARVO_API int ZD_Transform_And_Clip(const ZT_Rendition& rendition, int count, const ZT_Point* points, ZT_Point* device,
                                    float* w, uint16_t* outcodes);
ZARVO_API int ZD_Transform_And_Clip(const ZT_Rendition& rendition, int count, const ZT_Point_D* points,
                                    ZT_Point* device, float* w, uint16_t* outcodes);

/// The angle in [0, pi] whose cosine is `cosine`, taken into [-1, 1] first, so that a cosine that rounding has pushed
/// a hair past either end still has its angle. What is not a number gives 0.
ZARVO_API float ZD_ACos(float cosine);

/// Moves every edge of a closed outline `amount` pixels inwards, in place, so that a line of twice that weight drawn
/// along the result lies inside the outline; the corners move along their bisectors. The outline runs either way
/// round; its last point is not a repeat of its first. Repeated points keep together. An outline without area, or
/// with a coordinate that is not finite, stays as it is.
ZARVO_API void ZD_Shrink_DC_Polygon(int count, ZT_Point* points, int amount);

/// `count` points of an ellipse, evenly spaced in angle from `start` to `end`, both included.
ZARVO_API void ZD_Generate_Elliptical_Points(const ZT_Point_D& center, const ZT_Point_D& radii, double start,
                                             double end, double rotation, int count, ZT_Point_D* points);
