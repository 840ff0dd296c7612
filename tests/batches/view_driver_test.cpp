// What a 3D device gives the engine for a view: viewport, scissor and matrices, drawn with the test program's own copy
// of the driver.
#include <gtest/gtest.h>
#include <pal/views.h>
#include <qrn/draw_context.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qrn/diagnostics.h>
#include <qrn/stock_effects.h>
#include <qrn/vertex_format.h>

#include "base/draw_thread_queue.h"
#include "base/module_instance.h"
#include "device3d/device_3d_fixture.h"
#include "device3d/driver_3d.h"
#include "device3d/host_interface_3d.h"
#include "device3d/view_bridge.h"
#include "host/loaded_module.h"
#include "host/picture.h"
#include "host/window.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

namespace PAL = Vornhelm::Brivant::PAL;
using QRN::Devices::Box;

struct Setup {
    const char* api;
    bool drawThread;
};

std::ostream& operator<<(std::ostream& stream, const Setup& setup) {
    return stream << setup.api << (setup.drawThread ? "_Threaded" : "");
}

class ViewBridge : public testing::TestWithParam<Setup> {
protected:
    ViewBridge() { SetModuleInstance(m_resources.Handle()); }

    /// Established, with its window of `width` by `height`.
    VX_Driver& Open(int width, int height, bool offscreen = false, float scale = 1) {
        auto& [window, driver] =
            m_drivers.emplace_back(std::make_unique<Host::Window>(int(width * scale), int(height * scale)),
                                   std::make_unique<VX_Driver>(m_drivers.empty()));
        PAL::SetBackingScaleFactor(window->Handle(), scale);
        AimAtWindow(*driver, window->Handle(), GetParam().api, GetParam().drawThread, width, height);
        driver->set_option("Render Offscreen", offscreen);
        EXPECT_EQ(driver->establish_all(), kEstablished);
        return *driver;
    }

    static bool ScissorTestOn() { return VX_Global::Current()->device.renderState.scissor; }
    static QRN::Devices::AVirtualDevice& Engine() { return *VX_Global::Current()->device.engine.Get(); }
    /// What the engine holds once the draw thread has caught up.
    static std::optional<Box> Viewport() {
        GetDrawThreadQueue().FlushDrawThread();
        return Engine().Viewport();
    }
    static std::optional<Box> Scissor() {
        GetDrawThreadQueue().FlushDrawThread();
        return Engine().ScissorRect();
    }

    /// A square of `color` about the origin, `size` across, drawn as the driver's draw tasks draw, through its context.
    static void DrawSquare(VX_Driver& driver, float size, const QRN::Devices::Color& color) {
        DrawRectangle(driver, -size / 2, -size / 2, size / 2, size / 2, color);
    }

