// The distance-field text effect: glyph quads that sample a font-map page, whose texels hold the host's distance
// transform of each glyph. A legacy effect over a source that the module does not carry: it is found only in a shader
// folder that names a plain folder holding "TextDT.fx". Without it the effect has no nested effect and makes no
// instances, and the text material draws nothing.
#pragma once

#include <cstdint>

#include "effects/legacy_effect.h"

namespace Brivant::Graphics {

/// The parameters of the text effect, by their index in its parameter list.
namespace TextDTParameter {
inline constexpr int32_t kTexture = 0;    ///< The font-map page.
inline constexpr int32_t kHighlight = 1;  ///< The glyphs are drawn highlighted.
}  // namespace TextDTParameter

class TextDTEffectInstance final : public Devices::EffectInstance {
public:
    using EffectInstance::EffectInstance;
};

class TextDTEffect final : public SingleLegacyEffect {
public:
    explicit TextDTEffect(Devices::AVirtualDevice& device);

    Ref<Devices::EffectInstance> NewInstance() override { return NewLegacyInstance<TextDTEffectInstance>(*this); }
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
    /// The instance's changes are moved to its nested data under the instance's lock, since the host's thread may
    /// write the instance while the draw thread updates it; any change, or a nested instance that changed, copies
    /// both parameters.
    void Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) override;
};

Ref<Devices::IRenderEffect> MakeTextDTEffect(Devices::AVirtualDevice& device);

}  // namespace Brivant::Graphics
