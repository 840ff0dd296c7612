// Point clouds drawn through the engine's point-cloud module by the test program's own copy of the driver, with scans
// held in memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>
#include <qrn/object_model.h>
#include <qrn/sys.h>
#include <verascan/point_cloud.h>

#include <format>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/draw_thread_queue.h"
#include "device3d/driver_3d.h"
#include "device3d/host_interface_3d.h"
#include "device3d/point_cloud.h"
#include "own_driver_fixture.h"
#include "support/driver_fixture.h"
#include "support/point_clouds.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Devices::IPointCloudModule;

constexpr uint32_t kGreen = 0xFF00FF00;

TEST(PointCloudPacing, DegradationAndBudgetFollowTheFrameRate) {
    const std::pair<double, int32_t> levels[] = {{1, 2},  {2.49, 2}, {2.5, 1}, {3, 1},  {5, 5},    {10, 5},
                                                 {15, 5}, {15.5, 3}, {20, 3},  {30, 3}, {30.5, 4}, {50, 4}};
    for (const auto& [rate, level] : levels)
        EXPECT_EQ(PointCloudDegradationLevel(rate), level) << rate;

    // Four seconds a frame and half a second over, for frames slower than an eighth of a second.
    const std::pair<double, double> budgets[] = {{5, 1300}, {2, 2500}, {20, 1000}, {8, 1000}, {0, 1000}, {-3, 1000}};
    for (const auto& [rate, budget] : budgets)
        EXPECT_DOUBLE_EQ(PointCloudTimeBudget(rate), budget) << rate;
}

class PointClouds : public OwnDriverTest {
protected:
    PointClouds() {
        QRN::Devices::Testing::ForgetScans();
        QRN::Devices::Testing::TakeDraws();
    }

    /// Draws the cloud through the option, as a host does; answers what the option answered.
    uint32_t Draw(const ZT_Rendition& view, const ZT_Point_Cloud& cloud, uint32_t flags) {
        BeginPicture(view);
        const uint32_t drawn =
            (*Options::DrawPointCloud.In(driver->current_options()))(driver.get(), view, cloud, flags);
        EndPicture();
        return drawn;
    }

    /// Draws the clouds in one frame, as a host draws the clouds of a model, each through the option; keeps the
    /// picture under `label` and answers it.
    Host::Picture DrawInOneFrame(const ZT_Rendition& view, const std::vector<ZT_Point_Cloud>& clouds,
                                 const std::string& label) {
        BeginPicture(view);
        for (const ZT_Point_Cloud& cloud : clouds)
            EXPECT_EQ((*Options::DrawPointCloud.In(driver->current_options()))(driver.get(), view, cloud, 0), 1u);
        EndPicture();
        Host::Picture picture = Read();
        KeepPicture(picture, label);
        return picture;
    }

    /// The numbers of lights the module was handed for a cloud of three points drawn under each of `views` in turn.
    std::vector<uint32_t> LightsHandedUnder(std::initializer_list<ZT_Rendition> views) {
        const ZT_Point_Cloud cloud = ThreePoints(1, 0);
        for (const ZT_Rendition& view : views)
            EXPECT_EQ(Draw(view, cloud, 0), 1u);
        std::vector<uint32_t> lights;
        for (const IPointCloudModule::DrawRecord& draw : QRN::Devices::Testing::TakeDraws())
            lights.push_back(draw.lights);
        return lights;
    }

    /// A cloud of three green points along y = 10, shown at `size` pixels and moved by the settings' transform.
    static ZT_Point_Cloud ThreePoints(float size, double moveX) {
        IPointCloudModule::Scan scan;
        for (const float x : {10.0f, 20.0f, 30.0f})
            scan.points.push_back({x, 10, 0, kGreen});
        ZT_Point_Cloud cloud = CloudOfScan(scan, size);
        ZT_Point_Cloud_Data& data = cloud.Detach();
        data.settings.transform =
            ZT_Matrix({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {moveX, 0, 0, 1}}}, ZT_Precision::Single);
        return cloud;
    }
};

TEST_P(PointClouds, PointsLandWhereTheSettingsTransformPutsThemAtTheirSize) {
    Open();
    const ZT_Rendition view = PixelView();
    ASSERT_EQ(Draw(view, ThreePoints(3, 5), 0), 1u);
    const Host::Picture picture = Read();
    KeepPicture(picture, "three points");
    // Squares of 3 pixels about (15, 10), (25, 10) and (35, 10).
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside =
                y >= 9 && y <= 11 && ((x >= 14 && x <= 16) || (x >= 24 && x <= 26) || (x >= 34 && x <= 36));
            ASSERT_EQ(picture.AtDevice(x, y), inside ? kGreen : kBlack) << "at " << x << ", " << y;
        }
    }

    // Size 1 without a move: exactly the three pixels.
    ASSERT_EQ(Draw(view, ThreePoints(1, 0), 0), 1u);
    const Host::Picture single = Read();
    KeepPicture(single, "three pixels");
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = y == 10 && (x == 10 || x == 20 || x == 30);
            ASSERT_EQ(single.AtDevice(x, y), inside ? kGreen : kBlack) << "at " << x << ", " << y;
        }
    }
}

