/*
 * Chooses the effect for each kind of smooth line and writes the values that change from draw to
 * draw into the material's instance. The base constructor receives a factory that loads the source
 * and builds the effect. Before a draw, one of the two write methods stores the data texture and
 * its conversion factors, then applies the fragment state to the instance's operator. Blending is
 * entered and left through one shared member, so `EnableBlending` and `ApplyDrawState` belong
 * together as a pair.
 */
#include "effects/line_materials.h"

#include <string>
#include <utility>

#include "effects/effect_source.h"

namespace Brivant::Graphics {
Ref<Devices::IRenderEffect> VX_InstancedLineMaterial::MakeEffect(Devices::AVirtualDevice& device, uint32_t kind) {
    // Without a source every variant fails to compile, and the material then draws nothing.
    std::string text;
    // The kind for instanced thin lines has no case of its own; it takes the default, as would any
    // other value.
    switch (kind) {
        case MaterialKind::kLineAA:
            LoadSpecializationSource(L"lineaa", /*transparency=*/true, text);
            return Ref<Devices::IRenderEffect>(new LineAAEffect(device, std::move(text)));
        case MaterialKind::kLineWeight:
            LoadSpecializationSource(L"lwline", /*transparency=*/true, text);
            return Ref<Devices::IRenderEffect>(new LineWeightEffect(device, std::move(text)));
        default:
            LoadSpecializationSource(L"lineinstanceaa", /*transparency=*/true, text);
            return Ref<Devices::IRenderEffect>(new LineInstanceAAEffect(device, std::move(text)));
    }
}

// The factory captures only `kind`, by value, and `MakeEffect` is static, so the base can call it
// while this object is still under construction.
VX_InstancedLineMaterial::VX_InstancedLineMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey,
                                                   uint32_t kind)
    : VX_Material(driver, effectKey, kind,
                  [kind](Devices::AVirtualDevice& device) { return MakeEffect(device, kind); }) {}

// The cast also gives null for an instance of another class, so callers must test the result.
InstancedLineEffectInstance* VX_InstancedLineMaterial::Line() const {
    return dynamic_cast<InstancedLineEffectInstance*>(Instance());
}

void VX_InstancedLineMaterial::WriteDrawParameters(Devices::TextureInstance* points, std::optional<bool> lineAA,
                                                   std::optional<bool> transparentPolyline) {
    const LogicalMapping2D mapping = Driver().LogicalCoordinates();
    // The centre counts as new on the first write, when nothing is remembered yet. Afterwards it
    // is compared with the one from the previous call, so `m_writtenCenter` must be updated on
    // every call.
    const bool newCenter = !m_writtenCenter || !m_writtenCenter->SameCenter(mapping);
    m_writtenCenter = mapping;
    // Everything is captured by value, and the texture through a counted reference, so the lambda
    // does not depend on the caller's pointer or on later driver changes.
    WriteParameters([points = Ref<Devices::TextureInstance>(points), lineAA, transparentPolyline, mapping,
                     newCenter](Devices::EffectInstance& instance) {
        Devices::ParameterValues& values = instance.Values();
        // Without a texture, the texture and conversion parameters keep the values of the earlier
        // write.
        if (points) {
            const auto [width, height] = points->Size();
            values.AsTexture(InstancedLineParameter::kVertexTexture, points.Get());
            // Guards the divisions against an empty texture. A 256 by 4 texture gives the factors
            // 1/256 and 1/4.
            if (width > 0 && height > 0) {
                values.AsFloat2(InstancedLineParameter::kVertexTextureConversion, 1.0f / static_cast<float>(width),
                                1.0f / static_cast<float>(height));
            }
        }
        if (lineAA)
            values.AsBool(InstancedLineParameter::kLineAAEnabled, *lineAA);
        if (transparentPolyline) {
            // This switch is set through the instance class rather than a parameter index, hence
            // the cast; another class of instance is passed over.
            if (auto* line = dynamic_cast<InstancedLineEffectInstance*>(&instance))
                line->TransparentPolyline(*transparentPolyline);
        }
        if (newCenter)
            values.AsInt2(InstancedLineParameter::kLogicalCenter, mapping.centerX, mapping.centerY);
        // Unlike the centre, the matrix is written at every call.
        values.AsMatrix(InstancedLineParameter::kLogicalMatrix, mapping.matrix);
    });
    if (InstancedLineEffectInstance* line = Line())
        ApplyFragmentState(line->Operator());
}

void VX_InstancedLineMaterial::EnableBlending() {
    m_blending.Enter(Driver());
}

void VX_InstancedLineMaterial::ApplyDrawState() {
    m_blending.Leave(Driver());
}

VX_LineAAMaterial::VX_LineAAMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_InstancedLineMaterial(driver, effectKey, MaterialKind::kLineAA) {}

// Serves the textured lines in place of `WriteDrawParameters`, and writes neither the logical
// centre nor the matrix.
void VX_LineAAMaterial::WriteTexturedDrawParameters(Devices::TextureInstance* pairs, bool lineAA) {
    WriteParameters([pairs = Ref<Devices::TextureInstance>(pairs), lineAA](Devices::EffectInstance& instance) {
        Devices::ParameterValues& values = instance.Values();
        values.AsBool(InstancedLineParameter::kLineAAEnabled, lineAA);
        if (!lineAA)
            return;
        // Written even when null, which clears a texture left from an earlier draw; the conversion
        // factors then keep their old values.
        values.AsTexture(InstancedLineParameter::kVertexTexture, pairs.Get());
        if (!pairs)
            return;
        const auto [width, height] = pairs->Size();
        if (width > 0 && height > 0) {
            // The second factor is one over the texel count, not over the height as in
            // `WriteDrawParameters`: 256 by 4 gives 1/256 and 1/1024.
            values.AsFloat2(InstancedLineParameter::kVertexTextureConversion, 1.0f / static_cast<float>(width),
                            1.0f / static_cast<float>(width * height));
        }
    });
    if (InstancedLineEffectInstance* line = Line())
        ApplyFragmentState(line->Operator());
}

void VX_LineAAMaterial::SetSecondTexture(Devices::TextureInstance* texture) {
    // Blend flag and decal state are read here, outside the lambda, so what is written matches the
    // driver at the time of the call.
    const bool alphaFlag = Driver().BlendEnabled();
    const bool decal = Driver().CurrentTextureIsDecal();
    WriteParameters(
        [texture = Ref<Devices::TextureInstance>(texture), alphaFlag, decal](Devices::EffectInstance& instance) {
            Devices::ParameterValues& values = instance.Values();
            // Clearing first makes a null argument remove the previous texture. The alpha flag and
            // blend mode are then left alone.
            values.AsTexture(InstancedLineParameter::kTexture, nullptr);
            if (!texture)
                return;
            values.AsTexture(InstancedLineParameter::kTexture, texture.Get());
            values.AsBool(InstancedLineParameter::kTextureAlphaFlag, alphaFlag);
            values.AsInt(InstancedLineParameter::kTextureBlendMode, decal ? 1 : 0);
        });
}

VX_LineInstanceAAMaterial::VX_LineInstanceAAMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_InstancedLineMaterial(driver, effectKey, MaterialKind::kLineInstanceAA) {}

VX_LWLineMaterial::VX_LWLineMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_InstancedLineMaterial(driver, effectKey, MaterialKind::kLineWeight) {}

}  // namespace Brivant::Graphics
