// Shadows through the 3D device: a light's depth map drawn as the host draws it (a picture with "Render Shadow Map
// Target" set), then a lit scene darkened where the set of finished maps says it lies in shadow.
//
// The scene: a floor at z = 0 and a square 20 units above it, lit by a distant light shining along (1, 0, -1), so
// that the square's shadow falls 20 units along x. The light's camera looks along the light at the floor's centre,
// orthographic, its field stretched so that one texel of the 64 x 64 map covers 2 units of floor along x and along y,
// with texel edges at even floor coordinates: texel column i covers x from 36 + 2i to 38 + 2i, row j (from the top) y
// from 112 - 2j down to 110 - 2j.
#include <gmock/gmock.h>
#include <pal/views.h>
#include <qrn/diagnostics.h>
#include <qrn/sys.h>
#include <verascan/point_cloud.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>

#include <cmath>
#include <cstring>
#include <format>
#include <functional>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "device3d/depth_map_targets.h"
#include "device3d/geometry3d/geometry_fixture.h"
#include "device3d/global.h"
#include "device3d/host_interface_3d.h"
#include "device3d/host_textures.h"
#include "driver/host_interface.h"
#include "driver/load_settings.h"
#include "effects/shadow_effect.h"
#include "effects/surfaces/surface_fixture.h"
#include "host/window.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kMapSide = 64;
constexpr double kRoot2 = std::numbers::sqrt2;
/// The light's camera: from (80, 50, 20) at (100, 50, 0), 20 root 2 away.
constexpr double kLightDistance = 20 * kRoot2;
constexpr double kDepthFactor = 4;
/// How far the occluder lies over the floor; its shadow lies as far along x.
constexpr float kLift = 20;

/// The depth that the map holds at the centre of texel column `column` for the floor, or for a surface `nearer` units
/// nearer the light. There the light's camera sees right = (column + 0.5) x 2 / root 2 - 64 / root 2 across its view;
/// the floor lies as far along the line of sight as across it, and the orthographic depth is 0.5 + forward x 0.5 / (d
/// k).
// The share of the lit floor that the pixel at (x, y) keeps under the occluder's shadow, which keeps `shadowed` of it:
// the camera shows world (x, y) there, and the floor, pushed up by the bias, lies that much further along x in the map,
// where texel (i, j) is in shadow for columns 12 to 21 and rows 27 to 41. Four texels are blended by where the point
// lies among them, or one is taken without the advanced-materials capability.
double ShareOfTheOccludersShadow(int x, int y, double bias, double shadowed) {
    const double u = (x + bias - 36) / 2;
    const double v = 32 - (y - 50.0) / 2;
    const auto texel = [&](double column, double row) {
        return column >= 12 && column <= 21 && row >= 27 && row <= 41 ? shadowed : 1.0;
    };
    const double i = std::floor(u);
    const double j = std::floor(v);
    if (!VX_Global::Current()->device.Capabilities().pixelShader3)
        return texel(i, j);
    const double fu = u - i;
    const double fv = v - j;
    const double top = texel(i, j) * (1 - fu) + texel(i + 1, j) * fu;
    const double bottom = texel(i, j + 1) * (1 - fu) + texel(i + 1, j + 1) * fu;
    return top * (1 - fv) + bottom * fv;
}

double MapDepth(int column, double nearer) {
    const double right = ((column + 0.5) * 2 - kMapSide) / kRoot2;
    return 0.5 + (right - nearer) * 0.5 / (kLightDistance * kDepthFactor);
}

/// A light's orthographic camera from `position` at `target`, stretched over the map: a field of 64 root 2 across and
/// 128 up, its depth kept `kDepthFactor` eye distances before and behind the target.
ZT_Camera LightCamera(const ZT_Point_D& position, const ZT_Point_D& target) {
    return ZT_Camera({.position = position,
                      .target = target,
                      .field_width = kMapSide * kRoot2,
                      .field_height = 2.0 * kMapSide,
                      .projection = 1,
                      .depth_factor = kDepthFactor,
                      .stretch = true},
                     ZT_Precision::Single);
}

