/*
 * Compiles one shader of a pass, finds out by reflection what it binds, and binds all of that when
 * the pass is applied. The constructor compiles, creates the device's shader object and then
 * reflects, in that order, since the later steps read the compiled code. Reflection fills lists of
 * slots for constant buffers, samplers, read views and write views. The lists point to variables
 * owned by the effect and shared among shaders, so Apply picks up whatever values and views were
 * set since the last time.
 */
#include "effect_shader.h"

#include <d3dcompiler.h>

#include <algorithm>
#include <cstring>

#include <fx/state_blocks.h>

namespace Fx {
namespace {

/// The context's binding calls differ by stage in name only.
struct StageCalls {
    // The other stages' methods have the same signatures, so the vertex stage's types fit them
    // all.
    decltype(&ID3D11DeviceContext::VSSetConstantBuffers) setConstantBuffers;
    decltype(&ID3D11DeviceContext::VSSetSamplers) setSamplers;
    decltype(&ID3D11DeviceContext::VSSetShaderResources) setShaderResources;
};
using Context = ID3D11DeviceContext;
// Apply uses the value of Stage as an index, so the rows must keep the order of that enumeration.
const StageCalls kStageCalls[] = {
    {&Context::VSSetConstantBuffers, &Context::VSSetSamplers, &Context::VSSetShaderResources},
    {&Context::GSSetConstantBuffers, &Context::GSSetSamplers, &Context::GSSetShaderResources},
    {&Context::PSSetConstantBuffers, &Context::PSSetSamplers, &Context::PSSetShaderResources},
    {&Context::CSSetConstantBuffers, &Context::CSSetSamplers, &Context::CSSetShaderResources},
};

// Only the two byte-address declarations overrule reflection; a variable declared as anything else
// is judged by its binding.
D3D_SHADER_VARIABLE_TYPE ObjectType(const D3D11_SHADER_INPUT_BIND_DESC& binding, const EffectSource& source) {
    // Some compilers report a byte-address buffer as a typed one, so the declaration is asked first.
    if (const auto declared = source.declaredTypes.find(binding.Name); declared != source.declaredTypes.end()) {
        if (declared->second == "ByteAddressBuffer")
            return D3D_SVT_BYTEADDRESS_BUFFER;
        if (declared->second == "RWByteAddressBuffer")
            return D3D_SVT_RWBYTEADDRESS_BUFFER;
    }
    switch (binding.Type) {
        case D3D_SIT_TEXTURE: return binding.Dimension == D3D_SRV_DIMENSION_BUFFER ? D3D_SVT_BUFFER : D3D_SVT_TEXTURE;
        case D3D_SIT_STRUCTURED: return D3D_SVT_STRUCTURED_BUFFER;
        case D3D_SIT_BYTEADDRESS: return D3D_SVT_BYTEADDRESS_BUFFER;
        case D3D_SIT_UAV_RWSTRUCTURED:
        case D3D_SIT_UAV_RWSTRUCTURED_WITH_COUNTER: return D3D_SVT_RWSTRUCTURED_BUFFER;
        case D3D_SIT_UAV_RWBYTEADDRESS: return D3D_SVT_RWBYTEADDRESS_BUFFER;
        case D3D_SIT_UAV_APPEND_STRUCTURED: return D3D_SVT_APPEND_STRUCTURED_BUFFER;
        case D3D_SIT_UAV_CONSUME_STRUCTURED: return D3D_SVT_CONSUME_STRUCTURED_BUFFER;
        case D3D_SIT_UAV_RWTYPED:
            return binding.Dimension == D3D_SRV_DIMENSION_BUFFER ? D3D_SVT_RWBUFFER : D3D_SVT_RWTEXTURE2D;
        default: return D3D_SVT_TBUFFER;
    }
}

// Decides which list a binding joins: shader resource views when true, unordered-access views when
// false.
bool IsReadOnly(D3D_SHADER_INPUT_TYPE type) {
    return type == D3D_SIT_TBUFFER || type == D3D_SIT_TEXTURE || type == D3D_SIT_STRUCTURED ||
           type == D3D_SIT_BYTEADDRESS;
}

/// The variable of that name, made by the first shader that mentions it.
const Variable* DeclareVariable(const BuildContext& build, const char* name, const D3DX11_EFFECT_TYPE_DESC& type,
                                const void* initialValue = nullptr) {
    // The first mention fixes type and starting value, and later shaders get the same object
    // whatever they declare. The returned pointer stays good while more variables are added, since
    // a deque does not move its elements when it grows at the end.
    if (const auto known = std::ranges::find(build.variables, name, &Variable::name); known != build.variables.end())
        return &*known;

    Variable& variable = build.variables.emplace_back();
    variable.name = name;
    if (const auto semantic = build.source.semantics.find(name); semantic != build.source.semantics.end())
        variable.semantic = semantic->second;
    variable.type = type;
    // The bytes start as zero, and a default from the shader replaces them. Objects have size 0
    // and keep no bytes.
    variable.value.resize(type.UnpackedSize);
    if (initialValue)
        std::memcpy(variable.value.data(), initialValue, variable.value.size());
    return &variable;
}

ComPtr<ID3D11SamplerState> MakeSampler(const BuildContext& build, const char* name) {
    ComPtr<ID3D11SamplerState> sampler;  // Without a state block: null, the default sampler.
    if (const auto block = build.source.stateBlocks.find(name); block != build.source.stateBlocks.end()) {
        const D3D11_SAMPLER_DESC desc = ToSamplerDesc(block->second);
        Check(build.device.CreateSamplerState(&desc, &sampler), "CreateSamplerState");
    }
    return sampler;
}

template <class Shader>
ComPtr<Shader> CreateShader(ID3D11Device& device,
                            HRESULT (ID3D11Device::*create)(const void*, SIZE_T, ID3D11ClassLinkage*, Shader**),
                            ID3DBlob& code) {
    ComPtr<Shader> shader;
    Check((device.*create)(code.GetBufferPointer(), code.GetBufferSize(), nullptr, &shader), "shader creation");
    return shader;
}

}  // namespace

void Check(HRESULT result, const char* what) {
    if (FAILED(result))
        throw EffectError(std::string(what) + " failed");
}

D3DX11_EFFECT_VARIABLE_DESC Variable::GetDesc() const {
    return {name.c_str(), semantic.empty() ? nullptr : semantic.c_str(), type};
}

HRESULT Variable::GetRawValue(void* data, UINT offset, UINT byteCount) const {
    // Adding as size_t keeps the sum from wrapping where that type has 64 bits: offset 0xFFFFFFF0
    // plus 0x20 would be 0x10 in 32 bits and pass the test. Objects hold no bytes, so a read of
    // one byte or more is refused for them.
    if (size_t{offset} + byteCount > value.size())
        return E_INVALIDARG;
    std::copy_n(value.begin() + offset, byteCount, static_cast<std::byte*>(data));
    return S_OK;
}

HRESULT Variable::SetRawValue(const void* data, UINT offset, UINT byteCount) {
    if (size_t{offset} + byteCount > value.size())
        return E_INVALIDARG;
    std::copy_n(static_cast<const std::byte*>(data), byteCount, value.begin() + offset);
    return S_OK;
}

EffectShader::EffectShader(const BuildContext& build, Stage stage, const Expression& shader) : m_stage(stage) {
    // A NULL shader keeps code, shader object and lists empty. Applying it still sets a null
    // shader, which switches the stage off instead of leaving an earlier pass's shader bound.
    if (EqualsIgnoringCase(shader.text, "NULL") || shader.text == "0")
        return;
    // The argument is either the name of a shader variable, whose CompileShader call is then
    // looked up, or that call itself.
    const auto variable = build.source.shaderVariables.find(shader.text);
    const Expression& call = variable != build.source.shaderVariables.end() ? variable->second : shader;
    if (!EqualsIgnoringCase(call.text, "CompileShader") || call.arguments.size() != 2)
        throw EffectError("expected CompileShader(profile, Entry())");
    const Expression& profile = call.arguments[0];
    const Expression& entry = call.arguments[1];
    if (!entry.arguments.empty())
        throw EffectError("uniform arguments are not supported");

    const std::string& hlsl = build.source.hlsl;
    // The whole HLSL text is compiled anew for each shader, with only entry point and profile
    // differing: CompileShader(vs_5_0, Main()) compiles Main for vs_5_0.
    Check(D3DCompile(hlsl.data(), hlsl.size(), nullptr, nullptr, nullptr, entry.text.c_str(), profile.text.c_str(), 0,
                     0, &m_code, nullptr),
          "D3DCompile");
    CreateNativeShader(build.device);
    Reflect(build);
}

// The shader is stored under a base type that the stages share, so m_stage is the only record of
// its real type, and SetNativeShader relies on it to cast back.
void EffectShader::CreateNativeShader(ID3D11Device& device) {
    ID3DBlob& code = *m_code.Get();
    switch (m_stage) {
        case Stage::Vertex: m_shader = CreateShader(device, &ID3D11Device::CreateVertexShader, code); break;
        case Stage::Geometry: m_shader = CreateShader(device, &ID3D11Device::CreateGeometryShader, code); break;
        case Stage::Pixel: m_shader = CreateShader(device, &ID3D11Device::CreatePixelShader, code); break;
        case Stage::Compute: m_shader = CreateShader(device, &ID3D11Device::CreateComputeShader, code); break;
    }
}

void EffectShader::Reflect(const BuildContext& build) {
    ComPtr<ID3D11ShaderReflection> reflection;
    Check(D3DReflect(m_code->GetBufferPointer(), m_code->GetBufferSize(), IID_ID3D11ShaderReflection, &reflection),
          "D3DReflect");
    D3D11_SHADER_DESC shader{};
    Check(reflection->GetDesc(&shader), "reflection");

    for (UINT i = 0; i < shader.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        Check(reflection->GetResourceBindingDesc(i, &binding), "reflection");
        if (binding.Type == D3D_SIT_CBUFFER) {
            m_constantBuffers.push_back(
                {binding.BindPoint, MakeConstantBuffer(build, *reflection->GetConstantBufferByName(binding.Name))});
        } else if (binding.Type == D3D_SIT_SAMPLER) {
            // The variable makes the sampler visible in the effect's list; what gets bound is the
            // state object made on the next line.
            DeclareVariable(build, binding.Name, {.Type = D3D_SVT_SAMPLER});
            m_samplers.push_back({binding.BindPoint, MakeSampler(build, binding.Name)});
        } else {
            // The list keeps the variable and not its view, so a view set after the effect was
            // made is found at the next Apply.
            const Variable* variable =
                DeclareVariable(build, binding.Name, {.Type = ObjectType(binding, build.source)});
            (IsReadOnly(binding.Type) ? m_readViews : m_writeViews).push_back({binding.BindPoint, variable});
        }
    }
}

EffectShader::ConstantBuffer EffectShader::MakeConstantBuffer(const BuildContext& build,
                                                              ID3D11ShaderReflectionConstantBuffer& layout) {
    D3D11_SHADER_BUFFER_DESC layoutDesc{};
    Check(layout.GetDesc(&layoutDesc), "reflection");

    ConstantBuffer constants;
    // This copy in memory mirrors the buffer, and Apply compares the variables with it to see
    // whether an upload is due.
    constants.bytes.resize(layoutDesc.Size);
    // Default usage is needed because Apply writes with UpdateSubresource, which does not work on
    // dynamic or immutable buffers.
    const D3D11_BUFFER_DESC desc{layoutDesc.Size, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    Check(build.device.CreateBuffer(&desc, nullptr, &constants.buffer), "CreateBuffer");

    for (UINT i = 0; i < layoutDesc.Variables; ++i) {
        ID3D11ShaderReflectionVariable* reflected = layout.GetVariableByIndex(i);
        D3D11_SHADER_VARIABLE_DESC member{};
        D3D11_SHADER_TYPE_DESC type{};
        Check(reflected->GetDesc(&member), "reflection");
        Check(reflected->GetType()->GetDesc(&type), "reflection");
        // Each shader records its own offset for a shared variable, so the same value may sit at
        // byte 0 in one buffer and at byte 16 in another.
        const Variable* variable = DeclareVariable(
            build, member.Name, {type.Class, type.Type, type.Rows, type.Columns, type.Elements, member.Size},
            member.DefaultValue);
        // DeclareVariable may return an older variable of that name with another size. Apply
        // copies the variable's full value, so 16 bytes in the place of a 4-byte float would
        // overwrite the neighbours or run past the end.
        if (variable->value.size() != member.Size)
            throw EffectError("two variables are named " + variable->name);
        constants.variables.push_back({member.StartOffset, variable});
    }
    return constants;
}

void EffectShader::Apply(ID3D11DeviceContext& context) {
    const StageCalls& calls = kStageCalls[static_cast<size_t>(m_stage)];
    for (auto& [slot, constants] : m_constantBuffers) {
        // Only this pass writes its buffers, so values that did not change since the last upload need none.
        for (const auto& [offset, variable] : constants.variables) {
            // A float at offset 16 is compared with bytes 16 to 19 of the mirror, and only a
            // difference marks the buffer for upload.
            const auto place = constants.bytes.begin() + offset;
            if (!std::equal(variable->value.begin(), variable->value.end(), place)) {
                std::ranges::copy(variable->value, place);
                constants.uploaded = false;
            }
        }
        if (!constants.uploaded) {
            // Several changed variables cost one upload. It covers the whole buffer, since plain
            // Direct3D 11.0 does not take partial updates of constant buffers.
            context.UpdateSubresource(constants.buffer.Get(), 0, nullptr, constants.bytes.data(), 0, 0);
            constants.uploaded = true;
        }
        (context.*calls.setConstantBuffers)(slot, 1, constants.buffer.GetAddressOf());
    }
    // An empty pointer binds null here, which selects the default sampler and clears what another
    // pass left in the slot.
    for (const auto& [slot, sampler] : m_samplers)
        (context.*calls.setSamplers)(slot, 1, sampler.GetAddressOf());
    for (const auto& [slot, variable] : m_readViews)
        (context.*calls.setShaderResources)(slot, 1, variable->readView.GetAddressOf());

    // The compute stage has slots of its own for write views, so they can be set one at a time.
    if (m_stage == Stage::Compute) {
        for (const auto& [slot, variable] : m_writeViews)
            context.CSSetUnorderedAccessViews(slot, 1, variable->writeView.GetAddressOf(), nullptr);
    } else if (!m_writeViews.empty()) {
        // The output stage takes all its unordered-access views in one call.
        ID3D11UnorderedAccessView* views[D3D11_PS_CS_UAV_REGISTER_COUNT] = {};
        // Starts one past the last slot, so that the first view found lowers it.
        UINT first = std::size(views);
        for (const auto& [slot, variable] : m_writeViews) {
            if (slot < std::size(views)) {
                views[slot] = variable->writeView.Get();
                first = std::min(first, slot);
            }
        }
        // The range runs from the lowest used slot to the end. With views in slots 1 and 3 of 8,
        // first is 1 and seven entries go out, the unused ones as null, which unbinds those slots.
        // The KEEP constant leaves the render targets bound, so the null arguments beside it do
        // not clear them.
        context.OMSetRenderTargetsAndUnorderedAccessViews(D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL, nullptr, nullptr,
                                                          first, std::size(views) - first, views + first, nullptr);
    }
    SetNativeShader(context);
}

// The casts hold because CreateNativeShader chose the type by the same stage. A null pointer stays
// null through them.
void EffectShader::SetNativeShader(ID3D11DeviceContext& context) const {
    ID3D11DeviceChild* shader = m_shader.Get();
    switch (m_stage) {
        case Stage::Vertex: context.VSSetShader(static_cast<ID3D11VertexShader*>(shader), nullptr, 0); break;
        case Stage::Geometry: context.GSSetShader(static_cast<ID3D11GeometryShader*>(shader), nullptr, 0); break;
        case Stage::Pixel: context.PSSetShader(static_cast<ID3D11PixelShader*>(shader), nullptr, 0); break;
        case Stage::Compute: context.CSSetShader(static_cast<ID3D11ComputeShader*>(shader), nullptr, 0); break;
    }
}

}  // namespace Fx
