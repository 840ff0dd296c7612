// The matrices and rectangles with which the engine's draw context shows a host view, and the clipping planes.
#include <gmock/gmock.h>
#include <qrn/draw_context.h>
#include <qrn/sys.h>

#include <vector>

#include "actions2d/window_geometry.h"
#include "device3d/cutting_planes.h"
#include "device3d/view_bridge.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Objects::APlaneSetBase;
using testing::ElementsAre;
using testing::FloatNear;

constexpr float kClose = 1e-6f;

CameraFrame Orthographic() {
    return {.eyeDistance = 10, .fieldWidth = 4, .fieldHeight = 3, .orthographic = true, .depthFactor = 0.5};
}

CameraFrame Perspective() {
    return {.eyeDistance = 10, .fieldWidth = 4, .fieldHeight = 3, .nearFactor = 0.1};
}

/// A point through a row-vector matrix, divided by w.
std::array<float, 3> Project(const ADevMatrix& matrix, float x, float y, float z) {
    const auto& m = matrix.m;
    const auto column = [&](int j) { return x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j]; };
    const float w = column(3);
    return {column(0) / w, column(1) / w, column(2) / w};
}

TEST(PixelProjection, MapsTheLogicalWindowThroughTheUnscaledViewport) {
    const WindowGeometry window{.size = {400, 300}, .deviceSize = {800, 600}, .scale = 2, .inverseScale = 0.5f};
    const LogicalMapping mapping{.logical = {-4, 3, -1000, 1000}, .mapped = {0, 400, 0, 300}};
    const Rect4f viewport = window.UnscaledViewport();
    const std::array<float, 16> block = mapping.ClipMatrix(viewport.Width(), viewport.Height());

    EXPECT_THAT(block[0], FloatNear(2.0f / 7, kClose));
    EXPECT_THAT(block[5], FloatNear(0.001f, kClose));
    // The centre in whole units lies half a unit left of the logical range's middle, -0.5, so it lands 1/7 left of
    // clip space's middle, and the range's ends land on the viewport's edges.
    EXPECT_EQ(mapping.Center(), (IntPoint{-1, 0}));
    EXPECT_THAT(block[3], FloatNear(-1.0f / 7, kClose));
    EXPECT_EQ(block[7], 0);
    const auto clipX = [&](int32_t x) { return float(x - mapping.Center().x) * block[0] + block[3]; };
    EXPECT_THAT(clipX(-4), FloatNear(-1, kClose));
    EXPECT_THAT(clipX(3), FloatNear(1, kClose));

    // Pixel drawing: the viewport's corners are those of clip space.
    const ADevMatrix pixels = PixelProjection(viewport.Width(), viewport.Height());
    EXPECT_THAT(Project(pixels, 0, 0, 0), ElementsAre(-1, -1, 0));
    EXPECT_THAT(Project(pixels, 400, 300, 0), ElementsAre(1, 1, 0));
    EXPECT_TRUE(IsPixelProjection(pixels, 400, 300));
    EXPECT_FALSE(IsPixelProjection(pixels, 400.01, 300));
    EXPECT_FALSE(IsPixelProjection(PixelProjection(800, 600), 400, 300));
}

