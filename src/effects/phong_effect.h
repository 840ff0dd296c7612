// The Phong effect: shaded surfaces under the engine's lights (see its source for the shading), in variants chosen by
// bit k of the key defining macro k of "PER_VERTEX_COLOR", "DIFFUSE_TEXTURE", "ENABLE_DEPTH_WRITE".
#pragma once

#include <qrn/effects.h>

#include <array>
#include <cstdint>
#include <string>

#include "effects/keyed_effect.h"

namespace Brivant::Graphics {

/// The parameters of the Phong effect, by their index in its parameter list. The colours are three floats.
namespace PhongParameter {
inline constexpr int32_t kDiffuseColor = 0;
inline constexpr int32_t kAmbientColor = 1;
inline constexpr int32_t kSpecularColor = 2;
inline constexpr int32_t kEmissiveColor = 3;
inline constexpr int32_t kShininess = 4;
inline constexpr int32_t kOpacity = 5;
inline constexpr int32_t kDiffuseMapFactor = 6;
inline constexpr int32_t kMeshTexture = 7;
inline constexpr int32_t kPerVertexColor = 8;
inline constexpr int32_t kDepthWrite = 9;
}  // namespace PhongParameter

namespace PhongKey {
inline constexpr uint64_t kPerVertexColor = 0x1;
inline constexpr uint64_t kDiffuseTexture = 0x2;
inline constexpr uint64_t kDepthWrite = 0x4;
}  // namespace PhongKey

class PhongEffectInstance final : public Devices::ASpecializationEffectInstance {
public:
    using ASpecializationEffectInstance::ASpecializationEffectInstance;
    PhongEffectInstance(const PhongEffectInstance&) = default;

    /// With colours per vertex, an opacity below 1, or a texture.
    bool IsTransparent(const Devices::ADrawContext* context = nullptr,
                       const Devices::Color* color = nullptr) const override;
    using EffectInstance::IsTransparent;
    Ref<Devices::EffectInstance> Clone() const override;
};

class PhongEffect final : public KeyedSpecializationEffect<PhongEffectInstance> {
public:
    /// `source` is the module's "Phong" text for the device's API; empty when there is none, and then no variant
    /// compiles.
    PhongEffect(Devices::AVirtualDevice& device, std::string source);

    uint64_t ComputeSpecializationKey(PhongEffectInstance& instance) const override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
    void BindSpecializedParameters(void* reserved, Devices::ASpecializationEffectInstance& source,
                                   Devices::EffectInstance& variant, bool force) override;
};

/// A new Phong effect of the module's source for the device's API.
Ref<Devices::IRenderEffect> MakePhongEffect(Devices::AVirtualDevice& device);

}  // namespace Brivant::Graphics
