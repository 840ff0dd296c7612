/*
 * Turns a vertex and a pixel shader into an effect that binds its constants, samplers and
 * resources with one recorded command. Create walks the stages once, and AddStage writes down the
 * root index of what it adds to the RootSignatureBuilder. Begin later uses those indices to fill a
 * Bindings snapshot, constants first and tables second, and Apply replays it on the recording
 * thread. Parameters set after Begin returns therefore do not reach that snapshot.
 */
#include "engine/d3d12/shader_effect.h"

#include <algorithm>
#include <array>
#include <deque>

#include "engine/d3d12/buffers.h"

namespace Brivant::Graphics::Engine {
namespace {

// Every stage but Vertex counts as pixel; compute shaders do not get this far, since Create leaves
// them out.
D3D12_SHADER_VISIBILITY VisibilityOf(GIShaderStage stage) {
    return stage == GIShaderStage::Vertex ? D3D12_SHADER_VISIBILITY_VERTEX : D3D12_SHADER_VISIBILITY_PIXEL;
}

D3D12_RESOURCE_STATES ReadStateOf(GIShaderStage stage) {
    return stage == GIShaderStage::Vertex ? D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE
                                          : D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
}

/// At most one item for each root parameter, without a heap allocation.
template <typename T>
class RootList {
public:
    // at() throws on a 33rd item. Tables and uses stay within the limit, because each table has
    // its own root parameter and adds at most one use.
    void Add(T item) { m_items.at(m_count++) = std::move(item); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.begin() + m_count; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.begin() + m_count; }

private:
    std::array<T, GIRootSignatureD3D12::kMaxParameters> m_items = {};
    size_t m_count = 0;
};

}  // namespace

class GIShaderEffectD3D12::RootSignatureBuilder {
public:
    /// These answer the new parameter's root index.
    uint32_t AddConstantBuffer(GIShaderStage stage, uint32_t shaderRegister) {
        D3D12_ROOT_PARAMETER1 parameter = {.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV,
                                           .ShaderVisibility = VisibilityOf(stage)};
        parameter.Descriptor = {.ShaderRegister = shaderRegister};
        return Add(parameter);
    }

    uint32_t AddTable(GIShaderStage stage, D3D12_DESCRIPTOR_RANGE_TYPE type, uint32_t firstRegister, uint32_t count) {
        m_ranges.push_back({.RangeType = type,
                            .NumDescriptors = count,
                            .BaseShaderRegister = firstRegister,
                            .OffsetInDescriptorsFromTableStart = D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND});
        D3D12_ROOT_PARAMETER1 parameter = {.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE,
                                           .ShaderVisibility = VisibilityOf(stage)};
        // The parameter keeps the address of its range, so the ranges sit in a deque, where
        // push_back leaves earlier elements in place; a vector could move them and strand the
        // tables already added.
        parameter.DescriptorTable = {1, &m_ranges.back()};
        return Add(parameter);
    }

    std::span<const D3D12_ROOT_PARAMETER1> Parameters() const { return m_parameters; }

private:
    uint32_t Add(const D3D12_ROOT_PARAMETER1& parameter) {
        m_parameters.push_back(parameter);
        return static_cast<uint32_t>(m_parameters.size() - 1);
    }

    std::vector<D3D12_ROOT_PARAMETER1> m_parameters;
    std::deque<D3D12_DESCRIPTOR_RANGE1> m_ranges;  ///< The parameters point at these.
};

/// What one `Begin` hands to the recording thread.
struct GIShaderEffectD3D12::Bindings {
    struct Constants {
        uint32_t rootIndex;
        D3D12_GPU_VIRTUAL_ADDRESS address;
    };
    struct Table {
        uint32_t rootIndex;
        uint32_t registerCount;
        bool holdsSamplers;
        D3D12_CPU_DESCRIPTOR_HANDLE descriptor;
        /// A sampler's descriptor, held until it has been copied: a sampler that goes before then would give it back,
        /// and the next sampler made could take it with other settings. A view's descriptor lives with its resource,
        /// which the uses hold.
        GIDescriptorsD3D12 heldSampler = nullptr;
    };
    struct Use {
        GIAutoPtrT<GIResourceD3D12> resource;
        D3D12_RESOURCE_STATES state;
    };

