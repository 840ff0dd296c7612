// Shells of every surface material in one picture, drawn through the loaded module: each band keeps its own
// material, colours, texture and lights whatever the shells before it left bound, and is drawn as it is alone.
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "device_3d_fixture.h"
#include "host/view.h"
#include "support/four_texels.h"

namespace Brivant::Graphics::Testing {
namespace {

using SurfaceMaterials = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(SurfaceMaterials);

constexpr uint32_t kWindow = 0xFF202020;
constexpr uint32_t kPen = 0xFFC08040;
constexpr int kBandsAPicture = 8;

/// The picture's colour at host pixel (x, y), y upwards.
uint32_t At(const Picture& picture, int x, int y) {
    return picture.At(x, 47 - y);
}

/// A colour that a band shows at column `x`, `row` rows above its bottom: red, green and blue of 0 to 255.
struct Sample {
    int x;
    int row;
    double red, green, blue;
};

/// How a band is drawn: its rendition, given the band's bottom row, what its shell carries, and some of its colours.
struct Band {
    std::string what;
    std::function<void(ZT_Rendition&, float bottom)> shape;
    std::vector<ZT_RGB32> vertexColors;
    std::vector<Sample> samples;
};

/// The rows of pixel centres `bottom` to `bottom` + 3 over the columns 4 to 59, facing the camera, with a normal and
/// texture coordinates at each point: v runs from 0 at the bottom to 1 at the top.
ZT_Shell BandShell(int bottom, const std::vector<ZT_RGB32>& vertexColors) {
    const float y0 = static_cast<float>(bottom) - 0.5f;
    const float y1 = y0 + 4;
    ZT_Shell shell(std::vector<ZT_Point>{{4, y0, 0}, {60, y0, 0}, {4, y1, 0}, {60, y1, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_vertex_parameters(std::vector<ZT_Parameter>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1);
    if (!vertexColors.empty())
        shell.Detach().set_vertex_colors(vertexColors);
    return shell;
}

/// The bottom of the band at `slot` of its picture: the band covers the rows of pixels from it up to 3 above it. The
/// window's first row is left out: a camera view as large as the window does not reach it.
int BottomOf(int slot) {
    return 1 + 6 * slot;
}

/// Whether each of the pixel's red, green and blue bytes lies within 1 of the sample's.
testing::AssertionResult Shows(uint32_t pixel, const Sample& sample) {
    const auto within = [](uint32_t value, double expected) { return std::abs(double(value & 0xFF) - expected) <= 1; };
    if (within(pixel >> 16, sample.red) && within(pixel >> 8, sample.green) && within(pixel, sample.blue))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << pixel << std::dec << " at " << sample.x << ", row " << sample.row
                                       << " is not " << sample.red << ", " << sample.green << ", " << sample.blue;
}

// Pictures of eight bands each hold the engine's unlit, lit and textured materials, the Phong materials lit at every
// pixel, Gooch tones and zebra stripes, translucent, textured and vertex-coloured surfaces, and, next to each other,
// surfaces of one material that differ only in their colours or their texture. Each band is then drawn alone in a
// picture of its own, and must be the same pixel for pixel; the colours that the lights give are checked where they
// follow from the maths. The pictures of all the bands are the same at every level: shells take the engine's path at
// each.
TEST_P(SurfaceMaterials, EachBandOfAPictureIsDrawnAsItIsAloneAtEveryLevel) {
    View3D& view = Open();
    ASSERT_TRUE(view.Establish());
    // Texels by rows from the top of the image, which lies at the top of a band.
    const ZT_Simple_Image_Texture warm = FourTexels({kRed, kGreen, kBlue, 0xFFFFFF00});
    const ZT_Simple_Image_Texture cold = FourTexels({0xFF00FFFF, 0xFFFF00FF, 0xFF000000, kWhite});

    // No highlight: the specular colour is black.
    ZT_Surface_Values plain;
    plain.ambient = {0.5f, 0.5f, 0.5f, 1};
    plain.diffuse = {0.8f, 0.6f, 0.4f, 1};
    ZT_Surface_Values other = plain;
    other.diffuse = {0.2f, 0.5f, 0.9f, 1};
    ZT_Surface_Values glass = plain;
    glass.opacity = 0.5f;
    // A mirroring material lit in the pen's colour, as the engine's lit material has it.
    ZT_Surface_Values mirror = plain;
    mirror.kind = ZT_Surface_Kind::Reflective;
    ZT_Surface_Values glassMirror = mirror;
    glassMirror.opacity = 0.5f;
    ZT_Surface_Values pattern = plain;
    pattern.kind = ZT_Surface_Kind::Procedural;
    pattern.parameters = {1, 2, 3, 4};
    ZT_Surface_Values warmTexture = plain;
    warmTexture.texture = warm;
    ZT_Surface_Values coldTexture = plain;
    coldTexture.texture = cold;

    // The distant light meets the bands at N . L = 0.8. The point and spot lights hang over the middle of each band.
    const auto distant = [](int) { return ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0.6, -0.8})}); };
    const auto mixed = [](int bottom) {
        return ZT_Light_List({ZT_Light::ambient({0.2f, 0.2f, 0.2f}), ZT_Light::distant({0.5, 0.5, 0.5}, {0, 0, -1}),
                              ZT_Light::point({0.5, 0.5, 0.5}, {32, bottom + 1.5, 6})});
    };
    const auto bright = [](int bottom) {
        return ZT_Light_List({ZT_Light::ambient({0.2f, 0.2f, 0.2f}), ZT_Light::distant({1, 1, 1}, {0, 0, -1}),
                              ZT_Light::point({1, 1, 1}, {32, bottom + 1.5, 6})});
    };
    const auto spot = [](int bottom) {
        return ZT_Light_List(
            {ZT_Light::spot({1, 1, 1}, {32, bottom + 1.5, 20}, {0, 0, -1}, std::acos(0.99), std::acos(0.97))});
    };
    using Lights = std::function<ZT_Light_List(int)>;
    const auto lit = [](const Lights& lights, ZT_Shading_Mode mode, const ZT_Surface_Values& surface,
                        ZT_Shader_Kind shader = ZT_Shader_Kind::None) {
        return [=](ZT_Rendition& rendition, float bottom) {
            rendition.set_light_list(lights(static_cast<int>(bottom)));
            rendition.set_shading_mode(mode);
            rendition.set_surface(ZT_Surface(surface));
            if (shader != ZT_Shader_Kind::None)
                rendition.set_shader(ZT_Shader(shader));
        };
    };
    const auto unlit = [](const ZT_Surface_Values& surface) {
        return [=](ZT_Rendition& rendition, float) { rendition.set_surface(ZT_Surface(surface)); };
    };
    const auto none = [](ZT_Rendition&, float) {};
    // The same, drawn with the pen's colour at half its alpha.
    const auto underTranslucentPen = [](const std::function<void(ZT_Rendition&, float)>& shape) {
        return [=](ZT_Rendition& rendition, float bottom) {
            shape(rendition, bottom);
            rendition.set_color(ZT_RGB32::from_argb(0x80000000 | (kPen & 0xFFFFFF)));
        };
    };
    const std::vector<ZT_RGB32> green(4, ZT_RGB32::from_argb(0xFF00FF00));
    constexpr ZT_Shading_Mode kSmooth = ZT_Shading_Mode::Smooth;
    constexpr ZT_Shading_Mode kPerPixel = ZT_Shading_Mode::PerPixel;

