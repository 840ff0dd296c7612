/*
 * Brackets a glow batch's draw with changes to the driver's shared state, and supplies vertex
 * flags and parameters for the glow materials. Enter saves the values it replaces and Leave puts
 * them back, so an Enter without its Leave would let them reach later batches.
 */
#include "effects/glow_materials.h"

#include <algorithm>
#include <utility>

namespace Brivant::Graphics {
namespace {

constexpr int32_t kMaxFadingLevel = 255;

Ref<Devices::IRenderEffect> MakePointGlow(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new PointGlowEffect(device));
}

}  // namespace

void GlowDrawState::Enter(MaterialDriver& driver, int32_t fadingLevel) {
    m_blending.Enter(driver);
    const bool lead = driver.ExchangeEdgeLead(false);
    // Only the first Enter keeps the lead it found; a second one before Leave would otherwise save
    // the false set here.
    if (!m_savedEdgeLead)
        m_savedEdgeLead = lead;
    if (driver.DrawsInDrawOrder())
        return;
    // Clamped before the cast to a byte: 300 becomes 255 rather than 44, and -5 becomes 0.
    const uint8_t fading =
        driver.ExchangeFadingLevel(static_cast<uint8_t>(std::clamp(fadingLevel, 0, kMaxFadingLevel)));
    if (!m_savedFading)
        m_savedFading = fading;
}

void GlowDrawState::Leave(MaterialDriver& driver) {
    m_blending.Leave(driver);
    if (m_savedEdgeLead)
        driver.ExchangeEdgeLead(*std::exchange(m_savedEdgeLead, std::nullopt));
    if (m_savedFading) {
        // The saved level is forgotten even when the driver now draws in draw order and does not
        // get it back.
        const uint8_t fading = *std::exchange(m_savedFading, std::nullopt);
        if (!driver.DrawsInDrawOrder())
            driver.ExchangeFadingLevel(fading);
    }
}

uint32_t VX_LineGlowMaterial::RequiredVertexFlags() const {
    return VertexFlag::kPosition | VertexFlag::kColor | VertexFlag::kTexCoord0;
}

VX_PointGlowMaterial::VX_PointGlowMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_Material(driver, effectKey, MaterialKind::kPointGlow, MakePointGlow) {}

uint32_t VX_PointGlowMaterial::RequiredVertexFlags() const {
    return VertexFlag::kColor | VertexFlag::kTexCoord0 | VertexFlag::kTexCoord1;
}

void VX_FaceOverlay::SetParameters() {
    VX_VertexColorVX::SetParameters();
    // Comes after the base's parameters, so that no texture they set remains.
    WriteParameters(
        [](Devices::EffectInstance& instance) { instance.Values().AsTexture(SolidParameter::kTexture, nullptr); });
}

}  // namespace Brivant::Graphics
