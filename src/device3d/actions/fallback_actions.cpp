// The Fallback level's records. Polylines, strips, dots and arcs go, with the space's table, to the Fallback
// dispatchers, which choose between the 2D pipeline and the engine path; the other records call their engine-path
// bodies.
#include <zarvo/standard_draw.h>

#include "device3d/actions/action_set.h"

namespace Brivant::Graphics {

// Adapts the host's draw records to calls on the driver: a static body per kind of primitive takes
// the record's arguments, adds or drops what the driver's method does not share with it, and
// forwards. `Install` instantiates the templated bodies for the point type of each space and binds
// them. The bodies keep no state, and the gate is asked inside the dispatchers at every draw, so a
// change of draw mode needs no new binding.
class VX_FallbackActions {
public:
    static void Install(const ActionBinder<VX_Driver>& binder);

private:
    template <class P>
    static void Polyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                         const StandardDrawTable<P>& table) {
        // The dispatcher draws nothing while the shared state is disabled, and asks for the gate
        // before it looks at the line's pattern and width.
        driver.DispatchPolyline(rendition, count, points, table);
    }

    template <class P>
    static void ColorizedPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                  const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table) {
        // No gate is asked here: a line with colours of its own takes the engine path even when a
        // plain one would go to the 2D pipeline.
        driver.DrawColorizedPolyline(rendition, count, points, colors, single, table);
    }

    template <class P>
    static void GouraudPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                const ZT_RGB32* colors, const StandardDrawTable<P>& table) {
        // There is no dispatcher to exchange the table on this route, so `OwnTable` is applied
        // here.
        driver.DrawGouraudPolyline(rendition, count, points, colors, OwnTable(table));
    }

    template <class P>
    static void Polytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                             const StandardDrawTable<P>& table) {
        driver.DispatchPolytriangle(rendition, count, points, table);
    }

    template <class P>
    static void ColorizedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                      const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table) {
        // `single` tells how far `colors` may be read: one entry for the whole strip, or `count`
        // entries, one a vertex.
        driver.DispatchColorizedPolytriangle(rendition, count, points, colors, single, table);
    }

    template <class P>
    static void GouraudPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                    const ZT_RGB32* colors, const StandardDrawTable<P>& table) {
        // The table goes on as it came: the dispatcher applies `OwnTable` itself, and only when it
        // falls back to the engine path.
        driver.DispatchGouraudPolytriangle(rendition, count, points, colors, table);
    }

    template <class P>
    static void TexturedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                     const ZT_RGB32* colors, const ZT_Parameter* parameters, int parameterWidth,
                                     const float* weights, const ZT_Vector* normals,
                                     const StandardDrawTable<P>& table) {
        // Stippled strips end in this same body, with a parameter width of 1 and null weights and
        // normals, so it must keep accepting those.
        driver.DrawTexturedPolytriangle(rendition, count, points, colors, parameters, parameterWidth, weights, normals,
                                        table);
    }

    template <class P>
    static void Dot(VX_Driver& driver, const ZT_Rendition& rendition, const P& point, const ZT_RGB32* color) {
        // A dot is a list of one. With `single` true the dispatcher's `listed` is false even when
        // a colour is given, so the engine path draws it as `DotColor::OfThePen`, not as part of a
        // list.
        driver.DispatchDot(rendition, &point, 1, color, true);
    }

    template <class P>
    static void EllipticalArc(VX_Driver& driver, const ZT_Rendition& rendition, const P& center, const P& radii,
                              double start, double end, double rotation, const ZT_RGB32* color,
                              const StandardDrawTable<P>& table) {
        // The table is what the host draws with when the 2D pipeline is not ready or the
        // configuration rules out arcs or transparency.
        driver.DispatchEllipticalArc(rendition, center, radii, start, end, rotation, color, table);
    }

    static void ColorizedPolymarker(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                    const ZT_DCI_Point* points, const ZT_RGB32* colors, bool single) {
        driver.CountPolymarker(count);
        driver.DrawColorizedPolymarker(rendition, count, points, colors, single);
    }

    /// A plain marker without a symbol is a colorized one of the pen's colour here: unlike the plain body, that body
    /// lets a translucent marker blend also outside logical coordinates.
    static void Polymarker(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points) {
        // Counted before the choice below, so that a marker with a symbol, which leaves early, is
        // counted as well.
        driver.CountPolymarker(count);
        if (rendition.marker_symbol() != ZT_Marker_Symbol::None)
            return ZD_Standard_Draw_2DI_Polymarker(driver, rendition, count, points);
        driver.DrawColorizedPolymarker(rendition, count, points, nullptr, true);
    }

    static void Polygon(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_Point* points,
                        const ZT_RGB32* color) {
        // The body may still reach the 2D pipeline: a convex solid or stippled outline of three or
        // more points is reordered and sent to the strip dispatchers, which ask for the gate.
        driver.DrawPolygon(rendition, count, points, color);
    }

    static void Image(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                      const ZT_DCI_Point& end, int32_t rowStride, const void* pixels, const ZT_Shared_Image*) {
        // The host's shared image is dropped; the texture is made from the raw pixels and their
        // stride.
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
        // `DispatchDot` is instantiated for `ZT_DCI_Point` and `ZT_Point` alone, so a dot in this
        // space would have no body to link to.
        if constexpr (Space != ZT_Space::k2DD)
            binder.Bind<&Dot<P>>(ZT_Actions::Dot<Space>);
    };
    // The lambda takes no arguments from which the space could be deduced, hence the explicit call
    // operator.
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
