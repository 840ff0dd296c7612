// The point-cloud module stand-in: loaded by name on first use, it draws registered scans through the container that
// its user fills, and records each draw.
#include <scancommon/scan_transform.h>
#include <verascan/point_cloud.h>

#include <map>

#include "qrn_draw_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Scan = IPointCloudModule::Scan;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

TEST(ScanTransform, ColumnMajorHoldsTheRotationByColumnsAndTheTranslationLast) {
    // A quarter turn about z: x goes to y and y to -x, then a move by (5, 6, 7).
    Vrhm::Scan::ScanTransform transform;
    transform.rotation = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    transform.translation = {5, 6, 7};
    std::array<double, 16> matrix = {};
    ASSERT_TRUE(transform.toColumnMajor(matrix));
    EXPECT_EQ(matrix, (std::array<double, 16>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}));
}

TEST(PointCloudModule, IsLoadedByNameAndMakesBothRenderersWithTheirBudgets) {
    IPointCloudModule* module = PointCloudModule();
    ASSERT_TRUE(module);
    EXPECT_EQ(module, PointCloudModule());
    EXPECT_TRUE(GetModuleHandleW(kPointCloudLibrary));

    const Ref<APointCloudRenderer> decoded = PointCloudDecodedRenderer::Create(0x100000);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Kind(), PointRendererKind::kDecoded);
    EXPECT_EQ(decoded->Budget(), 0x100000u);
    EXPECT_EQ(decoded->RefCount(), 1u);
}

/// A container as a user fills one: its settings go to the base calls when the module asks.
class SettingsAttributes final : public PointAttributes {
public:
    float pointSize = 1;
    float transparency = 0;
    int32_t effectType = 0;
    uint32_t effectOptions = 0x100;
    Color pointColor = {1, 1, 1, 1};
    PointMatrix settingsTransform = kIdentityPointMatrix;  ///< Applied after the scan's own.
    std::map<std::wstring, bool> regions;
    int createCalls = 0;
    int parameterCalls = 0;

    void UpdateEffectParameters() override {
        ++parameterCalls;
        UpdatePointSize(pointSize, 1, 16);
        UpdateTransAlphaValue(transparency);
        UpdatePointColor(pointColor);
    }

    void UpdateWorldMatrix(const Vrhm::Scan::ScanTransform& scan) override {
        PointMatrix world = kIdentityPointMatrix;
        EXPECT_TRUE(scan.toColumnMajor(world));
        // Row vectors: the scan's transform first, then the settings'.
        PointMatrix combined = {};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                for (int k = 0; k < 4; ++k)
                    combined[row * 4 + column] += world[row * 4 + k] * settingsTransform[k * 4 + column];
        UpdateOriginalWorldMatrix(combined, kIdentityPointMatrix, true);
    }

    Ref<EffectInstance> CreateEffectInstance(AVirtualDevice& device) override {
        ++createCalls;
        return DoCreateEffectInstance(device, effectType, effectOptions, 0);
    }

    bool LookupRegionFlag(const std::wstring& name) override {
        const auto found = regions.find(name);
        return found == regions.end() || found->second;
    }
};

class PointCloudDraw : public testing::TestWithParam<EngineApi> {
protected:
    void SetUp() override {
        m_liveObjects = QRN::Objects::ARefCounted::LiveObjects();
        Diagnostics::SetListener([this](const Diagnostics::Event& event) {
            if (event.kind == Diagnostics::EventKind::ProgramMiss)
                m_misses.push_back(event.detail);
        });
        ACreationParameters parameters;
        parameters.deviceName = Intern(GetParam().device);
        m_device = Sys::CreateVirtualDevice(parameters);
        ASSERT_TRUE(m_device);
        m_target = m_device->Caches().Targets().AcquireTarget({kWidth, kHeight, EFormat::R8G8B8A8});
        ASSERT_TRUE(m_target);
        m_device->SetTargets({&m_target, 1}, nullptr);
        m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
        m_context = MakeRef<ADrawContext>(m_device);
        m_context->ProjMatrix(MakeRef<SharedMatrix>(PixelProjection()));
        m_renderer = PointCloudNativeRenderer::Create(*m_device, 0x100000);
        ASSERT_TRUE(m_renderer);
        m_attributes = MakeRef<SettingsAttributes>();
        m_attributes->Kind(6);
        QRN::Devices::Testing::TakeDraws();
    }