TEST_P(PointClouds, OnAWindowOfMoreDevicePixelsADotIsItsSizeInWindowPixels) {
    // The view maps a unit to `scale` device pixels, so a point at window pixel c lands at (c + 0.5) x scale, and a
    // dot of size n covers the device pixels whose centres lie within n x scale / 2 of it each way. The sizes are
    // those whose squares put no pixel centre on their edges.
    const struct {
        float scale;
        int size;
    } cases[] = {{2, 3}, {2, 1}, {1.5f, 2}, {1.5f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " x " + std::to_string(c.size));
        driver.reset();
        Open(c.scale);
        const ZT_Rendition view = PixelView();
        ASSERT_EQ(Draw(view, ThreePoints(float(c.size), 5), 0), 1u);
        const Host::Picture picture = Read();
        KeepPicture(picture, std::format("dots of size {} at scale {}", c.size, c.scale));
        ASSERT_EQ(picture.Width(), int(kWidth * c.scale));
        ASSERT_EQ(picture.Height(), int(kHeight * c.scale));
        const double half = c.size * c.scale / 2.0;
        const auto covers = [&](int device, int window) {
            return std::abs(device + 0.5 - (window + 0.5) * c.scale) < half;
        };
        int misplaced = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const bool inside = covers(y, 10) && (covers(x, 15) || covers(x, 25) || covers(x, 35));
                if (picture.AtDevice(x, y) != (inside ? kGreen : kBlack) && ++misplaced <= 8)
                    ADD_FAILURE() << "at device " << x << ", " << y;
            }
        }
        EXPECT_EQ(misplaced, 0);
    }
}

TEST_P(PointClouds, TheRendererIsMadeOnceAndEachDrawCarriesItsFlags) {
    VX_Driver& device = Open();
    const ZT_Rendition view = PixelView();
    const ZT_Point_Cloud cloud = ThreePoints(1, 0);
    EXPECT_EQ(device.PointCloudRenderer(), nullptr);

    // Mode 1 degrades by the frame rate; bit 4 and the value from bit 8 pass through.
    const uint32_t flags = 1 | PointCloudFlag::kModuleFlag | 7u << PointCloudFlag::kValueShift;
    const double rate = device.Stats().timer.SmoothedRate();
    ASSERT_EQ(Draw(view, cloud, flags), 1u);
    const QRN::Devices::APointCloudRenderer* renderer = device.PointCloudRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(Draw(view, cloud, 2), 1u);
    EXPECT_EQ(device.PointCloudRenderer(), renderer);

    const std::vector<IPointCloudModule::DrawRecord> draws = QRN::Devices::Testing::TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    for (const IPointCloudModule::DrawRecord& draw : draws) {
        EXPECT_EQ(draw.rendererKind, QRN::Devices::PointRendererKind::kNative);
        EXPECT_EQ(draw.rendererBudget, kPointCloudBudget);
        EXPECT_TRUE(draw.containerSet);
        EXPECT_EQ(draw.containerKind, kPointCloudAttributesKind);
        EXPECT_EQ(draw.points, 3u);
        EXPECT_EQ(draw.arguments.scans, cloud->scans);
    }
    EXPECT_EQ(draws[0].arguments.mode, 1u);
    EXPECT_EQ(draws[0].arguments.level, PointCloudDegradationLevel(rate));
    EXPECT_DOUBLE_EQ(draws[0].arguments.budget, PointCloudTimeBudget(rate));
    EXPECT_EQ(draws[0].arguments.value, 7u);
    EXPECT_TRUE(draws[0].arguments.flag);
    EXPECT_FALSE(draws[0].arguments.modeFlag);
    // Other modes do not degrade; mode 2 is told as a flag.
    EXPECT_EQ(draws[1].arguments.mode, 2u);
    EXPECT_EQ(draws[1].arguments.level, 0);
    EXPECT_TRUE(draws[1].arguments.modeFlag);
    EXPECT_FALSE(draws[1].arguments.flag);
}

