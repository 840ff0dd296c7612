// The edges of host triangle strips drawn with the edge flag of their faces.
//
// Two ways, chosen per strip:
//  - outlines: each triangle as a closed 3D polyline a, b, c, a through the host's standard routine, which clips it.
//    Taken when the rendition has cutting planes, or when a perspective camera has some point of the strip at or
//    before its near plane, where window positions mean nothing.
//  - screen edges: the points taken to the window once each, and every edge drawn as a quad of the half width laid on
//    the side away from its triangle, with corner pieces closing the gaps where two edge quads meet:
//
//        qa + o ------------ qb + o        o = s * h / |d| * (-d.y, d.x),  d = qb - qa (x and y)
//          |                   |           s = +1 when (b - a) x (c - a) < 0 on the screen, else -1
//         qa ---------------- qb           no quad, and a zero offset, when |d|^2 <= 0.001
//
//    A corner at vertex V between offsets o1 and o2 is V, V + o1, V + o2: one triangle when o1 . o2 is above the
//    corner threshold, else with a fourth point h along the bisector, V + h (o1 + o2) / |o1 + o2|. None at a vertex
//    outside the window, where the offsets round to the same pixel, or where they cancel.
//    With face normals only the outline of each strip is drawn, and the edges between triangles where the surface
//    folds (normals whose dot product lies strictly within +-0.99); with the culling flag, only the outlines of the
//    runs of triangles that face the viewer.
//    A piece keeps the window depth of the points it starts from, but for a crease's band and its corners, which lie
//    on the face before the fold and take that face's depths. The driver draws every piece a little toward the viewer,
//    by a few depth steps and by the slope of the piece, so that the face under it does not hide it.
#pragma once

#include <zarvo/device.h>
#include <zarvo/geometry3d.h>
#include <zarvo/rendition.h>

#include <cstdint>
#include <span>

namespace Brivant::Graphics {

/// How a strip's edges are drawn, and where the pieces go.
struct StripEdgeParams {
    /// Called before the pieces of a triangle or an edge group, with the most pieces they can make: 12, 10, 6 or 4.
    using BeginCallback = void (*)(ZT_Renderer_Data* object, int countHint);
    /// Takes each piece: a quad of 4 points, or a corner of 3 or 4, in triangle-strip order.
    using PolygonCallback = void (*)(ZT_Renderer_Data* object, int count, const ZT_Point* points,
                                     const ZT_RGB32* color);

    /// The first argument of both callbacks, and the renderer of the outlines.
    ZT_Renderer_Data* object = nullptr;
    const ZT_Rendition* rendition = nullptr;
    ZT_RGB32 color;
    /// Half the line weight, in pixels: the width of every edge quad and the reach of every corner.
    float halfWidth = 0.5f;
    /// Two offsets whose dot product lies above it meet in a triangle, otherwise in a four-point piece.
    float cornerThreshold = 0;
    BeginCallback begin = nullptr;
    PolygonCallback polygon = nullptr;
};

/// Squared screen length at or below which an edge has no quad.
inline constexpr float kDegenerateEdge = 0.001f;
/// Two neighbouring faces meet in a crease when the dot product of their normals lies strictly between these.
inline constexpr float kCreaseDot = 0.99f;
/// A face whose normal, through the adjoint of the object-to-projected matrix, gives more than this faces the viewer.
inline constexpr float kFacingViewer = 1e-6f;

/// Chooses the way and draws the strip's edges. Makes the strip's connectivity, and for screen edges its face normals,
/// when it has none, taking write access to it first.
void DrawStripEdges(const StripEdgeParams& params, ZT_Tristrip& strip);

/// Whether some point of the strip has a homogeneous w at or below `limit` through `matrix` (row vectors, so the
/// fourth column): in single precision when the matrix and the points are, else in double.
bool AnyPointNearCamera(const ZT_Matrix& matrix, const ZT_Segment_Set_Data& strip, float limit);

/// The rendition's object-to-projected matrix.
const ZT_Matrix& GetObjectToProjected(const ZT_Rendition& rendition);

// The routines of each way. T is ZT_Point or ZT_Point_D. A list whose indices reach past the points or the normals
// draws nothing.

template <class T>
void DrawTriangleOutlines(const StripEdgeParams& params, std::span<const int32_t> connectivity,
                          std::span<const T> points);
/// Generates the face normals when the strip has none, and draws nothing when it cannot.
template <class T>
void DrawTriangleOutlinesCulled(const StripEdgeParams& params, ZT_Tristrip& strip,
                                std::span<const int32_t> connectivity, std::span<const T> points);
template <class T>
void DrawTriangleScreenEdges(const StripEdgeParams& params, std::span<const int32_t> connectivity,
                             std::span<const T> points);
template <class T>
void DrawStripScreenEdges(const StripEdgeParams& params, std::span<const int32_t> connectivity,
                          std::span<const ZT_Vector> normals, std::span<const T> points);
template <class T>
void DrawStripScreenEdgesCulled(const StripEdgeParams& params, std::span<const int32_t> connectivity,
                                std::span<const ZT_Vector> normals, std::span<const T> points);

}  // namespace Brivant::Graphics
