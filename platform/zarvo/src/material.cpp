#include <zarvo/material.h>

namespace {

class Image_Texture final : public ZT_Texture_Data {
public:
    explicit Image_Texture(ZT_Shared_Image image) : m_image(std::move(image)) {}

    ZT_Texture_Kind kind() const override { return ZT_Texture_Kind::Image; }
    bool is_usable() const override {
        return m_image && m_image->format() == ZT_Raster_Format::RGB32 && m_image->width() > 0 && m_image->height() > 0;
    }
    ZT_Shared_Image image(int32_t level, int32_t face) const override {
        return level == 0 && face == 0 ? m_image : ZT_Shared_Image();
    }

private:
    ZT_Shared_Image m_image;
};

class Textured_Material final : public ZT_Material_Data {
public:
    explicit Textured_Material(ZT_Texture texture) : m_texture(std::move(texture)) {}

    ZT_Drawing_Mode drawing_mode() const override { return ZT_Drawing_Mode::Textured; }
    ZT_Texture texture() const override { return m_texture; }

private:
    ZT_Texture m_texture;
};

class Glow_Material final : public ZT_Material_Data {
public:
    explicit Glow_Material(const ZT_Glow& glow) : m_glow(glow) {}

    ZT_Drawing_Mode drawing_mode() const override { return ZT_Drawing_Mode::Glow; }
    const ZT_Glow* glow() const override { return &m_glow; }

private:
    ZT_Glow m_glow;
};

}  // namespace

ZT_Simple_Image_Texture::ZT_Simple_Image_Texture(ZT_Shared_Image image)
    : ZT_Texture(new Image_Texture(std::move(image))) {}

ZT_Basic_Textured_Material::ZT_Basic_Textured_Material(ZT_Texture texture)
    : ZT_Material(new Textured_Material(std::move(texture))) {}

ZT_Glow_Material::ZT_Glow_Material(const ZT_Glow& glow) : ZT_Material(new Glow_Material(glow)) {}
