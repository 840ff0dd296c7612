#include "draw_d3d11.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "../backend.h"
#include "../native_sampler.h"
#include "states_d3d11.h"

namespace QRN::Devices {
namespace {

using Microsoft::WRL::ComPtr;

constexpr UINT kStreams = 2;
constexpr UINT kConstantSlots = D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT;
/// Registers of textures and samplers that the engine binds, and puts back, in each stage.
constexpr UINT kTextureSlots = D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT;

/// The setters of each stage, in the order of the stages' registers.
using SetTextures = void (STDMETHODCALLTYPE ID3D11DeviceContext::*)(UINT, UINT, ID3D11ShaderResourceView* const*);
using SetSamplers = void (STDMETHODCALLTYPE ID3D11DeviceContext::*)(UINT, UINT, ID3D11SamplerState* const*);
constexpr SetTextures kSetTextures[kProgramStages] = {&ID3D11DeviceContext::VSSetShaderResources,
                                                      &ID3D11DeviceContext::GSSetShaderResources,
                                                      &ID3D11DeviceContext::PSSetShaderResources};
constexpr SetSamplers kSetSamplers[kProgramStages] = {
    &ID3D11DeviceContext::VSSetSamplers, &ID3D11DeviceContext::GSSetSamplers, &ID3D11DeviceContext::PSSetSamplers};

struct ProgramD3D11 final : NativeProgram {
    ComPtr<ID3D11VertexShader> vertex;
    ComPtr<ID3D11GeometryShader> geometry;
    ComPtr<ID3D11PixelShader> pixel;
    std::vector<std::byte> vertexCode;  ///< Input layouts are checked against it.
};

/// What a draw changes of the context, read before and put back after.
class SavedBindings {
public:
    explicit SavedBindings(ID3D11DeviceContext& context) : m_context(context) {
        context.IAGetInputLayout(&m_layout);
        context.IAGetPrimitiveTopology(&m_topology);
        context.IAGetVertexBuffers(0, kStreams, m_vertexBuffers.data(), m_strides.data(), m_offsets.data());
        context.IAGetIndexBuffer(&m_indexBuffer, &m_indexFormat, &m_indexOffset);
        context.VSGetShader(&m_vertexShader, nullptr, nullptr);
        context.GSGetShader(&m_geometryShader, nullptr, nullptr);
        context.PSGetShader(&m_pixelShader, nullptr, nullptr);
        context.VSGetConstantBuffers(0, kConstantSlots, m_vertexConstants.data());
        context.GSGetConstantBuffers(0, kConstantSlots, m_geometryConstants.data());
        context.PSGetConstantBuffers(0, kConstantSlots, m_pixelConstants.data());
        context.VSGetShaderResources(0, kTextureSlots, m_textures[0].data());
        context.GSGetShaderResources(0, kTextureSlots, m_textures[1].data());
        context.PSGetShaderResources(0, kTextureSlots, m_textures[2].data());
        context.VSGetSamplers(0, kTextureSlots, m_samplers[0].data());
        context.GSGetSamplers(0, kTextureSlots, m_samplers[1].data());
        context.PSGetSamplers(0, kTextureSlots, m_samplers[2].data());
        context.RSGetState(&m_rasterizer);
        context.OMGetBlendState(&m_blend, m_blendFactor.data(), &m_sampleMask);
        context.OMGetDepthStencilState(&m_depthStencil, &m_stencilReference);
    }

