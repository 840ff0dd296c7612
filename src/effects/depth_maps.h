// The depth effect: what a light sees, for its shadow map. It writes each pixel's clip-space depth into every channel
// of a float target: z for a distant light's orthographic map, w (the distance along the line of sight) for a point or
// spot light's perspective one. A legacy effect over the module's "Depth" source.
#pragma once

#include <cstdint>

#include "effects/legacy_effect.h"

namespace Brivant::Graphics {

namespace DepthParameter {
/// 0 writes z, 1 writes w.
inline constexpr int32_t kSkipW = 0;
}  // namespace DepthParameter

class DepthEffectInstance final : public Devices::EffectInstance {
public:
    using EffectInstance::EffectInstance;
};

class DepthEffect final : public SingleLegacyEffect {
public:
    explicit DepthEffect(Devices::AVirtualDevice& device);

    Ref<Devices::EffectInstance> NewInstance() override { return NewLegacyInstance<DepthEffectInstance>(*this); }
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
};

Ref<Devices::IRenderEffect> MakeDepthEffect(Devices::AVirtualDevice& device);

}  // namespace Brivant::Graphics
