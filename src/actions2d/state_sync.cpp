// Brings a driver's state and a rendition's clip into the 2D pipeline's context.
#include "actions2d/drawing_device.h"

#include <utility>

#include "hq2d/driver_draw_context.h"
#include "hq2d/line_type_manager.h"
#include "hq2d/oit_manager.h"
#include "hq2d/renderer_set.h"
#include "hq2d/submit.h"

namespace Brivant::Graphics {
namespace {

using namespace HQ2D;

/// Advanced, and Fallback, which draws with the same renderers.
constexpr bool CanUseLists(HQLevel level) {
    return level == HQLevel::Advanced || level == HQLevel::Fallback;
}

/// The state for which a level breaks its batches. The other bits wait until one of these is set.
constexpr DirtyBits BatchBreakingState(HQLevel level) {
    constexpr DirtyBits kBasic = Dirty::Targets | Dirty::Viewport | Dirty::Clip | Dirty::Transform | Dirty::LongTerm;
    if (CanUseLists(level))
        return kAllDirty;
    return level == HQLevel::Medium ? kBasic | Dirty::Gauss : kBasic;
}

RMLogicalRect ToLogical(const ZT_Int_Rectangle& rectangle) {
    return {rectangle.left, rectangle.right, rectangle.bottom, rectangle.top};
}

template <class Resource>
auto* BackendOf(const Resource& resource) {
    return resource ? resource->Backend() : nullptr;
}

Engine::GITarget* BackendTargetOf(const Engine::BGTextureTarget* pair) {
    return pair ? BackendOf(pair->Target()) : nullptr;
}

VX_BGDrawContext& ContextOf(HQRendererSet& set) {
    return static_cast<VX_BGDrawContext&>(set.Context());
}

}  // namespace

// The render mode

void DrawingDevice::NoticeRenditionChanges(const ZT_Rendition& rendition) {
    const bool glows = rendition.IsDrawMode7();
    SwitchGlow(glows);
    if (glows != highlighting) {
        highlighting = glows;
        m_dirty.Set(rendition.glow_selector() ? Dirty::SelectedGlow : Dirty::Glow);
    }
    if (rendition.clip_serial() != m_clip.serial)
        m_dirty.Set(Dirty::Clip);
}

void DrawingDevice::UpdateTransparencyFlags() {
    if (m_dirty.Has(Dirty::TransparencyAllowed))
        m_transparencyAllowed = Configuration().UsesLinkedListTransparency();
    if (m_dirty.Has(Dirty::TransparencyAllowed | Dirty::LongTerm))
        m_transparencyActive = m_transparencyAllowed && m_drawingLongTermData;
}

void DrawingDevice::SyncStateForStoredFunction(StateSynchroniser sync, const ZT_Rendition& rendition,
                                               HQ2D::RendererMask groups) {
    constexpr DirtyBits kTransparency = Dirty::TransparencyAllowed | Dirty::LongTerm;
    m_transparencyAllowed = Configuration().UsesLinkedListTransparency();
    const bool transparencyWasDirty = m_dirty.Has(kTransparency);
    const bool wasActive = std::exchange(m_transparencyActive, true);
    // The glow flag is that of the primitive whose action may have led here, such as a retained bucket drawn by the
    // flush of a glowing image. A rendition that does not glow has no width to give: the glow bits wait for the next
    // synchronisation of a primitive of the driver's own.
    constexpr DirtyBits kGlow = Dirty::Glow | Dirty::SelectedGlow;
    const DirtyBits heldGlow = rendition.IsDrawMode7() ? DirtyBits{} : m_dirty & kGlow;
    m_dirty.Clear(heldGlow);

    (this->*sync)(rendition, groups);

    m_dirty.Set(heldGlow);
    // The next synchronisation has to put the real flag into the context.
    m_transparencyActive = wasActive;
    if (!wasActive && transparencyWasDirty)
        m_dirty.Set(kTransparency);
}

void DrawingDevice::UpdateDrawMode(const ZT_Rendition& rendition) {
    NoticeRenditionChanges(rendition);
    if (m_dirty.Has(Dirty::TransparencyAllowed | Dirty::Clip | Dirty::LongTerm)) {
        UpdateTransparencyFlags();
        renderMode = ComputeRenderMode(m_transparencyActive, antiAliasing, rendition);
    }
}

template <class Level>
void DrawingDevice::SyncDrawMode(const ZT_Rendition& rendition) {
    if constexpr (CanUseLists(Level::kLevel)) {
        UpdateDrawMode(rendition);
    } else {
        NoticeRenditionChanges(rendition);
        m_transparencyAllowed = m_transparencyActive = false;
        if (m_dirty.Has(Dirty::Clip | Dirty::LongTerm))
            renderMode = ComputeRenderMode(false, antiAliasing && Level::kLevel != HQLevel::Basic, rendition);
    }
}

void DrawingDevice::ApplyRenderMode() {
    Renderers().Context().ApplyRenderMode(renderMode);
}

template <class Level>
void DrawingDevice::SyncDirtyState(const ZT_Rendition& rendition) {
    HQSyncRendition<Level>(rendition);
    HQSyncState<Level>(rendition, kAllRenderers);
    ApplyRenderMode();
}

// The clip

template <class Level>
void DrawingDevice::HQSyncRendition(const ZT_Rendition& rendition) {
    if (!m_dirty.Has(Dirty::Clip))
        return;

    // The region as the window has it, moved where the view reaches past the window's left or bottom edge: the host
    // keeps one for each value of the clip, so its stamp tells apart two pens that share a region but not its offset.
    const ZT_Contour_Set& wanted = rendition.complex_clip() ? rendition.hard_complex_clip() : rendition.complex_clip();

    // What is queued was queued under the clip that the driver still holds, and draws under it before any of this
    // rendition's clip reaches the device. A new stencil ends everything; a new rectangle ends the retained buckets,
    // which otherwise wait for the next flush (the immediate batches end when the new clip is pushed).
    const bool keepsStencil = wanted && m_stencil.holdsClip && m_stencil.contourSerial == wanted.Serial();
    DrawQueuedUnderHeldState((wanted || m_stencil.holdsClip) && !keepsStencil);

    m_clip = {rendition.clip_serial(), rendition.clip_rectangle(), rendition.complex_clip()};
    if (wanted && m_stencil.holdsClip && m_stencil.contourSerial == wanted.Serial())
        return;

    const ZT_Contour_Set contour = wanted;
    if (!contour) {
        if (std::exchange(m_stencil, {}).holdsClip)
            flush(true);
        return;
    }

    // The stencil pass draws with the context's targets and viewport, so those come first. The Basic level draws
    // without anti-aliasing under a clip region too: its lines put logical points on pixel centres only then.
    renderMode = ComputeRenderMode(m_transparencyActive, antiAliasing && Level::kLevel != HQLevel::Basic, rendition);
    HQSyncState<Level>(rendition, kAllRenderers);
    ApplyRenderMode();

    DrawStencilClip(contour);
    m_stencil = {.holdsClip = true, .contourSerial = contour.Serial()};
}

void DrawingDevice::DrawQueuedUnderHeldState(bool everything) {
    // The buckets' state step pushes the driver's state as it stands and takes its dirty bits; the bits stay set for
    // the rendition whose changes they note.
    const DirtyBits pending = m_dirty;
    if (everything)
        flush(true);
    else
        DrawQueuedRetainedContent();
    m_dirty.Set(pending);
}

/// Leaves 0 in the stencil inside the contour, and 1 outside.
void DrawingDevice::DrawStencilClip(const ZT_Contour_Set& contour) {
    flush(true);
    StencilClipRedrawn();
    PrepareLongTermClip();
    if (m_depthTarget)
        Renderers().Device().ClearZBuffer(m_depthTarget, 1, 1, Engine::BGClearFlag::Stencil);

    BindLongTermTarget();
    contour->triangulate(SubmitClipTriangle, this);
    FlushGroups(RendererBit::StencilMask);
    UnbindLongTermTarget();
}

void DrawingDevice::SubmitClipTriangle(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* device) {
    HQSubmitStencilTriangle(static_cast<DrawingDevice*>(device)->Renderers(), a, b, c);
}

void DrawingDevice::ForgetStencilClip() {
    m_stencil.contourSerial = 0;
    if (m_stencil.holdsClip)
        m_clip.serial = 0;
}

void DrawingDevice::SetLogicalMapping(const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped,
                                      const Rect4f& viewport) {
    const LogicalMapping mapping{ToLogical(logical), ToLogical(mapped)};
    if (mapping == m_mapping && viewport == m_logicalBound)
        return;

    flush(true);
    m_mapping = mapping;
    m_logicalBound = viewport;
    m_dirty.Set(Dirty::Transform);
}

// Everything else

template <class Level>
void DrawingDevice::HQSyncState(const ZT_Rendition& rendition, RendererMask groups) {
    constexpr bool kSmooth = Level::kLevel != HQLevel::Basic;
    VX_BGDrawContext& context = ContextOf(Renderers());

    if constexpr (kSmooth) {
        PushPatternTextures(context);
        m_dirty.Clear(Dirty::Glow | Dirty::SelectedGlow);
        PushGlowWidth(context, rendition);
    }
    if (!m_dirty.Has(BatchBreakingState(Level::kLevel)))
        return;

    // First, because the screen size and the matrix take effect without a commit: what is pending was written for the
    // old ones.
    FlushGroups(groups);

    // The section's depth test follows the screen's depth buffer too. While the process has lists, a level without
    // them leaves their bit for the next synchroniser with them, which would otherwise find the context with the clip
    // texture and depth buffer of the driver that pushed its own last.
    const bool newTargets = m_dirty.Has(Dirty::Targets);
    if constexpr (CanUseLists(Level::kLevel)) {
        if (m_dirty.Take(Dirty::TransparencyTargets) || newTargets)
            PushTransparencyTargets(context);
    } else if (!Configuration().UsesLinkedListTransparency()) {
        m_dirty.Clear(Dirty::TransparencyTargets);
    }
    if (m_dirty.Take(Dirty::Targets))
        PushTargets(context);
    if (m_dirty.Take(Dirty::Viewport))
        context.SetViewport(PipelineViewport(), m_window.scale, m_window.inverseScale);
    if (m_dirty.Take(Dirty::Transform))
        PushTransform(context);
    if (m_dirty.Take(Dirty::Clip))
        PushClip(context);
    if (m_dirty.Take(Dirty::TransparencyAllowed | Dirty::LongTerm))
        context.tracked.perPixelTransparency.Set(m_transparencyActive);
    if (kSmooth && m_dirty.Take(Dirty::Gauss)) {
        context.values.gaussTheta = m_gaussTheta;
        context.values.gaussSigma = m_gaussSigma;
    }
    context.CommitChanges();
}

/// A pattern table keeps its texture for life, so each is staged only until it has been committed once.
void DrawingDevice::PushPatternTextures(VX_BGDrawContext& context) {
    const auto push = [](HQContext::TrackedRef<Engine::BGTexture>& slot, const LineTypeManager* patterns) {
        if (!slot.Applied())
            slot.Set(patterns ? patterns->Texture() : nullptr);
    };
    const HQRendererSet& set = Renderers();
    push(context.tracked.linePatternTexture, set.LineTypes());
    push(context.tracked.hatchPatternTexture, set.HatchLineTypes());
    push(context.tracked.retainedHatchPatternTexture, set.RetainedHatchLineTypes());
}

/// Each glow is drawn at its own width. The glow programs take a glowing line's core as its style's weight, which holds
/// the line's own glow width, less the context's: were the first width kept for all, a wider glow after it would paint
/// its own colour over the difference, and a narrower one would reach out by the other's reach. What is pending was
/// written for the width before, and is drawn first. A rendition that does not glow, such as one under which a retained
/// bucket is drawn in the flush of a glowing primitive, has no width to give.
void DrawingDevice::PushGlowWidth(VX_BGDrawContext& context, const ZT_Rendition& rendition) {
    if (!highlighting || !rendition.IsDrawMode7())
        return;
    const float width = (static_cast<float>(rendition.glow().width) + 1) * 2;
    if (context.values.glowWidth == width)
        return;
    if (context.values.glowWidth != 0)
        FlushGroups(kAllRenderers);
    context.values.glowWidth = width;
}

void DrawingDevice::PushTransparencyTargets(VX_BGDrawContext& context) {
    HQLinkedListOITManager* lists = Renderers().TransparencyManager();
    if (!lists)
        return;

    const _ScreenTargets& screen = lists->GetScreenTargets(m_serial);
    context.tracked.oitColorTarget.Set(BackendTargetOf(screen.colorTarget));
    context.tracked.oitDepthTarget.Set(BackendTargetOf(screen.depthTarget));
    context.tracked.oitZBuffer.Set(BackendOf(ScreenDepthFits(screen) ? m_depthTarget : screen.zBuffer));
    context.SetClipTexture(offscreen_depth());
    if (!context.Device()->ReservedQueryFlag()) {
        context.tracked.headerBuffer.Set(BackendOf(lists->HeaderBuffer()));
        context.tracked.fragmentBuffer.Set(BackendOf(lists->FragmentBuffer()));
        context.tracked.fragmentCount.Set(BackendOf(lists->FragmentCounter()));
    }
}

/// A section tests depth against the screen's own buffer, which holds what was drawn before it, where that buffer can
/// serve the section's targets. Those are shared by all windows and keep the size of the largest so far, with one
/// sample a pixel, and Direct3D 11 does not draw with a depth buffer smaller than its targets or of another sample
/// count; a window smaller than the largest, or multisampled, tests against the targets' own buffer, which the
/// section's start cleared: there the section's content does not go behind what was drawn before it.
bool DrawingDevice::ScreenDepthFits(const HQ2D::_ScreenTargets& screen) const {
    const Engine::BGZBufferDesc* own = m_depthTarget ? m_depthTarget->Desc() : nullptr;
    const Engine::BGZBufferDesc* shared = screen.zBuffer ? screen.zBuffer->Desc() : nullptr;
    return own && shared && own->sampleCount == shared->sampleCount && own->width >= shared->width &&
           own->height >= shared->height;
}

void DrawingDevice::PushTargets(VX_BGDrawContext& context) const {
    context.tracked.screenTarget.Set(BackendOf(m_colorTarget));
    context.tracked.screenZBuffer.Set(BackendOf(m_depthTarget));
}

void DrawingDevice::PushTransform(VX_BGDrawContext& context) const {
    const Rect4f viewport = m_window.UnscaledViewport();
    context.values.logicalMatrix = m_mapping.ClipMatrix(viewport.Width(), viewport.Height());
    context.values.logicalCenter = m_mapping.Center();
}

Rect4f DrawingDevice::PipelineViewport() const {
    if (m_pipelineShift == IntPoint{})
        return m_window.Viewport();
    // Left whole, reaching past the target, so that a point keeps its place about the window's.
    const int32_t left = SaturateToInt(double(m_window.origin.x) + m_pipelineShift.x);
    const int32_t top = SaturateToInt(double(m_window.origin.y) + m_pipelineShift.y);
    const PixelBox moved{left, top, SaturateToInt(double(left) + m_window.size.width),
                         SaturateToInt(double(top) + m_window.size.height)};
    return m_window.ScaleRect(moved.ToRect4f());
}

void DrawingDevice::PushClip(VX_BGDrawContext& context) const {
    PixelBox box = m_window.ToTarget(m_clip.rectangle);
    box = {SaturateToInt(double(box.left) + m_pipelineShift.x), SaturateToInt(double(box.top) + m_pipelineShift.y),
           SaturateToInt(double(box.right) + m_pipelineShift.x), SaturateToInt(double(box.bottom) + m_pipelineShift.y)};
    box = m_window.ClampRect(box);
    context.tracked.scissorRect.Set(m_window.ScaleRect(box.ToRect4f()));
    context.complexClip.Set(m_clip.contour);
}

#define VX_INSTANTIATE_STATE_SYNC(Level)                                      \
    template void DrawingDevice::SyncDrawMode<Level>(const ZT_Rendition&);    \
    template void DrawingDevice::SyncDirtyState<Level>(const ZT_Rendition&);  \
    template void DrawingDevice::HQSyncRendition<Level>(const ZT_Rendition&); \
    template void DrawingDevice::HQSyncState<Level>(const ZT_Rendition&, RendererMask);

VX_INSTANTIATE_STATE_SYNC(HQFallback)
VX_INSTANTIATE_STATE_SYNC(HQBasic)
VX_INSTANTIATE_STATE_SYNC(HQMedium)
VX_INSTANTIATE_STATE_SYNC(HQAdvanced)

}  // namespace Brivant::Graphics
