/*
 * Runs effects of the Direct3D 11 effects library behind the engine's own parameters. Construction
 * picks the first pass of the named technique and mirrors each representable effect variable as a
 * parameter. Begin copies the parameters' values and views into the variables and applies the
 * pass; End unbinds what could block later writes and forgets the view names. Those names must
 * therefore be set again before each Begin, and the draw or dispatch belongs between the two
 * calls.
 */
#include "engine/d3d11/fx_effect.h"

#include <tuple>

#include "base/hresult.h"
#include "engine/d3d/shader_compiler.h"
#include "engine/d3d/shader_reflection.h"
#include "engine/d3d11/bound_views.h"

namespace Brivant::Graphics::Engine {

GIAutoPtrT<GIFXEffectD3D11> GIFXEffectD3D11::CreateFXEffect(GIDeviceD3D11& device, const BGEffectDesc& desc,
                                                            BGBytes bytes) {
    const ShaderMacroArray macros(desc.macros);
    ComPtr<ID3DX11Effect> effect;
    if (Failed(D3DX11CreateEffectFromMemory(bytes.data(), bytes.size(), macros.Get(), &device.Native(),
                                            effect.GetAddressOf())))
        return nullptr;
    // Only a general descriptor carries a technique. With any other kind no pass is chosen, and
    // Begin then sets the variables but applies nothing.
    const auto* general = dynamic_cast<const BGGeneralEffectDesc*>(&desc);
    return MakeRef<GIFXEffectD3D11>(device, desc.programName, effect, general ? general->technique : nullptr);
}

GIFXEffectD3D11::GIFXEffectD3D11(GIDeviceD3D11& device, GIName name, ComPtr<ID3DX11Effect> effect, GIName technique)
    : GIEffectD3D11(device, name), m_effect(std::move(effect)) {
    if (auto* found = technique ? m_effect->GetTechniqueByName(ToUtf8(technique->Text()).c_str()) : nullptr)
        m_pass = found->GetPassByIndex(0);
    m_isComputePass = m_pass && m_pass->GetDesc().HasComputeShader;

    // The first null marks the end of the variables, so no count is needed.
    for (UINT i = 0; ID3DX11EffectVariable* variable = m_effect->GetVariableByIndex(i); ++i)
        AddParameter(*variable);
}

void GIFXEffectD3D11::AddParameter(ID3DX11EffectVariable& variable) {
    const D3DX11_EFFECT_VARIABLE_DESC desc = variable.GetDesc();
    const GITypeCode type =
        ToTypeCode({desc.Type.Class, desc.Type.Type, desc.Type.Rows, desc.Type.Columns, desc.Type.Elements});
    // Such a variable gets neither a parameter nor a binding and keeps the value that the effect
    // gave it.
    if (type == GIType::kUnrepresentable)
        return;

    const auto parameter = MakeRef<GIParameter>(InternShaderName(desc.Name), type,
                                                desc.Semantic ? InternShaderName(desc.Semantic) : nullptr);
    std::vector<std::byte> initialValue(desc.Type.UnpackedSize);
    // Begin writes every value back, so a parameter has to start with the variable's own default,
    // or the first Begin would overwrite it. Objects have no bytes to read.
    if (!type.IsObject() && Succeeded(variable.GetRawValue(initialValue.data(), 0, desc.Type.UnpackedSize)))
        parameter->SetBytes(initialValue);
    Parameters().Add(parameter);
    // The registry and the binding share one parameter, so a value set by name reaches the
    // variable at the next Begin. The variable belongs to `m_effect` and is valid only as long as
    // that lives.
    m_bindings.push_back({parameter, &variable});
}

void GIFXEffectD3D11::SetVariable(const GIParameter& parameter, ID3DX11EffectVariable& variable) {
    switch (parameter.Type().ObjectKind()) {
        case GIObjectKind::None:
            // A value that does not fit its variable is refused, and the variable keeps what it had.
            std::ignore = Succeeded(variable.SetRawValue(parameter.Value().data(), 0, parameter.ByteSize()));
            break;
        case GIObjectKind::Texture:
        case GIObjectKind::TypedBuffer:
        case GIObjectKind::StructuredBuffer: variable.SetResource(ShaderViewOf(parameter)); break;
        case GIObjectKind::RWBuffer:
            // The names decide which side of the buffer the shader sees. A name in both sets is
            // bound for reading; one in neither leaves the variable as it was.
            if (ReadViewNames().Contains(parameter.Name()))
                variable.SetResource(ShaderViewOf(parameter));
            else if (WriteViewNames().Contains(parameter.Name()))
                variable.SetUnorderedAccessView(AccessViewOf(parameter));
            break;
        default: break;
    }
}

void GIFXEffectD3D11::Begin(BGDrawContext*) {
    // The variables come first, because Apply is what carries their values to the context.
    for (const auto& [parameter, variable] : m_bindings)
        SetVariable(*parameter, *variable);
    if (m_isComputePass)
        m_pass->Apply(&Device().Context());
    else if (m_pass) {
        // A pass sets only the stages that it names.
        UnbindGeometryProgram();
        ApplyKeepingAccessViews();
    }
}

/// Applying a pass binds its own unordered-access views, which would undo those that came with the targets.
void GIFXEffectD3D11::ApplyKeepingAccessViews() {
    ID3D11DeviceContext& context = Device().Context();
    BoundViews<ID3D11UnorderedAccessView> views;
    context.OMGetRenderTargetsAndUnorderedAccessViews(0, nullptr, nullptr, 0, views.kSlots, views.Receive());
    m_pass->Apply(&context);
    // Slots below the first saved view may belong to render targets, so binding starts there: a
    // lone view in slot 2 rebinds slots 2 to 7. With nothing saved, the pass keeps its own views.
    if (const UINT first = views.FirstSlot(); first < views.kSlots) {
        context.OMSetRenderTargetsAndUnorderedAccessViews(D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL, nullptr, nullptr,
                                                          first, views.kSlots - first, views.From(first), nullptr);
    }
}

void GIFXEffectD3D11::End(BGDrawContext*) {
    constexpr uint32_t kAllShaderViews = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;
    ClearViewNames();
    if (m_isComputePass) {
        UnbindShaderViews(GIShaderStage::Compute, kAllShaderViews);
        UnbindComputeAccessViews(D3D11_PS_CS_UAV_REGISTER_COUNT);
    } else if (m_pass) {
        UnbindShaderViews(GIShaderStage::Vertex, kAllShaderViews);
        UnbindShaderViews(GIShaderStage::Pixel, kAllShaderViews);
    }
}

}  // namespace Brivant::Graphics::Engine