    // The colour at both ends of a band's middle rows.
    const auto across = [](double r, double g, double b) {
        return std::vector<Sample>{{8, 1, r, g, b}, {56, 2, r, g, b}};
    };
    // 255 x 0.8 of a diffuse colour.
    const auto lit08 = [](double r, double g, double b) {
        return std::vector<Sample>{{8, 1, 204 * r, 204 * g, 204 * b}, {56, 2, 204 * r, 204 * g, 204 * b}};
    };
    // The four texels: lower left, lower right, upper left, upper right, each as the band shows it.
    const auto texels = [](const std::array<std::array<double, 3>, 4>& shown) {
        std::vector<Sample> samples;
        const int at[4][2] = {{12, 0}, {52, 1}, {12, 3}, {52, 2}};
        for (size_t i = 0; i < 4; ++i)
            samples.push_back({at[i][0], at[i][1], shown[i][0], shown[i][1], shown[i][2]});
        return samples;
    };
    // The pen's colour (192, 128, 64) times each texel.
    const std::vector<Sample> warmUnlit = texels({{{0, 0, 64}, {192, 128, 0}, {192, 0, 0}, {0, 128, 0}}});
    const std::vector<Sample> coldUnlit = texels({{{0, 0, 0}, {192, 128, 64}, {0, 128, 64}, {192, 0, 64}}});

