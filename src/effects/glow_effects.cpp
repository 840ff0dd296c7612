#include "effects/glow_effects.h"

#include <array>
#include <string>

#include "driver/global_core.h"
#include "effects/legacy_effect_source.h"
#include "effects/shader_macros.h"

namespace Brivant::Graphics {
namespace {

using Devices::EParameterType;
namespace FieldType = Devices::FieldType;
namespace FieldUsage = Devices::FieldUsage;

bool IsDirect3D12() {
    const VX_Global_Core* global = VX_Global_Core::Current();
    return global && global->GetDeviceKind() == DeviceKind::Direct3D12;
}

/// The nested effect of a glow source: the text form on Direct3D 12, the compiled one elsewhere.
Ref<Devices::IRenderEffect> AcquireGlowSource(Devices::AVirtualDevice& device, const wchar_t* name,
                                              const wchar_t* compiledName, const wchar_t* key, const char* vertexEntry,
                                              const char* pixelEntry) {
    // The macros live only for the acquisition.
    const BasicShaderMacros macros;
    EffectSourceDesc desc;
    desc.macros = &macros;
    desc.resourceName = IsDirect3D12() ? name : compiledName;
    desc.effectKey = key;
    desc.entryPoints = {vertexEntry, "", "", "", pixelEntry};
    desc.hasNormalVariant = false;
    return AcquireLegacyEffect(device, desc);
}

/// The nested effect's own format, emptied, as the start of a glow format; null without a nested effect.
Ref<Devices::VertexFormat> EmptiedFormatOf(Devices::IRenderEffect* nested) {
    if (!nested)
        return nullptr;
    const Ref<Devices::VertexFormat> own = nested->RequiredVertexFormat(nullptr, nullptr);
    Ref<Devices::VertexFormat> format =
        own ? own->Clone() : QRN::Objects::MakeRef<Devices::VertexFormat>(std::vector<Devices::VertexField>{});
    format->ClearFields();
    return format;
}

}  // namespace

LineGlowEffect::LineGlowEffect(Devices::AVirtualDevice& device)
    : LegacyEffect(device, AcquireGlowSource(device, L"lineglow", L"lineglowbin", L"LineGlowEffect", "LinePropVS",
                                             "LinePS")) {
    if (!Nested())
        return;
    AppendDescriptor(L"gTexStep", EParameterType::Float);
    AppendDescriptor(L"gLinePropTex", EParameterType::Texture);
    AppendDescriptor(L"gTextureSize", EParameterType::Float2);
    AppendDescriptor(L"gAntiAlias", EParameterType::Bool);
    AppendDescriptor(L"gFadingAlpha", EParameterType::Float);
    AppendDescriptor(L"gCapAlphaRate", EParameterType::Float);
    CreateParameters(Nested().Get());
}

Ref<Devices::VertexFormat> LineGlowEffect::RequiredVertexFormat(const Devices::EffectInstance*, const void*) {
    if (!m_format && (m_format = EmptiedFormatOf(Nested().Get()))) {
        m_format->AddField({FieldType::kWord3, FieldUsage::kPosition, 0, 0});
        m_format->AddField({FieldType::kPackedBytes, FieldUsage::kColor, 3, 0});
        m_format->AddField({FieldType::kWord, FieldUsage::kTexCoord, 4, 0});
    }
    return m_format;
}

Ref<Devices::IRenderEffect> LineGlowEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new LineGlowEffect(device));
}

PointGlowEffect::PointGlowEffect(Devices::AVirtualDevice& device)
    : LegacyEffect(device,
                   AcquireGlowSource(device, L"pointglow", L"pointglowbin", L"PointGlowEffect", "PointVS", "PointPS")) {
    if (!Nested())
        return;
    AppendDescriptor(L"centerWidth", EParameterType::Float);
    AppendDescriptor(L"gAntiAlias", EParameterType::Bool);
    CreateParameters(Nested().Get());
}

Ref<Devices::VertexFormat> PointGlowEffect::RequiredVertexFormat(const Devices::EffectInstance*, const void*) {
    if (!m_format && (m_format = EmptiedFormatOf(Nested().Get()))) {
        m_format->AddField({FieldType::kWord3, FieldUsage::kPosition, 0, 0});
        m_format->AddField({FieldType::kWord2, FieldUsage::kTexCoord, 3, 0});
        m_format->AddField({FieldType::kPackedBytes, FieldUsage::kColor, 0, 1});
        m_format->AddField({FieldType::kPackedBytes, FieldUsage::kColor, 1, 1});
        m_format->AddField({FieldType::kWord3, FieldUsage::kTexCoord, 2, 1});
    }
    return m_format;
}

Ref<Devices::IRenderEffect> PointGlowEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new PointGlowEffect(device));
}

}  // namespace Brivant::Graphics
