// The Gooch effect: surfaces shaded from a cool tone facing away from a light to a warm one facing it, with a
// highlight, the tones taken from the vertex colours (see its source for the shading). A legacy effect over the
// module's "Gooch" source.
#pragma once

#include <cstdint>

#include "effects/legacy_effect.h"

namespace Brivant::Graphics {

/// The parameters of the Gooch effect, by their index in its parameter list.
namespace GoochParameter {
inline constexpr int32_t kLightDirection = 0;  ///< Three floats, in the eye's frame.
inline constexpr int32_t kViewDirection = 1;   ///< The z of the view vector (0, 0, z).
inline constexpr int32_t kHighlightColor = 2;  ///< Three floats.
inline constexpr int32_t kDiffuseWarm = 3;     ///< How much of the vertex colour the warm tone takes.
inline constexpr int32_t kDiffuseCool = 4;
inline constexpr int32_t kShininess = 5;
}  // namespace GoochParameter

class GoochEffectInstance final : public Devices::EffectInstance {
public:
    using EffectInstance::EffectInstance;
    GoochEffectInstance(const GoochEffectInstance&) = default;

    /// Always: the tones keep the alpha of the vertex colours, which a translucent surface lowers. An opaque one
    /// blends with an alpha of 1, which leaves the target as an unblended draw would.
    bool IsTransparent(const Devices::ADrawContext* context = nullptr,
                       const Devices::Color* color = nullptr) const override;
    using EffectInstance::IsTransparent;
    Ref<Devices::EffectInstance> Clone() const override;
};

class GoochEffect final : public SingleLegacyEffect {
public:
    explicit GoochEffect(Devices::AVirtualDevice& device);

    Ref<Devices::EffectInstance> NewInstance() override { return NewLegacyInstance<GoochEffectInstance>(*this); }
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
};

Ref<Devices::IRenderEffect> MakeGoochEffect(Devices::AVirtualDevice& device);

}  // namespace Brivant::Graphics