/// A square facing up; `normals` false leaves it without normals, so that its shadows are not weighed by them.
ZT_Shell Square(float x0, float x1, float y0, float y1, float z, bool normals = true) {
    ZT_Shell shell(std::vector<ZT_Point>{{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    if (normals) {
        shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
        shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
    }
    return shell;
}

/// The square of `Square`, facing up with normals, cut into square cells `cell` units on a side, each a face of its
/// own: a shell of as many faces, and four times as many corners, as it has cells.
ZT_Shell Tiled(float x0, float x1, float y0, float y1, float z, float cell) {
    const int columns = static_cast<int>(std::lround((x1 - x0) / cell));
    const int rows = static_cast<int>(std::lround((y1 - y0) / cell));
    std::vector<ZT_Point> points;
    for (int row = 0; row <= rows; ++row)
        for (int column = 0; column <= columns; ++column)
            points.push_back({x0 + cell * float(column), y0 + cell * float(row), z});
    std::vector<int32_t> corners;
    const auto point = [columns](int column, int row) { return row * (columns + 1) + column; };
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            for (const int corner :
                 {point(column, row), point(column + 1, row), point(column, row + 1), point(column + 1, row + 1)})
                corners.push_back(corner);
    ZT_Shell shell(points);
    shell.Detach().set_polygons(std::vector<int32_t>(size_t(columns) * size_t(rows), 4), corners);
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(points.size(), {0, 0, 1}));
    shell.Detach().set_corner_list(ZT_Corner_List::Normal, corners);
    return shell;
}

class ShadowPass : public GeometryTest {
protected:
    ShadowPass()
        : m_light(ZT_Light::distant({1, 1, 1}, {1, 0, -1})),
          m_map(ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32), m_light,
                LightCamera({80, 50, 20}, {100, 50, 0})) {}

    /// The whole window, seen from above at z = 40, lit by the light.
    ZT_Rendition SceneView(uint32_t color) {
        ZT_Rendition view = CameraView(color);
        view.set_camera(ZT_Camera({.position = {kWidth / 2.0 - 0.5, kHeight / 2.0 - 0.5, 40},
                                   .target = {kWidth / 2.0 - 0.5, kHeight / 2.0 - 0.5, 0},
                                   .field_width = kWidth,
                                   .field_height = kHeight,
                                   .projection = 1},
                                  ZT_Precision::Single));
        view.set_light_list(ZT_Light_List({m_light}));
        return view;
    }
    /// The map's window, seen by the light's camera.
    ZT_Rendition LightView() {
        ZT_Rendition view(Driver());
        view.set_window_rectangle({0, kMapSide - 1, 0, kMapSide - 1});
        view.set_view_rectangle({0, kMapSide - 1, 0, kMapSide - 1});
        view.set_window_sub_rectangle({0, kMapSide - 1, 0, kMapSide - 1});
        view.set_window_color(ZT_RGB32::from_argb(kWhite));
        view.set_camera(m_map->camera);
        return view;
    }

    /// As the host changes an option: the driver reads its options again as it is established.
    void SetOption(const char* name, const ZT_Option_Value& value) {
        Driver().set_option(name, value);
        ASSERT_EQ(static_cast<ZT_Device_Data&>(Driver()).establish_all(), kEstablished);
    }

    /// Draws the floor and the occluders into `map` through `view`, as the host does for each light.
    void DrawDepthMap(ZT_Shadow_Map& map, const ZT_Rendition& view, const ZT_Shell& floor,
                      std::span<const ZT_Shell* const> occluders,
                      const std::function<void(const ZT_Rendition& view)>& alsoDraw = {}) {
        SetOption("Render Shadow Map Target", &map);
        Driver().begin_picture_all();
        Driver().draw(ZT_Actions::Window, view);
        Driver().draw(ZT_Actions::Background, view);
        Driver().draw(ZT_Actions::Shell3D, view, floor);
        for (const ZT_Shell* occluder : occluders)
            Driver().draw(ZT_Actions::Shell3D, view, *occluder);
        if (alsoDraw)
            alsoDraw(view);
        Driver().end_picture_all();
        SetOption("Render Shadow Map Target", nullptr);
    }
    /// Draws the floor and the occluder (and the second, where there is one) into the map.
    void DrawDepthMap() {
        const ZT_Shell* occluders[] = {&m_occluder, &m_second};
        DrawDepthMap(m_map, LightView(), m_floor, std::span(occluders, m_second ? 2 : 1));
    }

    /// The corners of a flat floor strip of eight faces across the floor square, at depth 0, in strip order.
    static std::vector<ZT_Point> FloorStripPoints() {
        std::vector<ZT_Point> points;
        for (const float x : {20.0f, 60.0f, 100.0f, 140.0f, 180.0f}) {
            points.push_back({x, 10, 0});
            points.push_back({x, 90, 0});
        }
        return points;
    }

    /// An empty picture under the statistics overlay, its shadow-map thumbnails `thumbnail` pixels on a side.
    Picture OverlayPicture(uint32_t thumbnail) {
        const int32_t hudLevel = std::exchange(g_loadSettings.hudLevel, 1);
        g_debugSwitches.debugView = thumbnail;
        Begin();
        const Picture picture = EndAndRead();
        g_debugSwitches.debugView = 0;
        g_loadSettings.hudLevel = hudLevel;
        return picture;
    }

    /// The floor and the occluders in their views, and whatever `alsoDraw` draws after them in each pass, then again
    /// with `set` active.
    Picture DrawShadowedScene(ZT_Shadow_Map_Set& set, const ZT_Rendition& floorView, const ZT_Rendition& occluderView,
                              const ZT_Shell& floor, std::span<const ZT_Shell* const> occluders,
                              const std::function<void(bool shadows)>& alsoDraw = {}) {
        SetOption("Shadow Map Set", &set);
        Begin();
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            Driver().draw(ZT_Actions::Shell3D, floorView, floor);
            for (const ZT_Shell* occluder : occluders)
                Driver().draw(ZT_Actions::Shell3D, occluderView, *occluder);
            if (alsoDraw)
                alsoDraw(shadows);
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        const Picture picture = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        return picture;
    }
    /// The floor and the occluder (and the second) in their views, then again with the map's set active.
    Picture DrawShadowedScene(const ZT_Rendition& floorView, const ZT_Rendition& occluderView) {
        ZT_Shadow_Map_Set set{.maps = {m_map}};
        const ZT_Shell* occluders[] = {&m_occluder, &m_second};
        return DrawShadowedScene(set, floorView, occluderView, m_floor, std::span(occluders, m_second ? 2 : 1));
    }

    /// Into the incremental layer of the picture begun: the floor and `occluderView`'s occluder, then again with the
    /// map of `set` active; the layer is left unmerged.
    void DrawSceneIncrementally(ZT_Shadow_Map_Set& set, const ZT_Rendition& occluderView) {
        auto& options = Driver().current_options();
        (*Options::SetDrawingIncrementally.In(options))(&Driver(), true);
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            Driver().draw(ZT_Actions::Shell3D, SceneView(kWhite), m_floor);
            Driver().draw(ZT_Actions::Shell3D, occluderView, m_occluder);
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        (*Options::SetDrawingIncrementally.In(options))(&Driver(), false);
    }
    /// Merges the whole incremental layer into the picture begun, at full opacity and with no blend colour.
    void MergeWholeLayer() {
        auto& options = Driver().current_options();
        const float noBlend[4] = {};
        (*Options::SetIncrementalOpacity.In(options))(&Driver(), 1.0f);
        (*Options::SetIncrementalBlendColor.In(options))(&Driver(), noBlend);
        ZT_Rendition whole(Driver());
        whole.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
        (*Options::DrawIncrementalData.In(options))(&Driver(), whole);
    }

    /// The shadowed scene drawn incrementally in a picture of its own with `set` active, and the whole layer merged
    /// into the next picture, which is read.
    Picture MergedInTheNextPicture(ZT_Shadow_Map_Set& set, const ZT_Rendition& occluderView) {
        SetOption("Shadow Map Set", &set);
        Begin();
        DrawSceneIncrementally(set, occluderView);
        EndAndRead();
        Begin();
        MergeWholeLayer();
        Picture merged = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        return merged;
    }

    /// Runs `draw` at every level, with Quib mode (and the host's draw order beside it) off and on, the view
    /// established anew for each, and leaves Quib mode off.
    void ForEachLevelAndQuibMode(const std::function<void(Level, bool)>& draw) {
        ZT_Device_Data& device = Driver();
        static const bool kDrawOrder = true;
        for (const Level level : kLevels) {
            for (const bool quibMode : {false, true}) {
                SCOPED_TRACE(std::format("{}, Quib mode {}", NameOf(level), quibMode));
                device.set_option("Use Draw Order Z Address",
                                  quibMode ? static_cast<const void*>(&kDrawOrder) : nullptr);
                (*Options::SetQuibMode.In(device.offered_options()))(quibMode, &device);
                (*Options::SetConfigLevel.In(device.current_options()))(static_cast<int32_t>(level));
                ASSERT_EQ(device.establish_all(), kEstablished);
                draw(level, quibMode);
            }
        }
        (*Options::SetQuibMode.In(device.offered_options()))(false, &device);
    }

    /// Pointers to each of `shells`, for the scenes above.
    static std::vector<const ZT_Shell*> Each(std::span<const ZT_Shell> shells) {
        std::vector<const ZT_Shell*> each;
        for (const ZT_Shell& shell : shells)
            each.push_back(&shell);
        return each;
    }

    DepthMapCache* CacheOfMap() { return DepthMapCache::Of(m_map->image->cached_data()); }

    /// The depth that texel (column, row) of the map holds.
    float MapTexel(int column, int row) {
        GetDrawThreadQueue().FlushDrawThread();
        const Devices::FrameData* frame = CacheOfMap()->DepthMap()->GetFrameData();
        float value = -1;
        if (frame)
            std::memcpy(&value, &frame->bytes.at((std::size_t(row) * kMapSide + column) * 4), 4);
        return value;
    }

    ZT_Light m_light;
    ZT_Shadow_Map m_map;
    ZT_Shell m_floor = Square(20, 180, 10, 90, 0);
    /// Its shadow falls on x 60 to 80 (texel columns 12 to 21) and y 30 to 60 (rows 27 to 41).
    ZT_Shell m_occluder = Square(40, 60, 30, 60, kLift);
    /// A second occluder, for the scenes that have one.
    ZT_Shell m_second;
};
INSTANTIATE_ON_EVERY_SETUP(ShadowPass);

TEST_P(ShadowPass, TheDepthMapHoldsWhatTheLightSeesAndTheFarDepthElsewhere) {
    DrawDepthMap();
    ASSERT_NE(CacheOfMap(), nullptr);
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // The occluder lies 40 / root 2 nearer the light than the floor under it.
    EXPECT_NEAR(MapTexel(42, 32), MapDepth(42, 0), 1e-5) << "the floor";
    EXPECT_NEAR(MapTexel(16, 32), MapDepth(16, 2 * kLift / kRoot2), 1e-5) << "the occluder over the floor";
    EXPECT_EQ(MapTexel(42, 5), 1.0f) << "beyond the floor, the white clear";
}

TEST_P(ShadowPass, InQuibModeTheDepthPassClearsTheMap) {
    // In Quib mode on Direct3D 12 the screen's clears go through the device layer, past the engine's bound targets:
    // a depth pass's must not, or the map keeps what its new targets held while the screen is cleared in its place.
    ZT_Device_Data& device = Driver();
    (*Options::SetQuibMode.In(device.offered_options()))(true, &device);
    ASSERT_EQ(device.establish_all(), kEstablished);
    DrawDepthMap();
    EXPECT_NEAR(MapTexel(42, 32), MapDepth(42, 0), 1e-5) << "the floor";
    EXPECT_EQ(MapTexel(42, 5), 1.0f) << "beyond the floor, the white clear";
}

TEST_P(ShadowPass, AMapsDistantLightDarkensTheFloorByItsShareWhereTheOccluderHidesIt) {
    // Surfaces are pushed 2 units towards the light (status command 11's bias): more than the floor's depth changes
    // across a texel at 45 degrees, so the floor does not shadow itself.
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    DrawDepthMap();
    const Picture picture = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
    KeepPicture(picture, "shadow");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // White light: shadowP = 1 - (0.15 + 0.295 + 0.055) = 0.5. The floor faces the light at N . L = 1 / root 2, so a
    // shadow keeps m = 1 + (0.5 - 1) / root 2 of the lit floor.
    const double m = 1 - 0.5 / kRoot2;
    const auto share = [&](int x, int y) { return ShareOfTheOccludersShadow(x, y, kBias, m); };

    const uint32_t lit = At(picture, 150, 45);
    ASSERT_GT(Red(lit), 100) << "the floor is lit";
    // Inside, at the edges (halfway between two texels) and outside.
    const std::pair<int, int> pixels[] = {{70, 45}, {77, 45}, {79, 45}, {70, 61}, {70, 63}, {70, 31}, {70, 29}};
    for (const auto& [x, y] : pixels) {
        const uint32_t pixel = At(picture, x, y);
        EXPECT_NEAR(Red(pixel), Red(lit) * share(x, y), 1.5) << x << ", " << y;
        EXPECT_EQ(Red(pixel), Green(pixel)) << x << ", " << y;
        EXPECT_EQ(Red(pixel), Blue(pixel)) << x << ", " << y;
    }
    EXPECT_EQ(share(70, 45), m) << "the middle of the shadow is whole";
    EXPECT_EQ(share(79, 45), 1) << "and beyond its edge the floor is lit";

    // The occluder is lit, not shadowed by itself: its blue is the lit floor's.
    const uint32_t occluder = At(picture, 50, 45);
    EXPECT_NEAR(Blue(occluder), Blue(lit), 1);
    EXPECT_EQ(Red(occluder), 0);
}

// A translucent occluder writes its depths into the map as an opaque one does, and so casts the whole shadow; in the
// scene it lets the lit floor under it through, and its own shadowing pass, which finds it lit, leaves it as it is.
TEST_P(ShadowPass, ATranslucentOccluderCastsTheWholeShadowAndShowsTheLitFloorThrough) {
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    ZT_Surface_Values glass;
    glass.ambient = {0, 0, 0, 1};
    glass.diffuse = {0, 0, 1, 1};
    glass.specular = {0, 0, 0, 1};
    glass.opacity = 0.5f;
    ZT_Rendition lightView = LightView();
    lightView.set_surface(ZT_Surface(glass));
    const ZT_Shell* occluders[] = {&m_occluder};
    DrawDepthMap(m_map, lightView, m_floor, occluders);
    ZT_Rendition occluderView = SceneView(kWhite);
    occluderView.set_surface(ZT_Surface(glass));
    const Picture picture = DrawShadowedScene(SceneView(kWhite), occluderView);
    KeepPicture(picture, "translucent occluder");

    // As in the opaque scene: the middle of the shadow keeps m = 1 + (0.5 - 1) / root 2 of the lit floor.
    const uint32_t lit = At(picture, 150, 45);
    ASSERT_GT(Red(lit), 100) << "the floor is lit";
    const uint32_t shadow = At(picture, 70, 45);
    EXPECT_NEAR(Red(shadow), Red(lit) * (1 - 0.5 / kRoot2), 1.5) << std::hex << shadow;
    // Half the occluder's lit blue, which is the lit floor's, over the lit floor.
    const uint32_t occluder = At(picture, 50, 45);
    EXPECT_NEAR(Red(occluder), Red(lit) / 2.0, 1.5) << std::hex << occluder;
    EXPECT_NEAR(Green(occluder), Green(lit) / 2.0, 1.5) << std::hex << occluder;
    EXPECT_NEAR(Blue(occluder), Blue(lit), 1.5) << std::hex << occluder;
}

TEST_P(ShadowPass, InDrawOrderASurfaceKeepsTheDepthsThatEarlierSurfacesOfItsCameraWrote) {
    // In Quib mode with the draw-order byte set the host's 2D primitives lie in the order drawn, while its surfaces
    // are still tested against each other by depth. A blue cover 30 units up, which the map does not hold, hides
    // part of the occluder's shadow; the floor, drawn after the cover and the occluder, must stay hidden under
    // both: when it has another rendition of the same camera, in the shadowing pass, which draws what was pending
    // after each surface, and lit at every pixel by two lights, which draws what is pending before each surface.
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    DrawDepthMap();
    const ZT_Shell cover = Square(64, 72, 40, 50, 30);
    ZT_Device_Data& device = Driver();
    static const bool kDrawOrder = true;
    device.set_option("Use Draw Order Z Address", static_cast<const void*>(&kDrawOrder));
    (*Options::SetQuibMode.In(device.offered_options()))(true, &device);
    ASSERT_EQ(device.establish_all(), kEstablished);
    ZT_Shadow_Map_Set set{.maps = {m_map}};
    SetOption("Shadow Map Set", &set);

    enum class Scene { TwoRenditions, ShadowingPass, LitAtEveryPixel };
    for (const Scene scene : {Scene::TwoRenditions, Scene::ShadowingPass, Scene::LitAtEveryPixel}) {
        SCOPED_TRACE(static_cast<int>(scene));
        ZT_Rendition floorView = SceneView(kWhite);
        // A copy shares the floor's view, and so its camera's stamp; a rendition of its own has another.
        ZT_Rendition nearView = scene == Scene::TwoRenditions ? SceneView(kWhite) : floorView;
        nearView.set_color(ZT_RGB32::from_argb(0xFF0000FF));
        if (scene == Scene::LitAtEveryPixel) {
            // Half the light from each of two lights along the same way: a pass each.
            const ZT_Light half = ZT_Light::distant({0.5, 0.5, 0.5}, {1, 0, -1});
            for (ZT_Rendition* view : {&floorView, &nearView}) {
                view->set_shading_mode(ZT_Shading_Mode::PerPixel);
                view->set_light_list(ZT_Light_List({half, half}));
            }
        }
        Begin();
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            Driver().draw(ZT_Actions::Shell3D, nearView, cover);
            Driver().draw(ZT_Actions::Shell3D, nearView, m_occluder);
            Driver().draw(ZT_Actions::Shell3D, floorView, m_floor);
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        const Picture picture = EndAndRead();
        KeepPicture(picture, std::format("draw order {}", static_cast<int>(scene)));
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

        // The cover and the occluder face the light as the floor does, and the map holds nothing nearer the light
        // than them: they are as bright as the lit floor, in blue alone.
        const uint32_t lit = At(picture, 150, 45);
        ASSERT_GT(Red(lit), 100) << "the floor is lit";
        for (const auto& [x, y] : {std::pair{50, 45}, {68, 45}}) {
            const uint32_t pixel = At(picture, x, y);
            EXPECT_EQ(Red(pixel), 0) << x << ", " << y << ": " << std::hex << pixel;
            EXPECT_NEAR(Blue(pixel), Blue(lit), 1) << x << ", " << y << ": " << std::hex << pixel;
        }
        // Beside the cover, a whole texel of the occluder's shadow: m = 1 - 0.5 / root 2 of the lit floor.
        EXPECT_NEAR(Red(At(picture, 62, 45)), Red(lit) * (1 - 0.5 / kRoot2), 1.5);
    }
    SetOption("Shadow Map Set", nullptr);
}

TEST_P(ShadowPass, OnlyTheFirstSixDistantMapsOfASetCastShadows) {
    // Seven maps of the same light and camera, map i seeing the floor and the i-th of seven occluders 20 units up:
    // squares over x 40 to 60 and y 12 + 10i to 20 + 10i, whose shadows fall on x 60 to 80 (texel columns 12 to 21)
    // and rows 46 - 5i to 49 - 5i. In the scene every occluder is drawn, and the floor under occluder i's shadow lies
    // in the shadow of map i alone.
    constexpr int kMaps = 7;
    VX_Global::Current()->materialFloat = 2;
    for (const bool normals : {true, false}) {
        SCOPED_TRACE(normals ? "with normals" : "without normals");
        const ZT_Shell floor = Square(20, 180, 10, 90, 0, normals);
        std::vector<ZT_Shell> occluders;
        ZT_Shadow_Map_Set set;
        for (int i = 0; i < kMaps; ++i) {
            occluders.push_back(Square(40, 60, 12.0f + 10 * i, 20.0f + 10 * i, kLift, normals));
            ZT_Shadow_Map& map = set.maps.emplace_back(m_map);
            map.Detach().image = ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32);
            const ZT_Shell* occluder[] = {&occluders.back()};
            DrawDepthMap(map, LightView(), floor, occluder);
        }

        const Picture picture =
            DrawShadowedScene(set, SceneView(kWhite), SceneView(0xFF0000FF), floor, Each(occluders));
        KeepPicture(picture, normals ? "seven maps" : "seven maps without normals");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

        // A white light's shadow keeps m = 1 + (0.5 - 1) N . L of the lit floor, N . L = 1 / root 2; without normals,
        // shadowP = 0.5 of the unlit floor's white.
        const double m = normals ? 1 - 0.5 / kRoot2 : 0.5;
        const uint32_t lit = At(picture, 150, 45);
        ASSERT_GT(Red(lit), 100) << "the floor is drawn";
        // At (70, 16 + 10i) the floor, pushed 2 units up, is looked up at the start of texel column 18 and row
        // 49 - 5i: one whole texel.
        for (int i = 0; i < kMaps; ++i) {
            const uint32_t pixel = At(picture, 70, 16 + 10 * i);
            const double share = i < 6 ? m : 1;
            EXPECT_NEAR(Red(pixel), Red(lit) * share, 1.5) << "map " << i;
            EXPECT_EQ(Red(pixel), Blue(pixel)) << "map " << i;
        }
    }
}

