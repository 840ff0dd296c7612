#include "engine/resource_table.h"

#include <algorithm>
#include <future>
#include <utility>

#include "engine/effect_generator.h"
#include "engine/worker_pool.h"

namespace Brivant::Graphics::Engine {
namespace {

constexpr uint32_t kSharedResourceKey = 0;
constexpr uint32_t kCompanionKey = 1;

/// Calls a creating operation with the descriptor as the class it expects, and hands the resource out as its base.
template <typename Maker, typename Desc, typename Resource, typename... Parameters, typename... Arguments>
bool Create(Maker* maker, bool (Maker::*operation)(const Desc*, GIAutoPtrT<Resource>&, Parameters...),
            const BGResourceDesc& descriptor, GIAutoPtrT<BGDeviceResource>& out, Arguments... arguments) {
    GIAutoPtrT<Resource> resource;
    if (!maker || !(maker->*operation)(dynamic_cast<const Desc*>(&descriptor), resource, arguments...))
        return false;
    out = resource;
    return true;
}

bool CreatePipelineState(BGDeviceInterface& device, const BGResourceDesc& descriptor,
                         const BGResourceTable::Dependencies& dependencies, BGPendingResource& pending) {
    const auto* pipeline = dynamic_cast<const BGPipelineStateDesc*>(&descriptor);
    if (!pipeline)
        return false;
    BGSubresourceMap subresources;
    for (const auto& [type, name] : pipeline->subresources)
        subresources.Insert(type, dependencies.Find(static_cast<uint32_t>(type)));
    return device.CreatePipelineState(pipeline, subresources, pending);
}

std::vector<const void*> PointersOf(std::span<const BGBytes> blocks) {
    std::vector<const void*> pointers(blocks.size());
    std::ranges::transform(blocks, pointers.begin(), &BGBytes::data);
    return pointers;
}

}  // namespace

BGResourceTable::ResourceEntry::ResourceEntry(BGResourceDesc* descriptor, BGResourceTable& table)
    : m_table(table), m_descriptor(descriptor) {}

void BGResourceTable::ResourceEntry::SetData(const void* data, size_t byteSize) {
    ClearData();
    AddData(data, byteSize);
}

void BGResourceTable::ResourceEntry::AddData(const void* data, size_t byteSize) {
    m_data.push_back(AsBytes(data, byteSize));
}

void BGResourceTable::ResourceEntry::ReserveData(uint32_t count) {
    m_data.reserve(count);
}

void BGResourceTable::ResourceEntry::ClearData() {
    m_data.clear();
}

bool BGResourceTable::ResourceEntry::Realize() {
    if (m_descriptor->external || m_resource || m_pending.valid())
        return true;
    // Reached again through its own dependencies: to them it is missing.
    if (std::exchange(m_realizing, true))
        return false;

    Dependencies dependencies;
    for (const auto& [key, name] : m_descriptor->dependencies) {
        ResourceEntry* dependency = m_table.Find(name);
        if (dependency && dependency->Realize())
            dependencies.Insert(key, dependency->GetResource());
    }
    m_realizing = false;
    return CreateByType(m_table.m_context, *m_descriptor, dependencies, m_pending, m_data, m_resource);
}

BGDeviceResource* BGResourceTable::ResourceEntry::AdoptPending() {
    try {
        m_resource = m_pending.get();
    } catch (const std::future_error&) {
        // The pool stopped before it came to the job.
        m_resource = nullptr;
    }
    return m_resource;
}

bool BGResourceTable::ResourceEntry::SetResource(BGDeviceResource* resource) {
    if (!m_descriptor->external || (resource && resource->GetResourceType() != m_descriptor->GetResourceType()))
        return false;
    m_resource = resource;
    return true;
}

BGResourceTable::BGResourceTable(BGResourceCreationContext context) : m_context(std::move(context)) {
    GetWorkerPool().Start();
}

BGResourceTable::~BGResourceTable() {
    if (m_usesWorkerPool)
        Shutdown();
}

bool BGResourceTable::Register(GIName name, GIAutoPtrT<BGResourceDesc> descriptor) {
    if (!descriptor || m_entries.Contains(name))
        return false;
    descriptor->registeredName = name;
    if (auto* pipeline = dynamic_cast<BGPipelineStateDesc*>(descriptor.Get());
        pipeline && pipeline->takesTableSampleCount)
        pipeline->sampleCount = m_pipelineSampleCount;
    return m_entries.Insert(name, std::make_unique<ResourceEntry>(descriptor, *this));
}

bool BGResourceTable::AssignResource(GIName name, GIAutoPtrT<BGDeviceResource> resource) {
    ResourceEntry* entry = Find(name);
    if (entry)
        entry->m_resource = std::move(resource);
    return entry != nullptr;
}

bool BGResourceTable::UpdateAll() {
    bool allRealized = true;
    m_context.device->BeginResourceUpdate();
    for (const auto& [name, entry] : m_entries)
        allRealized &= entry->Realize();
    m_context.device->EndResourceUpdate();
    return allRealized;
}

void BGResourceTable::SetPipelineSampleCount(uint32_t sampleCount) {
    if (std::exchange(m_pipelineSampleCount, sampleCount) == sampleCount)
        return;
    std::vector<ResourceEntry*> remade;
    for (const auto& [name, entry] : m_entries) {
        auto* pipeline = dynamic_cast<BGPipelineStateDesc*>(entry->m_descriptor.Get());
        if (!pipeline || !pipeline->takesTableSampleCount || pipeline->sampleCount == sampleCount)
            continue;
        pipeline->sampleCount = sampleCount;
        // One that was never asked for is left for its first use.
        if (entry->m_resource || entry->m_pending.valid())
            remade.push_back(entry.get());
    }
    if (remade.empty())
        return;

    // The device has room for so many pipelines at a time: it lets go of those made so far, and the ones still in use
    // are made again.
    m_context.device->DrainDeferredReleases();
    m_context.device->OpenPipelineLibrary();
    m_context.device->BeginResourceUpdate();
    for (ResourceEntry* entry : remade) {
        entry->m_resource = nullptr;
        entry->m_pending = {};
        entry->Realize();
    }
    m_context.device->EndResourceUpdate();
}

void BGResourceTable::Shutdown() {
    if (std::exchange(m_usesWorkerPool, false))
        GetWorkerPool().Stop();
    m_entries.DeleteAll();
    if (m_context.device)
        m_context.device->DrainDeferredReleases();
}

bool BGResourceTable::CreateByType(const BGResourceCreationContext& context, const BGResourceDesc& descriptor,
                                   const Dependencies& dependencies, BGPendingResource& pending,
                                   std::span<const BGBytes> initialData, GIAutoPtrT<BGDeviceResource>& out) {
    using enum BGResourceType;
    using Device = BGDeviceInterface;

    const auto byDevice = [&](auto operation, auto... arguments) {
        return Create(context.device.Get(), operation, descriptor, out, arguments...);
    };
    const auto byGenerator = [&](auto operation) {
        return Create(context.effectGenerator, operation, descriptor, out);
    };
    BGDeviceResource* const shared = dependencies.Find(kSharedResourceKey);
    const BGBytes firstBlock = initialData.empty() ? BGBytes() : initialData.front();

    switch (descriptor.GetResourceType()) {
        case Effect: return byGenerator(&BGEffectGenerator::CreateEffect);
        case VertexShader: return byGenerator(&BGEffectGenerator::CreateVertexShader);
        case PixelShader: return byGenerator(&BGEffectGenerator::CreatePixelShader);
        case ComputeShader: return byGenerator(&BGEffectGenerator::CreateComputeShader);
        case VertexFormat: return byDevice(&Device::CreateVertexFormat);
        case VertexBuffer: return byDevice(&Device::CreateVertexBuffer, shared, firstBlock);
        case IndexBuffer: return byDevice(&Device::CreateIndexBuffer, shared, firstBlock);
        case TexBuffer: return byDevice(&Device::CreateTexBuffer, shared, firstBlock);
        case RWBuffer: return byDevice(&Device::CreateRWBuffer, firstBlock);
        case Texture:
            return byDevice(&Device::CreateTexture, dependencies.Find(kCompanionKey), shared, PointersOf(initialData));
        case BlendState: return byDevice(&Device::CreateBlendState);
        case RasterState: return byDevice(&Device::CreateRasterState);
        case DepthState: return byDevice(&Device::CreateDepthState);
        case SamplerState: return byDevice(&Device::CreateSamplerState);
        case Target: return byDevice(&Device::CreateTarget);
        case ZBuffer: return byDevice(&Device::CreateZBuffer);
        case PrimInfo: return byDevice(&Device::CreatePrimInfo);
        case ComputeShaderInfo: return byDevice(&Device::CreateComputeShaderInfo);
        case VaringStates: return byDevice(&Device::CreateVaringStates);
        case ConstantBuffer: return byDevice(&Device::CreateConstantBuffer);
        case PipelineState: return CreatePipelineState(*context.device, descriptor, dependencies, pending);
    }
    return false;
}

}  // namespace Brivant::Graphics::Engine
