// The effects of the 3D device's smooth lines: instanced smooth thin lines (`LineInstanceAAEffect`), wide lines
// (`LineWeightEffect`) and textured smooth lines (`LineAAEffect`). For the first two each segment is one instance of
// a four-vertex quad; the vertex program reads the segment's two points from the point texture by the index in its
// instance word, and stretches the quad between them on screen. The textured lines draw four corner records a
// segment, which name their end's position in the vertex texture. One source per effect is compiled into a variant
// per key; bit k of the key defines macro k of the list below (the wide lines add `TRANSPARENT_POLYLINE` as bit 14).
// The three share their first ten parameters and their macros; the textured lines have no logical-coordinate
// parameters.
#pragma once

#include <qrn/effects.h>

#include <array>
#include <cstdint>
#include <string>

#include "effects/keyed_effect.h"
#include "effects/specialization_instance.h"

namespace Brivant::Graphics {

/// The parameters of both instanced line effects, by their index in the parameter list.
namespace InstancedLineParameter {
inline constexpr int32_t kOpacity = 0;
inline constexpr int32_t kTexture = 1;
inline constexpr int32_t kTextureAlphaFlag = 2;
inline constexpr int32_t kTextureBlendMode = 3;  ///< 1 decal, anything else modulation.
inline constexpr int32_t kColorAlphaFlag = 4;    ///< The colours carry alpha: the instance counts as transparent.
inline constexpr int32_t kUseDrawOrderZ = 5;
inline constexpr int32_t kVertexTexture = 6;            ///< The point texture.
inline constexpr int32_t kVertexTextureConversion = 7;  ///< Two floats: 1 / width, 1 / height.
inline constexpr int32_t kLineAAEnabled = 8;
inline constexpr int32_t kClipTexture = 9;
inline constexpr int32_t kLogicalCenter = 10;  ///< Two ints. Not of the textured lines.
inline constexpr int32_t kLogicalMatrix = 11;
inline constexpr int32_t kCount = 12;
inline constexpr int32_t kTexturedCount = 10;  ///< The textured lines' parameters end before the logical ones.
}  // namespace InstancedLineParameter

/// Bits of the instanced line effects' keys.
namespace InstancedLineKey {
inline constexpr uint64_t kTexture = 1u << 0;
inline constexpr uint64_t kNoColorInterpolation = 1u << 1;
inline constexpr uint64_t kWeightedAverage = 1u << 2;
inline constexpr uint64_t kDepthPeelingInit = 1u << 3;
inline constexpr uint64_t kDepthPeelingPeel = 1u << 4;
inline constexpr uint64_t kDrawOrderZ = 1u << 5;
inline constexpr uint64_t kClipping = 1u << 6;
inline constexpr uint64_t kLineAA = 1u << 8;
inline constexpr uint64_t kLinkedListOit = 1u << 10;
inline constexpr uint64_t kLinkedListTransparent = 1u << 11;
inline constexpr uint64_t kUseClipRegion = 1u << 12;
inline constexpr uint64_t kDrawClipRegion = 1u << 13;
inline constexpr uint64_t kTransparentPolyline = 1u << 14;  ///< Wide lines only.
/// The smooth thin lines' key before any draw: without per-pixel transparency, and with it.
inline constexpr uint64_t kFixedPlain = kNoColorInterpolation | kLineAA;
inline constexpr uint64_t kFixedTransparent = kFixedPlain | kLinkedListOit | kLinkedListTransparent;
}  // namespace InstancedLineKey
static_assert(InstancedLineKey::kFixedPlain == 258 && InstancedLineKey::kFixedTransparent == 3330);

class InstancedLineEffectInstance : public VX_SpecializationInstance {
public:
    /// `wide` for an instance of the wide lines' effect, whose transparency rule differs.
    InstancedLineEffectInstance(Devices::IRenderEffect& effect, uint32_t id, bool wide)
        : VX_SpecializationInstance(effect, id, InstancedLineParameter::kClipTexture), m_wide(wide) {}
    InstancedLineEffectInstance(const InstancedLineEffectInstance&) = default;

    /// Set by the wide lines' material for a batch of polylines of three or more points.
    bool TransparentPolyline() const { return m_transparentPolyline; }
    void TransparentPolyline(bool on);
    bool IsWide() const { return m_wide; }

    /// `InstancedLineEffect::ComputeTransparency`, whatever the context and colour.
    bool IsTransparent(const Devices::ADrawContext* context = nullptr,
                       const Devices::Color* color = nullptr) const override;
    using EffectInstance::IsTransparent;
    Ref<Devices::EffectInstance> Clone() const override;

private:
    bool m_wide = false;
    bool m_transparentPolyline = false;
};

/// What the three effects share: their parameters, their records and the binding of a variant.
class InstancedLineEffect : public ContextKeyedEffect<InstancedLineEffectInstance> {
public:
    enum class Member : uint8_t { Smooth, Wide, Textured };
    /// The fixed part of an effect of the family.
    struct Form {
        const char* technique;  ///< Of the Direct3D 12 stage records.
        uint32_t macroCount;
        Member member;
        bool Wide() const { return member == Member::Wide; }
    };

    /// `source` is the module's text for the device's API, with the per-pixel transparency pieces; empty when there
    /// is none, and then no variant compiles.
    InstancedLineEffect(Devices::AVirtualDevice& device, std::string source, Form form);

    uint64_t ComputeSpecializationKey(InstancedLineEffectInstance& instance,
                                      const Devices::ADrawContext* context) const;
    /// Smoothed lines are translucent; so are faded ones, and those whose texture or colours carry alpha. With the
    /// per-pixel lists a wide line is as the engine marked it.
    static bool ComputeTransparency(const InstancedLineEffectInstance& instance);
    uint64_t KeyOf(InstancedLineEffectInstance& instance, const Devices::ADrawContext* context) const override {
        return ComputeSpecializationKey(instance, context);
    }

    Ref<Devices::EffectInstance> NewInstance() override;
    void BindSpecializedParameters(void* reserved, Devices::ASpecializationEffectInstance& source,
                                   Devices::EffectInstance& variant, bool force) override;

protected:
    const std::string& Source() const { return m_source; }

private:
    void CreateParameters();
    bool IsDirect3D12() const;

    std::string m_source;  ///< The engine's records point into it.
    std::array<Devices::ShaderSource, 2> m_records;
    Form m_form;
};

/// Textured smooth lines, dots and translucent triangles: corner records of position, colour and the corner's code.
class LineAAEffect final : public InstancedLineEffect {
public:
    LineAAEffect(Devices::AVirtualDevice& device, std::string source);
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
};

/// Smooth thin lines: one 32-bit segment word an instance.
class LineInstanceAAEffect final : public InstancedLineEffect {
public:
    LineInstanceAAEffect(Devices::AVirtualDevice& device, std::string source);
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
};

/// Wide lines: a style word and a width an instance.
class LineWeightEffect final : public InstancedLineEffect {
public:
    LineWeightEffect(Devices::AVirtualDevice& device, std::string source);
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
};

}  // namespace Brivant::Graphics