TEST_P(ShadowPass, TheHandednessMatrixTakesTheDrawnWorldIntoTheWorldOfTheLights) {
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMap();
    // The drawn world lies 10 units short of the lights' along x: every point looks its shadow up 10 units further,
    // so the occluder's shadow falls on x 48 to 68 instead of 58 to 78, most of it under the occluder (x 40 to 60).
    const ZT_Matrix shift(ZT_Matrix_Elements<double>{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}},
                          ZT_Precision::Double);
    SetOption("Handedness Matrix Address", &shift);
    const Picture picture = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
    SetOption("Handedness Matrix Address", nullptr);
    KeepPicture(picture, "moved_shadow");

    const uint32_t lit = At(picture, 150, 45);
    ASSERT_GT(Red(lit), 100);
    // Whole texels of the map at both pixels: (x + 10 + bias - 36) / 2 is 20 at x 64 and 25 at x 74.
    EXPECT_NEAR(Red(At(picture, 64, 45)), Red(lit) * (1 - 0.5 / kRoot2), 1.5) << "still in shadow";
    EXPECT_EQ(At(picture, 74, 45), lit) << "in shadow without the matrix";
}

TEST_P(ShadowPass, TheOverlayShowsEachMapAsAThumbnailFromTheTopRight) {
    DrawDepthMap();
    const float floorDepth = MapTexel(42, 32);
    const float clearDepth = MapTexel(42, 5);
    // With the statistics overlay, thumbnails of 32 pixels: the first one's lower left corner lies at
    // (200 - 32 - 4, 100 - 32 - 4), so it covers device columns 164 to 195 and rows 4 to 35, two texels a pixel.
    const Picture picture = OverlayPicture(32);
    KeepPicture(picture, "overlay");

    // A distant light's map shows each depth d as blue (1 - d).
    const auto blueOf = [](float depth) { return static_cast<int>((1 - depth) * 255.99f); };
    for (const auto& [row, depth] : {std::pair{16, floorDepth}, {2, clearDepth}}) {
        const uint32_t pixel = picture.At(164 + 21, 4 + row);
        EXPECT_EQ(Blue(pixel), blueOf(depth)) << "texel (42, " << 2 * row << ")";
        EXPECT_EQ(Red(pixel), 0);
        EXPECT_EQ(Green(pixel), 0);
    }
    for (const auto& [column, row] : {std::pair{163, 20}, {196, 20}, {180, 3}, {180, 36}})
        EXPECT_EQ(picture.At(column, row), kWhite) << column << ", " << row;
}

// A thumbnail larger than the window shows its top right corner, 4 pixels in from the window's, as any thumbnail does;
// what lies beyond the window is not made. Of 100,000 pixels a side (and of 2^31, which the host's setting gives as
// the most negative number) the 196 x 96 pixels in the window all show the map's top right texel (63, 0), the
// thumbnail's columns from 99,804 on taking 64 / 100,000 of a texel each.
TEST_P(ShadowPass, AThumbnailLargerThanTheWindowShowsItsTopRightCorner) {
    DrawDepthMap();
    const uint32_t corner = 0xFF000000u | static_cast<uint32_t>((1 - MapTexel(kMapSide - 1, 0)) * 255.99f);
    for (const uint32_t thumbnail : {100000u, 0x80000000u}) {
        const Picture picture = OverlayPicture(thumbnail);
        KeepPicture(picture, std::format("overlay of {}", thumbnail));
        // Beside and below the statistics panel, which covers the top left.
        for (const auto& [column, row] : {std::pair{195, 4}, {195, 99}, {0, 99}, {150, 30}, {100, 60}})
            EXPECT_EQ(picture.At(column, row), corner) << thumbnail << ": " << column << ", " << row;
        for (const auto& [column, row] : {std::pair{196, 50}, {199, 99}, {150, 3}})
            EXPECT_EQ(picture.At(column, row), kWhite) << thumbnail << ": " << column << ", " << row;
    }
}

TEST_P(ShadowPass, EachMapKeepsOneRecordAndMapsOfOneSizeShareOneDepthBuffer) {
    const DepthMapLists& lists = VX_Global::Current()->depthMaps;
    const size_t maps = lists.maps.size();
    const size_t buffers = lists.depthBuffers.size();
    // The host invalidates a map's cached data each time it wants the map made anew.
    for (int render = 0; render < 100; ++render) {
        m_map->image->invalidate_cached_data();
        DrawDepthMap();
        ASSERT_NE(CacheOfMap(), nullptr) << "render " << render;
    }
    EXPECT_EQ(lists.maps.size(), maps + 1) << "a map's record goes with its targets";
    EXPECT_EQ(lists.depthBuffers.size(), buffers + 1);
    const Devices::ATarget* depthBuffer = CacheOfMap()->DepthBuffer().Get();

    const ZT_Shadow_Map first = m_map;
    m_map.Detach().image = ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32);
    DrawDepthMap();
    EXPECT_EQ(CacheOfMap()->DepthBuffer().Get(), depthBuffer) << "a map of the same size shares the depth buffer";
    EXPECT_NE(CacheOfMap()->DepthMap().Get(), DepthMapCache::Of(first->image->cached_data())->DepthMap().Get());
    EXPECT_EQ(lists.maps.size(), maps + 2);
    EXPECT_EQ(lists.depthBuffers.size(), buffers + 1);

    // The maps are kept by their images: a dropped image takes its map's record with it.
    const ZT_Shadow_Map second = m_map;
    m_map.Detach().image = ZT_Shared_Image(kMapSide / 2, kMapSide, ZT_Raster_Format::RGB32);
    DrawDepthMap();
    EXPECT_NE(CacheOfMap()->DepthBuffer().Get(), depthBuffer) << "a map of another size has its own";
    EXPECT_EQ(lists.depthBuffers.size(), buffers + 2);
    EXPECT_EQ(lists.maps.size(), maps + 3);
    m_map = first;
    EXPECT_EQ(lists.maps.size(), maps + 2) << "the third image is gone";
}

TEST_P(ShadowPass, AnImageCarryingAnotherCacheOfTheModuleHasNoMapYet) {
    // The module's textures carry the same tag as its maps: only a map's own cache counts as the map's targets.
    m_map->image->set_cached_data(std::make_unique<VX_CachedTexture>(VX_Global::Current()->caches, &Driver()));
    ASSERT_EQ(CacheOfMap(), nullptr);
    DrawDepthMap();
    ASSERT_NE(CacheOfMap(), nullptr) << "the texture's cache is dropped and the map's targets made";
    EXPECT_NEAR(MapTexel(42, 32), MapDepth(42, 0), 1e-5) << "the floor";
}

TEST_P(ShadowPass, ARefusedMapTargetFailsTheOptionAndLeavesTheImageAsItWas) {
    Begin();
    EndAndRead();
    const auto targetCount = [] { return Devices::Sys::VirtualDevices().at(0)->Caches().Targets().Count(); };
    const size_t targets = targetCount();
    const size_t maps = VX_Global::Current()->depthMaps.maps.size();
    QRN::Diagnostics::SetFaults({.refusedTargets = 1});
    Driver().set_option("Render Shadow Map Target", &m_map);
    EXPECT_NE(static_cast<ZT_Device_Data&>(Driver()).establish_all(), kEstablished);
    QRN::Diagnostics::SetFaults({});
    EXPECT_EQ(m_map->image->cached_data(), nullptr);
    EXPECT_EQ(VX_Global::Current()->depthMaps.maps.size(), maps);
    EXPECT_EQ(targetCount(), targets);
    SetOption("Render Shadow Map Target", nullptr);
}

