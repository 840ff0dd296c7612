// The textured-edge preview line (kind 21): polylines drawn as strokes of a brush, on Direct3D 11. A geometry stage
// widens each segment into a band "Width" units either side (three more for a wide line) and lays one of two stroke
// images over it: across the band from its left edge to its right, along it over the whole polyline. Texels that are
// white are left out; the others take the line's colour with an opacity of 1 less their red.
//
// The vertex's pair of floats holds the point's index along the polyline and its point count, negative for a wide
// line, which chooses the wide stroke. The layout and key are those of every preview line effect.
#pragma once

#include <qrn/effects.h>
#include <qrn/resources.h>
#include <qrn/vertex_format.h>

#include <cstdint>
#include <string>

#include "effects/material.h"
#include "effects/preview_line_effect.h"
#include "effects/specialization_instance.h"

namespace Brivant::Graphics {

namespace TexturedEdgeParameter {
inline constexpr int32_t kWidth = 0;            ///< Half the band's width, in the units of the positions.
inline constexpr int32_t kOnePixelTexture = 1;  ///< The stroke of thin lines.
inline constexpr int32_t kWidthTexture = 2;     ///< The stroke of wide lines.
inline constexpr int32_t kClipTexture = 3;
}  // namespace TexturedEdgeParameter

/// The band's half width, whatever the host's line weight; a wide line's band is `kTexturedEdgeWideExtra` wider on
/// each side.
inline constexpr float kTexturedEdgeWidth = 5.0f;
inline constexpr float kTexturedEdgeWideExtra = 3.0f;
/// Units: a segment shorter than this in x and y draws no band, and a neighbour nearer than this is none, as the
/// effect's geometry stage tells them.
inline constexpr double kTexturedEdgeDegenerate = 0.001;

/// The module's stroke images, 8-bit RGBA: the thin stroke 800 x 10, the wide one 1058 x 42.
inline constexpr const wchar_t* kStrokeDefaultImage = L"strokeDefault";
inline constexpr const wchar_t* kStrokeWidthImage = L"strokeWidth";

class TexturedEdgeEffectInstance final : public VX_SpecializationInstance {
public:
    TexturedEdgeEffectInstance(Devices::IRenderEffect& effect, uint32_t id)
        : VX_SpecializationInstance(effect, id, TexturedEdgeParameter::kClipTexture) {}
};

class TexturedEdgeEffect final : public PreviewLineEffect {
public:
    /// `source` is the module's "texturededge" text, with the per-pixel transparency pieces.
    TexturedEdgeEffect(Devices::AVirtualDevice& device, std::string source);

    Ref<Devices::EffectInstance> NewInstance() override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
    /// "Width", the two strokes and their one sampler, then the list variant's uniforms.
    void BindSpecializedParameters(void* reserved, Devices::ASpecializationEffectInstance& source,
                                   Devices::EffectInstance& variant, bool force) override;

protected:
    /// Three floats at word 0.
    Devices::VertexField PositionField(const Devices::VertexFormat& required) const override;
};

/// Kind 21. Owns the two stroke textures, made once with the material; its batch is a list of lines with adjacency,
/// drawn with blending on.
class VX_TexturedEdgeMaterial final : public VX_PreviewLineMaterial {
public:
    VX_TexturedEdgeMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    /// Loads the two stroke images into textures that share one sampler. Does nothing without the engine device; a
    /// stroke whose image is missing or not four bytes a pixel stays absent, and the writer leaves its lines out.
    void LoadStrokeTextures();

    void SetParameters() override;
    /// Switches blending on for the batch; `ApplyDrawState` puts the shared flag back.
    void Flush(VX_Buffers& set) override;
    void ApplyDrawState() override;

    /// Null while absent.
    Devices::TextureInstance* StrokeTexture() const { return m_strokeDefault.Get(); }
    Devices::TextureInstance* StrokeWidthTexture() const { return m_strokeWidth.Get(); }

private:
    TexturedEdgeEffectInstance* Edge() const;

    Ref<Devices::TextureInstance> m_strokeDefault;
    Ref<Devices::TextureInstance> m_strokeWidth;
    BatchBlending m_blending;
};

}  // namespace Brivant::Graphics
