// A textured floor lit at every pixel by a distant, a point and a spot light, each with its shadow map, as a host
// draws it: the maps first, then the lit scene, then the scene again with the set of maps darkening what they hide.
//
// The floor lies at z = 0 over x 20 to 180 and y 10 to 90, seen from above; the camera puts world (x, y) on the centre
// of pixel (x, y). Lights and occluders:
//   distant, shining along (1, 0, -1): a square 20 units up over x 40 to 60, y 30 to 60, its shadow 20 units along x;
//   point, at (100, 40, 8): a square 4 units up over x 102 to 108, y 46 to 52;
//   spot, at (150, 40, 8), pointing down: a square 4 units up over x 152 to 158, y 46 to 52.
// Each square also shades the floor from the distant light, 4 units along x from where it stands.
#include <gmock/gmock.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>
#include <zarvo/texture.h>

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "device3d/geometry3d/geometry_fixture.h"
#include "effects/surfaces/surface_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kMapSide = 64;
constexpr double kRoot2 = std::numbers::sqrt2;

/// A square facing up, with texture coordinates running from 0 to 1 across it and up it.
ZT_Shell Square(float x0, float x1, float y0, float y1, float z) {
    ZT_Shell shell(std::vector<ZT_Point>{{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_parameters(std::vector<ZT_Parameter>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1);
    shell.Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
    return shell;
}

/// A 2 x 2 image texture of the texels (0xAARRGGBB), first row first; a shell shows its first row at v = 1. It is
/// clamped, so that the floor's edges, which lie on pixel centres, do not wrap round to the far texels.
ZT_Simple_Image_Texture Quadrants(const std::array<uint32_t, 4>& texels) {
    ZT_Shared_Image image(2, 2, ZT_Raster_Format::RGB32);
    for (int y = 0; y < 2; ++y) {
        const std::span<uint8_t> row = image->writable_row(y);
        for (int x = 0; x < 2; ++x)
            for (int channel = 0; channel < 4; ++channel)  // Blue, green, red, alpha.
                row[4 * x + channel] = static_cast<uint8_t>(texels[2 * y + x] >> (8 * channel));
    }
    ZT_Simple_Image_Texture texture(std::move(image));
    texture->u_mode = ZT_Address_Mode::Clamp;
    texture->v_mode = ZT_Address_Mode::Clamp;
    return texture;
}

/// A perspective camera looking straight down from the light, whose field of 64 x 64 units at the floor gives one
/// unit of floor a texel.
ZT_Camera DownFrom(const ZT_Point_D& light) {
    return ZT_Camera({.position = light,
                      .target = {light.x, light.y, 0},
                      .field_width = kMapSide,
                      .field_height = kMapSide,
                      .projection = 0},
                     ZT_Precision::Single);
}

class ShadowedPhong : public GeometryTest {
protected:
    ShadowedPhong() {
        const auto map = [](const ZT_Light& light, const ZT_Camera& camera) {
            return ZT_Shadow_Map(ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32), light, camera);
        };
        // The distant light's camera looks along the light at the floor's centre, one texel covering 2 units of
        // floor along x and along y.
        m_maps = {map(m_distant, ZT_Camera({.position = {80, 50, 20},
                                            .target = {100, 50, 0},
                                            .field_width = kMapSide * kRoot2,
                                            .field_height = 2.0 * kMapSide,
                                            .projection = 1,
                                            .depth_factor = 4,
                                            .stretch = true},
                                           ZT_Precision::Single)),
                  map(m_point, DownFrom({100, 40, 8})), map(m_spot, DownFrom({150, 40, 8}))};
    }

    void SetOption(const char* name, const ZT_Option_Value& value) {
        Driver().set_option(name, value);
        ASSERT_EQ(static_cast<ZT_Device_Data&>(Driver()).establish_all(), kEstablished);
    }

    /// What each light sees, into its map.
    void DrawDepthMaps() {
        for (ZT_Shadow_Map& map : m_maps) {
            SetOption("Render Shadow Map Target", &map);
            Driver().begin_picture_all();
            ZT_Rendition view(Driver());
            view.set_window_rectangle({0, kMapSide - 1, 0, kMapSide - 1});
            view.set_view_rectangle({0, kMapSide - 1, 0, kMapSide - 1});
            view.set_window_sub_rectangle({0, kMapSide - 1, 0, kMapSide - 1});
            view.set_window_color(ZT_RGB32::from_argb(kWhite));
            view.set_camera(map->camera);
            Driver().draw(ZT_Actions::Window, view);
            Driver().draw(ZT_Actions::Background, view);
            for (const ZT_Shell& shell : {m_floor, m_high, m_nearPoint, m_nearSpot})
                Driver().draw(ZT_Actions::Shell3D, view, shell);
            Driver().end_picture_all();
            SetOption("Render Shadow Map Target", nullptr);
        }
    }

    /// The scene lit at every pixel by the three lights, the floor textured; with `shadows` drawn again through the
    /// set of maps.
    Picture DrawScene(bool shadows) {
        ZT_Rendition floor = CameraView(kWhite);
        floor.set_shading_mode(ZT_Shading_Mode::PerPixel);
        floor.set_light_list(ZT_Light_List({m_distant, m_point, m_spot}));
        floor.set_surface(ZT_Surface({.shininess = 1, .texture = m_texture}));  // No highlight.
        ZT_Rendition occluders = CameraView(0xFF0000FF);
        occluders.set_shading_mode(ZT_Shading_Mode::PerPixel);
        occluders.set_light_list(ZT_Light_List({m_distant, m_point, m_spot}));

        ZT_Shadow_Map_Set set{.maps = m_maps};
        SetOption("Shadow Map Set", &set);
        Begin();
        for (const bool shadowPass : {false, true}) {
            if (shadowPass && !shadows)
                break;
            set.index = shadowPass ? 0 : ZT_Shadow_Map_Set::kIdle;
            Driver().draw(ZT_Actions::Shell3D, floor, m_floor);
            for (const ZT_Shell& shell : {m_high, m_nearPoint, m_nearSpot})
                Driver().draw(ZT_Actions::Shell3D, occluders, shell);
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        const Picture picture = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        return picture;
    }

    ZT_Light m_distant = ZT_Light::distant({1, 1, 1}, {1, 0, -1});
    ZT_Light m_point = ZT_Light::point({1, 1, 1}, {100, 40, 8});
    ZT_Light m_spot = ZT_Light::spot({1, 1, 1}, {150, 40, 8}, {0, 0, -1}, 1.0, 1.2);
    std::vector<ZT_Shadow_Map> m_maps;
    /// Its quadrants: top left, top right, bottom left, bottom right, split at x 100 and y 50.
    std::array<uint32_t, 4> m_texels = {0xFF336699, 0xFF669933, 0xFF996633, 0xFF999999};
    ZT_Simple_Image_Texture m_texture = Quadrants(m_texels);
    ZT_Shell m_floor = Square(20, 180, 10, 90, 0);
    ZT_Shell m_high = Square(40, 60, 30, 60, 20);
    ZT_Shell m_nearPoint = Square(102, 108, 46, 52, 4);
    ZT_Shell m_nearSpot = Square(152, 158, 46, 52, 4);
};
INSTANTIATE_ON_EVERY_SETUP(ShadowedPhong);

TEST_P(ShadowedPhong, EachLightsShadowDarkensTheTexturedFloorByItsShareOnlyWhereItsMapHidesTheFloor) {
    // Surfaces are pushed 2 units along their normals (status command 11's bias): enough that the floor does not
    // shadow itself in the distant light's map at 45 degrees, and less than the 4 units between the floor and the
    // squares that the point and spot lights see.
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMaps();
    const Picture lit = DrawScene(false);
    const Picture shadowed = DrawScene(true);
    KeepPicture(lit, "lit");
    KeepPicture(shadowed, "shadowed");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // The lit floor at (70, 45), in the bottom left quadrant: the texel as the diffuse colour, under the distant
    // light at N . L = 1 / root 2 and the point light 31.45 away at N . L = 8 / 31.45; the spot light's cone is far.
    const double facing = 1 / kRoot2 + 8 / std::sqrt(30.0 * 30 + 5 * 5 + 8 * 8);
    const uint32_t texel = m_texels[2];
    EXPECT_TRUE(ChannelsNear(At(lit, 70, 45), facing * Red(texel), facing * Green(texel), facing * Blue(texel)));

    // A white light's shadow keeps m = 1 + (0.5 - 1) N . L of the lit floor, none of it falling off here.
    const auto keeps = [](double facing) { return 1 - 0.5 * facing; };
    struct Case {
        const char* where;
        int x, y;
        double share;
    };
    const Case cases[] = {
        {"the distant light's shadow of the high square", 70, 45, keeps(1 / kRoot2)},
        // (108, 54) sees the point light along (-8, -14, 8), 18 long.
        {"the point light's shadow of the square near it", 108, 54, keeps(8 / 18.0)},
        // (156, 54) sees the spot light along (-6, -14, 8), 17.2 long.
        {"the spot light's shadow of the square near it", 156, 54, keeps(8 / std::sqrt(6.0 * 6 + 14 * 14 + 8 * 8))},
        {"no shadow", 130, 70, 1},
        {"no shadow", 30, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.where << " at " << c.x << ", " << c.y);
        const uint32_t before = At(lit, c.x, c.y);
        ASSERT_GT(Red(before) + Green(before) + Blue(before), 60) << "the floor is lit";
        EXPECT_TRUE(ChannelsNear(At(shadowed, c.x, c.y), c.share * Red(before), c.share * Green(before),
                                 c.share * Blue(before)));
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
