// The materials of the solid effect: colours per vertex, with an optional texture, or in integer logical coordinates.
// Each kind has its own effect object under its own name, and its own instance.
#pragma once

#include <qrn/strings.h>

#include <optional>

#include "effects/material.h"
#include "effects/vxsolid_effect.h"

namespace Brivant::Graphics {

/// Kind 22: plain polylines, dots, dashes, patterned lines and coloured triangles.
class VX_VertexColorVX : public VX_Material {
public:
    VX_VertexColorVX(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_VertexColorVX(driver, effectKey, MaterialKind::kVertexColor) {}

    void SetParameters() override;
    void Flush(VX_Buffers& set) override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kColor; }

protected:
    VX_VertexColorVX(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind);

    /// Null for a material without an instance.
    VXSolidEffectInstance* Solid() const;
    void ApplySolidFragmentState() const;
};

/// Kind 23: polytriangles with an optional texture, whose coordinates are the second texture set. The vertex carries
/// no first set: its depth, draw order included, is the position's.
class VX_VertexColorTextureVX final : public VX_VertexColorVX {
public:
    VX_VertexColorTextureVX(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_VertexColorVX(driver, effectKey, MaterialKind::kVertexColorTexture) {}

    void SetTexture(Devices::TextureInstance* texture) override;
    uint32_t RequiredVertexFlags() const override {
        return VertexFlag::kPosition | VertexFlag::kColor | VertexFlag::kTexCoord1;
    }
};

/// Kind 24: coloured triangles and dots given in the driver's integer logical coordinates.
class VX_VertexColorLogicalVX final : public VX_VertexColorVX {
public:
    VX_VertexColorLogicalVX(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_VertexColorVX(driver, effectKey, MaterialKind::kVertexColorLogical) {}

    void Flush(VX_Buffers& set) override;

private:
    /// The centre last written, so that an unchanged one is not written again.
    std::optional<LogicalMapping2D> m_writtenCenter;
};

}  // namespace Brivant::Graphics