    const std::vector<Band> bands = {
        {"unlit", none, {}, across(192, 128, 64)},
        {"lit at the vertices", lit(distant, kSmooth, plain), {}, lit08(0.8, 0.6, 0.4)},
        {"lit at the vertices, another colour", lit(distant, kSmooth, other), {}, lit08(0.2, 0.5, 0.9)},
        {"lit at every pixel", lit(distant, kPerPixel, plain), {}, lit08(0.8, 0.6, 0.4)},
        {"lit at every pixel, another colour", lit(distant, kPerPixel, other), {}, lit08(0.2, 0.5, 0.9)},
        // Under the point light: 0.2 x 0.5 of ambient light, and half the diffuse colour from each other light.
        {"lit at every pixel by three lights", lit(mixed, kPerPixel, plain), {}, {{32, 1, 229.5, 178.5, 127.5}}},
        // The whole diffuse colour under the spot light; at column 12 its cone is far off.
        {"under a spot light", lit(spot, kPerPixel, plain), {}, {{32, 2, 204, 153, 102}, {12, 2, 0, 0, 0}}},
        {"Gooch tones", lit(distant, kSmooth, plain, ZT_Shader_Kind::Gooch), {}, {}},

        {"zebra stripes", lit(distant, kSmooth, plain, ZT_Shader_Kind::Zebra), {}, {}},
        // Half of 0.8 x the diffuse colour over the window's 32.
        {"translucent at the vertices", lit(distant, kSmooth, glass), {}, across(97.6, 77.2, 56.8)},
        {"translucent at every pixel", lit(distant, kPerPixel, glass), {}, across(97.6, 77.2, 56.8)},
        // Under the point light the lights' sum saturates red and green, (255, 255, 229.5), and half of that lies
        // over the window's 32: the lights are summed before the blend, not blended one by one.
        {"translucent at every pixel by three bright lights",
         lit(bright, kPerPixel, glass),
         {},
         {{32, 1, 143.5, 143.5, 130.75}}},
        // A translucent material lets the window through whatever its colours come from: the pen's, or the
        // vertices' with their alpha weakened by the opacity.
        {"translucent unlit", unlit(glass), {}, across(112, 80, 48)},
        {"vertex colours translucent unlit", unlit(glass), green, across(16, 143.5, 16)},
        {"vertex colours translucent at the vertices", lit(distant, kSmooth, glass), green, across(16, 118, 16)},
        {"vertex colours translucent at every pixel", lit(distant, kPerPixel, glass), green, across(16, 118, 16)},
        {"vertex colours unlit", none, green, across(0, 255, 0)},
        {"vertex colours lit at the vertices", lit(distant, kSmooth, plain), green, lit08(0, 1, 0)},
        {"vertex colours lit at every pixel", lit(distant, kPerPixel, plain), green, lit08(0, 1, 0)},
        {"lit at the vertices after vertex colours", lit(distant, kSmooth, plain), {}, lit08(0.8, 0.6, 0.4)},
        {"lit at every pixel after vertex colours", lit(distant, kPerPixel, plain), {}, lit08(0.8, 0.6, 0.4)},

        {"textured unlit", unlit(warmTexture), {}, warmUnlit},
        {"another texture unlit", unlit(coldTexture), {}, coldUnlit},
        // The engine's material lit at the vertices takes the texel times the diffuse colour.
        {"textured at the vertices",
         lit(distant, kSmooth, warmTexture),
         {},
         texels({{{0, 0, 81.6}, {163.2, 122.4, 0}, {163.2, 0, 0}, {0, 122.4, 0}}})},
        {"another texture at the vertices",
         lit(distant, kSmooth, coldTexture),
         {},
         texels({{{0, 0, 0}, {163.2, 122.4, 81.6}, {0, 122.4, 81.6}, {163.2, 0, 81.6}}})},
        // The Phong material takes the texel in place of the diffuse colour.
        {"textured at every pixel",
         lit(distant, kPerPixel, warmTexture),
         {},
         texels({{{0, 0, 204}, {204, 204, 0}, {204, 0, 0}, {0, 204, 0}}})},
        {"another texture at every pixel",
         lit(distant, kPerPixel, coldTexture),
         {},
         texels({{{0, 0, 0}, {204, 204, 204}, {0, 204, 204}, {204, 0, 204}}})},
        {"untextured after textures", lit(distant, kPerPixel, plain), {}, lit08(0.8, 0.6, 0.4)},
        {"unlit after textures", none, {}, across(192, 128, 64)},
        // 0.8 of the pen's colour; translucent, half of it over the window's 32.
        {"reflective at the vertices", lit(distant, kSmooth, mirror), {}, across(153.6, 102.4, 51.2)},
        {"reflective translucent unlit", unlit(glassMirror), {}, across(112, 80, 48)},
        {"reflective translucent at the vertices", lit(distant, kSmooth, glassMirror), {}, across(92.8, 67.2, 41.6)},
        {"reflective translucent at every pixel", lit(distant, kPerPixel, glassMirror), {}, across(92.8, 67.2, 41.6)},
        // A procedural surface, lit in the pen's colour as a reflective one is, never counts translucent, and a
        // standard one of opacity 1 counts by its opacity: under a translucent pen both are lit solid.
        {"procedural at the vertices under a translucent pen",
         underTranslucentPen(lit(distant, kSmooth, pattern)),
         {},
         across(153.6, 102.4, 51.2)},
        {"procedural at every pixel under a translucent pen",
         underTranslucentPen(lit(distant, kPerPixel, pattern)),
         {},
         across(153.6, 102.4, 51.2)},
        {"opacity 1 at every pixel under a translucent pen",
         underTranslucentPen(lit(distant, kPerPixel, plain)),
         {},
         lit08(0.8, 0.6, 0.4)},
    };

