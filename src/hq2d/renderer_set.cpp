// Drawing through a renderer set.
#include "hq2d/renderer_set.h"

#include "hq2d/line_type_manager.h"
#include "hq2d/renderer.h"
#include "hq2d/renderers/unique_renderer.h"

namespace Brivant::Graphics::HQ2D {

namespace {

/// Smooth edges blend with what is under them, so what tends to lie underneath goes first.
constexpr HQFamily kSubmitOrder[] = {HQFamily::BasicPrim, HQFamily::Triangle,   HQFamily::Point, HQFamily::Polyline,
                                     HQFamily::HatchLine, HQFamily::EllipseArc, HQFamily::Text};

}  // namespace

template <class Action>
void HQRendererSet::ForEachOf(RendererMask families, Action action) {
    for (HQRenderer* renderer : m_list) {
        if (renderer->TypeMask().Has(families))
            action(*renderer);
    }
}

void HQRendererSet::SetDrawHandle(HQDrawHandle* handle) {
    for (HQRenderer* renderer : m_list)
        renderer->SetDrawHandle(handle);
}

void HQRendererSet::SetRenderMode(HQFamily family, RenderMode mode) {
    if (HQRenderer* renderer = Find(family))
        renderer->SetMode(mode);
}

void HQRendererSet::SetDepthIgnored(bool ignored) {
    for (HQRenderer* renderer : m_list)
        renderer->SetDepthIgnored(ignored);
}

uint32_t HQRendererSet::AcquireLineTypeIndex(uint32_t key, std::span<const double> elements, double length,
                                             bool retained) {
    LineTypeManager* patterns = retained ? RetainedHatchLineTypes() : HatchLineTypes();
    if (!patterns)
        return 0;

    const uint32_t row = patterns->FindOrAddPattern(key, elements, length);
    if (retained || row != LineTypeManager::kTableFull)
        return row;

    // The hatch lines written so far name rows that are about to be given away, so they are drawn now, and with all
    // that was batched before them, as a flush draws it: where blended batches keep the host's order, hatch lines
    // drawn alone would lie under a translucent strip batched before them and hide it from the depth test.
    if (m_pending.Any()) {
        m_context->PrepareFrame(*m_table);
        DrawPending(kAllRenderers, HQSubmitOrder::ByFamily);
    }
    ClearPending(kAllRenderers);
    patterns->Clear();
    return patterns->FindOrAddPattern(key, elements, length);
}

void HQRendererSet::MapStreams() {
    for (HQRenderer* renderer : m_list)
        renderer->MapStreams();
}

void HQRendererSet::UnmapStreams() {
    for (HQRenderer* renderer : m_list)
        renderer->UnmapStreams();
}

void HQRendererSet::DrawPending(RendererMask families, HQSubmitOrder order) {
    if (!m_pending.Any())
        return;
    families = families & m_pending;

    UploadPendingPatterns();
    UploadStreams(families);
    SetDrawCounts(families);
    if (order == HQSubmitOrder::OpaqueFirst) {
        Submit(families, RendererBit::OpaquePasses);
        Submit(families, RendererBit::BlendedPasses);
    } else {
        Submit(families);
    }
    m_device->FlushCommands(false);
    ResetStreams(families);
}

void HQRendererSet::DrawStencilMask(Engine::BGTarget* target) {
    Find<HQUniqueRenderer>()->DrawStencilMask(*m_table, target);
    m_device->FlushCommands(true);
}

void HQRendererSet::UploadPendingPatterns() {
    for (LineTypeManager* patterns : {LineTypes(), HatchLineTypes(), RetainedHatchLineTypes()}) {
        if (patterns)
            patterns->UploadPendingPatterns();
    }
}

void HQRendererSet::UploadStreams(RendererMask families) {
    ForEachOf(families, [](HQRenderer& renderer) { renderer.UploadStreams(); });
}

void HQRendererSet::SetDrawCounts(RendererMask families) {
    ForEachOf(families, [this](HQRenderer& renderer) { renderer.SetDrawCounts(*m_table); });
}

void HQRendererSet::Submit(RendererMask families, RendererMask selectors) {
    for (const HQFamily family : kSubmitOrder) {
        if (HQRenderer* renderer = Find(family); renderer && families.Has(TypeMaskOf(family)))
            renderer->SubmitPasses(*m_table, selectors);
    }
}

void HQRendererSet::ResetStreams(RendererMask families) {
    ForEachOf(families, [](HQRenderer& renderer) { renderer.ResetStreams(); });
}

}  // namespace Brivant::Graphics::HQ2D
