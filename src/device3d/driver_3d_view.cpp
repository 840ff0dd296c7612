// The bridge from a host view to the engine's draw context: matrices, viewport, scissor, and the clip region.
//
// Every primitive of the engine path first brings the context up to date: a 2D one through `UpdateViewMatrices`
// (pixel drawing), a 3D one through `UpdateCameraView` (camera drawing). The process's view stamp says what the
// context shows: the view's serial for pixel drawing, its negation for camera drawing, 0 for nothing, so that the next
// primitive of the same view costs one comparison, and a switch between the two ways of drawing rebuilds.
//
// Each change goes to the host thread's draw context at once and to the draw thread's copy in the order of posting.
#include <algorithm>
#include <atomic>
#include <utility>

#include "batches/triangle_batch.h"
#include "device3d/driver_3d.h"
#include "device3d/incremental_targets.h"
#include "device3d/shared_targets.h"
#include "device3d/view_bridge.h"
#include "hq2d/oit_manager.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::MakeRef;
using QRN::Objects::SharedMatrix;

/// The depth of a 2D primitive without draw order rises by one step of a 24-bit depth buffer per unit of its z.
constexpr float kPixelDepthScale = 5.960465e-8f;
/// A logical point (x + 0.5, y - 0.5) lands on the centre of pixel (x, y) once y is moved by this.
constexpr float kPixelCentreOffsetY = 1.0f;
/// With draw order, the host places the points of its ordered primitives itself: they are not moved.
constexpr float kDrawOrderOffset = 0.0f;
/// A camera view's surfaces lie at their own depths, unscaled.
constexpr float kCameraDepthScale = 1.0f;

/// The camera stamp of a view: the negated serial, in the same 32 bits.
uint32_t CameraStamp(const ZT_Rendition& view) {
    return 0u - view.view_serial();
}

bool IsPositive(uint32_t stamp) {
    return static_cast<int32_t>(stamp) > 0;
}

/// `held` when it already has the value: a view that is set up again for every picture then makes no new matrix. No
/// one changes a shared matrix in place while another holds it, so sharing it is safe.
Ref<SharedMatrix> Shared(const ADevMatrix& matrix, const Ref<SharedMatrix>& held) {
    return held && static_cast<const ADevMatrix&>(*held) == matrix ? held : MakeRef<SharedMatrix>(matrix);
}

/// The driver's world matrix with the value: refilled in place when the driver alone holds it, so that a host that
/// places every primitive by a matrix of its own makes no matrix a primitive. Batches take the world by value; a draw
/// that keeps the matrix itself (a point cloud on the draw thread) holds a reference, and then a new one is made.
void Refill(Ref<SharedMatrix>& world, const ADevMatrix& matrix) {
    if (world && world->RefCount() == 1) {
        // The other holders' last reads happened before their release of it.
        std::atomic_thread_fence(std::memory_order_acquire);
        static_cast<ADevMatrix&>(*world) = matrix;
        return;
    }
    world = Shared(matrix, world);
}

}  // namespace

// Matrices

void VX_Driver::PostProjMatrix(Ref<SharedMatrix> matrix) {
    m_drawContext.Update([matrix = std::move(matrix)](Devices::ADrawContext& context) { context.ProjMatrix(matrix); });
}

void VX_Driver::PostViewMatrix(Ref<SharedMatrix> matrix) {
    m_drawContext.Update([matrix = std::move(matrix)](Devices::ADrawContext& context) { context.ViewMatrix(matrix); });
}

void VX_Driver::SetProjectionKind(Projection kind, bool stampApplies) {
    if (m_projection != kind)
        m_projection = stampApplies ? kind : Projection::None;
}

void VX_Driver::SetLogicalOffsets() {
    if (m_drawOrder.enabled) {
        m_drawOrder.offsetX = kDrawOrderOffset;
        m_drawOrder.offsetY = kDrawOrderOffset;
    } else {
        m_drawOrder.offsetY = kPixelCentreOffsetY;
    }
}

