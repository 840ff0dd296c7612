// The materials of the 3D device's special passes: depths into a shadow map (kind 11), the shadows that a set of
// finished maps casts on lit geometry (kind 12), the merge of a layer drawn earlier into the picture (kind 19) and
// distance-field text (kind 25).
// What each copies from the driver is read when it is asked, and written by the parameter-update protocol of the
// material base.
#pragma once

#include <array>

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
    /// The shadow is black at its opacity: weighted by its alpha it darkens the colour as before and leaves a covered
    /// pixel covered, which a target's alpha, as the incremental layer's, must keep.
    void Flush(VX_Buffers& set) override;
    void ApplyDrawState() override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kNormal; }

private:
    BatchBlending m_weighting{BatchBlending::Flag::kWeighted};
};

/// Kind 19: a colour buffer and a buffer of depths merged into the bound target by one screen quad. Its values come
/// from the setters, called before each quad; a new material holds the blend colour (1, 0, 0, 0) and the opacity 0.5.
class VX_DepthMergeMaterial final : public VX_Material {
public:
    explicit VX_DepthMergeMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    /// All together; any may be null, and then nothing is sampled from it. `depthAfterClear` holds the depths of what
    /// was drawn after a clear of the layer's depth.
    void SetBuffers(Devices::TextureInstance* color, Devices::TextureInstance* depth,
                    Devices::TextureInstance* depthAfterClear);
    void SetBlendColor(const std::array<float, 4>& color);
    void SetOpacity(float opacity);

    /// Blending stays on after the batch.
    void Flush(VX_Buffers& set) override;
    uint32_t RequiredVertexFlags() const override {
        return VertexFlag::kPosition | VertexFlag::kColor | VertexFlag::kTexCoord0;
    }
};

/// Kind 25: glyph quads over a font-map page, in the colours of their vertices. The page is the driver's current
/// texture when the batch is begun; highlighted text is the driver's to say.
class VX_TextDTMaterial final : public VX_Material {
public:
    explicit VX_TextDTMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    void SetTexture(Devices::TextureInstance* texture) override;
    void SetParameters() override;
    /// A glyph's outline is blended over the pixel it crosses, whatever the rendition's transparency; the blending is
    /// put back after the batch.
    void Flush(VX_Buffers& set) override;
    void ApplyDrawState() override;

private:
    BatchBlending m_blending;
};

}  // namespace Brivant::Graphics