TEST(CameraProjection, FitsTheFieldToTheViewAndMirrorsX) {
    const CameraPlacement placement{.view = {0, 299, 0, 399}, .window = {1000, 1000}};
    const AspectScale scale = FitAspect(Orthographic(), 300, 400, false);
    EXPECT_DOUBLE_EQ(scale.x, 1);
    EXPECT_DOUBLE_EQ(scale.y, 0.5625);

    const ADevMatrix ortho = BuildFittedProjection(Orthographic(), placement);
    EXPECT_FLOAT_EQ(ortho.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(ortho.m[1][1], 0.375f);
    EXPECT_FLOAT_EQ(ortho.m[2][2], 0.1f);
    EXPECT_FLOAT_EQ(ortho.m[3][2], 0.5f);
    EXPECT_FLOAT_EQ(ortho.m[3][3], 1);
    EXPECT_EQ(ortho.m[2][3], 0);

    CameraPlacement mirrored = placement;
    mirrored.mirrored = true;
    EXPECT_FLOAT_EQ(BuildFittedProjection(Orthographic(), mirrored).m[0][0], -0.5f);

    CameraFrame stretched = Orthographic();
    stretched.stretched = true;
    EXPECT_FLOAT_EQ(BuildFittedProjection(stretched, placement).m[1][1], 2.0f / 3);
}

TEST(CameraProjection, PerspectiveHasNoFarPlaneAndOrthographicPutsTheTargetAtHalfDepth) {
    // A view of the field's aspect: no fitting.
    const ADevMatrix perspective = BuildCameraProjection(Perspective(), 1, 1);
    EXPECT_EQ(perspective.m[3][3], 0);
    EXPECT_EQ(perspective.m[2][3], 1);
    // At the near plane (z = d n = 1) depth is 0, at the target's distance 0.9, and it tends to 1.
    EXPECT_THAT(Project(perspective, 0, 0, 1)[2], FloatNear(0, kClose));
    EXPECT_THAT(Project(perspective, 0, 0, 10)[2], FloatNear(0.9f, kClose));
    // The field's corner at the target's distance is the corner of clip space.
    EXPECT_THAT(Project(perspective, 2, 1.5f, 10), ElementsAre(FloatNear(1, kClose), FloatNear(1, kClose), testing::_));

    const ADevMatrix ortho = BuildCameraProjection(Orthographic(), 1, 1);
    EXPECT_THAT(Project(ortho, 2, -1.5f, 0), ElementsAre(FloatNear(1, kClose), FloatNear(-1, kClose), 0.5f));
    // The depth range is 2 d k = 10 about the target.
    EXPECT_THAT(Project(ortho, 0, 0, 5)[2], FloatNear(1, kClose));
    EXPECT_THAT(Project(ortho, 0, 0, -5)[2], FloatNear(0, kClose));
}

TEST(CameraProjection, ClippedViewportWidensToTheWindow) {
    // A view exactly the window's: the viewport is a pixel short on the right and at the bottom, and the projection
    // makes that up. The viewport's centre lies half a pixel left of the view's and half a pixel above it, so the
    // view's centre is moved half a pixel right and down: 1 / 199 and -1 / 99 of the viewport's half sides.
    CameraPlacement placement{.view = {0, 199, 0, 99}, .window = {200, 100}, .viewportClipped = true};
    const ADevMatrix whole = BuildFittedProjection(Orthographic(), placement);
    const AspectScale fit = FitAspect(Orthographic(), 200, 100, false);
    const ADevMatrix plain = BuildCameraProjection(Orthographic(), fit.x, fit.y);
    EXPECT_FLOAT_EQ(whole.m[0][0], plain.m[0][0] * 200 / 199);
    EXPECT_FLOAT_EQ(whole.m[1][1], plain.m[1][1] * 100 / 99);
    EXPECT_FLOAT_EQ(whole.m[3][0], 1.0f / 199);
    EXPECT_FLOAT_EQ(whole.m[3][1], -1.0f / 99);

    // A view that reaches past the window on the right moves right: by w in orthographic, by z in perspective.
    placement.view = {0, 299, 0, 99};
    const float shift = 300.0f / 199 - 1;
    const ADevMatrix ortho = BuildFittedProjection(Orthographic(), placement);
    EXPECT_FLOAT_EQ(ortho.m[3][0], shift);
    EXPECT_EQ(ortho.m[2][0], 0);
    const ADevMatrix perspective = BuildFittedProjection(Perspective(), placement);
    EXPECT_FLOAT_EQ(perspective.m[2][0], shift);
    EXPECT_EQ(perspective.m[3][0], 0);
}

TEST(CameraProjection, SubRectangleSeesItsOwnPartOfTheField) {
    // A 400 x 300 view of a 4 x 3 field: the sub-rectangle's columns 100..199 see x from -1 to 0.
    CameraPlacement placement{.view = {0, 399, 0, 299}, .window = {1000, 1000}, .subRectangle = {{100, 199, 0, 299}}};
    const ADevMatrix ortho = BuildFittedProjection(Orthographic(), placement);
    EXPECT_THAT(Project(ortho, -1, -1.5f, 0), ElementsAre(FloatNear(-1, kClose), FloatNear(-1, kClose), 0.5f));
    EXPECT_THAT(Project(ortho, 0, 1.5f, 0), ElementsAre(FloatNear(1, kClose), FloatNear(1, kClose), 0.5f));

    // In perspective the same part of the field at the target's distance.
    const ADevMatrix perspective = BuildFittedProjection(Perspective(), placement);
    EXPECT_THAT(Project(perspective, -1, -1.5f, 10),
                ElementsAre(FloatNear(-1, kClose), FloatNear(-1, kClose), FloatNear(0.9f, kClose)));
    EXPECT_THAT(Project(perspective, 0, 1.5f, 10), ElementsAre(FloatNear(1, kClose), FloatNear(1, kClose), testing::_));
}

TEST(CameraProjection, ViewMatrixPutsThePerspectiveEyeAtDepthZero) {
    ADevMatrix viewing;
    viewing.m[3][2] = 3;
    EXPECT_FLOAT_EQ(BuildViewMatrix(Perspective(), viewing).m[3][2], 13);
    EXPECT_EQ(BuildViewMatrix(Orthographic(), viewing), viewing);

    const CameraViewProjection both = BuildCameraViewProjection(Perspective(), viewing, 300, 400);
    EXPECT_EQ(both.projection,
              BuildFittedProjection(Perspective(), {.view = {0, 299, 0, 399}, .window = {1000, 1000}}));
    EXPECT_EQ(both.view, BuildViewMatrix(Perspective(), viewing));
}

TEST(CameraViewport, IsTheViewFlippedIntoTheTargetOrTheWindowLessAPixel) {
    const WindowGeometry window{.size = {200, 100}, .deviceSize = {200, 100}};
    const CameraViewport inside = PlaceCameraViewport(window, {10, 59, 70, 89});
    EXPECT_EQ(inside.box, (PixelBox{10, 10, 60, 30}));
    EXPECT_FALSE(inside.clipped);

    for (const ZT_Int_Rectangle view : {ZT_Int_Rectangle{0, 199, 10, 20}, {10, 20, -50, 99}}) {
        const CameraViewport whole = PlaceCameraViewport(window, view);
        EXPECT_EQ(whole.box, (PixelBox{0, 0, 199, 99}));
        EXPECT_TRUE(whole.clipped);
    }
}

class CuttingPlanes : public testing::Test {
protected:
    CuttingPlanes() {
        QRN::Devices::ACreationParameters parameters;
        parameters.deviceName = QRN::Objects::Intern(QRN::Devices::kVirtualDeviceDx11);
        m_device = QRN::Devices::Sys::CreateVirtualDevice(parameters);
    }
    ~CuttingPlanes() override {
        m_device = nullptr;
        QRN::Devices::Sys::Reset();
    }

    DrawContextPair NewContext() {
        return DrawContextPair(QRN::Objects::MakeRef<QRN::Devices::ADrawContext>(m_device));
    }
    auto Counter() {
        return [this](bool) { ++flushes; };
    }

    Ref<QRN::Devices::AVirtualDevice> m_device;
    int flushes = 0;
};

using Planes = std::vector<std::array<float, 4>>;

TEST_F(CuttingPlanes, EachDriverKeepsTheStampOfItsOwnPlanes) {
    const ZT_Plane p[] = {{1, 0, 0, -5}};
    const ZT_Plane q[] = {{0, 1, 0, -5}};
    constexpr uint32_t kStampP = 7;
    constexpr uint32_t kStampQ = 8;
    DrawContextPair contextA = NewContext();
    DrawContextPair contextB = NewContext();
    VX_CuttingPlanes a;
    VX_CuttingPlanes b;

    b.Apply(contextB, q, kStampQ, false, Counter());
    a.Apply(contextA, p, kStampP, false, Counter());
    b.Apply(contextB, p, kStampP, false, Counter());

    const APlaneSetBase* held = contextB->ClippingPlanes().Get();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->enabledMask, 1);
    EXPECT_EQ(held->planes, (Planes{{-1, -0.0f, -0.0f, 5}}));
    EXPECT_EQ(contextA->ClippingPlanes()->planes, held->planes);
    EXPECT_NE(contextA->ClippingPlanes(), contextB->ClippingPlanes());
    EXPECT_EQ(flushes, 3);
}

