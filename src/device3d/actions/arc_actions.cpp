// Elliptical arcs of the 3D device. Basic and Medium hand them to the host as they come, in pixels where they are
// wide and logical; Advanced takes them to the 2D pipeline's arc renderer unless the arc is one that it draws badly,
// a preview effect is set, or the gate is closed, and then has the host draw it in pixels with round ends.
#include <zarvo/standard_draw.h>

#include "actions2d/arc_routing.h"
#include "actions2d/draw_actions.h"
#include "actions2d/logical_host_lines.h"
#include "device3d/actions/action_set.h"

namespace Brivant::Graphics {
template <class Level>
template <class P>
void VX_ActionSet<Level>::EllipticalArc(VX_Driver& driver, const ZT_Rendition& rendition, const P& center,
                                        const P& radii, double start, double end, double rotation,
                                        const ZT_RGB32* color, const StandardDrawTable<P>& table) {
    if constexpr (!kAdvanced) {
        if (!rendition.integer_coordinates() || rendition.line_weight() < VX_Driver::kWideLineWeight)
            return table.Elliptical_Arc(driver, rendition, center, radii, start, end, rotation, color);
        // The weight is a count of pixels whatever the coordinates, and the host lays a wide arc out in the
        // coordinates it is handed: a wide logical arc goes to it where the view maps it. Without a logical rectangle
        // it lands nowhere.
        const std::optional<LogicalToWindow> toWindow = driver.Mapping().ToWindow();
        std::optional<WindowArc> arc =
            WindowArc::Of(rendition, driver.Mapping(), ZD_Widen(center), ZD_Widen(radii), start, end, rotation);
        if (!arc || !toWindow)
            return;
        driver.PlaceLogicalArc(rendition, ZD_Widen(center), PiecesOf(driver), *arc);
        if (DrawFarArc(driver, rendition, *arc, color))
            return;
        const ZT_Rendition inPixels = LogicalRenditionInPixels(rendition, *toWindow);
        const ZT_Point pixelCenter{arc->shape.center.x, arc->shape.center.y, static_cast<float>(arc->centerZ)};
        const ZT_Point pixelRadii{static_cast<float>(arc->radii.x), static_cast<float>(arc->radii.y),
                                  static_cast<float>(arc->radii.z)};
        ZD_Standard_Draw_2D_Elliptical_Arc(driver, inPixels, pixelCenter, pixelRadii, arc->start, arc->end,
                                           arc->rotation, color);
    } else {
        if (!driver.m_hq2dAvailable || !VX_Global::IsEnabled())
            return table.Elliptical_Arc(driver, rendition, center, radii, start, end, rotation, color);

        driver.UpdateDrawMode(rendition);
        // Logical coordinates take the scale of the logical rectangle; without one there is nothing to draw.
        std::optional<WindowArc> arc =
            WindowArc::Of(rendition, driver.Mapping(), ZD_Widen(center), ZD_Widen(radii), start, end, rotation);
        if (!arc)
            return;

        if (IsGlowDot(rendition, *arc))
            return DrawUngatedPoints(driver, rendition, &center, 1, color, true);
        if (driver.m_previewEffect == VX_Driver::PreviewEffect::None && IsGateOpen(driver) && !arc->turnedByView &&
            !UseHostArcPath(driver, rendition, arc->radii.x, arc->radii.y, arc->shape.isCircle)) {
            PrepareFrame(driver, rendition);
            return Graphics::DrawEllipticalArc<Level>(driver, rendition, center, radii, start, end, rotation, color);
        }
        driver.PlaceLogicalArc(rendition, ZD_Widen(center), PiecesOf(driver), *arc);
        DrawHostEllipticalArc(driver, rendition, *arc, color);
    }
}

void VX_Driver::PlaceLogicalArc(const ZT_Rendition& rendition, const ZT_Point_D& center, HostPieces pieces,
                                WindowArc& arc) {
    if (!rendition.integer_coordinates())
        return;
    // The window arc's centre is where the view maps the logical one, while the host's pieces in pixels are drawn
    // where the engine path's writers or the 2D pipeline take their points.
    ZT_Rendition inPixels = rendition;
    inPixels.set_integer_coordinates(false);
    ZT_Point_D placed{};
    if (!PlaceLogicalLine(inPixels, {.blend = BlendRule::Keep}, std::span(&center, 1), std::span(&placed, 1)))
        return;
    const ZT_Point_D moved = PlacedFor(pieces, placed);
    arc.center = moved;
    if (pieces == HostPieces::Pipeline) {
        arc.shape.center = LogicalArcCenter(moved);
        return;
    }
    // The engine path's writers add their offsets and put whole coordinates on pixel corners, so the pieces' pixel
    // centres lie half a pixel beyond whole numbers less the offsets. Fitted to those centres, a ring about a pixel's
    // centre stays about it whatever the parity of the pixel, and one about a corner keeps to the pixel above and to
    // the right, as in the 2D pipeline.
    const VertexPlacement place = Placement();
    constexpr double kHalfPixel = 0.5;
    const ArcPoint centres{static_cast<float>(kHalfPixel - place.offsetX),
                           static_cast<float>(kHalfPixel - place.offsetY)};
    const ArcPoint fitted = LogicalArcCenter({moved.x - centres.x, moved.y - centres.y, moved.z});
    arc.shape.center = {fitted.x + centres.x, fitted.y + centres.y};
    arc.pixelCentre = centres;
}

template <class Level>
void VX_ActionSet<Level>::InstallArcs(const Binder& binder) {
    binder.BindWithTable<&EllipticalArc<ZT_Point>, ZT_Space::kDC>(ZT_Actions::EllipticalArcDC);
    binder.BindWithTable<&EllipticalArc<ZT_DCI_Point>, ZT_Space::kDCI>(ZT_Actions::EllipticalArcDCI);
}

VX_INSTANTIATE_3D_SETS

}  // namespace Brivant::Graphics
