#include "effects/wiggle_effect.h"

#include <qrn/effect_cache.h>

#include <array>

#include "effects/context_uniforms.h"
#include "effects/effect_source.h"
#include "effects/keyed_effect.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::InternA;
using QRN::Objects::UString;

constexpr const char* kMacros[] = {"LINKED_LIST_OIT_ENABLE", "USE_CLIP_REGION", "DRAW_CLIP_REGION"};

/// The one variable the instance's values are copied into, by its semantic.
constexpr int32_t kBoundWidth = 0;

const std::array<UString, 1>& BoundNames() {
    static const std::array<UString, 1> names = {Intern(L"Width")};
    return names;
}

/// The two fields after the position: the packed colour at word 3 and the pair of noise words at word 4.
constexpr Devices::VertexField kColorField{Devices::FieldType::kPackedBytes, Devices::FieldUsage::kColor, 3, 0};
constexpr Devices::VertexField kNoiseField{Devices::FieldType::kWord2, Devices::FieldUsage::kTexCoord, 4, 0};

}  // namespace

LineFWiggleEffect::LineFWiggleEffect(Devices::AVirtualDevice& device, std::string source)
    : ASpecializationEffect(device), m_source(std::move(source)) {
    InitializeSpecializationTable(m_source.data(), static_cast<uint32_t>(m_source.size()), kMacros,
                                  static_cast<uint32_t>(std::size(kMacros)), BoundNames().data(),
                                  static_cast<uint32_t>(BoundNames().size()), InternA("fWiggle"));
    auto width = QRN::Objects::MakeRef<Devices::AParameter>(Intern(L"Width"), Devices::EParameterType::Float);
    width->DefaultFloat(kWiggleWidth);
    width->Flags(width->Flags() | Devices::kParameterHasDefault);
    Parameters().Add(std::move(width));
    Parameters().Add(
        QRN::Objects::MakeRef<Devices::AParameter>(Intern(L"Clip Texture"), Devices::EParameterType::Texture));
    InitializeTextureIndexMap();
}

uint64_t LineFWiggleEffect::ComputeSpecializationKey(LineFWiggleEffectInstance& instance) {
    if (!instance.Values().IsModified())
        return instance.CachedKey();
    const OitState& oit = instance.Oit();
    uint64_t key = 0;
    if (oit.enabled) {
        key = WiggleKey::kLinkedListOit;
        if (oit.drawClipRegion)
            key |= WiggleKey::kDrawClipRegion;
        else if (oit.useClipRegion)
            key |= WiggleKey::kUseClipRegion;
    }
    instance.CachedKey(key);
    return key;
}

Ref<Devices::VertexFormat> LineFWiggleEffect::RequiredVertexFormat(const Devices::EffectInstance* instance,
                                                                   const void*) {
    auto* own = dynamic_cast<LineFWiggleEffectInstance*>(
        const_cast<Devices::EffectInstance*>(instance ? instance : &DefaultInstance()));
    if (!m_format) {
        const Ref<Devices::VertexFormat> required =
            own ? RequiredVertexFormatForKey(ComputeSpecializationKey(*own), 0, nullptr) : nullptr;
        if (!required || required->Fields().empty())
            return nullptr;
        Ref<Devices::VertexFormat> format = required->Clone();
        const Devices::VertexField position = required->Fields().front();
        format->ClearFields();
        format->AddField(position);
        format->AddField(kColorField);
        format->AddField(kNoiseField);
        m_format = std::move(format);
        return m_format;
    }
    if (!instance && CurrentVariant())
        return m_format;
    // The variant of the instance's key is made, so that its draw finds it; its own layout is not the batch's.
    if (own)
        RequiredVertexFormatForKey(ComputeSpecializationKey(*own), 0, nullptr);
    return m_format;
}

Ref<Devices::EffectInstance> LineFWiggleEffect::NewInstance() {
    return Ref<Devices::EffectInstance>(new LineFWiggleEffectInstance(*this, NextInstanceId()));
}

