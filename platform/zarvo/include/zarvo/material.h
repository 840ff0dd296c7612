/// Materials: how a rendition's colour is applied.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/image.h>
#include <zarvo/values.h>

enum class ZT_Texture_Kind : int32_t { Image = 1, Procedural = 2 };

class ZT_Texture_Data : public ZT_Counted, public ZT_Cached_Data_Hook {
public:
    virtual ZT_Texture_Kind kind() const = 0;

    /// False while the texture cannot be drawn as it is.
    virtual bool is_usable() const = 0;

    /// The image of one mip level and cube face; empty when there is none.
    virtual ZT_Shared_Image image(int32_t level, int32_t face) const = 0;

    ZT_Int_XY offset;  ///< Shifts the image against the texture coordinates, in texels.
};

using ZT_Texture = ZT_Handle<ZT_Texture_Data>;

/// A texture that is one image.
class ZT_Simple_Image_Texture : public ZT_Texture {
public:
    ZT_Simple_Image_Texture() = default;
    ZARVO_API explicit ZT_Simple_Image_Texture(ZT_Shared_Image image);
};

enum class ZT_Drawing_Mode : int32_t { Plain = 0, Textured = 3, Glow = 7 };

/// The look of highlighted geometry.
struct ZT_Glow {
    ZT_RGB32 glow_color;       ///< The halo.
    ZT_RGB32 highlight_color;  ///< What wide lines, fills and text take in place of their own colour.
    uint32_t width = 0;        ///< Of the halo, in pixels.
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
