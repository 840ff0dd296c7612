// The glow effects of the 3D device, both legacy effects around a module source: line glow (`LineGlowEffect`), whose
// vertices carry only the address of a property record that describes their line, and point glow
// (`PointGlowEffect`), one instance of a quad a point.
//
// Line-glow vertex, one stream: position (three floats), the line's colour (a word, 0xAARRGGBB) and the record's
// address (a float: the first texel's column x 256 + its row).
// Point-glow streams: the quad's corners, position (three floats) and a corner code (two floats, each -1 or 1); and a
// point an instance: colour, glow colour (words) and the centre (three floats), which the vertex program adds to the
// corner.
#pragma once

#include <cstdint>

#include "effects/legacy_effect.h"

namespace Brivant::Graphics {

/// The line-glow effect's parameters, by their index.
namespace LineGlowParameter {
inline constexpr int32_t kTexStep = 0;  ///< The u step of one texel.
inline constexpr int32_t kPropertyTexture = 1;
inline constexpr int32_t kTextureSize = 2;  ///< Width and height in texels.
inline constexpr int32_t kAntiAlias = 3;
inline constexpr int32_t kFadingAlpha = 4;   ///< The glow's alpha at its outer edge.
inline constexpr int32_t kCapAlphaRate = 5;  ///< Scales the glow of the caps of lines without weight.
}  // namespace LineGlowParameter

/// The point-glow effect's parameters, by their index.
namespace PointGlowParameter {
inline constexpr int32_t kCenterWidth = 0;  ///< The core's radius, as a share of the quad's half size.
inline constexpr int32_t kAntiAlias = 1;
}  // namespace PointGlowParameter

class LineGlowEffectInstance final : public Devices::EffectInstance {
public:
    using EffectInstance::EffectInstance;
};

class PointGlowEffectInstance final : public Devices::EffectInstance {
public:
    using EffectInstance::EffectInstance;
};

class LineGlowEffect final : public SingleLegacyEffect {
public:
    /// Without the module's source the effect has no nested effect, publishes nothing and gives no instance.
    explicit LineGlowEffect(Devices::AVirtualDevice& device);

    Ref<Devices::EffectInstance> NewInstance() override { return NewLegacyInstance<LineGlowEffectInstance>(*this); }
    /// Built once from the nested effect's format: position, colour, address.
    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance,
                                                    const void* stages) override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;

private:
    Ref<Devices::VertexFormat> m_format;
};

class PointGlowEffect final : public SingleLegacyEffect {
public:
    explicit PointGlowEffect(Devices::AVirtualDevice& device);

    Ref<Devices::EffectInstance> NewInstance() override { return NewLegacyInstance<PointGlowEffectInstance>(*this); }
    /// Built once from the nested effect's format: the quad's stream, then the instances'.
    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance,
                                                    const void* stages) override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;

private:
    Ref<Devices::VertexFormat> m_format;
};

}  // namespace Brivant::Graphics