TEST_P(PointClouds, ADeviceReleaseTakesTheRendererAndTheNextDrawMakesANewOne) {
    VX_Driver& device = Open();
    const ZT_Rendition view = PixelView();
    const ZT_Point_Cloud cloud = ThreePoints(1, 0);
    ASSERT_EQ(Draw(view, cloud, 0), 1u);
    ASSERT_NE(device.PointCloudRenderer(), nullptr);

    device.EngineDevice()->ReleaseResources();
    EXPECT_EQ(device.PointCloudRenderer(), nullptr);
    device.EngineDevice()->RestoreResources();

    // The next draw makes its renderer again and still lands its three pixels.
    QRN::Devices::Testing::TakeDraws();
    ASSERT_EQ(Draw(view, cloud, 0), 1u);
    EXPECT_NE(device.PointCloudRenderer(), nullptr);
    EXPECT_EQ(QRN::Devices::Testing::TakeDraws().size(), 1u);
    const Host::Picture picture = Read();
    for (const int x : {10, 20, 30})
        EXPECT_EQ(picture.AtDevice(x, 10), kGreen) << x;

    // With the draw thread each draw had a pooled container of its own, made after the release and given back.
    if (GetDrawThreadQueue().IsRunning()) {
        const FixedBlockPool::Counts pooled = VX_Pooled_PointCloudAttributes::Pool().Count();
        EXPECT_EQ(pooled.epoch, QRN::Objects::ObjModel::ReleaseCount());
        EXPECT_EQ(pooled.live, 0u);
        EXPECT_GE(pooled.free, 1u);
    }
}

TEST_P(PointClouds, TheGradientModesColourThePointsFromTheSettingsGradient) {
    Open();
    const ZT_Rendition view = PixelView();
    // Intensities 0, 0.5 and 1 along y = 10; the gradient runs from red to blue.
    IPointCloudModule::Scan scan;
    for (const auto& [x, intensity] : {std::pair{10.0f, 0.0f}, {20.0f, 0.5f}, {30.0f, 1.0f}})
        scan.points.push_back({x, 10, 0, kGreen, intensity});
    ZT_Point_Cloud cloud = CloudOfScan(scan, 1);
    ZT_Point_Cloud_Data& data = cloud.Detach();
    data.settings.gradient = {{1, 0, 0, 1}, {0, 0, 1, 1}};

    // Mode 5 samples the gradient with blending between the entries' centres: halfway at 0.5.
    data.settings.color_mode = 5;
    ASSERT_EQ(Draw(view, cloud, 0), 1u);
    const Host::Picture picture = Read();
    KeepPicture(picture, "gradient");
    EXPECT_EQ(picture.AtDevice(10, 10), 0xFFFF0000u);
    EXPECT_EQ(picture.AtDevice(20, 10), 0xFF800080u);
    EXPECT_EQ(picture.AtDevice(30, 10), 0xFF0000FFu);
}

TEST_P(PointClouds, EachCloudOfAFrameIsDrawnByItsOwnColourModeAndGradient) {
    Open();
    const ZT_Rendition view = PixelView();
    struct Case {
        float y;
        uint32_t pointColor;
        int32_t colorMode;
        uint32_t settingsColor;
        std::vector<ZT_RGBA> gradient;
        uint32_t expected;
    };
    // Point colours, a single colour, point colours again; then a gradient, and a gradient mode without a gradient,
    // which leaves each point its own colour. Every point has intensity 0: the gradient's first colour.
    const Case cases[] = {
        {5, kGreen, 1, 0xFF808080, {}, kGreen},
        {12, 0xFF0000FF, 2, 0xFFFF0000, {}, 0xFFFF0000},
        {19, 0xFFFFFF00, 1, 0xFF808080, {}, 0xFFFFFF00},
        {26, kGreen, 5, 0xFF808080, {{1, 0, 1, 1}, {0, 0, 1, 1}}, 0xFFFF00FF},
        {33, 0xFF00FFFF, 5, 0xFF808080, {}, 0xFF00FFFF},
    };
    std::vector<ZT_Point_Cloud> clouds;
    for (const Case& c : cases) {
        IPointCloudModule::Scan scan;
        for (const float x : {10.0f, 20.0f, 30.0f})
            scan.points.push_back({x, c.y, 0, c.pointColor, 0});
        ZT_Point_Cloud cloud;
        ZT_Point_Cloud_Data& data = cloud.Detach();
        data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
        data.settings.color_mode = c.colorMode;
        data.settings.color = ZT_RGB32::from_argb(c.settingsColor);
        data.settings.gradient = c.gradient;
        clouds.push_back(cloud);
    }

    const Host::Picture picture = DrawInOneFrame(view, clouds, "clouds by their own colour modes");
    for (const Case& c : cases) {
        for (const int x : {10, 20, 30})
            EXPECT_EQ(picture.AtDevice(x, int(c.y)), c.expected) << "at " << x << ", " << c.y;
    }
}