// The host drops a map's cached data to have the map made anew while its option stays set; when the new targets are
// then refused as the depth pass begins, the pass has nothing to draw into, and must not draw its light's depths over
// the window's picture, which the host shows again at its next update.
TEST_P(ShadowPass, ADepthPassWhoseTargetsAreRefusedAsItBeginsLeavesTheWindowAsItWas) {
    Begin();
    const Picture before = EndAndRead();
    SetOption("Render Shadow Map Target", &m_map);
    m_map->image->invalidate_cached_data();
    QRN::Diagnostics::SetFaults({.refusedTargets = 1});
    Driver().begin_picture_all();
    const ZT_Rendition view = LightView();
    Driver().draw(ZT_Actions::Window, view);
    Driver().draw(ZT_Actions::Background, view);
    Driver().draw(ZT_Actions::Shell3D, view, m_floor);
    Driver().end_picture_all();
    QRN::Diagnostics::SetFaults({});
    EXPECT_EQ(CacheOfMap(), nullptr);
    Driver().update_all({0, kWidth - 1, 0, kHeight - 1});
    const auto read = Options::GetCurrentFrameData.In(Driver().current_options());
    const Picture after = ToPicture((*read)(&Driver()));
    KeepPicture(after, "refused depth pass");
    EXPECT_TRUE(SamePicture(after, before));
    SetOption("Render Shadow Map Target", nullptr);

    // The next pass makes the map, and the next picture draws into the window again.
    DrawDepthMap();
    EXPECT_NEAR(MapTexel(42, 32), MapDepth(42, 0), 1e-5) << "the floor";
    Begin();
    Driver().draw(ZT_Actions::Shell3D, SceneView(0xFF0000FF), m_floor);
    const Picture scene = EndAndRead();
    EXPECT_NE(At(scene, 100, 50), kWhite);
    EXPECT_EQ(At(scene, 5, 5), kWhite);
}

TEST_P(ShadowPass, TheOverlayFillsColumnsToTheLeftAndStopsShortOfTheWindowsLeftQuarter) {
    // Thumbnails of 40 on 200 x 100: lower-left corners at (156, 56), (156, 12), (112, 56), (112, 12), (68, 56),
    // (68, 12); the next column, at 24, lies left of 200 / 4, so neither a seventh nor an eighth map is shown.
    std::vector<ZT_Shadow_Map> maps;
    for (int i = 0; i < 8; ++i) {
        m_map.Detach().image = ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32);
        maps.push_back(m_map);
        DrawDepthMap();
    }
    const Picture picture = OverlayPicture(40);
    KeepPicture(picture, "overlay columns");

    // A thumbnail's device rows run from 100 - y - 40; its pixels (10, 20) and (25, 20) show texels (10 x 64 / 40,
    // 20 x 64 / 40) and (25 x 64 / 40, 20 x 64 / 40), the floor's (16, 32) and (40, 32). The thumbnails lie over the
    // statistics panel, which covers the top left, the upper thumbnails but the first among it.
    for (const int column : {10, 25}) {
        const float floorDepth = MapTexel(column * 64 / 40, 32);
        const uint32_t floor = 0xFF000000u | static_cast<uint32_t>((1 - floorDepth) * 255.99f);
        for (const auto& [x, y] : {std::pair{156, 56}, {156, 12}, {112, 56}, {112, 12}, {68, 56}, {68, 12}})
            EXPECT_EQ(picture.At(x + column, 100 - y - 40 + 20), floor) << x << ", " << y << ", column " << column;
    }
    EXPECT_EQ(picture.At(24 + 25, 100 - 12 - 40 + 20), kWhite) << "no eighth thumbnail";
    EXPECT_EQ(picture.At(110, 68), kWhite) << "between two columns";
    EXPECT_EQ(picture.At(175, 46), kWhite) << "between two rows";
}

/// A point light 4 units over the floor at (100, 50), with a perspective camera looking straight down from it whose
/// field of 64 x 64 units at the floor gives one unit of floor a texel, and a square halfway up that casts a shadow
/// twice its size: x 120 to 128, y 42 to 58.
class PointShadowPass : public ShadowPass {
protected:
    PointShadowPass() {
        m_light = ZT_Light::point({1, 1, 1}, {100, 50, 4}, ZT_Light_Falloff::Inverse);
        m_map = ZT_Shadow_Map(ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32), m_light,
                              ZT_Camera({.position = {100, 50, 4},
                                         .target = {100, 50, 0},
                                         .field_width = kMapSide,
                                         .field_height = kMapSide,
                                         .projection = 0},
                                        ZT_Precision::Single));
        // Without normals: a point light's shadow is then weighed by its fall-off alone.
        m_floor = Square(20, 180, 10, 90, 0, false);
        m_occluder = Square(110, 114, 46, 54, 2, false);
    }
};
INSTANTIATE_ON_EVERY_SETUP(PointShadowPass);

TEST_P(PointShadowPass, APointLightsShadowWeakensWithTheDistanceItsLightFallsOffBy) {
    // Without normals the shadow value is shadowP = 0.5 of a white light; the light falls off as 1 / d, so a shadow
    // at depth w keeps 1 - (1 - 0.5) / w. The map holds w, 4 for the floor and 2 for the occluder; the floor is looked
    // up at 4 less the bias that pushes it towards the light.
    constexpr double kBias = 0.01;
    VX_Global::Current()->materialFloat = float(kBias);
    DrawDepthMap();
    EXPECT_NEAR(MapTexel(20, 20), 4.0, 1e-5) << "the floor";
    EXPECT_NEAR(MapTexel(56, 32), 2.0, 1e-5) << "the occluder";
    const Picture picture = DrawShadowedScene(CameraView(kWhite), CameraView(0xFF0000FF));
    KeepPicture(picture, "point shadow");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    const double share = 1 - 0.5 / (4 - kBias);
    ASSERT_NEAR(255 * share, 223, 0.5) << "black at 1 - 0.875 over white";
    const uint32_t shadowed = At(picture, 124, 50);
    EXPECT_NEAR(Red(shadowed), 223, 1);
    EXPECT_EQ(Red(shadowed), Blue(shadowed));
    EXPECT_EQ(At(picture, 124, 65), kWhite) << "the floor does not shadow itself";
    EXPECT_EQ(At(picture, 140, 50), kWhite) << "beyond the map, nothing is shadowed";
}

TEST_P(PointShadowPass, TheOverlayScalesAPointLightsDistancesByTheLargest) {
    DrawDepthMap();
    // The largest distance is the floor's 4, so b = trunc(256 / 4) = 64 and a texel of distance d shows red d x 64:
    // the occluder's 2 as 128 and the floor's 4 as 256, kept at 255. The 32-pixel thumbnail takes every second
    // texel from device column 164 and row 4.
    const Picture picture = OverlayPicture(32);
    KeepPicture(picture, "point overlay");
    const struct {
        int column, row;
        uint32_t red;
    } texels[] = {{56, 32, 128}, {20, 20, 255}};
    for (const auto& texel : texels) {
        const uint32_t pixel = picture.At(164 + texel.column / 2, 4 + texel.row / 2);
        EXPECT_EQ(Red(pixel), texel.red) << texel.column << ", " << texel.row;
        EXPECT_EQ(Green(pixel), 0);
        EXPECT_EQ(Blue(pixel), 0);
    }
}

TEST_P(PointShadowPass, TheOverlayShowsAMapAsTheLightItIsDrawnForNow) {
    // The host keeps the map's image and turns its light into a distant one, seen through a parallel camera: the map
    // keeps its targets, and the next pass draws the distant light's depths, 0 to 1, into them. The overlay asks the
    // map's light as it draws, so it shows each depth d as blue (1 - d), as for any distant light, and not as a point
    // light's distance in red.
    DrawDepthMap();
    ZT_Shadow_Map_Data& map = m_map.Detach();
    map.light = ZT_Light::distant({1, 1, 1}, {0, 0, -1});
    ZT_Camera_Setup camera = map.camera.setup();
    camera.projection = 1;
    map.camera = ZT_Camera(camera, ZT_Precision::Single);
    DrawDepthMap();
    const Picture picture = OverlayPicture(32);
    KeepPicture(picture, "overlay after the light changed");
    for (const auto& [column, row] : {std::pair{56, 32}, {20, 20}}) {
        const float depth = MapTexel(column, row);
        ASSERT_LT(depth, 1.0f) << column << ", " << row;
        const uint32_t pixel = picture.At(164 + column / 2, 4 + row / 2);
        EXPECT_EQ(Blue(pixel), static_cast<int>((1 - depth) * 255.99f)) << column << ", " << row;
        EXPECT_EQ(Red(pixel), 0);
        EXPECT_EQ(Green(pixel), 0);
    }
}

TEST_P(PointShadowPass, ASpotLightShadowsOnlyWithinItsCircleOnTheMap) {
    // The same light as a spot light pointing down, its circle of radius 0.1 about the map's centre: map x from 93.6
    // to 106.4 at y = 50. A second square halfway up over x 100 to 102 shadows the floor over x 100 to 104, inside
    // the circle; the first one's shadow, at map coordinate (124 - 68) / 64 = 0.875, lies outside it.
    constexpr double kBias = 0.01;
    VX_Global::Current()->materialFloat = float(kBias);
    m_light = ZT_Light::spot({1, 1, 1}, {100, 50, 4}, {0, 0, -1}, 1.0, 1.2);
    m_light.Detach().falloff = ZT_Light_Falloff::Inverse;
    ZT_Shadow_Map_Data& map = m_map.Detach();
    map.light = m_light;
    map.circle = {0.5f, 0.5f, 0.01f};
    m_second = Square(100, 102, 49, 51, 2, false);
    DrawDepthMap();
    const Picture picture = DrawShadowedScene(CameraView(kWhite), CameraView(0xFF0000FF));
    KeepPicture(picture, "spot shadow");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // A spot light falls off as the point light did: 1 - 0.5 / 3.99 of white, 223.
    EXPECT_NEAR(Red(At(picture, 103, 50)), 223, 1) << "within the circle";
    EXPECT_EQ(At(picture, 124, 50), kWhite) << "outside the circle";
}