    /// A resource that both stages read, under one name or two, must be in both states at once.
    void AddUse(GIResourceD3D12& resource, D3D12_RESOURCE_STATES state) {
        // Matched by Holder rather than by object, so two objects with a common holder share one
        // entry and one state.
        const auto known =
            std::ranges::find_if(uses, [&](const Use& use) { return &use.resource->Holder() == &resource.Holder(); });
        if (known == uses.end())
            uses.Add({&resource, state});
        else if ((known->state | state) & D3D12_RESOURCE_STATE_UNORDERED_ACCESS)
            known->state = D3D12_RESOURCE_STATE_UNORDERED_ACCESS;
        else
            known->state |= state;
    }

    // The root signature goes first, because root views and tables are set against it and a change
    // of root signature makes earlier ones stale.
    void Apply(GIDeviceD3D12& device, GICommandListD3D12& list) const {
        // A native command list holds no reference to the objects it uses, so the list is asked to
        // keep this one.
        list.KeepAlive(rootSignature->Native());
        list->SetGraphicsRootSignature(rootSignature->Native());
        for (const Constants& buffer : constants)
            list->SetGraphicsRootConstantBufferView(buffer.rootIndex, buffer.address);

        for (const Use& use : uses)
            list.TransitionResource(*use.resource, use.state);
        list.FlushBarriers();

        const std::array heaps = {&device.ViewHeap(), &device.SamplerHeap()};
        for (GIDynamicDescriptorHeapD3D12* heap : heaps)
            heap->ParseRootSignature(*rootSignature);
        // A parameter holds one object, which fills every register of an array.
        for (const Table& table : tables) {
            for (uint32_t element = 0; element < table.registerCount; ++element)
                (table.holdsSamplers ? device.SamplerHeap() : device.ViewHeap())
                    .StageDescriptor(table.rootIndex, table.descriptor, element);
        }
        // Both heaps reserve before either commits: D3D12 sets view and sampler heaps in one call,
        // and tables set before a change of heap no longer hold.
        for (GIDynamicDescriptorHeapD3D12* heap : heaps)
            heap->ReserveStagedDescriptors(list);
        for (GIDynamicDescriptorHeapD3D12* heap : heaps)
            heap->CommitStagedDescriptors(list);
    }

