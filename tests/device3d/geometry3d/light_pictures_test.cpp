// Lit surfaces of the 3D device against the lighting maths: every kind of host light, its falloff, range and cone, the
// ambient lights' average, and lights split over several passes, read back as pixels.
#include <gmock/gmock.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>

#include <cmath>
#include <string>
#include <vector>

#include "device3d/geometry3d/geometry_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LightPictures = GeometryTest;
INSTANTIATE_ON_EVERY_SETUP(LightPictures);

/// A white plate over most of the window, facing the camera, with its normals at its corners.
ZT_Shell Plate() {
    ZT_Shell shell(std::vector<ZT_Point>{{10, 5, 0}, {190, 5, 0}, {10, 95, 0}, {190, 95, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    return shell;
}

ZT_Light Ranged(ZT_Light light, double range) {
    light.Detach().has_range = true;
    light.Detach().range = range;
    return light;
}

/// The grey that a white surface shows lit with `strength` (1 white), as a byte.
double Grey(double strength) {
    return 255 * std::min(strength, 1.0);
}

// A light 4 units above the pixel (100, 50) reaches the pixel r to its right at a distance D = sqrt(r^2 + 16), at an
// angle whose cosine is 4 / D. A spot light 10 above it shines on the pixels within its cone: its outer half angle,
// 0.5, ends at r = 10 tan 0.5 = 5.46.
TEST_P(LightPictures, LightAPlateAsTheLightsKindFalloffRangeAndConeSay) {
    const auto distance = [](double r) { return std::sqrt(r * r + 16); };
    const auto facing = [&](double r) { return 4 / distance(r); };
    struct Case {
        std::string name;
        std::vector<ZT_Light> lights;
        std::vector<std::pair<int, double>> expected;  ///< Offset from (100, 50) to the right, and the grey there.
    };
    const ZT_Point_D above = {100, 50, 4};
    const std::vector<Case> cases = {
        {"point light",
         {ZT_Light::point({1, 1, 1}, above)},
         {{0, Grey(1)}, {2, Grey(facing(2))}, {8, Grey(facing(8))}, {30, Grey(facing(30))}}},
        {"point light falling off with the distance",
         {ZT_Light::point({1, 1, 1}, above, ZT_Light_Falloff::Inverse)},
         {{0, Grey(0.25)}, {2, Grey(facing(2) / distance(2))}, {8, Grey(facing(8) / distance(8))}}},
        {"point light falling off with its square",
         {ZT_Light::point({1, 1, 1}, above, ZT_Light_Falloff::InverseSquare)},
         {{0, Grey(1.0 / 16)}, {2, Grey(facing(2) / 20)}}},
        {"point light reaching 5 units",
         {Ranged(ZT_Light::point({1, 1, 1}, above), 5)},
         {{0, Grey(1)}, {2, Grey(facing(2))}, {4, 0}, {30, 0}}},
        {"point light reaching 3 units", {Ranged(ZT_Light::point({1, 1, 1}, above), 3)}, {{0, 0}, {2, 0}}},
        {"spot light",
         {ZT_Light::spot({1, 1, 1}, {100, 50, 10}, {0, 0, -1}, 0.3, 0.5)},
         {{0, Grey(1)}, {2, Grey(std::cos(std::atan(0.2)))}, {8, 0}, {30, 0}}},
        {"one distant light", {ZT_Light::distant({0.5f, 0.5f, 0.5f}, {0, 0, -1})}, {{0, Grey(0.5)}, {80, Grey(0.5)}}},
        {"ten distant lights, two passes",
         std::vector<ZT_Light>(10, ZT_Light::distant({0.05f, 0.05f, 0.05f}, {0, 0, -1})),
         {{0, Grey(0.5)}, {80, Grey(0.5)}}},
        {"twenty distant lights, three passes",
         std::vector<ZT_Light>(20, ZT_Light::distant({0.025f, 0.025f, 0.025f}, {0, 0, -1})),
         {{0, Grey(0.5)}, {80, Grey(0.5)}}},
        {"a black light", {ZT_Light::distant({0, 0, 0}, {0, 0, -1})}, {{0, 0}}},
        {"a black ambient light alone", {ZT_Light::ambient({0, 0, 0})}, {{0, 0}}},
    };
    for (const ZT_Shading_Mode mode : {ZT_Shading_Mode::PerPixel, ZT_Shading_Mode::Smooth}) {
        for (const Case& c : cases) {
            // Lit at the vertices, the plate shows the lights that vary across it only at its corners.
            const bool uniform =
                c.name.find("distant") != std::string::npos || c.name.find("black") != std::string::npos;
            if (mode == ZT_Shading_Mode::Smooth && !uniform)
                continue;
            Begin();
            ZT_Rendition lit = CameraView(0xFFFFFFFF);
            lit.set_shading_mode(mode);
            lit.set_light_list(ZT_Light_List(c.lights));
            Driver().draw(ZT_Actions::Shell3D, lit, Plate());
            const Picture picture = EndAndRead();
            // Each pass is rounded to a byte before the next adds to it, by up to half a step each.
            const double tolerance = 1 + 0.5 * static_cast<double>(Driver().LightPasses().Passes().size());
            for (const auto& [offset, grey] : c.expected) {
                const uint32_t pixel = At(picture, 100 + offset, 50);
                for (const int shift : {0, 8, 16})
                    EXPECT_NEAR(pixel >> shift & 255, grey, tolerance)
                        << c.name << " in shading mode " << static_cast<int>(mode) << ", " << offset << " right";
            }
        }
    }
}

// Two ambient lights of 0.2 and 0.4 light a surface whose ambient colour is the pen's by their average, 0.3; a
// distant light that adds nothing to its black diffuse colour leaves the ambient term alone.
TEST_P(LightPictures, LightASurfacesAmbientColourByTheAverageOfTheAmbientLights) {
    const std::vector<std::pair<std::vector<ZT_Light>, double>> cases = {
        {{ZT_Light::ambient({0.2f, 0.2f, 0.2f}), ZT_Light::ambient({0.4f, 0.4f, 0.4f})}, 0.3},
        {{ZT_Light::ambient({0.2f, 0.2f, 0.2f}), ZT_Light::distant({0.5f, 0.5f, 0.5f}, {0, 0, -1})}, 0.2},
    };
    for (const ZT_Shading_Mode mode : {ZT_Shading_Mode::PerPixel, ZT_Shading_Mode::Smooth}) {
        for (const auto& [lights, ambient] : cases) {
            Begin();
            ZT_Rendition lit = CameraView(0xFFFFFFFF);
            lit.set_shading_mode(mode);
            lit.set_light_list(ZT_Light_List(lights));
            lit.set_surface(ZT_Surface({.kind = ZT_Surface_Kind::Colored, .color = {0, 0, 0, 1}}));
            Driver().draw(ZT_Actions::Shell3D, lit, Plate());
            const uint32_t pixel = At(EndAndRead(), 100, 50);
            for (const int shift : {0, 8, 16})
                EXPECT_NEAR(pixel >> shift & 255, Grey(ambient), 1)
                    << lights.size() << " lights in shading mode " << static_cast<int>(mode);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
