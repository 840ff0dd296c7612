// Shadows from six distant lights on surfaces lit at every pixel: 1,000 domes of 100 triangles at four heights over a
// floor, under an orthographic camera looking straight down, each light with a shadow map that sees the whole target.
// The maps are rendered once, as a host does for a scene that stays; a shadowed frame draws the lit scene, then the
// scene again through the set of maps, which darkens what the maps hide.
#include <qrn/diagnostics.h>
#include <zarvo/camera.h>
#include <zarvo/image.h>
#include <zarvo/lighting.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "measurements.h"
#include "scenes/scenes.h"

namespace Brivant::Bench {
namespace {

constexpr size_t kPhongShells = 1'000;
constexpr int kShadowLights = 6;
constexpr int kMapSide = 1024;
/// The domes stand at four heights over the floor, so that the higher ones shade the lower ones and the floor.
constexpr float kFloorHeight = 0;
constexpr float kLowestDome = 5;
constexpr float kDomeStep = 10;
constexpr int kDomeHeights = 4;
/// A map's texel is about 1.5 units across: surfaces are pushed 3 units towards each light, more than a flat surface's
/// depth changes over the two texels that the lookup blends, so that nothing lit shades itself.
constexpr float kShadowBias = 3;

/// Shining from six ways round the vertical, 26.6 degrees off it: each dome's shadow falls half its height aside.
ZT_Light ShadowLight(int i) {
    const double angle = 2 * std::numbers::pi * i / kShadowLights;
    return ZT_Light::distant({0.15, 0.15, 0.15}, {std::cos(angle), std::sin(angle), -2});
}

/// An orthographic camera that looks along the light at the target's middle and sees the whole target from it.
ZT_Camera LightCamera(const ZT_Light& light) {
    const ZT_Vector_D way = light->vector;
    const double length = std::hypot(way.x, way.y, way.z);
    constexpr double kDistance = 400;
    constexpr double kCentre = kTargetSize / 2.0;
    // The target's diagonal, seen across the light, with room to spare.
    constexpr double kField = 1.5 * kTargetSize;
    return ZT_Camera({.position = {kCentre - kDistance * way.x / length, kCentre - kDistance * way.y / length,
                                   -kDistance * way.z / length},
                      .target = {kCentre, kCentre, 0},
                      .up = {0, 0, 1},
                      .field_width = kField,
                      .field_height = kField,
                      .projection = 1},
                     ZT_Precision::Single);
}

/// The floor under the domes: one square under the whole target, facing up.
ZT_Shell Ground() {
    constexpr float kSide = kTargetSize;
    ZT_Shell floor(std::vector<ZT_Point>{
        {0, 0, kFloorHeight}, {kSide, 0, kFloorHeight}, {0, kSide, kFloorHeight}, {kSide, kSide, kFloorHeight}});
    floor.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    floor.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    floor.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
    return floor;
}

/// Fails the measurement when the engine had to compile a program at run time or could not: the figure is of the
/// stored programs, which a device without a compiler also has.
class StoredProgramsOnly {
public:
    StoredProgramsOnly() {
        QRN::Diagnostics::SetListener([this](const QRN::Diagnostics::Event& event) {
            if (event.kind == QRN::Diagnostics::EventKind::ProgramMiss && m_missed.empty())
                m_missed = event.detail;
        });
    }
    ~StoredProgramsOnly() { QRN::Diagnostics::SetListener({}); }
    StoredProgramsOnly(const StoredProgramsOnly&) = delete;
    StoredProgramsOnly& operator=(const StoredProgramsOnly&) = delete;

    void Check() const {
        if (!m_missed.empty())
            throw std::runtime_error("the program store lacks " + m_missed + "; run ./dev shaders");
    }

private:
    std::string m_missed;
};

}  // namespace

void Measurements::MakeShadowScene() {
    if (!m_device3D)
        throw std::runtime_error("only the 3D device draws shadows");
    if (!m_phongShells.empty())
        return;
    const StoredProgramsOnly stored;
    std::vector<Segment> boxes(m_segments.begin(), m_segments.begin() + kPhongShells);
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i].ends[0].z = kLowestDome + kDomeStep * float(i % kDomeHeights);
    m_phongShells = Domes(boxes, kShellColumns, kShellRows);
    m_phongShells.push_back(Ground());

    // The camera of the other shells, lit at every pixel.
    MakeShells();
    ZT_Rendition& view = m_phongView.emplace(*m_model);
    view.set_shading_mode(ZT_Shading_Mode::PerPixel);
    view.set_depth_test(true);
    std::vector<ZT_Light> lights{ZT_Light::ambient({0.1, 0.1, 0.1})};
    ZT_Shadow_Map_Set& set = m_shadowMaps.emplace();
    for (int i = 0; i < kShadowLights; ++i) {
        const ZT_Light light = ShadowLight(i);
        lights.push_back(light);
        set.maps.emplace_back(ZT_Shared_Image(kMapSide, kMapSide, ZT_Raster_Format::RGB32), light, LightCamera(light));
    }
    view.set_light_list(ZT_Light_List(lights));

    Demo::SetShadowBias(m_view, kShadowBias);
    ZT_Device_Data& device = m_view.Device();
    for (const ZT_Shadow_Map& map : set.maps) {
        Demo::DrawIntoShadowMap(m_view, map, kMapSide, [&](const ZT_Rendition& light) {
            for (const ZT_Shell& shell : m_phongShells)
                m_view.Draw(ZT_Actions::Shell3D, light, shell);
        });
    }
    device.set_option("Shadow Map Set", static_cast<const void*>(&set));
    m_view.Establish();
    stored.Check();
}

Host::Picture Measurements::DrawShadowScene(bool shadowed) {
    MakeShadowScene();
    const StoredProgramsOnly stored;
    const Host::Picture picture = Frame([&] {
        for (const ZT_Shell& shell : m_phongShells)
            m_view.Draw(ZT_Actions::Shell3D, *m_phongView, shell);
        if (!shadowed)
            return;
        m_shadowMaps->index = 0;
        for (const ZT_Shell& shell : m_phongShells)
            m_view.Draw(ZT_Actions::Shell3D, *m_phongView, shell);
        m_shadowMaps->index = ZT_Shadow_Map_Set::kIdle;
    });
    stored.Check();
    return picture;
}

double Measurements::ShadowSceneFrame(bool shadowed) {
    MakeShadowScene();
    const Stopwatch stopwatch;
    DrawShadowScene(shadowed);
    return stopwatch.Milliseconds();
}

}  // namespace Brivant::Bench
