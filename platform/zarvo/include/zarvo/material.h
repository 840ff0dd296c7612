/// Materials: how a rendition's colour is applied.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/image.h>
#include <zarvo/texture.h>
#include <zarvo/values.h>

#include <array>

enum class ZT_Drawing_Mode : int32_t { Plain = 0, Textured = 3, Glow = 7 };

/// The look of highlighted geometry.
struct ZT_Glow {
    static constexpr uint32_t kNoGlowPoints = 1 << 2;  ///< Dots and markers take the glow colour without a halo.

    ZT_RGB32 glow_color;       ///< The halo.
    ZT_RGB32 highlight_color;  ///< What wide lines, fills and text take in place of their own colour.
    uint32_t width = 0;        ///< Of the halo, in pixels.
    uint32_t flags = 0;
};

class ZT_Material_Data : public ZT_Counted, public ZT_Cached_Data_Hook {
public:
    virtual ZT_Drawing_Mode drawing_mode() const = 0;

    /// Empty unless the material is textured.
    virtual ZT_Texture texture() const { return {}; }

    /// Null unless the material glows.
    virtual const ZT_Glow* glow() const { return nullptr; }
};

/// An empty handle is the plain material.
using ZT_Material = ZT_Handle<ZT_Material_Data>;

class ZT_Basic_Textured_Material : public ZT_Material {
public:
    ZARVO_API explicit ZT_Basic_Textured_Material(ZT_Texture texture);
};

class ZT_Glow_Material : public ZT_Material {
public:
    ZARVO_API explicit ZT_Glow_Material(const ZT_Glow& glow);
};

// The shading of 3D surfaces.

/// A material for 3D surfaces that may carry a texture. A driver may keep what it made of it as cached data.
struct ZT_Extended_Material_Data final : ZT_Copyable<ZT_Extended_Material_Data>, ZT_Cached_Data_Hook {
    ZT_Texture texture;
};

class ZT_Extended_Material : public ZT_SharedAttribute<ZT_Extended_Material_Data> {
public:
    ZT_Extended_Material() = default;
    explicit ZT_Extended_Material(ZT_Texture texture) : ZT_SharedAttribute(new ZT_Extended_Material_Data) {
        Detach().texture = std::move(texture);
    }

    /// Empty when the material has none, or there is no material.
    ZT_Texture texture() const { return *this ? get()->texture : ZT_Texture(); }
};

/// How 3D surfaces are shaded beyond their colours.
enum class ZT_Shader_Kind : int32_t {
    None = 0,
    Textured = 4,      ///< By the extended material's texture.
    Gooch = 5,         ///< Warm towards the light and cool away from it.
    Zebra = 6,         ///< In stripes that show how smoothly the surface bends.
    Programmable = 7,  ///< By the application's own program, which only the host runs.
};

struct ZT_Shader_Data final : ZT_Copyable<ZT_Shader_Data> {
    ZT_Shader_Kind kind = ZT_Shader_Kind::None;
    ZT_Extended_Material material;
};

/// An empty handle is kind None.
class ZT_Shader : public ZT_SharedAttribute<ZT_Shader_Data> {
public:
    ZT_Shader() = default;
    explicit ZT_Shader(ZT_Shader_Kind kind, ZT_Extended_Material material = {})
        : ZT_SharedAttribute(new ZT_Shader_Data) {
        ZT_Shader_Data& data = Detach();
        data.kind = kind;
        data.material = std::move(material);
    }

    ZT_Shader_Kind kind() const { return *this ? get()->kind : ZT_Shader_Kind::None; }
    ZT_Extended_Material material() const { return *this ? get()->material : ZT_Extended_Material(); }
};

/// The kinds of surface material, each of which reads its own values.
enum class ZT_Surface_Kind : int32_t {
    Colored = 1,     ///< The rendition's colour lit, with the material's colour as highlight.
    Standard = 2,    ///< Ambient, diffuse and specular colours of its own.
    TwoTone = 3,     ///< An ambient colour and a second colour for the rest.
    Textured = 4,    ///< Its texture, or its colours where it has none.
    Reflective = 5,  ///< Mirrors its surroundings by its parameters.
    Procedural = 6,  ///< A pattern made by its parameters.
};

/// Colours are of three channels from 0 to 1; their alpha is not read.
struct ZT_Surface_Values {
    ZT_Surface_Kind kind = ZT_Surface_Kind::Standard;
    ZT_RGBA color{1, 1, 1, 1};
    ZT_RGBA second_color{1, 1, 1, 1};
    ZT_RGBA ambient{0, 0, 0, 1};
    ZT_RGBA diffuse{1, 1, 1, 1};
    ZT_RGBA specular{0, 0, 0, 1};
    float shininess = 0;  ///< 1 or less gives no highlight.
    float opacity = 1;    ///< 1 opaque.
    float reflection = 0;
    std::array<float, 4> parameters{};  ///< What the reflective and procedural kinds work from.
    ZT_Texture texture;

    friend bool operator==(const ZT_Surface_Values&, const ZT_Surface_Values&) = default;
};

struct ZT_Surface_Data final : ZT_Copyable<ZT_Surface_Data>, ZT_Surface_Values {
    explicit ZT_Surface_Data(const ZT_Surface_Values& values) : ZT_Surface_Values(values) {}
};

/// An empty handle is no surface material.
class ZT_Surface : public ZT_SharedAttribute<ZT_Surface_Data> {
public:
    ZT_Surface() = default;
    explicit ZT_Surface(const ZT_Surface_Values& values) : ZT_SharedAttribute(new ZT_Surface_Data(values)) {}
};
