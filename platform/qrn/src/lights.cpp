/*
 * Builds light instances from plain values and lets a graphic scheme own them. The kind of light
 * picks the shader fragment that the base class is made with, and the scheme deletes its lights
 * when it is cleared or destroyed.
 */
#include <qrn/graphic_scheme.h>

#include <cmath>

namespace QRN::Devices {
namespace {

std::wstring_view FragmentOf(uint32_t kind) {
    switch (kind) {
        case LightKind::kPoint: return kPointLightFragment;
        case LightKind::kSpot: return kSpotLightFragment;
        default: return kDistantLightFragment;
    }
}

}  // namespace

LightInstance::LightInstance(const BasicLightValues& values)
    : AFragmentInstanceBase(Objects::Intern(FragmentOf(values.kind))), m_kind(values.kind) {
    Color(values.color);
    AmbientColor(values.ambientColor);
    SpecularColor(values.specularColor);
    Position(values.position);
    Direction(values.direction);
    // Halves the full angles and stores cosines: 60 and 90 degrees, given in radians, become about
    // 0.866 and 0.707, so the inner value is the larger.
    Cone({std::cos(values.innerAngle / 2), std::cos(values.outerAngle / 2)});
    Attenuation(values.attenuation);
    Range(values.range);
    ShadowMap(values.shadowMap);
    ShadowMapTransform(values.shadowMapTransform);
}

LightInstance::~LightInstance() = default;

void LightInstance::Delete() {
    // The light must have been made with new, and must not be touched afterwards.
    delete this;
}

GraphicScheme::~GraphicScheme() {
    RemoveAllInstances();
}

void GraphicScheme::AddInstance(LightInstance* light) {
    // The scheme takes ownership, so a light may be added once and to one scheme; twice would
    // delete it twice.
    if (light)
        m_lights.push_back(light);
}

void GraphicScheme::RemoveAllInstances() {
    for (LightInstance* light : std::exchange(m_lights, {}))
        light->Delete();
}

}  // namespace QRN::Devices
