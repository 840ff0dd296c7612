// What a draw action needs of a driver, and the one state synchronisation that runs before every primitive.
//
// The 2D pipeline's context is shared by the whole process and is rewritten as little as possible: a driver notes in
// its dirty bits which groups of state have changed, and brings only those across. Every draw action runs
//
//     device.SyncDrawMode<Level>(rendition);           // notices what is new in the rendition
//     if (refused) return host routine;
//     device.SyncDrawState<Level>(rendition);          // one test, unless something is dirty
//     Build(device, rendition, ..., device.StepDrawOrder(rendition));
#pragma once

#include <zarvo/device.h>
#include <zarvo/image.h>
#include <zarvo/rendition.h>

#include <bit>
#include <mutex>
#include <set>
#include <utility>

#include "actions2d/window_geometry.h"
#include "base/dirty_bits.h"
#include "base/drawing_configuration.h"
#include "base/inline_buffer.h"
#include "engine/ref_counted.h"
#include "hq2d/build_context.h"

namespace Brivant::Graphics {

namespace Engine {
class BGTarget;
class BGTexture;
class BGZBuffer;
}  // namespace Engine

namespace HQ2D {
struct _ScreenTargets;  // NOLINT(bugprone-reserved-identifier)
}  // namespace HQ2D

class VX_BGDrawContext;

/// The host images that carry a GPU copy of this module's.
using ImageRegistry = std::set<ZT_Image_Data*>;
/// The registry of the process, with the mutex under which it is changed and walked: the drivers may run on several
/// threads, and the host deletes its images on any of them.
struct GuardedImageRegistry {
    ImageRegistry& images;
    std::recursive_mutex& mutex;
};

/// Gives each primitive a depth just nearer than the one before, so that the depth test keeps the host's order however
/// the batches are sorted.
struct DrawOrder {
    /// One unit above 2^-24: subtracting it steps through every float of [0.5, 1).
    static constexpr float kStep = std::bit_cast<float>(0x33800001u);
    /// The fourth float below 1, the depth that a cleared buffer holds.
    static constexpr float kFirstDepth = std::bit_cast<float>(0x3F7FFFFCu);

    bool enabled = false;
    float depth = 0;  ///< The last one handed out.
    /// For the 3D device's vertices: depth = z * depthScale + depth, and the offsets are added to x and y.
    float depthScale = 0;
    float offsetX = 0;
    float offsetY = 0;
};

/// The part of a driver that draws through the 2D pipeline. Host thread only.
class DrawingDevice : public ZT_Device_Data, public HQ2D::HQBuildContext {
public:
    /// The object of an action record that a driver has filled.
    static DrawingDevice& Of(ZT_Renderer_Data& renderer) { return static_cast<DrawingDevice&>(renderer); }

    // The frame of a draw action. `Level` is one of the four level tags; Fallback behaves as Advanced.

    /// Compares the rendition's glow and clip with the last ones seen, raises their dirty bits, and works out the
    /// render mode.
    template <class Level>
    void SyncDrawMode(const ZT_Rendition& rendition);
    /// `SyncDrawMode` of the levels that can use per-pixel transparency.
    void UpdateDrawMode(const ZT_Rendition& rendition);

    /// Draws what is pending under the old state, then brings the clip, the dirty state and the render mode into the
    /// context.
    template <class Level>
    void SyncDrawState(const ZT_Rendition& rendition) {
        if (m_dirty.Any())
            SyncDirtyState<Level>(rendition);
    }

    /// The depth of the next primitive, drawn in `rendition`'s view: with ordering off, the one that
    /// `DepthOutsideDrawOrder` gives. Flushes when the range of depths is used up.
    float StepDrawOrder(const ZT_Rendition& rendition);
    /// Whether each primitive gets a depth of its own, nearer than the one before.
    bool IsDrawOrdered() const { return m_drawOrder.enabled; }
    /// The depth of the next primitive with ordering off: 0, where the primitives are drawn in the order they come.
    virtual float DepthOutsideDrawOrder() { return 0; }
    /// Before the depths start again from the far end in `view`: what was drawn at the used ones is drawn first.
    virtual void DrawOrderUsedUp(const ZT_Rendition& /*view*/) { flush(true); }
    /// Before a primitive in draw order is drawn in `view`, at the depth just taken.
    virtual void EnterOrderedView(const ZT_Rendition& /*view*/) {}

    // A run of strips filled with one repeating image, as stippled strips of one pattern are. The textured batch
    // takes its image, colour and depth as constants of the draw, so it is kept open after such a strip for the next
    // strip of that image to join, and drawn before anything else is built or another image is bound.

