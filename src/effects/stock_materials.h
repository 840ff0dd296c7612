// The materials that draw with the engine's stock effects, and the material of a translated host material. What they
// copy from the driver into their instances comes with the surface materials; here are their effects, their kinds
// and the vertex components that each declares without asking its effect.
#pragma once

#include "effects/material.h"

namespace Brivant::Graphics {

/// Kinds 0 (colours per vertex) and 2 (one colour), through "Stock_Solid".
class VX_VertexMaterial : public VX_Material {
public:
    /// Variant 0 or 1; the kind is twice the variant.
    VX_VertexMaterial(MaterialDriver& driver, uint32_t variant);

    uint32_t RequiredVertexFlags() const override;

protected:
    struct KindTag {};
    VX_VertexMaterial(MaterialDriver& driver, uint32_t kind, KindTag);
};

/// Kind 1: colours per vertex with a texture, through "Stock_Solid".
class VX_VertexTextureMaterial final : public VX_VertexMaterial {
public:
    explicit VX_VertexTextureMaterial(MaterialDriver& driver);

    uint32_t RequiredVertexFlags() const override {
        return VX_VertexMaterial::RequiredVertexFlags() | VertexFlag::kTexCoord0;
    }
};

/// Kind 3: lit surfaces through "Stock_BasicMaterial", reflecting fully.
class VX_BasicMaterial : public VX_Material {
public:
    explicit VX_BasicMaterial(MaterialDriver& driver) : VX_BasicMaterial(driver, MaterialKind::kBasic) {}

    uint32_t RequiredVertexFlags() const override;

protected:
    VX_BasicMaterial(MaterialDriver& driver, uint32_t kind);
};

/// Kind 4: lit and textured surfaces through "Stock_BasicMaterial".
class VX_BasicTextureMaterial final : public VX_BasicMaterial {
public:
    explicit VX_BasicTextureMaterial(MaterialDriver& driver) : VX_BasicMaterial(driver, MaterialKind::kBasicTexture) {}

    uint32_t RequiredVertexFlags() const override {
        return VX_BasicMaterial::RequiredVertexFlags() | VertexFlag::kTexCoord0;
    }
};

/// Kind 10: stripes that show how smoothly a surface bends, through "Stock_Zebra".
class VX_ZebraMaterial final : public VX_Material {
public:
    explicit VX_ZebraMaterial(MaterialDriver& driver);

    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kNormal; }
};

/// Kind 28: a host material as the material library translated it. Only the material cache makes it.
class VX_SorvaneMaterial final : public VX_Material {
public:
    /// Takes a reference of its own on `instance`, which may be null.
    VX_SorvaneMaterial(MaterialDriver& driver, Ref<Devices::EffectInstance> instance)
        : VX_Material(driver, std::move(instance), MaterialKind::kAsset) {}

    bool IsAssetMaterial() const override { return true; }
    /// What the instance's effect requires, with a second colour form read as colour and tangent frames carrying
    /// texture coordinates; 0 without an instance or a format.
    uint32_t RequiredVertexFlags() const override;
};

}  // namespace Brivant::Graphics