TEST_P(PointClouds, AGradientTheDeviceCannotHoldIsNarrowedOrLeftOutNeverTakenFromAnotherCloud) {
    Open();
    const ZT_Rendition view = PixelView();
    // Yellow points at intensities 0, 0.5 and 1: drawn by a gradient, or in their own colour without one.
    const auto cloudOf = [](float y, std::vector<ZT_RGBA> gradient) {
        IPointCloudModule::Scan scan;
        for (const auto& [x, intensity] : {std::pair{10.0f, 0.0f}, {20.0f, 0.5f}, {30.0f, 1.0f}})
            scan.points.push_back({x, y, 0, 0xFFFFFF00, intensity});
        ZT_Point_Cloud cloud;
        ZT_Point_Cloud_Data& data = cloud.Detach();
        data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
        data.settings.color_mode = 5;
        data.settings.gradient = std::move(gradient);
        return cloud;
    };
    const std::vector<ZT_RGBA> green(2, {0, 1, 0, 1});
    // Red to blue in 8 steps, on a device of textures 4 texels wide: its ends stay where they were.
    std::vector<ZT_RGBA> redToBlue;
    for (int i = 0; i < 8; ++i)
        redToBlue.push_back({1 - i / 7.0f, 0, i / 7.0f, 1});
    const ZT_Point_Cloud first = cloudOf(10, green);
    const ZT_Point_Cloud wide = cloudOf(20, redToBlue);
    const ZT_Point_Cloud refused = cloudOf(30, std::vector<ZT_RGBA>(4, {0, 0, 1, 1}));
    const auto draw = [&](const ZT_Point_Cloud& cloud) {
        ASSERT_EQ((*Options::DrawPointCloud.In(driver->current_options()))(driver.get(), view, cloud, 0), 1u);
    };

    BeginPicture(view);
    draw(first);
    // The next texture refused: the one for the gradient of four, wider than the green one.
    QRN::Diagnostics::SetFaults({.refusedTextures = 1});
    draw(refused);
    QRN::Diagnostics::SetFaults({.maxTextureSize = 4});
    draw(wide);
    EndPicture();
    QRN::Diagnostics::SetFaults({});
    const Host::Picture picture = Read();
    KeepPicture(picture, "gradients the device cannot hold");
    EXPECT_EQ(picture.AtDevice(10, 10), 0xFF00FF00u);
    EXPECT_EQ(picture.AtDevice(10, 20), 0xFFFF0000u);
    EXPECT_EQ(picture.AtDevice(30, 20), 0xFF0000FFu);
    for (const int x : {10, 20, 30})
        EXPECT_EQ(picture.AtDevice(x, 30), 0xFFFFFF00u) << x;
}

TEST_P(PointClouds, EachGradientIsSampledAcrossItsOwnColoursByItsOwnFilter) {
    Open();
    const ZT_Rendition view = PixelView();
    const std::vector<ZT_RGBA> redToBlue = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    struct Case {
        float y;
        int32_t colorMode;
        std::vector<ZT_RGBA> gradient;
        std::array<uint32_t, 3> expected;  ///< At intensities 0, 0.5 and 1.
    };
    // Mode 4 takes the nearest entry, mode 5 blends between the entries' centres. Each cloud follows one whose
    // gradient was wider, or sampled otherwise.
    const Case cases[] = {
        {5, 4, std::vector<ZT_RGBA>(4, {0, 1, 0, 1}), {0xFF00FF00, 0xFF00FF00, 0xFF00FF00}},
        {12, 5, redToBlue, {0xFFFF0000, 0xFF800080, 0xFF0000FF}},
        {19, 4, redToBlue, {0xFFFF0000, 0xFF0000FF, 0xFF0000FF}},
    };
    std::vector<ZT_Point_Cloud> clouds;
    for (const Case& c : cases) {
        IPointCloudModule::Scan scan;
        for (const auto& [x, intensity] : {std::pair{10.0f, 0.0f}, {20.0f, 0.5f}, {30.0f, 1.0f}})
            scan.points.push_back({x, c.y, 0, kGreen, intensity});
        ZT_Point_Cloud cloud;
        ZT_Point_Cloud_Data& data = cloud.Detach();
        data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
        data.settings.color_mode = c.colorMode;
        data.settings.gradient = c.gradient;
        clouds.push_back(cloud);
    }
    const Host::Picture picture = DrawInOneFrame(view, clouds, "gradients after wider ones");
    for (const Case& c : cases) {
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(picture.AtDevice(10 + 10 * int(i), int(c.y)), c.expected[i]) << "at " << i << ", " << c.y;
    }
}

TEST_P(PointClouds, MoreCuttingPlanesThanTheEngineTakesLeaveTheCloudToTheHost) {
    Open();
    ZT_Rendition view = PixelView();
    const ZT_Point_Cloud cloud = ThreePoints(1, 0);
    view.set_cutting_planes(ZT_Cutting_Plane_Set(std::vector<ZT_Plane>(9, ZT_Plane{0, 0, 1, -100})));
    EXPECT_EQ(Draw(view, cloud, 0), 0u);
    EXPECT_TRUE(QRN::Devices::Testing::TakeDraws().empty());
    // Eight are clipped with: nothing is cut away this far in front.
    view.set_cutting_planes(ZT_Cutting_Plane_Set(std::vector<ZT_Plane>(8, ZT_Plane{0, 0, 1, -100})));
    EXPECT_EQ(Draw(view, cloud, 0), 1u);
    EXPECT_EQ(QRN::Devices::Testing::TakeDraws().size(), 1u);
}