Ref<Devices::IRenderEffect> LineFWiggleEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new LineFWiggleEffect(device, m_source));
}

void LineFWiggleEffect::Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) {
    ARenderEffect::Update(context, instance);
    auto* own = dynamic_cast<LineFWiggleEffectInstance*>(&instance);
    if (!own)
        return;
    Ref<Devices::EffectInstance> variant;
    if (UpdateSpecialization(variant, &context, *own, ComputeSpecializationKey(*own), 0, nullptr) && variant)
        CurrentVariant()->Effect()->Update(context, *variant);
}

void LineFWiggleEffect::BindSpecializedParameters(void*, Devices::ASpecializationEffectInstance& source,
                                                  Devices::EffectInstance& variant, bool force) {
    const Devices::SpecializedEffect* current = CompiledVariant(*this);
    if (!current)
        return;
    const uint64_t key = current->Key();
    Devices::ParameterValues& from = source.Values();
    Devices::ParameterValues& to = variant.Values();
    if (force || from.IsChanged(WiggleParameter::kWidth))
        to.AsFloat(BoundIndex(current->IndexMap(), kBoundWidth), from.GetFloat(WiggleParameter::kWidth));
    if (!(key & WiggleKey::kLinkedListOit))
        return;

    const ContextUniformNames& uniforms = ContextUniforms();
    Devices::ParameterSet& parameters = current->Effect()->Parameters();
    const OitState& oit = static_cast<LineFWiggleEffectInstance&>(source).Oit();
    to.AsInt(parameters.IndexOf(uniforms.fragmentBufferSize), static_cast<int32_t>(oit.fragmentBufferSize));
    to.AsInt(parameters.IndexOf(uniforms.frameFlag), static_cast<int32_t>(oit.frameFlag));
    if (!(key & WiggleKey::kUseClipRegion))
        return;
    Devices::TextureInstance* clip = from.GetTexture(WiggleParameter::kClipTexture);
    if (force || from.IsChanged(WiggleParameter::kClipTexture) || (clip && clip->IsChanged())) {
        to.AsTexture(parameters.IndexOf(uniforms.clipTexture), clip);
        to.AsSampler(parameters.IndexOf(uniforms.clipSampler), clip ? clip->SamplerState() : nullptr);
        if (clip)
            clip->ClearChanged();
    }
}

// The material

namespace {

Ref<Devices::IRenderEffect> MakeWiggleEffect(Devices::AVirtualDevice& device) {
    // Off Direct3D 11 there is no source, and no variant compiles: the material then draws nothing.
    std::string text;
    LoadSpecializationSource(L"fwiggle", /*transparency=*/true, text);
    return Ref<Devices::IRenderEffect>(new LineFWiggleEffect(device, std::move(text)));
}

}  // namespace

VX_LineFWiggleMaterial::VX_LineFWiggleMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_Material(driver, effectKey, MaterialKind::kLineFWiggle, MakeWiggleEffect) {}

LineFWiggleEffectInstance* VX_LineFWiggleMaterial::Wiggle() const {
    return dynamic_cast<LineFWiggleEffectInstance*>(Instance());
}

void VX_LineFWiggleMaterial::SetParameters() {
    WriteParameters(
        [](Devices::EffectInstance& instance) { instance.Values().AsFloat(WiggleParameter::kWidth, kWiggleWidth); });
    if (LineFWiggleEffectInstance* wiggle = Wiggle())
        ApplyFragmentState(wiggle->Operator());
}

void VX_LineFWiggleMaterial::Flush(VX_Buffers&) {
    if (LineFWiggleEffectInstance* wiggle = Wiggle())
        ApplyFragmentState(wiggle->Operator());
}

void VX_LineFWiggleMaterial::QueryVertexFlags(const Devices::VertexFormat&) {
    VX_Material::QueryVertexFlags(*Devices::AcquireFormat(kFlags));
}

}  // namespace Brivant::Graphics
