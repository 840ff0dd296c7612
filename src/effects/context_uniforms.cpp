/*
 * Finds a variant's uniforms by their interned names and writes transparency and clip values at
 * the indices found. Two further functions read the draw context: one tests its clipping planes,
 * the other its rasterizer state.
 */
#include "effects/context_uniforms.h"

#include <qrn/virtual_device.h>

#include "effects/specialization_instance.h"

#include <algorithm>

namespace Brivant::Graphics {

const ContextUniformNames& ContextUniforms() {
    static const ContextUniformNames names;
    return names;
}

void BindListValues(const OitState& oit, Devices::ParameterSet& variantParameters, Devices::ParameterValues& to) {
    const ContextUniformNames& uniforms = ContextUniforms();
    to.AsInt(variantParameters.IndexOf(uniforms.fragmentBufferSize), static_cast<int32_t>(oit.fragmentBufferSize));
    to.AsInt(variantParameters.IndexOf(uniforms.frameFlag), static_cast<int32_t>(oit.frameFlag));
    to.AsInt(variantParameters.IndexOf(uniforms.listRowWidth), static_cast<int32_t>(oit.listRowWidth));
}

void BindClipRegion(Devices::TextureInstance* clip, Devices::ParameterSet& variantParameters,
                    Devices::ParameterValues& to) {
    const ContextUniformNames& uniforms = ContextUniforms();
    to.AsTexture(variantParameters.IndexOf(uniforms.clipTexture), clip);
    // With no clip, null is still written for texture and sampler, so the variant does not keep
    // those of an earlier draw.
    to.AsSampler(variantParameters.IndexOf(uniforms.clipSampler), clip ? clip->SamplerState() : nullptr);
    if (clip)
        clip->ClearChanged();
}

bool HasEnabledPlane(const Devices::ADrawContext& context) {
    const auto& planes = context.ClippingPlanes();
    if (!planes || planes->planes.empty())
        return false;
    const size_t count = std::min<size_t>(planes->planes.size(), 16);
    // Masks off bits that have no plane behind them: with 3 planes `firstCount` is 7, so an
    // enabled mask of 8 counts as no plane.
    const uint32_t firstCount = count == 16 ? 0xFFFFu : (1u << count) - 1;
    return (planes->enabledMask & firstCount) != 0;
}

bool Interpolates(const Devices::ADrawContext& context) {
    const QRN::Objects::Ref<Devices::ARasterizerState> state = context.VirtualDevice()->RasterizerState();
    return !state || state->smoothShading;
}

}  // namespace Brivant::Graphics
