// The materials that draw with the engine's stock effects, and the material of a translated host material: their
// effects, their kinds, the vertex components that each declares without asking its effect, and what each copies from
// the driver into its instance. The values are read when the material is asked, and written by the parameter-update
// protocol of the material base.
#pragma once

#include "effects/material.h"

namespace Brivant::Graphics {

/// Kinds 0 (colours per vertex) and 2 (one colour), through "Stock_Solid".
class VX_VertexMaterial : public VX_Material {
public:
    /// Variant 0 or 1; the kind is twice the variant.
    VX_VertexMaterial(MaterialDriver& driver, uint32_t variant);

    /// Kind 2 takes the instance's colour, the others the vertex colours with their alpha.
    void SetParameters() override;
    /// Kind 2 takes the driver's diffuse colour at the surface's opacity before every batch.
    void Flush(VX_Buffers& set) override;
    uint32_t RequiredVertexFlags() const override;

protected:
    struct KindTag {};
    VX_VertexMaterial(MaterialDriver& driver, uint32_t kind, KindTag);
};

/// Kind 1: colours per vertex with a texture, through "Stock_Solid".
class VX_VertexTextureMaterial final : public VX_VertexMaterial {
public:
    explicit VX_VertexTextureMaterial(MaterialDriver& driver);

    /// Takes the texture's alpha while the driver blends, and blends as a decal when its texture record says so.
    void SetTexture(Devices::TextureInstance* texture) override;

    uint32_t RequiredVertexFlags() const override {
        return VX_VertexMaterial::RequiredVertexFlags() | VertexFlag::kTexCoord0;
    }
};

/// Kind 3: lit surfaces through "Stock_BasicMaterial", reflecting fully.
class VX_BasicMaterial : public VX_Material {
public:
    explicit VX_BasicMaterial(MaterialDriver& driver) : VX_BasicMaterial(driver, MaterialKind::kBasic) {}

    /// The surface colours; with colours per vertex, the diffuse colour and the opacity come from the vertices.
    void SetParameters() override;
    /// Reflects the texture only when its record maps the environment.
    void SetTexture(Devices::TextureInstance* texture) override;
    uint32_t RequiredVertexFlags() const override;

protected:
    VX_BasicMaterial(MaterialDriver& driver, uint32_t kind);
};

/// Kind 4: lit and textured surfaces through "Stock_BasicMaterial".
class VX_BasicTextureMaterial final : public VX_BasicMaterial {
public:
    explicit VX_BasicTextureMaterial(MaterialDriver& driver) : VX_BasicMaterial(driver, MaterialKind::kBasicTexture) {}

    /// The texture as the base texture: its alpha counts while the driver blends, unless it is a decal.
    void SetTexture(Devices::TextureInstance* texture) override;

    uint32_t RequiredVertexFlags() const override {
        return VX_BasicMaterial::RequiredVertexFlags() | VertexFlag::kTexCoord0;
    }
};

/// Kind 10: stripes that show how smoothly a surface bends, through "Stock_Zebra".
class VX_ZebraMaterial final : public VX_Material {
public:
    explicit VX_ZebraMaterial(MaterialDriver& driver);

    void SetParameters() override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kNormal; }
};

/// Kind 28: a host material as the material library translated it. Only the material cache makes it.
class VX_SorvaneMaterial final : public VX_Material {
public:
    /// Takes a reference of its own on `instance`, which may be null.
    VX_SorvaneMaterial(MaterialDriver& driver, Ref<Devices::EffectInstance> instance)
        : VX_Material(driver, std::move(instance), MaterialKind::kAsset) {}

    bool IsAssetMaterial() const override { return true; }
    /// What the instance's effect required when the material was first prepared, with a second colour form read as
    /// colour and tangent frames carrying texture coordinates; 0 before, and without an instance or a format. Asking
    /// the effect makes its variants, and the draw thread chooses among them as it draws, so the effect is asked only
    /// once the thread has run what was queued; the translated instance's values, and so its format, do not change.
    uint32_t RequiredVertexFlags() const override { return EffectVertexFlags(); }
};

}  // namespace Brivant::Graphics
