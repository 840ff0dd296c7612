// The simple effect and its two materials: unlit surfaces in one colour or in colours per vertex, which also write each
// pixel's depth into a second target while the driver draws incrementally. Bit k of the key defines macro k of
// "PER_VERTEX_COLOR", "ENABLE_DEPTH_WRITE".
#pragma once

#include <qrn/effects.h>

#include <array>
#include <cstdint>
#include <string>

#include "effects/keyed_effect.h"
#include "effects/material.h"

namespace Brivant::Graphics {

/// The parameters of the simple effect, by their index in its parameter list.
namespace SimpleParameter {
inline constexpr int32_t kDiffuseColor = 0;  ///< Three floats, unless the colours come from the vertices.
inline constexpr int32_t kOpacity = 1;
inline constexpr int32_t kPerVertexColor = 2;
inline constexpr int32_t kDepthWrite = 3;
}  // namespace SimpleParameter

namespace SimpleKey {
inline constexpr uint64_t kPerVertexColor = 0x1;
inline constexpr uint64_t kDepthWrite = 0x2;
}  // namespace SimpleKey

class SimpleEffectInstance final : public Devices::ASpecializationEffectInstance {
public:
    using ASpecializationEffectInstance::ASpecializationEffectInstance;
    SimpleEffectInstance(const SimpleEffectInstance&) = default;

    /// With colours per vertex, or an opacity below 1.
    bool IsTransparent(const Devices::ADrawContext* context = nullptr,
                       const Devices::Color* color = nullptr) const override;
    using EffectInstance::IsTransparent;
    Ref<Devices::EffectInstance> Clone() const override;
};

class SimpleEffect final : public KeyedSpecializationEffect<SimpleEffectInstance> {
public:
    /// `source` is the module's "simple" text for the device's API; empty when there is none, and then no variant
    /// compiles.
    SimpleEffect(Devices::AVirtualDevice& device, std::string source);

    uint64_t ComputeSpecializationKey(SimpleEffectInstance& instance) const override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
    void BindSpecializedParameters(void* reserved, Devices::ASpecializationEffectInstance& source,
                                   Devices::EffectInstance& variant, bool force) override;
};

/// Kind 26: one colour and opacity, the driver's diffuse colour and opacity.
class VX_SimpleMaterial : public VX_Material {
public:
    /// `effectKey` names the effect in the engine's cache; a new `SimpleEffect` is made when it holds none.
    VX_SimpleMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_SimpleMaterial(driver, effectKey, MaterialKind::kSimple) {}

    void SetParameters() override;
    /// The depth goes into the second target while the driver draws incrementally.
    void Flush(VX_Buffers& set) override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition; }

protected:
    VX_SimpleMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind);
};

/// Kind 27: colours and alpha from the vertices.
class VX_SimplePVCMaterial final : public VX_SimpleMaterial {
public:
    VX_SimplePVCMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
        : VX_SimpleMaterial(driver, effectKey, MaterialKind::kSimplePVC) {}

    void SetParameters() override;
    uint32_t RequiredVertexFlags() const override { return VertexFlag::kPosition | VertexFlag::kColor; }
};

}  // namespace Brivant::Graphics
