#include "effects/special_materials.h"

#include <memory>

#include "effects/depth_maps.h"
#include "effects/shadow_effect.h"

namespace Brivant::Graphics {

VX_DepthMaterial::VX_DepthMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_Material(driver, effectKey, MaterialKind::kShadowMapDepth, MakeDepthEffect) {}

void VX_DepthMaterial::SetParameters() {
    const float skipW = Driver().ShadowMapIsPerspective() ? 1.0f : 0.0f;
    WriteParameters(
        [skipW](Devices::EffectInstance& instance) { instance.Values().AsFloat(DepthParameter::kSkipW, skipW); });
}

VX_ShadowMaterial::VX_ShadowMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey, bool advancedMaterials)
    : VX_Material(driver, effectKey, MaterialKind::kShadowMapped, [advancedMaterials](Devices::AVirtualDevice& device) {
          return Ref<Devices::IRenderEffect>(new ShadowEffect(device, advancedMaterials));
      }) {}

void VX_ShadowMaterial::SetParameters() {
    ShadowMapFacts facts;
    const bool active = Driver().ShadowMaps(facts);
    QRN::Objects::ADevMatrix adjoint = facts.modelToHandedWorld;
    if (!adjoint.Invert())
        adjoint = {};
    adjoint.Transpose();
    WriteParameters([model = facts.modelToHandedWorld, adjoint](Devices::EffectInstance& instance) {
        instance.Values().AsMatrix(ShadowParameter::kModelToHandedWorld, model);
        instance.Values().AsMatrix(ShadowParameter::kModelToWorldAdj, adjoint);
    });

    // The record carries everything the draw thread needs: it reads nothing of the host's.
    auto record = std::make_shared<ShadowLightSet>();
    if (active && BuildShadowLightSet(*record, facts))
        WriteParameters([record](Devices::EffectInstance& instance) {
            if (auto* shadow = dynamic_cast<ShadowEffectInstance*>(&instance))
                ApplyShadowLightSet(*shadow, *record);
        });
    Driver().ExchangeBlend(true);
}

}  // namespace Brivant::Graphics
