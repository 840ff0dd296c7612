/*
 * Builds small host textures in memory and checks what their wrappers report. The cube map test
 * writes a known number into each face of a sheet, wraps it, then reads the sheet back at the
 * origins the class computes. The shadow map test copies a map out of a set and changes the copy,
 * to show that the two don't share writes.
 */
#include <gtest/gtest.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>

#include <cstring>
#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

TEST(HostTextures, ACubeMapFindsEachFaceInItsSheet) {
    // Two faces of 4 texels across and three down, each filled with its own number; +x is top right.
    constexpr int32_t kSize = 4;
    std::vector<uint32_t> pixels(2 * kSize * 3 * kSize);
    const int32_t faces_by_row[3][2] = {{1, 0}, {3, 2}, {5, 4}};
    for (int32_t y = 0; y < 3 * kSize; ++y) {
        // The low byte carries the face number: x = 5, y = 2 falls in row 0, column 1, so face 0.
        for (int32_t x = 0; x < 2 * kSize; ++x)
            pixels[y * 2 * kSize + x] = 0xFF000000u | uint32_t(faces_by_row[y / kSize][x / kSize]);
    }
    const ZT_Cube_Map_Texture cube(ZT_Shared_Image(2 * kSize, 3 * kSize, ZT_Raster_Format::RGB32, 0, pixels.data()));
    ASSERT_EQ(cube.face_size(), kSize);
    EXPECT_EQ(cube->kind(), ZT_Texture_Kind::CubeMap);
    EXPECT_EQ(cube->filter.kind, ZT_Filter_Kind::Cube);
    EXPECT_TRUE(cube->is_usable());

    const ZT_Shared_Image sheet = cube->image(0, 0);
    for (int32_t face = 0; face < 6; ++face) {
        const ZT_Int_XY origin = ZT_Cube_Map_Texture::face_origin(face, kSize);
        uint32_t first = 0;
        uint32_t last = 0;
        std::memcpy(&first, sheet->rows()[origin.y] + 4 * origin.x, 4);
        // Opposite corners together catch a wrong origin; at x = 4 the last texel starts at byte 4
        // * (4 + 3) = 28.
        std::memcpy(&last, sheet->rows()[origin.y + kSize - 1] + 4 * (origin.x + kSize - 1), 4);
        EXPECT_EQ(first & 0xFF, uint32_t(face));
        EXPECT_EQ(last & 0xFF, uint32_t(face));
    }

    // A width of 8 means faces of 4, which need a height of 12.
    EXPECT_THROW(ZT_Cube_Map_Texture(ZT_Shared_Image(8, 8, ZT_Raster_Format::RGB32)), std::invalid_argument);
    // Braces keep this an expression; with parentheses it would declare a function.
    EXPECT_THROW(ZT_Cube_Map_Texture{ZT_Shared_Image()}, std::invalid_argument);
}

TEST(HostTextures, ShadowMapsAreValuesAndASetStartsIdle) {
    const ZT_Shadow_Map map(ZT_Shared_Image(16, 16, ZT_Raster_Format::RGB32),
                            ZT_Light::spot({1, 1, 1}, {0, 0, 5}, {0, 0, -1}, 0.3, 0.5), ZT_Camera());
    ZT_Shadow_Map_Set set{.maps = {map}};
    EXPECT_EQ(set.index, ZT_Shadow_Map_Set::kIdle);

    ZT_Shadow_Map changed = set.maps[0];
    changed.Detach().image = ZT_Shared_Image(32, 32, ZT_Raster_Format::RGB32);
    EXPECT_EQ(set.maps[0]->image->width(), 16) << "a map written through a copy leaves the set's alone";
    EXPECT_EQ(changed->light->kind(), ZT_Light_Kind::Spot);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
