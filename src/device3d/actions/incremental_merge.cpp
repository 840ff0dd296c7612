// The merge of the incremental layer into the picture: one screen quad of the depth-merge material, drawn with the
// viewport over the whole layer, a depth test that keeps what the picture holds nearer, and no culling. Where the
// layer's depth was cleared while it was bound, what was drawn there after the clear comes back over the picture, as a
// plain draw after the clear would: each box of that part takes a quad by depth for what was there before the clear,
// and one without the depth test for the rest (incremental_targets.h).
#include <algorithm>
#include <utility>
#include <vector>

#include "batches/batch_acquisition.h"
#include "device3d/driver_3d.h"
#include "device3d/incremental_targets.h"
#include "effects/depth_merge_effect.h"
#include "effects/special_materials.h"

namespace Brivant::Graphics {
namespace {

/// The depth-merge quad's vertex (depth_merge_effect.h).
struct MergeVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    uint32_t blendColor = 0;  ///< Bytes blue, green, red, alpha.
    float opacity = 1;
    float pass = DepthMergePass::kByDepth;
};
static_assert(sizeof(MergeVertex) == 24);

/// A colour channel as a byte, as the quad's vertices carry it.
uint32_t ChannelByte(float value) {
    return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.99f);
}

/// A merge pass's state for as long as it lives: the viewport over the whole of `target`, no culling and the blend
/// `source`, `destination`. The viewport, culling and blend that were set come back when it ends.
class MergePassState {
public:
    MergePassState(VX_DeviceRecord& record, const Devices::SurfaceDesc& target, Devices::EBlend source,
                   Devices::EBlend destination)
        : m_record(record), m_viewport(record.engine.CurrentViewport()) {
        RenderStateBlock& state = record.renderState;
        record.engine.PostDrawTask(Rect4f{0, 0, static_cast<float>(target.width), static_cast<float>(target.height)});
        m_cullMode = std::exchange(state.cullMode, Devices::ECullMode::None);
        m_sourceBlend = std::exchange(state.sourceBlend, source);
        m_destinationBlend = std::exchange(state.destinationBlend, destination);
    }
    ~MergePassState() {
        RenderStateBlock& state = m_record.renderState;
        m_record.engine.PostDrawTask(m_viewport);
        state.cullMode = m_cullMode;
        state.sourceBlend = m_sourceBlend;
        state.destinationBlend = m_destinationBlend;
    }
    MergePassState(const MergePassState&) = delete;
    MergePassState& operator=(const MergePassState&) = delete;

private:
    VX_DeviceRecord& m_record;
    Rect4f m_viewport;
    Devices::ECullMode m_cullMode{};
    Devices::EBlend m_sourceBlend{};
    Devices::EBlend m_destinationBlend{};
};

}  // namespace

void VX_Driver::EnqueueDepthMergeQuad(Devices::TextureInstance* color, Devices::TextureInstance* depth,
                                      Devices::TextureInstance* depthAfterClear, const PixelBox& box, float pass) {
    if (!color || !color->Target())
        return;
    auto* material = dynamic_cast<VX_DepthMergeMaterial*>(Material(MaterialKind::kDepthMerge));
    if (!material)
        return;
    material->SetBuffers(color, depth, depthAfterClear);
    material->SetOpacity(m_incrementalOpacity);
    material->SetBlendColor(m_incrementalBlendColor);

    BufferSet*& cache = m_bufferSets.Cached(BatchCacheEntry::DepthMergeQuads);
    VX_Buffers* set = AcquireBatch(*this, cache, BatchType::Triangles, material, /*transparent=*/false,
                                   /*ordered=*/true);
    if (!set)
        return;
    if (set->VertexRoom() < 4 || set->IndexRoom() < 6)
        FlushBuffers(*set, true);

    // Device pixels to clip space over the colour texture, y up.
    const Devices::SurfaceDesc& size = color->Target()->Description();
    const auto w = static_cast<float>(size.width);
    const auto h = static_cast<float>(size.height);
    const float left = 2.0f * float(box.left) / w - 1.0f;
    const float right = 2.0f * float(box.right) / w - 1.0f;
    const float top = 1.0f - 2.0f * float(box.top) / h;
    const float bottom = 1.0f - 2.0f * float(box.bottom) / h;
    const Devices::Color& blend = m_incrementalBlendColor;
    const uint32_t word =
        ChannelByte(blend[2]) | ChannelByte(blend[1]) << 8 | ChannelByte(blend[0]) << 16 | ChannelByte(blend[3]) << 24;

    const uint32_t base = set->NextVertexIndex();
    for (const auto& [x, y] : {std::pair{left, bottom}, {right, bottom}, {left, top}, {right, top}}) {
        const MergeVertex vertex{.x = x + m_drawOrder.offsetX,
                                 .y = y + m_drawOrder.offsetY,
                                 .z = m_drawOrder.depth,
                                 .blendColor = word,
                                 .opacity = m_incrementalOpacity,
                                 .pass = pass};
        for (const float value : {vertex.x, vertex.y, vertex.z})
            set->AppendFloat(value);
        set->AppendWord(vertex.blendColor);
        set->AppendFloat(vertex.opacity);
        set->AppendFloat(vertex.pass);
        set->MarkPending();
    }
    for (const uint32_t index : {2u, 1u, 0u, 1u, 2u, 3u})
        set->AppendIndex(base + index);
}