bool VX_Driver::PixelViewChanged(const ZT_Rendition& view) const {
    return view.integer_coordinates() ? m_viewDirty : Record().viewStamp != view.view_serial();
}

bool VX_Driver::LostViewClip(const ZT_Rendition& view) const {
    const VX_DeviceRecord& record = Record();
    // Without a region of its own, a pen of the view applied with another pen's region would still be cut by it.
    if (m_renderOffscreen || !view.complex_clip())
        return record.renderState.clipStencil || m_clipActive;
    return !record.renderState.clipStencil || record.clipStamp != view.hard_complex_clip().Serial() ||
           record.clipInMask != ClipGoesIntoSectionMask();
}

void VX_Driver::ForgetViewWhenClipLost(const ZT_Rendition& view) {
    // The view may be the one applied while its region is no longer where the draws look for it: the stencil was
    // cleared with a depth target bound, or long-term data began or ended, which moves it between the stencil and the
    // mask of the per-pixel lists. The view is then applied again, and its region with it.
    if (LostViewClip(view)) {
        Record().viewStamp = 0;
        m_viewDirty = true;
    }
}

void VX_Driver::UpdateViewMatrices(const ZT_Rendition& view) {
    if (!VX_Global::Current())
        return;
    ResumeSectionAfterGlyphs();
    CompositeSectionBeforeEngineDrawing();
    ForgetViewWhenClipLost(view);
    if (!PixelViewChanged(view) && !m_forceViewUpdate)
        return;
    ComputeViewport(view);
    if (!PixelViewChanged(view))
        return;
    // A glyph of another view, or whose clip is drawn again, finds the section as it was before the run: the view's
    // clip pass and background go into the section.
    ResumeSectionPastGlyphs();

    if (!view.integer_coordinates()) {
        SetPixelProjection(view, /*force=*/false);
        return;
    }
    SetLogicalOffsets();
    SyncViewClip(view, /*flushFirst=*/m_projection == Projection::Camera || m_renderOffscreen);
    m_logicalProjection = BuildPixelProjection();
    SetProjectionKind(Projection::Pixel, IsPositive(Record().viewStamp));
    // Nothing clears the flag that brought us here, so every primitive in screen mode tells the engine.
    PostViewChangeToEngine();
    BindSectionTargetsAfterViewChange();
}

void VX_Driver::BindSectionTargetsAfterViewChange() {
    // Opening its frame again, the engine binds its own target, the window's, in place of the section's targets and
    // lists: the engine path's opaque primitives drawn next would go straight into the window, where the section's
    // resolve paints over them wherever a translucent fragment lies. So the section's are bound again. On Direct3D 12
    // the engine path draws into the window whatever is bound, and the section takes it in before its next primitive.
    if (!WritesFragmentLists() && CompositesAroundSurfaces())
        return;
    ResumeSectionOverWindowDrawing();
}

void VX_Driver::ResumeSectionOverWindowDrawing() {
    const bool afterCamera = m_sectionTargetsDisplaced;
    if (!CompositesAroundSurfaces()) {
        m_sectionTargetsDisplaced = false;
        return;
    }
    const bool afterGlyphs = std::exchange(m_glyphsPastSection, false);
    if (afterCamera || afterGlyphs || m_windowAheadOfSection) {
        // What went into the window is drawn there first, a run's queued glyphs and a camera's surfaces as outside
        // the lists; the section then goes on over it.
        m_glyphPastSection = afterGlyphs;
        ApplyStateChanges(PendingBufferTable::kAll);
        flush(true);
        m_glyphPastSection = false;
        m_sectionTargetsDisplaced = false;
        ResumeSectionOverWindow();
    }
    m_sectionTargetsDisplaced = false;
    if (BindsSectionTargets())
        Global().TransparencyManager()->BindScreenTargetsWithOIT(Serial(), WindowTargetBesideSection(), nullptr);
}

