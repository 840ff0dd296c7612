// The highlights of lit surfaces drawn through the shell action, by the values of the host's surface material.
#include <zarvo/material.h>

#include <array>
#include <cmath>
#include <vector>

#include "device3d/geometry3d/geometry_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

using SurfaceHighlights = GeometryTest;

/// The square run facing the camera, its normals towards it.
ZT_Shell SquareShell() {
    ZT_Shell shell = SquareRun();
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    return shell;
}

// A distant white light 60 degrees off the view, in the plane of x and z, and an ambient light of 0.5, over a square
// that faces the camera: the surface's ambient colour (0, 0, 0.4) takes 0.2 of blue, its diffuse red 0.5 x cos 60, and
// its specular green 0.5 x cos(30)^8 = 0.5 x 0.75^4 at the highlight power 4 x 2 that the host's shininess 2 gives,
// whether lit by the stock lit material or per pixel. Gooch shading takes the surface's specular colour for its
// highlight: lit along the view, the highlight is full strength and adds the specular blue 0.25 over the warm tone of
// the grey vertex colour, the mean of the eight warm corners (0.46875, 0.46875, 0.2) and 0.6 of the grey.
TEST_P(SurfaceHighlights, TakeTheHostsSpecularColourAndShininessToTheHighlight) {
    constexpr double kSixty = 1.0471975511965976;
    const ZT_Light offTheView = ZT_Light::distant({1, 1, 1}, {-std::sin(kSixty), 0, -std::cos(kSixty)});
    const ZT_Light alongTheView = ZT_Light::distant({1, 1, 1}, {0, 0, -1});
    const double grey = 128 / 255.0;
    struct Case {
        const char* name;
        ZT_Shading_Mode mode;
        ZT_Shader_Kind shader;
        ZT_Light light;
        ZT_RGBA specular;
        std::array<double, 3> expected;
    };
    const Case cases[] = {
        {"lit",
         ZT_Shading_Mode::Smooth,
         ZT_Shader_Kind::None,
         offTheView,
         {0, 0.5f, 0, 1},
         {0.25, 0.5 * 0.31640625, 0.2}},
        {"per pixel",
         ZT_Shading_Mode::PerPixel,
         ZT_Shader_Kind::None,
         offTheView,
         {0, 0.5f, 0, 1},
         {0.25, 0.5 * 0.31640625, 0.2}},
        {"Gooch",
         ZT_Shading_Mode::Smooth,
         ZT_Shader_Kind::Gooch,
         alongTheView,
         {0, 0, 0.25f, 1},
         {0.46875 + 0.6 * grey, 0.46875 + 0.6 * grey, 0.2 + 0.6 * grey + 0.25}},
    };
    Driver().Gooch().lightDirection = {0, 0, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        ZT_Shell shell = SquareShell();
        ZT_Rendition view = CameraView(0xFF808080);
        view.set_shading_mode(c.mode);
        if (c.shader != ZT_Shader_Kind::None)
            view.set_shader(ZT_Shader(c.shader));
        view.set_light_list(ZT_Light_List({ZT_Light::ambient({0.5, 0.5, 0.5}), c.light}));
        view.set_surface(ZT_Surface(
            {.ambient = {0, 0, 0.4f, 1}, .diffuse = {0.5f, 0, 0, 1}, .specular = c.specular, .shininess = 2}));
        Driver().draw(ZT_Actions::Shell3D, view, shell);
        const uint32_t pixel = At(EndAndRead(), 30, 30);
        EXPECT_NEAR(Red(pixel), 255 * c.expected[0], 1);
        EXPECT_NEAR(Green(pixel), 255 * c.expected[1], 1);
        EXPECT_NEAR(Blue(pixel), 255 * c.expected[2], 1);
    }
}

INSTANTIATE_ON_EVERY_SETUP(SurfaceHighlights);

}  // namespace
}  // namespace Brivant::Graphics::Testing
