/*
 * Looks up the native view of whatever is bound to a parameter, and empties slots from 0 by
 * binding arrays of nulls. A table of member function pointers, indexed by stage, lets one body
 * serve the vertex, pixel and compute stages.
 */
#include "engine/d3d11/effect.h"

#include "engine/d3d11/buffers.h"

namespace Brivant::Graphics::Engine {

ID3D11ShaderResourceView* GIEffectD3D11::ShaderViewOf(const GIParameter& parameter) {
    return GetOrNull(parameter.Object<GIShaderReadableD3D11>(), &GIShaderReadableD3D11::ShaderView);
}

ID3D11UnorderedAccessView* GIEffectD3D11::AccessViewOf(const GIParameter& parameter) {
    return GetOrNull(parameter.Object<GIRWBufferD3D11>(), &GIRWBufferD3D11::UnorderedAccessView);
}

void GIEffectD3D11::UnbindShaderViews(GIShaderStage stage, uint32_t count) const {
    // The array covers the 128 slots a stage has, and `count` must not exceed that, because the
    // runtime reads that many entries.
    static constexpr ID3D11ShaderResourceView* kNoViews[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT] = {};
    (m_device->Context().*StageCallsD3D11::Of(stage).setShaderResources)(0, count, kNoViews);
}

void GIEffectD3D11::UnbindComputeAccessViews(uint32_t count) const {
    static constexpr ID3D11UnorderedAccessView* kNoViews[D3D11_PS_CS_UAV_REGISTER_COUNT] = {};
    m_device->Context().CSSetUnorderedAccessViews(0, count, kNoViews, nullptr);
}

void GIEffectD3D11::UnbindGeometryProgram() const {
    m_device->Context().GSSetShader(nullptr, nullptr, 0);
}

const StageCallsD3D11& StageCallsD3D11::Of(GIShaderStage stage) {
    using Context = ID3D11DeviceContext;
    // Rows stand in the order of GIShaderStage's values, as the stage is the index; a new stage
    // needs its row at the matching place.
    static constexpr StageCallsD3D11 kCalls[kShaderStageCount] = {
        {&Context::VSSetConstantBuffers, &Context::VSSetSamplers, &Context::VSSetShaderResources},
        {&Context::PSSetConstantBuffers, &Context::PSSetSamplers, &Context::PSSetShaderResources},
        {&Context::CSSetConstantBuffers, &Context::CSSetSamplers, &Context::CSSetShaderResources},
    };
    return kCalls[static_cast<size_t>(stage)];
}

}  // namespace Brivant::Graphics::Engine