    GIAutoPtrT<GIRootSignatureD3D12> rootSignature;
    RootList<Constants> constants;
    RootList<Table> tables;
    RootList<Use> uses;
};

GIAutoPtrT<GIShaderEffectD3D12> GIShaderEffectD3D12::Create(GIDeviceD3D12& device, GIName name,
                                                            std::span<GIShaderD3D12* const> shaders) {
    const GIAutoPtrT<GIShaderEffectD3D12> effect = new GIShaderEffectD3D12(device, name);
    GIProgramsD3D12& programs = effect->m_programs;
    // A later shader of the same stage replaces an earlier one; compute shaders are passed over.
    for (GIShaderD3D12* shader : shaders) {
        if (shader->GetStage() != GIShaderStage::Compute)
            (shader->GetStage() == GIShaderStage::Vertex ? programs.vertexShader : programs.pixelShader) = shader;
    }

    RootSignatureBuilder root;
    for (const GIShaderD3D12* shader : {programs.vertexShader.Get(), programs.pixelShader.Get()}) {
        if (shader)
            effect->AddStage(*shader, root);
    }
    programs.rootSignature = GIRootSignatureD3D12::Create(device.Native(), root.Parameters());
    return programs.rootSignature ? effect : nullptr;
}

GIShaderEffectD3D12::~GIShaderEffectD3D12() {
    Parameters().Clear();
    m_device->ConstantBuffers().Clear();
}

void GIShaderEffectD3D12::AddStage(const GIShaderD3D12& shader, RootSignatureBuilder& root) {
    const GIShaderStage stage = shader.GetStage();
    const GIShaderReflection& bindings = shader.Bindings();

    // A buffer of which no variable is used gets a root parameter too, but nothing is bound to it.
    m_constants.AddStage(stage, bindings, m_device->ConstantBuffers(), Parameters());
    // Done after m_constants has taken the stage, as that may add buffers. Indices stored for the
    // first stage stay right only while its buffers keep their positions.
    m_constantRootIndices.resize(m_constants.Buffers().size());
    for (const auto& [key, binding] : bindings.constantBuffers) {
        const uint32_t rootIndex = root.AddConstantBuffer(stage, binding.bindPoint);
        const std::span buffers = m_constants.Buffers();
        // Stored by the buffer's position, which is how UploadConstants looks it up: a buffer at
        // position 2 with root index 5 puts 5 in slot 2.
        if (const auto buffer = std::ranges::find(buffers, key, &GIEffectConstants::SConstBuffer::key);
            buffer != buffers.end())
            m_constantRootIndices[buffer - buffers.begin()] = rootIndex;
    }

    const auto addTables = [&](const GIShaderReflection::ResourceMap& resources, GIObjectKind kind,
                               D3D12_DESCRIPTOR_RANGE_TYPE rangeType) {
        for (const auto& [name, resource] : resources) {
            // A bind count of 0 is taken as 1, so no table is empty.
            const uint32_t count = std::max(resource.bindCount, 1u);
            m_tables.push_back({DeclareResourceParameter(Parameters(), resource, kind), rangeType, resource.dimension,
                                stage, root.AddTable(stage, rangeType, resource.bindPoint, count), count});
        }
    };
    // The order of these calls fixes the root indices. A vertex stage with one constant buffer,
    // one sampler and two textures takes 0, 1 and 2 to 3, and the pixel stage goes on from 4.
    addTables(bindings.samplers, GIObjectKind::Sampler, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER);
    addTables(bindings.textures, GIObjectKind::Texture, D3D12_DESCRIPTOR_RANGE_TYPE_SRV);
    addTables(bindings.structuredBuffers, GIObjectKind::StructuredBuffer, D3D12_DESCRIPTOR_RANGE_TYPE_SRV);
    addTables(bindings.unorderedAccessViews, GIObjectKind::RWBuffer, D3D12_DESCRIPTOR_RANGE_TYPE_UAV);
}

void GIShaderEffectD3D12::Begin(BGDrawContext*) {
    Bindings bindings;
    bindings.rootSignature = m_programs.rootSignature;
    UploadConstants(bindings);
    CollectTables(bindings);
    // The closure owns its counted references, so it can run after the effect has changed or gone.
    // The device is captured as a plain pointer and must outlast the commands it records.
    m_device->Record([device = m_device.Get(), bindings = std::move(bindings)](GICommandListD3D12& list) {
        bindings.Apply(*device, list);
    });
}

void GIShaderEffectD3D12::End(BGDrawContext*) {
    ReadViewNames().Clear();
    WriteViewNames().Clear();
}

/// Changed or not: upload memory lasts for one submission only.
void GIShaderEffectD3D12::UploadConstants(Bindings& bindings) {
    m_constants.Commit();
    for (size_t index = 0; index < m_constantRootIndices.size(); ++index) {
        const BGBytes bytes = m_constants.Buffers()[index].buffer->Bytes();
        // Constant buffer views must start on a 256-byte boundary. A buffer that gets no upload
        // memory is left out while the rest go on.
        if (const auto upload =
                m_device->Uploads().Allocate(bytes.size(), D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT)) {
            std::ranges::copy(bytes, upload.memory.begin());
            bindings.constants.Add({m_constantRootIndices[index], upload.gpuAddress});
        }
    }
}

void GIShaderEffectD3D12::CollectTables(Bindings& bindings) {
    for (const SParamRes& table : m_tables) {
        GIRefCounted* const object = table.parameter ? table.parameter->Object() : nullptr;
        D3D12_CPU_DESCRIPTOR_HANDLE descriptor = {};
        GIDescriptorsD3D12 heldSampler = nullptr;
        switch (table.rangeType) {
            case D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER:
                // A null object or one of another kind fails the cast and ends up with the null
                // descriptor below.
                if (const auto* sampler = dynamic_cast<GISamplerStateD3D12*>(object)) {
                    heldSampler = sampler->Native();
                    descriptor = FirstOf(heldSampler);
                }
                break;
            case D3D12_DESCRIPTOR_RANGE_TYPE_UAV:
                if (auto* buffer = dynamic_cast<GIRWBufferD3D12*>(object)) {
                    descriptor = buffer->AccessView();
                    bindings.AddUse(*buffer, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
                }
                break;
            default:
                // Serves both textures and structured buffers. A resource without a shader view is
                // treated as if nothing were set.
                if (auto* resource = dynamic_cast<GIResourceD3D12*>(object); resource && resource->ShaderView().ptr) {
                    descriptor = resource->ShaderView();
                    bindings.AddUse(*resource, ReadStateOf(table.stage));
                }
                break;
        }
        // D3D12 expects the descriptors that a table covers to be initialised, so an empty slot
        // gets a stand-by one for the same range type and dimension. Nothing is added to the uses
        // for it.
        if (!descriptor.ptr)
            descriptor = m_device->NullDescriptor(table.rangeType, table.dimension);
        bindings.tables.Add({table.rootIndex, table.registerCount,
                             table.rangeType == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, descriptor,
                             std::move(heldSampler)});
    }
}

}  // namespace Brivant::Graphics::Engine
