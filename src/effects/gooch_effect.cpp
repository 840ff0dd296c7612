/*
 * Wraps the Gooch source as a legacy effect whose instances always report themselves transparent.
 * The constructor passes the base a source description and the parameter list. Cloning the effect
 * goes through the factory and constructs a new one on the given device, while cloning an instance
 * copies that instance.
 */
#include "effects/gooch_effect.h"

#include "effects/shader_macros.h"

namespace Brivant::Graphics {
namespace {

EffectSourceDesc GoochSource() {
    const VX_Global_Core* global = VX_Global_Core::Current();
    const bool direct3D12 = global && global->GetDeviceKind() == DeviceKind::Direct3D12;
    // The resource name is the same for each device kind; only the effect key depends on it, and a
    // missing process-wide state counts as not Direct3D 12.
    return {.macros = new BasicShaderMacros,
            .resourceName = L"Gooch",
            .effectKey = direct3D12 ? L"GoochEffect" : L"",
            .entryPoints = {"GoochVS", "", "", "", "GoochPS"},
            .hasNormalVariant = true};
}

}  // namespace

bool GoochEffectInstance::IsTransparent(const Devices::ADrawContext*, const Devices::Color*) const {
    return true;
}

Ref<Devices::EffectInstance> GoochEffectInstance::Clone() const {
    return Ref<Devices::EffectInstance>(new GoochEffectInstance(*this));
}

// The order must match the indices in GoochParameter: LightDirection is 0, Shininess is 5.
// ViewDirection is a single float because only its z is passed.
GoochEffect::GoochEffect(Devices::AVirtualDevice& device)
    : SingleLegacyEffect(device, GoochSource(),
                         {LegacyParameter(L"LightDirection", Devices::EParameterType::Float3),
                          LegacyParameter(L"ViewDirection", Devices::EParameterType::Float),
                          LegacyParameter(L"HighlightColor", Devices::EParameterType::Color),
                          LegacyParameter(L"DiffuseWarm", Devices::EParameterType::Float),
                          LegacyParameter(L"DiffuseCool", Devices::EParameterType::Float),
                          LegacyParameter(L"Shininess", Devices::EParameterType::Float)}) {}

Ref<Devices::IRenderEffect> GoochEffect::Clone(Devices::AVirtualDevice& device) {
    return MakeGoochEffect(device);
}

Ref<Devices::IRenderEffect> MakeGoochEffect(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new GoochEffect(device));
}

}  // namespace Brivant::Graphics
