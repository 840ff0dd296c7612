/*
 * Binds a set of compiled shaders with their inputs to the device context, and takes their views
 * off again afterwards. Each stage record holds native constant buffers directly, but samplers and
 * views as parameters, so an object set on a parameter later is picked up at the next Begin. Begin
 * brings the constant buffers up to date before it binds any stage; End walks the same records,
 * whose table sizes tell it how many registers to clear.
 */
#include "engine/d3d11/shader_effect.h"

#include <algorithm>
#include <array>

namespace Brivant::Graphics::Engine {
namespace {

constexpr uint32_t kConstantBufferRegisters = D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT;
constexpr uint32_t kSamplerRegisters = D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT;
constexpr uint32_t kShaderViewRegisters = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;
constexpr uint32_t kAccessViewRegisters = D3D11_PS_CS_UAV_REGISTER_COUNT;

/// The device's registry makes no other kind.
GIConstantBufferD3D11& BufferOf(const GIEffectConstants::SConstBuffer& entry) {
    return static_cast<GIConstantBufferD3D11&>(*entry.buffer);
}

ID3D11SamplerState* SamplerOf(const GIParameter& parameter) {
    return GetOrNull(parameter.Object<GISamplerStateD3D11>(), &GISamplerStateD3D11::Native);
}

/// The native objects for a table of registers; only as many entries as the table has are written.
template <size_t RegisterCount, typename Native>
std::array<Native*, RegisterCount> Gather(std::span<const GIAutoPtrT<GIParameter>> table,
                                          Native* (*nativeOf)(const GIParameter&)) {
    // Left uninitialised: entries past the table's size are indeterminate, so a caller must pass
    // that size, not RegisterCount, to the API. AddResources keeps tables within RegisterCount.
    std::array<Native*, RegisterCount> natives;
    for (size_t i = 0; i < table.size(); ++i)
        natives[i] = table[i] ? nativeOf(*table[i]) : nullptr;
    return natives;
}

template <typename Table>
UINT SizeOf(const Table& table) {
    return static_cast<UINT>(table.size());
}

}  // namespace

GIShaderEffectD3D11::GIShaderEffectD3D11(GIDeviceD3D11& device, GIName name, std::span<GIShaderD3D11* const> shaders)
    : GIEffectD3D11(device, name) {
    // Given vertex A, pixel P and vertex B, A is skipped because B comes later for the same stage;
    // P and B are added, in that order.
    for (auto shader = shaders.begin(); shader != shaders.end(); ++shader) {
        const bool replaced = std::any_of(
            shader + 1, shaders.end(), [&](const auto* later) { return later->GetStage() == (*shader)->GetStage(); });
        if (!replaced)
            AddStage(**shader);
    }
}

void GIShaderEffectD3D11::AddStage(GIShaderD3D11& shader) {
    const GIShaderReflection& reflection = shader.Reflection();
    Stage& stage = m_stages.emplace_back();
    stage.shader = &shader;

    m_constants.AddStage(shader.GetStage(), reflection, Device().ConstantBuffers(), Parameters());
    for (const GIEffectConstants::SConstBuffer& entry : m_constants.Buffers()) {
        // All stages share m_constants, so entries of other stages are passed over. The range test
        // also keeps the + 1 below from wrapping.
        if (entry.stage != shader.GetStage() || entry.bindPoint >= kConstantBufferRegisters)
            continue;
        // The table never shrinks: a buffer at register 3 makes four entries, gaps being null, and
        // a later one at register 1 leaves the size at four.
        stage.constantBuffers.resize(std::max(SizeOf(stage.constantBuffers), entry.bindPoint + 1));
        stage.constantBuffers[entry.bindPoint] = BufferOf(entry).Native();
    }

    AddResources(reflection.samplers, GIObjectKind::Sampler, stage.samplers, kSamplerRegisters);
    // Textures and structured buffers share one table, since HLSL numbers both in the same t
    // registers.
    AddResources(reflection.textures, GIObjectKind::Texture, stage.shaderViews, kShaderViewRegisters);
    AddResources(reflection.structuredBuffers, GIObjectKind::StructuredBuffer, stage.shaderViews, kShaderViewRegisters);
    AddResources(reflection.unorderedAccessViews, GIObjectKind::RWBuffer, stage.accessViews, kAccessViewRegisters);
}

void GIShaderEffectD3D11::AddResources(const GIShaderReflection::ResourceMap& resources, GIObjectKind kind,
                                       RegisterTable& table, uint32_t registerCount) {
    for (const auto& [name, resource] : resources) {
        GIParameter* parameter = DeclareResourceParameter(Parameters(), resource, kind);
        // Summed in 64 bits so that a large bind point cannot wrap; a count of 0 is taken as 1.
        // With 128 view registers, an array of 4 at register 126 ends at 130 and is left out of
        // the table, though its parameter is already declared. At 124 it ends at 128 and fits.
        const uint64_t end = uint64_t{resource.bindPoint} + std::max(resource.bindCount, 1u);
        if (end > registerCount)
            continue;
        table.resize(std::max<size_t>(table.size(), end));
        table[resource.bindPoint] = parameter;
    }
}

void GIShaderEffectD3D11::Begin(BGDrawContext*) {
    m_constants.Commit();
    for (const GIEffectConstants::SConstBuffer& entry : m_constants.Buffers())
        BufferOf(entry).UploadIfDirty(Device().Context());
    for (const Stage& stage : m_stages)
        Bind(stage);
}

// Tables start with one null entry, so a stage that uses no samplers, for example, still clears
// sampler register 0. Registers past a table's end are not touched. The arrays from Gather are
// temporaries that live until the call reading them returns.
void GIShaderEffectD3D11::Bind(const Stage& stage) const {
    ID3D11DeviceContext& context = Device().Context();
    const StageCallsD3D11& calls = StageCallsD3D11::Of(stage.shader->GetStage());

    (context.*calls.setConstantBuffers)(0, SizeOf(stage.constantBuffers), stage.constantBuffers.data());
    (context.*calls.setSamplers)(0, SizeOf(stage.samplers),
                                 Gather<kSamplerRegisters>(stage.samplers, SamplerOf).data());
    (context.*calls.setShaderResources)(0, SizeOf(stage.shaderViews),
                                        Gather<kShaderViewRegisters>(stage.shaderViews, ShaderViewOf).data());
    // A pixel shader's unordered-access views belong to the output stage, and are bound with the targets.
    if (stage.shader->GetStage() == GIShaderStage::Compute) {
        context.CSSetUnorderedAccessViews(0, SizeOf(stage.accessViews),
                                          Gather<kAccessViewRegisters>(stage.accessViews, AccessViewOf).data(),
                                          nullptr);
    }
    stage.shader->Bind(context);
    // The module's programs have no geometry stage.
    if (stage.shader->GetStage() == GIShaderStage::Vertex)
        UnbindGeometryProgram();
}

// Direct3D 11 does not keep a resource bound for reading and writing at once, so views left bound
// here would get in the way of drawing into the same resource next.
void GIShaderEffectD3D11::End(BGDrawContext*) {
    ClearViewNames();
    for (const Stage& stage : m_stages) {
        UnbindShaderViews(stage.shader->GetStage(), SizeOf(stage.shaderViews));
        if (stage.shader->GetStage() == GIShaderStage::Compute)
            UnbindComputeAccessViews(SizeOf(stage.accessViews));
    }
}

}  // namespace Brivant::Graphics::Engine