void VX_Driver::DrawIncrementalData(const ZT_Int_Rectangle& window) {
    VX_DeviceRecord& record = Record();
    if (!record.engine || !m_incrementalBound || !m_incremental)
        return;
    Devices::TextureInstance* color = m_incremental->Instance(IncrementalSlot::kColor);
    // The depth of whatever coloured each pixel last, which every program drawing into the layer writes as its second
    // output; the far end, which the merge's depth test drops, is left where nothing was drawn.
    Devices::TextureInstance* depth = m_incremental->DepthValues();
    Devices::TextureInstance* depthAfterClear = m_incremental->DepthValuesAfterClear();
    if (!color || !depth || !depthAfterClear)
        return;

    // What an open consolidation gathered for the layer is merged with the rest of it.
    m_consolidation.Flush();
    flush(true);
    // Into the picture, never into the layer that the quad samples, even while drawing incrementally goes on: the next
    // engine-path primitive binds the layer again.
    BindScreenTargets();
    // The layer is merged by the picture's depth, not by that of the section's primitives drawn into the window.
    EndSectionRunInWindowDepth();
    // In a section of per-pixel lists the quad's program writes no fragment, and the section's resolve keeps of its
    // targets only the pixels that it drew with their depth: the merge would be lost there. So the layer goes straight
    // into the window, by the window's depth, over what the section has drawn so far, which is composited first; the
    // section goes on over it, as after a run of glyphs. The engine's own target is the window's, whatever was bound
    // within the section, the layer's among them. On Direct3D 12, where the engine path draws a section into the
    // window, what the 2D pipeline drew into the section before the merge is composited first all the same, or the
    // section's resolve would lay it over the merged layer; the section goes on over the window there too.
    const PastSectionScope pastSection{*this};
    if (!SectionWritesFragmentLists() && CompositesAroundSurfaces()) {
        CompositeSectionSoFar();
        m_windowAheadOfSection = true;
    }
    if (BeginRunPastSection()) {
        record.engine.PostTargetSetup({&m_engineColor, 1}, m_engineDepth);
        RestoreScissorBox();
    }
    RenderStateBlock& state = record.renderState;
    // No clip region cuts the merge. The stencil test that the last clipped primitive left on would read the picture's
    // stencil, which holds whichever region was last drawn there, not the one drawn into the layer: once the layer has
    // been bound the picture keeps its stencil from one picture to the next, and a Direct3D 11 section draws its
    // regions into it. The next clipped primitive finds the test off and draws its region again.
    if (state.clipStencil) {
        flush(true);
        state.clipStencil = false;
    }
    ChangeRenderState(state.depthTest, true);
    m_drawOrder.offsetX = 0;
    m_drawOrder.offsetY = 0;
    m_drawOrder.depth = 0;
    m_drawOrder.depthScale = 1;

    const bool threadRunning = GetDrawThreadQueue().IsRunning();
    if (!threadRunning && !record.engine->Viewport())
        return;
    // The rectangle is in window units: at the backing scale, in device pixels.
    const PixelBox box = m_window.ScaleIntRect(m_window.ToTarget(window));
    const Devices::SurfaceDesc& layer = m_incremental->Target(IncrementalSlot::kColor)->Description();
    Devices::ECompare comparison{};
    {
        // The quad's colour comes premultiplied by what the layer covers of each pixel (depthmerge.fx).
        const MergePassState pass(record, layer, Devices::EBlend::One, Devices::EBlend::InverseSourceAlpha);
        comparison = std::exchange(state.depthComparison, Devices::ECompare::Less);
        // Each pixel once in each pass, so that none is blended twice.
        const BoxSplit parts = Split(box, m_incremental->DepthClearedBoxes());
        for (const PixelBox& part : parts.outside)
            EnqueueDepthMergeQuad(color, depth, depthAfterClear, part, DepthMergePass::kByDepth);
        for (const PixelBox& part : parts.inside)
            EnqueueDepthMergeQuad(color, depth, depthAfterClear, part, DepthMergePass::kBeforeClear);
        flush(true);
        if (!parts.inside.empty()) {
            state.depthComparison = Devices::ECompare::Always;
            for (const PixelBox& part : parts.inside)
                EnqueueDepthMergeQuad(color, depth, depthAfterClear, part, DepthMergePass::kAfterClear);
            flush(true);
        }
    }
    state.depthComparison = comparison;
}

void VX_Driver::CopyLayerDepthValuesBySamples(const PixelBox& box) {
    VX_DeviceRecord& record = Record();
    Devices::TextureInstance* color = m_incremental->Instance(IncrementalSlot::kColor);
    Devices::TextureInstance* depth = m_incremental->DepthValues();
    Devices::TextureInstance* depthAfterClear = m_incremental->DepthValuesAfterClear();
    if (!record.engine || !color || !depth || !depthAfterClear)
        return;
    flush(true);
    const Ref<Devices::ATarget>& first = m_incremental->Target(IncrementalSlot::kDepthValues);
    DrawToTarget({&first, 1}, nullptr, /*keepContents=*/true);
    RenderStateBlock& state = record.renderState;
    const bool depthTest = state.depthTest;
    ChangeRenderState(state.depthTest, false);
    const auto drawOrder = m_drawOrder;
    m_drawOrder.offsetX = 0;
    m_drawOrder.offsetY = 0;
    m_drawOrder.depth = 0;
    {
        // The values replace what the slot held.
        const MergePassState pass(record, first->Description(), Devices::EBlend::One, Devices::EBlend::Zero);
        EnqueueDepthMergeQuad(color, depth, depthAfterClear, box, DepthMergePass::kCopyDepthValues);
        flush(true);
    }
    m_drawOrder = drawOrder;
    ChangeRenderState(state.depthTest, depthTest);
    BindLayerDrawTargets();
}

}  // namespace Brivant::Graphics
