// A renderer's streams, and the cycle of one batch.
#include "hq2d/renderer.h"

#include <utility>

#include "hq2d/draw_handle.h"
#include "hq2d/geometry.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

template <class Resource>
GIAutoPtrT<BGStreamedResource> CreateTransient(GIName name, const BGResourceTable& table) {
    return MakeRef<BGTransientResource<Resource>>(table.Get<Resource>(name));
}

}  // namespace

void HQRenderer::JoinSet(HQRendererSet& set, RendererMask typeMask) {
    m_set = &set;
    m_typeMask = typeMask;
}

void HQRenderer::RegisterStreams(Table& table) const {
    for (const auto& stream : m_streams) {
        const auto& [name, storage, format, recordBytes, capacity] = stream->Describe();
        switch (storage) {
            case HQStream::Storage::DataTexture:
                RegisterDataTexture(name, format, capacity * recordBytes / BytesPerPixel(format), table);
                break;
            case HQStream::Storage::VertexBuffer:
                RegisterDynamicVertexBuffer(name, recordBytes, capacity, table);
                break;
            case HQStream::Storage::IndexBuffer: RegisterIndexBuffer(name, capacity, table); break;
        }
    }
}

void HQRenderer::CreateStreams(Table& table) {
    for (const auto& stream : m_streams) {
        const GIName name = stream->Name();
        switch (stream->Describe().storage) {
            case HQStream::Storage::DataTexture: stream->Attach(CreateTransient<BGTexture>(name, table)); break;
            case HQStream::Storage::VertexBuffer: stream->Attach(CreateTransient<BGVertexBuffer>(name, table)); break;
            case HQStream::Storage::IndexBuffer: stream->Attach(CreateTransient<BGIndexBuffer>(name, table)); break;
        }
    }
}

HQStream* HQRenderer::FindStream(Name name) const {
    const auto found = std::ranges::find(m_streams, name, &HQStream::Name);
    return found != m_streams.end() ? found->get() : nullptr;
}

void HQRenderer::ReleaseResources() {
    ReleaseTransientTextures();
    for (const auto& stream : m_streams)
        stream->Detach();
    m_stages.Clear();
    m_context = nullptr;
    m_device = nullptr;
}

void HQRenderer::MapStreams() {
    std::ranges::for_each(m_streams, &HQStream::Map);
}

void HQRenderer::UnmapStreams() {
    std::ranges::for_each(m_streams, &HQStream::Unmap);
}

void HQRenderer::UploadStreams() {
    std::ranges::for_each(m_streams, &HQStream::Upload);
}

void HQRenderer::ResetStreams() {
    std::ranges::for_each(m_streams, &HQStream::Reset);
}

void HQRenderer::Add(const HQGeometry& geometry, Table& table) {
    geometry.WriteTo(this, table);
}

void HQRenderer::Render(Table& table) {
    // The per-pixel lists sort their fragments, so there a batch may be drawn out of turn.
    if (m_drawHandle && !m_mode.HasPerPixelTransparency())
        RenderThroughHandle(table);
    else
        RenderAlone(table);
}

void HQRenderer::RenderThroughHandle(Table& table) {
    m_drawHandle->Draw(table);

    // A driver whose device is lost draws nothing, but the writer that called counts on empty streams.
    ResetStreams();
    // The driver has struck this family off the pending ones, and the rest of the primitive is still to come.
    if (m_set)
        m_set->MarkPending(m_typeMask);
}

void HQRenderer::RenderAlone(Table& table) {
    m_context->PrepareFrame(table);
    // The batch may be the first to use a pattern.
    if (m_set)
        m_set->UploadPendingPatterns();
    UploadStreams();
    SetDrawCounts(table);
    Submit(table);
    ResetStreams();
}

void HQRenderer::SubmitPasses(Table& table, RendererMask selectors) {
    const RendererMask typeMask = std::exchange(m_typeMask, m_typeMask | (selectors & kPassSelectors));
    Submit(table);
    m_typeMask = typeMask;
}

void HQRenderer::SetCounts(BGPrimInfo* primInfo, BGTopology topology, DrawCounts counts) {
    if (!primInfo)
        return;
    primInfo->topology = topology;
    primInfo->vertexCount = counts.vertices;
    primInfo->indexCount = counts.indices;
    primInfo->instanceCount = counts.instances;
    primInfo->startVertex = primInfo->startIndex = primInfo->startInstance = 0;
}

}  // namespace Brivant::Graphics::HQ2D
