// The materials of shaded surfaces that draw through the module's Phong effect (kinds 5 to 8, with and without a
// texture and colours per vertex) and its Gooch effect (kind 9). What each copies from the driver is read when it is
// asked, and written by the parameter-update protocol of the material base.
#pragma once

#include "effects/material.h"

namespace Brivant::Graphics {

/// Kind 5: the driver's surface colours, shininess and opacity.
class VX_PhongMaterial : public VX_Material {
public:
    /// `effectKey` names the kind's effect in the engine's cache; a new Phong effect is made when it holds none.
    VX_PhongMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_PhongMaterial(driver, effectKey, MaterialKind::kPhong) {}

    void SetParameters() override;
    /// Whether the depth goes into the second target follows the driver's depth-write flag.
    void Flush(VX_Buffers& set) override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kNormal; }

protected:
    VX_PhongMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind);
};

/// Kind 6: as kind 5, with the texture as the mesh texture.
class VX_PhongTextureMaterial final : public VX_PhongMaterial {
public:
    VX_PhongTextureMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_PhongMaterial(driver, effectKey, MaterialKind::kPhongTexture) {}

    void SetTexture(Devices::TextureInstance* texture) override;
    uint32_t RequiredVertexFlags() const override {
        return VX_PhongMaterial::RequiredVertexFlags() | VertexFlag::kTexCoord0;
    }
};

/// Kind 7: the diffuse colour and the opacity from the vertices, the rest from the driver.
class VX_PhongMaterialPVC : public VX_Material {
public:
    VX_PhongMaterialPVC(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_PhongMaterialPVC(driver, effectKey, MaterialKind::kPhongColor) {}

    void SetParameters() override;
    void Flush(VX_Buffers& set) override;
    uint32_t RequiredVertexFlags() const override {
        return VertexFlag::kPosition | VertexFlag::kNormal | VertexFlag::kColor;
    }

protected:
    VX_PhongMaterialPVC(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind);
};

/// Kind 8: as kind 7, with the texture as the mesh texture.
class VX_PhongTextureMaterialPVC final : public VX_PhongMaterialPVC {
public:
    VX_PhongTextureMaterialPVC(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_PhongMaterialPVC(driver, effectKey, MaterialKind::kPhongColorTexture) {}

    void SetTexture(Devices::TextureInstance* texture) override;
    uint32_t RequiredVertexFlags() const override {
        return VX_PhongMaterialPVC::RequiredVertexFlags() | VertexFlag::kTexCoord0;
    }
};

/// Kind 9: Gooch shading, its tones from the driver and its highlight from the surface's specular colour and gloss.
class VX_GoochMaterial final : public VX_Material {
public:
    VX_GoochMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    void SetParameters() override;
    uint32_t RequiredVertexFlags() const override {
        return VertexFlag::kPosition | VertexFlag::kNormal | VertexFlag::kColor;
    }
};

}  // namespace Brivant::Graphics
