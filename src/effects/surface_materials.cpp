/*
 * Feeds the Phong and Gooch effects from the driver's state. The surface values go in through
 * `SetParameters`, the mesh texture through `SetTexture`, and for Phong the depth-write flag
 * through `Flush`, batch by batch. The values are written by parameter index into the instance's
 * value list, so no cast to a concrete instance type is needed. Each lambda captures copies, or a
 * counted reference for a texture, and so does not reach back into the driver.
 */
#include "effects/surface_materials.h"

#include "effects/gooch_effect.h"
#include "effects/phong_effect.h"

namespace Brivant::Graphics {
namespace {

/// What both kinds of Phong material write: all but the diffuse colour and the opacity, which only the materials
/// without colours per vertex have.
void WriteSharedPhongValues(Devices::ParameterValues& values, const SurfaceValues& surface, bool perVertex) {
    // Writes three floats and no alpha, since the opacity is a parameter of its own.
    const auto color = [&values](int32_t index, const std::array<float, 3>& rgb) {
        values.AsFloat3(index, rgb[0], rgb[1], rgb[2]);
    };
    // False from kinds 5 and 6, true from kinds 7 and 8. It tells the effect where the diffuse
    // colour and the opacity come from, so it must agree with the vertex components that the
    // material declares.
    values.AsBool(PhongParameter::kPerVertexColor, perVertex);
    color(PhongParameter::kAmbientColor, surface.ambient);
    color(PhongParameter::kSpecularColor, surface.specular);
    color(PhongParameter::kEmissiveColor, surface.emissive);
    values.AsFloat(PhongParameter::kShininess, surface.glossiness);
    values.AsFloat(PhongParameter::kDiffuseMapFactor, surface.diffuseMapFactor);
}

}  // namespace

// The four Phong kinds share one factory, `MakePhongEffect`; what tells them apart is the key and
// the kind.
VX_PhongMaterial::VX_PhongMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind)
    : VX_Material(driver, effectKey, kind, MakePhongEffect) {}

void VX_PhongMaterial::SetParameters() {
    const SurfaceValues surface = Driver().SurfaceAttributes();
    WriteParameters([surface](Devices::EffectInstance& instance) {
        Devices::ParameterValues& values = instance.Values();
        WriteSharedPhongValues(values, surface, false);
        // Only the materials without colours per vertex write these two, which is why they stay
        // out of the shared helper.
        values.AsFloat3(PhongParameter::kDiffuseColor, surface.diffuse[0], surface.diffuse[1], surface.diffuse[2]);
        values.AsFloat(PhongParameter::kOpacity, surface.opacity);
    });
}

// The depth-write flag can change between batches that share the same surface values, so it is
// read here and not in `SetParameters`.
void VX_PhongMaterial::Flush(VX_Buffers&) {
    const bool depthWrite = Driver().DepthWriteFlag();
    WriteParameters([depthWrite](Devices::EffectInstance& instance) {
        instance.Values().AsBool(PhongParameter::kDepthWrite, depthWrite);
    });
}

// The lambda's reference keeps the texture alive until the write has run. A null `texture` is
// written as null and so replaces the one before it.
void VX_PhongTextureMaterial::SetTexture(Devices::TextureInstance* texture) {
    WriteParameters([texture = Ref<Devices::TextureInstance>(texture)](Devices::EffectInstance& instance) {
        instance.Values().AsTexture(PhongParameter::kMeshTexture, texture.Get());
    });
}

VX_PhongMaterialPVC::VX_PhongMaterialPVC(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind)
    : VX_Material(driver, effectKey, kind, MakePhongEffect) {}

// The instance's own diffuse colour and opacity are not written, as the vertices carry them.
void VX_PhongMaterialPVC::SetParameters() {
    const SurfaceValues surface = Driver().SurfaceAttributes();
    WriteParameters(
        [surface](Devices::EffectInstance& instance) { WriteSharedPhongValues(instance.Values(), surface, true); });
}

// Repeats the method of `VX_PhongMaterial`, because this class derives straight from the material
// base; a change to one belongs in both.
void VX_PhongMaterialPVC::Flush(VX_Buffers&) {
    const bool depthWrite = Driver().DepthWriteFlag();
    WriteParameters([depthWrite](Devices::EffectInstance& instance) {
        instance.Values().AsBool(PhongParameter::kDepthWrite, depthWrite);
    });
}

void VX_PhongTextureMaterialPVC::SetTexture(Devices::TextureInstance* texture) {
    WriteParameters([texture = Ref<Devices::TextureInstance>(texture)](Devices::EffectInstance& instance) {
        instance.Values().AsTexture(PhongParameter::kMeshTexture, texture.Get());
    });
}

VX_GoochMaterial::VX_GoochMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_Material(driver, effectKey, MaterialKind::kGooch, MakeGoochEffect) {}

// Of the surface only the specular colour and the glossiness are used, so these two are copied out
// of the driver's reference and the rest is left behind. The diffuse tones come from the Gooch
// values instead.
void VX_GoochMaterial::SetParameters() {
    const GoochValues gooch = Driver().Gooch();
    const SurfaceValues& surface = Driver().SurfaceAttributes();
    const std::array<float, 3> highlight = surface.specular;
    const float shininess = surface.glossiness;
    WriteParameters([gooch, highlight, shininess](Devices::EffectInstance& instance) {
        Devices::ParameterValues& values = instance.Values();
        const auto& light = gooch.lightDirection;
        values.AsFloat3(GoochParameter::kLightDirection, light[0], light[1], light[2]);
        // A single float, unlike the light direction above, which takes three.
        values.AsFloat(GoochParameter::kViewDirection, gooch.viewDirection);
        values.AsFloat3(GoochParameter::kHighlightColor, highlight[0], highlight[1], highlight[2]);
        values.AsFloat(GoochParameter::kDiffuseWarm, gooch.diffuseWarm);
        values.AsFloat(GoochParameter::kDiffuseCool, gooch.diffuseCool);
        values.AsFloat(GoochParameter::kShininess, shininess);
    });
}

}  // namespace Brivant::Graphics