// A row of points every 4 pixels from x = 2 to 54, drawn in a picture cleared whole: a plane x <= 25 keeps those up to
// 22, and a clip region over the pixels 21 to 40 those from 22 to 38.
TEST_P(PointClouds, ACloudIsCutByItsPlanesAndClippedByItsRegion) {
    Open();
    IPointCloudModule::Scan scan;
    for (int x = 2; x <= 54; x += 4)
        scan.points.push_back({float(x), 10, 0, kGreen});
    const ZT_Point_Cloud cloud = CloudOfScan(scan, 1);
    ZT_Rendition cut = PixelView();
    cut.set_cutting_planes(ZT_Cutting_Plane_Set({{.a = 1, .b = 0, .c = 0, .d = -25}}));
    ZT_Rendition clipped = PixelView();
    clipped.set_complex_clip(ZT_Contour_Set({{{20.5f, -10}, {40.5f, -10}, {40.5f, 60}, {20.5f, 60}}}));
    const struct {
        const char* what;
        const ZT_Rendition& rendition;
        int first;
        int last;
    } cases[] = {{"cut", cut, 2, 22}, {"clipped", clipped, 22, 38}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BeginPicture(PixelView());
        EXPECT_EQ((*Options::DrawPointCloud.In(driver->current_options()))(driver.get(), c.rendition, cloud, 0), 1u);
        EndPicture();
        const Host::Picture picture = Read();
        KeepPicture(picture, std::string("row of points ") + c.what);
        for (int x = 0; x < kWidth; ++x) {
            const bool kept = x >= c.first && x <= c.last && (x - 2) % 4 == 0;
            EXPECT_EQ(picture.AtDevice(x, 10), kept ? kGreen : kBlack) << "at " << x;
        }
    }
}

TEST_P(PointClouds, TheModuleShadesByTheRenditionsOwnLightsOnly) {
    Open();
    ZT_Rendition lit = PixelView();
    lit.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1}), ZT_Light::distant({1, 0, 0}, {0, 1, 0}),
                                      ZT_Light::distant({0, 1, 0}, {1, 0, 0})}));
    // A cloud of a rendition without lights gets none, not the pass that the lit one left current.
    EXPECT_THAT(LightsHandedUnder({lit, PixelView()}), testing::ElementsAre(3u, 0u));
}

// The module is handed one light pass, the first: eight lights of ten. It shades each point by all the lights it is
// handed at once, so in the per-pixel shading mode too a pass holds eight lights, not one.
TEST_P(PointClouds, TheModuleIsHandedTheLightsOfTheFirstLightPassAlone) {
    Open();
    std::vector<ZT_Light> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(ZT_Light::distant({0.1, 0.1, 0.1}, {0.1 * i, 0, -1}));
    ZT_Rendition many = PixelView();
    many.set_light_list(ZT_Light_List(ten));
    ZT_Rendition perPixel = PixelView();
    perPixel.set_shading_mode(ZT_Shading_Mode::PerPixel);
    perPixel.set_light_list(ZT_Light_List({ten[0], ten[1], ten[2]}));
    EXPECT_THAT(LightsHandedUnder({many, perPixel}), testing::ElementsAre(8u, 3u));
}

