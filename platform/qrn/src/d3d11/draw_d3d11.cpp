/*
 * Carries out a draw call on the immediate context. Draw first looks up the input layout and the
 * blend, rasterizer and depth-stencil states, gives up if one is refused, then binds buffers,
 * shaders and registers and issues the call. Native objects are made on first use and kept in maps
 * keyed by their descriptions, so repeated draws create nothing new. Programs made by
 * CreateProgram keep their vertex bytecode, which the input layouts need later. The maps change
 * during a draw and no lock is taken here, so calls must not overlap.
 */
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

// Vertex buffer slots that a draw sets. Draw writes both even if it uses one, so no buffer of an
// earlier draw stays behind.
constexpr UINT kStreams = 2;
constexpr UINT kConstantSlots = D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT;
/// Registers of textures and samplers that the engine binds in each stage.
constexpr UINT kTextureSlots = D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT;

/// The setters of each stage, in the order of the stages' registers.
using SetConstants = void (STDMETHODCALLTYPE ID3D11DeviceContext::*)(UINT, UINT, ID3D11Buffer* const*);
using SetTextures = void (STDMETHODCALLTYPE ID3D11DeviceContext::*)(UINT, UINT, ID3D11ShaderResourceView* const*);
using SetSamplers = void (STDMETHODCALLTYPE ID3D11DeviceContext::*)(UINT, UINT, ID3D11SamplerState* const*);
// Draw indexes this table and the two below with the same `stage` that it uses for a binding's
// `slots`, so the order vertex, geometry, pixel must be the same everywhere.
constexpr SetConstants kSetConstants[kProgramStages] = {&ID3D11DeviceContext::VSSetConstantBuffers,
                                                        &ID3D11DeviceContext::GSSetConstantBuffers,
                                                        &ID3D11DeviceContext::PSSetConstantBuffers};
constexpr SetTextures kSetTextures[kProgramStages] = {&ID3D11DeviceContext::VSSetShaderResources,
                                                      &ID3D11DeviceContext::GSSetShaderResources,
                                                      &ID3D11DeviceContext::PSSetShaderResources};
constexpr SetSamplers kSetSamplers[kProgramStages] = {
    &ID3D11DeviceContext::VSSetSamplers, &ID3D11DeviceContext::GSSetSamplers, &ID3D11DeviceContext::PSSetSamplers};

// `geometry` stays null for a program without that stage, and binding the null shader switches the
// stage off.
struct ProgramD3D11 final : NativeProgram {
    ComPtr<ID3D11VertexShader> vertex;
    ComPtr<ID3D11GeometryShader> geometry;
    ComPtr<ID3D11PixelShader> pixel;
    std::vector<std::byte> vertexCode;  ///< Input layouts are checked against it.
};

/// What one draw binds at the registers of one stage: a run from the lowest register to the highest, set in one call.
/// Registers inside the run that the draw does not name are emptied; its programs read none of them.
template <class Native, UINT Registers>
class RegisterRun {
public:
    void Put(int32_t slot, Native* native) {
        // A negative slot means that the stage does not use the resource; one past the last
        // register is ignored as well.
        if (slot < 0 || static_cast<UINT>(slot) >= Registers)
            return;
        const auto at = static_cast<UINT>(slot);
        // A null `native` still counts towards the run, so it empties its register. After Put at 2
        // and at 5, `m_first` is 2 and `m_end` is 6, and Bind sets four registers with 3 and 4
        // empty.
        m_natives[at] = native;
        m_first = std::min(m_first, at);
        m_end = std::max(m_end, at + 1);
    }

    template <class Setter>
    void Bind(ID3D11DeviceContext& context, Setter setter) const {
        // The setter expects the array to begin with the element for the first register, hence the
        // offset. An empty run makes no call and leaves the stage's registers as they were.
        if (m_first < m_end)
            (context.*setter)(m_first, m_end - m_first, m_natives.data() + m_first);
    }

private:
    std::array<Native*, Registers> m_natives{};
    // Starting past the last register with an end of 0 marks the run as empty, and the first Put
    // then sets both bounds.
    UINT m_first = Registers;
    UINT m_end = 0;
};

}  // namespace