    ~SavedBindings() {
        m_context.IASetInputLayout(m_layout.Get());
        m_context.IASetPrimitiveTopology(m_topology);
        m_context.IASetVertexBuffers(0, kStreams, m_vertexBuffers.data(), m_strides.data(), m_offsets.data());
        m_context.IASetIndexBuffer(m_indexBuffer.Get(), m_indexFormat, m_indexOffset);
        m_context.VSSetShader(m_vertexShader.Get(), nullptr, 0);
        m_context.GSSetShader(m_geometryShader.Get(), nullptr, 0);
        m_context.PSSetShader(m_pixelShader.Get(), nullptr, 0);
        m_context.VSSetConstantBuffers(0, kConstantSlots, m_vertexConstants.data());
        m_context.GSSetConstantBuffers(0, kConstantSlots, m_geometryConstants.data());
        m_context.PSSetConstantBuffers(0, kConstantSlots, m_pixelConstants.data());
        m_context.VSSetShaderResources(0, kTextureSlots, m_textures[0].data());
        m_context.GSSetShaderResources(0, kTextureSlots, m_textures[1].data());
        m_context.PSSetShaderResources(0, kTextureSlots, m_textures[2].data());
        m_context.VSSetSamplers(0, kTextureSlots, m_samplers[0].data());
        m_context.GSSetSamplers(0, kTextureSlots, m_samplers[1].data());
        m_context.PSSetSamplers(0, kTextureSlots, m_samplers[2].data());
        m_context.RSSetState(m_rasterizer.Get());
        m_context.OMSetBlendState(m_blend.Get(), m_blendFactor.data(), m_sampleMask);
        m_context.OMSetDepthStencilState(m_depthStencil.Get(), m_stencilReference);
        // The getters of arrays handed out references of their own.
        for (auto* buffers :
             {m_vertexBuffers.data(), m_vertexConstants.data(), m_geometryConstants.data(), m_pixelConstants.data()})
            for (std::size_t index = 0; index < (buffers == m_vertexBuffers.data() ? kStreams : kConstantSlots);
                 ++index)
                if (buffers[index])
                    buffers[index]->Release();
        for (auto& stage : m_textures)
            for (ID3D11ShaderResourceView* view : stage)
                if (view)
                    view->Release();
        for (auto& stage : m_samplers)
            for (ID3D11SamplerState* sampler : stage)
                if (sampler)
                    sampler->Release();
    }