TEST_P(PointClouds, ALitCloudIsShadedByTheLightsThatItsPointsFace) {
    Open();
    // Green points along y = 10 facing the viewer, away from it, 0.8 of the way towards it (the cosine of (0, 3, 4)
    // to (0, 0, 5)), and one without a normal.
    IPointCloudModule::Scan scan;
    scan.points = {{10, 10, 0, kGreen, 0, 0, 0, 1},
                   {20, 10, 0, kGreen, 0, 0, 0, -1},
                   {30, 10, 0, kGreen, 0, 0, 3, 4},
                   {40, 10, 0, kGreen, 0, 0, 0, 0}};
    const uint64_t handle = QRN::Devices::Testing::RegisterScan(scan);
    const ZT_Matrix identity({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, ZT_Precision::Single);
    // A half turn about x, then up by 20: the points stay where they were, their normals turn about.
    const ZT_Matrix halfTurn({{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 20, 0, 1}}}, ZT_Precision::Single);
    // y + z for y: the points at z = 0 stay; a normal (x, y, z) becomes (x, y, z - y), since normals go by the
    // inverse transposed. (0, 3, 4) becomes (0, 3, 1), at the cosine 1 / sqrt(10) to the viewer: 81 of 255.
    const ZT_Matrix shear({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}}}, ZT_Precision::Single);
    // A white light from the viewer: its light travels towards -z.
    const ZT_Light fromViewer = ZT_Light::distant({1, 1, 1}, {0, 0, -1});
    constexpr uint32_t kDark = 0xFF000000;
    struct Case {
        const char* name;
        uint32_t optionFlags;
        const ZT_Matrix* transform;
        const ZT_Matrix* modelling;
        std::vector<ZT_Light> lights;
        std::array<uint32_t, 4> expected;  ///< At x = 10, 20, 30 and 40.
        ZT_Shading_Mode shading = ZT_Shading_Mode::Smooth;
    };
    const Case cases[] = {
        {"facing the light",
         ZT_Point_Cloud_Option::Lighting,
         &identity,
         &identity,
         {fromViewer},
         {kGreen, kDark, 0xFF00CC00, kGreen}},
        {"normals turned by the settings",
         ZT_Point_Cloud_Option::Lighting,
         &halfTurn,
         &identity,
         {fromViewer},
         {kDark, kGreen, kDark, kGreen}},
        // Ambient 0.2 lifts every lit point by 51 of 255; 0.8 + 0.2 is the full colour.
        {"with an ambient light",
         ZT_Point_Cloud_Option::Lighting,
         &identity,
         &identity,
         {ZT_Light::ambient({0.2, 0.2, 0.2}), fromViewer},
         {kGreen, 0xFF003300, kGreen, kGreen}},
        // The shading mode of every pixel lights the points by the same lights, all of them, not the first alone.
        {"with an ambient light, per pixel",
         ZT_Point_Cloud_Option::Lighting,
         &identity,
         &identity,
         {ZT_Light::ambient({0.2, 0.2, 0.2}), fromViewer},
         {kGreen, 0xFF003300, kGreen, kGreen},
         ZT_Shading_Mode::PerPixel},
        {"sheared by the settings",
         ZT_Point_Cloud_Option::Lighting,
         &shear,
         &identity,
         {fromViewer},
         {kGreen, kDark, 0xFF005100, kGreen}},
        {"sheared by the modelling matrix",
         ZT_Point_Cloud_Option::Lighting,
         &identity,
         &shear,
         {fromViewer},
         {kGreen, kDark, 0xFF005100, kGreen}},
        {"lighting off", 0, &identity, &identity, {fromViewer}, {kGreen, kGreen, kGreen, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZT_Point_Cloud cloud;
        ZT_Point_Cloud_Data& data = cloud.Detach();
        data.scans = {handle, 0};
        data.settings.option_flags = c.optionFlags;
        data.settings.transform = *c.transform;
        ZT_Rendition view = PixelView();
        view.set_light_list(ZT_Light_List(c.lights));
        view.set_shading_mode(c.shading);
        view.set_modelling_matrix(*c.modelling);
        ASSERT_EQ(Draw(view, cloud, 0), 1u);
        const Host::Picture picture = Read();
        KeepPicture(picture, c.name);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(picture.AtDevice(10 + 10 * int(i), 10), c.expected[i]) << "at " << 10 + 10 * i;
    }
}

TEST(PointCloudAttributes, AnswerTheModuleFromTheSettings) {
    ZT_Point_Cloud_Settings settings;
    settings.color_mode = 2;
    settings.color = ZT_RGB32::from_argb(0x80FF0000);
    settings.transparency = 0.25f;
    settings.point_size = {4, 2, 6};
    settings.option_flags = 0x7F;
    ZT_Point_Cloud_Region shown;
    const std::wstring name = L"north";
    std::copy(name.begin(), name.end(), shown.name.begin());
    shown.value = 1;
    settings.regions = {shown};
    settings.default_region.value = 0;
    const ZT_Rendition rendition;
    const auto attributes = QRN::Objects::MakeRef<VX_PointCloudAttributes>();
    attributes->Set(settings, rendition, {}, nullptr, 1);
    EXPECT_EQ(attributes->Kind(), kPointCloudAttributesKind);

    attributes->UpdateEffectParameters();
    EXPECT_EQ(attributes->PointSize(), (std::array<float, 3>{4, 2, 6}));
    // The module draws in device pixels: on a window of twice as many each way, the size and its bounds double.
    attributes->Set(settings, rendition, {}, nullptr, 2);
    attributes->UpdateEffectParameters();
    EXPECT_EQ(attributes->PointSize(), (std::array<float, 3>{8, 4, 12}));
    attributes->Set(settings, rendition, {}, nullptr, 1);
    attributes->UpdateEffectParameters();
    EXPECT_EQ(attributes->Transparency(), 0.25f);
    EXPECT_FLOAT_EQ(attributes->PointColor()[0], 1);
    EXPECT_FLOAT_EQ(attributes->PointColor()[3], 128.0f / 255);
    EXPECT_TRUE(attributes->LightingValues().set);

    // Without a modelling matrix the model transform is the identity.
    EXPECT_EQ(attributes->ModelTransform(), QRN::Devices::kIdentityPointMatrix);
    EXPECT_TRUE(attributes->LookupRegionFlag(L"north"));
    EXPECT_FALSE(attributes->LookupRegionFlag(L"nort"));
    EXPECT_FALSE(attributes->LookupRegionFlag(L"south"));

    // The scan's transform first, then the settings': a quarter turn about z, then a move by (5, 0, 0).
    settings.transform = ZT_Matrix({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}}, ZT_Precision::Double);
    settings.transform_flag = true;
    Vrhm::Scan::ScanTransform scan;
    scan.rotation = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    scan.translation = {0, 2, 0};
    attributes->UpdateWorldMatrix(scan);
    EXPECT_EQ(attributes->WorldMatrix(), (QRN::Devices::PointMatrix{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 2, 0, 1}));
    EXPECT_TRUE(attributes->TransformFlag());
    // The normals of a rotation turn with it.
    EXPECT_EQ(attributes->NormalMatrix()[1], 1);
    EXPECT_EQ(attributes->NormalMatrix()[4], -1);
}