    /// Draws the run that is open, if any.
    void CloseTexturedRun() {
        if (std::exchange(m_texturedRun.open, false))
            flush(false);
    }
    /// Takes the open run over without drawing it: true when a strip of `image`, in logical coordinates or not,
    /// continues it. Afterwards no run is open.
    bool TakeTexturedRun(const Engine::BGTexture* image, bool logical) {
        const TexturedRun run = std::exchange(m_texturedRun, {});
        return run.open && run.image == image && run.logical == logical;
    }
    /// Leaves the strip just built pending, as the run of `image`.
    void OpenTexturedRun(const Engine::BGTexture* image, bool logical) { m_texturedRun = {image, logical, true}; }

    // The two halves of `SyncDrawState`, for callers that are not draw actions.

    /// When the clip is dirty: takes it from the rendition and, for a contour that the stencil does not hold yet,
    /// redraws the stencil.
    template <class Level>
    void HQSyncRendition(const ZT_Rendition& rendition);
    /// Brings the state that the level cares about into the context, after drawing the batches of `groups`.
    template <class Level>
    void HQSyncState(const ZT_Rendition& rendition, HQ2D::RendererMask groups);

    // Services for the actions.

    static HQ2D::RenderMode ComputeRenderMode(bool perPixelTransparency, bool antiAliased,
                                              const ZT_Rendition& rendition) {
        return HQ2D::RenderMode::Of(antiAliased, bool(rendition.complex_clip()), perPixelTransparency);
    }

    /// Whether the rendition's line pattern is one that the driver draws itself.
    bool MatchesSpecialLinePattern(const ZT_Rendition& rendition) const;

    /// Shortens a run of `count` dash steps that is far longer than any screen. `skipped` tells whether it is that
    /// long. If it then starts two or more steps before a window of `width` by `height`, `position` and `count` move
    /// past those steps and `parity` tells whether their number was even. False when the run ends before the window.
    bool SkipDashStepsOutsideWindow(int32_t& count, const ZT_Vector_D& step, ZT_Point_D& position, double width,
                                    double height, bool& parity, bool& skipped) const;
    /// How many steps, not always whole, a walk from `position` takes to enter a window of `width` by `height`: 0 from
    /// inside, and along an axis on which it leads away.
    static double DashStepsToWindow(const ZT_Point_D& position, const ZT_Vector_D& step, double width, double height);

    const WindowGeometry& Window() const { return m_window; }
    const LogicalMapping& Mapping() const { return m_mapping; }
    /// Room kept for the points of long primitives that the actions place in pixels (`InlineBuffer`): in doubles, and
    /// narrowed for the host.
    SpillRoom<ZT_Point_D>& PlacedPointRoom() { return m_placedPointRoom; }
    SpillRoom<ZT_Point>& NarrowedPointRoom() { return m_narrowedPointRoom; }
    float DpiScale() const { return m_dpiScale; }
    /// Between the host's "BeginDrawQuibLongTermData" and "EndDrawQuibLongTermData".
    bool IsDrawingLongTermData() const { return m_drawingLongTermData; }
    DirtyBits DirtyState() const { return m_dirty; }
    void MarkDirty(DirtyBits bits) { m_dirty.Set(bits); }
    /// Names this driver's record in the transparency manager; unique in the process, and 1 for its first driver.
    uint64_t Serial() const { return m_serial; }

    void FlushForGlyphPage() override;
    float LineThickness() const override { return current_renderer_options().line_thickness(); }
    virtual const DrawingConfiguration& Configuration() const = 0;
    /// Tells the drawing level whether the rendition of the primitive to come glows; it may draw everything pending.
    virtual void SwitchGlow(bool glowing) = 0;
    virtual GuardedImageRegistry CachedImages() = 0;

    /// `apply_dirty_state` with a typed mask: draws and empties the batches of `groups`.
    void FlushGroups(HQ2D::RendererMask groups) { apply_dirty_state(groups.Value()); }

protected:
    DrawingDevice();
    ~DrawingDevice() override;

    /// Draws the retained content queued so far, which otherwise waits for the driver's next flush.
    virtual void DrawQueuedRetainedContent() = 0;

    // Around each redraw of the stencil, which in a transparency section also draws the clip into a texture.
    virtual void PrepareLongTermClip() = 0;
    virtual void BindLongTermTarget() = 0;
    virtual void UnbindLongTermTarget() = 0;