    static void DrawRectangle(VX_Driver& driver, float x0, float y0, float x1, float y1,
                              const QRN::Devices::Color& color) {
        using namespace QRN::Devices;
        AVirtualDevice& engine = Engine();
        const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition);
        const float corners[] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
        const Ref<AVertexBuffer> vertices = engine.Caches().Buffers().Acquire(format, 0, 4, corners, 1, 2);
        // Both windings, so that the cull mode does not matter.
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        const Ref<AIndexBuffer> indexBuffer = engine.Caches().Buffers().Acquire(12, 0, true, indices, 1, 2);
        ASSERT_TRUE(vertices && indexBuffer);
        const Ref<EffectInstance> instance =
            engine.Caches().Effects().Acquire(QRN::Objects::Intern(kStockSolid))->NewInstance();
        auto* solid = dynamic_cast<SolidEffectInstance*>(instance.Get());
        ASSERT_TRUE(solid);
        solid->ColorSource(ColorSource::kMaterial);
        solid->Color(color);
        const auto mesh = QRN::Objects::MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, indexBuffer);
        const auto item = QRN::Objects::MakeRef<RenderItem>(driver.WorldMatrix(), mesh);
        item->Instance(instance);

        GetDrawThreadQueue().Submit(DrawThreadScope::Frame, [context = driver.DrawContext().DrawThreadContext(), item] {
            context->ActiveItem(item);
            EffectInstance& effectInstance = *item->Instance();
            IRenderEffect& effect = effectInstance.Effect();
            effect.Activate(*context, 0);
            effectInstance.Apply(*context);
            for (uint32_t pass = 0; pass < effect.GetPassCount(*context); ++pass) {
                effect.ActivatePass(*context, pass);
                context->ActiveGeometry()->Draw(*context, context->DrawValue(), 0, 4);
            }
            effect.PassesFinished(*context);
            context->ActiveItem(nullptr);
        });
    }

    static Host::Picture Read(VX_Driver& driver) {
        const QRN::Devices::FrameData* frame = (*Options::GetCurrentFrameData.In(driver.current_options()))(&driver);
        EXPECT_TRUE(frame);
        return frame ? Host::Picture::FromRgba(frame->bytes.data(), int(frame->width), int(frame->height),
                                               int(frame->width) * 4)
                     : Host::Picture(1, 1, 0);
    }

    Host::LoadedModule m_resources;
    std::vector<std::pair<std::unique_ptr<Host::Window>, std::unique_ptr<VX_Driver>>> m_drivers;
};

TEST_P(ViewBridge, CameraDrawsInItsViewWhateverWasDrawnBetween) {
    VX_Driver& driver = Open(200, 100);
    ZT_Rendition view(driver);
    view.set_view_rectangle({10, 59, 70, 89});
    view.set_window_sub_rectangle({10, 59, 70, 89});
    const Box expected{10, 10, 60, 30};

    // Each draw binds its driver's targets first.
    driver.begin_picture_all();
    driver.RedrawIncremental();
    driver.UpdateCameraView(view);
    EXPECT_EQ(Viewport(), expected);
    EXPECT_EQ(Scissor(), expected);
    const Ref<QRN::Objects::SharedMatrix> projection = driver.DrawContext()->ProjMatrix();
    ASSERT_TRUE(projection);

    // The same view again changes nothing; a 2D primitive of it switches to pixel drawing.
    driver.UpdateCameraView(view);
    EXPECT_EQ(driver.DrawContext()->ProjMatrix(), projection);
    driver.UpdateViewMatrices(view);
    EXPECT_TRUE(IsPixelProjection(*driver.DrawContext()->ProjMatrix(), 200, 100));
    driver.UpdateCameraView(view);
    EXPECT_EQ(*driver.DrawContext()->ProjMatrix(), *projection);
    driver.end_picture_all();

    // An offscreen picture of the same view, by another driver, sets the engine's viewport for its own target.
    VX_Driver& offscreen = Open(64, 48, true);
    offscreen.begin_picture_all();
    offscreen.RedrawIncremental();
    offscreen.UpdateCameraView(view);
    EXPECT_EQ(Viewport(), (Box{0, 0, 50, 20}));
    EXPECT_FALSE(ScissorTestOn());
    offscreen.end_picture_all();

    // The scissor rectangle is the same as before, and the test has to come back on for it.
    driver.begin_picture_all();
    driver.RedrawIncremental();
    driver.UpdateCameraView(view);
    EXPECT_EQ(Viewport(), expected);
    EXPECT_EQ(Scissor(), expected);
    EXPECT_TRUE(ScissorTestOn());
    driver.end_picture_all();
}