std::unique_ptr<NativeProgram> DrawerD3D11::CreateProgram(const ProgramCode& code) {
    auto program = std::make_unique<ProgramD3D11>();
    if (FAILED(m_device->CreateVertexShader(code.vertex.data(), code.vertex.size(), nullptr, &program->vertex)) ||
        FAILED(m_device->CreatePixelShader(code.pixel.data(), code.pixel.size(), nullptr, &program->pixel)))
        return nullptr;
    // The geometry stage is optional, while the vertex and pixel shaders above are required. If
    // the runtime refuses one of them, no program is returned.
    if (!code.geometry.empty() &&
        FAILED(m_device->CreateGeometryShader(code.geometry.data(), code.geometry.size(), nullptr, &program->geometry)))
        return nullptr;
    program->vertexCode = code.vertex;
    return program;
}

ID3D11InputLayout* DrawerD3D11::InputLayout(const DrawCall& call) {
    // The program is part of the key because a layout is checked against one vertex shader's
    // inputs, so an id must not stand for two programs. The reference points into the map: a
    // layout created below is stored by that, and a refused one leaves an empty entry that is
    // tried again next time.
    ComPtr<ID3D11InputLayout>& layout = m_layouts[{call.programId, call.inputLayout}];
    if (layout)
        return layout.Get();
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    // The descriptions borrow the semantic names from `call`, which outlives the creation below.
    // The step rate is 1 for instance data, to advance once per instance, and has to be 0 for
    // vertex data.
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
    // Null here means a program without inputs. Draw tells that from a refusal by looking at
    // whether `call.inputLayout` is empty.
    return layout.Get();
}

