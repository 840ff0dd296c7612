/*
 * Reads compiled bytecode through the D3D reflection interface and merges what it finds into one
 * ProgramLayout. ReflectStage is called once per stage on the same layout: constant buffers,
 * textures and samplers are matched by name, and each stage fills in only its own register. The
 * pixel stage also supplies the set of colour targets and the vertex stage the list of inputs.
 * When ReflectStage returns false the layout may be half filled, so the caller has to drop it.
 */
#include "program_layout.h"

#include <d3dcompiler.h>
#include <wrl/client.h>

#include <algorithm>
#include <bit>

namespace QRN::Devices {
namespace {

void AddBinding(std::vector<ResourceBinding>& bindings, const D3D11_SHADER_INPUT_BIND_DESC& desc, uint32_t stage) {
    auto found = std::ranges::find(bindings, desc.Name, &ResourceBinding::name);
    if (found == bindings.end())
        found = bindings.insert(bindings.end(), {desc.Name, desc.Type});
    found->slots[StageIndex(stage)] = static_cast<int32_t>(desc.BindPoint);
}

ConstantBufferLayout ReflectConstantBuffer(ID3D11ShaderReflectionConstantBuffer& buffer,
                                           const D3D11_SHADER_BUFFER_DESC& desc) {
    // The names are copied into strings, since the reflection object owns the originals and goes
    // away when ReflectStage returns.
    ConstantBufferLayout layout{.name = desc.Name, .size = desc.Size};
    for (UINT index = 0; index < desc.Variables; ++index) {
        ID3D11ShaderReflectionVariable* variable = buffer.GetVariableByIndex(index);
        D3D11_SHADER_VARIABLE_DESC variableDesc{};
        D3D11_SHADER_TYPE_DESC typeDesc{};
        // A variable that cannot be described is left out, while the buffer's size still covers
        // its bytes.
        if (FAILED(variable->GetDesc(&variableDesc)) || FAILED(variable->GetType()->GetDesc(&typeDesc)))
            continue;
        layout.variables.push_back({variableDesc.Name, variableDesc.StartOffset, variableDesc.Size, typeDesc.Class,
                                    typeDesc.Type, typeDesc.Rows, typeDesc.Columns, typeDesc.Elements});
    }
    return layout;
}

}  // namespace

bool ReflectStage(std::span<const std::byte> bytecode, uint32_t stage, ProgramLayout& layout) {
    Microsoft::WRL::ComPtr<ID3D11ShaderReflection> reflection;
    D3D11_SHADER_DESC desc{};
    if (FAILED(D3DReflect(bytecode.data(), bytecode.size(), IID_ID3D11ShaderReflection, &reflection)) ||
        FAILED(reflection->GetDesc(&desc)))
        return false;

    for (UINT index = 0; index < desc.BoundResources; ++index) {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        if (FAILED(reflection->GetResourceBindingDesc(index, &binding)))
            return false;
        if (binding.Type == D3D_SIT_CBUFFER) {
            const auto found = std::ranges::find(layout.constantBuffers, binding.Name, &ConstantBufferLayout::name);
            // A later stage adds only its register; the size and variables stay those of the first
            // stage that used the buffer. Buffers of one name must therefore be declared alike in
            // the stages of a program.
            if (found != layout.constantBuffers.end()) {
                found->slots[StageIndex(stage)] = static_cast<int32_t>(binding.BindPoint);
                continue;
            }
            ID3D11ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByName(binding.Name);
            D3D11_SHADER_BUFFER_DESC bufferDesc{};
            if (!buffer || FAILED(buffer->GetDesc(&bufferDesc)))
                return false;
            ConstantBufferLayout reflected = ReflectConstantBuffer(*buffer, bufferDesc);
            reflected.slots[StageIndex(stage)] = static_cast<int32_t>(binding.BindPoint);
            layout.constantBuffers.push_back(std::move(reflected));
        } else if (binding.Type == D3D_SIT_SAMPLER) {
            AddBinding(layout.samplers, binding, stage);
        } else if (binding.Type == D3D_SIT_TEXTURE) {
            AddBinding(layout.textures, binding, stage);
        }
    }

    if (stage == StageBit::kPixel) {
        // The layout starts with every target set, so the mask is cleared before the pixel stage's
        // own outputs are collected.
        layout.colorTargets = 0;
        for (UINT index = 0; index < desc.OutputParameters; ++index) {
            D3D11_SIGNATURE_PARAMETER_DESC output{};
            if (FAILED(reflection->GetOutputParameterDesc(index, &output)))
                return false;
            // Outputs to SV_Target0 and SV_Target2 give 1 | 4 = 5. Other outputs, such as depth,
            // set no bit.
            if (output.SystemValueType == D3D_NAME_TARGET && output.SemanticIndex < 8)
                layout.colorTargets |= 1u << output.SemanticIndex;
        }
    }
    if (stage == StageBit::kVertex) {
        for (UINT index = 0; index < desc.InputParameters; ++index) {
            D3D11_SIGNATURE_PARAMETER_DESC input{};
            if (FAILED(reflection->GetInputParameterDesc(index, &input)))
                return false;
            // The mask has one bit per declared component: a float3 has mask 0111 and counts as 3.
            const uint32_t components = std::popcount(static_cast<unsigned>(input.Mask & 0xF));
            layout.inputs.push_back({input.SemanticName, input.SemanticIndex, input.ComponentType, components,
                                     input.SystemValueType != D3D_NAME_UNDEFINED});
        }
    }
    return true;
}

}  // namespace QRN::Devices