void VX_Driver::ResumeSectionPastGlyphs() {
    if (!m_glyphsPastSection)
        return;
    // Out of long-term data there is no section to take up.
    if (!IsDrawingLongTermData()) {
        m_glyphsPastSection = false;
        return;
    }
    // Within the engine's clip pass or a bound long-term target the section's targets are not the ones to bind: the
    // run is taken up after them.
    if (CompositesAroundSurfaces())
        ResumeSectionOverWindowDrawing();
}

bool VX_Driver::BeginRunPastSection() {
    const bool past = SectionWritesFragmentLists() && CompositesAroundSurfaces();
    if (past && !m_glyphsPastSection) {
        CompositeSectionSoFar();
        m_windowAheadOfSection = true;
        m_glyphsPastSection = true;
        // The engine binds the window's target in place of the section's.
        PostViewChangeToEngine();
    }
    m_glyphPastSection = past;
    return past;
}

void VX_Driver::CompositeSectionBeforeEngineDrawing() {
    // Into the incremental layer the engine path draws nothing of the window.
    if (WritesFragmentLists() || !CompositesAroundSurfaces() || IsLayerBound())
        return;
    if (m_sectionAheadOfWindow)
        CompositeSectionSoFar();
    m_windowAheadOfSection = true;
    // A glyph or a glow goes past the section on every API, into the picture's depth.
    if (m_drawingGlyph)
        EndSectionRunInWindowDepth();
    else
        KeepPictureDepthForSectionRun();
}

void VX_Driver::KeepPictureDepthForSectionRun() {
    // Without a merge to keep it for, the section's end clears the window's depth.
    if (m_sectionRunInWindowDepth || !m_incrementalBound || !Record().IsDirect3D12() || !m_engineDepth)
        return;
    if (!m_depthBeforeSectionRun || m_depthBeforeSectionRun->Description() != m_engineDepth->Description()) {
        ReleaseTarget(std::exchange(m_depthBeforeSectionRun, nullptr));
        m_depthBeforeSectionRun = AcquireTargetLike(*m_engineDepth, SizeOf(*m_engineDepth));
    }
    // What is queued was drawn before the run, into the picture.
    flush(true);
    m_sectionRunInWindowDepth = m_depthBeforeSectionRun && PostTargetCopy(m_engineDepth, m_depthBeforeSectionRun);
}

void VX_Driver::EndSectionRunInWindowDepth() {
    if (!m_sectionRunInWindowDepth)
        return;
    // The run's queued primitives are drawn by the depths it wrote first.
    flush(true);
    m_sectionRunInWindowDepth = false;
    PostTargetCopy(m_depthBeforeSectionRun, m_engineDepth);
    SyncDrawThread();
    // The stencil comes back as the picture held it: a clip region drawn during the run is drawn again when needed.
    Record().clipStamp = 0;
    ForgetStencilClip();
}

void VX_Driver::PostViewChangeToEngine() const {
    Record().engine.PostBeforeFrameClose();
    Record().engine.PostAfterFrameOpen();
}

VX_Driver::LogicalProjection VX_Driver::BuildPixelProjection() const {
    const Rect4f viewport = GetViewportRectF().Scaled(m_window.inverseScale);
    return {m_mapping.ClipMatrix(viewport.Width(), viewport.Height()), m_mapping.Center()};
}

