// Polylines of the engine path, in one colour, in colours given with the line, and shaded from point to point.
//
// A solid line thinner than 2 pixels, or a wide one while the host orders its primitives by depth and fills solidly,
// goes into the engine's line batches; the rest goes to the host's routine of the line's space. A wide line that the
// host draws in translucent strips has everything pending drawn first, so that the strips blend over what lies
// below them.
//
// A wide closed line whose join asks for an outline is drawn as the outline of its area, moved inwards by half its
// weight so that the line lies inside the shape. The patterns that the driver emulates are dashed on the engine path.
// A solid line of the glow kind is cut into glow pieces on the CPU; while the glow material cannot draw it is dashed
// instead. While the host has chosen a preview effect (Direct3D 11 only), every other line is drawn by it: wiggled, or
// as a brush stroke whose wide form a line of weight 2 or more takes.
#include <zarvo/geometry.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <span>
#include <vector>

#include "actions2d/logical_host_lines.h"
#include "actions2d/window_geometry.h"
#include "base/guard_band.h"
#include "base/inline_buffer.h"
#include "base/restore_on_exit.h"
#include "base/standard_draw_table.h"
#include "batches/glow_lines.h"
#include "batches/instanced_line_batch.h"
#include "batches/polyline_batch.h"
#include "batches/textured_edge_batch.h"
#include "batches/textured_line_batch.h"
#include "batches/wiggle_batch.h"
#include "device3d/actions/point_names.h"
#include "device3d/driver_3d.h"
#include "driver/load_settings.h"
#include "effects/material.h"

