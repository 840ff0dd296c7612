// The solid effect: plain lines, dots, dashes and triangles with one colour or a colour per vertex, optionally
// textured, optionally in integer logical coordinates, with draw-order depth, clipping planes and per-pixel
// transparency. One source, compiled into a variant per key; bit k of the key defines macro k of `kSolidMacros`.
#pragma once

#include <qrn/effects.h>

#include <array>
#include <cstdint>
#include <string>

#include "effects/keyed_effect.h"
#include "effects/specialization_instance.h"

namespace Brivant::Graphics {

/// The parameters of the solid effect, by their index in its parameter list.
namespace SolidParameter {
inline constexpr int32_t kColor = 0;  ///< Three floats, used when the colour source is `kColorParameter`.
inline constexpr int32_t kOpacity = 1;
inline constexpr int32_t kColorSource = 2;
inline constexpr int32_t kVertexColorAlphaFlag = 3;  ///< The vertex colours' alpha multiplies the opacity.
inline constexpr int32_t kTexture = 4;
inline constexpr int32_t kTextureAlphaFlag = 5;
inline constexpr int32_t kTextureBlendMode = 6;  ///< 1 decal, anything else modulation.
inline constexpr int32_t kClipTexture = 7;
inline constexpr int32_t kUseDrawOrderZ = 8;
inline constexpr int32_t kLogicalCenter = 9;
inline constexpr int32_t kLogicalMatrix = 10;
inline constexpr int32_t kLogicalXForm = 11;
inline constexpr int32_t kSwapTextureRB = 12;
inline constexpr int32_t kCount = 13;
}  // namespace SolidParameter

/// Where the solid effect takes its colour from.
enum class SolidColorSource : int32_t { Parameter = 0, ExtraColor = 1, VertexColors = 2 };

/// Bits of the solid effect's specialization key.
namespace SolidKey {
inline constexpr uint64_t kNoColorInterpolation = 0x1;
inline constexpr uint64_t kVertexColors = 0x2;
inline constexpr uint64_t kTexture = 0x4;
inline constexpr uint64_t kVertexColorsAlpha = 0x8;
inline constexpr uint64_t kExtraColor = 0x10;
inline constexpr uint64_t kClipping = 0x20;
inline constexpr uint64_t kLinkedListOit = 0x40;
inline constexpr uint64_t kLinkedListTransparent = 0x80;
inline constexpr uint64_t kUseClipRegion = 0x100;
inline constexpr uint64_t kDrawClipRegion = 0x200;
inline constexpr uint64_t kDrawOrderZ = 0x400;
inline constexpr uint64_t kLogicalXForm = 0x800;
}  // namespace SolidKey

class VXSolidEffectInstance final : public VX_SpecializationInstance {
public:
    VXSolidEffectInstance(Devices::IRenderEffect& effect, uint32_t id)
        : VX_SpecializationInstance(effect, id, SolidParameter::kClipTexture) {}
    VXSolidEffectInstance(const VXSolidEffectInstance&) = default;

    bool IsTransparent(const Devices::ADrawContext* context = nullptr,
                       const Devices::Color* color = nullptr) const override;
    using EffectInstance::IsTransparent;
    Ref<Devices::EffectInstance> Clone() const override;
};

class VXSolidEffect final : public ContextKeyedEffect<VXSolidEffectInstance> {
public:
    /// `source` is the module's "vxsolid" text for the device's API, with the per-pixel transparency pieces; empty when
    /// there is none, and then no variant compiles.
    VXSolidEffect(Devices::AVirtualDevice& device, std::string source);

    /// Only the low 32 bits reach the engine.
    static uint64_t ComputeSpecializationKey(VXSolidEffectInstance& instance, const Devices::ADrawContext* context);

    uint64_t KeyOf(VXSolidEffectInstance& instance, const Devices::ADrawContext* context) const override {
        return ComputeSpecializationKey(instance, context);
    }
    Ref<Devices::EffectInstance> NewInstance() override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
    void BindSpecializedParameters(void* reserved, Devices::ASpecializationEffectInstance& source,
                                   Devices::EffectInstance& variant, bool force) override;

private:
    void CreateParameters();

    std::string m_source;  ///< The engine's records point into it.
    std::array<Devices::ShaderSource, 2> m_records;
};

}  // namespace Brivant::Graphics
