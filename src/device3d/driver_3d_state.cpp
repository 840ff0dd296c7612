// The 3D device's flushes, its render state, and the choice between the 2D pipeline, the engine and the host.
#include <algorithm>

#include "actions2d/arc_routing.h"
#include "base/standard_draw_table.h"
#include "device3d/driver_3d.h"
#include "effects/effect_loader.h"
#include "hq2d/builders.h"
#include "hq2d/oit_manager.h"
#include "hq2d/renderer_set.h"
#include "retained/bucket_manager.h"

namespace Brivant::Graphics {
namespace {

/// Below this a radius is lost in single precision.
constexpr double kMinArcRadius = 1e-6f;
/// Beyond these the arc programs lose their precision. Pixels.
constexpr double kMaxCircleRadius = 200000;
constexpr double kMaxEllipseRadius = 50000;

/// A textured smooth line takes its end points from a square texture with one texel for each vertex of a full batch.
constexpr uint32_t kLineDataTextureSide = 256;

/// Whether the ellipse is too thin across `radius` for the distance table.
bool IsTooFlat(double radius, double otherRadius) {
    const double ratio = otherRadius / radius;
    return radius < kMinArcRadius || ratio > 10 || (ratio > 2 && radius < 5);
}

bool HasWidePatternedFaces(const ZT_Rendition& rendition) {
    return rendition.line_weight() > 1 && rendition.face_mode() != ZT_Face_Mode::Solid && !rendition.IsDrawMode7();
}

}  // namespace

// Flushes

void VX_Driver::flush(bool submit) {
    // What is drawn or read from here on finds the section over the glyphs that set it aside.
    ResumeSectionAfterGlyphs();
    m_texturedRun.open = false;
    // A pass of the 2D pipeline binds its own targets, an opaque one the screen's without the per-pixel lists, and
    // the engine path's batches drawn next would write their fragments nowhere: after such passes they find the
    // section's targets and lists bound again. The engine's clip pass and a bound long-term target keep theirs.
    const bool rebindLists =
        WritesFragmentLists() && !m_engineClipPass && !m_longTermTargetBound && m_colorTarget && DrawsTwoDPasses();
    // On Direct3D 11 the 2D pipeline draws on the engine's own device context, into the screen's targets: while the
    // incremental layer is bound, the engine's batches drawn after such a pass would land on the picture. The engine
    // binds the layer again, with its viewport and scissor.
    const bool rebindLayer = !rebindLists && !Record().IsDirect3D12() && IsLayerBound() && DrawsTwoDPasses();
    FlushHQ();
    FlushGroups(HQ2D::kAllRenderers);
    if (rebindLists)
        Global().TransparencyManager()->BindScreenTargetsWithOIT(Serial(), WindowTargetBesideSection(), nullptr);
    if (rebindLayer)
        PostViewChangeToEngine();
    if (m_hq2dAvailable && Global().IsHQ2DUsable())
        Global().Renderers().Device().FlushCommands(submit);
    ApplyStateChanges(PendingBufferTable::kAll);
    kindOrder.current = HQ2D::HQPrimitiveKind::None;
}

bool VX_Driver::DrawsTwoDPasses() {
    const RMBucketManager* retained = RetainMode().Manager();
    const RMRendererSet& renderers = Global().Renderers();
    return (retained && retained->HasQueuedFrame()) ||
           (m_hq2dAvailable && renderers.IsStarted() && renderers.Set().Pending().Any());
}

void VX_Driver::finish() {
    FlushHQ();
    CheckDeviceAndFlushGroups();
    ApplyStateChanges(PendingBufferTable::kAll);
    kindOrder.current = HQ2D::HQPrimitiveKind::None;
}

void VX_Driver::apply_dirty_state(uint32_t groups) {
    if (CheckDevice() && m_level)
        m_level->FlushAndClearGroups(HQ2D::RendererMask(groups));
}

void VX_Driver::ApplyStateChanges(PendingBufferTable::Mask sets) {
    // A translucent set kept in the host's order blends over what the other sets queued before it, so they are drawn
    // first, as when the set itself fills: drawn alone, as a change of its texture draws it, it would blend over what
    // lay beneath them, and they would fail the depth test behind it. In the per-pixel lists, outside draw order, its
    // opaque fragments overwrite the section's targets whatever their depth, and so would the opaque sets queued before
    // it, drawn after it: those are drawn first, as when the sets are drawn together.
    const BatchFacts facts = Facts();
    const PendingBufferTable::Mask ordered = m_bufferSets.Pending() & m_bufferSets.Ordered();
    if ((sets & ordered & m_bufferSets.Transparent()) != 0 && !facts.orderSuspended &&
        facts.projection == ProjectionKind::Pixel) {
        if (!facts.linkedLists)
            sets = PendingBufferTable::kAll;
        else if (!facts.drawOrder)
            sets |= ordered & ~m_bufferSets.Transparent();
    }
    if (!CheckDevice() || !m_bufferSets.FlushPending(sets))
        return;
    // The depths are used up: the next primitive applies its view anew, which starts them again.
    if (m_drawOrder.enabled && m_drawOrder.depth <= 0) {
        Record().viewStamp = 0;
        m_viewDirty = true;
    }
    ResetActiveEffect(Record().engine.Get());
}

// Render state

void VX_Driver::SetGlobalToggle(bool smoothShading) {
    ChangeRenderState(Record().renderState.smoothShading, smoothShading);
}

void VX_Driver::SetGlobalStateWord(Devices::ECullMode cullMode) {
    if (Record().renderState.cullMode == cullMode)
        return;
    ApplyStateChanges(PendingBufferTable::kAll);
    Record().renderState.cullMode = cullMode;
}

void VX_Driver::SetDepthCompareMode(int32_t comparison) {
    const std::lock_guard lock(Global().frameMutex);
    const Devices::ECompare mapped = MapCompareMode(comparison);
    if (Record().renderState.depthComparison == mapped)
        return;
    ApplyStateChanges(PendingBufferTable::kAll);
    Record().renderState.depthComparison = mapped;
}

void VX_Driver::SetAlphaTest(bool on, int32_t comparison, float reference) {
    const std::lock_guard lock(Global().frameMutex);
    const Devices::ECompare mapped = MapCompareMode(comparison);
    if (!m_drawContext || (m_drawContext->alphaTest == on && m_drawContext->alphaComparison == mapped &&
                           m_drawContext->alphaReference == reference))
        return;

    flush(true);
    m_drawContext.Update([=](Devices::ADrawContext& context) {
        context.alphaTest = on;
        context.alphaComparison = mapped;
        if (reference >= 0 && reference <= 1)
            context.alphaReference = reference;
    });
}

void VX_Driver::ClearClippingPlanes() {
    m_cuttingPlanes.Remove(m_drawContext, Record().IsDirect3D12(), [this](bool submit) { flush(submit); });
}

void VX_Driver::SetAntiAliasing(int32_t type) {
    const bool on = type > 0;
    const bool textured = Configuration().geometry.Has(HQGeom::TexturedLines);
    if (on == antiAliasing && textured == m_texturedLinesRequested)
        return;

    m_texturedLinesRequested = textured;
    const bool smooth = on && AntiAliasingReady();
    // What is queued was written for the smoothing it was queued under, which its materials read again as they draw
    // it: the wide and glowing lines are drawn before the smoothing changes.
    if (smooth != antiAliasing)
        flush(true);
    antiAliasing = smooth;
    if (!antiAliasing)
        return;
    // The buffer sets were made for the materials of the old technique.
    flush(true);
    m_bufferSets.DeleteAll();
    m_lineAntiAliasing = textured ? LineAntiAliasing::Textured : LineAntiAliasing::Instanced;
}

bool VX_Driver::AntiAliasingReady() const {
    const DeviceCapabilities& capabilities = Record().Capabilities();
    if (capabilities.vertexSamplers == 0)
        return false;
    return !Configuration().geometry.Has(HQGeom::TexturedLines) ||
           (capabilities.vertexShader3 &&
            std::min(capabilities.maxTextureWidth, capabilities.maxTextureHeight) >= kLineDataTextureSide);
}

const bool* VX_Driver::ExchangeDrawOrderFlag(const bool* flag) {
    return std::exchange(m_hostFlags.drawOrder, flag ? flag : &kFalse);
}

void VX_Driver::save_context_state() {
    if (!Record().engine)
        *m_savedContext = {};
    Record().engine.Post([saved = m_savedContext](const Devices::AVirtualDevice& engine) {
        *saved = {engine.Viewport(), engine.ScissorRect()};
    });
}

void VX_Driver::restore_context_state() {
    Record().engine.Post([saved = m_savedContext](Devices::AVirtualDevice& engine) {
        engine.ScissorRect(saved->scissor);
        engine.Viewport(saved->viewport);
    });
}

// The view

Rect4f VX_Driver::GetViewportRect(const ZT_Int_Rectangle& rectangle) const {
    return m_window.ScaleRect(m_window.ClampRect(m_window.ToTarget(rectangle)).ToRect4f());
}

void VX_Driver::get_device_viewport(const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped) {
    if (!VX_Global::IsEnabled() || !Configuration().retainedModeOn || !Record().engine)
        return;
    // The logical matrix is made for the window's viewport, and so the mapping is recorded with that one. The engine's
    // own viewport is the whole target after a binding of targets until the next primitive puts the view's back, where
    // the copy kept while the draw thread runs still holds the view's: a mapping handed over in between was taken for
    // unchanged on one API alone, and what was added under it was drawn as if the view still had its earlier size.
    SetLogicalMapping(logical, mapped, m_window.UnscaledViewport());
}

// Synchronisation with a rendition

void VX_Driver::SyncDrawOrderFlag() {
    if (m_drawOrder.enabled == *m_hostFlags.drawOrder)
        return;
    m_drawOrder.enabled = *m_hostFlags.drawOrder;
    m_drawOrder.depth = 0;
}

/// The renderers, the targets and the draw order for this driver, and the depth test on, as the 2D pipeline always
/// draws.
void VX_Driver::BringFrameState() {
    TakeOverRenderers();
    if (m_dirty.Has(kFrameDirty))
        RedrawIncremental();
    SyncDrawOrderFlag();
    ChangeRenderState(Record().renderState.depthTest, true);
}

void VX_Driver::sync_rendition(const ZT_Rendition& rendition) {
    if (!m_syncRendition || !Global().IsHQ2DUsable())
        return;

    SyncFrameState();
    PlacePipelineInTile(rendition);
    if (std::exchange(highlighting, false))
        m_dirty.Set(rendition.glow_selector() ? Dirty::SelectedGlow : Dirty::Glow);
    // Before the render mode below, which takes the per-pixel lists from the flag: a retained bucket drawn by handle
    // as a section begins, before any primitive of the section has put the flag right, went by the one of before.
    // Basic and Medium keep the flag off, as their toggles do at every primitive.
    if (m_levelDrawsLists)
        UpdateTransparencyFlags();
    if (rendition.clip_serial() != m_clip.serial) {
        // A new scissor flushes. The retained buckets that the flush draws push a dirty clip, the one they were
        // queued under, and take its mark before this rendition's clip is taken in: so the mark follows the flush.
        SyncClipState(rendition);
        m_dirty.Set(Dirty::Clip);
        (this->*m_syncRendition)(rendition);
    }
    if (m_dirty.Has(Dirty::TransparencyAllowed | Dirty::Clip | Dirty::LongTerm)) {
        renderMode = ComputeRenderMode(m_transparencyActive, antiAliasing, rendition);
        ApplyRenderMode();
    }
}

void VX_Driver::call_stored_function(const ZT_Rendition& rendition, const void*, uint32_t groups) {
    // A view that the host has not established yet has none, and draws nothing; an error thrown from here would reach
    // the host through the retained buckets.
    if (!m_syncState || !Global().IsHQ2DUsable())
        return;

    SyncFrameState();
    SyncStateForStoredFunction(m_syncState, rendition, HQ2D::RendererMask(groups));
}

void VX_Driver::ChangeDepthBias(int32_t fadingLevel, bool edgeLead) {
    RenderStateBlock& state = Record().renderState;
    if (fadingLevel == state.fadingLevel && edgeLead == state.edgeLead)
        return;
    ApplyStateChanges(m_bufferSets.Fading());
    // The fading level is a byte of the rasterizer key.
    state.fadingLevel = static_cast<uint8_t>(std::clamp(fadingLevel, 0, 255));
    state.edgeLead = edgeLead;
}

bool VX_Driver::IsDrawingShadowMap() const {
    return m_shadowMapTarget || (m_shadowMapSet && m_shadowMapSet->index != VX_ShadowMapSet::kIdle);
}

bool VX_Driver::sync_clip_planes(const ZT_Rendition& rendition, ZT_RGB32* color, uint32_t* flags, bool smoothShading) {
    if (IsDrawingShadowMap() || rendition.line_pattern() > 0 ||
        (!Global().IsHQ2DUsable() && rendition.line_weight() > 1))
        return false;

    if (color)
        *color = rendition.effective(rendition.color());
    if (flags)
        *flags = 0;
    sync_rendition(rendition);
    if (m_projection != Projection::Pixel)
        m_projection = rendition.light_count() < 1 ? Projection::None : Projection::Pixel;
    RedrawIncremental();
    NoteLayerDrawn();

    RenderStateBlock& state = Record().renderState;
    if (rendition.transparency())
        ChangeRenderState(state.blend, true);
    SyncDrawOrderFlag();
    ChangeRenderState(state.depthTest, m_drawOrder.enabled || rendition.depth_test());
    ChangeDepthBias(std::clamp(rendition.line_weight(), 0, 255), false);
    ClearDepthOfEarlierRun(rendition);
    ApplyView(rendition);

    if (m_drawOrder.enabled && (m_drawOrder.depth -= DrawOrder::kStep) < 0)
        flush(true);
    NoteOrderedView(rendition);
    SetGlobalStateWord(Devices::ECullMode::None);
    ClearClippingPlanes();
    SetGlobalToggle(smoothShading);
    return true;
}

// The drawing paths

bool VX_Driver::HasTranslucentColors(std::span<const ZT_RGB32> colors) {
    return Record().renderState.blend && !std::ranges::all_of(colors, &ZT_RGB32::is_opaque);
}

bool VX_Driver::ArcNeedsHost(const ZT_Rendition& rendition, double radiusA, double radiusB, bool circular) const {
    if (m_previewEffect != PreviewEffect::None || rendition.line_pattern() > 0 || HasWidePatternedFaces(rendition))
        return true;
    if (IsTooFlat(radiusA, radiusB) || IsTooFlat(radiusB, radiusA))
        return true;

    if (circular) {
        if (rendition.line_type_set() && rendition.line_weight() > 1 && radiusA > kMaxCircleRadius)
            return true;
    } else if (!ArcSupportsLineWeight(rendition, radiusA, radiusB) || std::max(radiusA, radiusB) > kMaxEllipseRadius) {
        return true;
    }
    // Only a transparency section clips arcs to a region.
    return rendition.complex_clip() && !(m_drawingLongTermData && Configuration().UsesLinkedListTransparency());
}

void VX_Driver::dispatch_draw(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points,
                              const StandardDrawTable<ZT_DCI_Point>& table) {
    DispatchPolyline(rendition, count, points, table);
}

}  // namespace Brivant::Graphics
