// What the 3D device's batches and materials read of it, and its table of materials by kind.
#include "device3d/driver_3d.h"

#include "base/draw_thread_queue.h"
#include "batches/buffer_set.h"
#include "hq2d/oit_manager.h"

#include <algorithm>
#include <utility>

namespace Brivant::Graphics {
namespace {

using DrawBeginHook = void (*)(const ZT_Option_Table*);

}  // namespace

VX_Material* VX_Driver::Material(uint32_t kind) {
    if (kind >= m_materials.size())
        return nullptr;
    std::unique_ptr<VX_Material>& slot = m_materials[kind];
    if (!slot)
        slot = CreateMaterial(kind);
    return slot.get();
}

Devices::TextureInstance* VX_Driver::CurrentTexture() const {
    return m_currentTexture ? m_currentTexture->Instance().Get() : nullptr;
}

bool VX_Driver::CurrentTextureIsDecal() const {
    return m_currentTexture && m_currentTexture->decal;
}

uint32_t VX_Driver::CurrentTextureCoordinateSource() const {
    return m_currentTexture ? m_currentTexture->coordinateCount : 0;
}

bool VX_Driver::BlendEnabled() const {
    return Record().renderState.blend;
}

bool VX_Driver::ExchangeBlend(bool on) {
    return std::exchange(Record().renderState.blend, on);
}

bool VX_Driver::ExchangeWeightedBlend(bool on) {
    Devices::EBlend& source = Record().renderState.sourceBlend;
    const bool was = source == Devices::EBlend::One;
    source = on ? Devices::EBlend::One : Devices::EBlend::SourceAlpha;
    return was;
}

uint8_t VX_Driver::ExchangeFadingLevel(uint8_t level) {
    return std::exchange(Record().renderState.fadingLevel, level);
}

bool VX_Driver::ExchangeEdgeLead(bool lead) {
    return std::exchange(Record().renderState.edgeLead, lead);
}

bool VX_Driver::SectionDrawsEnginePathIntoLists() const {
    // Direct3D 12 draws the engine path without the per-pixel lists.
    return Configuration().UsesLinkedListTransparency() && IsDrawingLongTermData() &&
           Record().Kind() != DeviceKind::Direct3D12;
}

bool VX_Driver::SectionWritesFragmentLists() const {
    // What the host draws incrementally goes into the incremental layer, section or not, for the host to merge: the
    // section's resolve would bring it into the window. A clip region is still drawn into the section's mask, for
    // what the section draws under it.
    return SectionDrawsEnginePathIntoLists() && (!IsLayerBound() || m_engineClipPass);
}

bool VX_Driver::ClipGoesIntoSectionMask() const {
    return SectionDrawsEnginePathIntoLists() && !m_glyphPastSection;
}

bool VX_Driver::WritesFragmentLists() const {
    return SectionWritesFragmentLists() && !m_glyphPastSection;
}

float VX_Driver::DepthOutsideDrawOrder() {
    // The 2D pipeline writes the lists on both APIs; the engine path takes the depth only where it writes them too.
    if (!Configuration().UsesLinkedListTransparency() || !IsDrawingLongTermData())
        return 0;
    return m_listOrderDepth = std::max(m_listOrderDepth - DrawOrder::kStep, kLastListOrderDepth);
}

void VX_Driver::StepPrimitiveDepth() {
    // Within a primitive the depth stays at 0 once there, as it does from one primitive to the next; in draw order
    // the next primitive then draws what is queued and starts the depths again.
    if (m_drawOrder.enabled)
        m_drawOrder.depth = std::max(m_drawOrder.depth - DrawOrder::kStep, 0.0f);
    else
        DepthOutsideDrawOrder();
}

FragmentFacts VX_Driver::Fragments() const {
    // A camera's primitives, drawn into the window in place of the section, write no fragments into the lists.
    const bool lists = WritesFragmentLists() && !m_sectionTargetsDisplaced;
    FragmentFacts facts{.linkedLists = lists};
    if (lists) {
        // The engine's clip pass draws the region into the section's mask, which then limits the fragments.
        facts.drawsClipRegion = m_engineClipPass;
        facts.clipRegionApplies = m_clipActive && !m_engineClipPass && m_offscreen.instance;
        facts.clipTexture = facts.clipRegionApplies ? m_offscreen.instance.Get() : nullptr;
    }
    // The section's stamp and the lists' capacity, as the 2D pipeline's fragments take them: the resolve reads only
    // the fragments stamped with its section, and the capacity keeps the lists within their buffer.
    if (const HQ2D::HQLinkedListOITManager* manager = lists ? Global().TransparencyManager() : nullptr) {
        facts.frameStamp = manager->FrameStamp();
        facts.fragmentCapacity = manager->FragmentCapacity();
        facts.listRowWidth = manager->ListRowWidth(Serial());
        // In a section a clip region is the mask that its stencil pass draws into, and what it clips is cut by that
        // mask: the section's own depth buffer holds no stencil of the region.
        facts.drawsClipRegion = m_engineClipPass;
        facts.clipRegionApplies = m_clipActive && !m_engineClipPass;
        facts.clipTexture = m_offscreen.instance.Get();
    }
    return facts;
}

LogicalMapping2D VX_Driver::LogicalCoordinates() const {
    // The 2D pipeline's matrix is for column vectors, the engine's for row vectors.
    const LogicalProjection& projection = m_logicalProjection;
    LogicalMapping2D mapping{.centerX = projection.center.x, .centerY = projection.center.y};
    for (size_t row = 0; row < 4; ++row)
        for (size_t column = 0; column < 4; ++column)
            mapping.matrix.m[row][column] = projection.matrix[column * 4 + row];
    return mapping;
}

BatchFacts VX_Driver::Facts() const {
    return {.deviceKind = Record().Kind(),
            .projection = static_cast<ProjectionKind>(m_projection),
            .drawOrder = m_drawOrder.enabled,
            .orderSuspended = m_translucentHostLine,
            // Without the lists the batches keep the host's order as they do outside long-term data. A camera's
            // surfaces, drawn into the window in place of the section, are drawn as they are without the lists too:
            // blended as the pen asks, where the lists' unblended draw would lay a translucent surface on opaque.
            .linkedLists = WritesFragmentLists() && !m_sectionTargetsDisplaced,
            .blend = Record().renderState.blend,
            .smoothShading = Record().renderState.smoothShading,
            .reportsUsage = Configuration().level == ConfigurationLevel::Advanced && hostState.quibMode,
            .texturedSmoothLines = Configuration().geometry.Has(HQGeom::TexturedLines),
            .texturedLineKind = m_lineAntiAliasing == LineAntiAliasing::Textured};
}

VertexPlacement VX_Driver::Placement() const {
    return {.offsetX = m_drawOrder.offsetX,
            .offsetY = m_drawOrder.offsetY,
            .depthScale = m_drawOrder.depthScale,
            .drawOrderDepth = m_drawOrder.enabled ? m_drawOrder.depth
                                                  : (WritesFragmentLists() ? m_listOrderDepth : 0.0f) + m_dashDepthLift,
            .pixelStep = m_window.inverseScale};
}

void VX_Driver::FlushBuffers(VX_Buffers& set, bool flushOthers) {
    if (set.IsDrawing())
        return;
    set.DrawPending(flushOthers);
    // Direct3D 12 renames nothing: the next fill must go to buffers that the draws just posted do not read.
    if (Record().Kind() == DeviceKind::Direct3D12 && EngineDevice() && !set.IsReleased()) {
        if (set.HasRings()) {
            Record().engine.PostDrawCall(Devices::EFlush::Submit);
            set.ExchangeBuffers();
        } else {
            GetDrawThreadQueue().FlushDrawThread();
            Record().engine.PostDrawCall(Devices::EFlush::Finish);
        }
    }
    set.RewindStaging();
}

void VX_Driver::FlushHQBeforeBatch() {
    // At Basic and Medium the 2D primitives share the targets with the batches. At the other levels, under draw order
    // and outside long-term data, what the 2D pipeline holds came before all that a batch holds, since the engine's
    // queue is drawn before each primitive of the pipeline: a batch drawn before the picture ends, for a change of its
    // texture or state, must find those primitives beneath it, or what it blends blends over what lay there before.
    // In long-term data too: the pipeline's opaque primitives drawn after such a batch would cover it where it lies
    // over them, while a primitive of the pipeline drawn before a batch whose strips came first still lies over them.
    const bool pipelineBeneath = m_drawOrder.enabled;
    if (Configuration().IsBasicOrMedium() || pipelineBeneath) {
        FlushHQ();
        CheckDeviceAndFlushGroups();
    }
    // A driver whose level draws without the lists, in a section that goes through them since another view's
    // establish gave the process its lists: the 2D pipeline's passes of this level bind the window's targets alone,
    // such as the one that the sync of the primitive asking for this batch has just drawn, and the batch would write
    // its fragments nowhere. It finds the section's targets and lists bound again.
    if (!m_levelDrawsLists && BindsSectionTargets())
        Global().TransparencyManager()->BindScreenTargetsWithOIT(Serial(), WindowTargetBesideSection(), nullptr);
}

Ref<Devices::ADrawContext> VX_Driver::DrawThreadContext() const {
    return m_drawContext ? m_drawContext.DrawThreadContext() : nullptr;
}

QRN::Objects::ADevMatrix VX_Driver::WorldTransform() const {
    return m_worldMatrix ? static_cast<const QRN::Objects::ADevMatrix&>(*m_worldMatrix) : QRN::Objects::ADevMatrix{};
}

void VX_Driver::PostDrawStates() {
    RenderStateBlock& states = Record().renderState;
    Ref<Devices::ARasterizerState> rasterizer = states.AcquireRasterizerState();
    Ref<Devices::ADepthStencilState> depthStencil = states.AcquireDepthStencilState();
    Ref<Devices::ABlendState> blend = states.AcquireBlendState();
    GetDeviceState().Post([rasterizer, depthStencil, blend](Devices::AVirtualDevice& device) {
        device.SetRasterizerState(rasterizer);
        device.SetDepthStencilState(depthStencil);
        device.SetBlendState(blend);
    });
}

void VX_Driver::OnDrawBegin() {
    const std::optional<VX_DrawHooks>& hooks = Record().drawHooks;
    if (hooks && hooks->drawBegin)
        reinterpret_cast<DrawBeginHook>(hooks->drawBegin)(&hooks->options);
}

void VX_Driver::OnDrawEnd() {
    const std::optional<VX_DrawHooks>& hooks = Record().drawHooks;
    if (hooks && hooks->drawEnd)
        reinterpret_cast<DrawCallHook>(hooks->drawEnd)();
}

DrawCallHook VX_Driver::DrawCallBeginHook() const {
    const std::optional<VX_DrawHooks>& hooks = Record().drawHooks;
    return hooks ? reinterpret_cast<DrawCallHook>(hooks->drawCallBegin) : nullptr;
}

DrawCallHook VX_Driver::DrawCallEndHook() const {
    const std::optional<VX_DrawHooks>& hooks = Record().drawHooks;
    return hooks ? reinterpret_cast<DrawCallHook>(hooks->drawCallEnd) : nullptr;
}

}  // namespace Brivant::Graphics