    void TearDown() override {
        EXPECT_TRUE(m_misses.empty()) << "programs compiled at run time, the first " << m_misses.front()
                                      << "; run ./dev shaders";
        QRN::Devices::Testing::ForgetScans();
        Diagnostics::SetListener({});
        m_renderer = nullptr;
        m_attributes = nullptr;
        m_context = nullptr;
        m_target = nullptr;
        m_device = nullptr;
        Sys::Reset();
        EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), m_liveObjects);
    }

    /// What the driver's draw task does, on the draw thread when there is one.
    bool Draw(const std::array<uint64_t, 2>& scans, APointCloudRenderer& renderer, int32_t level = 0,
              double budget = 1000, uint32_t mode = 0) {
        bool drawn = false;
        const auto draw = [&] {
            renderer.SetAttributes(m_attributes.Get());
            renderer.ActivateDrawContext(*m_context);
            drawn =
                PointCloud::Draw(scans, *m_context, *m_attributes, renderer, level, budget, mode, 7, mode == 2, false);
            renderer.SetAttributes(nullptr);
            m_device->Flush(EFlush::Submit);
        };
        RunDrawWork(GetParam(), draw);
        return drawn;
    }

    bool Draw(const std::array<uint64_t, 2>& scans) { return Draw(scans, *m_renderer); }

    Host::Picture Picture(const std::string& label) { return TargetPicture(*m_target, label); }

    /// Every pixel: `squares` maps a square's top-left pixel to its colour; the rest is black.
    static testing::AssertionResult ShowsSquares(const Host::Picture& picture, int size,
                                                 const std::vector<std::pair<std::pair<int, int>, uint32_t>>& squares) {
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                uint32_t want = kBlack;
                for (const auto& [corner, color] : squares)
                    if (x >= corner.first && x < corner.first + size && y >= corner.second && y < corner.second + size)
                        want = color;
                if (picture.At(x, y) != want)
                    return testing::AssertionFailure()
                           << std::format("pixel {}, {} is {:08X}, not {:08X}", x, y, picture.At(x, y), want);
            }
        }
        return testing::AssertionSuccess();
    }

    /// Three points at pixel centres, red, green and blue; the scan's station moved by (1, 0, 0).
    static Scan ThreePoints() {
        Scan scan;
        scan.points = {{3.5f, 3.5f, 0, kRed}, {9.5f, 5.5f, 0, kGreen}, {5.5f, 11.5f, 0, kBlue}};
        scan.transform.translation = {1, 0, 0};
        return scan;
    }

    Ref<AVirtualDevice> m_device;
    Ref<ATarget> m_target;
    Ref<ADrawContext> m_context;
    Ref<APointCloudRenderer> m_renderer;
    Ref<SettingsAttributes> m_attributes;
    std::vector<std::string> m_misses;
    std::size_t m_liveObjects = 0;
};

TEST_P(PointCloudDraw, PointsAreSquaresOfThePointSizeWhereTheScanAndTheSettingsPutThem) {
    // The scan's station puts the red point at (4.5, 3.5) and the settings move everything 5 to the right: a square
    // of 3 about (9.5, 3.5) covers the pixels 8 to 10 across and 2 to 4 down.
    const uint64_t scan = QRN::Devices::Testing::RegisterScan(ThreePoints());
    ASSERT_NE(scan, 0u);
    m_attributes->pointSize = 3;
    m_attributes->settingsTransform[12] = 5;
    ASSERT_TRUE(Draw({scan, 0}));
    EXPECT_TRUE(ShowsSquares(Picture("point_cloud"), 3, {{{8, 2}, kRed}, {{14, 4}, kGreen}, {{10, 10}, kBlue}}));
    EXPECT_EQ(m_attributes->createCalls, 1);
    EXPECT_EQ(m_attributes->parameterCalls, 1);
    EXPECT_EQ(m_attributes->EffectOptions(), 0x100u);
    EXPECT_TRUE(m_attributes->TransformFlag());
}

TEST_P(PointCloudDraw, TheContextsClippingPlanesCutTheSquaresInWorldSpace) {
    // The plane keeps x < 5: of the red square over the pixels 3 to 5 the columns 3 and 4 stay, and the green and
    // blue squares, right of it, go.
    const uint64_t scan = QRN::Devices::Testing::RegisterScan(ThreePoints());
    m_attributes->pointSize = 3;
    auto planes = MakeRef<QRN::Objects::XPlaneSet<float>>();
    planes->SetPlane(0, -1, 0, 0, 5);
    planes->count = 1;
    planes->enabledMask = 1;
    m_context->ClippingPlanes(planes);
    ASSERT_TRUE(Draw({scan, 0}));
    const Host::Picture picture = Picture("point_cloud_clipped");
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            ASSERT_EQ(picture.At(x, y), x >= 3 && x < 5 && y >= 2 && y < 5 ? kRed : kBlack) << x << ", " << y;
}

