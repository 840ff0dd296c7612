/// Textures: images laid onto geometry by its texture coordinates, and how they are sampled.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/image.h>
#include <zarvo/values.h>

#include <array>

enum class ZT_Texture_Kind : int32_t { Image = 1, Procedural = 2, CubeMap = 4 };

/// What a texture coordinate outside [0, 1] reads.
enum class ZT_Address_Mode : int32_t {
    Border = 0,  ///< The border values.
    Clamp = 1,   ///< The nearest edge texel.
    Wrap = 2,    ///< The texture again.
    Mirror = 3,  ///< The texture again, every other time turned round.
};

enum class ZT_Filter_Kind : int32_t {
    Plain = 1,      ///< The nearest texel of the image itself.
    Mipmapped = 2,  ///< By the mipmap mode, over the coordinates the dimension gives.
    Cube = 4,       ///< A cube map, by three coordinates.
};

enum class ZT_Mipmap_Mode : int32_t { None = 0, Nearest = 1, Linear = 2, LinearBetweenLevels = 3 };

struct ZT_Texture_Filter {
    ZT_Filter_Kind kind = ZT_Filter_Kind::Plain;
    ZT_Mipmap_Mode mipmap_mode = ZT_Mipmap_Mode::None;
    int32_t level_mode = 0;  ///< 0 to 2: how the level is chosen between the nearest ones.
    /// What the Border address mode reads, one value a channel; 0xFFFFFFFF leaves a channel unset.
    std::array<uint32_t, 4> border{};
    int32_t sampling = 0;  ///< For the other kinds: 4 when any sampler will do.
};

/// Where texture coordinates come from.
enum class ZT_Mapping_Kind : int32_t {
    Parameters = 1,   ///< The vertices' parameters.
    Projected = 2,    ///< The positions, seen from a projector.
    Environment = 3,  ///< The normals, as a reflection of the surroundings, which the host works out itself.
};

struct ZT_Texture_Mapping {
    bool on = true;  ///< Off: the texture is not applied.
    ZT_Mapping_Kind kind = ZT_Mapping_Kind::Parameters;
};

namespace ZT_Texture_Flag {
/// The texels lie on pixels, as an image drawn to scale does: a driver that places pixel centres on whole
/// coordinates reads half a texel further.
inline constexpr uint32_t PixelAligned = 0x200;
}  // namespace ZT_Texture_Flag

class ZT_Texture_Data : public ZT_Counted, public ZT_Cached_Data_Hook {
public:
    virtual ZT_Texture_Kind kind() const = 0;

    /// False while the texture cannot be drawn as it is.
    virtual bool is_usable() const = 0;

    /// The image of one mip level and cube face; empty when there is none.
    virtual ZT_Shared_Image image(int32_t level, int32_t face) const = 0;

    ZT_Int_XY offset;  ///< Shifts the image against the texture coordinates, in texels.
    ZT_Address_Mode u_mode = ZT_Address_Mode::Wrap;
    ZT_Address_Mode v_mode = ZT_Address_Mode::Wrap;
    ZT_Address_Mode w_mode = ZT_Address_Mode::Wrap;
    ZT_Texture_Filter filter;
    /// The texture coordinates it takes, less one: 1 for u and v, 2 for u, v and w.
    int32_t dimension = 1;
    ZT_Texture_Mapping mapping;
    /// Its image is a target that primitives are drawn into, so its pixels change without the host knowing.
    bool drawn_into = false;
    /// The texture takes the place of the surface's colour, instead of being modulated by it.
    bool decal = false;
    uint32_t flags = 0;  ///< ZT_Texture_Flag bits.
};

using ZT_Texture = ZT_Handle<ZT_Texture_Data>;

/// A texture that is one image.
class ZT_Simple_Image_Texture : public ZT_Texture {
public:
    ZT_Simple_Image_Texture() = default;
    ZARVO_API explicit ZT_Simple_Image_Texture(ZT_Shared_Image image);
};

/// A cube map. Its image holds the six faces, each `face_size()` texels square, in two columns of three rows: the
/// left column holds faces 1, 3 and 5 from the top, the right one faces 0, 2 and 4, the faces being +x, -x, +y, -y,
/// +z and -z in that order.
class ZT_Cube_Map_Texture : public ZT_Texture {
public:
    ZT_Cube_Map_Texture() = default;
    /// The filter kind becomes Cube and the dimension 2. Throws std::invalid_argument for an image that is not two
    /// squares wide and three high.
    ZARVO_API explicit ZT_Cube_Map_Texture(ZT_Shared_Image image);

    /// 0 for an empty handle.
    ZARVO_API int32_t face_size() const;
    /// The top left texel of a face within the image, counting rows from the top.
    static constexpr ZT_Int_XY face_origin(int32_t face, int32_t face_size) {
        return {(face % 2 == 0 ? 1 : 0) * face_size, (face / 2) * face_size};
    }
};