TEST_P(ShadowPass, EachLightOfAMixedSetCastsItsOwnShadowByItsOwnShare) {
    // A distant light (the fixture's), a point light at (100, 50, 8) and a spot light at (150, 50, 8), both looking
    // straight down through cameras whose fields are 64 units wide at the floor, and three occluders without normals,
    // one for each light: the fixture's, 20 units up; one 4 units up at x 110 to 114, whose shadow from the point
    // light falls on x 120 to 128; one 4 units up at x 146 to 150, whose shadow from the spot light falls on x 142 to
    // 150. The floor is looked up pushed up by the bias, 2 units nearer those two lights, 6 units under them: a point
    // at x looks up the floor of the map at 100 + (x - 100) 8 / 6, or 150 + (x - 150) 8 / 6, so their shadows show
    // on x 115 to 121 and 144 to 150. The lights' colours differ, so each shadow shows which light's values it was
    // given: without normals and without fall-off, a shadow keeps shadowP = 1 - (0.15 r + 0.295 g + 0.055 b) of the
    // unlit floor.
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    const auto perspective = [](double x) {
        return ZT_Camera({.position = {x, 50, 8},
                          .target = {x, 50, 0},
                          .field_width = kMapSide,
                          .field_height = kMapSide,
                          .projection = 0},
                         ZT_Precision::Single);
    };
    const ZT_Shell floor = Square(20, 180, 10, 90, 0, false);
    const ZT_Shell occluders[] = {Square(40, 60, 30, 60, kLift, false), Square(110, 114, 46, 54, 4, false),
                                  Square(146, 150, 46, 54, 4, false)};

    struct Case {
        const char* what;
        double spotRange;
        bool spotShadows;
    };
    // The spot light's range counts along its line of sight, to the floor pushed up by the bias: 6.
    for (const Case& c : {Case{"the spot light reaches the floor", 10, true}, Case{"it does not", 5, false}}) {
        SCOPED_TRACE(c.what);
        ZT_Light spot = ZT_Light::spot({1, 0, 0}, {150, 50, 8}, {0, 0, -1}, 1.0, 1.2);
        spot.Detach().has_range = true;
        spot.Detach().range = c.spotRange;
        ZT_Shadow_Map_Set set;
        set.maps.push_back(m_map);
        set.maps.front().Detach().light = ZT_Light::distant({0, 1, 0}, {1, 0, -1});
        set.maps.front().Detach().image = ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32);
        set.maps.emplace_back(ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32),
                              ZT_Light::point({1, 1, 1}, {100, 50, 8}), perspective(100));
        set.maps.emplace_back(ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32), spot, perspective(150));
        for (ZT_Shadow_Map& map : set.maps) {
            ZT_Rendition view = LightView();
            view.set_camera(map->camera);
            DrawDepthMap(map, view, floor, Each(occluders));
        }

        const Picture picture =
            DrawShadowedScene(set, SceneView(kWhite), SceneView(0xFF0000FF), floor, Each(occluders));
        KeepPicture(picture, c.spotShadows ? "mixed lights" : "mixed lights, the spot light short");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

        ASSERT_EQ(At(picture, 100, 80), kWhite) << "the floor, in no shadow";
        const struct {
            const char* light;
            int x, y;
            double share;
        } shadows[] = {
            {"distant, green", 70, 45, 1 - 0.295},
            {"point, white", 118, 50, 0.5},
            {"spot, red", 145, 50, c.spotShadows ? 1 - 0.15 : 1},
        };
        for (const auto& shadow : shadows) {
            const uint32_t pixel = At(picture, shadow.x, shadow.y);
            EXPECT_NEAR(Red(pixel), 255 * shadow.share, 1.5) << shadow.light;
            EXPECT_EQ(Red(pixel), Blue(pixel)) << shadow.light;
        }
    }
}

/// The lights of a set, by the host's class (2 distant, 3 point, 4 spot, 1 ambient).
ShadowLightSet RecordOf(std::initializer_list<int32_t> classes, bool normals) {
    ShadowMapFacts facts{.normals = normals};
    for (const int32_t lightClass : classes)
        facts.maps.push_back({.lightClass = lightClass});
    ShadowLightSet record;
    BuildShadowLightSet(record, facts);
    return record;
}

TEST(ShadowLightSets, TheFirstSixLightsThatCastShadowsMakeTheKeyTheMacrosAndTheArrays) {
    const ShadowLightSet spotThenPoint = RecordOf({4, 3}, true);
    EXPECT_EQ(spotThenPoint.key, 0x8000000Bu);
    EXPECT_EQ(spotThenPoint.count, 2u);
    EXPECT_EQ(ShadowLightCount(spotThenPoint.key), 2u);
    EXPECT_EQ(spotThenPoint.shadowP[0], 0.5f) << "a white light";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SHADER_MODEL", "3"}, {"MAX_LIGHT_NUM", "6"}, {"LIGHT1", "SpotNormal"}, {"LIGHT2", "PointNormal"}};
    EXPECT_EQ(ShadowShaderMacros(spotThenPoint.key, true).Definitions(), expected);
    const std::pair<std::string, std::string> distant("LIGHT1", "DistantNoNormal");
    EXPECT_EQ(ShadowShaderMacros(RecordOf({2}, false).key, false).Definitions().back(), distant);

    // An ambient light takes no place: the distant light after it is light 1.
    const ShadowLightSet skipped = RecordOf({1, 2}, true);
    EXPECT_EQ(skipped.key, ShadowKey::kDefault);
    EXPECT_EQ(skipped.limits[0], (std::array<float, 4>{0, 0, 0, 1e19f}));
    // Seven distant lights: six are configured, the seventh casts nothing.
    const ShadowLightSet seven = RecordOf({2, 2, 2, 2, 2, 2, 2}, true);
    EXPECT_EQ(seven.key, 0x80000555u);
    EXPECT_EQ(seven.count, 6u);
    EXPECT_EQ(RecordOf({1}, true).count, 0u) << "no light casts a shadow";
}

TEST_P(ShadowPass, AMapDrawnAgainForAMovedLightCastsTheShadowWhereThatLightDoes) {
    // The same image drawn again for the light turned to shine along (-1, 0, -1), its camera from (60, 50, 20) at
    // (40, 50, 0): the occluder's shadow moves from x 60 to 80 onto x 20 to 40, which the first light's map does not
    // reach. Pushed 2 units up, the floor at x is looked up at x + 2 for the first light and at x - 2 for the second;
    // at x 70 and x 30 both texels blended lie in the shadow.
    VX_Global::Current()->materialFloat = 2;
    const ZT_Light turned = ZT_Light::distant({1, 1, 1}, {-1, 0, -1});
    const ZT_Camera turnedCamera = LightCamera({60, 50, 20}, {40, 50, 0});
    const double m = 1 - 0.5 / kRoot2;
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "first");
        if (moved) {
            m_light = turned;
            m_map.Detach().light = turned;
            m_map.Detach().camera = turnedCamera;
        }
        DrawDepthMap();
        const Picture picture = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
        KeepPicture(picture, moved ? "moved" : "first");

        const uint32_t lit = At(picture, 150, 45);
        ASSERT_GT(Red(lit), 100) << "the floor is lit";
        const int shadowed = moved ? 30 : 70;
        const int other = moved ? 70 : 30;
        EXPECT_NEAR(Red(At(picture, shadowed, 45)), Red(lit) * m, 1.5);
        EXPECT_EQ(At(picture, other, 45), lit);
    }
}

// After a set whose map shadowed the floor, a set that casts no shadow here leaves the floor lit wherever it is: one
// whose map's image was never drawn into, so that it holds no depths of this driver, and one whose map is of a light
// that casts none. Neither may bring back the shadow of the set before.
TEST_P(ShadowPass, ASetThatCastsNoShadowDarkensNothingAfterOneThatDid) {
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMap();
    const Picture before = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
    const uint32_t lit = At(before, 150, 45);
    ASSERT_GT(Red(lit), 100) << "the floor is lit";
    ASSERT_LT(Red(At(before, 70, 45)), Red(lit)) << "and shadowed by the first set";

    const ZT_Shadow_Map undrawn(ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32), m_light, m_map->camera);
    ZT_Shadow_Map ambient = m_map;
    ambient.Detach().light = ZT_Light::ambient({1, 1, 1});
    const ZT_Shell* occluders[] = {&m_occluder};
    for (const auto& [what, map] : {std::pair{"a map without depths", undrawn}, {"an ambient light's map", ambient}}) {
        SCOPED_TRACE(what);
        ZT_Shadow_Map_Set set{.maps = {map}};
        const Picture picture = DrawShadowedScene(set, SceneView(kWhite), SceneView(0xFF0000FF), m_floor, occluders);
        for (const int x : {70, 77, 150})
            EXPECT_EQ(At(picture, x, 45), lit) << x;
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

// The host draws its picture again for each map of an active set, and a 2D primitive of the picture with it: that
// pass draws none, whichever path would take the primitive, so a translucent line is blended once. In Quib mode with
// draw order the line takes the 2D pipeline, at every level.
TEST_P(ShadowPass, ATranslucentLineOfThePictureIsBlendedOnceAcrossItsShadowingPass) {
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMap();
    ZT_Rendition pen(Driver());
    pen.set_color(ZT_RGB32::from_argb(0x80FF0000));
    pen.set_transparency(true);
    const ZT_Point line[] = {Centre(0, 20), Centre(199, 20)};
    ForEachLevelAndQuibMode([&](Level level, bool quibMode) {
        ZT_Shadow_Map_Set set{.maps = {m_map}};
        SetOption("Shadow Map Set", &set);
        Begin();
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            Driver().draw(ZT_Actions::Shell3D, SceneView(kWhite), m_floor);
            Driver().draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        const Picture picture = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        KeepPicture(picture, std::format("{} {}", NameOf(level), quibMode ? "Quib mode" : "plain"));

        // Half red over the white window: 0x80 of red's complement is taken from green and blue, once.
        const uint32_t pixel = At(picture, 10, 20);
        EXPECT_EQ(Red(pixel), 0xFF);
        EXPECT_NEAR(Green(pixel), 0x7F, 1);
        EXPECT_NEAR(Blue(pixel), 0x7F, 1);
    });
}

// The shadowed scene drawn inside a long-term section, where the per-pixel lists take the surfaces on Direct3D 11, is
// the picture drawn outside one, at every level, in and out of Quib mode: the shadow is as dark and the occluder as
// lit.
TEST_P(ShadowPass, AShadowedSceneInALongTermSectionLooksAsOutsideIt) {
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMap();
    ZT_Device_Data& device = Driver();
    const auto picture = [&](bool inSection) {
        ZT_Shadow_Map_Set set{.maps = {m_map}};
        SetOption("Shadow Map Set", &set);
        Begin();
        if (inSection)
            (*Options::BeginDrawQuibLongTermData.In(device.current_options()))(&device,
                                                                               {0, kWidth - 1, 0, kHeight - 1});
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            device.draw(ZT_Actions::Shell3D, SceneView(kWhite), m_floor);
            device.draw(ZT_Actions::Shell3D, SceneView(0xFF0000FF), m_occluder);
        }
        if (inSection)
            (*Options::EndDrawQuibLongTermData.In(device.current_options()))(&device);
        set.index = ZT_Shadow_Map_Set::kIdle;
        Picture drawn = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        return drawn;
    };
    (*Options::SetOITEnabled.In(device.current_options()))(true);
    ForEachLevelAndQuibMode([&](Level level, bool quibMode) {
        const Picture outside = picture(false);
        const Picture inside = picture(true);
        KeepPicture(inside, std::format("{} {}", NameOf(level), quibMode ? "Quib mode" : "plain"));
        ASSERT_LT(Red(At(outside, 70, 45)), Red(At(outside, 150, 45))) << "the floor is shadowed";
        EXPECT_TRUE(SamePicture(inside, outside, 1));
    });
}

// The shadowed scene drawn incrementally, then merged over the white window at opacity 1: the layer keeps the floor
// covered where the shadow darkens it, so the merge shows the shadow as dark as the picture drawn straight does,
// without the window showing through.
TEST_P(ShadowPass, AShadowDrawnIncrementallyIsMergedAsDarkAsItIsDrawn) {
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMap();
    ZT_Shadow_Map_Set set{.maps = {m_map}};
    const Picture picture = MergedInTheNextPicture(set, SceneView(0xFF0000FF));
    KeepPicture(picture, "merged");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    const uint32_t lit = At(picture, 150, 45);
    ASSERT_GT(Red(lit), 100) << "the floor is lit";
    const uint32_t shadowed = At(picture, 70, 45);
    EXPECT_NEAR(Red(shadowed), Red(lit) * (1 - 0.5 / kRoot2), 1.5);
    EXPECT_EQ(Red(shadowed), Green(shadowed));
    EXPECT_EQ(Red(shadowed), Blue(shadowed));
}