TEST_P(PointCloudDraw, TheSingleColourTypeAndTheTransparencyColourEveryPoint) {
    // Alpha 0.5 gives 128 of 255 over black: 255 x 128 / 255 = 128.
    const uint64_t scan = QRN::Devices::Testing::RegisterScan(ThreePoints());
    m_attributes->effectType = PointEffectType::kSingleColor;
    m_attributes->pointColor = {1, 1, 0, 1};
    m_attributes->transparency = 0.5f;
    ASSERT_TRUE(Draw({scan, 0}));
    const Host::Picture picture = Picture("point_cloud_single_colour");
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 3}, {10, 5}, {6, 11}}) {
        const uint32_t pixel = picture.At(x, y);
        EXPECT_NEAR(int(pixel >> 16 & 0xFF), 128, 1) << x << ", " << y;
        EXPECT_NEAR(int(pixel >> 8 & 0xFF), 128, 1) << x << ", " << y;
        EXPECT_EQ(pixel & 0xFF, 0u) << x << ", " << y;
    }
    EXPECT_EQ(picture.At(3, 3), kBlack);
}

TEST_P(PointCloudDraw, TheGradientTypesColourEachPointByItsIntensity) {
    // A gradient of two texels, red then blue: their centres lie at intensities 0.25 and 0.75.
    Scan scan;
    scan.points = {{2.5f, 2.5f, 0, kGreen, 0.0f},
                   {6.5f, 2.5f, 0, kGreen, 0.5f},
                   {10.5f, 2.5f, 0, kGreen, 0.625f},
                   {14.5f, 2.5f, 0, kGreen, 1.0f}};
    const uint64_t handle = QRN::Devices::Testing::RegisterScan(scan);
    TextureAttributes attributes;
    attributes.width = 2;
    attributes.height = 1;
    attributes.format = EFormat::R8G8B8A8;
    const uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    const Ref<ASimpleTexture> texture = m_device->Caches().Textures().Acquire(attributes, texels);
    ASSERT_TRUE(texture);
    // The type is the container's from when its instance is made: a new container for each.
    const auto drawAs = [&](int32_t type, EFilter filter, const std::string& label) {
        m_attributes = MakeRef<SettingsAttributes>();
        m_attributes->effectType = type;
        const auto gradient = MakeRef<TextureInstance>(texture);
        gradient->SamplerState(m_device->Caches().SamplerStates().Acquire(filter, EAddressMode::Clamp));
        m_attributes->UpdateGradientTexture(gradient.Get());
        EXPECT_TRUE(Draw({handle, 0}));
        return Picture(label);
    };

    // Blended: intensity 0.5 lies halfway between the centres, 0.625 a quarter of the way on from there.
    const Host::Picture blended = drawAs(5, EFilter::Trilinear, "point_cloud_gradient");
    EXPECT_EQ(blended.At(2, 2), kRed);
    EXPECT_EQ(blended.At(6, 2), Argb(128, 0, 128));
    EXPECT_EQ(blended.At(10, 2), Argb(64, 0, 191));
    EXPECT_EQ(blended.At(14, 2), kBlue);

    // The nearest texel: 0.5 is the start of the second.
    const Host::Picture nearest = drawAs(PointEffectType::kFirstGradient, EFilter::Point, "point_cloud_gradient_near");
    EXPECT_EQ(nearest.At(2, 2), kRed);
    EXPECT_EQ(nearest.At(6, 2), kBlue);
    EXPECT_EQ(nearest.At(10, 2), kBlue);

    // Other types keep the scan's colours.
    EXPECT_EQ(drawAs(3, EFilter::Point, "point_cloud_scan_colours").At(6, 2), kGreen);
}

