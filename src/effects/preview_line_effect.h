// What the two preview line effects of Direct3D 11 share (the wiggle, kind 20, and the textured edge, kind 21): a
// geometry stage widens each segment into a band, so the batch holds its own 24-byte vertex (position, the packed
// colour at word 3, a pair of floats at word 4) whatever the engine would ask of the key; the key follows from the
// per-pixel transparency state alone, and the list variants bind the same uniforms.
#pragma once

#include <qrn/effects.h>
#include <qrn/vertex_format.h>

#include <cstdint>
#include <string>

#include "effects/material.h"
#include "effects/specialization_instance.h"

namespace Brivant::Graphics {

/// Key bits, by the macros of both sources in this order.
namespace PreviewLineKey {
inline constexpr uint64_t kLinkedListOit = 1;
inline constexpr uint64_t kUseClipRegion = 2;
inline constexpr uint64_t kDrawClipRegion = 4;
}  // namespace PreviewLineKey

inline constexpr const char* kPreviewLineMacros[] = {"LINKED_LIST_OIT_ENABLE", "USE_CLIP_REGION", "DRAW_CLIP_REGION"};

/// The packed colour at word 3 and the pair of floats at word 4, after the position.
inline constexpr Devices::VertexField kPreviewColorField{Devices::FieldType::kPackedBytes, Devices::FieldUsage::kColor,
                                                         3, 0};
inline constexpr Devices::VertexField kPreviewPairField{Devices::FieldType::kWord2, Devices::FieldUsage::kTexCoord, 4,
                                                        0};

class PreviewLineEffect : public Devices::ASpecializationEffect {
public:
    /// 0 without the lists; with them 5 when a clip region's mask is drawn, 3 when one is applied, else 1. The cached
    /// key while the instance is unmodified.
    static uint64_t ComputeSpecializationKey(VX_SpecializationInstance& instance);

    /// The effect's own layout, built once from the format of the first instance's key. Every later call has the
    /// variant of the instance's key made, so that its draw finds it.
    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance, const void*) override;
    void Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) override;

protected:
    /// `source` is the module's text with the per-pixel transparency pieces; empty off Direct3D 11, and then no
    /// variant compiles. `clipTexture` is the parameter that holds the clip region's texture.
    PreviewLineEffect(Devices::AVirtualDevice& device, std::string source, int32_t clipTexture);

    const std::string& Source() const { return m_source; }
    /// The position field of the own layout, from the format that the engine requires for the key.
    virtual Devices::VertexField PositionField(const Devices::VertexFormat& required) const = 0;
    /// A list variant's uniforms: the fragment buffer's size and frame stamp always, and the clip region's texture
    /// with its sampler when the key applies one and the texture changed.
    void BindListParameters(const Devices::SpecializedEffect& current, VX_SpecializationInstance& source,
                            Devices::EffectInstance& variant, bool force) const;

private:
    std::string m_source;  ///< The engine's table points into it.
    int32_t m_clipTexture;
    Ref<Devices::VertexFormat> m_format;
};

/// What the preview lines' materials share: their vertices' components, and a batch of the effect's own layout.
class VX_PreviewLineMaterial : public VX_Material {
public:
    void QueryVertexFlags(const Devices::VertexFormat& format) override;
    uint32_t RequiredVertexFlags() const override { return kFlags; }
    /// Null without the engine device or the effect's layout. Defined with the batches.
    std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool flag,
                                             uint32_t capacity) override;

protected:
    using VX_Material::VX_Material;

private:
    /// Position, colour and one texture-coordinate set.
    static constexpr uint32_t kFlags = VertexFlag::kPosition | VertexFlag::kColor | VertexFlag::kTexCoord0;
    static_assert(kFlags == 0x10081);
};

}  // namespace Brivant::Graphics
