/*
 * Picks the shader variant of a preview line from its transparency state and hands that variant
 * its uniforms. Update and RequiredVertexFormat both take the key from ComputeSpecializationKey,
 * so the variant made when the layout is asked for is the one that the draw looks up. The layout
 * in m_format is built once and serves every key, while BindListParameters reads the current
 * variant's key to decide what to bind.
 */
#include "effects/preview_line_effect.h"

#include "effects/context_uniforms.h"

namespace Brivant::Graphics {

PreviewLineEffect::PreviewLineEffect(Devices::AVirtualDevice& device, std::string source, int32_t clipTexture)
    : ASpecializationEffect(device), m_source(std::move(source)), m_clipTexture(clipTexture) {}

uint64_t PreviewLineEffect::ComputeSpecializationKey(VX_SpecializationInstance& instance) {
    if (!instance.Values().IsModified())
        return instance.CachedKey();
    const OitState& oit = instance.Oit();
    uint64_t key = 0;
    if (oit.enabled) {
        key = PreviewLineKey::kLinkedListOit;
        // Drawing the region wins when both flags are set, so bits 2 and 4 are not combined and
        // the key is at most 5.
        if (oit.drawClipRegion)
            key |= PreviewLineKey::kDrawClipRegion;
        else if (oit.useClipRegion)
            key |= PreviewLineKey::kUseClipRegion;
    }
    instance.CachedKey(key);
    return key;
}

Ref<Devices::VertexFormat> PreviewLineEffect::RequiredVertexFormat(const Devices::EffectInstance* instance,
                                                                   const void*) {
    // The const is cast away because computing the key stores it in the instance.
    auto* own = dynamic_cast<VX_SpecializationInstance*>(
        const_cast<Devices::EffectInstance*>(instance ? instance : &DefaultInstance()));
    if (!m_format) {
        const Ref<Devices::VertexFormat> required =
            own ? RequiredVertexFormatForKey(ComputeSpecializationKey(*own), 0, nullptr) : nullptr;
        // m_format stays null on this path, so a later call tries again.
        if (!required || required->Fields().empty())
            return nullptr;
        Ref<Devices::VertexFormat> format = required->Clone();
        format->ClearFields();
        format->AddField(PositionField(*required));
        format->AddField(kPreviewColorField);
        format->AddField(kPreviewPairField);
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

void PreviewLineEffect::Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) {
    ARenderEffect::Update(context, instance);
    auto* own = dynamic_cast<VX_SpecializationInstance*>(&instance);
    if (!own)
        return;
    Ref<Devices::EffectInstance> variant;
    if (UpdateSpecialization(variant, &context, *own, ComputeSpecializationKey(*own), 0, nullptr) && variant)
        CurrentVariant()->Effect()->Update(context, *variant);
}

void PreviewLineEffect::BindListParameters(const Devices::SpecializedEffect& current, VX_SpecializationInstance& source,
                                           Devices::EffectInstance& variant, bool force) const {
    const uint64_t key = current.Key();
    if (!(key & PreviewLineKey::kLinkedListOit))
        return;
    Devices::ParameterSet& parameters = current.Effect()->Parameters();
    Devices::ParameterValues& from = source.Values();
    Devices::ParameterValues& to = variant.Values();
    BindListValues(source.Oit(), parameters, to);
    // Key 5 leaves here, since 5 & 2 is 0; key 3 goes on to the texture.
    if (!(key & PreviewLineKey::kUseClipRegion))
        return;
    Devices::TextureInstance* clip = from.GetTexture(m_clipTexture);
    // Either the parameter or the texture it holds may have changed. A null texture is still
    // passed on when the bind is forced or the parameter changed.
    if (force || from.IsChanged(m_clipTexture) || (clip && clip->IsChanged()))
        BindClipRegion(clip, parameters, to);
}

void VX_PreviewLineMaterial::QueryVertexFlags(const Devices::VertexFormat&) {
    VX_Material::QueryVertexFlags(*Devices::AcquireFormat(kFlags));
}

}  // namespace Brivant::Graphics
