/*
 * Supplies two materials, one carrying a texture and one a glow, behind the common material
 * handle. The drawing mode tells which of the two parts to ask for.
 */
#include <zarvo/material.h>

namespace {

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
    // Points into the material itself, so it must not be kept longer than the material.
    const ZT_Glow* glow() const override { return &m_glow; }

private:
    ZT_Glow m_glow;
};

}  // namespace

ZT_Basic_Textured_Material::ZT_Basic_Textured_Material(ZT_Texture texture)
    : ZT_Material(new Textured_Material(std::move(texture))) {}

ZT_Glow_Material::ZT_Glow_Material(const ZT_Glow& glow) : ZT_Material(new Glow_Material(glow)) {}