TEST_F(CuttingPlanes, SameSetIsGivenAgainAndAnEmptyOneTakesThemAway) {
    const ZT_Plane planes[] = {{0, 0, 1, -5}, {1, 2, 3, 4}};
    for (const bool direct3D12 : {false, true}) {
        SCOPED_TRACE(direct3D12 ? "Direct3D 12" : "Direct3D 11");
        DrawContextPair context = NewContext();
        VX_CuttingPlanes driver;
        flushes = 0;

        driver.Apply(context, planes, 3, direct3D12, Counter());
        const APlaneSetBase* first = driver.EngineSet();
        EXPECT_EQ(first->planes, (Planes{{-0.0f, -0.0f, -1, 5}, {-1, -2, -3, -4}}));
        driver.Apply(context, planes, 3, direct3D12, Counter());
        EXPECT_EQ(driver.EngineSet(), first);
        EXPECT_EQ(context->ClippingPlanes().Get(), first);
        EXPECT_EQ(flushes, 1);

        driver.Apply(context, {}, 4, direct3D12, Counter());
        EXPECT_FALSE(context->ClippingPlanes());
        EXPECT_EQ(first->enabledMask, direct3D12 ? 0b11 : 0);
        driver.Apply(context, {}, 4, direct3D12, Counter());
        EXPECT_EQ(flushes, 2);

        // Coming back to the set switches the same planes on again.
        driver.Apply(context, planes, 3, direct3D12, Counter());
        EXPECT_EQ(context->ClippingPlanes().Get(), first);
        EXPECT_EQ(first->enabledMask, 0b11);
        EXPECT_EQ(flushes, 3);
    }
}

TEST_F(CuttingPlanes, NoMoreThanEightAreLoaded) {
    const std::vector<ZT_Plane> planes(10, ZT_Plane{1, 0, 0, 0});
    DrawContextPair context = NewContext();
    VX_CuttingPlanes driver;
    driver.Apply(context, planes, 1, false, Counter());
    EXPECT_EQ(context->ClippingPlanes()->planes.size(), 8u);
    EXPECT_EQ(context->ClippingPlanes()->enabledMask, 0xFF);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
