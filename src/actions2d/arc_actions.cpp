/*
 * Draws an elliptical arc by trying a chain of routes, from special cases down to the level's own
 * builder. The arc is first worked out in window terms, and the tests on that result decide who
 * draws it: the marker action, the far or shallow arc routine, the host path or the builder. The
 * first route that takes the arc ends the call.
 */
#include "actions2d/action_frame.h"
#include "actions2d/arc_routing.h"
#include "actions2d/draw_actions.h"
#include "actions2d/window_geometry.h"
#include "hq2d/builders.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {

template <class Level, class Point>
void DrawEllipticalArc(DrawingDevice& device, const ZT_Rendition& rendition, const Point& center, const Point& radii,
                       double start, double end, double rotation, const ZT_RGB32* color) {
    device.SyncDrawMode<Level>(rendition);
    const std::optional<WindowArc> arc =
        WindowArc::Of(rendition, device.Mapping(), ZD_Widen(center), ZD_Widen(radii), start, end, rotation);
    // Without a window arc there is nothing to route, and the tests below dereference it.
    if (!arc)
        return;

    if (IsGlowDot(rendition, *arc))
        return DrawPolymarker<Level>(device, rendition, &center, 1, color, true);
    if (DrawFarArc(device, rendition, ForPipelinePieces(rendition, *arc), color))
        return;
    if (arc->turnedByView || UseHostArcPath(device, rendition, arc->radii.x, arc->radii.y, arc->shape.isCircle))
        return DrawHostEllipticalArc(device, rendition, ForPipelinePieces(rendition, *arc), color);
    if (DrawShallowArc(device, rendition, arc->shape))
        return;
    if (!device.Renderers().Find(HQ2D::HQFamily::EllipseArc))
        return DrawHostEllipticalArc(device, rendition, ForPipelinePieces(rendition, *arc), color);

    // BeginPrimitive is evaluated before the builder is entered, so the state is across by then.
    // It stands last because it also steps the draw order, which an arc that left by an earlier
    // return must not do here.
    HQ2D::HQBuildEllipticalArc(device, rendition, center, radii, start, end, rotation, arc->shape.isCircle,
                               BeginPrimitive<Level>(device, rendition));
}

VX_INSTANTIATE(DrawEllipticalArc<HQ2D::HQBasic, ZT_DCI_Point>)
VX_INSTANTIATE(DrawEllipticalArc<HQ2D::HQBasic, ZT_Point>)
VX_INSTANTIATE(DrawEllipticalArc<HQ2D::HQMedium, ZT_DCI_Point>)
VX_INSTANTIATE(DrawEllipticalArc<HQ2D::HQMedium, ZT_Point>)
VX_INSTANTIATE(DrawEllipticalArc<HQ2D::HQAdvanced, ZT_DCI_Point>)
VX_INSTANTIATE(DrawEllipticalArc<HQ2D::HQAdvanced, ZT_Point>)

}  // namespace Brivant::Graphics
