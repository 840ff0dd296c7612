// The Fallback level's records. Most hand their primitive, with the space's table, to a Fallback dispatcher or to the
// engine path; the 2DD strips and polyline, the markers and the integer polylines try the 2D pipeline first, under the
// gate of Advanced.
#include <zarvo/standard_draw.h>

#include "actions2d/action_frame.h"
#include "actions2d/draw_actions.h"
#include "device3d/actions/action_set.h"
#include "hq2d/builders.h"

namespace Brivant::Graphics {

class VX_FallbackActions {
public:
    using Advanced = VX_ActionSet<HQ2D::HQAdvanced>;

    static void Install(const ActionBinder<VX_Driver>& binder);

private:
    /// The 2D pipeline ready, and the draw mode refreshed for this rendition before any test reads the driver's glow.
    static bool RefreshDrawMode(VX_Driver& driver, const ZT_Rendition& rendition) {
        if (!driver.m_hq2dAvailable || !VX_Global::IsEnabled())
            return false;
        driver.UpdateDrawMode(rendition);
        return true;
    }

    /// The 2D pipeline's test of the records that try it: ready, the draw mode refreshed, and the gate of Advanced.
    static bool TakesHQPath(VX_Driver& driver, const ZT_Rendition& rendition) {
        return RefreshDrawMode(driver, rendition) && Advanced::EnterHQPath(driver, rendition);
    }

    /// Solid faces, or a glow, for the 2DD strips.
    static bool TakesHQStrip(VX_Driver& driver, const ZT_Rendition& rendition) {
        return RefreshDrawMode(driver, rendition) &&
               (rendition.face_mode() == ZT_Face_Mode::Solid || rendition.IsDrawMode7()) &&
               Advanced::EnterHQPath(driver, rendition);
    }

    static bool TakesHQPolyline(VX_Driver& driver, const ZT_Rendition& rendition) {
        if (!RefreshDrawMode(driver, rendition) || rendition.line_pattern() >= 1)
            return false;
        if (rendition.line_weight() >= 2) {
            const bool solid = rendition.face_mode() == ZT_Face_Mode::Solid;
            if (!solid && !rendition.IsDrawMode7())
                return false;
            const bool wideAccepted =
                !driver.Configuration().geometry.Has(HQGeom::NoWideLines) && *driver.m_hostFlags.drawOrder && solid;
            if (!wideAccepted && !driver.highlighting)
                return false;
        }
        return Advanced::EnterHQPath(driver, rendition);
    }

    template <class P>
    static void Polyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                         const StandardDrawTable<P>& table) {
        if constexpr (std::is_same_v<P, ZT_DCI_Point>) {
            driver.ChoosePolylinePath(rendition, count, points, table);
        } else if constexpr (std::is_same_v<P, ZT_Point>) {
            driver.DispatchPolyline(rendition, count, points, table);
        } else if (TakesHQPolyline(driver, rendition)) {
            HQ2D::HQBuildPolyline(driver, rendition, count, points, BeginPrimitive<HQ2D::HQAdvanced>(driver, rendition),
                                  table);
        } else {
            driver.DrawPolyline(rendition, count, points, table);
        }
    }