TEST(PointCloudAttributes, HandTheModuleTheModellingMatrixInDoublePrecision) {
    // A move that single precision cannot hold: 10,000,000.3 is 10,000,000 in a float.
    ZT_Rendition rendition;
    rendition.set_modelling_matrix(
        ZT_Matrix({{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1e7 + 0.3, -2.5, 4, 1}}}, ZT_Precision::Double));
    const ZT_Point_Cloud_Settings settings;
    const auto attributes = QRN::Objects::MakeRef<VX_PointCloudAttributes>();
    attributes->Set(settings, rendition, {}, nullptr, 1);
    EXPECT_EQ(attributes->ModelTransform(),
              (QRN::Devices::PointMatrix{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1e7 + 0.3, -2.5, 4, 1}));
}

TEST(PointCloudAttributes, LightingIsAskedForOnlyByItsOptionWithTheViewersLightAndTheWorldsEye) {
    // A quarter turn about z, then a move by (3, 4, 5): the translation through the rotation rows is (4, -3, 5).
    QRN::Objects::ADevMatrix world;
    world.m[0][0] = 0;
    world.m[0][1] = 1;
    world.m[1][0] = -1;
    world.m[1][1] = 0;
    world.m[3][0] = 3;
    world.m[3][1] = 4;
    world.m[3][2] = 5;
    const ZT_Rendition rendition;
    const struct {
        uint32_t optionFlags;
        int32_t lightingMode;
        bool lit;
        bool lightingModeFlag;
        bool lastOptionFlag;
    } cases[] = {
        {ZT_Point_Cloud_Option::Lighting | 0x80, 1, true, true, true},
        {ZT_Point_Cloud_Option::Lighting, 2, true, false, false},
        {0x80, 1, false, false, false},
    };
    for (const auto& c : cases) {
        ZT_Point_Cloud_Settings settings;
        settings.option_flags = c.optionFlags;
        settings.lighting_mode = c.lightingMode;
        const auto attributes = QRN::Objects::MakeRef<VX_PointCloudAttributes>();
        attributes->Set(settings, rendition, world, nullptr, 1);
        attributes->UpdateEffectParameters();
        const auto& lighting = attributes->LightingValues();
        ASSERT_EQ(lighting.set, c.lit) << c.optionFlags;
        if (!c.lit)
            continue;
        EXPECT_EQ(lighting.factor, 4.0f);
        EXPECT_EQ(lighting.lightVector, (QRN::Devices::Vector3{0, 0, 1}));
        EXPECT_EQ(lighting.eye, (QRN::Devices::Vector3{4, -3, 5}));
        EXPECT_EQ(lighting.lightingMode, c.lightingModeFlag);
        EXPECT_EQ(lighting.option, c.lastOptionFlag);
    }
}