    // Draws bands `first` up to `end` of the list in one picture.
    const auto picture = [&](size_t first, size_t end) {
        std::vector<ZT_Shell> shells;
        shells.reserve(end - first);
        view.Begin(kWindow);
        for (size_t i = first; i < end; ++i) {
            const int bottom = BottomOf(static_cast<int>(i % kBandsAPicture));
            ZT_Rendition rendition = view.FrontCamera(kWindow, kPen);
            bands[i].shape(rendition, static_cast<float>(bottom));
            shells.push_back(BandShell(bottom, bands[i].vertexColors));
            view->draw(ZT_Actions::Shell3D, rendition, shells.back());
        }
        view.EndAndShow();
        return view.Read();
    };

    std::vector<Picture> together;
    for (size_t first = 0; first < bands.size(); first += kBandsAPicture) {
        const size_t end = std::min(bands.size(), first + kBandsAPicture);
        together.push_back(picture(first, end));
        KeepPicture(together.back().Enlarged(4), "together " + std::to_string(first / kBandsAPicture));
        for (size_t i = first; i < end; ++i) {
            SCOPED_TRACE(bands[i].what);
            const int bottom = BottomOf(static_cast<int>(i % kBandsAPicture));
            for (const Sample& sample : bands[i].samples)
                EXPECT_TRUE(Shows(At(together.back(), sample.x, bottom + sample.row), sample));
            const Picture alone = picture(i, i + 1);
            EXPECT_NE(At(alone, 32, bottom + 1), kWindow) << "drawn";
            for (int y = bottom; y < bottom + 4; ++y)
                for (int x = 4; x < 60; ++x)
                    ASSERT_EQ(At(together.back(), x, y), At(alone, x, y)) << x << ", " << y;
        }
    }

