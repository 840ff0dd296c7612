/*
 * Draws triangle strips in the rendition's colour, in one given colour or in a colour per vertex,
 * and convex polygons as such strips. Each strip has a building form, which takes the primitive's
 * depth and hands the vertices to the level's builder, and a drawing form, which syncs the draw
 * mode first. A caller of a building form must have seen to that mode itself. Nothing here flushes
 * the device. Polygons that a strip cannot stand for go to the host's standard routine.
 */
#include <zarvo/geometry.h>
#include <zarvo/standard_draw.h>

#include "actions2d/action_frame.h"
#include "actions2d/draw_actions.h"
#include "actions2d/far_logical_strips.h"
#include "actions2d/strip_order.h"
#include "hq2d/basic_builders.h"
#include "hq2d/builders.h"

namespace Brivant::Graphics {

template <class Level, class Point>
void BuildPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points) {
    const float depth = BeginPrimitive<Level>(device, rendition);
    // The builder must use `drawn` and `at` together, not the outer `rendition` and `points`: a
    // logical strip that the view maps far beyond the window is written in pixels, so the point
    // type can change too, hence the generic lambda.
    BuildNearOrInPixels(device, rendition, count, points, [&](const ZT_Rendition& drawn, const auto* at) {
        if constexpr (kIsBasic<Level>)
            HQ2D::HQBasicPolytriangle(device, drawn, count, at, depth);
        else
            HQ2D::HQBuildPolytriangle(device, drawn, count, at, depth);
    });
}

template <class Level, class Point>
void BuildGouraudPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                              const ZT_RGB32* colors) {
    const float depth = BeginPrimitive<Level>(device, rendition);
    BuildNearOrInPixels(device, rendition, count, points, [&](const ZT_Rendition& drawn, const auto* at) {
        if constexpr (kIsBasic<Level>)
            HQ2D::HQBasicGouraudPolytriangle(device, drawn, count, at, colors, depth);
        else
            HQ2D::HQBuildGouraudPolytriangle(device, drawn, count, at, colors, depth);
    });
}

template <class Level, class Point>
void BuildColorizedPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                                const ZT_RGB32* colors, bool singleColor) {
    // Without colours the strip takes the rendition's, as the host's routine and the 3D device's engine path do: opaque
    // unless the rendition's transparency is on.
    const ZT_RGB32 renditionColor = rendition.effective(rendition.color());
    // Only one value stands behind the replaced pointer, so `singleColor` has to be forced: the
    // Gouraud path takes a colour for each vertex and would read past it. The pointer is to a
    // local, good only until this function returns.
    if (!colors) {
        colors = &renditionColor;
        singleColor = true;
    }
    // Leaves before `BeginPrimitive`, which the Gouraud builder calls itself; a strip so begins
    // one primitive, not two.
    if (!singleColor)
        return BuildGouraudPolytriangle<Level>(device, rendition, count, points, colors);

    const float depth = BeginPrimitive<Level>(device, rendition);
    BuildNearOrInPixels(device, rendition, count, points, [&](const ZT_Rendition& drawn, const auto* at) {
        if constexpr (kIsBasic<Level>)
            HQ2D::HQBasicColorizedPolytriangle(device, drawn, count, at, colors, singleColor, depth);
        else
            HQ2D::HQBuildColorizedPolytriangle(device, drawn, count, at, colors, singleColor, depth);
    });
}

template <class Level, class Point>
void DrawPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points) {
    device.SyncDrawMode<Level>(rendition);
    BuildPolytriangle<Level>(device, rendition, count, points);
}

template <class Level, class Point>
void DrawGouraudPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                             const ZT_RGB32* colors) {
    device.SyncDrawMode<Level>(rendition);
    BuildGouraudPolytriangle<Level>(device, rendition, count, points, colors);
}

template <class Level, class Point>
void DrawColorizedPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                               const ZT_RGB32* colors, bool singleColor) {
    device.SyncDrawMode<Level>(rendition);
    BuildColorizedPolytriangle<Level>(device, rendition, count, points, colors, singleColor);
}

template <class Level>
void DrawPolygon(DrawingDevice& device, const ZT_Rendition& rendition, int count, const ZT_Point* points,
                 const ZT_RGB32* colors) {
    // Before the ranking, which walks the outline by its count.
    if (count < 3)
        return;
    const ZT_Face_Mode face = rendition.face_mode();
    // The strip order fills only a convex outline. The face mode is tested first, so an outline in
    // another mode is passed on without being ranked.
    if ((face != ZT_Face_Mode::Solid && face != ZT_Face_Mode::Stipple) ||
        ZD_Rank_Polygon(count, points).kind != ZT_Polygon_Kind::Convex)
        return ZD_Standard_Draw_2D_Polygon(device, rendition, count, points, colors);

    // Five corners come out as 0, 1, 4, 2, 3: each new one closes a triangle with the two before
    // it.
    const StripOrder strip(points, count);
    // The colours go through the same reordering as the points, so each stays with its corner.
    // Their temporary strip lives until the end of the whole call expression, which keeps `Data()`
    // valid while the strip is built.
    if (colors)
        DrawGouraudPolytriangle<Level>(device, rendition, count, strip.Data(), StripOrder(colors, count).Data());
    else
        DrawPolytriangle<Level>(device, rendition, count, strip.Data());
}

// The templates are defined in this source file, so other sources can link only to the
// combinations instantiated here.
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(BuildPolytriangle)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(BuildGouraudPolytriangle)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(BuildColorizedPolytriangle)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawPolytriangle)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawGouraudPolytriangle)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawColorizedPolytriangle)
VX_INSTANTIATE_FOR_LEVELS(DrawPolygon)

}  // namespace Brivant::Graphics
