// The Fallback level's dispatchers: per primitive, the 2D pipeline or the engine path.
//
// The 2D pipeline draws a primitive only while the gate is open: the host's Quib mode and its draw order on, and no
// long-term section that it cannot serve (the gate of Advanced). Beyond the gate each family has its own rule: a
// patterned line, a wide line with patterned faces and a strip whose faces are neither solid nor glowing go to their
// engine-path bodies, which draw them or hand them to the host. Arcs have no gate: they take the 2D pipeline's arc
// renderer unless the configuration keeps arcs off it or the arc is one that the renderer draws badly, and the host
// draws the rest in pixels.
//
// On the 2D pipeline's path the frame state comes first (the renderers taken over, this driver's targets, the draw
// order), then the builder's own state step and the primitive's depth.
#include "actions2d/action_frame.h"
#include "actions2d/arc_routing.h"
#include "actions2d/draw_actions.h"
#include "actions2d/far_logical_strips.h"
#include "device3d/actions/action_set.h"
#include "device3d/actions/point_names.h"
#include "hq2d/builders.h"

namespace Brivant::Graphics {
namespace {

using Advanced = VX_ActionSet<HQ2D::HQAdvanced>;

/// Solid faces, or a glow.
bool TakesHQStrip(const ZT_Rendition& rendition) {
    return rendition.face_mode() == ZT_Face_Mode::Solid || rendition.IsDrawMode7();
}

/// The 2D pipeline's own rule for lines past the gate.
bool TakesHQPolyline(const VX_Driver& driver, const ZT_Rendition& rendition) {
    if (rendition.line_pattern() > 0)
        return false;
    if (rendition.line_weight() < VX_Driver::kWideLineWeight || rendition.IsDrawMode7())
        return true;
    return rendition.face_mode() == ZT_Face_Mode::Solid && !driver.Configuration().geometry.Has(HQGeom::NoWideLines);
}

}  // namespace

bool VX_Driver::OpensFallbackGate(const ZT_Rendition& rendition) {
    if (!Advanced::IsReady(*this))
        return false;
    UpdateDrawMode(rendition);
    return Advanced::IsGateOpen(*this);
}

VX_Driver::HostPieces VX_Driver::PiecesOfEngineBodyLine(const ZT_Rendition& rendition) {
    // Only a wide or patterned logical line is placed for its pieces; the host is handed any other as it came.
    if (Configuration().level != ConfigurationLevel::Fallback || !IsLogicalHostLaidLine(rendition))
        return HostPieces::EnginePath;
    // The host's pieces are solid lines of the line's weight and faces, or strips of its faces: the dispatchers give
    // both to the 2D pipeline while the gate is open, but for faces that its strips do not take, and a wide line that
    // the pipeline refuses goes back to the host, whose strips it does take.
    return OpensFallbackGate(rendition) && TakesHQStrip(rendition) ? HostPieces::Pipeline : HostPieces::EnginePath;
}

template <class P>
void VX_Driver::DispatchPolyline(const ZT_Rendition& rendition, int count, const P* points,
                                 const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchPolyline", kPointName<P>, &table);
    // The engine path draws for a process that has its shared state.
    if (!VX_Global::IsEnabled())
        return;
    if (OpensFallbackGate(rendition) && TakesHQPolyline(*this, rendition)) {
        EnterFallbackHQPath(rendition);
        const float depth = BeginPrimitive<HQ2D::HQAdvanced>(*this, rendition);
        BuildLineNearOrInPixels(*this, rendition, count, points, [&]<class Q>(const ZT_Rendition& drawn, const Q* at) {
            HQ2D::HQBuildPolyline(*this, drawn, count, at, depth, TableOfPlaced<Q>(table));
        });
        return;
    }
    DrawPolyline(rendition, count, points, table);
}

template <class P>
void VX_Driver::DispatchPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                     const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchPolytriangle", kPointName<P>, &table);
    if (OpensFallbackGate(rendition) && TakesHQStrip(rendition)) {
        EnterFallbackHQPath(rendition);
        Graphics::DrawPolytriangle<HQ2D::HQAdvanced>(*this, rendition, count, points);
        return;
    }
    DrawPolytriangle(rendition, count, points, table);
}

template <class P>
void VX_Driver::DispatchColorizedPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                              const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchColorizedPolytriangle", kPointName<P>, &table);
    if (OpensFallbackGate(rendition) && TakesHQStrip(rendition)) {
        EnterFallbackHQPath(rendition, OwnColors(colors, count, single));
        Graphics::DrawColorizedPolytriangle<HQ2D::HQAdvanced>(*this, rendition, count, points, colors, single);
        return;
    }
    DrawColorizedPolytriangle(rendition, count, points, colors, single, table);
}

