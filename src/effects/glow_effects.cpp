/*
 * Builds the two glow effects on the shared legacy base. Each constructor hands the base a source
 * description and a parameter list, and each effect makes its vertex format when first asked, then
 * keeps it. A format starts from the nested effect's, emptied, so there is none without a nested
 * effect. Cloning constructs a new effect on the given device and carries over nothing from the
 * old one.
 */
#include "effects/glow_effects.h"

#include <array>
#include <string>

#include "driver/global_core.h"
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

/// A glow source: the text form on Direct3D 12, the compiled one elsewhere.
EffectSourceDesc GlowSource(const wchar_t* name, const wchar_t* compiledName, const wchar_t* key,
                            const char* vertexEntry, const char* pixelEntry) {
    // The choice follows the process's device kind, and without the process-wide state it falls to
    // the compiled resource. Of the five entry points, the first is the vertex program and the
    // last the pixel program.
    return {.macros = new BasicShaderMacros,
            .resourceName = IsDirect3D12() ? name : compiledName,
            .effectKey = key,
            .entryPoints = {vertexEntry, "", "", "", pixelEntry},
            .hasNormalVariant = false};
}

/// The nested effect's own format, emptied, as the start of a glow format; null without a nested effect.
Ref<Devices::VertexFormat> EmptiedFormatOf(Devices::IRenderEffect* nested) {
    if (!nested)
        return nullptr;
    // Cloned before it is emptied, so that the nested effect keeps its own fields; where it has no
    // format, an empty one takes its place.
    const Ref<Devices::VertexFormat> own = nested->RequiredVertexFormat(nullptr, nullptr);
    Ref<Devices::VertexFormat> format =
        own ? own->Clone() : QRN::Objects::MakeRef<Devices::VertexFormat>(std::vector<Devices::VertexField>{});
    format->ClearFields();
    return format;
}

}  // namespace

// The order of this list fixes the indices in LineGlowParameter: gTexStep is 0, gCapAlphaRate is
// 5.
LineGlowEffect::LineGlowEffect(Devices::AVirtualDevice& device)
    : SingleLegacyEffect(device, GlowSource(L"lineglow", L"lineglowbin", L"LineGlowEffect", "LinePropVS", "LinePS"),
                         {LegacyParameter(L"gTexStep", EParameterType::Float),
                          LegacyParameter(L"gLinePropTex", EParameterType::Texture),
                          LegacyParameter(L"gTextureSize", EParameterType::Float2),
                          LegacyParameter(L"gAntiAlias", EParameterType::Bool),
                          LegacyParameter(L"gFadingAlpha", EParameterType::Float),
                          LegacyParameter(L"gCapAlphaRate", EParameterType::Float)}) {}

Ref<Devices::VertexFormat> LineGlowEffect::RequiredVertexFormat(const Devices::EffectInstance*, const void*) {
    // Without a nested effect m_format stays null, and the next call tries again.
    if (!m_format && (m_format = EmptiedFormatOf(Nested()))) {
        // The third value is the offset in four-byte words, the fourth the stream: position takes
        // words 0 to 2, colour 3 and address 4, so a vertex is 20 bytes.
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
    : SingleLegacyEffect(device, GlowSource(L"pointglow", L"pointglowbin", L"PointGlowEffect", "PointVS", "PointPS"),
                         {LegacyParameter(L"centerWidth", EParameterType::Float),
                          LegacyParameter(L"gAntiAlias", EParameterType::Bool)}) {}

Ref<Devices::VertexFormat> PointGlowEffect::RequiredVertexFormat(const Devices::EffectInstance*, const void*) {
    if (!m_format && (m_format = EmptiedFormatOf(Nested()))) {
        m_format->AddField({FieldType::kWord3, FieldUsage::kPosition, 0, 0});
        m_format->AddField({FieldType::kWord2, FieldUsage::kTexCoord, 3, 0});
        // Stream 1 counts its offsets from 0 again: the two colours at 0 and 1, the centre at 2 to
        // 4, so an instance is 20 bytes.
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
