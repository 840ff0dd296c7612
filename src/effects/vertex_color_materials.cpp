/*
 * Passes the driver's state to the solid effect. Setters and flushes write values into the
 * material's effect instance through WriteParameters, then apply the fragment state held by that
 * same instance. The base flush turns the logical transform off, while the logical kind turns it
 * on and sends a centre and a matrix with it. The kinds share one effect factory and the base
 * choice of vertex colours.
 */
#include "effects/vertex_color_materials.h"

#include <string>

#include "effects/effect_source.h"

namespace Brivant::Graphics {
namespace {

Ref<Devices::IRenderEffect> MakeSolidEffect(Devices::AVirtualDevice& device) {
    // Without a source every variant fails to compile, and the material then draws nothing.
    std::string text;
    LoadSpecializationSource(L"vxsolid", /*transparency=*/true, text);
    return Ref<Devices::IRenderEffect>(new VXSolidEffect(device, std::move(text)));
}

}  // namespace

VX_VertexColorVX::VX_VertexColorVX(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind)
    : VX_Material(driver, effectKey, kind, MakeSolidEffect) {}

VXSolidEffectInstance* VX_VertexColorVX::Solid() const {
    return dynamic_cast<VXSolidEffectInstance*>(Instance());
}

// Called after the parameter writes. Without a solid instance the cast gives null and no state is
// applied.
void VX_VertexColorVX::ApplySolidFragmentState() const {
    if (VXSolidEffectInstance* solid = Solid())
        ApplyFragmentState(solid->Operator());
}

void VX_VertexColorVX::SetParameters() {
    WriteParameters([](Devices::EffectInstance& instance) {
        // With the alpha flag below, this yields key bits 0x2 and 0x8, and outside per-pixel
        // transparency it makes the instance count as transparent.
        instance.Values().AsInt(SolidParameter::kColorSource, static_cast<int32_t>(SolidColorSource::VertexColors));
        instance.Values().AsBool(SolidParameter::kVertexColorAlphaFlag, true);
    });
    ApplySolidFragmentState();
}

void VX_VertexColorVX::Flush(VX_Buffers&) {
    WriteParameters(
        [](Devices::EffectInstance& instance) { instance.Values().AsBool(SolidParameter::kLogicalXForm, false); });
    ApplySolidFragmentState();
}

void VX_VertexColorTextureVX::SetTexture(Devices::TextureInstance* texture) {
    const bool decal = Driver().CurrentTextureIsDecal();
    const bool alpha = Driver().BlendEnabled();
    WriteParameters(
        [texture = Ref<Devices::TextureInstance>(texture), decal, alpha](Devices::EffectInstance& instance) {
            Devices::ParameterValues& values = instance.Values();
            // Cleared first, so that a null texture leaves the slot empty and key bit 0x4 unset.
            // The alpha and blend values then keep their old contents, which are not consulted
            // without a texture.
            values.AsTexture(SolidParameter::kTexture, nullptr);
            if (!texture)
                return;
            values.AsTexture(SolidParameter::kTexture, texture.Get());
            values.AsBool(SolidParameter::kTextureAlphaFlag, alpha);
            values.AsInt(SolidParameter::kTextureBlendMode, decal ? 1 : 0);
        });
    ApplySolidFragmentState();
}

void VX_VertexColorLogicalVX::Flush(VX_Buffers&) {
    const LogicalMapping2D mapping = Driver().LogicalCoordinates();
    // Compared before the stored mapping is replaced below. The first flush has nothing stored and
    // so writes the centre.
    const bool newCenter = !m_writtenCenter || !m_writtenCenter->SameCenter(mapping);
    m_writtenCenter = mapping;
    WriteParameters([mapping, newCenter](Devices::EffectInstance& instance) {
        Devices::ParameterValues& values = instance.Values();
        values.AsBool(SolidParameter::kLogicalXForm, true);
        if (newCenter)
            values.AsInt2(SolidParameter::kLogicalCenter, mapping.centerX, mapping.centerY);
        values.AsMatrix(SolidParameter::kLogicalMatrix, mapping.matrix);
    });
    ApplySolidFragmentState();
}

}  // namespace Brivant::Graphics