// Window pixels, y up, through the pixel projection: a rectangle from (10, 10) to (20, 15) covers the pixels from
// column 10 to 19 and from row 10 to 14 counted from the bottom.
TEST_P(ViewBridge, PixelDrawingPutsWindowPixelsOnTheTarget) {
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    constexpr uint32_t kBlue = 0xFF0000FF;
    VX_Driver& driver = Open(64, 48);
    ZT_Rendition view(driver);
    view.set_window_color(ZT_RGB32::from_argb(kWhite));

    driver.begin_picture_all();
    driver.draw(ZT_Actions::Window, view);
    driver.draw(ZT_Actions::Background, view);
    driver.RedrawIncremental();
    driver.UpdateViewMatrices(view);
    EXPECT_TRUE(IsPixelProjection(*driver.DrawContext()->ProjMatrix(), 64, 48));
    EXPECT_EQ(*driver.WorldMatrix(), ADevMatrix{});
    DrawRectangle(driver, 10, 10, 20, 15, {0, 0, 1, 1});
    driver.end_picture_all();
    driver.update_all({0, 63, 0, 47});

    const Host::Picture picture = Read(driver);
    KeepPicture(picture, "pixels");
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 14;
            ASSERT_EQ(picture.AtDevice(x, y), inside ? kBlue : kWhite) << "at " << x << ", " << y;
        }
    }
}

// A logical-coordinate target holds the window sub-rectangle alone, from its own corner: pixel drawing sees it in a
// viewport of the sub-rectangle's size, as the camera does, whatever the window rectangle. The sub-rectangle's pixels
// 10..59 by 70..89 fill the target's top left 50 by 20.
TEST_P(ViewBridge, OffscreenPixelDrawingSeesTheSubRectangleAsTheCameraDoes) {
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    constexpr uint32_t kBlue = 0xFF0000FF;
    VX_Driver& offscreen = Open(64, 48, true);
    ZT_Rendition view(offscreen);
    view.set_window_color(ZT_RGB32::from_argb(kWhite));
    view.set_window_sub_rectangle({10, 59, 70, 89});

    offscreen.begin_picture_all();
    offscreen.draw(ZT_Actions::Window, view);
    offscreen.RedrawIncremental();
    offscreen.UpdateViewMatrices(view);
    EXPECT_EQ(Viewport(), (Box{0, 0, 50, 20}));
    EXPECT_TRUE(IsPixelProjection(*offscreen.DrawContext()->ProjMatrix(), 50, 20));
    DrawRectangle(offscreen, 10, 70, 60, 90, {0, 0, 1, 1});
    offscreen.end_picture_all();

    const Host::Picture picture = Read(offscreen);
    KeepPicture(picture, "offscreen");
    ASSERT_EQ(picture.Width(), 64);
    for (int row = 0; row < 48; ++row) {
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(picture.At(x, row), x < 50 && row < 20 ? kBlue : kWhite) << "at " << x << ", row " << row;
    }
}

template <class T>
T& Command(const VX_Driver& driver, VX_PointerOption<T> option) {
    return *option.In(driver.current_options());
}

// On Direct3D 12, in a transparency section of the host's long-term data, the 2D pipeline draws the region into the
// stencil; on Direct3D 11 the engine's own stencil pass does.
TEST_P(ViewBridge, ClipRegionIsDrawnIntoTheStencilOnceForEachBoundTarget) {
    static constexpr bool kOn = true;
    VX_Driver& driver = Open(64, 48);
    driver.set_option("Use Draw Order Z Address", &kOn);
    Command(driver, Options::SetQuibMode)(true, &driver);
    Command(driver, Options::SetConfigLevel)(3);
    Command(driver, Options::SetOITEnabled)(true);
    ASSERT_EQ(driver.establish_all(), kEstablished);

    ZT_Rendition view(driver);
    const ZT_Contour_Set region({{{9.5f, 9.5f}, {29.5f, 9.5f}, {29.5f, 19.5f}, {9.5f, 19.5f}}});
    view.set_complex_clip(region);
    const uint32_t& stamp = VX_Global::Current()->device.clipStamp;

    driver.begin_picture_all();
    driver.draw(ZT_Actions::Window, view);
    driver.draw(ZT_Actions::Background, view);
    Command(driver, Options::BeginDrawQuibLongTermData)(&driver, {0, 63, 0, 47});
    driver.RedrawIncremental();
    driver.SyncViewClip(view, true);
    EXPECT_TRUE(driver.IsClipActive());
    EXPECT_EQ(stamp, region.Serial());

    // A target bound anew has a stencil of its own.
    driver.draw_depth_pass();
    EXPECT_EQ(stamp, 0u);
    driver.SyncViewClip(view, true);
    EXPECT_EQ(stamp, region.Serial());

    // Without a region the stencil test goes.
    driver.SyncViewClip(ZT_Rendition(driver), true);
    EXPECT_FALSE(VX_Global::Current()->device.renderState.clipStencil);
    Command(driver, Options::EndDrawQuibLongTermData)(&driver);
    driver.end_picture_all();
}

