// The material library's physically based materials, as the stand-in makes them: an instance of the basic material
// whose colours are albedos, and the procedural textures that such an instance carries until its user builds them.
//
// A surface that scatters evenly reflects its albedo over pi of the light that falls on it. The lights of a draw
// context are in the basic material's units, in which a white light on a white surface gives white; a caller who draws
// a physically based instance under them scales them by pi around the draw, so that both kinds of material come out
// alike under one light.
#pragma once

#include <qrn/effects.h>
#include <qrn/export.h>
#include <qrn/graphic_scheme.h>
#include <qrn/matrix.h>
#include <qrn/stock_effects.h>

namespace QRN::Devices {

class AVirtualDevice;

/// An instance of "Stock_BasicMaterial" whose diffuse and specular colours are albedos: the effect lights it with
/// those colours over pi.
class QRN_API TrelmicMaterialEffectInstance final : public BasicMaterialEffectInstance {
public:
    static constexpr InterfaceId InterfaceID = 2;

    using BasicMaterialEffectInstance::BasicMaterialEffectInstance;

    void* QueryInterface(InterfaceId id) override;
    Ref<EffectInstance> Clone() const override;
};

/// What a texture instance without a texture carries when its texture is to be made from a pattern over the domain of
/// the texture coordinates it is drawn with. The stand-in's patterns are of one colour, which the domain and the matrix
/// place but do not change.
class QRN_API ProceduralTextureData final : public Objects::ARefCounted {
public:
    /// `dependentParameter`, when not null, names the parameter of the effect instance that takes the built texture's
    /// matrix: the instance's parameter-dependency data.
    explicit ProceduralTextureData(const Color& color, Objects::UString dependentParameter = nullptr)
        : m_color(color), m_dependentParameter(dependentParameter) {}

    /// What `texture` carries, or null.
    static ProceduralTextureData* Of(const TextureInstance& texture);
    /// Hangs `data` on `texture`, which then holds it; null removes what it carries.
    static void Attach(TextureInstance& texture, ProceduralTextureData* data);

    /// The box of texture coordinates, u and v and w, that the pattern spans: the unit cube until set.
    void SetTextureDomain(const Vector3& minimum, const Vector3& maximum) {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    const Vector3& DomainMinimum() const { return m_minimum; }
    const Vector3& DomainMaximum() const { return m_maximum; }
    const Devices::Color& PatternColor() const { return m_color; }
    Objects::UString DependentParameter() const { return m_dependentParameter; }

private:
    Devices::Color m_color;
    Objects::UString m_dependentParameter = nullptr;
    Vector3 m_minimum = {0, 0, 0};
    Vector3 m_maximum = {1, 1, 1};
};

/// A texture of the data's pattern over its domain, mapped by `matrix`: a static 4 x 4 texture in `R8G8B8A8` from the
/// device's texture cache. Null when the device refuses it.
QRN_API Ref<ASimpleTexture> BuildProceduralTexture(AVirtualDevice& device, const ProceduralTextureData& data,
                                                   const Objects::ADevMatrix& matrix);

}  // namespace QRN::Devices
