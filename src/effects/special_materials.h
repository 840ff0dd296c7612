// The materials of the 3D device's shadow passes: depths into a shadow map (kind 11), and the shadows that a set of
// finished maps casts on lit geometry (kind 12). What each copies from the driver is read when it is asked, and written
// by the parameter-update protocol of the material base.
#pragma once

#include "effects/material.h"

namespace Brivant::Graphics {

/// Kind 11: the depth of each pixel as the light's camera sees it, z for an orthographic camera and w for a
/// perspective one.
class VX_DepthMaterial final : public VX_Material {
public:
    VX_DepthMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    void SetParameters() override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition; }
};

/// Kind 12: black at the shadow's opacity, blended over what the lit pass drew.
class VX_ShadowMaterial final : public VX_Material {
public:
    /// `advancedMaterials` filters each lookup over 2 x 2 texels.
    VX_ShadowMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey, bool advancedMaterials);

    /// The model matrices, then the driver's shadow-map set; the blend is left on, also without maps.
    void SetParameters() override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kNormal; }
};

}  // namespace Brivant::Graphics