// A floor and an occluder too large for the shared triangle batch are drawn from buffers of their own in every pass:
// into the map, lit, and in the pass that darkens them. They cast and take the shadow that the small squares do: in
// the picture, where the darkening pass leaves a covered pixel covered (its alpha whole) as it darkens it, and in the
// incremental layer merged over the window.
TEST_P(ShadowPass, ShellsTooLargeForTheSharedBatchCastAndTakeTheShadowThatSmallOnesDo) {
    VX_Global::Current()->materialFloat = 2;
    ZT_Shadow_Map_Set set{.maps = {m_map}};
    std::vector<Picture> pictures;
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "small");
        if (large) {
            // 80 x 40 cells and 40 x 60 cells: 12,800 and 9,600 corners, packed for both sides, more than the shared
            // batch's 16,384 vertices.
            m_floor = Tiled(20, 180, 10, 90, 0, 2);
            m_occluder = Tiled(40, 60, 30, 60, kLift, 0.5f);
            Begin();
            Driver().draw(ZT_Actions::Shell3D, SceneView(kWhite), m_floor);
            Driver().draw(ZT_Actions::Shell3D, SceneView(kWhite), m_occluder);
            EndAndRead();
            for (const ZT_Shell* shell : {&m_floor, &m_occluder}) {
                const VX_CachedData* copy = CopyOn(**shell);
                ASSERT_TRUE(copy && copy->IsDedicated()) << "drawn from buffers of its own";
            }
        }
        DrawDepthMap();
        EXPECT_NEAR(MapTexel(42, 32), MapDepth(42, 0), 1e-5) << "the floor";
        EXPECT_NEAR(MapTexel(16, 32), MapDepth(16, 2 * kLift / kRoot2), 1e-5) << "the occluder over the floor";

        pictures.push_back(DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF)));
        pictures.push_back(MergedInTheNextPicture(set, SceneView(0xFF0000FF)));
        KeepPicture(pictures.end()[-2], large ? "large shells" : "small shells");
        KeepPicture(pictures.back(), large ? "large shells merged" : "small shells merged");
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // A white light's shadow keeps m = 1 + (0.5 - 1) N . L of the lit floor, N . L = 1 / root 2; the floor pushed 2
    // units up is looked up at (72, 45), a whole texel of the occluder's shadow, and at (92, 45) beyond it.
    const double m = 1 - 0.5 / kRoot2;
    const char* names[] = {"small", "small merged", "large", "large merged"};
    for (size_t picture = 0; picture < pictures.size(); ++picture) {
        SCOPED_TRACE(names[picture]);
        const Picture& drawn = pictures[picture];
        const uint32_t lit = At(drawn, 150, 45);
        ASSERT_GT(Red(lit), 100) << "the floor is lit";
        const uint32_t shadowed = At(drawn, 70, 45);
        EXPECT_NEAR(Red(shadowed), Red(lit) * m, 1.5) << std::hex << shadowed;
        EXPECT_EQ(Host::Alpha(shadowed), 0xFF) << "still covered";
        EXPECT_EQ(Red(shadowed), Green(shadowed));
        EXPECT_EQ(Red(shadowed), Blue(shadowed));
        EXPECT_EQ(At(drawn, 90, 45), lit) << "beyond the shadow";
        const uint32_t occluder = At(drawn, 50, 45);
        EXPECT_EQ(Red(occluder), 0);
        EXPECT_NEAR(Blue(occluder), Blue(lit), 1) << "the occluder is lit, not shadowed by itself";
        // The large shells darken as the small ones do.
        if (picture >= 2) {
            EXPECT_LE(LargestChannelDistance(drawn, pictures[picture - 2]), 1);
        }
    }
}

// The light functions weigh a shadow by the surface's normal only where the surface has normals, shell by shell: an
// occluder of one kind drawn just before a floor of the other in the same pass leaves the floor its own weighing.
TEST_P(ShadowPass, EachSurfaceOfAPassIsShadowedWithOrWithoutItsNormalsAsItHasThem) {
    VX_Global::Current()->materialFloat = 2;
    for (const bool floorNormals : {true, false}) {
        SCOPED_TRACE(floorNormals ? "floor with normals" : "floor without normals");
        const ZT_Shell floor = Square(20, 180, 10, 90, 0, floorNormals);
        const ZT_Shell occluder = Square(40, 60, 30, 60, kLift, !floorNormals);
        const ZT_Shell* occluders[] = {&occluder};
        DrawDepthMap(m_map, LightView(), floor, occluders);
        ZT_Shadow_Map_Set set{.maps = {m_map}};
        SetOption("Shadow Map Set", &set);
        Begin();
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            Driver().draw(ZT_Actions::Shell3D, SceneView(0xFF0000FF), occluder);
            Driver().draw(ZT_Actions::Shell3D, SceneView(kWhite), floor);
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        const Picture picture = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        KeepPicture(picture, floorNormals ? "mixed normals, floor with" : "mixed normals, floor without");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

        // A white light's shadow keeps m = 1 + (0.5 - 1) N . L of the lit floor with normals, N . L = 1 / root 2,
        // and shadowP = 0.5 of the unlit one without.
        const uint32_t lit = At(picture, 150, 45);
        ASSERT_GT(Red(lit), 100) << "the floor is drawn";
        const double m = floorNormals ? 1 - 0.5 / kRoot2 : 0.5;
        EXPECT_NEAR(Red(At(picture, 70, 45)), Red(lit) * m, 1.5);
        EXPECT_EQ(Red(At(picture, 70, 45)), Blue(At(picture, 70, 45)));
    }
}

// A glowing filled ellipse is a highlight, seen and not cast, as glowing lines and dots are: it is drawn once, in the
// lit pass, so that its translucent glow is not blended again in the pass that darkens the picture.
TEST_P(ShadowPass, AGlowingFilledEllipseIsBlendedOnceAcrossTheShadowingPass) {
    ZT_Shadow_Map_Set set{.maps = {m_map}};
    const auto scene = [&](bool ellipseInBothPasses) {
        SetOption("Shadow Map Set", &set);
        Begin();
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            Driver().draw(ZT_Actions::Shell3D, SceneView(kWhite), m_floor);
            if (ellipseInBothPasses || !shadows) {
                ZT_Rendition pen = SceneView(kWhite);
                pen.set_material(
                    ZT_Glow_Material({ZT_RGB32::from_argb(0x8000FF00), ZT_RGB32::from_argb(0x8000FF00), 6}));
                Driver().DrawEllipse(pen, {140, 50, 0}, {12, 12, 0}, 0, 2 * std::numbers::pi, 0, nullptr);
            }
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        const Picture picture = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        KeepPicture(picture, ellipseInBothPasses ? "glow fill in both passes" : "glow fill in the lit pass");
        return picture;
    };
    const Picture drawn = scene(true);
    const Picture once = scene(false);
    ASSERT_NE(At(once, 140, 50), At(once, 100, 45)) << "the ellipse is drawn";
    EXPECT_EQ(At(drawn, 140, 50), At(once, 140, 50)) << "the translucent fill, blended once";
    EXPECT_TRUE(drawn == once);
}

// A point cloud is drawn by the engine's point-cloud module in its points' colours, which a map would take for depths:
// it casts no shadow, as a render buffer's points do not, and is drawn once, in the lit pass, so that a translucent
// cloud is not blended again in the pass that darkens the picture.
TEST_P(ShadowPass, APointCloudCastsNoShadowAndIsBlendedOnceAcrossTheShadowingPass) {
    VX_Global::Current()->materialFloat = 2;
    // Dark grey points 10 units over the floor at x = 140, whose colours' red would lie nearer the light than any
    // depth of the map, seen by the light over the floor at x = 150, texel column 57.
    QRN::Devices::IPointCloudModule::Scan scan;
    for (float y = 40; y <= 60; y += 1)
        scan.points.push_back({140, y, 10, 0xFF404040});
    ZT_Point_Cloud cloud;
    ZT_Point_Cloud_Data& data = cloud.Detach();
    data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
    data.settings.point_size = {3, 1, 16};
    data.settings.transparency = 0.5f;
    const auto drawCloud = [&](const ZT_Rendition& view) {
        EXPECT_EQ((*Options::DrawPointCloud.In(Driver().current_options()))(&Driver(), view, cloud, 0), 1u);
    };

    const ZT_Shell* const occluder[] = {&m_occluder};
    DrawDepthMap(m_map, LightView(), m_floor, occluder, drawCloud);
    for (const int row : {30, 32, 34})
        EXPECT_NEAR(MapTexel(57, row), MapDepth(57, 0), 1e-5) << "the floor under the cloud, row " << row;
    EXPECT_NEAR(MapTexel(16, 32), MapDepth(16, 2 * kLift / kRoot2), 1e-5) << "the occluder over the floor";

    // The scene with the cloud drawn in both passes, as the host draws it, and in the lit pass alone.
    ZT_Shadow_Map_Set set{.maps = {m_map}};
    const auto scene = [&](bool cloudInBothPasses) {
        const Picture picture =
            DrawShadowedScene(set, SceneView(kWhite), SceneView(0xFF0000FF), m_floor, occluder, [&](bool shadows) {
                if (cloudInBothPasses || !shadows)
                    drawCloud(SceneView(kWhite));
            });
        KeepPicture(picture, cloudInBothPasses ? "cloud in both passes" : "cloud in the lit pass");
        return picture;
    };
    const Picture drawn = scene(true);
    const Picture once = scene(false);
    const uint32_t lit = At(once, 100, 45);
    ASSERT_GT(Red(lit), 100) << "the floor is lit";
    ASSERT_LT(Red(At(once, 140, 50)), Red(lit)) << "the cloud is drawn";
    EXPECT_EQ(At(drawn, 140, 50), At(once, 140, 50)) << "the translucent cloud, blended once";
    EXPECT_EQ(At(drawn, 150, 50), lit) << "the floor where the cloud's colours would shadow it";
    EXPECT_NEAR(Red(At(drawn, 70, 45)), Red(lit) * (1 - 0.5 / kRoot2), 1.5) << "the occluder's shadow";
}