void VX_Driver::SetPixelProjection(const ZT_Rendition& view, bool force) {
    SetLogicalOffsets();
    if (!Record().engine || !m_drawContext)
        return;

    const Rect4f viewport = m_window.ScaleRectX(Record().engine.CurrentViewport());
    const double width = viewport.Width();
    const double height = viewport.Height();
    if (force) {
        flush(true);
    } else {
        const Ref<SharedMatrix>& current = m_drawContext->ProjMatrix();
        const bool unchanged = m_projection != Projection::Camera && !m_renderOffscreen && current &&
                               IsPixelProjection(*current, width, height);
        SyncViewClip(view, /*flushFirst=*/!unchanged);
        // A camera's change left the engine's own target bound, and the surfaces seen through the camera went into
        // the window, where they belong: their effects write nothing for the per-pixel lists, and in the section's
        // targets the resolve would keep them only where something of the section lies. Back to pixel drawing, once
        // those surfaces are drawn, the section's targets and lists are bound again.
        if (m_sectionTargetsDisplaced)
            BindSectionTargetsAfterViewChange();
    }

    PostProjMatrix(Shared(PixelProjection(width, height), m_drawContext->ProjMatrix()));
    PostViewMatrix(Shared({}, m_drawContext->ViewMatrix()));
    ADevMatrix world;
    if (m_renderOffscreen) {
        // The target holds the window sub-rectangle alone, from its own corner.
        world.m[3][0] = -float(view.window_sub_rectangle().left);
        world.m[3][1] = -float(view.window_sub_rectangle().bottom);
    }
    Refill(m_worldMatrix, world);

    if (!force) {
        Record().viewStamp = view.view_serial();
        SetProjectionKind(Projection::Pixel, IsPositive(Record().viewStamp));
    } else {
        PostViewChangeToEngine();
    }
}

void VX_Driver::UpdateCameraView(const ZT_Rendition& view) {
    ResumeSectionAfterGlyphs();
    ForgetViewWhenClipLost(view);
    const uint32_t stamp = CameraStamp(view);
    if (Record().viewStamp == stamp && !m_forceViewUpdate) {
        // The view is applied, but a pen of it may clip by another rectangle.
        SyncClipState(view);
        return;
    }

    // A camera view leaves the draw-order depth at 0 without stepping it. While no ordered primitive has stepped it
    // since, the depth is not used up: a camera view after another, or the same one applied again after a flush
    // forgot it, keeps the depths that the surfaces before it wrote, or they would no longer hide what lies behind.
    const bool keepDepths = m_drawOrder.depthScale == kCameraDepthScale;
    SyncViewClip(view, /*flushFirst=*/true, keepDepths);
    // The camera's surfaces are drawn into the window (below), over all that the section has drawn before them, as
    // they would be without the lists: that is composited first. Drawn incrementally, they go into the layer.
    if (!m_sectionTargetsDisplaced && Record().viewStamp != stamp && CompositesAroundSurfaces() && !IsLayerBound()) {
        CompositeSectionSoFar();
        m_sectionTargetsDisplaced = true;
    }
    m_drawOrder.offsetX = 0;
    m_drawOrder.offsetY = 0;
    m_drawOrder.depth = 0;
    m_drawOrder.depthScale = kCameraDepthScale;
    ApplyViewport(view);
    if (Record().viewStamp == stamp || !m_drawContext)
        return;

    const CameraFrame camera = FrameOf(view.camera());
    CameraPlacement placement{
        .view = view.view_rectangle(),
        .window = m_window.size,
        .mirrored = view.handedness() == 1,
        .viewportClipped = m_viewportClipped,
    };
    if (m_renderOffscreen && !m_shadowMapTarget)
        placement.subRectangle = view.window_sub_rectangle();
    PostProjMatrix(Shared(BuildFittedProjection(camera, placement), m_drawContext->ProjMatrix()));
    PostViewMatrix(
        Shared(BuildViewMatrix(camera, MakeDevMatrix(view.viewing_matrix().elements())), m_drawContext->ViewMatrix()));
    Refill(m_worldMatrix, MakeDevMatrix(view.modelling_matrix().elements()));
    Record().viewStamp = stamp;
    SetProjectionKind(Projection::Camera, stamp != 0);
    // A camera's change is not announced to Direct3D 12, where the section's targets stay bound for the 2D pipeline.
    if (!Record().IsDirect3D12()) {
        PostViewChangeToEngine();
        m_sectionTargetsDisplaced = WritesFragmentLists();
    }
}

