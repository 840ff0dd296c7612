// An effect's root signature has, for each stage, one root view for every constant buffer and then one table of one
// descriptor for every sampler, texture and buffer. Begin snapshots the parameters on the driver's thread, the
// constants into upload memory and the resources into counted references, and records one command that binds them all.
#pragma once

#include <span>
#include <vector>

#include "engine/d3d/effect_constants.h"
#include "engine/d3d12/backend_device.h"
#include "engine/d3d12/pipeline_desc.h"

namespace Brivant::Graphics::Engine {

class GIShaderEffectD3D12 final : public GIEffect {
public:
    /// Over the vertex and pixel shaders among `shaders`. Null when no root signature can be made for them.
    static GIAutoPtrT<GIShaderEffectD3D12> Create(GIDeviceD3D12& device, GIName name,
                                                  std::span<GIShaderD3D12* const> shaders);
    ~GIShaderEffectD3D12() override;

    void Begin(BGDrawContext* context) override;
    void End(BGDrawContext* context) override;

    const GIProgramsD3D12& Programs() const { return m_programs; }

private:
    class RootSignatureBuilder;

    /// One table: a parameter as one stage binds it.
    struct SParamRes {
        GIParameter* parameter;  ///< Held by the parameter set; null when its name is taken by another kind.
        D3D12_DESCRIPTOR_RANGE_TYPE rangeType;
        D3D_SRV_DIMENSION dimension;
        GIShaderStage stage;
        uint32_t rootIndex;
        uint32_t registerCount;
    };
    struct Bindings;

    GIShaderEffectD3D12(GIDeviceD3D12& device, GIName name) : GIEffect(name), m_device(&device) {}

    void AddStage(const GIShaderD3D12& shader, RootSignatureBuilder& root);
    void UploadConstants(Bindings& bindings);
    void CollectTables(Bindings& bindings);

    GIAutoPtrT<GIDeviceD3D12> m_device;
    GIProgramsD3D12 m_programs;
    GIEffectConstants m_constants;
    std::vector<uint32_t> m_constantRootIndices;  ///< Of `m_constants.Buffers()`.
    std::vector<SParamRes> m_tables;
};

}  // namespace Brivant::Graphics::Engine