TEST_P(ViewBridge, EachDriverLoadsTheCuttingPlanesItWasGiven) {
    VX_Driver& a = Open(64, 48);
    VX_Driver& b = Open(64, 48);
    ZT_Rendition p(a);
    p.set_cutting_planes(ZT_Cutting_Plane_Set({{1, 0, 0, -5}}));
    ZT_Rendition q(b);
    q.set_cutting_planes(ZT_Cutting_Plane_Set({{0, 1, 0, -5}}));

    b.ApplyCuttingPlanes(q);
    a.ApplyCuttingPlanes(p);
    b.ApplyCuttingPlanes(p);
    const QRN::Objects::APlaneSetBase* planes = b.DrawContext()->ClippingPlanes().Get();
    ASSERT_TRUE(planes);
    EXPECT_EQ(planes->enabledMask, 1);
    EXPECT_EQ(planes->planes, (std::vector<std::array<float, 4>>{{-1, -0.0f, -0.0f, 5}}));

    // Drawn in window pixels, P keeps x up to 5; Q would have kept y up to 5.
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    constexpr uint32_t kGreen = 0xFF00FF00;
    p.set_window_color(ZT_RGB32::from_argb(kWhite));
    b.begin_picture_all();
    b.draw(ZT_Actions::Window, p);
    b.draw(ZT_Actions::Background, p);
    b.RedrawIncremental();
    b.UpdateViewMatrices(p);
    b.ApplyCuttingPlanes(p);
    DrawRectangle(b, 0, 0, 20, 10, {0, 1, 0, 1});
    b.end_picture_all();
    b.update_all({0, 63, 0, 47});
    const Host::Picture picture = Read(b);
    KeepPicture(picture, "planes");
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(picture.AtDevice(x, y), x < 5 && y < 10 ? kGreen : kWhite) << "at " << x << ", " << y;
    }

    // A rendition without planes takes them away.
    b.ApplyCuttingPlanes(ZT_Rendition(b));
    EXPECT_FALSE(b.DrawContext()->ClippingPlanes());
}

TEST_P(ViewBridge, LogicalCoordinatesMapThroughTheUnscaledViewport) {
    VX_Driver& driver = Open(400, 300, false, 2);
    VX_Global::Current()->configuration.retainedModeOn = true;
    driver.begin_picture_all();
    driver.RedrawIncremental();
    driver.get_device_viewport({-4, 3, -1000, 1000}, {0, 400, 0, 300});

    const VX_Driver::LogicalProjection projection = driver.BuildPixelProjection();
    EXPECT_FLOAT_EQ(projection.matrix[0], 2.0f / 7);
    EXPECT_FLOAT_EQ(projection.matrix[5], 0.001f);
    // About the centre in whole units, half a unit left of the logical range's middle: -4 and 3 land on the edges.
    EXPECT_FLOAT_EQ(projection.matrix[3], -1.0f / 7);
    EXPECT_EQ(projection.matrix[7], 0);
    EXPECT_EQ(projection.center, (IntPoint{-1, 0}));
    driver.end_picture_all();
}

