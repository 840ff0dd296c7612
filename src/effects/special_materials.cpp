/*
 * Feeds four special passes: shadow-map depths, shadows, layer merging and distance-field text.
 * Values reach an effect instance through closures handed to WriteParameters; each closure owns
 * copies or counted references of what it writes, so it does not go back to the driver when it
 * runs. Blend state is changed on the driver directly instead: the shadow and text materials open
 * a blending span in Flush and close it in ApplyDrawState, while the merge simply switches
 * blending on.
 */
#include "effects/special_materials.h"

#include <memory>

#include "effects/depth_maps.h"
#include "effects/depth_merge_effect.h"
#include "effects/shadow_effect.h"
#include "effects/text_dt_effect.h"

namespace Brivant::Graphics {

VX_DepthMaterial::VX_DepthMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_Material(driver, effectKey, MaterialKind::kShadowMapDepth, MakeDepthEffect) {}

void VX_DepthMaterial::SetParameters() {
    // A number rather than a bool because the effect's parameter is a float: a perspective map
    // gives 1, an orthographic one 0.
    const float skipW = Driver().ShadowMapIsPerspective() ? 1.0f : 0.0f;
    WriteParameters(
        [skipW](Devices::EffectInstance& instance) { instance.Values().AsFloat(DepthParameter::kSkipW, skipW); });
}

VX_ShadowMaterial::VX_ShadowMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey, bool advancedMaterials)
    : VX_Material(driver, effectKey, MaterialKind::kShadowMapped, [advancedMaterials](Devices::AVirtualDevice& device) {
          // The flag counts only when this factory runs. An effect already cached under the same
          // key keeps the setting it was made with, so the two settings need different keys.
          return Ref<Devices::IRenderEffect>(new ShadowEffect(device, advancedMaterials));
      }) {}

void VX_ShadowMaterial::SetParameters() {
    ShadowMapFacts facts;
    const bool active = Driver().ShadowMaps(facts);
    QRN::Objects::ADevMatrix adjoint = facts.modelToHandedWorld;
    // The inverse transpose keeps normals perpendicular to a surface scaled unevenly: a scale of
    // (2, 1, 1) gives (0.5, 1, 1). A matrix that can't be inverted, such as one with a zero scale,
    // falls back to a default matrix.
    if (!adjoint.Invert())
        adjoint = {};
    adjoint.Transpose();
    // Must come before the record is applied, which multiplies each light's matrix by the model
    // matrix held in the instance.
    WriteParameters([model = facts.modelToHandedWorld, adjoint](Devices::EffectInstance& instance) {
        instance.Values().AsMatrix(ShadowParameter::kModelToHandedWorld, model);
        instance.Values().AsMatrix(ShadowParameter::kModelToWorldAdj, adjoint);
    });

    // The record carries everything the draw thread needs: it reads nothing of the host's. A set that casts nothing
    // here (no map of a light that casts a shadow, or a map without depths of this driver) gives the record of no
    // lights, which darkens nothing: the instance would otherwise keep the lights of the set before and draw its
    // shadows again.
    auto record = std::make_shared<ShadowLightSet>();
    if (!active || !BuildShadowLightSet(*record, facts))
        *record = {};
    // The closure shares ownership of the record, which must not be changed from here on.
    WriteParameters([record](Devices::EffectInstance& instance) {
        if (auto* shadow = dynamic_cast<ShadowEffectInstance*>(&instance))
            ApplyShadowLightSet(*shadow, *record);
    });
    Driver().ExchangeBlend(true);
}

void VX_ShadowMaterial::Flush(VX_Buffers&) {
    m_weighting.Enter(Driver());
}

void VX_ShadowMaterial::ApplyDrawState() {
    m_weighting.Leave(Driver());
}

VX_DepthMergeMaterial::VX_DepthMergeMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_Material(driver, effectKey, MaterialKind::kDepthMerge, MakeDepthMergeEffect) {
    SetBlendColor({1.0f, 0.0f, 0.0f, 0.0f});
    SetOpacity(0.5f);
}

void VX_DepthMergeMaterial::SetBuffers(Devices::TextureInstance* color, Devices::TextureInstance* depth,
                                       Devices::TextureInstance* depthAfterClear) {
    // The references keep the textures alive until the write runs. A null is written too,
    // replacing the texture set before.
    WriteParameters([color = Ref(color), depth = Ref(depth),
                     depthAfterClear = Ref(depthAfterClear)](Devices::EffectInstance& instance) {
        instance.Values().AsTexture(DepthMergeParameter::kColorBuffer, color.Get());
        instance.Values().AsTexture(DepthMergeParameter::kDepthBuffer, depth.Get());
        instance.Values().AsTexture(DepthMergeParameter::kDepthAfterClearBuffer, depthAfterClear.Get());
    });
}

void VX_DepthMergeMaterial::SetBlendColor(const std::array<float, 4>& color) {
    WriteParameters([color](Devices::EffectInstance& instance) {
        instance.Values().AsFloat4(DepthMergeParameter::kBlendColor, color[0], color[1], color[2], color[3]);
    });
}

void VX_DepthMergeMaterial::SetOpacity(float opacity) {
    WriteParameters([opacity](Devices::EffectInstance& instance) {
        instance.Values().AsFloat(DepthMergeParameter::kOpacity, opacity);
    });
}

// Keeps no earlier state to put back, so whatever draws next must set the blending it needs.
void VX_DepthMergeMaterial::Flush(VX_Buffers&) {
    Driver().ExchangeBlend(true);
}

VX_TextDTMaterial::VX_TextDTMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_Material(driver, effectKey, MaterialKind::kTextDT, MakeTextDTEffect) {}

void VX_TextDTMaterial::SetTexture(Devices::TextureInstance* texture) {
    WriteParameters([texture = Ref<Devices::TextureInstance>(texture)](Devices::EffectInstance& instance) {
        instance.Values().AsTexture(TextDTParameter::kTexture, texture.Get());
    });
}

void VX_TextDTMaterial::SetParameters() {
    // Sampled once here; a later change of the driver's highlight shows only after the next call.
    const bool highlight = Driver().TextHighlight();
    WriteParameters([highlight](Devices::EffectInstance& instance) {
        instance.Values().AsBool(TextDTParameter::kHighlight, highlight);
    });
}

void VX_TextDTMaterial::Flush(VX_Buffers&) {
    m_blending.Enter(Driver());
}

// Must follow Flush on the same driver, since m_blending carries the state between the two.
void VX_TextDTMaterial::ApplyDrawState() {
    m_blending.Leave(Driver());
}

}  // namespace Brivant::Graphics
