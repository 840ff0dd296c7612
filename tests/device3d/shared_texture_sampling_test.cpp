// Host textures drawn by two views of a process: the sampling that the engine is left with is the process's, so each
// view samples its textures by their own address modes whatever the other view drew last.
#include <zarvo/geometry3d.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using SharedTextureSampling = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(SharedTextureSampling);

constexpr uint32_t kGrey = 0xFF7F7F7F;
/// Each two columns of the image, from the left.
constexpr uint32_t kColumnColors[] = {kRed, kGreen, kBlue, kGrey};

/// An 8 x 8 image of four bands two texels wide, in `kColumnColors`.
ZT_Shared_Image Bands() {
    ZT_Shared_Image image(8, 8, ZT_Raster_Format::RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            std::memcpy(image->writable_row(y).data() + 4 * x, &kColumnColors[x / 2], 4);
    return image;
}

/// A square from x = 8 to 56, unlit, whose u runs from -0.5 to 1.5 across it: 24 pixels a repeat, 3 a texel.
ZT_Shell Square() {
    ZT_Shell shell(std::vector<ZT_Point>{{8, 8, 0}, {56, 8, 0}, {8, 40, 0}, {56, 40, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_parameters(
        std::vector<ZT_Parameter>{{-0.5f, 0, 0}, {1.5f, 0, 0}, {-0.5f, 1, 0}, {1.5f, 1, 0}}, 1);
    return shell;
}

ZT_Texture Texture(ZT_Address_Mode mode) {
    ZT_Simple_Image_Texture texture(Bands());
    texture->u_mode = mode;
    texture->v_mode = mode;
    return texture;
}

Picture Drawn(View3D& view, const ZT_Texture& texture, const std::string& label) {
    ZT_Rendition rendition = view.FrontCamera(kWindowColor, kWhite);
    rendition.set_surface(ZT_Surface({.texture = texture}));
    view.Begin();
    view->draw(ZT_Actions::Shell3D, rendition, Square());
    view.EndAndShow();
    Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), label);
    return picture;
}

/// The colour that the middle pixel of texel position t (0 to 7 inside the image, counted on past it both ways) shows,
/// the texture clamped or repeated.
uint32_t Expected(int t, bool clamped) {
    const int texel = clamped ? std::clamp(t, 0, 7) : (t % 8 + 8) % 8;
    return kColumnColors[texel / 2];
}

// A view draws a wrapped texture, the other a clamped one, and the first then a clamped one of its own: it was drawn
// with the wrapping sampler it kept from its first picture, since the process's sampling already said clamp.
TEST_P(SharedTextureSampling, EachViewSamplesByItsTexturesModesWhateverTheOtherViewDrewLast) {
    View3D& first = Open();
    View3D& second = Open();
    const ZT_Texture wrapped = Texture(ZT_Address_Mode::Wrap);
    const ZT_Texture clamped = Texture(ZT_Address_Mode::Clamp);
    const ZT_Texture clampedToo = Texture(ZT_Address_Mode::Clamp);
    const struct {
        View3D& view;
        const ZT_Texture& texture;
        bool clamped;
        const char* label;
    } draws[] = {{first, wrapped, false, "first_wrapped"},
                 {second, clamped, true, "second_clamped"},
                 {first, clampedToo, true, "first_clamped"}};
    for (const auto& draw : draws) {
        SCOPED_TRACE(draw.label);
        const Picture picture = Drawn(draw.view, draw.texture, draw.label);
        // Texel positions -4 to 11 across the square, from u = -0.5 to 1.5; the middle pixel of each is column
        // 3t + 21 and shows it with the plain filter. Host rows run up, the picture's down.
        for (int t = -4; t < 12; ++t)
            EXPECT_EQ(picture.At(3 * t + 21, 47 - 24), Expected(t, draw.clamped)) << "texel position " << t;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