    /// Makes the next primitive with a complex clip redraw the stencil, even if its rendition has not changed.
    void ForgetStencilClip();
    /// Leaves 0 in the stencil inside the contour, and 1 outside.
    void DrawStencilClip(const ZT_Contour_Set& contour);
    /// The stencil is being drawn anew by the 2D pipeline: a driver whose other draws keep their own note of the
    /// region it holds drops that note here.
    virtual void StencilClipRedrawn() {}
    /// Records the host's logical window, the rectangle it maps to, and the unscaled viewport they were given for.
    /// When any of them has changed, what is batched is drawn under the old mapping first and the transform is marked
    /// dirty.
    void SetLogicalMapping(const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped, const Rect4f& viewport);
    /// Recomputes whichever of the two transparency flags the dirty bits put in doubt.
    void UpdateTransparencyFlags();
    /// A level's state synchroniser, which pushes the dirty parts of the driver state into the renderers' context.
    using StateSynchroniser = void (DrawingDevice::*)(const ZT_Rendition&, HQ2D::RendererMask);
    /// Runs `sync` for the host's stored function as if the per-pixel lists were in use, which that function draws
    /// into, and leaves the transparency flags for the next primitive's synchronisation to put right. A rendition that
    /// does not glow leaves the glow bits to that synchronisation too.
    void SyncStateForStoredFunction(StateSynchroniser sync, const ZT_Rendition& rendition, HQ2D::RendererMask groups);
    /// Puts the driver's render mode into the context at once.
    void ApplyRenderMode();
    void PushTargets(VX_BGDrawContext& context) const;

    /// The clip of the rendition last synchronised.
    struct Clip {
        uint32_t serial = 0;
        ZT_Int_Rectangle rectangle;
        ZT_Contour_Set contour;
    };

    /// What the stencil buffer holds.
    struct Stencil {
        bool holdsClip = false;
        uint32_t contourSerial = 0;
    };

    DirtyBits m_dirty = kAllDirty;
    WindowGeometry m_window;
    SpillRoom<ZT_Point_D> m_placedPointRoom;
    SpillRoom<ZT_Point> m_narrowedPointRoom;
    /// How far, in target pixels, the 2D pipeline moves what it draws. A 3D device's offscreen picture holds the window
    /// sub-rectangle alone, from the target's corner, as its engine path draws it; nothing is moved elsewhere.
    IntPoint m_pipelineShift;
    /// The viewport that the 2D pipeline draws in, in device pixels: the window's, moved by `m_pipelineShift`.
    Rect4f PipelineViewport() const;
    LogicalMapping m_mapping;
    Rect4f m_logicalBound;  ///< The viewport, unscaled, that the logical mapping was recorded with.
    Clip m_clip;
    Stencil m_stencil;
    DrawOrder m_drawOrder;
    float m_gaussTheta = 0;
    float m_gaussSigma = 0;
    float m_dpiScale = 1;

    Engine::GIAutoPtrT<Engine::BGTarget> m_colorTarget;
    Engine::GIAutoPtrT<Engine::BGZBuffer> m_depthTarget;

    bool m_drawingLongTermData = false;
    /// Per-pixel transparency may be used...
    bool m_transparencyAllowed = false;
    /// ...and is, because the host is drawing its long-term data.
    bool m_transparencyActive = false;
    /// Set through the private interface.
    bool m_extraLinePatterns = false;

    /// The run of strips of one image that the textured batch holds, while it is open.
    struct TexturedRun {
        const Engine::BGTexture* image = nullptr;
        bool logical = false;
        bool open = false;
    };
    TexturedRun m_texturedRun;

private:
    template <class Level>
    void SyncDirtyState(const ZT_Rendition& rendition);
    void NoticeRenditionChanges(const ZT_Rendition& rendition);
    /// Before a rendition's clip is taken: draws the queued retained buckets, and with `everything` the pending batches
    /// too, under the state that they were queued with, and leaves the rendition's noted changes still to be pushed.
    void DrawQueuedUnderHeldState(bool everything);
    static void SubmitClipTriangle(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* device);

    void PushPatternTextures(VX_BGDrawContext& context);
    void PushGlowWidth(VX_BGDrawContext& context, const ZT_Rendition& rendition);
    void PushTransparencyTargets(VX_BGDrawContext& context);
    bool ScreenDepthFits(const HQ2D::_ScreenTargets& screen) const;
    void PushTransform(VX_BGDrawContext& context) const;
    void PushClip(VX_BGDrawContext& context) const;

    const uint64_t m_serial;
};

}  // namespace Brivant::Graphics
