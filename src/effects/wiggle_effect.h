// The wiggle preview line (kind 20): polylines with a hand-drawn look, on Direct3D 11. A geometry stage widens every
// segment into a band, in which the pixel program keeps a line displaced by a wave; the wave's phase and frequency
// come from two words that the writer puts in each vertex: the distance along the polyline so far and the draw-order
// depth. The layout and key are those of every preview line effect.
#pragma once

#include <qrn/effects.h>
#include <qrn/vertex_format.h>

#include <cstdint>
#include <string>

#include "effects/material.h"
#include "effects/preview_line_effect.h"
#include "effects/specialization_instance.h"

namespace Brivant::Graphics {

namespace WiggleParameter {
inline constexpr int32_t kWidth = 0;  ///< Half the band's width, in the units of the positions.
inline constexpr int32_t kClipTexture = 1;
}  // namespace WiggleParameter

/// The band's half width, whatever the host's line weight.
inline constexpr float kWiggleWidth = 5.0f;

class LineFWiggleEffectInstance final : public VX_SpecializationInstance {
public:
    LineFWiggleEffectInstance(Devices::IRenderEffect& effect, uint32_t id)
        : VX_SpecializationInstance(effect, id, WiggleParameter::kClipTexture) {}
};

/// Its vertex's pair of floats holds the two noise words.
class LineFWiggleEffect final : public PreviewLineEffect {
public:
    /// `source` is the module's "fwiggle" text, with the per-pixel transparency pieces.
    LineFWiggleEffect(Devices::AVirtualDevice& device, std::string source);

    Ref<Devices::EffectInstance> NewInstance() override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
    void BindSpecializedParameters(void* reserved, Devices::ASpecializationEffectInstance& source,
                                   Devices::EffectInstance& variant, bool force) override;

protected:
    /// The required format's own first field.
    Devices::VertexField PositionField(const Devices::VertexFormat& required) const override {
        return required.Fields().front();
    }
};

/// Kind 20. Its batch is a plain line list of wiggle vertices in the effect's own layout.
class VX_LineFWiggleMaterial final : public VX_PreviewLineMaterial {
public:
    VX_LineFWiggleMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    void SetParameters() override;
    void Flush(VX_Buffers& set) override;

private:
    LineFWiggleEffectInstance* Wiggle() const;
};

}  // namespace Brivant::Graphics