// The viewport and the scissor

void VX_Driver::ApplyViewport(const ZT_Rendition& view) {
    m_forceViewUpdate = false;
    m_viewportClipped = false;
    const IntPoint origin = m_window.origin;
    if (m_shadowMapTarget) {
        // The whole of the map, which is the bound target.
        const PixelBox device{0, 0, m_window.deviceSize.width, m_window.deviceSize.height};
        Record().engine.PostDrawTask(device.ToRect4f());
        return;
    }
    if (m_renderOffscreen) {
        const ZT_Int_Rectangle& sub = view.window_sub_rectangle();
        const PixelBox box{origin.x, origin.y, SaturateToInt(1.0 + origin.x + sub.right - sub.left),
                           SaturateToInt(1.0 + origin.y + sub.top - sub.bottom)};
        Record().engine.PostDrawTask(m_window.ClampRect(m_window.ScaleIntRect(box)).ToRect4f());
        return;
    }
    const CameraViewport placed = PlaceCameraViewport(m_window, view.view_rectangle());
    m_viewportClipped = placed.clipped;
    // A view that reaches past the target keeps its whole viewport, or its picture would be squeezed into the part
    // that shows; the scissor of the window sub-rectangle cuts it at the window.
    Record().engine.PostDrawTask(WithinViewportBounds(m_window.ScaleIntRect(placed.box)).ToRect4f());
}

void VX_Driver::SyncViewClip(const ZT_Rendition& view, bool flushFirst, bool keepDepths) {
    if (m_drawOrder.enabled && m_drawOrder.depth <= 0 && !keepDepths)
        DrawBackground(view);
    else if (flushFirst)
        flush(true);

    // The view's rectangle, and within it the pen's clip, which the view's change must not undo.
    ApplyClipScissor(view);

    // A logical-coordinate target is drawn unclipped. The stencil flag is the process's and the region's activity this
    // driver's: another view may have turned the stencil test off since this one drew its region, which would then
    // still cut the fragments that this driver writes into the per-pixel lists.
    const bool applies = !m_renderOffscreen && bool(view.complex_clip());
    const bool current = !LostViewClip(view);
    if (!current) {
        flush(true);
        Record().viewStamp = 0;
        m_viewDirty = true;
        ApplyComplexClip(applies ? &view : nullptr);
    }

    if (m_drawOrder.enabled) {
        m_drawOrder.depthScale = 0;
    } else {
        m_drawOrder.depth = 0;
        m_drawOrder.depthScale = kPixelDepthScale;
    }
}

// Cutting planes

void VX_Driver::ApplyCuttingPlanes(const ZT_Rendition& rendition) {
    m_cuttingPlaneSet = rendition.cutting_planes();
    const uint32_t stamp = m_cuttingPlaneSet ? m_cuttingPlaneSet.Serial() : 0;
    m_cuttingPlanes.Apply(m_drawContext, m_cuttingPlaneSet.planes(), stamp, Record().IsDirect3D12(),
                          [this](bool submit) { flush(submit); });
}

// The clip region

void VX_Driver::SetClipStencilWrite(bool write) {
    RenderStateBlock& state = Record().renderState;
    if (state.clipStencil == write)
        flush(true);
    state.stencilWrite = write;
    state.clipStencil = !write;
}

bool VX_Driver::TakesHQClipPass() const {
    // While the layer is bound the region goes into its stencil too, which only the engine's pass writes: what the
    // engine path draws incrementally tests the layer's stencil, and the 2D pipeline's pass leaves it as it was.
    return Record().IsDirect3D12() && hostState.quibMode && m_hq2dAvailable && Global().IsHQ2DUsable() &&
           !KeepsOffHQPath() && m_drawingLongTermData && m_colorTarget &&
           Configuration().UsesLinkedListTransparency() && !IsLayerBound();
}