    for (const Level level : kLevels) {
        SCOPED_TRACE(NameOf(level));
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        ASSERT_TRUE(view.Establish());
        for (size_t first = 0; first < bands.size(); first += kBandsAPicture)
            EXPECT_TRUE(picture(first, std::min(bands.size(), first + kBandsAPicture)) ==
                        together[first / kBandsAPicture])
                << "picture " << first / kBandsAPicture;
    }
}

// Gooch tones keep the alpha of their colours: a translucent vertex colour, or a translucent material over vertex
// colours or the pen's, blends the tones of the same shell drawn opaque over the window by that alpha.
TEST_P(SurfaceMaterials, GoochTonesBlendByTheirColoursAlpha) {
    View3D& view = Open();
    ASSERT_TRUE(view.Establish());
    ZT_Surface_Values plain;
    plain.ambient = {0.5f, 0.5f, 0.5f, 1};
    plain.diffuse = {0.8f, 0.6f, 0.4f, 1};
    ZT_Surface_Values glass = plain;
    glass.opacity = 0.5f;
    const std::vector<ZT_RGB32> green(4, ZT_RGB32::from_argb(0xFF00FF00));
    const std::vector<ZT_RGB32> halfGreen(4, ZT_RGB32::from_argb(0x8000FF00));
    struct GoochBand {
        const char* what;
        const ZT_Surface_Values* surface;
        const std::vector<ZT_RGB32>* colors;
        int opaqueTwin;  ///< The band of the same tones drawn opaque, or -1 for an opaque band.
    };
    const std::vector<ZT_RGB32> penOnly;
    const GoochBand bands[] = {
        {"vertex colours", &plain, &green, -1},
        {"translucent vertex colours", &plain, &halfGreen, 0},
        {"vertex colours under a translucent material", &glass, &green, 0},
        {"the pen", &plain, &penOnly, -1},
        {"the pen under a translucent material", &glass, &penOnly, 3},
    };

    std::vector<ZT_Shell> shells;
    view.Begin(kWindow);
    for (int i = 0; i < int(std::size(bands)); ++i) {
        ZT_Rendition rendition = view.FrontCamera(kWindow, kPen);
        rendition.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0.6, -0.8})}));
        rendition.set_surface(ZT_Surface(*bands[i].surface));
        rendition.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch));
        shells.push_back(BandShell(BottomOf(i), *bands[i].colors));
        view->draw(ZT_Actions::Shell3D, rendition, shells.back());
    }
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), "gooch");

    // Every alpha here is 128 of 255: the vertices' own, or 255 weakened by an opacity of 0.5.
    constexpr double kAlpha = 128.0 / 255;
    for (int i = 0; i < int(std::size(bands)); ++i) {
        SCOPED_TRACE(bands[i].what);
        const int bottom = BottomOf(i);
        if (bands[i].opaqueTwin < 0) {
            EXPECT_NE(At(picture, 32, bottom + 1), kWindow) << "drawn";
            continue;
        }
        const int twin = BottomOf(bands[i].opaqueTwin);
        for (int row = 0; row < 4; ++row)
            for (int x = 8; x < 57; x += 16) {
                const uint32_t opaque = At(picture, x, twin + row);
                const auto blended = [&](int shift) {
                    return kAlpha * ((opaque >> shift) & 0xFF) + (1 - kAlpha) * ((kWindow >> shift) & 0xFF);
                };
                EXPECT_TRUE(Shows(At(picture, x, bottom + row), {x, row, blended(16), blended(8), blended(0)}))
                    << "over " << std::hex << opaque;
            }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
