/*
 * Describes the depth shader's source and wraps it in a legacy effect with one float parameter;
 * cloning builds a new effect on the given device.
 */
#include "effects/depth_maps.h"

#include "effects/shader_macros.h"

namespace Brivant::Graphics {
namespace {

EffectSourceDesc DepthSource() {
    // Without a current global core the effect is still described, just without a Normal variant.
    const VX_Global_Core* global = VX_Global_Core::Current();
    // The "*" keeps the Normal variant's key away: a depth looks the same either way.
    return {.macros = new BasicShaderMacros,
            .resourceName = L"*Depth",
            .entryPoints = {"DepthVS", "", "", "", "DepthPS"},
            .hasNormalVariant = global && global->GetDeviceKind() == DeviceKind::Direct3D12};
}

}  // namespace

// The place of `skipW` in this list is its index, `DepthParameter::kSkipW`.
DepthEffect::DepthEffect(Devices::AVirtualDevice& device)
    : SingleLegacyEffect(device, DepthSource(), {LegacyParameter(L"skipW", Devices::EParameterType::Float)}) {
    m_formatOfInstance = true;
}

Ref<Devices::IRenderEffect> DepthEffect::Clone(Devices::AVirtualDevice& device) {
    return MakeDepthEffect(device);
}

Ref<Devices::IRenderEffect> MakeDepthEffect(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new DepthEffect(device));
}

}  // namespace Brivant::Graphics