    template <class P>
    static void ColorizedPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                  const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table) {
        driver.DrawColorizedPolyline(rendition, count, points, colors, single, table);
    }

    template <class P>
    static void GouraudPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                const ZT_RGB32* colors, const StandardDrawTable<P>& table) {
        driver.DrawGouraudPolyline(rendition, count, points, colors, std::is_same_v<P, ZT_Point_D> ? nullptr : &table);
    }

    template <class P>
    static void Polytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                             const StandardDrawTable<P>& table) {
        if constexpr (!std::is_same_v<P, ZT_Point_D>)
            driver.DispatchPolytriangle(rendition, count, points, table);
        else if (TakesHQStrip(driver, rendition))
            Graphics::DrawPolytriangle<HQ2D::HQAdvanced>(driver, rendition, count, points);
        else
            driver.DrawPolytriangle(rendition, count, points, table);
    }

    template <class P>
    static void ColorizedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                      const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table) {
        if constexpr (!std::is_same_v<P, ZT_Point_D>)
            driver.DispatchColorizedPolytriangle(rendition, count, points, colors, single, table);
        else if (TakesHQStrip(driver, rendition))
            Graphics::DrawColorizedPolytriangle<HQ2D::HQAdvanced>(driver, rendition, count, points, colors, single);
        else
            driver.DrawColorizedPolytriangle(rendition, count, points, colors, single, table);
    }

    template <class P>
    static void GouraudPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                    const ZT_RGB32* colors, const StandardDrawTable<P>& table) {
        if constexpr (!std::is_same_v<P, ZT_Point_D>)
            driver.DispatchGouraudPolytriangle(rendition, count, points, colors, table);
        else if (TakesHQStrip(driver, rendition))
            Graphics::DrawGouraudPolytriangle<HQ2D::HQAdvanced>(driver, rendition, count, points, colors);
        else
            driver.DrawGouraudPolytriangle(rendition, count, points, colors, static_cast<decltype(&table)>(nullptr));
    }

    template <class P>
    static void TexturedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                     const ZT_RGB32* colors, const ZT_Parameter* parameters, int parameterWidth,
                                     const float* weights, const ZT_Vector* normals,
                                     const StandardDrawTable<P>& table) {
        driver.DrawTexturedPolytriangle(rendition, count, points, colors, parameters, parameterWidth, weights, normals,
                                        table);
    }

    template <class P>
    static void Dot(VX_Driver& driver, const ZT_Rendition& rendition, const P& point, const ZT_RGB32* color) {
        driver.DispatchDot(rendition, point, color);
    }

    template <class P>
    static void EllipticalArc(VX_Driver& driver, const ZT_Rendition& rendition, const P& center, const P& radii,
                              double start, double end, double rotation, const ZT_RGB32* color,
                              const StandardDrawTable<P>& table) {
        driver.DispatchEllipticalArc(rendition, center, radii, start, end, rotation, color, table);
    }

    static void ColorizedPolymarker(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                    const ZT_DCI_Point* points, const ZT_RGB32* colors, bool single) {
        if (rendition.marker_symbol() != ZT_Marker_Symbol::None)
            return ZD_Standard_Draw_2DI_Colorized_Polymarker(driver, rendition, count, points, colors, single);
        if (TakesHQPath(driver, rendition))
            DrawPolymarker<HQ2D::HQAdvanced>(driver, rendition, points, count, colors, single);
        else
            driver.DrawColorizedPolymarker(rendition, count, points, colors, single);
    }

    static void Polymarker(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points) {
        if (rendition.marker_symbol() != ZT_Marker_Symbol::None)
            return ZD_Standard_Draw_2DI_Polymarker(driver, rendition, count, points);
        ColorizedPolymarker(driver, rendition, count, points, nullptr, true);
    }

    static void Polygon(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_Point* points,
                        const ZT_RGB32* color) {
        driver.DrawPolygon(rendition, count, points, color);
    }

    static void Image(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                      const ZT_DCI_Point& end, uint32_t rowStride, const void* pixels, const ZT_Shared_Image*) {
        driver.DrawImageTexture(rendition, start, end, rowStride, pixels);
    }
};

void VX_FallbackActions::Install(const ActionBinder<VX_Driver>& binder) {
    const auto space = [&]<ZT_Space Space>() {
        using P = ZT_Point_Of<Space>;
        binder.BindWithTable<&Polyline<P>, Space>(ZT_Actions::Polyline<Space>);
        binder.BindWithTable<&ColorizedPolyline<P>, Space>(ZT_Actions::ColorizedPolyline<Space>);
        binder.BindWithTable<&GouraudPolyline<P>, Space>(ZT_Actions::GouraudPolyline<Space>);
        binder.BindWithTable<&Polytriangle<P>, Space>(ZT_Actions::Polytriangle<Space>);
        binder.BindWithTable<&ColorizedPolytriangle<P>, Space>(ZT_Actions::ColorizedPolytriangle<Space>);
        binder.BindWithTable<&GouraudPolytriangle<P>, Space>(ZT_Actions::GouraudPolytriangle<Space>);
        binder.BindWithTable<&TexturedPolytriangle<P>, Space>(ZT_Actions::TexturedPolytriangle<Space>);
        if constexpr (Space != ZT_Space::k2DD)
            binder.Bind<&Dot<P>>(ZT_Actions::Dot<Space>);
    };
    space.template operator()<ZT_Space::k2D>();
    space.template operator()<ZT_Space::kDC>();
    space.template operator()<ZT_Space::k2DI>();
    space.template operator()<ZT_Space::kDCI>();
    space.template operator()<ZT_Space::k2DD>();
    binder.BindWithTable<&EllipticalArc<ZT_Point>, ZT_Space::kDC>(ZT_Actions::EllipticalArcDC);
    binder.BindWithTable<&EllipticalArc<ZT_DCI_Point>, ZT_Space::kDCI>(ZT_Actions::EllipticalArcDCI);
    binder.Bind<&Polymarker>(ZT_Actions::Polymarker2DI);
    binder.Bind<&ColorizedPolymarker>(ZT_Actions::ColorizedPolymarker2DI);
    binder.Bind<&Polygon>(ZT_Actions::Polygon2D);
    binder.Bind<&Image>(ZT_Actions::Image);
    // The point list and text have no Fallback form.
    binder.Target().actions().bind(ZT_Actions::Polydot.index, binder.Target(), &DoNothing);
    binder.Target().actions().bind(ZT_Actions::Text.index, binder.Target(), &DoNothing);
}

void InstallFallbackActions(const ActionBinder<VX_Driver>& binder) {
    VX_FallbackActions::Install(binder);
}

}  // namespace Brivant::Graphics
