// Filled shapes of the engine path as triangle strips: the Fallback level's 2D polygon.
//
// A convex outline in strip order (the first two points, then alternately from the back and from the front) fans
// across its area without overlap, so a translucent polygon blends each pixel once. Only convex outlines keep that
// property: any other polygon, and one whose faces the strips cannot fill, is the host's.
#include <zarvo/geometry.h>
#include <zarvo/standard_draw.h>

#include "actions2d/strip_order.h"
#include "device3d/actions/point_names.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {

bool VX_Driver::IsStripPolygon(const ZT_Rendition& rendition, int count, const ZT_Point* points) {
    // Fewer than three points make no strip, and the ranking walks the outline by its count.
    const ZT_Face_Mode face = rendition.face_mode();
    return count >= 3 && (face == ZT_Face_Mode::Solid || face == ZT_Face_Mode::Stipple) &&
           ZD_Rank_Polygon(count, points).kind == ZT_Polygon_Kind::Convex;
}

void VX_Driver::DrawPolygon(const ZT_Rendition& rendition, int count, const ZT_Point* points, const ZT_RGB32* color) {
    EnterEngineBody("DrawPolygon", kPointName<ZT_Point>, &kStandardDraw2D);
    if (!IsStripPolygon(rendition, count, points)) {
        ZD_Standard_Draw_2D_Polygon(*this, rendition, count, points, color);
        return;
    }
    const StripOrder strip(points, static_cast<size_t>(count));
    if (color)
        DispatchColorizedPolytriangle(rendition, count, strip.Data(), color, true, kStandardDraw2D);
    else
        DispatchPolytriangle(rendition, count, strip.Data(), kStandardDraw2D);
}

}  // namespace Brivant::Graphics
