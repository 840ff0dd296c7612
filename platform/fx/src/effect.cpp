/*
 * Builds an effect from source text and applies its passes. The entry point preprocesses and
 * parses the text, then constructs an Effect, which builds the passes of all techniques at once:
 * shaders are compiled and state objects created there, so that Apply only has to bind them and
 * upload changed constants. The passes share the effect's list of variables, so a value set once
 * reaches each shader that reads it. Failures travel as exceptions up to the entry point, which
 * answers with a result code.
 */
#include <fx/effect.h>

#include <d3dcompiler.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <new>

#include <fx/effect_source.h>
#include <fx/state_blocks.h>
#include "effect_shader.h"

namespace Fx {
namespace {

/// Makes the state object that a pass names; NULL stands for the default state.
template <class Desc, class State>
ComPtr<State> MakeState(const BuildContext& build, const Expression& name, Desc (*toDesc)(const StateBlock&),
                        HRESULT (ID3D11Device::*create)(const Desc*, State**)) {
    ComPtr<State> state;
    if (EqualsIgnoringCase(name.text, "NULL") || name.text == "0")
        return state;
    const auto block = build.source.stateBlocks.find(name.text);
    if (block == build.source.stateBlocks.end())
        throw EffectError("unknown state " + name.text);
    const Desc desc = toDesc(block->second);
    // Converter and creation method come in as pointers, which lets one template serve blend,
    // depth-stencil and rasterizer states.
    Check((build.device.*create)(&desc, &state), "state creation");
    return state;
}

class Pass final : public ID3DX11EffectPass {
public:
    Pass(const BuildContext& build, const PassSource& calls) {
        for (const Expression& call : calls)
            Add(build, call);
    }

    // The signature points into the compiled code that the pass owns, so it is valid no longer
    // than the pass. A shader set to NULL has no code and leaves the description as it was.
    D3DX11_PASS_DESC GetDesc() const override {
        D3DX11_PASS_DESC desc;
        for (const EffectShader& shader : m_shaders) {
            ID3DBlob* code = shader.GetCode();
            if (code && shader.GetStage() == Stage::Vertex) {
                desc.pIAInputSignature = code->GetBufferPointer();
                desc.IAInputSignatureSize = code->GetBufferSize();
            }
            desc.HasComputeShader |= code && shader.GetStage() == Stage::Compute;
        }
        return desc;
    }

    void Apply(ID3D11DeviceContext* context) override {
        for (const auto& setState : m_stateSetters)
            setState(*context);
        for (EffectShader& shader : m_shaders)
            shader.Apply(*context);
    }

private:
    void Add(const BuildContext& build, const Expression& call) {
        const std::vector<Expression>& arguments = call.arguments;
        // Name and argument count have to match together, so SetBlendState with one argument ends
        // in the same error as an unknown statement.
        const auto is = [&](std::string_view name, size_t argumentCount) {
            return EqualsIgnoringCase(call.text, name) && arguments.size() == argumentCount;
        };

        if (is("SetVertexShader", 1)) {
            m_shaders.emplace_back(build, Stage::Vertex, arguments[0]);
        } else if (is("SetGeometryShader", 1)) {
            m_shaders.emplace_back(build, Stage::Geometry, arguments[0]);
        } else if (is("SetPixelShader", 1)) {
            m_shaders.emplace_back(build, Stage::Pixel, arguments[0]);
        } else if (is("SetComputeShader", 1)) {
            m_shaders.emplace_back(build, Stage::Compute, arguments[0]);
        } else if (is("SetBlendState", 3)) {
            // The state object is created now and the closure holds a reference to it, so it lives
            // as long as the pass. The factor is a copy inside the closure, which keeps the
            // pointer given to the context valid.
            m_stateSetters.emplace_back(
                [state = MakeState(build, arguments[0], ToBlendDesc, &ID3D11Device::CreateBlendState),
                 factor = ToFloat4(arguments[1]), mask = ToUnsigned(arguments[2])](ID3D11DeviceContext& context) {
                    context.OMSetBlendState(state.Get(), factor.data(), mask);
                });
        } else if (is("SetDepthStencilState", 2)) {
            m_stateSetters.emplace_back(
                [state = MakeState(build, arguments[0], ToDepthStencilDesc, &ID3D11Device::CreateDepthStencilState),
                 reference = ToUnsigned(arguments[1])](ID3D11DeviceContext& context) {
                    context.OMSetDepthStencilState(state.Get(), reference);
                });
        } else if (is("SetRasterizerState", 1)) {
            m_stateSetters.emplace_back(
                [state = MakeState(build, arguments[0], ToRasterizerDesc, &ID3D11Device::CreateRasterizerState)](
                    ID3D11DeviceContext& context) { context.RSSetState(state.Get()); });
        } else {
            throw EffectError("unknown pass statement " + call.text);
        }
    }