void VX_Driver::ApplyComplexClip(const ZT_Rendition* view) {
    RenderStateBlock& state = Record().renderState;
    m_clipActive = false;
    if (m_renderOffscreen)
        return;
    const ZT_Contour_Set* region = view && view->complex_clip() ? &view->complex_clip() : nullptr;
    if (!region) {
        if (state.clipStencil) {
            flush(true);
            state.clipStencil = false;
        }
        m_clipActive = view != nullptr;
        return;
    }

    flush(true);
    // The region as the window sees it: moved where the view reaches past the window's left or bottom edge. The host
    // keeps one such region for each value of the clip, so its stamp tells two views that share the region but not
    // their offset apart.
    const ZT_Contour_Set& drawn = view->hard_complex_clip();
    // The pass follows the 2D pipeline's gate, whose transparency flags only its toggles bring up to date: an
    // engine-path primitive runs none, and would otherwise choose by the flags of whatever drew before it.
    if (m_levelDrawsLists)
        UpdateTransparencyFlags();
    if (TakesHQClipPass()) {
        // The pass draws with the context's targets and viewport, so the level's state goes first.
        renderMode = ComputeRenderMode(m_transparencyActive, antiAliasing, *view);
        if (m_syncState)
            (this->*m_syncState)(*view, HQ2D::kAllRenderers);
        ApplyRenderMode();
        state.clipStencil = false;
        DrawStencilClip(drawn);
        state.clipStencil = true;
    } else {
        DrawEngineStencilClip(*view, drawn);
    }

    // The 2D pipeline's draws test the same stencil, which no longer holds the region they last drew.
    ForgetStencilClip();
    Record().clipStamp = drawn.Serial();
    Record().clipInMask = ClipGoesIntoSectionMask();
    m_targetRefresh = true;
    m_clipActive = true;
}

void VX_Driver::DrawEngineStencilClip(const ZT_Rendition& view, const ZT_Contour_Set& region) {
    // The region is in window pixels, drawn as the 2D primitives of the view are.
    if (m_projection != Projection::Pixel)
        m_projection = IsPositive(Record().viewStamp) ? Projection::Pixel : Projection::None;
    RedrawIncremental();
    RenderStateBlock& state = Record().renderState;
    SyncDrawOrderFlag();
    // The region is a mask of window pixels, whatever depths lie beneath it: tested against them, its triangles were
    // lost from the section's mask where a camera's view had left the draw-order depth at 0, and its surfaces with
    // them.
    ChangeRenderState(state.depthTest, false);
    ChangeDepthBias(view.fading(), false);
    ComputeViewport(view);
    SetPixelProjection(view, /*force=*/true);
    SetGlobalStateWord(Devices::ECullMode::None);
    ClearClippingPlanes();

    // The whole region is drawn, whatever the scissor of the primitive that brought it.
    const bool scissor = state.scissor;
    BindScissorState(false);
    const auto drawHQFirst = [this] {
        if (m_hq2dAvailable && Global().IsHQ2DUsable())
            FlushGroups(HQ2D::kAllRenderers);
    };
    // The mask is cleared once, before the section's targets are saved: clearing it saves and restores them too.
    PrepareLongTermClip();
    drawHQFirst();
    // The stencil keeps 1 outside the region, and the draws that test it fail there. Where the engine path's
    // long-term data goes to the per-pixel lists, the region is first drawn into the section's mask, which the
    // fragments of what it clips read, with the stencil open.
    const bool intoMask = ClipGoesIntoSectionMask();
    if (!intoMask)
        ClearTargets(Devices::EClear::Stencil, {}, 1);
    SyncDrawThread();

    const bool alphaTest = m_drawContext && m_drawContext->alphaTest;
    SetAlphaTestEnabled(false);
    m_engineClipPass = true;
    if (!intoMask) {
        SetClipStencilWrite(true);
    } else if (state.clipStencil) {
        // The window's stencil may still hold an earlier region outside the section: tested here, it would cut the
        // mask down to where the two regions meet.
        flush(true);
        state.clipStencil = false;
    }
    BindLongTermTarget();
    drawHQFirst();
    region->triangulate(EnqueueStencilTriangle, this);
    flush(true);
    SyncDrawThread();
    if (intoMask && m_depthTarget) {
        // The 3D device's surfaces go to no list and read no mask: they are drawn into the window, whose stencil
        // takes the region from the same triangles once more. The lists' fragments are drawn with the section's
        // own depth buffer, whose stencil this leaves as it is, open.
        Record().DeviceLayer()->ClearZBuffer(m_depthTarget, 1, 1, Engine::BGClearFlag::Stencil);
        state.stencilOverMask = true;
        SetClipStencilWrite(true);
        region->triangulate(EnqueueStencilTriangle, this);
        flush(true);
        SyncDrawThread();
        // Drawing incrementally, the surfaces go into the layer, with the layer's depth: its stencil takes the region
        // too, and the window's keeps it for what is drawn there once the layer is left.
        if (IsLayerBound())
            DrawRegionIntoLayerStencil(region);
        state.stencilOverMask = false;
    }
    m_engineClipPass = false;
    SetClipStencilWrite(false);
    UnbindLongTermTarget();
    if (WritesFragmentLists()) {
        // The pass leaves other targets bound than the section's. What the region clips in the section is cut by the
        // mask that the pass drew (the lists' effects clip by it), since the section's depth buffer holds no stencil
        // of the region.
        Global().TransparencyManager()->BindScreenTargetsWithOIT(Serial(), WindowTargetBesideSection(), nullptr);
    }
    SetAlphaTestEnabled(alphaTest);
    BindScissorState(scissor);
}

