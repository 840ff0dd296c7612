// The materials of the 3D device's smooth lines: textured smooth lines (kind 15), instanced smooth thin lines (kind 16)
// and wide lines (kind 17). Each makes its own batch, whose point records or endpoint pairs it uploads as a data
// texture before each draw, and hands the batch's per-pixel transparency state (and, for the instanced lines, the
// logical-coordinate transform) to its instance.
//
// What a flush does to the batch itself is defined beside the batches; here is what the materials write into their
// instances.
#pragma once

#include <optional>

#include "effects/instanced_line_effects.h"
#include "effects/material.h"

namespace Brivant::Graphics {

/// What the three materials share.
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
    BatchBlending m_blending;
};

/// Kind 15: smooth thin lines, dash runs, translucent dots and translucent triangles as corner records, whose ends lie
/// in the batch's vertex texture. A batch that is not in vertex-texture mode draws its vertices as they are, solid.
class VX_LineAAMaterial final : public VX_InstancedLineMaterial {
public:
    VX_LineAAMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    void Flush(VX_Buffers& set) override;
    std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool vertexTextureMode,
                                             uint32_t capacity) override;
    /// A texture that colours the lines; none draws them in their own colours.
    void SetSecondTexture(Devices::TextureInstance* texture) override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kColor; }

private:
    /// Smoothing, and with it the endpoint pairs' texture and its conversion factors (1 / width, 1 / texels); without
    /// smoothing the texture's parameters stay as they were. Then the fragment state.
    void WriteTexturedDrawParameters(Devices::TextureInstance* pairs, bool lineAA);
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
