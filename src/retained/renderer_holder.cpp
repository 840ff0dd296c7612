/*
 * Creates the renderers for retained drawing on one device, hands them out by bucket kind and
 * releases them again. Start clears earlier state through Reset, makes the context and the
 * renderer set, and then the retained renderers: none at level Basic, three at Medium, five at
 * other levels. Those not created stay null, which setup, lookup and Reset allow for. The sample
 * count outlives Reset and is given to the next set, while the draw handle does not.
 */
#include "retained/renderer_holder.h"

#include "engine/effect_generator.h"
#include "hq2d/driver_draw_context.h"
#include "hq2d/oit_manager.h"
#include "hq2d/program_names.h"
#include "hq2d/renderer_set.h"
#include "retained/rm_renderer.h"

namespace Brivant::Graphics {

using HQ2D::HQLevel;

RMRendererSet::RMRendererSet() = default;

RMRendererSet::~RMRendererSet() = default;

void RMRendererSet::Start(HQLevel level, Engine::BGDeviceInterface& device,
                          std::unique_ptr<Engine::BGEffectGenerator> generator) {
    // Lets go of the old device's resources before m_device is replaced.
    Reset();
    m_device = &device;
    // The context comes before the set and the renderers, which are all built on it.
    m_context = Engine::MakeRef<VX_BGDrawContext>(&device);
    m_set = std::make_unique<HQ2D::HQRendererSet>(level, device, *m_context, std::move(generator), m_targetSampleCount);
    m_level = level;
    if (level == HQLevel::Medium)
        SetUpMediumRetainedModeRenderers();
    else if (level != HQLevel::Basic)
        SetUpRetainedModeRenderers();
}

// Kept even when there is no set yet, since Start passes it to the next one.
void RMRendererSet::SetTargetSampleCount(uint32_t sampleCount) {
    m_targetSampleCount = sampleCount;
    if (m_set)
        m_set->Table().SetPipelineSampleCount(sampleCount);
}

void RMRendererSet::SetUpRetainedModeRenderers() {
    CreateAllRetainedModeRenderers();
    FinishRetainedModeRenderers();
}

// Medium goes without renderers for hatch lines and arcs, so Retained answers null for those
// kinds.
void RMRendererSet::SetUpMediumRetainedModeRenderers() {
    CreateRetainedModeRenderers();
    FinishRetainedModeRenderers();
}

void RMRendererSet::CreateRetainedModeRenderers() {
    HQ2D::HQContext* context = m_context.Get();
    m_polylines = std::make_unique<HQ2D::HQRMPolylineRenderer>(m_device, context);
    m_points = std::make_unique<HQ2D::HQRMPointRenderer>(m_device, context);
    m_triangles = std::make_unique<HQ2D::HQRMTriangleRenderer>(m_device, context);
}

void RMRendererSet::CreateAllRetainedModeRenderers() {
    CreateRetainedModeRenderers();
    HQ2D::HQContext* context = m_context.Get();
    m_hatchLines = std::make_unique<HQ2D::HQRMHatchLineRenderer>(m_device, context);
    m_arcs = std::make_unique<HQ2D::HQRMEllipticalArcRenderer>(m_device, context);
}

void RMRendererSet::FinishRetainedModeRenderers() {
    using namespace HQ2D;
    Engine::BGResourceTable& table = m_set->Table();
    // Naming the programs has each renderer register its resources.
    RegisterShaderVariantNames(*m_polylines, table);
    RegisterDotShaderNames(*m_points, table);
    RegisterTriangleShaderNames(*m_triangles, table);
    if (m_hatchLines)
        RegisterHatchShaderNames(*m_hatchLines, table);
    if (m_arcs)
        RegisterArcShaderNames(*m_arcs, table);
    // Comes after all the names, so that it covers what the renderers registered, and before the
    // loop, which makes streams and passes from the table.
    table.UpdateAll();

    HQRMRenderer* const renderers[] = {m_polylines.get(), m_hatchLines.get(), m_points.get(), m_arcs.get(),
                                       m_triangles.get()};
    for (HQRMRenderer* renderer : renderers) {
        if (renderer) {
            renderer->CreateStages();
            renderer->CreateStreams(table);
            renderer->ResetPasses(table);
        }
    }
}

// Callers must expect null: for None, for a kind the level does not have, and before Start.
HQ2D::HQRMRenderer* RMRendererSet::Retained(RMBucketKind kind) const {
    switch (kind) {
        case RMBucketKind::Dot: return m_points.get();
        case RMBucketKind::Line: return m_polylines.get();
        case RMBucketKind::HatchLine: return m_hatchLines.get();
        case RMBucketKind::Ellipse: return m_arcs.get();
        case RMBucketKind::Triangle: return m_triangles.get();
        case RMBucketKind::None: break;
    }
    return nullptr;
}

void RMRendererSet::PrepareFrame() const {
    if (!IsStarted())
        return;
    HQ2D::HQContext& context = m_set->Context();
    if (const HQ2D::HQLinkedListOITManager* lists = m_set->TransparencyManager()) {
        // These values must be in place before the context prepares the frame from them.
        context.values.frameStamp = lists->FrameStamp();
        context.values.fragmentBufferSize = lists->FragmentCapacity();
    }
    context.PrepareFrame(m_set->Table());
}

void RMRendererSet::Reset() {
    // The device finishes its work before the resources it may still be using are released.
    if (m_set)
        m_set->Device().Finish();
    // The renderers hold plain pointers to the context and device, so they go first, then the set,
    // then the context.
    for (HQ2D::HQRMRenderer* renderer : std::initializer_list<HQ2D::HQRMRenderer*>{
             m_polylines.get(), m_hatchLines.get(), m_points.get(), m_arcs.get(), m_triangles.get()}) {
        if (renderer)
            renderer->ReleaseResources();
    }
    m_polylines = nullptr;
    m_hatchLines = nullptr;
    m_points = nullptr;
    m_arcs = nullptr;
    m_triangles = nullptr;
    m_drawHandle = nullptr;
    m_set = nullptr;
    m_context = nullptr;
    m_device = nullptr;
}

// A handle given before Start is dropped, not remembered, and Reset clears it, so it has to be set
// again after each Start.
void RMRendererSet::SetDrawHandle(HQ2D::HQDrawHandle* handle) {
    if (!IsStarted())
        return;
    m_drawHandle = handle;
    m_set->SetDrawHandle(handle);
}

}  // namespace Brivant::Graphics
