// The materials of the 3D device's glow: line glow (kind 13), whose batch's vertices address the property records of
// their lines, and point glow (kind 14), whose batch draws one quad an instance. Both draw over what lies below with
// blending on, at their batch's own fading level unless the driver draws in draw order: they save the shared blend
// flag and fading level when their batch is about to draw and put them back after it.
//
// What a flush does to the batches is defined beside the batches; here is what the materials write into their
// instances.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "effects/glow_effects.h"
#include "effects/material.h"
#include "effects/vertex_color_materials.h"

namespace Brivant::Graphics {

class LineGlowPropertiesBufferSys;
class PointGlowInstancedBuffer;

/// The glow colour's alpha at the glow's outer edge, and the share of it that the caps of lines without weight keep.
inline constexpr float kGlowFadingAlpha = 0.0f;
inline constexpr float kGlowCapAlphaRate = 0.54f;

/// What the glow materials do around their batch's draw.
class GlowDrawState {
public:
    /// Blends, and takes `fadingLevel` (at most 255) unless the driver draws in draw order. Never with the depth lead
    /// of a strip's edges: an overlay batch is not drawn when the lead changes, so it may still be pending when the
    /// edges are queued, and is drawn after them under whatever lead they left.
    void Enter(MaterialDriver& driver, int32_t fadingLevel);
    void Leave(MaterialDriver& driver);

private:
    BatchBlending m_blending;
    std::optional<uint8_t> m_savedFading;
    std::optional<bool> m_savedEdgeLead;
};

/// Kind 13.
class VX_LineGlowMaterial final : public VX_Material {
public:
    VX_LineGlowMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);
    ~VX_LineGlowMaterial() override;

    void SetParameters() override;
    /// Makes the property records for the batch's size: 64 rows up to 16,384 vertices, 128 up to 32,768, none above,
    /// and the material then draws nothing.
    void AttachBuffer(VX_Buffers& set) override;
    void Flush(VX_Buffers& set) override;
    void ApplyDrawState() override { m_drawState.Leave(Driver()); }
    uint32_t RequiredVertexFlags() const override;
    std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool flag,
                                             uint32_t capacity) override;

    /// Null before a batch is attached, or for a batch too large.
    LineGlowPropertiesBufferSys* Properties() const { return m_properties.get(); }

private:
    std::unique_ptr<LineGlowPropertiesBufferSys> m_properties;
    GlowDrawState m_drawState;
};

/// Kind 14.
class VX_PointGlowMaterial final : public VX_Material {
public:
    VX_PointGlowMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey);

    /// "centerWidth" = 1 / (2 x point size + 1), without anti-aliasing.
    void SetParameters() override;
    void AttachBuffer(VX_Buffers& set) override;
    void Flush(VX_Buffers& set) override;
    void ApplyDrawState() override { m_drawState.Leave(Driver()); }
    uint32_t RequiredVertexFlags() const override;
    std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool flag,
                                             uint32_t capacity) override;

    PointGlowInstancedBuffer* Buffer() const { return m_buffer; }
    /// Called by a batch as it goes: the material reads its point size from the one it is attached to.
    void DetachBuffer(const PointGlowInstancedBuffer& set) {
        if (m_buffer == &set)
            m_buffer = nullptr;
    }

private:
    PointGlowInstancedBuffer* m_buffer = nullptr;
    GlowDrawState m_drawState;
};

/// Kind 18: a vertex-colour material of the solid effect that draws its strips blended, at its batch's fading level.
class VX_FaceOverlay final : public VX_VertexColorVX {
public:
    VX_FaceOverlay(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_VertexColorVX(driver, effectKey, MaterialKind::kFaceOverlay) {}

    /// Colours from the vertices, with their alpha, and no texture.
    void SetParameters() override;
    void Flush(VX_Buffers& set) override;
    void ApplyDrawState() override { m_drawState.Leave(Driver()); }
    std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool flag,
                                             uint32_t capacity) override;

private:
    GlowDrawState m_drawState;
};

}  // namespace Brivant::Graphics