TEST(PointCloudAttributes, GradientAndRegionTexturesHoldTheSettings) {
    using namespace QRN::Devices;
    ACreationParameters parameters;
    parameters.deviceName = QRN::Objects::Intern(kVirtualDeviceDx11);
    const Ref<AVirtualDevice> device = Sys::CreateVirtualDevice(parameters);
    ASSERT_TRUE(device);
    const auto texelsOf = [](const TextureInstance& instance, size_t count) {
        const LockedRect locked = instance.TheTexture()->Lock(ELockMode::Keep);
        std::vector<uint8_t> bytes;
        if (locked.bytes)
            bytes.assign(reinterpret_cast<const uint8_t*>(locked.bytes),
                         reinterpret_cast<const uint8_t*>(locked.bytes) + count);
        instance.TheTexture()->Unlock();
        return bytes;
    };
    {
        ZT_Point_Cloud_Settings settings;
        settings.color_mode = 5;
        settings.gradient = {{1, 0, 0, 1}, {0, 0.5f, 1, 1}};
        settings.regions.resize(3);
        settings.regions[0].value = 1;
        settings.regions[2].value = 3;
        const ZT_Rendition rendition;
        const auto attributes = QRN::Objects::MakeRef<VX_PointCloudAttributes>();
        attributes->Set(settings, rendition, {}, QRN::Objects::MakeRef<ADrawContext>(device), 1);
        attributes->UpdateEffectParameters();

        const Ref<TextureInstance> gradient = attributes->GradientTexture();
        ASSERT_TRUE(gradient);
        EXPECT_EQ(gradient->Size(), (std::pair<uint32_t, uint32_t>{2, 1}));
        EXPECT_EQ(gradient->SamplerState()->filter, EFilter::Trilinear);
        EXPECT_EQ(gradient->SamplerState()->addressU, EAddressMode::Clamp);
        EXPECT_EQ(texelsOf(*gradient, 8), (std::vector<uint8_t>{255, 0, 0, 255, 0, 128, 255, 255}));

        const PointAttributes::RegionTexture& region = attributes->RegionTextureValues();
        ASSERT_TRUE(region.texture);
        EXPECT_EQ(region.texture->Size(), (std::pair<uint32_t, uint32_t>{64, 1}));
        EXPECT_EQ(region.columns, 64u);
        EXPECT_EQ(region.scale, 1.0f);
        EXPECT_EQ(region.offset, 0.5f);
        EXPECT_EQ(region.texture->SamplerState()->filter, EFilter::Point);
        EXPECT_EQ(texelsOf(*region.texture, 16),
                  (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0}));

        // A gradient of the same length is written into the texture there is; a shorter or a longer one takes a new
        // texture, since the row is sampled across its width, and the modes of single texels sample without
        // blending.
        settings.gradient = {{0, 1, 0, 1}, {1, 1, 1, 1}};
        attributes->UpdateEffectParameters();
        EXPECT_EQ(attributes->GradientTexture(), gradient);
        EXPECT_EQ(texelsOf(*gradient, 8), (std::vector<uint8_t>{0, 255, 0, 255, 255, 255, 255, 255}));
        settings.gradient = {{0, 1, 0, 1}};
        attributes->UpdateEffectParameters();
        ASSERT_NE(attributes->GradientTexture(), gradient);
        EXPECT_EQ(attributes->GradientTexture()->Size(), (std::pair<uint32_t, uint32_t>{1, 1}));
        EXPECT_EQ(texelsOf(*attributes->GradientTexture(), 4), (std::vector<uint8_t>{0, 255, 0, 255}));
        settings.gradient = {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        settings.color_mode = 7;
        attributes->UpdateEffectParameters();
        ASSERT_NE(attributes->GradientTexture(), gradient);
        EXPECT_EQ(attributes->GradientTexture()->Size(), (std::pair<uint32_t, uint32_t>{3, 1}));
        EXPECT_EQ(attributes->GradientTexture()->SamplerState()->filter, EFilter::Point);

        // The single-colour mode has no gradient to refresh.
        const Ref<TextureInstance> kept = attributes->GradientTexture();
        settings.color_mode = 2;
        settings.gradient = {{1, 1, 1, 1}};
        attributes->UpdateEffectParameters();
        EXPECT_EQ(attributes->GradientTexture(), kept);
        EXPECT_EQ(texelsOf(*kept, 4), (std::vector<uint8_t>{0, 0, 0, 255}));

        // A gradient longer than hosts commonly hand is filled whole too.
        std::vector<ZT_RGBA> many(300);
        std::vector<uint8_t> manyTexels;
        for (size_t i = 0; i < many.size(); ++i) {
            const auto level = static_cast<uint8_t>(i % 256);
            many[i] = {level / 255.0f, 0, 1 - level / 255.0f, 1};
            manyTexels.insert(manyTexels.end(), {level, 0, static_cast<uint8_t>(255 - level), 255});
        }
        settings.color_mode = 5;
        settings.gradient = many;
        attributes->UpdateEffectParameters();
        ASSERT_EQ(attributes->GradientTexture()->Size(), (std::pair<uint32_t, uint32_t>{300, 1}));
        EXPECT_EQ(texelsOf(*attributes->GradientTexture(), manyTexels.size()), manyTexels);
    }
    Sys::Reset();
}

INSTANTIATE_ON_OWN_DRIVER_SETUPS(PointClouds);

}  // namespace
}  // namespace Brivant::Graphics::Testing
