// The shadow effect: darkens geometry in the shadow of up to six lights, each with a depth map drawn beforehand. The
// light set changes the program itself (each light's shading function is chosen by a macro), so the effect keeps one
// nested effect per light configuration, a variant, made when first needed.
//
// Light-configuration key: two bits per light in the set's order, lowest first (1 distant, 2 point, 3 spot), and bit
// 31 when the light functions weigh the shadow by the surface's normal. Lights of another kind cast no shadow and take
// no place: the first six lights that do fill the key, the macros and the per-light arrays in order.
#pragma once

#include <qrn/matrix.h>

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "effects/legacy_effect.h"
#include "effects/material_driver.h"
#include "effects/shader_macros.h"

namespace Brivant::Graphics {

namespace ShadowKey {
inline constexpr uint32_t kNormals = 1u << 31;
/// One distant light, with normals.
inline constexpr uint32_t kDefault = kNormals | 1;
}  // namespace ShadowKey

inline constexpr uint32_t kMaxShadowLights = 6;

/// The key group of a light of the host's class: 2 distant, 3 point, 4 spot; 0 for any other.
uint32_t ShadowKeyGroup(int32_t lightClass);
/// The lights that a key configures.
uint32_t ShadowLightCount(uint32_t key);

/// The parameters of the shadow effect, by their index in its parameter list.
namespace ShadowParameter {
inline constexpr int32_t kModelToHandedWorld = 0;
inline constexpr int32_t kModelToWorldAdj = 1;
inline constexpr int32_t kBias = 2;
inline constexpr int32_t kModelToLightProj = 3;
inline constexpr int32_t kShadowP = 4;
inline constexpr int32_t kCircle = 5;
inline constexpr int32_t kLworld = 6;
inline constexpr int32_t kLimits = 7;
inline constexpr int32_t kShadowMap0 = 8;
inline constexpr int32_t kShadowSampler0 = 14;
/// Only with the advanced-materials capability.
inline constexpr int32_t kMapSize = 20;
inline constexpr int32_t kMapScale = 21;
}  // namespace ShadowParameter

/// The general macros of one configuration: "SHADER_MODEL", "MAX_LIGHT_NUM" and "LIGHTn" for each light, with the
/// clip-plane macros of every legacy effect.
class ShadowShaderMacros final : public BasicShaderMacros {
public:
    ShadowShaderMacros(uint32_t key, bool advancedMaterials);

    Macros GeneralMacros() const override { return m_macros; }
    /// "LIGHTn" for n from 1, and what it names.
    const std::vector<std::pair<std::string, std::string>>& Definitions() const { return m_definitions; }

private:
    std::vector<std::pair<std::string, std::string>> m_definitions;
    std::vector<Devices::ShaderMacro> m_macros;  ///< Into `m_definitions`, which does not grow after.
};

/// What the shadow effect writes into an instance for one shadow-map set, worked out on the host's thread so that the
/// draw thread reads nothing of the host's.
struct ShadowLightSet {
    uint32_t key = 0;
    uint32_t count = 0;
    float bias = 0;
    bool advancedMaterials = false;
    std::array<float, kMaxShadowLights> shadowP{};
    std::array<std::array<float, 3>, kMaxShadowLights> circle{};
    std::array<std::array<float, 3>, kMaxShadowLights> lworld{};
    std::array<std::array<float, 4>, kMaxShadowLights> limits{};
    /// World to each light's clip space; the instance's model matrix goes in front when it is applied.
    std::array<QRN::Objects::ADevMatrix, kMaxShadowLights> lightMatrices{};
    std::array<Ref<Devices::TextureInstance>, kMaxShadowLights> textures{};
    std::array<std::array<float, 2>, kMaxShadowLights> mapSize{};
    std::array<std::array<float, 2>, kMaxShadowLights> mapScale{};
    Ref<Devices::ASamplerState> sampler;
};

/// The record of the driver's set; false, with the record empty, when no map of it casts a shadow.
bool BuildShadowLightSet(ShadowLightSet& record, const ShadowMapFacts& facts);

class ShadowEffectInstance final : public Devices::EffectInstance {
public:
    using EffectInstance::EffectInstance;

    uint32_t Key() const { return m_key; }
    /// A new key drops the nested instance, so that the next update makes one of the new variant.
    void Key(uint32_t key);

private:
    uint32_t m_key = 0;
};

/// Sets the instance's key and writes the record's values; "modelToLightProj" takes the instance's
/// "modelToHandedWorld" in front of each light's matrix.
void ApplyShadowLightSet(ShadowEffectInstance& instance, const ShadowLightSet& record);

class ShadowEffect final : public LegacyEffectInitializer {
public:
    ShadowEffect(Devices::AVirtualDevice& device, bool advancedMaterials);
    ~ShadowEffect() override;

    struct Variant {
        uint32_t lightCount = 0;
        Ref<Devices::IRenderEffect> effect;  ///< Null when it could not be made; tried again when next needed.
    };
    /// The variant of the key, made and entered when it has none that was made.
    Variant& VariantOf(uint32_t key);
    const Variant* CurrentVariant() const { return m_current; }
    size_t VariantCount() const { return m_variants.size(); }

    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance,
                                                    const void* stages) override;
    Ref<Devices::EffectInstance> NewInstance() override;
    void Activate(Devices::ADrawContext& context, uint32_t flags) override;
    void Terminate() override;
    void Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) override;
    uint32_t GetPassCount(Devices::ADrawContext& context) override;
    void ActivatePass(Devices::ADrawContext& context, uint32_t pass) override;
    void PassesFinished(Devices::ADrawContext& context) override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;

private:
    Variant MakeVariant(uint32_t key) const;
    void CopyParameters(const Devices::ParameterValues& from, Devices::ParameterValues& to,
                        const std::vector<int32_t>& indices, bool force) const;

    bool m_advancedMaterials = false;
    std::map<uint32_t, Variant> m_variants;
    Variant* m_current = nullptr;
};

}  // namespace Brivant::Graphics
