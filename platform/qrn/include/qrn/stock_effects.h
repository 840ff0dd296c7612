// The engine's stock effects, acquired by name from the effect cache.
//
// "Stock_Solid" draws flat or vertex-coloured geometry, optionally textured. For each pixel:
//   colour = ColorSource 2 ? the vertex colour : Color       (a vertex colour stored as a four-byte word, which the
//                                                              programs see as blue, green, red, alpha, is put right)
//   alpha  = ColorSource 2 and not VertexColorAlphaFlag ? 1 : that colour's alpha
//   with a texture t sampled at TEXCOORD0: TextureBlendMode 1 (decal): rgb = lerp(rgb, t.rgb, t.a), else rgb *= t.rgb;
//   alpha *= t.a when TextureAlphaFlag
//   output = (rgb, alpha) * the draw context's extra colour and alpha
// The colour is not interpolated while the device's rasterizer state has smooth shading off. The draw context's enabled
// clip planes (world space) and alpha test apply. It reads POSITION, COLOR with ColorSource 2, and TEXCOORD0 with a
// texture. An instance is transparent, and drawn
// blended, when the output alpha can be below 1: Color's alpha below 1, vertex alpha in use, or texture alpha in use.
#pragma once

#include <qrn/effects.h>
#include <qrn/export.h>

namespace QRN::Devices {

inline constexpr std::wstring_view kStockSolid = L"Stock_Solid";

/// Where "Stock_Solid" takes its colour from.
namespace ColorSource {
inline constexpr int32_t kMaterial = 0;  ///< The instance's `Color`; so is any value but the vertex colour.
inline constexpr int32_t kVertex = 2;
}  // namespace ColorSource

class QRN_API SolidEffectInstance : public ASpecializationEffectInstance {
public:
    using ASpecializationEffectInstance::ASpecializationEffectInstance;

    void ColorSource(int32_t source);
    void Color(const Devices::Color& color);
    /// Null removes the texture.
    void Texture(TextureInstance* texture);
    void TextureAlphaFlag(bool enabled);
    /// 1 is decal blending; any other value multiplies.
    void TextureBlendMode(int32_t mode);
    void VertexColorAlphaFlag(bool enabled);

    bool IsTransparent(const ADrawContext* context = nullptr, const Devices::Color* color = nullptr) const override;
    using EffectInstance::IsTransparent;
    Ref<EffectInstance> Clone() const override;
};

}  // namespace QRN::Devices
