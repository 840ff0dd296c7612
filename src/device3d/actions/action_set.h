// The 3D device's draw actions at the Basic, Medium and Advanced levels, and at Fallback.
//
// Every action of the three levels runs one frame:
//
//     refusals (line types at Basic and Medium) and host tests (face patterns, marker symbols)
//     device.SyncDrawMode<Level>(rendition);         // the level's rendition toggle
//     if (!EnterHQPath(device, rendition))           // HQ2D ready, the level's gate, the frame state, the scissor
//         return device.DrawSomething(...);          // the engine path, which falls back on the space's table
//     the 2D device's body, or a builder             // state preparation, draw-order step, builder
//
// The HQ2D branch is the 2D device's own body behind a short prologue: the 3D device draws its annotations as the 2D
// device does. Host thread only, inside a picture.
#pragma once

#include <zarvo/actions.h>
#include <zarvo/rendition.h>

#include <cassert>
#include <span>
#include <type_traits>

#include "actions2d/action_binding.h"
#include "base/standard_draw_table.h"
#include "device3d/driver_3d.h"
#include "hq2d/render_mode.h"

namespace Brivant::Graphics {

/// Level is HQBasic, HQMedium or HQAdvanced.
template <class Level>
class VX_ActionSet {
public:
    static constexpr bool kAdvanced = Level::kLevel == HQ2D::HQLevel::Advanced;
    static constexpr bool kBasic = Level::kLevel == HQ2D::HQLevel::Basic;

    using Binder = ActionBinder<VX_Driver>;

    /// Write the level's records of each family; each lives with its family's actions.
    static void InstallPolylines(const Binder& binder);
    static void InstallTriangles(const Binder& binder);
    static void InstallPoints(const Binder& binder);
    static void InstallArcs(const Binder& binder);

    // The frame

    /// Whether the 2D pipeline is there for this driver: renderers that serve the level.
    static bool IsReady(const VX_Driver& driver);
    /// Whether the 2D pipeline may draw this primitive: the level's gate, and the pipeline ready.
    static bool IsGateOpen(const VX_Driver& driver);
    /// Who draws the pieces of what the host is handed in pixels now.
    static VX_Driver::HostPieces PiecesOf(const VX_Driver& driver) {
        return IsGateOpen(driver) ? VX_Driver::HostPieces::Pipeline : VX_Driver::HostPieces::EnginePath;
    }
    /// What must hold before the 2D pipeline draws for this driver; after the level's toggle (`SyncDrawMode`).
    /// `ownColors` are the primitive's colours, which the 2D pipeline blends by their own alpha whatever the pen.
    static void PrepareFrame(VX_Driver& driver, const ZT_Rendition& rendition,
                             std::span<const ZT_RGB32> ownColors = {});
    /// The gate, then `PrepareFrame`. False, with nothing done, when the gate is closed.
    static bool EnterHQPath(VX_Driver& driver, const ZT_Rendition& rendition, std::span<const ZT_RGB32> ownColors = {});

    // Polylines (polyline_actions.cpp)

    template <class P>
    static void Polyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                         const StandardDrawTable<P>& table);
    template <class P>
    static void ColorizedPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                  const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table);
    template <class P>
    static void GouraudPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                const ZT_RGB32* colors, const StandardDrawTable<P>& table);

    // Triangle strips and the polygon (triangle_actions.cpp)

    template <class P>
    static void Polytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                             const StandardDrawTable<P>& table);
    template <class P>
    static void ColorizedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                      const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table);
    template <class P>
    static void GouraudPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                    const ZT_RGB32* colors, const StandardDrawTable<P>& table);
    template <class P>
    static void TexturedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                     const ZT_RGB32* colors, const ZT_Parameter* parameters, int parameterWidth,
                                     const float* weights, const ZT_Vector* normals, const StandardDrawTable<P>& table);
    static void Polygon(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_Point* points,
                        const ZT_RGB32* color);

    // Dots, markers, point lists, text and images (point_actions.cpp)

    template <class P>
    static void Dot(VX_Driver& driver, const ZT_Rendition& rendition, const P& point, const ZT_RGB32* color);
    static void Polymarker(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points);
    static void ColorizedPolymarker(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                    const ZT_DCI_Point* points, const ZT_RGB32* colors, bool single);
    static void Polydot(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_Point* points,
                        const ZT_RGB32* colors, bool single);
    /// Points that only the 2D pipeline draws, whatever the gate: the point list, and the glow dot of an arc. When the
    /// renderers serve only a lower level than this set's, that level's builder draws them. Nothing is drawn while
    /// the pipeline is not there for this driver at all.
    template <class P>
    static void DrawUngatedPoints(VX_Driver& driver, const ZT_Rendition& rendition, const P* points, int count,
                                  const ZT_RGB32* colors, bool single);
    static void Text(VX_Driver& driver, const ZT_Rendition& rendition, void* font, const ZT_DCI_Point* quads,
                     const wchar_t* text, int count, bool generateNow);
    static void Image(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                      const ZT_DCI_Point& end, int32_t rowStride, const void* pixels, const ZT_Shared_Image* image);
    /// One row of an image, pixel by pixel as dots; the row lies at start.y, from start.x to end.x.
    static void BlitImageRows(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                              const ZT_DCI_Point& end, const uint32_t* pixels, bool skipTransparent);
    /// Every row of an image from start.y down to end.y, `rowStep` bytes apart either way, each by `BlitImageRows`.
    static void BlitImageRowsDown(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                                  const ZT_DCI_Point& end, const uint8_t* rows, int64_t rowStep, bool skipTransparent);

    // Elliptical arcs (arc_actions.cpp). Below Advanced they are the host's.

    template <class P>
    static void EllipticalArc(VX_Driver& driver, const ZT_Rendition& rendition, const P& center, const P& radii,
                              double start, double end, double rotation, const ZT_RGB32* color,
                              const StandardDrawTable<P>& table);