template <class P>
void VX_Driver::DispatchGouraudPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                            const ZT_RGB32* colors, const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchGouraudPolytriangle", kPointName<P>, &table);
    if (OpensFallbackGate(rendition) && TakesHQStrip(rendition)) {
        EnterFallbackHQPath(rendition, OwnColors(colors, count));
        Graphics::DrawGouraudPolytriangle<HQ2D::HQAdvanced>(*this, rendition, count, points, colors);
        return;
    }
    DrawGouraudPolytriangle(rendition, count, points, colors, OwnTable(table));
}

template <class P>
void VX_Driver::DispatchDot(const ZT_Rendition& rendition, const P* points, int count, const ZT_RGB32* colors,
                            bool single) {
    EnterEngineBody("DispatchDot", kPointName<P>, nullptr);
    if (OpensFallbackGate(rendition)) {
        EnterFallbackHQPath(rendition, OwnColors(colors, count, single));
        Graphics::DrawPolymarker<HQ2D::HQAdvanced>(*this, rendition, points, count, colors, single);
        return;
    }
    const bool listed = colors && !single;
    for (int i = 0; i < count; ++i) {
        DrawDots(rendition, points[i], listed ? &colors[i] : colors, DotGrid::Window,
                 listed ? DotColor::OfAList : DotColor::OfThePen);
    }
}

template <class P>
void VX_Driver::DispatchEllipticalArc(const ZT_Rendition& rendition, const P& center, const P& radii, double start,
                                      double end, double rotation, const ZT_RGB32* color,
                                      const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchEllipticalArc", kPointName<P>, &table);
    // Without the 2D pipeline, or in a configuration without per-pixel transparency or without arcs, the host draws.
    if (!Advanced::IsReady(*this) || Configuration().geometry.Has(HQGeom::NoTransparency) ||
        Configuration().geometry.Has(HQGeom::NoArcs))
        return table.Elliptical_Arc(*this, rendition, center, radii, start, end, rotation, color);

    UpdateDrawMode(rendition);
    // Logical coordinates take the scale of the logical rectangle; without one there is nothing to draw.
    std::optional<WindowArc> arc =
        WindowArc::Of(rendition, Mapping(), ZD_Widen(center), ZD_Widen(radii), start, end, rotation);
    if (!arc)
        return;

    if (IsGlowDot(rendition, *arc)) {
        // A 2D primitive of this driver like any other: the pipeline is brought to its targets and state first.
        EnterFallbackHQPath(rendition);
        Graphics::DrawPolymarker<HQ2D::HQAdvanced>(*this, rendition, &center, 1, color, true);
        return;
    }
    if (arc->turnedByView || ArcNeedsHost(rendition, arc->radii.x, arc->radii.y, arc->shape.isCircle)) {
        PlaceLogicalArc(rendition, ZD_Widen(center), Advanced::PiecesOf(*this), *arc);
        return DrawHostEllipticalArc(*this, rendition, *arc, color);
    }
    // The 2D pipeline's arc draws an arc from far off as its pieces near the window; so must its shallow one.
    if (DrawFarArc(*this, rendition, ForPipelinePieces(rendition, *arc), color))
        return;
    if (DrawShallowArc(*this, rendition, arc->shape))
        return;
    EnterFallbackHQPath(rendition);
    Graphics::DrawEllipticalArc<HQ2D::HQAdvanced>(*this, rendition, center, radii, start, end, rotation, color);
}

#define VX_INSTANTIATE_FALLBACK_DISPATCH(P)                                                                           \
    template void VX_Driver::DispatchPolyline(const ZT_Rendition&, int, const P*, const StandardDrawTable<P>&);       \
    template void VX_Driver::DispatchPolytriangle(const ZT_Rendition&, int, const P*, const StandardDrawTable<P>&);   \
    template void VX_Driver::DispatchColorizedPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool, \
                                                           const StandardDrawTable<P>&);                              \
    template void VX_Driver::DispatchGouraudPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*,         \
                                                         const StandardDrawTable<P>&);
VX_INSTANTIATE_FALLBACK_DISPATCH(ZT_DCI_Point)
VX_INSTANTIATE_FALLBACK_DISPATCH(ZT_Point)
VX_INSTANTIATE_FALLBACK_DISPATCH(ZT_Point_D)
#undef VX_INSTANTIATE_FALLBACK_DISPATCH

#define VX_INSTANTIATE_FALLBACK_POINTS(P)                                                                           \
    template void VX_Driver::DispatchDot(const ZT_Rendition&, const P*, int, const ZT_RGB32*, bool);                \
    template void VX_Driver::DispatchEllipticalArc(const ZT_Rendition&, const P&, const P&, double, double, double, \
                                                   const ZT_RGB32*, const StandardDrawTable<P>&);
VX_INSTANTIATE_FALLBACK_POINTS(ZT_DCI_Point)
VX_INSTANTIATE_FALLBACK_POINTS(ZT_Point)
#undef VX_INSTANTIATE_FALLBACK_POINTS

}  // namespace Brivant::Graphics
