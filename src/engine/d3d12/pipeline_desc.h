#pragma once

#include <array>
#include <span>

#include "engine/d3d12/root_signature.h"
#include "engine/d3d12/shader.h"
#include "engine/d3d12/states.h"

namespace Brivant::Graphics::Engine {

/// An effect's share of a pipeline.
struct GIProgramsD3D12 {
    GIAutoPtrT<GIRootSignatureD3D12> rootSignature;
    GIAutoPtrT<GIShaderD3D12> vertexShader;
    GIAutoPtrT<GIShaderD3D12> pixelShader;
};

/// A native pipeline description that keeps alive what it points at. A copy can therefore go to another thread, and no
/// address in a key can be reused while the key's description lives. It starts with the API's default states.
class GIPipelineDescD3D12 {
public:
    /// Every field that can differ between two descriptions, packed.
    struct Key {
        std::array<uint64_t, 20> words = {};

        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept;
    };

    GIPipelineDescD3D12();

    void SetPrograms(const GIProgramsD3D12& programs);
    void SetTopology(D3D_PRIMITIVE_TOPOLOGY topology);
    /// Null gives no input layout, or the API's default state.
    void SetVertexFormat(GIVertexFormatD3D12* format);
    void SetBlendState(const GIBlendStateD3D12* state, uint32_t sampleMask);
    void SetRasterState(const GIRasterStateD3D12* state);
    void SetDepthState(const GIDepthStateD3D12* state);
    /// At most eight normalised formats, and `DXGI_FORMAT_UNKNOWN` for no depth target; `sampleCount` is the
    /// targets' own, which a pipeline must match.
    void SetTargetFormats(std::span<const DXGI_FORMAT> formats, DXGI_FORMAT depthFormat, UINT sampleCount = 1);

    Key MakeKey() const;
    /// Ready for the runtime: without a depth target there is no depth or stencil test, as on Direct3D 11.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC Native() const;
    /// Whether it has what no pipeline can do without.
    bool IsComplete() const;

private:
    D3D12_GRAPHICS_PIPELINE_STATE_DESC m_desc = {};
    GIProgramsD3D12 m_programs;
    GIAutoPtrT<GIVertexFormatD3D12> m_vertexFormat;
};

}  // namespace Brivant::Graphics::Engine
