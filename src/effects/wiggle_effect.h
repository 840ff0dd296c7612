// The wiggle preview line (kind 20): polylines with a hand-drawn look, on Direct3D 11. A geometry stage widens every
// segment into a band, in which the pixel program keeps a line displaced by a wave; the wave's phase and frequency
// come from two words that the writer puts in each vertex: the distance along the polyline so far and the draw-order
// depth. The key follows from the per-pixel transparency state alone: bit 0 "LINKED_LIST_OIT_ENABLE", bit 1
// "USE_CLIP_REGION", bit 2 "DRAW_CLIP_REGION".
#pragma once

#include <qrn/effects.h>
#include <qrn/vertex_format.h>

#include <cstdint>
#include <string>

#include "effects/material.h"
#include "effects/specialization_instance.h"

namespace Brivant::Graphics {

namespace WiggleParameter {
inline constexpr int32_t kWidth = 0;  ///< Half the band's width, in the units of the positions.
inline constexpr int32_t kClipTexture = 1;
}  // namespace WiggleParameter

namespace WiggleKey {
inline constexpr uint64_t kLinkedListOit = 1;
inline constexpr uint64_t kUseClipRegion = 2;
inline constexpr uint64_t kDrawClipRegion = 4;
}  // namespace WiggleKey

/// The band's half width, whatever the host's line weight.
inline constexpr float kWiggleWidth = 5.0f;

class LineFWiggleEffectInstance final : public VX_SpecializationInstance {
public:
    LineFWiggleEffectInstance(Devices::IRenderEffect& effect, uint32_t id)
        : VX_SpecializationInstance(effect, id, WiggleParameter::kClipTexture) {}
};

class LineFWiggleEffect final : public Devices::ASpecializationEffect {
public:
    /// `source` is the module's "fwiggle" text, with the per-pixel transparency pieces; empty off Direct3D 11, and
    /// then no variant compiles.
    LineFWiggleEffect(Devices::AVirtualDevice& device, std::string source);

    static uint64_t ComputeSpecializationKey(LineFWiggleEffectInstance& instance);

    /// The effect's own layout, 24 bytes: position, the packed colour at word 3, the two noise words at word 4.
    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance, const void*) override;
    Ref<Devices::EffectInstance> NewInstance() override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
    void Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) override;
    void BindSpecializedParameters(void* reserved, Devices::ASpecializationEffectInstance& source,
                                   Devices::EffectInstance& variant, bool force) override;

private:
    std::string m_source;  ///< The engine's table points into it.
    Ref<Devices::VertexFormat> m_format;
};

/// Kind 20. Its batch is a plain line list of wiggle vertices in the effect's own layout.
class VX_LineFWiggleMaterial final : public VX_Material {
public:
    VX_LineFWiggleMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    void SetParameters() override;
    void Flush(VX_Buffers& set) override;
    void QueryVertexFlags(const Devices::VertexFormat& format) override;
    uint32_t RequiredVertexFlags() const override { return kFlags; }
    std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool flag,
                                             uint32_t capacity) override;

private:
    /// Position, colour and one texture-coordinate set.
    static constexpr uint32_t kFlags = VertexFlag::kPosition | VertexFlag::kColor | VertexFlag::kTexCoord0;
    static_assert(kFlags == 0x10081);

    LineFWiggleEffectInstance* Wiggle() const;
};

}  // namespace Brivant::Graphics
