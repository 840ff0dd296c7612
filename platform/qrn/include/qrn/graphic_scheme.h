// The scene-wide settings that a draw context draws under: how translucency is composed, and the lights.
#pragma once

#include <qrn/export.h>
#include <qrn/matrix.h>
#include <qrn/ref_counted.h>
#include <qrn/strings.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace QRN::Devices {

class TextureInstance;

/// How translucent geometry is composed; the effects choose their variants by it.
namespace TransparencyTechnique {
inline constexpr uint32_t kBlended = 0;
inline constexpr uint32_t kWeightedAverage = 1;
inline constexpr uint32_t kDepthPeelingInit = 2;
inline constexpr uint32_t kDepthPeelingPeel = 4;
}  // namespace TransparencyTechnique

namespace LightKind {
inline constexpr uint32_t kPoint = 1;
inline constexpr uint32_t kSpot = 2;
inline constexpr uint32_t kDistant = 3;
}  // namespace LightKind

/// The names of the light fragments, by which a light's kind is known.
inline constexpr std::wstring_view kPointLightFragment = L"pointLight";
inline constexpr std::wstring_view kSpotLightFragment = L"simpleSpotLight";
inline constexpr std::wstring_view kDistantLightFragment = L"distantLight";

using Vector3 = std::array<float, 3>;

/// One light as its maker describes it.
struct BasicLightValues {
    uint32_t kind = LightKind::kDistant;
    Vector3 color = {1, 1, 1};
    Vector3 ambientColor = {};
    Vector3 specularColor = {};
    Vector3 position = {};
    /// A distant light's: towards the light. A spot light's: the way it shines, away from the light.
    Vector3 direction = {0, 0, 1};
    float innerAngle = 0;  ///< Full cone angles of a spot light, in radians.
    float outerAngle = 0;
    Vector3 attenuation = {1, 0, 0};  ///< Constant, linear, quadratic.
    float range = 0;                  ///< Beyond it a point or spot light gives nothing; 0 for no limit.
    TextureInstance* shadowMap = nullptr;
    Objects::ADevMatrix shadowMapTransform;
};

/// What the parts of a scene's shading have in common: the fragment they are made of, and the stamp of their last
/// change.
class QRN_API AFragmentInstanceBase {
public:
    virtual ~AFragmentInstanceBase() = default;

    Objects::UString FragmentName() const { return m_fragment; }
    /// Marks every part changed as of `stamp`.
    void StampModified(uint32_t stamp) { m_stamp = stamp; }
    uint32_t ModifiedStamp() const { return m_stamp; }

protected:
    explicit AFragmentInstanceBase(Objects::UString fragment) : m_fragment(fragment) {}

private:
    Objects::UString m_fragment = nullptr;
    uint32_t m_stamp = 0;
};

/// The properties that every light has, set and read one by one.
class QRN_API BasicLightProperties {
public:
    const Vector3& Color() const { return m_color; }
    void Color(const Vector3& color) { m_color = color; }
    const Vector3& AmbientColor() const { return m_ambient; }
    void AmbientColor(const Vector3& color) { m_ambient = color; }
    const Vector3& SpecularColor() const { return m_specular; }
    void SpecularColor(const Vector3& color) { m_specular = color; }
    const Vector3& Position() const { return m_position; }
    void Position(const Vector3& position) { m_position = position; }
    const Vector3& Direction() const { return m_direction; }
    void Direction(const Vector3& direction) { m_direction = direction; }
    const Vector3& Attenuation() const { return m_attenuation; }
    void Attenuation(const Vector3& attenuation) { m_attenuation = attenuation; }
    float Range() const { return m_range; }
    void Range(float range) { m_range = range; }
    /// The cosines of the spot cone's half angles, inner then outer.
    const std::array<float, 2>& Cone() const { return m_cone; }
    void Cone(const std::array<float, 2>& cone) { m_cone = cone; }
    TextureInstance* ShadowMap() const { return m_shadowMap; }
    void ShadowMap(TextureInstance* texture) { m_shadowMap = texture; }
    const Objects::ADevMatrix& ShadowMapTransform() const { return m_shadowMapTransform; }
    void ShadowMapTransform(const Objects::ADevMatrix& transform) { m_shadowMapTransform = transform; }

private:
    Vector3 m_color = {1, 1, 1};
    Vector3 m_ambient = {};
    Vector3 m_specular = {};
    Vector3 m_position = {};
    Vector3 m_direction = {0, 0, 1};
    Vector3 m_attenuation = {1, 0, 0};
    float m_range = 0;
    std::array<float, 2> m_cone = {1, 1};
    TextureInstance* m_shadowMap = nullptr;  ///< Not held; its owner keeps it while the light lives.
    Objects::ADevMatrix m_shadowMapTransform;
};

/// One light of a scheme. The scheme that holds it gives it back with `Delete`.
class QRN_API LightInstance : public AFragmentInstanceBase, public BasicLightProperties {
public:
    /// A light of the values' kind, with the spot cone taken as the cosines of the half angles.
    explicit LightInstance(const BasicLightValues& values);
    ~LightInstance() override;

    uint32_t Kind() const { return m_kind; }
    /// Destroys the light; a pool that keeps lights for reuse may take it back instead.
    virtual void Delete();

private:
    uint32_t m_kind = LightKind::kDistant;
};

class QRN_API GraphicScheme : public Objects::ARefCounted {
public:
    ~GraphicScheme() override;

    uint32_t TransparencyTechnique() const { return m_transparencyTechnique; }
    void TransparencyTechnique(uint32_t technique) { m_transparencyTechnique = technique; }

    /// The scheme owns the light until `RemoveAllInstances`, which gives each back through its `Delete`.
    void AddInstance(LightInstance* light);
    void RemoveAllInstances();
    uint32_t LightCount() const { return static_cast<uint32_t>(m_lights.size()); }
    /// Null past the last.
    LightInstance* Light(uint32_t index) const { return index < m_lights.size() ? m_lights[index] : nullptr; }

private:
    uint32_t m_transparencyTechnique = TransparencyTechnique::kBlended;
    std::vector<LightInstance*> m_lights;
};

}  // namespace QRN::Devices