TEST_P(PointCloudDraw, EachDrawIsRecordedAndDrawsAtMostTheRenderersBudgetOfShownScans) {
    const uint64_t shown = QRN::Devices::Testing::RegisterScan(ThreePoints());
    Scan hiddenScan = ThreePoints();
    hiddenScan.region = L"hidden";
    const uint64_t hidden = QRN::Devices::Testing::RegisterScan(hiddenScan);
    m_attributes->regions[L"hidden"] = false;
    const Ref<APointCloudRenderer> small = PointCloudDecodedRenderer::Create(2);
    ASSERT_TRUE(small);

    ASSERT_TRUE(Draw({shown, hidden}, *small, 5, 1300, 1));
    // The first two points only: the budget is spent, and the hidden scan adds nothing.
    EXPECT_TRUE(ShowsSquares(Picture("point_cloud_budget"), 1, {{{4, 3}, kRed}, {{10, 5}, kGreen}}));

    const std::vector<IPointCloudModule::DrawRecord> draws = QRN::Devices::Testing::TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    const IPointCloudModule::DrawRecord& draw = draws[0];
    EXPECT_EQ(draw.arguments.scans, (std::array<uint64_t, 2>{shown, hidden}));
    EXPECT_EQ(draw.arguments.level, 5);
    EXPECT_EQ(draw.arguments.budget, 1300);
    EXPECT_EQ(draw.arguments.mode, 1u);
    EXPECT_EQ(draw.arguments.value, 7u);
    EXPECT_FALSE(draw.arguments.modeFlag);
    EXPECT_EQ(draw.rendererKind, PointRendererKind::kDecoded);
    EXPECT_EQ(draw.rendererBudget, 2u);
    EXPECT_TRUE(draw.containerSet);
    EXPECT_EQ(draw.containerKind, 6u);
    EXPECT_EQ(draw.points, 2u);
}

TEST_P(PointCloudDraw, AnUnknownScanDrawsNothingAndStillCounts) {
    ASSERT_TRUE(Draw({12345, 0}));
    EXPECT_TRUE(ShowsSquares(Picture("point_cloud_unknown"), 1, {}));
    const std::vector<IPointCloudModule::DrawRecord> draws = QRN::Devices::Testing::TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].points, 0u);
    EXPECT_EQ(draws[0].rendererKind, PointRendererKind::kNative);
}

TEST_P(PointCloudDraw, TheLightingOptionShadesEachPointByTheLightsOfTheContextsScheme) {
    // White points at z = 0 under a light at (6.5, 3.5, 4): A below it facing it, B three across (5 away, 0.8 of
    // the way towards it) and C three the other way, facing away.
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    Scan scan;
    scan.points = {
        {6.5f, 3.5f, 0, kWhite, 0, 0, 0, 1}, {9.5f, 3.5f, 0, kWhite, 0, 0, 0, 1}, {3.5f, 3.5f, 0, kWhite, 0, -1, 0, 0}};
    const uint64_t handle = QRN::Devices::Testing::RegisterScan(scan);
    const auto gray = [](uint32_t level) { return 0xFF000000 | level << 16 | level << 8 | level; };
    BasicLightValues point;
    point.kind = LightKind::kPoint;
    point.position = {6.5f, 3.5f, 4};
    point.attenuation = {0, 1, 0};
    BasicLightValues spot = point;
    spot.kind = LightKind::kSpot;
    spot.attenuation = {1, 0, 0};
    spot.direction = {0, 0, -1};
    spot.innerAngle = 2 * std::acos(0.9f);
    spot.outerAngle = 2 * std::acos(0.7f);
    BasicLightValues nearby = point;
    nearby.range = 4.5f;
    const struct {
        const char* name;
        BasicLightValues light;
        std::array<uint32_t, 3> expected;  ///< A, B and C.
    } cases[] = {
        // 1 / distance: A 255 / 4, B 0.8 x 255 / 5, C nothing.
        {"point", point, {gray(64), gray(41), kBlack}},
        // B is at the cosine 0.8 from the axis, halfway between the cone's 0.9 and 0.7: 0.8 x 0.5 x 255.
        {"spot", spot, {kWhite, gray(102), kBlack}},
        {"point within its range", nearby, {gray(64), kBlack, kBlack}},
    };
    m_attributes->effectOptions = 0x100 | PointEffectOption::kLighting;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scheme = MakeRef<GraphicScheme>();
        scheme->AddInstance(new LightInstance(c.light));
        m_context->GlobalGraphicScheme(scheme);
        m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
        ASSERT_TRUE(Draw({handle, 0}));
        const Host::Picture picture = Picture(std::string("lit by a ") + c.name);
        EXPECT_EQ(picture.At(6, 3), c.expected[0]);
        EXPECT_EQ(picture.At(9, 3), c.expected[1]);
        EXPECT_EQ(picture.At(3, 3), c.expected[2]);
    }
    m_context->GlobalGraphicScheme(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Apis, PointCloudDraw, testing::ValuesIn(EveryEngineApi()), ApiName);

}  // namespace
}  // namespace Brivant::Graphics::Testing