    SavedBindings(const SavedBindings&) = delete;
    SavedBindings& operator=(const SavedBindings&) = delete;

private:
    ID3D11DeviceContext& m_context;
    ComPtr<ID3D11InputLayout> m_layout;
    D3D11_PRIMITIVE_TOPOLOGY m_topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    std::array<ID3D11Buffer*, kStreams> m_vertexBuffers{};
    std::array<UINT, kStreams> m_strides{};
    std::array<UINT, kStreams> m_offsets{};
    ComPtr<ID3D11Buffer> m_indexBuffer;
    DXGI_FORMAT m_indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT m_indexOffset = 0;
    ComPtr<ID3D11VertexShader> m_vertexShader;
    ComPtr<ID3D11GeometryShader> m_geometryShader;
    ComPtr<ID3D11PixelShader> m_pixelShader;
    std::array<ID3D11Buffer*, kConstantSlots> m_vertexConstants{};
    std::array<ID3D11Buffer*, kConstantSlots> m_geometryConstants{};
    std::array<ID3D11Buffer*, kConstantSlots> m_pixelConstants{};
    std::array<std::array<ID3D11ShaderResourceView*, kTextureSlots>, kProgramStages> m_textures{};
    std::array<std::array<ID3D11SamplerState*, kTextureSlots>, kProgramStages> m_samplers{};
    ComPtr<ID3D11RasterizerState> m_rasterizer;
    ComPtr<ID3D11BlendState> m_blend;
    std::array<FLOAT, 4> m_blendFactor{};
    UINT m_sampleMask = 0;
    ComPtr<ID3D11DepthStencilState> m_depthStencil;
    UINT m_stencilReference = 0;
};

}  // namespace

std::unique_ptr<NativeProgram> DrawerD3D11::CreateProgram(const ProgramCode& code) {
    auto program = std::make_unique<ProgramD3D11>();
    if (FAILED(m_device->CreateVertexShader(code.vertex.data(), code.vertex.size(), nullptr, &program->vertex)) ||
        FAILED(m_device->CreatePixelShader(code.pixel.data(), code.pixel.size(), nullptr, &program->pixel)))
        return nullptr;
    if (!code.geometry.empty() &&
        FAILED(m_device->CreateGeometryShader(code.geometry.data(), code.geometry.size(), nullptr, &program->geometry)))
        return nullptr;
    program->vertexCode = code.vertex;
    return program;
}

ID3D11InputLayout* DrawerD3D11::InputLayout(const DrawCall& call) {
    ComPtr<ID3D11InputLayout>& layout = m_layouts[{call.programId, call.inputLayout}];
    if (layout)
        return layout.Get();
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    for (const InputElement& element : call.inputLayout)
        elements.push_back({element.semantic.c_str(), element.semanticIndex, element.format, element.stream,
                            element.byteOffset,
                            element.perInstance ? D3D11_INPUT_PER_INSTANCE_DATA : D3D11_INPUT_PER_VERTEX_DATA,
                            element.perInstance ? 1u : 0u});
    const auto& program = static_cast<const ProgramD3D11&>(*call.program);
    // A program without inputs needs no layout; the null one serves it.
    if (!elements.empty() &&
        FAILED(m_device->CreateInputLayout(elements.data(), static_cast<UINT>(elements.size()),
                                           program.vertexCode.data(), program.vertexCode.size(), &layout)))
        return nullptr;
    return layout.Get();
}

ID3D11Buffer* DrawerD3D11::ConstantBuffer(const ConstantData& data) {
    const auto size = static_cast<uint32_t>((data.bytes.size() + 15) / 16 * 16);
    UploadedConstants& uploaded = m_constantBuffers[{data.slots, size}];
    if (!uploaded.buffer) {
        const D3D11_BUFFER_DESC desc{size, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0,
                                     0};
        if (FAILED(m_device->CreateBuffer(&desc, nullptr, &uploaded.buffer)))
            return nullptr;
    }
    if (!uploaded.bytes.empty() && std::ranges::equal(uploaded.bytes, data.bytes))
        return uploaded.buffer.Get();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(m_context->Map(uploaded.buffer.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        uploaded.bytes.clear();
        return nullptr;
    }
    std::memcpy(mapped.pData, data.bytes.data(), data.bytes.size());
    m_context->Unmap(uploaded.buffer.Get(), 0);
    uploaded.bytes.assign(data.bytes.begin(), data.bytes.end());
    return uploaded.buffer.Get();
}

namespace {

/// The state kept for `desc`, made by `make` the first time; null, and not kept, when the runtime refuses it.
template <class Desc, class State, class Make>
State* CachedState(std::map<Desc, ComPtr<State>>& cache, const Desc& desc, Make make) {
    if (const auto found = cache.find(desc); found != cache.end())
        return found->second.Get();
    ComPtr<State> state = make();
    if (!state)
        return nullptr;
    return cache.emplace(desc, std::move(state)).first->second.Get();
}

}  // namespace

ID3D11SamplerState* DrawerD3D11::Sampler(const SamplerDesc& desc) {
    return CachedState(m_samplers, desc, [&]() -> ComPtr<ID3D11SamplerState> {
        const auto native = NativeSampler<D3D11_SAMPLER_DESC>(desc);
        ComPtr<ID3D11SamplerState> sampler;
        return SUCCEEDED(m_device->CreateSamplerState(&native, &sampler)) ? sampler : nullptr;
    });
}

ID3D11BlendState* DrawerD3D11::BlendState(const BlendDesc& desc) {
    return CachedState(m_blendStates, desc, [&] { return MakeBlendState(*m_device.Get(), desc); });
}

ID3D11RasterizerState* DrawerD3D11::RasterizerState(const RasterizerDesc& desc) {
    return CachedState(m_rasterizerStates, desc, [&] { return MakeRasterizerState(*m_device.Get(), desc); });
}

ID3D11DepthStencilState* DrawerD3D11::DepthStencilState(const DepthStencilDesc& desc) {
    return CachedState(m_depthStencilStates, desc, [&] { return MakeDepthStencilState(*m_device.Get(), desc); });
}

void DrawerD3D11::Draw(const DrawCall& call) {
    const auto& program = static_cast<const ProgramD3D11&>(*call.program);
    const OutputState& output = *call.output;
    ID3D11InputLayout* layout = InputLayout(call);
    ID3D11BlendState* blend = BlendState(output.blend);
    ID3D11RasterizerState* rasterizer = RasterizerState(output.rasterizer);
    ID3D11DepthStencilState* depthStencil = DepthStencilState(output.depthStencil);
    if ((!layout && !call.inputLayout.empty()) || !blend || !rasterizer || !depthStencil)
        return;

    const SavedBindings saved(*m_context.Get());
    m_context->IASetInputLayout(layout);
    m_context->IASetPrimitiveTopology(call.topology);
    for (UINT slot = 0; slot < call.streams.size(); ++slot) {
        const StreamBinding& stream = call.streams[slot];
        auto* buffer = static_cast<ID3D11Buffer*>(stream.buffer->Native());
        m_context->IASetVertexBuffers(slot, 1, &buffer, &stream.stride, &stream.byteOffset);
    }
    if (call.indices)
        m_context->IASetIndexBuffer(static_cast<ID3D11Buffer*>(call.indices->Native()),
                                    call.indices32 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT, 0);
    m_context->VSSetShader(program.vertex.Get(), nullptr, 0);
    m_context->GSSetShader(program.geometry.Get(), nullptr, 0);
    m_context->PSSetShader(program.pixel.Get(), nullptr, 0);
    for (const ConstantData& data : call.constants) {
        ID3D11Buffer* buffer = ConstantBuffer(data);
        if (data.slots[0] >= 0)
            m_context->VSSetConstantBuffers(data.slots[0], 1, &buffer);
        if (data.slots[1] >= 0)
            m_context->GSSetConstantBuffers(data.slots[1], 1, &buffer);
        if (data.slots[2] >= 0)
            m_context->PSSetConstantBuffers(data.slots[2], 1, &buffer);
    }
    for (const TextureBinding& texture : call.textures) {
        auto* view = static_cast<ID3D11ShaderResourceView*>(texture.texture ? texture.texture->shaderView : nullptr);
        for (uint32_t stage = 0; stage < kProgramStages; ++stage) {
            const auto slot = static_cast<UINT>(texture.slots[stage]);
            if (texture.slots[stage] < 0 || slot >= kTextureSlots)
                continue;
            (m_context.Get()->*kSetTextures[stage])(slot, 1, &view);
        }
    }
    for (const SamplerBinding& binding : call.samplers) {
        ID3D11SamplerState* sampler = Sampler(binding.desc);
        for (uint32_t stage = 0; stage < kProgramStages; ++stage) {
            const auto slot = static_cast<UINT>(binding.slots[stage]);
            if (binding.slots[stage] < 0 || slot >= kTextureSlots)
                continue;
            (m_context.Get()->*kSetSamplers[stage])(slot, 1, &sampler);
        }
    }
    m_context->RSSetState(rasterizer);
    m_context->OMSetBlendState(blend, nullptr, D3D11_DEFAULT_SAMPLE_MASK);
    m_context->OMSetDepthStencilState(depthStencil, output.stencilReference);

    if (call.indices && call.instanced)
        m_context->DrawIndexedInstanced(call.count, call.instanceCount, call.start, 0, 0);
    else if (call.indices)
        m_context->DrawIndexed(call.count, call.start, 0);
    else if (call.instanced)
        m_context->DrawInstanced(call.count, call.instanceCount, call.start, 0);
    else
        m_context->Draw(call.count, call.start);
}

}  // namespace QRN::Devices