ID3D11Buffer* DrawerD3D11::ConstantBuffer(const ConstantData& data) {
    // Constant buffers must be a multiple of 16 bytes long, so the size is rounded up: 20 bytes
    // give 35 / 16 * 16 = 32, and 16 stay 16.
    const auto size = static_cast<uint32_t>((data.bytes.size() + 15) / 16 * 16);
    // Data for the same slots and rounded size share one buffer, whose contents are replaced when
    // they differ.
    UploadedConstants& uploaded = m_constantBuffers[{data.slots, size}];
    if (!uploaded.buffer) {
        const D3D11_BUFFER_DESC desc{size, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0,
                                     0};
        if (FAILED(m_device->CreateBuffer(&desc, nullptr, &uploaded.buffer)))
            return nullptr;
    }
    // Skips the upload if the buffer already holds these bytes. Lengths are compared too, so 20
    // and 24 bytes, which share a 32-byte buffer, count as different. An empty record means that
    // the contents are unknown.
    if (!uploaded.bytes.empty() && std::ranges::equal(uploaded.bytes, data.bytes))
        return uploaded.buffer.Get();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Discarding gives the buffer new memory, so draws already recorded keep the constants they
    // were issued with.
    if (FAILED(m_context->Map(uploaded.buffer.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        // Forgetting the record makes the next call upload again instead of matching the old
        // bytes.
        uploaded.bytes.clear();
        return nullptr;
    }
    // Copies the unrounded length; the padding up to the buffer's size stays undefined.
    std::memcpy(mapped.pData, data.bytes.data(), data.bytes.size());
    m_context->Unmap(uploaded.buffer.Get(), 0);
    uploaded.bytes.assign(data.bytes.begin(), data.bytes.end());
    return uploaded.buffer.Get();
}

namespace {

/// The state kept for `desc`, made by `make` the first time; null, and not kept, when the runtime refuses it.
template <class Desc, class State, class Make>
State* CachedState(std::map<Desc, ComPtr<State>>& cache, const Desc& desc, Make make) {
    // The map keeps the owning reference and callers get a bare pointer, valid as long as the
    // entry stays in the cache.
    if (const auto found = cache.find(desc); found != cache.end())
        return found->second.Get();
    ComPtr<State> state = make();
    if (!state)
        return nullptr;
    return cache.emplace(desc, std::move(state)).first->second.Get();
}

}  // namespace

// Unlike the other states, a refused sampler does not stop a draw: Draw puts null at its register,
// which Direct3D 11 treats as the default sampler.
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
    // These lookups come before the first binding, so a draw that is given up leaves the context's
    // bindings untouched.
    ID3D11InputLayout* layout = InputLayout(call);
    ID3D11BlendState* blend = BlendState(output.blend);
    ID3D11RasterizerState* rasterizer = RasterizerState(output.rasterizer);
    ID3D11DepthStencilState* depthStencil = DepthStencilState(output.depthStencil);
    if ((!layout && !call.inputLayout.empty()) || !blend || !rasterizer || !depthStencil)
        return;

    // Nothing is read back or put back: the user binds what its own draws need, so a draw sets only its own.
    m_context->IASetInputLayout(layout);
    m_context->IASetPrimitiveTopology(call.topology);
    std::array<ID3D11Buffer*, kStreams> vertexBuffers{};
    std::array<UINT, kStreams> strides{};
    std::array<UINT, kStreams> offsets{};
    // Streams beyond kStreams are not bound, and slots without a stream stay null with stride and
    // offset 0.
    for (std::size_t slot = 0; slot < std::min<std::size_t>(call.streams.size(), kStreams); ++slot) {
        const StreamBinding& stream = call.streams[slot];
        vertexBuffers[slot] = static_cast<ID3D11Buffer*>(stream.buffer->Native());
        strides[slot] = stream.stride;
        offsets[slot] = stream.byteOffset;
    }
    m_context->IASetVertexBuffers(0, kStreams, vertexBuffers.data(), strides.data(), offsets.data());
    // A draw without indices leaves the old index buffer bound, which has no effect because the
    // non-indexed calls below do not read it.
    if (call.indices)
        m_context->IASetIndexBuffer(static_cast<ID3D11Buffer*>(call.indices->Native()),
                                    call.indices32 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT, 0);
    m_context->VSSetShader(program.vertex.Get(), nullptr, 0);
    // Set even when null, or the geometry shader of an earlier program would stay active.
    m_context->GSSetShader(program.geometry.Get(), nullptr, 0);
    m_context->PSSetShader(program.pixel.Get(), nullptr, 0);

    std::array<RegisterRun<ID3D11Buffer, kConstantSlots>, kProgramStages> constants;
    std::array<RegisterRun<ID3D11ShaderResourceView, kTextureSlots>, kProgramStages> textures;
    std::array<RegisterRun<ID3D11SamplerState, kTextureSlots>, kProgramStages> samplers;
    for (const ConstantData& data : call.constants) {
        // The data is uploaded once and the same buffer goes to each stage that names a slot for
        // it.
        ID3D11Buffer* buffer = ConstantBuffer(data);
        for (uint32_t stage = 0; stage < kProgramStages; ++stage)
            constants[stage].Put(data.slots[stage], buffer);
    }
    for (const TextureBinding& texture : call.textures) {
        // A missing texture becomes a null view, which empties the register instead of leaving an
        // earlier texture there; shaders read zeros from it.
        auto* view = static_cast<ID3D11ShaderResourceView*>(texture.texture ? texture.texture->shaderView : nullptr);
        for (uint32_t stage = 0; stage < kProgramStages; ++stage)
            textures[stage].Put(texture.slots[stage], view);
    }
    for (const SamplerBinding& binding : call.samplers) {
        ID3D11SamplerState* sampler = Sampler(binding.desc);
        for (uint32_t stage = 0; stage < kProgramStages; ++stage)
            samplers[stage].Put(binding.slots[stage], sampler);
    }
    // Registers outside a stage's run keep what earlier draws bound.
    for (uint32_t stage = 0; stage < kProgramStages; ++stage) {
        constants[stage].Bind(*m_context.Get(), kSetConstants[stage]);
        textures[stage].Bind(*m_context.Get(), kSetTextures[stage]);
        samplers[stage].Bind(*m_context.Get(), kSetSamplers[stage]);
    }
    m_context->RSSetState(rasterizer);
    // A null blend factor stands for ones in the four channels.
    m_context->OMSetBlendState(blend, nullptr, D3D11_DEFAULT_SAMPLE_MASK);
    m_context->OMSetDepthStencilState(depthStencil, output.stencilReference);

    // `count` and `start` are in indices for an indexed draw and in vertices otherwise, and
    // `instanceCount` matters only if `instanced` is set. The zeros are the base vertex and the
    // first instance.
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
