/*
 * Wraps a shared image as texture data, plain or as a cube map's sheet. A plain image is taken as
 * it comes and judged later by `is_usable`, while a sheet's shape is checked before its data is
 * built.
 */
#include <zarvo/texture.h>

#include <stdexcept>

namespace {

class Image_Texture final : public ZT_Texture_Data {
public:
    explicit Image_Texture(ZT_Shared_Image image) : m_image(std::move(image)) {}

    ZT_Texture_Kind kind() const override { return ZT_Texture_Kind::Image; }
    // A null image can get this far, so it is tested before its format is read.
    bool is_usable() const override {
        return m_image && m_image->format() == ZT_Raster_Format::RGB32 && m_image->width() > 0 && m_image->height() > 0;
    }
    ZT_Shared_Image image(int32_t level, int32_t face) const override {
        return level == 0 && face == 0 ? m_image : ZT_Shared_Image();
    }

private:
    ZT_Shared_Image m_image;
};

/// Its image is the whole sheet of faces, given as face 0 of level 0.
class Cube_Map_Texture final : public ZT_Texture_Data {
public:
    explicit Cube_Map_Texture(ZT_Shared_Image image) : m_image(std::move(image)) {
        filter.kind = ZT_Filter_Kind::Cube;
        dimension = 2;
    }

    ZT_Texture_Kind kind() const override { return ZT_Texture_Kind::CubeMap; }
    // Needs no test for null or height: `ZT_Cube_Map_Texture` admits only a non-null sheet half as
    // high again as wide.
    bool is_usable() const override { return m_image->format() == ZT_Raster_Format::RGB32 && m_image->width() > 0; }
    ZT_Shared_Image image(int32_t level, int32_t face) const override {
        return level == 0 && face == 0 ? m_image : ZT_Shared_Image();
    }

private:
    ZT_Shared_Image m_image;
};

}  // namespace

ZT_Simple_Image_Texture::ZT_Simple_Image_Texture(ZT_Shared_Image image)
    : ZT_Texture(new Image_Texture(std::move(image))) {}

// A 512 by 768 sheet passes, as 512 / 2 * 3 = 768; a null image or an odd width throws. A 0 by 0
// image passes too, but is then not usable.
ZT_Cube_Map_Texture::ZT_Cube_Map_Texture(ZT_Shared_Image image)
    : ZT_Texture(image && image->width() % 2 == 0 && image->width() / 2 * 3 == image->height()
                     ? new Cube_Map_Texture(std::move(image))
                     : throw std::invalid_argument("a cube map's image is two faces wide and three high")) {}

int32_t ZT_Cube_Map_Texture::face_size() const {
    return *this ? get()->image(0, 0)->width() / 2 : 0;
}
