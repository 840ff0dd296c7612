// The materials of the 3D device's instanced lines: smooth thin lines (kind 16) and wide lines (kind 17). Each makes
// its own batch, whose point records it uploads as the point texture before each draw, and hands the batch's
// logical-coordinate transform and per-pixel transparency state to its instance.
//
// What a flush does to the batch itself is defined beside the batches; here is what the materials write into their
// instances.
#pragma once

#include <optional>

#include "effects/instanced_line_effects.h"
#include "effects/material.h"

namespace Brivant::Graphics {

/// What the two materials share.
class VX_InstancedLineMaterial : public VX_Material {
public:
    /// Saves the shared blend flag and switches blending on for the batch, since the smooth edge must blend over
    /// what lies below; `ApplyDrawState` puts the flag back.
    void ApplyDrawState() override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition; }

    /// Null for a material without an instance.
    InstancedLineEffectInstance* Line() const;

protected:
    VX_InstancedLineMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind);

    /// The point texture and its conversion factors, the logical-coordinate transform (the centre only when it
    /// changed) and the fragment state, after `lineAA` when it is given.
    void WriteDrawParameters(Devices::TextureInstance* points, std::optional<bool> lineAA,
                             std::optional<bool> transparentPolyline);
    /// Called by the flush when the batch is about to draw.
    void EnableBlending();

private:
    static Ref<Devices::IRenderEffect> MakeEffect(Devices::AVirtualDevice& device, uint32_t kind);

    std::optional<LogicalMapping2D> m_writtenCenter;
    std::optional<bool> m_savedBlend;
};

/// Kind 16: smooth thin lines and smooth dash runs, one segment word an instance.
class VX_LineInstanceAAMaterial final : public VX_InstancedLineMaterial {
public:
    VX_LineInstanceAAMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    void Flush(VX_Buffers& set) override;
    std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool flag,
                                             uint32_t capacity) override;
};

/// Kind 17: lines of a weight of 2 pixels or more, a style word and a width an instance.
class VX_LWLineMaterial final : public VX_InstancedLineMaterial {
public:
    VX_LWLineMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    void Flush(VX_Buffers& set) override;
    std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool flag,
                                             uint32_t capacity) override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kTexCoord0; }
};

}  // namespace Brivant::Graphics