// A triangle strip without normals is pushed off its surface by the unit normal of each of its faces, facing as the
// face is drawn, though the strip turns its winding at every face: a flat floor strip of eight faces, with and without
// the host's word that its faces are wound alike, takes the occluder's shadow where the bias of 2 units puts it, its
// edges blended between texels just as the floor square's, and does not shadow itself.
TEST_P(ShadowPass, AStripWithoutNormalsIsPushedOffEachFaceByTheBias) {
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    DrawDepthMap();
    const std::vector<ZT_Point> points = FloorStripPoints();
    const ZT_Shell* occluder = &m_occluder;
    for (const bool wound : {false, true}) {
        SCOPED_TRACE(wound ? "consistently wound" : "winding unknown");
        ZT_Tristrip floor(points);
        if (wound)
            floor.Detach().set_flags(ZT_Vertex_Set_Flag::ConsistentlyWound);
        ZT_Shadow_Map_Set set{.maps = {m_map}};
        SetOption("Shadow Map Set", &set);
        Begin();
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            Driver().draw(ZT_Actions::Tristrip3D, SceneView(kWhite), floor);
            Driver().draw(ZT_Actions::Shell3D, SceneView(0xFF0000FF), *occluder);
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        const Picture picture = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        KeepPicture(picture, wound ? "strip floor wound" : "strip floor");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

        // Unlit, the floor is the rendition's white; without normals a shadow keeps shadowP = 0.5 of it.
        const auto share = [&](int x, int y) { return ShareOfTheOccludersShadow(x, y, kBias, 0.5); };
        EXPECT_EQ(At(picture, 150, 45), kWhite) << "the floor does not shadow itself";
        EXPECT_EQ(At(picture, 30, 80), kWhite);
        // Inside, at the edges (halfway between two texels) and outside, on both faces of the strip's second piece,
        // whose diagonal runs from (60, 90) to (100, 10): the last three pixels lie right of it.
        const std::pair<int, int> pixels[] = {{62, 45}, {70, 45}, {77, 45}, {79, 45}, {70, 61}, {70, 63},
                                              {70, 31}, {70, 29}, {64, 32}, {76, 59}, {77, 57}, {95, 80}};
        for (const auto& [x, y] : pixels) {
            const uint32_t pixel = At(picture, x, y);
            EXPECT_NEAR(Red(pixel), 255 * share(x, y), 1.5) << x << ", " << y;
            EXPECT_EQ(Red(pixel), Green(pixel)) << x << ", " << y;
            EXPECT_EQ(Red(pixel), Blue(pixel)) << x << ", " << y;
        }
    }
}

// The shadowed scene drawn into the layer and merged in its picture, with the occluder opaque and half opaque: each
// comes back as the same scene drawn plainly, the floor's shadow and the occluder blended over it alike.
TEST_P(ShadowPass, AShadowedSceneMergedFromTheLayerIsTheSceneDrawnPlainly) {
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMap();
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "half-opaque occluder" : "opaque occluder");
        ZT_Rendition occluderView = SceneView(translucent ? 0x800000FF : 0xFF0000FF);
        occluderView.set_transparency(translucent);
        const Picture plain = DrawShadowedScene(SceneView(kWhite), occluderView);

        ZT_Shadow_Map_Set set{.maps = {m_map}};
        SetOption("Shadow Map Set", &set);
        Begin();
        DrawSceneIncrementally(set, occluderView);
        MergeWholeLayer();
        const Picture merged = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        KeepPicture(merged, translucent ? "merged_translucent" : "merged_opaque");
        EXPECT_LE(LargestChannelDistance(plain, merged), 2);
        // The shadow darkens the floor beside the occluder.
        EXPECT_LT(Red(At(plain, 70, 45)), Red(At(plain, 150, 45)));
    }
}

// The shadow falls on the same pixels when the scene is seen in perspective (the floor lies in the camera's target
// plane, where a unit is a pixel), and from a map of 256 x 256 texels, larger than the 200 x 100 window, through the
// same light's camera: texels of half a unit, the floor at (72, 45) looked up in the middle of the shadow.
TEST_P(ShadowPass, TheShadowFallsAlikeInPerspectiveAndFromAMapLargerThanTheWindow) {
    VX_Global::Current()->materialFloat = 2;
    const auto inPerspective = [this](uint32_t color) {
        ZT_Rendition view = SceneView(color);
        ZT_Camera_Setup camera = view.camera().setup();
        camera.projection = 0;
        view.set_camera(ZT_Camera(camera, ZT_Precision::Single));
        return view;
    };
    for (const bool perspective : {true, false}) {
        SCOPED_TRACE(perspective ? "in perspective" : "from a larger map");
        const int side = perspective ? kMapSide : 256;
        m_map.Detach().image = ZT_Shared_Image(side, side, ZT_Raster_Format::RGB32);
        ZT_Rendition light = LightView();
        light.set_window_rectangle({0, side - 1, 0, side - 1});
        light.set_view_rectangle({0, side - 1, 0, side - 1});
        light.set_window_sub_rectangle({0, side - 1, 0, side - 1});
        const ZT_Shell* occluders[] = {&m_occluder};
        DrawDepthMap(m_map, light, m_floor, occluders);
        const Picture picture = perspective ? DrawShadowedScene(inPerspective(kWhite), inPerspective(0xFF0000FF))
                                            : DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
        KeepPicture(picture, perspective ? "perspective" : "larger map");

        const uint32_t lit = At(picture, 150, 45);
        ASSERT_GT(Red(lit), 100) << "the floor is lit";
        EXPECT_NEAR(Red(At(picture, 70, 45)), Red(lit) * (1 - 0.5 / kRoot2), 1.5);
        EXPECT_EQ(At(picture, 90, 45), lit);
        EXPECT_EQ(At(picture, 70, 70), lit);
    }
}

// The window changed under a map, to twice the pixels a unit: the map drawn before keeps casting the shadow where it
// fell, and drawn again on the new window it holds the same depths.
TEST_P(ShadowPass, AMapKeepsItsShadowAndItsDepthsWhenTheWindowChangesUnderIt) {
    VX_Global::Current()->materialFloat = 2;
    const double shadowed = 1 - 0.5 / kRoot2;
    DrawDepthMap();
    const Picture before = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
    const uint32_t lit = At(before, 150, 45);
    ASSERT_GT(Red(lit), 100) << "the floor is lit";
    EXPECT_NEAR(Red(At(before, 70, 45)), Red(lit) * shadowed, 1.5);

    Host::Window larger{2 * kWidth, 2 * kHeight};
    Vornhelm::Brivant::PAL::SetBackingScaleFactor(larger.Handle(), 2);
    Driver().device_options().window_id = larger.Handle();
    ASSERT_EQ(static_cast<ZT_Device_Data&>(Driver()).establish_all(), kEstablished);
    // Device pixel (2x, 2y) shows world (x - 0.25, y - 0.25).
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const Picture picture = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
        KeepPicture(picture, what);
        const auto at = [&](int x, int y) { return picture.At(2 * x, 2 * kHeight - 1 - 2 * y); };
        EXPECT_EQ(at(150, 45), lit);
        EXPECT_NEAR(Red(at(70, 45)), Red(lit) * shadowed, 1.5);
        EXPECT_EQ(at(30, 45), lit);
        EXPECT_EQ(at(90, 45), lit);
    };
    check("the map of the old window");
    DrawDepthMap();
    EXPECT_NEAR(MapTexel(42, 32), MapDepth(42, 0), 1e-5) << "the floor";
    EXPECT_NEAR(MapTexel(16, 32), MapDepth(16, 2 * kLift / kRoot2), 1e-5) << "the occluder over the floor";
    EXPECT_EQ(MapTexel(42, 5), 1.0f) << "beyond the floor, the white clear";
    check("the map drawn again");
}

// A host may move its views to the other API and back: each device draws its maps with a depth buffer of its own,
// and the one that goes takes its depth buffers with it, rather than leave them to a later device of its kind.
TEST_P(ShadowPass, AMapDrawnAgainOnTheOtherApiAndBackCastsItsShadowWithThatDevicesDepthBuffer) {
    VX_Global::Current()->materialFloat = 2;
    const double shadowed = 1 - 0.5 / kRoot2;
    const DepthMapLists& lists = VX_Global::Current()->depthMaps;
    const std::wstring first = GetParam().IsDirect3D12() ? L"Dx12" : L"Dx11";
    const std::wstring other = GetParam().IsDirect3D12() ? L"Dx11" : L"Dx12";
    for (const std::wstring& api : {first, other, first}) {
        SCOPED_TRACE(std::string(api.begin(), api.end()));
        SetOption("Virtual Device", api);
        ASSERT_EQ(VX_Global::Current()->device.IsDirect3D12(), api == L"Dx12");
        DrawDepthMap();
        const Devices::AVirtualDevice* device = Driver().EngineDevice();
        ASSERT_NE(device, nullptr);
        for (const DepthMapLists::DepthBuffer& buffer : lists.depthBuffers)
            EXPECT_EQ(buffer.device, device) << "a depth buffer of a device that went";
        EXPECT_EQ(lists.depthBuffers.size(), 1u);
        const Picture picture = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
        KeepPicture(picture, std::string(api.begin(), api.end()));
        const uint32_t lit = At(picture, 150, 45);
        ASSERT_GT(Red(lit), 100) << "the floor is lit";
        EXPECT_NEAR(Red(At(picture, 70, 45)), Red(lit) * shadowed, 1.5) << "in shadow";
        EXPECT_EQ(At(picture, 30, 45), lit);
    }
}

// An occluder cut by a plane at x 50, in the light's view and in the scene's: only the half that is kept casts a
// shadow, and where the cut half would lie the floor shows, lit.
TEST_P(ShadowPass, AnOccluderCutByAPlaneCastsTheShadowOfWhatIsKeptAlone) {
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    const ZT_Cutting_Plane_Set cut({{.a = 1, .b = 0, .c = 0, .d = -50}});
    ZT_Rendition light = LightView();
    const ZT_Shell* occluders[] = {&m_occluder};
    {
        // The floor uncut, the occluder cut.
        SetOption("Render Shadow Map Target", &m_map);
        Driver().begin_picture_all();
        Driver().draw(ZT_Actions::Window, light);
        Driver().draw(ZT_Actions::Background, light);
        Driver().draw(ZT_Actions::Shell3D, light, m_floor);
        light.set_cutting_planes(cut);
        Driver().draw(ZT_Actions::Shell3D, light, m_occluder);
        Driver().end_picture_all();
        SetOption("Render Shadow Map Target", nullptr);
    }
    ZT_Shadow_Map_Set set{.maps = {m_map}};
    ZT_Rendition occluderView = SceneView(0xFF0000FF);
    occluderView.set_cutting_planes(cut);
    const Picture picture = DrawShadowedScene(set, SceneView(kWhite), occluderView, m_floor, occluders);
    KeepPicture(picture, "cut occluder");

    const uint32_t lit = At(picture, 150, 45);
    ASSERT_GT(Red(lit), 100) << "the floor is lit";
    // The kept half, x 40 to 50, shadows the floor from about x 58 to 68 (its edge pushed back by the bias); the
    // cut half would have shadowed it on to about x 78.
    EXPECT_NEAR(Red(At(picture, 63, 45)), Red(lit) * (1 - 0.5 / kRoot2), 1.5) << "the kept half's shadow";
    EXPECT_EQ(At(picture, 74, 45), lit) << "where the cut half's shadow would fall";
    EXPECT_EQ(At(picture, 55, 45), lit) << "where the cut half would lie";
    EXPECT_EQ(Red(At(picture, 45, 45)), 0) << "the kept half";
}

/// The same scene on a window of twice the pixels a unit: the map is an image of its own, which the window's scale
/// does not reach.
class ScaledShadowPass : public ShadowPass {
protected:
    void SetUp() override {
        Vornhelm::Brivant::PAL::SetBackingScaleFactor(m_window.Handle(), 2);
        Driver().device_options().window_id = m_window.Handle();
        ASSERT_EQ(static_cast<ZT_Device_Data&>(Driver()).establish_all(), kEstablished);
    }

    Host::Window m_window{2 * kWidth, 2 * kHeight};
};
INSTANTIATE_ON_EVERY_SETUP(ScaledShadowPass);