TEST_P(ViewBridge, CameraPaintsItsViewExactly) {
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    constexpr uint32_t kRed = 0xFFFF0000;
    VX_Driver& driver = Open(200, 100);
    ZT_Rendition view(driver);
    view.set_window_color(ZT_RGB32::from_argb(kWhite));
    view.set_view_rectangle({10, 59, 70, 89});
    view.set_window_sub_rectangle({10, 59, 70, 89});
    view.set_camera(
        ZT_Camera({.field_width = 2, .field_height = 2, .projection = 1, .stretch = true}, ZT_Precision::Single));

    // Far larger than the field: the viewport and the scissor alone bound what is painted.
    const auto paint = [&](VX_Driver& device) {
        device.begin_picture_all();
        device.draw(ZT_Actions::Window, view);
        device.draw(ZT_Actions::Background, view);
        device.RedrawIncremental();
        device.UpdateCameraView(view);
        DrawSquare(device, 6, {1, 0, 0, 1});
        device.end_picture_all();
        device.update_all({0, 199, 0, 99});
    };
    const auto check = [&](const std::string& label) {
        const Host::Picture picture = Read(driver);
        KeepPicture(picture, label);
        ASSERT_EQ(picture.Width(), 200);
        for (int row = 0; row < 100; ++row) {
            for (int x = 0; x < 200; ++x) {
                const bool inside = x >= 10 && x <= 59 && row >= 10 && row <= 29;
                ASSERT_EQ(picture.At(x, row), inside ? kRed : kWhite) << label << " at " << x << ", row " << row;
            }
        }
    };
    paint(driver);
    check("first");

    // An offscreen picture of the same view in between.
    paint(Open(64, 48, true));
    paint(driver);
    check("after offscreen");
}

// The engine hears of a view's change as its frame scope closing and opening again, in that order: at every
// primitive in screen mode, since nothing marks such a view as applied, and at a camera's change except on Direct3D 12.
TEST_P(ViewBridge, TellsTheEngineOfEveryScreenModeViewAndOfACamerasChange) {
    using QRN::Diagnostics::EventKind;
    VX_Driver& driver = Open(200, 100);
    std::mutex mutex;
    std::vector<EventKind> heard;
    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
        if (event.kind == EventKind::BeforeFrameClose || event.kind == EventKind::AfterFrameOpen) {
            const std::lock_guard lock(mutex);
            heard.push_back(event.kind);
        }
    });
    const auto take = [&] {
        GetDrawThreadQueue().FlushDrawThread();
        const std::lock_guard lock(mutex);
        return std::exchange(heard, {});
    };
    ZT_Rendition screen(driver);
    screen.set_integer_coordinates(true);
    const ZT_Rendition pixels(driver);
    ZT_Rendition camera(driver);
    camera.set_view_rectangle({10, 59, 70, 89});

    driver.begin_picture_all();
    driver.RedrawIncremental();
    take();
    for (int primitive = 0; primitive < 3; ++primitive)
        driver.UpdateViewMatrices(screen);
    const std::vector<EventKind> reopened = {EventKind::BeforeFrameClose, EventKind::AfterFrameOpen};
    std::vector<EventKind> threeTimes;
    for (int primitive = 0; primitive < 3; ++primitive)
        threeTimes.insert(threeTimes.end(), reopened.begin(), reopened.end());
    EXPECT_EQ(take(), threeTimes);

    driver.UpdateViewMatrices(pixels);
    driver.UpdateViewMatrices(pixels);
    EXPECT_EQ(take(), std::vector<EventKind>{});

    driver.UpdateCameraView(camera);
    driver.UpdateCameraView(camera);
    EXPECT_EQ(take(), std::string_view(GetParam().api) == "Dx12" ? std::vector<EventKind>{} : reopened);
    driver.end_picture_all();
    QRN::Diagnostics::SetListener({});
}

INSTANTIATE_TEST_SUITE_P(, ViewBridge, testing::Values(Setup{"Dx11", false}, Setup{"Dx12", false}, Setup{"Dx12", true}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace Brivant::Graphics::Testing
