// The window action, which clears a view's colour, and the background action, which clears its depth.
//
// Clears go to the engine, except on Direct3D 12 while the host draws mostly through the 2D pipeline: there each switch
// between the engine and the device layer costs a submission, so the device layer clears the same targets itself.
#include <algorithm>
#include <array>

#include "base/coordinates.h"
#include "batches/triangle_batch.h"
#include "device3d/driver_3d.h"
#include "device3d/incremental_targets.h"
#include "hq2d/driver_draw_context.h"
#include "hq2d/oit_manager.h"
#include "hq2d/renderer_set.h"
#include "hq2d/renderers/unique_renderer.h"

namespace Brivant::Graphics {
namespace {

using Devices::Color;
using Devices::EClear;

/// The far end of a shadow map's depths.
constexpr Color kShadowMapBackground{1, 1, 1, 1};

IntSize SizeOf(const ZT_Int_Rectangle& rectangle) {
    return {SaturateToInt(1.0 + rectangle.right - rectangle.left),
            SaturateToInt(1.0 + rectangle.top - rectangle.bottom)};
}

template <class Bit>
Flags<Bit> BitIf(bool condition, Bit bit) {
    return condition ? Flags<Bit>(bit) : Flags<Bit>();
}

}  // namespace

// The two actions

bool VX_Driver::CanClear() {
    return CheckDevice() && !Record().resourcesReleased;
}

void VX_Driver::DrawWindow(const ZT_Rendition& view) {
    if (!CanClear())
        return;
    m_stats.BeginWindow();
    m_windowRendition = view;
    DrawHeldStripsBeforeClear();
    flush(true);
    ApplyView(view);
    const Projection wanted = m_shadowMapTarget ? Projection::Camera : Projection::Pixel;
    if (m_projection != wanted)
        m_projection = static_cast<int32_t>(view.clip_serial()) > 0 ? wanted : Projection::None;
    RedrawIncremental();

    const ScissorGuard scissorOff(*this);
    const Color color = ToColor(view.window_color());
    if (!m_renderOffscreen && view.complex_clip()) {
        FillWindow(view);
    } else if (m_shadowMapTarget) {
        ClearTargets(EClear::Color, kShadowMapBackground);
    } else {
        // Within a section of the per-pixel lists, what it drew so far is composited first, so that the clear reaches
        // it; the section goes on over the cleared window.
        const bool composited = CompositeSectionInPlace();
        if (m_renderOffscreen || IsFullTargetRect(view.window_rectangle())) {
            ClearTargets(EClear::Color, color);
            SetViewBackground(view.window_color());
        } else {
            ClearWindowPart(view, color);
        }
        if (composited)
            ResumeSectionAfterComposite();
    }

    if (!Configuration().geometry.Has(HQGeom::NoTransparency))
        SetScreenClearColor(color);
}

void VX_Driver::DrawBackground(const ZT_Rendition& view) {
    if (!CanClear())
        return;
    RedrawIncremental();
    DrawHeldStripsBeforeClear();
    flush(true);
    ApplyView(view);

    CompositeSectionBeforeNewRun();
    ClearViewDepth(view);

    // Taken first, since a change of the host's flag sets the depth back to 0.
    SyncDrawOrderFlag();
    m_drawOrder.depth = DrawOrder::kFirstDepth;
    m_listOrderDepth = kFirstListOrderDepth;
    m_orderedViews.StartRun();
}

void VX_Driver::DrawHeldStripsBeforeClear() {
    // The strips that an open consolidation holds were drawn before the clear: drawn after it, they would come back
    // over the cleared window, or in front of what is drawn over their cleared depths. A shadow map's work leaves
    // them to the picture they belong to.
    if (!IsDrawingShadowMap())
        m_consolidation.Flush();
}

void VX_Driver::DrawOrderUsedUp(const ZT_Rendition& view) {
    m_orderedViews.StartRun();
    // The primitive that starts the run goes into the section after the composite. One of the 2D pipeline marked the
    // section ahead of the window before it stepped the depth, and the mark stays: on Direct3D 12 the engine path's
    // next primitive, drawn into the window, would otherwise find nothing to composite and lie beneath it.
    const bool sectionAhead = m_sectionAheadOfWindow;
    CompositeSectionBeforeNewRun();
    m_sectionAheadOfWindow = sectionAhead;
    // As the background clears it: the other views of the window keep their depths until they draw again.
    FlushAndClearViewDepth(view);
}

void VX_Driver::CompositeSectionBeforeNewRun() {
    // A section's per-pixel lists order its fragments by depth alone, and no clear of the depths reaches them: the
    // far depths that the new run starts with would sort behind all that the section drew before, opaque or not.
    if (CompositeSectionInPlace())
        ResumeSectionAfterComposite();
}

bool VX_Driver::CompositeSectionInPlace() {
    // Where the section was composited already for what went straight into the window since (a camera's surfaces, a
    // run past the section), it holds nothing more, and what follows takes the window in before it draws.
    if (!CanClear() || !CompositesAroundSurfaces() || m_sectionTargetsDisplaced || m_windowAheadOfSection ||
        m_glyphsPastSection)
        return false;
    CompositeSectionSoFar();
    return true;
}

void VX_Driver::ResumeSectionAfterComposite() {
    // What was posted into the window is drawn before the section copies the window in.
    flush(true);
    ResumeSectionOverWindow();
    if (BindsSectionTargets())
        Global().TransparencyManager()->BindScreenTargetsWithOIT(Serial(), WindowTargetBesideSection(), nullptr);
}

void VX_Driver::EnterOrderedView(const ZT_Rendition& view) {
    ClearDepthOfEarlierRun(view);
    NoteOrderedView(view);
}

void VX_Driver::ClearDepthOfEarlierRun(const ZT_Rendition& view) {
    if (!m_drawOrder.enabled || m_shadowMapTarget || !m_orderedViews.HoldsEarlierRun(view.window_rectangle()))
        return;
    // What the other views drew in this run is drawn before the clear, which may reach into them.
    FlushAndClearViewDepth(view);
}

void VX_Driver::FlushAndClearViewDepth(const ZT_Rendition& view) {
    flush(true);
    if (!CanClear())
        return;
    RedrawIncremental();
    ClearViewDepth(view);
}

void VX_Driver::ClearViewDepth(const ZT_Rendition& view) {
    // The clear is the picture's: what a section drew into the window's depth goes first.
    EndSectionRunInWindowDepth();
    const ScissorGuard scissorOff(*this);
    // A shadow map is one view, whole, and an image rather than the window: the window's backing scale, which would
    // make its rectangle a part of the map, does not apply to it.
    if (m_renderOffscreen || m_shadowMapTarget || IsFullTargetRect(view.window_rectangle())) {
        ClearTargets(EClear::Depth, {});
        m_orderedViews.ClearedAll();
    } else {
        ClearBackgroundPart(view);
        m_orderedViews.Cleared(view.window_rectangle());
    }
}

/// No clear can follow a clip region, so the window is painted, as a strip that the region clips: through the 2D
/// pipeline where it runs, else through the engine path.
void VX_Driver::FillWindow(const ZT_Rendition& view) {
    const WindowPaint paint = PaintOfWindow(view);
    // What is drawn incrementally goes into the layer, which only the engine path enters: painted through the 2D
    // pipeline into the picture beneath it, the window would come back under what the layer holds in the region.
    if (!m_hq2dAvailable || !Global().IsHQ2DUsable() || !m_colorTarget || IsLayerBound()) {
        FillWindowOnEnginePath(paint);
        return;
    }
    SyncFrameState();
    PaintWindowThroughPipeline(paint, m_drawStrip);
}

/// The strip in the window's colour, in the region's stencil, neither tested against the depths nor writing them.
void VX_Driver::FillWindowOnEnginePath(const WindowPaint& paint) {
    SyncPrimitiveState(paint.pen, {.blend = BlendRule::ColorList, .setsShading = false});
    // The engine path puts whole coordinates on pixel corners, by the offsets that the state sync has just set.
    const VertexPlacement place = Placement();
    std::array<ZT_Point, 4> corners;
    std::ranges::transform(paint.edges, corners.begin(),
                           [&](const ZT_Point& edge) { return place.ToHostPixelCentres(edge); });
    RenderStateBlock& state = Record().renderState;
    const bool depthTest = state.depthTest;
    const bool depthWrite = state.depthWrite;
    ChangeRenderState(state.depthTest, false);
    ChangeRenderState(state.depthWrite, false);
    const ZT_RGB32 color = paint.pen.color();
    EnqueueColorPolytriangle(*this, uint32_t(corners.size()), corners.data(), &color, false, 0);
    // Drawn before the depth state goes back.
    flush(true);
    state.depthTest = depthTest;
    state.depthWrite = depthWrite;
}

/// Direct3D 12 clears a rectangle outright; the older APIs draw it, and so need the scissor test.
void VX_Driver::ClearWindowPart(const ZT_Rendition& view, const Color& color) {
    const bool drawn = !Record().IsDirect3D12();
    if (drawn)
        BindScissorState(true);
    ClearWindowRect(view, EClear::Color, color);
    if (drawn)
        RestoreScissorBox();
}

void VX_Driver::ClearBackgroundPart(const ZT_Rendition& view) {
    // While the layer is bound the part is cleared in its depth, as the window's colour is in its colour: binding the
    // screen's targets here would clear the depth that the layer is merged against instead.
    if (Record().IsDirect3D12() || !m_engineColor || IsLayerBound()) {
        ClearWindowRect(view, EClear::Depth, {});
        return;
    }
    // Binding makes the whole target the engine's viewport. The clear may come in the middle of a primitive, after
    // its view was applied (the draw-order depths used up, as after a merge): the viewport is put back, or the
    // primitive would be drawn under the whole target's. Without one, the binding's stays.
    const Rect4f viewport = Record().engine.CurrentViewport();
    const auto bindScreen = [this] { DrawToTarget({&m_engineColor, 1}, m_engineDepth, /*keepContents=*/true); };
    bindScreen();
    BindScissorState(true);
    ClearWindowRect(view, EClear::Depth, {});
    ApplyScissorRect(view.window_rectangle());
    bindScreen();
    RestoreScissorBox();
    if (viewport != Rect4f{})
        Record().engine.PostDrawTask(viewport);
}

// The viewport and the scissor

bool VX_Driver::IsFullTargetRect(const ZT_Int_Rectangle& rectangle) const {
    return rectangle.left == 0 && rectangle.bottom == 0 && m_window.ScaleSize(SizeOf(rectangle)) == m_window.deviceSize;
}

/// Gives the engine the viewport of a view that it has not seen yet.
void VX_Driver::ApplyView(const ZT_Rendition& view) {
    const bool changed = view.integer_coordinates() ? m_viewDirty : Record().viewStamp != view.clip_serial();
    if (!changed || m_shadowMapTarget)
        return;
    ComputeViewport(view);
    // The window's viewport has taken the place of a camera's, whose view is otherwise still applied: the next camera
    // draw sets its own again.
    if (static_cast<int32_t>(Record().viewStamp) < 0)
        m_forceViewUpdate = true;
}

WindowGeometry VX_Driver::ViewportWindow(const ZT_Rendition& view) const {
    WindowGeometry window = m_window;
    // A logical-coordinate target holds the window sub-rectangle alone, from its own corner, as the camera sees it.
    if (m_renderOffscreen)
        window.size = SizeOf(view.window_sub_rectangle());
    return window;
}

void VX_Driver::ComputeViewport(const ZT_Rendition& view) {
    const Rect4f viewport = ViewportWindow(view).Viewport();
    // What is batched was projected for the viewport in place, a camera's one pixel short of the window among them:
    // it is drawn under that viewport before the new one takes its place.
    if (viewport != Record().engine.CurrentViewport())
        flush(true);
    m_forceViewUpdate = false;
    Record().engine.PostDrawTask(viewport);
}

void VX_Driver::PlacePipelineInTile(const ZT_Rendition& rendition) {
    IntPoint shift;
    if (m_renderOffscreen && !m_shadowMapTarget) {
        // The engine path puts the sub-rectangle's left column on the viewport's and its bottom row on the viewport's,
        // which the target may cut short: the pipeline's window is moved to match.
        const ZT_Int_Rectangle& sub = rendition.window_sub_rectangle();
        const Rect4f viewport = ViewportWindow(rendition).UnscaledViewport();
        shift = {SaturateToInt(-double(sub.left)),
                 SaturateToInt(double(viewport.maxY) + sub.bottom - m_window.size.height - m_window.origin.y)};
    }
    if (shift == m_pipelineShift)
        return;
    m_pipelineShift = shift;
    m_dirty.Set(Dirty::Viewport | Dirty::Clip);
}

void VX_Driver::ApplyScissorRect(const ZT_Int_Rectangle& rectangle) {
    m_scissorClipSerial = 0;
    ApplyScissorBox(m_window.ToTarget(rectangle));
}

void VX_Driver::ApplyClipScissor(const ZT_Rendition& rendition) {
    const PixelBox box = Intersection(m_window.ToTarget(rendition.window_sub_rectangle()),
                                      m_window.ToTarget(rendition.clip_rectangle()));
    // An unscissored target leaves the pen's scissor to be applied once the screen is bound again.
    m_scissorClipSerial = ApplyScissorBox(box) ? rendition.clip_serial() : 0;
}

bool VX_Driver::ApplyScissorBox(const PixelBox& box) {
    // The scissor set here holds over the one a run of glyphs would have set back: the run is drawn without it first.
    ResumeSectionAfterGlyphs();
    m_scissorAfterGlyphs.reset();
    VX_DeviceRecord& record = Record();
    if (m_renderOffscreen || m_shadowMapTarget) {
        ChangeRenderState(record.renderState.scissor, false);
        return false;
    }

    // A logical-coordinate or shadow-map target may have switched the test off under this very rectangle.
    ChangeRenderState(record.renderState.scissor, true);
    const Rect4f scaled = m_window.ClampRect(m_window.ScaleIntRect(box)).ToRect4f();
    if (scaled == record.scissorBox)
        return true;
    flush(true);
    record.scissorBox = scaled;
    record.engine.PostDrawTaskWithRect(scaled);
    return true;
}

void VX_Driver::RestoreScissorAfterGlyphs() {
    const bool scissor = *std::exchange(m_scissorAfterGlyphs, std::nullopt);
    ChangeRenderState(Record().renderState.scissor, scissor);
}

void VX_Driver::ForgetScissorBox() {
    Record().scissorBox = {};
    m_scissorClipSerial = 0;
}

void VX_Driver::RestoreScissorBox() {
    if (const VX_DeviceRecord& record = Record(); record.scissorBox != Rect4f{})
        record.engine.PostDrawTaskWithRect(record.scissorBox);
}

void VX_Driver::BindScissorState(bool scissor) {
    VX_DeviceRecord& record = Record();
    if (!record.engine)
        return;
    // Whoever sets it outside a glyph sets it after the glyphs of a run, which are drawn without it.
    ResumeSectionAfterGlyphs();
    ChangeRenderState(record.renderState.scissor, scissor);
    record.engine.PostRasterizerState(record.renderState.AcquireRasterizerState());
}

// Clears

bool VX_Driver::UsesEngineTargets() const {
    return Record().IsDirect3D12() && hostState.quibMode && m_hq2dAvailable;
}

bool VX_Driver::ClearsThroughDeviceLayer() const {
    // The device layer clears the screen's targets; a depth pass draws into its map's, and drawing incrementally into
    // the layer's, which the engine has bound.
    return UsesEngineTargets() && !m_shadowMapTarget && !IsLayerBound() && Global().IsHQ2DUsable() && m_colorTarget &&
           m_depthTarget;
}

bool VX_Driver::IsLayerBound() const {
    return m_incremental && Record().currentTarget &&
           Record().currentTarget == m_incremental->Target(IncrementalSlot::kColor).Get();
}

void VX_Driver::ClearLayerDepthValues(ClearFlags flags, Devices::Pixel topLeft, Devices::Pixel bottomRight) {
    // The engine gives every bound colour target the clear's colour, the layer's depth values among them: they go
    // back to the far end, so that what a colour clear takes out of the layer is not merged.
    if (flags.Has(EClear::Color) && IsLayerBound())
        m_incremental->ClearDepthValues(topLeft, bottomRight);
}

void VX_Driver::NoteLayerClear(ClearFlags flags, const PixelBox& pixels) {
    if (!IsLayerBound())
        return;
    bool rebind = flags.Has(EClear::Color) && m_incremental->NoteColorClear(pixels);
    // The clear reaches the layer's depth alone, never the picture's that the layer is merged into: what is drawn
    // after it keeps its depth values apart, and the merge puts those in front of the picture (incremental_targets.h).
    rebind = (flags.Has(EClear::Depth) && m_incremental->NoteDepthClear(pixels)) || rebind;
    if (rebind)
        BindLayerDrawTargets();
}

void VX_Driver::NoteLayerDrawn() {
    if (m_incremental && IsLayerBound())
        m_incremental->NoteDrawn();
}

void VX_Driver::BindLayerDrawTargets() {
    DrawToTarget(m_incremental->DrawTargets(), m_incremental->Target(IncrementalSlot::kDepth), /*keepContents=*/true);
}

/// Has the engine submit before the device layer next records.
void VX_Driver::SyncDrawThread() {
    if (Record().IsDirect3D12())
        GetDrawThreadQueue().MarkPending(DrawThreadScope::Frame);
}

void VX_Driver::ClearDepthAfterDrawOrderExchange() {
    const VX_DeviceRecord& record = Record();
    if (!record.engine)
        return;
    // What the host drew before the exchange keeps the depth that it was drawn over: it is drawn before the clear.
    flush(true);
    EndSectionRunInWindowDepth();
    record.engine.PostClearTask(EClear::Depth, {});
    // The clear reaches the layer's depth alone: what follows comes back in front of the picture, as it would after
    // the background action's clear.
    NoteLayerClear(EClear::Depth, PixelBox{0, 0, m_window.deviceSize.width, m_window.deviceSize.height});
}

void VX_Driver::ClearTargets(ClearFlags flags, const Color& color, uint8_t stencil) {
    if (flags.Has(EClear::Stencil))
        Record().clipStamp = 0;
    // A whole clear of the layer's colour empties it; in Quib mode the host merges it all the same. A clip region's
    // clear of the stencil alone leaves what the layer holds.
    if (flags.Has(EClear::Color) && !hostState.quibMode && m_incrementalBound && IsLayerBound())
        m_incrementalBound = false;
    if (!ClearsThroughDeviceLayer()) {
        // Without targets of its own, the driver would clear those of whichever drew last.
        if (m_engineColor) {
            Record().engine.PostClearTask(flags, color, stencil);
            ClearLayerDepthValues(flags);
            NoteLayerClear(flags, PixelBox{0, 0, m_window.deviceSize.width, m_window.deviceSize.height});
        }
        return;
    }

    using Engine::BGClearFlag;
    Engine::BGDeviceInterface& device = *Record().DeviceLayer();
    const Engine::BGClearFlags depthFlags =
        BitIf(flags.Has(EClear::Depth), BGClearFlag::Depth) | BitIf(flags.Has(EClear::Stencil), BGClearFlag::Stencil);
    if (flags.Has(EClear::Color))
        device.ClearTarget(m_colorTarget, color);
    if (depthFlags.Any())
        device.ClearZBuffer(m_depthTarget, 1, stencil, depthFlags);
    device.FlushCommands(true);
}

void VX_Driver::ClearWindowRect(const ZT_Rendition& view, ClearFlags flags, const Color& color) {
    const IntSize size = SizeOf(view.window_rectangle());
    const PixelBox box =
        m_renderOffscreen ? PixelBox{0, 0, size.width, size.height} : m_window.ToTarget(view.window_rectangle());
    ClearRect(view, flags, box, color);
}

void VX_Driver::ClearRect(const ZT_Rendition& view, ClearFlags flags, const PixelBox& box, const Color& color) {
    if (flags.Has(EClear::Stencil))
        Record().clipStamp = 0;
    const IntSize& device = m_window.deviceSize;
    if (box.left <= 0 && box.top <= 0 && box.right >= device.width - 1 && box.bottom >= device.height - 1) {
        ClearTargets(flags, color);
        return;
    }

    const PixelBox pixels = m_window.ClampRect(m_window.ScaleIntRect(box));
    if (pixels.IsEmpty() || !m_engineColor)
        return;
    if (!ClearsThroughDeviceLayer()) {
        Record().engine.PostClearTask(flags, color, pixels);
        ClearLayerDepthValues(flags, {pixels.left, pixels.top}, {pixels.right, pixels.bottom});
        NoteLayerClear(flags, pixels);
        return;
    }
    TakeOverRenderers();
    if (flags.Has(EClear::Color))
        (this->*m_syncState)(view, HQ2D::kAllRenderers);
    ClearRegionThroughDeviceLayer(flags, pixels, color);
}

void VX_Driver::ClearRegionThroughDeviceLayer(ClearFlags flags, const PixelBox& pixels, const Color& color) {
    using HQ2D::HQClearBit;

    // Placed in device pixels on the whole target, the region covers just what the engine's clear would.
    const IntSize& device = m_window.deviceSize;
    FlushGroups(HQ2D::kAllRenderers);
    VX_BGDrawContext& context = Global().Renderers().Context();
    context.SetViewport(PixelBox{0, 0, device.width, device.height}.ToRect4f(), 1, 1);
    context.CommitChanges();

    // Whole numbers lie on pixel centres there, with y upwards.
    const float topRow = float(device.height) - 0.5f;
    const Rect4f region{pixels.left - 0.5f, topRow - pixels.top, pixels.right - 0.5f, topRow - pixels.bottom};
    const HQ2D::HQClearMask mask = BitIf(flags.Has(EClear::Color), HQClearBit::Color) |
                                   BitIf(flags.Has(EClear::Depth), HQClearBit::Depth) |
                                   BitIf(flags.Has(EClear::Stencil), HQClearBit::Stencil);
    Renderers().Find<HQ2D::HQUniqueRenderer>()->ClearRegion(m_colorTarget, m_depthTarget, mask, color, 1, {&region, 1},
                                                            Renderers().Table());
    GetDrawThreadQueue().MarkPending(DrawThreadScope::Transfer);
    // The window's viewport goes back at once: the clear may come in the middle of a primitive whose state was brought
    // across already (the draw-order depths used up, as after a merge), which would be built for the whole target.
    context.SetViewport(PipelineViewport(), m_window.scale, m_window.inverseScale);
    context.CommitChanges();
}

}  // namespace Brivant::Graphics
