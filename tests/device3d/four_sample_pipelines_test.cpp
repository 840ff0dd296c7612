// With "Full-Screen AntiAliasing" the screen targets have four samples a pixel, and the 2D pipeline's named pipelines
// are made for that count ahead of the frame, on the worker pool: a frame compiles none where it draws.
#include <string>

#include "device3d/geometry3d/own_driver_fixture.h"
#include "device3d/global.h"
#include "engine/d3d12/device.h"

namespace Brivant::Graphics::Testing {
namespace {

class FourSamplePipelines : public OwnDriverTest {
protected:
    static constexpr uint32_t kWindow = 0xFFFFFFFF;
    static constexpr uint32_t kRed = 0xFFFF0000;

    /// Advanced in Quib mode, where the 2D pipeline takes the host's 2D primitives.
    void Establish(bool fourSamples) {
        if (!driver) {
            driver = std::make_unique<VX_Driver>(true);
            SetModuleInstance(m_resources.Handle());
            AimAtWindow(*driver, m_window.Handle(), GetParam().api, GetParam().drawThread, kWidth, kHeight);
            driver->set_option("Use Draw Order Z Address", static_cast<const void*>(&m_drawOrder));
            (*Options::SetConfigLevel.In(driver->current_options()))(static_cast<int32_t>(Level::Advanced));
            (*Options::SetQuibMode.In(driver->current_options()))(true, driver.get());
        }
        driver->set_option("Full-Screen AntiAliasing", fourSamples);
        ASSERT_EQ(driver->establish_all(), kEstablished);
        ASSERT_EQ(VX_Global::Current()->sampleCount, fourSamples ? 4u : 1u);
    }

    /// Each long-term section draws through the per-pixel lists from the next establish on.
    void TurnOnLists() { (*Options::SetOITEnabled.In(driver->current_options()))(true); }

    /// Null on Direct3D 11, which has no pipelines.
    static const Engine::BGDeviceImpl_D3D12* Direct3D12() {
        return dynamic_cast<const Engine::BGDeviceImpl_D3D12*>(VX_Global::Current()->EngineDeviceLayer());
    }

    /// A slanted triangle and a wide line over the window colour; the pipelines compiled where the frame drew, on
    /// Direct3D 12, come back through `compiledInFrame`.
    Host::Picture DrawFrame(size_t& compiledInFrame, bool inLongTermSection = false) {
        const Engine::BGDeviceImpl_D3D12* dx12 = Direct3D12();
        if (dx12)
            dx12->Pipelines().WaitForCompiles();
        const size_t before = dx12 ? dx12->Pipelines().ImplicitCount() : 0;

        ZT_Rendition view(*driver);
        view.set_window_color(ZT_RGB32::from_argb(kWindow));
        view.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
        ZT_Rendition pen(*driver);
        pen.set_color(ZT_RGB32::from_argb(kRed));
        const ZT_Point triangle[] = {{8.3f, 6.1f}, {55.7f, 14.9f}, {20.2f, 40.6f}};
        const ZT_Point line[] = {{4.2f, 44.3f}, {58.9f, 38.1f}};
        BeginPicture(view);
        if (inLongTermSection) {
            (*Options::BeginDrawQuibLongTermData.In(driver->current_options()))(driver.get(),
                                                                                {0, kWidth - 1, 0, kHeight - 1});
        }
        driver->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 3, triangle);
        pen.set_line_weight(3);
        driver->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
        if (inLongTermSection)
            (*Options::EndDrawQuibLongTermData.In(driver->current_options()))(driver.get());
        EndPicture();

        compiledInFrame = dx12 ? dx12->Pipelines().ImplicitCount() - before : 0;
        return Read();
    }

    /// Pixels of the triangle's slanted edges that are neither red nor the window colour: none at one sample, where
    /// the 2D pipeline's fills have hard edges, and many at four, where a pixel takes the share of its samples inside.
    static int PartlyCovered(const Host::Picture& picture) {
        int count = 0;
        for (int y = 2; y < 36; ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const uint32_t pixel = picture.AtDevice(x, y);
                count += ChannelDistance(pixel, kRed) > 2 && ChannelDistance(pixel, kWindow) > 2;
            }
        }
        return count;
    }

    bool m_drawOrder = true;
};
INSTANTIATE_ON_OWN_DRIVER_SETUPS(FourSamplePipelines);

// Started at either count, then switched to the other one and back, twice, which makes the pipelines again more often
// than the device has room for at one time: each frame draws at the count of the targets, and finds every pipeline
// that it draws with made for it.
TEST_P(FourSamplePipelines, AreMadeAheadForTheSampleCountOfTheScreen) {
    for (const bool startAtFour : {false, true}) {
        for (const bool four : {startAtFour, !startAtFour, startAtFour, !startAtFour, startAtFour}) {
            SCOPED_TRACE(std::string(startAtFour ? "started at four" : "started at one") +
                         (four ? ", four samples" : ", one sample"));
            Establish(four);
            size_t compiledInFrame = 0;
            const Host::Picture picture = DrawFrame(compiledInFrame);
            KeepPicture(picture, four ? "four" : "one");
            EXPECT_EQ(compiledInFrame, 0u);
            EXPECT_EQ(picture.AtDevice(25, 20), kRed);
            EXPECT_EQ(picture.AtDevice(50, 30), kWindow);
            if (four) {
                EXPECT_GT(PartlyCovered(picture), 40);
            } else {
                EXPECT_EQ(PartlyCovered(picture), 0);
            }
        }
        driver = nullptr;
    }
}

// A section drawn through the per-pixel lists clears the lists' targets, which have one sample a pixel whatever the
// screen's, draws into them, and blends them into the screen's target: each of its pipelines is made ahead for the
// targets of its pass, at one sample as at four.
TEST_P(FourSamplePipelines, OfThePerPixelListsAreMadeForTheTargetsOfTheirPasses) {
    for (const bool four : {false, true}) {
        SCOPED_TRACE(four ? "four samples" : "one sample");
        Establish(four);
        TurnOnLists();
        Establish(four);
        size_t compiledInFrame = 0;
        const Host::Picture picture = DrawFrame(compiledInFrame, /*inLongTermSection=*/true);
        KeepPicture(picture, four ? "four" : "one");
        EXPECT_EQ(compiledInFrame, 0u);
        EXPECT_EQ(picture.AtDevice(25, 20), kRed);
        EXPECT_EQ(picture.AtDevice(50, 30), kWindow);
        driver = nullptr;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