void VX_Driver::DrawRegionIntoLayerStencil(const ZT_Contour_Set& region) {
    Engine::BGDeviceInterface& device = *Record().DeviceLayer();
    const Engine::GIAutoPtrT<Engine::BGZBuffer> layerDepth =
        WrapDepthTarget(device, m_incremental->Target(IncrementalSlot::kDepth));
    if (!layerDepth)
        return;
    HQ2D::HQLinkedListOITManager& manager = *Global().TransparencyManager();
    device.ClearZBuffer(layerDepth, 1, 1, Engine::BGClearFlag::Stencil);
    manager.BindScreenTarget(Serial(), layerDepth);
    region->triangulate(EnqueueStencilTriangle, this);
    flush(true);
    SyncDrawThread();
    manager.BindScreenTarget(Serial(), m_depthTarget);
}

void VX_Driver::EnqueueStencilTriangle(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* driver) {
    // Its colour is never written: the stencil-writing state leaves the colour targets as they are.
    static constexpr ZT_RGB32 kStencilColor = ZT_RGB32::from_argb(0x00FF0000);
    VX_Driver& self = *static_cast<VX_Driver*>(driver);
    // The region keeps the pixels whose centres it holds, as the host and the 2D pipeline read it. Placed as given, it
    // would lie half a pixel off them and keep, at one device pixel a unit, a column and a row of the neighbours.
    const VertexPlacement place = self.Placement();
    const ZT_Point triangle[] = {place.ToHostPixelCentres(a), place.ToHostPixelCentres(b), place.ToHostPixelCentres(c)};
    EnqueueColorPolytriangle(self, 3, triangle, &kStencilColor, /*integerCoordinates=*/false, /*colorStride=*/0);
}

void VX_Driver::SetAlphaTestEnabled(bool on) {
    if (!m_drawContext || m_drawContext->alphaTest == on)
        return;
    flush(true);
    m_drawContext.Update([on](Devices::ADrawContext& context) { context.alphaTest = on; });
}

}  // namespace Brivant::Graphics