TEST_P(ScaledShadowPass, TheMapHoldsWhatTheLightSeesAndItsShadowFalls) {
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMap();
    ASSERT_NE(CacheOfMap(), nullptr);
    EXPECT_NEAR(MapTexel(42, 32), MapDepth(42, 0), 1e-5) << "the floor";
    EXPECT_NEAR(MapTexel(16, 32), MapDepth(16, 2 * kLift / kRoot2), 1e-5) << "the occluder over the floor";
    EXPECT_EQ(MapTexel(42, 5), 1.0f) << "beyond the floor, the white clear";

    // Device pixel (2x, 2y) shows world (x - 0.25, y - 0.25): at (70, 45) the middle of the shadow, whole.
    const Picture picture = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
    KeepPicture(picture, "shadow");
    const auto at = [&](int x, int y) { return picture.At(2 * x, 2 * kHeight - 1 - 2 * y); };
    const uint32_t lit = at(150, 45);
    ASSERT_GT(Red(lit), 100) << "the floor is lit";
    EXPECT_NEAR(Red(at(70, 45)), Red(lit) * (1 - 0.5 / kRoot2), 1.5);
    EXPECT_EQ(at(30, 45), lit);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// A render buffer of triangles casts its shadow as a shell does: its depths go into the map, and the pass that
// shadows the picture darkens what lies behind it. Its points and lines cast none: the map took their colour words
// for depths, a green line's as the nearest depth, and the shadowing pass blended a translucent line a second time.
TEST_P(ShadowPass, RenderBuffersOfTrianglesCastShadowsAsShellsDoAndTheirLinesNone) {
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    // The occluder's square, and a green line at x = 100 as high over the floor.
    auto* squareData = new ZT_RenderBuffer_Data(
        ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
        {40, 30, kLift, 0, 0, 1, 60, 30, kLift, 0, 0, 1, 40, 60, kLift, 0, 0, 1, 60, 60, kLift, 0, 0, 1},
        std::vector<uint32_t>{0, 1, 2, 2, 1, 3});
    squareData->set_no_culling(true);
    const ZT_RenderBuffer square(squareData);
    auto* lineData = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Lines, 0, {100, 20, kLift, 100, 80, kLift},
                                              std::vector<uint32_t>{0, 1});
    lineData->set_color(ZT_RGB32::from_argb(0xFF00FF00), true);
    const ZT_RenderBuffer line(lineData);
    const auto drawBuffer = [&](const ZT_Rendition& view, const ZT_RenderBuffer& buffer) {
        EXPECT_TRUE((*Options::DrawRenderBuffer.In(Driver().current_options()))(&Driver(), view, buffer));
    };

    DrawDepthMap(m_map, LightView(), m_floor, {}, [&](const ZT_Rendition& lightView) {
        drawBuffer(lightView, square);
        drawBuffer(lightView, line);
    });
    EXPECT_NEAR(MapTexel(16, 32), MapDepth(16, 2 * kLift / kRoot2), 1e-5) << "the square over the floor";
    // The line lies over texel column 41, at x = 100 less its height over the floor.
    for (int column = 38; column <= 44; ++column)
        EXPECT_NEAR(MapTexel(column, 32), MapDepth(column, 0), 1e-5) << "the floor under the line, column " << column;

    // The scene as a host draws it, once lit and once with the map's set active, beside the same scene with the
    // occluder's shell and the line drawn in the lit pass alone.
    ZT_Shadow_Map_Set set{.maps = {m_map}};
    const ZT_Rendition lineView = SceneView(0x8000FF00);
    const ZT_Shell* const occluder[] = {&m_occluder};
    const auto scene = [&](bool buffers) {
        // With the buffers, the square stands in for the occluder's shell.
        const std::span<const ZT_Shell* const> shells = buffers ? std::span<const ZT_Shell* const>() : occluder;
        const Picture picture =
            DrawShadowedScene(set, SceneView(kWhite), SceneView(0xFF0000FF), m_floor, shells, [&](bool shadows) {
                if (buffers)
                    drawBuffer(SceneView(0xFF0000FF), square);
                if (buffers || !shadows)
                    drawBuffer(lineView, line);
            });
        KeepPicture(picture.Enlarged(2), buffers ? "render buffers" : "shell");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
        return picture;
    };
    const Picture drawn = scene(true);
    const Picture shell = scene(false);
    const uint32_t lit = At(shell, 150, 45);
    ASSERT_LT(Red(At(shell, 70, 45)), Red(lit) - 40) << "the shell's shadow";
    EXPECT_EQ(At(drawn, 70, 45), At(shell, 70, 45)) << "the square's shadow";
    EXPECT_EQ(At(drawn, 150, 45), lit);
    EXPECT_EQ(At(drawn, 100, 50), At(shell, 100, 50)) << "the translucent line, blended once";
}

TEST_P(ShadowPass, StripsBatchedBeforeTheShadowingPassAreDrawnAsThePicturesAndTakeTheirShadow) {
    // A green floor strip batched in the picture's pass, and the brackets still open as the host draws the pass that
    // shadows it. Drawn after that pass, the floor was hidden by the depths it wrote; drawn before a translucent strip
    // of that pass, as the pass's own, it was drawn as its shadow alone and dropped. Either way the window's white
    // stood where the floor lies.
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    DrawDepthMap();
    const std::vector<ZT_Point> points = FloorStripPoints();
    ZT_Tristrip floor(points);
    floor.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    ZT_Tristrip small(std::vector<ZT_Point>{{150, 60, 1}, {170, 60, 1}, {150, 80, 1}, {170, 80, 1}});
    small.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    const auto view = [&](uint32_t color) {
        ZT_Rendition seen = SceneView(color);
        seen.set_depth_test(true);
        return seen;
    };
    const auto draw = [&](bool consolidate, bool translucentFirst) {
        SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
        ZT_Shadow_Map_Set set{.maps = {m_map}};
        SetOption("Shadow Map Set", &set);
        Begin();
        if (consolidate)
            Driver().Consolidation().Begin();
        for (const bool shadows : {false, true}) {
            set.index = shadows ? 0 : ZT_Shadow_Map_Set::kIdle;
            if (translucentFirst)
                Driver().draw(ZT_Actions::Tristrip3D, view(0x80FF0000), small);
            Driver().draw(ZT_Actions::Tristrip3D, view(0xFF00FF00), floor);
            Driver().draw(ZT_Actions::Shell3D, view(0xFF0000FF), m_occluder);
        }
        set.index = ZT_Shadow_Map_Set::kIdle;
        Driver().Consolidation().End();
        const Picture picture = EndAndRead();
        SetOption("Shadow Map Set", nullptr);
        return picture;
    };
    for (const bool translucentFirst : {false, true}) {
        SCOPED_TRACE(translucentFirst ? "a translucent strip leads each pass" : "the floor leads each pass");
        const Picture apart = draw(false, translucentFirst);
        const Picture together = draw(true, translucentFirst);
        KeepPicture(together, translucentFirst ? "consolidated after translucent" : "consolidated");
        // Unlit, the floor is its own green; without normals a shadow keeps shadowP = 0.5 of it.
        EXPECT_EQ(At(together, 100, 20), 0xFF00FF00u) << "the floor";
        EXPECT_NEAR(Green(At(together, 70, 45)), 255 * ShareOfTheOccludersShadow(70, 45, kBias, 0.5), 1.5)
            << "its shadow";
        EXPECT_EQ(Red(At(together, 70, 45)), 0);
        EXPECT_TRUE(together == apart);
    }
}

// A map whose image holds no depths of this driver ends the set there: the maps before it still cast their shadows,
// those after it cast none.
TEST_P(ShadowPass, AMapWithoutDepthsEndsTheSetAndTheMapsBeforeItStillCastTheirShadows) {
    VX_Global::Current()->materialFloat = 2;
    DrawDepthMap();
    const Picture alone = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
    const uint32_t lit = At(alone, 150, 45);
    const uint32_t shadowed = At(alone, 70, 45);
    ASSERT_LT(Red(shadowed), Red(lit)) << "the drawn map shadows the floor";

    const ZT_Shadow_Map undrawn(ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32), m_light, m_map->camera);
    const ZT_Shell* occluders[] = {&m_occluder};
    const struct {
        const char* what;
        std::vector<ZT_Shadow_Map> maps;
        uint32_t expected;
    } cases[] = {
        {"the drawn map first", {m_map, undrawn}, shadowed},
        {"the map without depths first", {undrawn, m_map}, lit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZT_Shadow_Map_Set set{.maps = c.maps};
        const Picture picture = DrawShadowedScene(set, SceneView(kWhite), SceneView(0xFF0000FF), m_floor, occluders);
        KeepPicture(picture, c.what);
        EXPECT_EQ(At(picture, 70, 45), c.expected);
        EXPECT_EQ(At(picture, 150, 45), lit);
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

// A shader folder beginning with "-" asks for the normal display. On Direct3D 11 the shadowing pass then shows each
// surface's normal at half opacity over the lit picture: the floor and the occluder face up, (0, 0, 1), so blue at
// alpha 0.5, which the shadowing pass's blending (the colour, then the picture times 1 - alpha) adds to half the
// picture: half of each lit channel, and blue at its full 255. Direct3D 12 has no normal display: its depth and shadow
// programs of that folder are the ordinary ones, and the shadow falls as without the folder.
TEST_P(ShadowPass, UnderTheNormalDisplayFolderShowNormalsOnDirect3D11AndTheShadowOnDirect3D12) {
    constexpr double kBias = 2;
    VX_Global::Current()->materialFloat = float(kBias);
    DrawDepthMap();
    const Picture plain = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
    const auto nameFolder = [](const wchar_t* folder) {
        VX_StatusRequest request{.pointer = const_cast<wchar_t*>(folder)};
        const auto command = static_cast<int32_t>(VX_Status::SetShaderFolder);
        ASSERT_EQ(VX_Global::HandleStatusCommand(&request, &command), 1);
        GetDrawThreadQueue().FlushDrawThread();
    };
    nameFolder(L"-normal");
    DrawDepthMap();
    const Picture normals = DrawShadowedScene(SceneView(kWhite), SceneView(0xFF0000FF));
    nameFolder(L"");
    KeepPicture(normals, "shadow_normals");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    ASSERT_LT(Red(At(plain, 70, 45)), Red(At(plain, 150, 45))) << "the shadow falls without the folder";
    // In the shadow, on the lit floor and on the occluder.
    for (const auto& [x, y] : {std::pair{70, 45}, std::pair{150, 45}, std::pair{50, 45}}) {
        const uint32_t before = At(plain, x, y);
        const uint32_t pixel = At(normals, x, y);
        if (GetParam().IsDirect3D12()) {
            EXPECT_EQ(pixel, before) << x << ", " << y;
            continue;
        }
        const double lit = Blue(At(plain, 150, 45));
        const double red = x == 50 ? 0 : lit;
        EXPECT_NEAR(Red(pixel), red / 2, 1.5) << x << ", " << y;
        EXPECT_NEAR(Green(pixel), red / 2, 1.5) << x << ", " << y;
        EXPECT_EQ(Blue(pixel), 255) << x << ", " << y;
    }
}
}  // namespace
}  // namespace Brivant::Graphics::Testing