namespace Brivant::Graphics {
namespace {

bool IsSolid(const ZT_Rendition& rendition) {
    return rendition.line_pattern() == ZT_Line_Pattern::Solid;
}

uint32_t Count(int count) {
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

/// From this many points a glow line is simplified before its pieces are built.
constexpr int kGlowSimplificationPoints = 32;

}  // namespace

bool VX_Driver::TakesEngineLine(const ZT_Rendition& rendition) const {
    if (!IsSolid(rendition))
        return false;
    return rendition.line_weight() < kWideLineWeight ||
           (!Configuration().geometry.Has(HQGeom::NoWideLines) && *m_hostFlags.drawOrder &&
            rendition.face_mode() == ZT_Face_Mode::Solid);
}

bool VX_Driver::UsesPreviewEffect() const {
    return Record().Kind() == DeviceKind::Direct3D11 && m_previewEffect != PreviewEffect::None;
}

template <class P>
void VX_Driver::EnqueuePreviewLine(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                   int32_t colorStride) {
    switch (m_previewEffect) {
        case PreviewEffect::Wiggle: EnqueueWigglePolyline(*this, Count(count), points, colors, colorStride); break;
        case PreviewEffect::TexturedEdge:
            EnqueueTexturedEdgePolyline(*this, Count(count), points, colors, rendition.line_weight() >= kWideLineWeight,
                                        colorStride);
            break;
        default: break;
    }
}

template <class P>
void VX_Driver::DrawPreviewLine(const ZT_Rendition& rendition, PrimitiveSyncForm form, int count, const P* points,
                                const ZT_RGB32* colors, int32_t colorStride) {
    if (colorStride != 0)
        form.ownColors = {colors, Count(count)};
    if (IsLogicalLine<P>(rendition)) {
        DrawLogicalLineInPixels(rendition, form, count, points,
                                [&](const ZT_Rendition& inPixels, int n, const ZT_Point_D* placed) {
                                    EnqueuePreviewLine(inPixels, n, placed, colors, colorStride);
                                });
        return;
    }
    SyncPrimitiveState(rendition, form);
    EnqueuePreviewLine(rendition, count, points, colors, colorStride);
}

VX_Driver::LineWriter VX_Driver::ChooseLineWriter(const ZT_Rendition& rendition) const {
    return rendition.line_weight() >= kWideLineWeight ? LineWriter::LineWeight : ChooseThinLineWriter(rendition);
}

VX_Driver::LineWriter VX_Driver::ChooseThinLineWriter(const ZT_Rendition& rendition) const {
    if (!antiAliasing || !rendition.anti_aliasing())
        return LineWriter::Plain;
    if (!Configuration().geometry.Has(HQGeom::TexturedLines))
        return LineWriter::InstancedSmooth;
    return m_lineAntiAliasing == LineAntiAliasing::Textured ? LineWriter::TexturedSmooth : LineWriter::Plain;
}

template <class P>
void VX_Driver::EnqueueEngineLine(LineWriter writer, const ZT_Rendition& rendition, int count, const P* points,
                                  const ZT_RGB32* colors, int32_t colorStride) {
    switch (writer) {
        case LineWriter::InstancedSmooth:
            EnqueueInstanceAAPolyline(*this, Count(count), points, colors, rendition.integer_coordinates(),
                                      colorStride);
            break;
        case LineWriter::LineWeight:
            EnqueueLWPolyline(*this, Count(count), points, colors, rendition, colorStride);
            break;
        case LineWriter::TexturedSmooth:
            // The textured smooth lines place device pixels alone; a line in logical coordinates is drawn plain,
            // through the logical material, where the view maps it, as a logical dot is.
            if (IsLogicalLine<P>(rendition))
                EnqueuePolyline(*this, Count(count), points, colors, colorStride, /*integerCoordinates=*/true);
            else
                EnqueueTexAAPolyline(*this, Count(count), points, colors, colorStride);
            break;
        default:
            EnqueuePolyline(*this, Count(count), points, colors, colorStride, rendition.integer_coordinates());
            break;
    }
}

template <class P>
bool VX_Driver::MapsBeyondGuardBand(int count, const P* points, double margin) const {
    const std::optional<LogicalToWindow> toWindow = Mapping().ToWindow();
    if (!toWindow)
        return false;
    const IntSize device = DeviceSize();
    const GuardBand band = GuardBand::AroundWindow(device.width, device.height, margin);
    const VertexPlacement place = Placement();
    for (int i = 0; i < count; ++i) {
        const ZT_Point_D window = (*toWindow)(
            {static_cast<double>(points[i].x), static_cast<double>(points[i].y), static_cast<double>(points[i].z)});
        if (!band.Holds(ZT_Point_D{window.x - place.offsetX, window.y - place.offsetY, window.z}))
            return true;
    }
    return false;
}

template <class P>
void VX_Driver::SyncAndEnqueueEngineLine(LineWriter writer, const ZT_Rendition& rendition, PrimitiveSyncForm form,
                                         int count, const P* points, const ZT_RGB32* colors, int32_t colorStride) {
    if (colorStride != 0)
        form.ownColors = {colors, Count(count)};
    // The smooth writers draw quads, which the rasteriser does not lose far off.
    const bool plain = writer == LineWriter::Plain || writer == LineWriter::TexturedSmooth;
    if (plain && IsLogicalLine<P>(rendition) && MapsBeyondGuardBand(count, points)) {
        DrawLogicalLineInPixels(rendition, form, count, points,
                                [&](const ZT_Rendition& inPixels, int n, const ZT_Point_D* placed) {
                                    EnqueueEngineLine(LineWriter::Plain, inPixels, n, placed, colors, colorStride);
                                });
        return;
    }
    // The wide-line program maps logical points in single precision, which turns a line with a point mapped far
    // beyond the window, or loses it: such a line is placed in pixels here, where its writer cuts it to the window.
    if (writer == LineWriter::LineWeight && IsLogicalLine<P>(rendition) &&
        MapsBeyondGuardBand(count, points, kWideFarReach)) {
        DrawLogicalLineInPixels(rendition, form, count, points,
                                [&](const ZT_Rendition& inPixels, int n, const ZT_Point_D* placed) {
                                    EnqueueEngineLine(LineWriter::LineWeight, inPixels, n, placed, colors, colorStride);
                                });
        return;
    }
    SyncPrimitiveState(rendition, form);
    EnqueueEngineLine(writer, rendition, count, points, colors, colorStride);
}

template <class P>
void VX_Driver::HandLineToHost(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                               bool single, bool translucent, HostPieces pieces, const StandardDrawTable<P>& table) {
    const bool saved = m_translucentHostLine;
    if (translucent) {
        ApplyStateChanges(PendingBufferTable::kAll);
        m_translucentHostLine = true;
    }
    const RestoreOnExit restore{m_translucentHostLine, saved};
    const auto laidOut = HostLaysPatternOf(rendition);
    if (!IsLogicalHostLaidLine(rendition)) {
        const RestoreOnExit lift{m_dashDepthLift, m_dashDepthLift};
        LiftHostStripsOverUnderlay(rendition, count, points);
        return table.Colorized_Polyline(*this, rendition, count, points, colors, single);
    }
    HandLogicalLineToHostInPixels(
        rendition, count, points, colors, single ? HostLineColors::One : HostLineColors::Whole, pieces,
        [&]<class Q>(const ZT_Rendition& inPixels, int n, const Q* pixels, const ZT_RGB32* at) {
            const RestoreOnExit lift{m_dashDepthLift, m_dashDepthLift};
            LiftHostStripsOverUnderlay(inPixels, n, pixels);
            TableOfPlaced<Q>(kStandardDraw2D).Colorized_Polyline(*this, inPixels, n, pixels, at, single);
        });
}

template <class P, class Draw>
void VX_Driver::HandLogicalLineToHostInPixels(const ZT_Rendition& rendition, int count, const P* points,
                                              const ZT_RGB32* colors, HostLineColors colorsGo, HostPieces pieces,
                                              const Draw& draw) {
    const std::optional<LogicalToWindow> toWindow = Mapping().ToWindow();
    if (!toWindow)
        return;
    // The state of the line in pixels brings the pixel projection, by which the engine path's writers place the
    // host's pieces.
    ZT_Rendition inPixels = rendition;
    inPixels.set_integer_coordinates(false);
    SyncPrimitiveState(inPixels, {.blend = BlendRule::Keep});
    const VertexPlacement place = Placement();
    Graphics::HandLogicalLineToHostInPixels(
        *this, *toWindow, rendition, count, points, colors, colorsGo,
        [&](const ZT_Point_D& window) {
            return PlacedFor(pieces, {window.x - place.offsetX, window.y - place.offsetY, window.z});
        },
        draw);
}

ZT_Point_D VX_Driver::PlacedFor(HostPieces pieces, const ZT_Point_D& placed) const {
    if (pieces == HostPieces::EnginePath)
        return placed;
    const VertexPlacement place = Placement();
    return PipelinePixelOf({placed.x + place.offsetX, placed.y + place.offsetY, placed.z});
}

template <class P>
bool VX_Driver::DrawWidePolygonOutline(const ZT_Rendition& rendition, int count, const P* points) {
    if (count < 2)
        return false;
    const P& first = points[0];
    const P& last = points[count - 1];
    if (first.x != last.x || first.y != last.y || first.z != last.z)
        return false;
    // The closing point repeats the first: the outline is the points before it.
    int corners = count - 1;
    // The host moves the outline inwards in floats, which lose the pixels of a corner far off: there only the part of
    // the area in a band about the window is outlined, its edge along the band beyond what the line shows of it.
    const bool farOff = NarrowingMovesLine(Window().size, std::span(points, static_cast<size_t>(corners)));
    if (farOff) {
        m_farOutline.resize(static_cast<size_t>(corners));
        std::ranges::transform(points, points + corners, m_farOutline.begin(),
                               [](const P& point) { return ZD_Widen(point); });
        const double reach = GuardBand::kMargin + std::max(rendition.line_weight(), 1);
        CutOutlineArea(GuardBand::AroundWindow(Window().size.width, Window().size.height, reach), m_farOutline,
                       m_farOutlineScratch);
        corners = static_cast<int>(m_farOutline.size());
        if (corners == 0)
            return false;
    }
    InlineBuffer<ZT_Point> outline(static_cast<size_t>(corners) + 1);
    const std::span<ZT_Point> copy = outline.Span();
    const auto narrow = [](const auto& point) {
        return ZT_Point{static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
    };
    if (farOff)
        std::ranges::transform(m_farOutline, copy.begin(), narrow);
    else
        std::transform(points, points + corners, copy.begin(), narrow);
    if (ZD_Rank_Polygon(corners, copy.data()).kind == ZT_Polygon_Kind::Degenerate)
        return false;
    ZD_Shrink_DC_Polygon(corners, copy.data(), rendition.line_weight() / 2);
    copy.back() = copy.front();
    const ZT_RGB32 color = rendition.color();
    ZD_Standard_Draw_2D_Colorized_Polyline(*this, rendition, corners + 1, copy.data(), &color, true);
    return true;
}

template <class P>
bool VX_Driver::DrawOutlineOfArea(const ZT_Rendition& rendition, int count, const P* points, HostPieces pieces) {
    if (!IsLogicalLine<P>(rendition))
        return DrawWidePolygonOutline(rendition, count, points);
    // The outline is moved inwards by half the weight in pixels, so a closed line in logical coordinates is outlined
    // where the view maps it; the host draws it as it would the same line in pixels.
    bool drawn = false;
    const auto outline = [&]<class Placed>(const ZT_Rendition& inPixels, int n, const Placed* placed) {
        drawn = DrawWidePolygonOutline(inPixels, n, placed);
    };
    if (pieces == HostPieces::Pipeline) {
        // An outline is drawn whole, or not at all.
        HandLogicalLineToHostInPixels(rendition, count, points, nullptr, HostLineColors::Whole, pieces,
                                      [&]<class Q>(const ZT_Rendition& inPixels, int n, const Q* placed,
                                                   const ZT_RGB32*) { outline(inPixels, n, placed); });
    } else {
        DrawLogicalLineInPixels(rendition, {.blend = BlendRule::OneColor}, count, points, outline);
    }
    return drawn;
}

bool VX_Driver::AcquireLineGlowBatch() {
    // The glow effects have no form that writes into the per-pixel fragment lists of long-term data, where Direct3D 11
    // would lose their draws: a glow line goes past the section (`DrawGlowPastSection`), and takes the patterned path
    // only where it cannot.
    if (!CanDrawGlowHere())
        return false;
    VX_Material* material = Material(MaterialKind::kLineGlow);
    if (!material)
        return false;
    material->Prepare();
    return !material->IsUnusable();
}

template <class P>
void VX_Driver::DrawGlowPolyline(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                 bool single, bool clipped) {
    const auto draw = [&](int n, const P* line) {
        DrawGlowPastSection([&] {
            if (clipped)
                DrawThickPolyline(*this, rendition, n, line, colors[0]);
            else
                DrawThickSegments(*this, rendition, n, line, colors, single);
        });
    };
    if (count < kGlowSimplificationPoints || !single || g_loadSettings.glowLodDisabled) {
        draw(count, points);
        return;
    }
    InlineBuffer<P> kept(Count(count));
    GlowSimplification<P> line{
        .output = kept.Data(), .input = points, .count = count, .threshold = GlowThreshold<P>(rendition.line_weight())};
    draw(static_cast<int>(SimplifyGlowPolyline(line)), kept.Data());
}

template <class P>
void VX_Driver::DrawGlowLine(const ZT_Rendition& rendition, int count, const P* points) {
    if (!AcquireLineGlowBatch()) {
        DrawPatternedPolyline(rendition, count, points);
        return;
    }
    // Glow lines keep their colour as it is.
    const ZT_RGB32 color = rendition.color();
    DrawGlowPolyline(rendition, count, points, &color, true, true);
}

template <class P>
void VX_Driver::DrawPolyline(const ZT_Rendition& rendition, int count, const P* points,
                             const StandardDrawTable<P>& table) {
    EnterEngineBody("DrawPolyline", kPointName<P>, &table);
    if (IsDrawingShadowMap())
        return;

    const bool glow = IsSolid(rendition) && rendition.IsDrawMode7();
    if (glow) {
        // The glow pieces are cut on the CPU in device pixels: a line in logical coordinates is cut where the view
        // maps it.
        const auto drawGlow = [&] {
            if (IsLogicalLine<P>(rendition)) {
                DrawLogicalLineInPixels(rendition, {.blend = BlendRule::Keep}, count, points,
                                        [this](const ZT_Rendition& inPixels, int n, const ZT_Point_D* placed) {
                                            DrawGlowLine(inPixels, n, placed);
                                        });
                return;
            }
            SyncPrimitiveState(rendition, {.blend = BlendRule::Keep});
            DrawGlowLine(rendition, count, points);
        };
        // A line that is dashed for want of the glow material draws into a long-term section, and takes it up.
        DrawGlowRun(AcquireLineGlowBatch(), drawGlow);
        return;
    }
    // A preview effect takes the line whatever its pattern or weight.
    if (UsesPreviewEffect()) {
        const ZT_RGB32 color = OneColor(rendition, rendition.color());
        DrawPreviewLine(rendition, {.blend = BlendRule::OneColor}, count, points, &color, 0);
        return;
    }
    if (TakesEngineLine(rendition)) {
        const ZT_RGB32 color = OneColor(rendition, rendition.color());
        const RestoreOnExit lift{m_dashDepthLift, m_dashDepthLift};
        LiftOverHostUnderlay(rendition, count, points);
        SyncAndEnqueueEngineLine(ChooseLineWriter(rendition), rendition, {.blend = BlendRule::OneColor}, count, points,
                                 &color, 0);
        return;
    }

    if (MatchesSpecialLinePattern(rendition)) {
        DrawPatternedPolyline(rendition, count, points);
        return;
    }
    if (rendition.line_pattern() > 0) {
        if (!IsLogicalHostLaidLine(rendition)) {
            const auto laidOut = HostLaysPatternOf(rendition);
            table.Polyline(*this, rendition, count, points);
            return;
        }
        const ZT_RGB32 color = rendition.color();
        HandLineToHost(rendition, count, points, &color, true, /*translucent=*/false, PiecesOfEngineBodyLine(rendition),
                       table);
        return;
    }
    // A wide piece of a pattern that the host lays out comes back as its strips, drawn while this holds.
    const RestoreOnExit lift{m_dashDepthLift, m_dashDepthLift};
    LiftOverHostUnderlay(rendition, count, points);
    if (rendition.line_join() == ZT_Line_Join::Outline &&
        DrawOutlineOfArea(rendition, count, points, PiecesOfEngineBodyLine(rendition)))
        return;
    const ZT_RGB32 color = rendition.color();
    const bool translucent = rendition.line_pattern() == ZT_Line_Pattern::Solid &&
                             rendition.line_weight() >= kWideLineWeight && rendition.transparency() &&
                             !color.is_opaque();
    HandLineToHost(rendition, count, points, &color, true, translucent, PiecesOfEngineBodyLine(rendition), table);
}

template <class P>
void VX_Driver::DrawColorizedPolyline(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                      bool single, const StandardDrawTable<P>& table) {
    EnterEngineBody("DrawColorizedPolyline", kPointName<P>, &table);
    if (IsDrawingShadowMap())
        return;
    // Without colours the line takes the rendition's, as the host's routine does.
    const ZT_RGB32 renditionColor = rendition.color();
    if (!colors) {
        colors = &renditionColor;
        single = true;
    }

    // Without the glow material a colorized glow line is dashed, without its colours. With it, it runs the sync of a
    // glow line, as one of one colour does: its pieces are placed in its own view and cut to its own clip, not to
    // those of the primitive before it, which may have been a camera's surface.
    if (IsSolid(rendition) && rendition.IsDrawMode7()) {
        if (!AcquireLineGlowBatch()) {
            DrawPatternedPolyline(rendition, count, points);
            return;
        }
        DrawGlowRun(true, [&] {
            if (IsLogicalLine<P>(rendition)) {
                DrawLogicalLineInPixels(rendition, {.blend = BlendRule::Keep}, count, points,
                                        [&](const ZT_Rendition& inPixels, int n, const ZT_Point_D* placed) {
                                            DrawGlowPolyline(inPixels, n, placed, colors, single, false);
                                        });
                return;
            }
            SyncPrimitiveState(rendition, {.blend = BlendRule::Keep});
            DrawGlowPolyline(rendition, count, points, colors, single, false);
        });
        return;
    }
    if (UsesPreviewEffect()) {
        const ZT_RGB32 color = OneColor(rendition, colors[0]);
        DrawPreviewLine(rendition, {.blend = single ? BlendRule::OneColor : BlendRule::ColorList}, count, points,
                        single ? &color : colors, single ? 0 : 1);
        return;
    }
    if (TakesEngineLine(rendition)) {
        if (single) {
            const ZT_RGB32 color = OneColor(rendition, colors[0]);
            SyncAndEnqueueEngineLine(ChooseLineWriter(rendition), rendition, {.blend = BlendRule::OneColor}, count,
                                     points, &color, 0);
            return;
        }
        // A colour list is drawn thin whatever the weight: smooth or plain, as a thin line of one colour would be.
        SyncAndEnqueueEngineLine(ChooseThinLineWriter(rendition), rendition, {.blend = BlendRule::ColorList}, count,
                                 points, colors, 1);
        return;
    }

    const HostPieces pieces = PiecesOfEngineBodyLine(rendition);
    if (!IsSolid(rendition)) {
        HandLineToHost(rendition, count, points, colors, single, /*translucent=*/false, pieces, table);
        return;
    }
    const bool translucent =
        single ? rendition.transparency() && !colors[0].is_opaque() : HasTranslucentColors({colors, Count(count)});
    HandLineToHost(rendition, count, points, colors, single, translucent, pieces, table);
}

template <class P>
void VX_Driver::DrawGouraudPolyline(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                    const StandardDrawTable<P>* table) {
    EnterEngineBody("DrawGouraudPolyline", kPointName<P>, table);
    if (IsDrawingShadowMap())
        return;
    if (colors && UsesPreviewEffect()) {
        DrawPreviewLine(rendition, {.blend = BlendRule::ColorList, .smoothShading = true}, count, points, colors, 1);
        return;
    }
    if (colors && TakesEngineLine(rendition)) {
        SyncAndEnqueueEngineLine(ChooseLineWriter(rendition), rendition,
                                 {.blend = BlendRule::ColorList, .smoothShading = true}, count, points, colors, 1);
        return;
    }
    HandShadedLineToHost(rendition, count, points, colors, PiecesOfEngineBodyLine(rendition), TableOr2DD(table));
}

template <class P>
void VX_Driver::HandShadedLineToHost(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                     HostPieces pieces, const StandardDrawTable<P>& table) {
    const auto laidOut = HostLaysPatternOf(rendition);
    if (!colors || !IsLogicalHostLaidLine(rendition)) {
        const RestoreOnExit lift{m_dashDepthLift, m_dashDepthLift};
        LiftHostStripsOverUnderlay(rendition, count, points);
        return table.Gouraud_Polyline(*this, rendition, count, points, colors);
    }
    HandLogicalLineToHostInPixels(
        rendition, count, points, colors, HostLineColors::EachPoint, pieces,
        [&]<class Q>(const ZT_Rendition& inPixels, int n, const Q* pixels, const ZT_RGB32* at) {
            const RestoreOnExit lift{m_dashDepthLift, m_dashDepthLift};
            LiftHostStripsOverUnderlay(inPixels, n, pixels);
            TableOfPlaced<Q>(kStandardDraw2D).Gouraud_Polyline(*this, inPixels, n, pixels, at);
        });
}

#define VX_INSTANTIATE_ENGINE_POLYLINES(P)                                                                         \
    template void VX_Driver::DrawPolyline(const ZT_Rendition&, int, const P*, const StandardDrawTable<P>&);        \
    template void VX_Driver::DrawColorizedPolyline(const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool,      \
                                                   const StandardDrawTable<P>&);                                   \
    template void VX_Driver::DrawGouraudPolyline(const ZT_Rendition&, int, const P*, const ZT_RGB32*,              \
                                                 const StandardDrawTable<P>*);                                     \
    template void VX_Driver::HandShadedLineToHost(const ZT_Rendition&, int, const P*, const ZT_RGB32*, HostPieces, \
                                                  const StandardDrawTable<P>&);                                    \
    template void VX_Driver::DrawGlowPolyline(const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool, bool);    \
    template void VX_Driver::DrawGlowLine(const ZT_Rendition&, int, const P*);                                     \
    template bool VX_Driver::DrawOutlineOfArea(const ZT_Rendition&, int, const P*, HostPieces);                    \
    template bool VX_Driver::MapsBeyondGuardBand(int, const P*, double) const;
VX_INSTANTIATE_ENGINE_POLYLINES(ZT_DCI_Point)
VX_INSTANTIATE_ENGINE_POLYLINES(ZT_Point)
VX_INSTANTIATE_ENGINE_POLYLINES(ZT_Point_D)
#undef VX_INSTANTIATE_ENGINE_POLYLINES

}  // namespace Brivant::Graphics
