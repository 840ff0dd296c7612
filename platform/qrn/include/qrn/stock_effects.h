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
//
// "Stock_BasicMaterial" lights surfaces with the draw context's graphic scheme: up to eight lights, each adding
//   max(N . L, 0) * diffuse * light colour + (N . H)^Glossiness * SpecularColor * light specular colour
// (the specular part only where both dot products are positive), weakened for point and spot lights by
// 1 / (a0 + a1 d + a2 d^2), to nothing beyond their range, and for spot lights by their cone. L points to the light
// (a distant light's direction), H halfway between L and the camera's direction, N the normal in world space. Then
//   colour = EmissiveColor + sum of the lights' ambient colours * AmbientColor + the lights' parts
//   alpha  = Opacity, or the vertex alpha with DiffuseColorSource 2, whose vertex colour is the diffuse colour
// times the extra colour and alpha, with clip planes and alpha test as above. Before the lights, the diffuse colour
// takes the textures:
//   BaseTexture b sampled at TEXCOORD0: BaseTextureBlendMode 1 (decal): diffuse = lerp(diffuse, b.rgb, b.a), else
//   diffuse *= b.rgb; alpha *= b.a when BaseTextureAlphaFlag
//   EnvironmentTexture e as a sphere map: with r the view direction reflected about N, in the camera's axes (x right,
//   y up, z ahead), and m = 2 |r - (0, 0, 1)|, e is sampled at (r.x / m + 0.5, 0.5 - r.y / m), so that a surface
//   facing the camera takes the middle of the map; a cube map is sampled in the direction of r in world space;
//   diffuse = lerp(diffuse, diffuse * e.rgb, ReflectionBlend)
// It reads POSITION, NORMAL, COLOR with DiffuseColorSource 2, and TEXCOORD0 with a base texture. An instance is
// transparent when its alpha can be below 1: Opacity below 1, vertex colours, or the base texture's alpha in use.
//
// "Stock_Zebra" paints stripes of StripeColor0 and StripeColor1 (times the extra colour and alpha):
//   t = frac(StripeDensity * (ZebraEffectType 1 to 5 ? N . StripeDir : world position . StripeDir))
//   colour = t < 0.5 ? StripeColor0 : StripeColor1
// with N the normal in world space. It reads POSITION and NORMAL, and takes the clip planes.
#pragma once

#include <qrn/effects.h>
#include <qrn/export.h>
#include <qrn/graphic_scheme.h>

namespace QRN::Devices {

inline constexpr std::wstring_view kStockSolid = L"Stock_Solid";
inline constexpr std::wstring_view kStockBasicMaterial = L"Stock_BasicMaterial";
inline constexpr std::wstring_view kStockZebra = L"Stock_Zebra";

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

class QRN_API BasicMaterialEffectInstance : public ASpecializationEffectInstance {
public:
    using ASpecializationEffectInstance::ASpecializationEffectInstance;

    /// As "Stock_Solid"'s `ColorSource`: 2 takes the diffuse colour from the vertices.
    void DiffuseColorSource(int32_t source);
    void DiffuseColor(const Devices::Color& color);
    void Opacity(float opacity);
    void AmbientColor(const Devices::Color& color);
    void SpecularColor(const Devices::Color& color);
    void EmissiveColor(const Devices::Color& color);
    void Glossiness(float glossiness);
    void EnvironmentTexture(TextureInstance* texture);
    void BaseTexture(TextureInstance* texture);
    void BaseTextureAlphaFlag(bool enabled);
    void BaseTextureBlendMode(int32_t mode);
    void ReflectionBlend(float blend);

    bool IsTransparent(const ADrawContext* context = nullptr, const Devices::Color* color = nullptr) const override;
    using EffectInstance::IsTransparent;
    Ref<EffectInstance> Clone() const override;
};

class QRN_API ZebraEffectInstance : public ASpecializationEffectInstance {
public:
    using ASpecializationEffectInstance::ASpecializationEffectInstance;

    void ZebraEffectType(int32_t type);
    void StripeColor0(const Devices::Color& color);
    void StripeColor1(const Devices::Color& color);
    void StripeDir(const Vector3& direction);
    void StripeDensity(float density);

    Ref<EffectInstance> Clone() const override;
};

}  // namespace QRN::Devices