private:
    /// A stippled strip as a textured one whose texture is the stipple: through the 2D pipeline while its gate is open
    /// and it takes the texture, else by the engine path. `colors` is null for a plain strip, and `single` false for a
    /// Gouraud one.
    template <class P>
    static void DrawFaceTexture(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table);
    template <class P>
    static void DrawPatterned(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points);
    template <class P>
    static void DrawPlainStrip(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                               const StandardDrawTable<P>& table);
    static void DrawImageDot(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                             const uint32_t& pixel);
};

/// The colours that a primitive of `count` points carries, one for all when `single`; none without colours.
inline std::span<const ZT_RGB32> OwnColors(const ZT_RGB32* colors, int count, bool single = false) {
    if (!colors || count <= 0)
        return {};
    return {colors, single ? 1u : static_cast<size_t>(count)};
}

/// Long-term data drawn into the per-pixel lists: the 2D pipeline's draws then leave their batches pending.
inline bool IsLongTermTransparency(const VX_Driver& driver) {
    return driver.Configuration().UsesLinkedListTransparency() && driver.IsDrawingLongTermData();
}

/// The Fallback level's records, which hand most primitives to the Fallback dispatchers and the engine path
/// (fallback_actions.cpp).
void InstallFallbackActions(const ActionBinder<VX_Driver>& binder);

/// Raises the driver's host-fallback flag while the host draws a triangle primitive, and puts it back after, also when
/// the host's routine throws.
class HostFallbackScope {
public:
    explicit HostFallbackScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~HostFallbackScope() { m_flag = m_saved; }
    HostFallbackScope(const HostFallbackScope&) = delete;
    HostFallbackScope& operator=(const HostFallbackScope&) = delete;

private:
    bool& m_flag;
    const bool m_saved;
};

// The frame runs before every primitive, so it lives here, where the actions can inline it.

template <class Level>
inline bool VX_ActionSet<Level>::IsReady(const VX_Driver& driver) {
    // The level's set stays installed when its renderers could not start, and the point list survives a reset. A
    // shadow map's pass and the passes that darken what a set of maps shadows draw no 2D primitive, whichever path
    // would take it: the 2D primitives of the picture are drawn once, in its lit pass.
    return driver.m_hq2dAvailable && VX_Global::IsEnabled() && !driver.IsDrawingShadowMap() &&
           VX_Driver::Global().Renderers().Serves(Level::kLevel);
}

template <class Level>
inline bool VX_ActionSet<Level>::IsGateOpen(const VX_Driver& driver) {
    const bool open = kAdvanced ? !driver.KeepsOffHQPath() : driver.hostState.quibMode && *driver.m_hostFlags.drawOrder;
    return open && IsReady(driver);
}

template <class Level>
inline void VX_ActionSet<Level>::PrepareFrame(VX_Driver& driver, const ZT_Rendition& rendition,
                                              std::span<const ZT_RGB32> ownColors) {
    // The level's toggle has just raised the clip bit for a rendition of a new clip serial.
    assert(rendition.clip_serial() == driver.m_clip.serial || driver.m_dirty.Has(Dirty::Clip));
    // The strips that consolidation holds lie under a translucent primitive, which blends over them: translucent by
    // its pen or by its own colours.
    driver.m_consolidation.FlushBeforeTranslucent(rendition, ownColors);
    driver.ResumeSectionAfterCameraDrawing();
    // Before the dirty bits are looked at: a draw-order flag set since the last primitive restarts the depths.
    bool broughtFrame = driver.SyncFrameState();
    driver.PlacePipelineInTile(rendition);
    broughtFrame = driver.DrawEngineQueueBeforePipeline() || broughtFrame;
    // The engine's scissor follows the clip as the 2D pipeline's does, and a new one draws what was queued first. While
    // nothing was brought, a serial that the toggle found new has left its bit raised, so the serial is read again only
    // under that bit; bringing the frame state, or the engine's queue, may have drawn, and with it taken another clip.
    if (broughtFrame || driver.m_dirty.Has(Dirty::Clip)) {
        driver.SyncClipState(rendition);
        // A new scissor flushes, which draws the retained buckets; their state step pushes the clip the driver still
        // holds and takes the clip bit with it. The bit is raised again so that this rendition's clip is taken in.
        if (rendition.clip_serial() != driver.m_clip.serial)
            driver.m_dirty.Set(Dirty::Clip);
    }
}

template <class Level>
inline bool VX_ActionSet<Level>::EnterHQPath(VX_Driver& driver, const ZT_Rendition& rendition,
                                             std::span<const ZT_RGB32> ownColors) {
    if (!IsGateOpen(driver))
        return false;
    PrepareFrame(driver, rendition, ownColors);
    return true;
}

}  // namespace Brivant::Graphics

/// Basic, Medium and Advanced.
#define VX_INSTANTIATE_3D_SETS                   \
    template class VX_ActionSet<HQ2D::HQBasic>;  \
    template class VX_ActionSet<HQ2D::HQMedium>; \
    template class VX_ActionSet<HQ2D::HQAdvanced>;