    std::vector<std::function<void(ID3D11DeviceContext&)>> m_stateSetters;
    std::vector<EffectShader> m_shaders;
};

struct Technique final : ID3DX11EffectTechnique {
    // The list grows only while the effect is being constructed, so the pointers handed out later
    // stay valid.
    ID3DX11EffectPass* GetPassByIndex(UINT index) override { return index < passes.size() ? &passes[index] : nullptr; }

    std::vector<Pass> passes;
};

class Effect final : public ID3DX11Effect {
public:
    Effect(ID3D11Device& device, const EffectSource& source) {
        const BuildContext build{device, source, m_variables};
        for (const auto& [name, passes] : source.techniques) {
            Technique& technique = m_techniques[name];
            for (const PassSource& pass : passes)
                technique.passes.emplace_back(build, pass);
        }
    }

    ULONG AddRef() override { return ++m_references; }

    ULONG Release() override {
        // The count is kept in a local because the member is gone after the deletion.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    ID3DX11EffectTechnique* GetTechniqueByName(const char* name) override {
        const auto found = m_techniques.find(name);
        return found != m_techniques.end() ? &found->second : nullptr;
    }

    ID3DX11EffectVariable* GetVariableByIndex(UINT index) override {
        return index < m_variables.size() ? &m_variables[index] : nullptr;
    }

private:
    // The maker's own reference is counted from the start.
    std::atomic<ULONG> m_references = 1;
    std::deque<Variable> m_variables;  ///< A deque, because the shaders point into it while it grows.
    ByName<Technique> m_techniques;
};

/// Compiled code starts with a container tag, or with an effect version whose upper half is 0xFEFF.
bool IsCompiled(std::string_view bytes) {
    // The version is stored low byte first, so its upper half 0xFEFF appears as FF, FE in bytes 2
    // and 3. The length is tested first because substr throws when fewer than two bytes are there.
    return bytes.size() >= 4 && (bytes.starts_with("DXBC") || bytes.substr(2, 2) == "\xFF\xFE");
}

EffectSource Preprocess(std::string_view text, const D3D_SHADER_MACRO* macros) {
    ComPtr<ID3DBlob> output;
    // Macros are expanded here once, so the later compilation passes none. Without an include
    // handler, a text with an #include fails.
    Check(D3DPreprocess(text.data(), text.size(), nullptr, macros, nullptr, &output, nullptr), "D3DPreprocess");
    const auto* expanded = static_cast<const char*>(output->GetBufferPointer());
    // The length stops at a terminating null if the buffer has one, and at the buffer's end
    // otherwise. The parsed source holds strings of its own and so may outlive the buffer.
    return ParseEffectSource({expanded, strnlen(expanded, output->GetBufferSize())});
}

}  // namespace
}  // namespace Fx

HRESULT D3DX11CreateEffectFromMemory(const void* data, size_t byteCount, const D3D_SHADER_MACRO* macros,
                                     ID3D11Device* device, ID3DX11Effect** effect) {
    // A bad argument leaves *effect untouched; the failures after this check leave it null.
    if (!data || byteCount == 0 || !device || !effect)
        return E_INVALIDARG;
    *effect = nullptr;
    const std::string_view bytes(static_cast<const char*>(data), byteCount);
    if (Fx::IsCompiled(bytes))
        return E_NOTIMPL;

    // Both kinds of exception become result codes for the C interface. If the constructor throws,
    // the passes and variables built so far are destroyed with it.
    try {
        const Fx::EffectSource source = Fx::Preprocess(bytes, macros);
        if (source.techniques.empty())
            return E_FAIL;  // Nothing would be compiled, so any text at all would pass for an effect.
        *effect = new Fx::Effect(*device, source);
        return S_OK;
    } catch (const Fx::EffectError&) {
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
