// The host's "Alpha Test" through the loaded module: each fragment of a surface is kept or dropped by comparing its
// alpha with the reference, in every family of surface effects: the engine's unlit and lit materials, the Phong
// material lit at every pixel, and Gooch tones.
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>

#include <string>
#include <vector>

#include "device_3d_fixture.h"
#include "host/view.h"

namespace Brivant::Graphics::Testing {
namespace {

using AlphaTestOption = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(AlphaTestOption);

constexpr uint32_t kWindow = 0xFF202020;

/// Columns 4 to 59 of rows `bottom` and `bottom` + 1, facing the camera, in a colour of `alpha` at every vertex.
ZT_Shell Band(int bottom, uint8_t alpha) {
    const float y0 = static_cast<float>(bottom) - 0.5f;
    const float y1 = y0 + 2;
    ZT_Shell shell(std::vector<ZT_Point>{{4, y0, 0}, {60, y0, 0}, {4, y1, 0}, {60, y1, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_vertex_colors(std::vector<ZT_RGB32>(4, ZT_RGB32::from_argb(uint32_t{alpha} << 24 | 0x00C0C0)));
    return shell;
}

// The reference is the alpha 128 of a colour byte, so that each comparison keeps a different set of the four alphas:
// 64 lies below it, 128 on it (within the test's tolerance) and 192 and 255 above it.
TEST_P(AlphaTestOption, KeepsTheFragmentsWhoseAlphaComparesTrueWithTheReferenceInEveryFamilyOfSurfaces) {
    View3D& view = Open();
    struct Family {
        const char* what;
        bool lit;
        ZT_Shading_Mode mode;
        ZT_Shader_Kind shader;
    };
    const Family families[] = {{"unlit", false, ZT_Shading_Mode::Smooth, ZT_Shader_Kind::None},
                               {"lit at the vertices", true, ZT_Shading_Mode::Smooth, ZT_Shader_Kind::None},
                               {"lit at every pixel", true, ZT_Shading_Mode::PerPixel, ZT_Shader_Kind::None},
                               {"Gooch tones", true, ZT_Shading_Mode::Smooth, ZT_Shader_Kind::Gooch}};
    constexpr uint8_t kAlphas[] = {64, 128, 192, 255};
    constexpr uint8_t kReference = 128;
    // Comparisons as the option numbers them.
    struct Comparison {
        const char* what;
        bool (*keeps)(uint8_t alpha);
    };
    const Comparison comparisons[] = {
        {"never", [](uint8_t) { return false; }},
        {"less", [](uint8_t a) { return a < kReference; }},
        {"less or equal", [](uint8_t a) { return a <= kReference; }},
        {"equal", [](uint8_t a) { return a == kReference; }},
        {"greater or equal", [](uint8_t a) { return a >= kReference; }},
        {"greater", [](uint8_t a) { return a > kReference; }},
        {"not equal", [](uint8_t a) { return a != kReference; }},
        {"always", [](uint8_t) { return true; }},
    };
    const auto bottomOf = [](size_t family, size_t alpha) { return 1 + 3 * static_cast<int>(4 * family + alpha); };

    for (int32_t code = 0; code < 8; ++code) {
        SCOPED_TRACE(comparisons[code].what);
        view.Begin(kWindow);
        view.Get(Options::AlphaTest)(&view.Device(), true, code, kReference / 255.0f);
        std::vector<ZT_Shell> shells;
        shells.reserve(16);
        for (size_t f = 0; f < 4; ++f)
            for (size_t a = 0; a < 4; ++a) {
                ZT_Rendition rendition = view.FrontCamera(kWindow, 0xFFC08040);
                if (families[f].lit) {
                    rendition.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0.6, -0.8})}));
                    rendition.set_shading_mode(families[f].mode);
                }
                if (families[f].shader != ZT_Shader_Kind::None)
                    rendition.set_shader(ZT_Shader(families[f].shader));
                shells.push_back(Band(bottomOf(f, a), kAlphas[a]));
                view->draw(ZT_Actions::Shell3D, rendition, shells.back());
            }
        view.Get(Options::AlphaTest)(&view.Device(), false, code, kReference / 255.0f);
        view.EndAndShow();
        const Picture picture = view.Read();
        for (size_t f = 0; f < 4; ++f)
            for (size_t a = 0; a < 4; ++a) {
                const int row = 47 - bottomOf(f, a);
                for (const int x : {5, 32, 58})
                    EXPECT_EQ(picture.At(x, row) != kWindow, comparisons[code].keeps(kAlphas[a]))
                        << families[f].what << ", alpha " << int{kAlphas[a]} << ", column " << x;
            }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
