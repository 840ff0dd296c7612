// A 3D device of the test program's own copy of the module, so that a test can call it directly: in a window of 64 by
// 48, on one API, with the draw thread on or off, and a view of one unit a pixel.
#pragma once

#include <gtest/gtest.h>
#include <pal/views.h>

#include <memory>
#include <ostream>
#include <string>

#include "base/module_instance.h"
#include "device3d/device_3d_fixture.h"
#include "device3d/driver_3d.h"
#include "device3d/host_interface_3d.h"
#include "host/loaded_module.h"
#include "host/picture.h"
#include "host/window.h"

namespace Brivant::Graphics::Testing {

struct OwnDriverSetup {
    const char* api;
    bool drawThread;
};

inline std::ostream& operator<<(std::ostream& stream, const OwnDriverSetup& setup) {
    return stream << setup.api << (setup.drawThread ? "_Threaded" : "");
}

class OwnDriverTest : public testing::TestWithParam<OwnDriverSetup> {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr int kViewWidth = 60;
    static constexpr int kViewHeight = 40;
    static constexpr uint32_t kBlack = 0xFF000000;

    OwnDriverTest() { SetModuleInstance(m_resources.Handle()); }

    /// Established, in a window whose pixels are `scale` device pixels each way.
    VX_Driver& Open(float scale = 1) {
        if (scale != 1) {
            m_window.Resize(int(kWidth * scale), int(kHeight * scale));
            Vornhelm::Brivant::PAL::SetBackingScaleFactor(m_window.Handle(), scale);
        }
        driver = std::make_unique<VX_Driver>(true);
        // The process-wide state took the test program's own image, which has none of the module's effect texts.
        SetModuleInstance(m_resources.Handle());
        AimAtWindow(*driver, m_window.Handle(), GetParam().api, GetParam().drawThread, kWidth, kHeight);
        EXPECT_EQ(driver->establish_all(), kEstablished);
        return *driver;
    }

    /// One unit a pixel across a view of 60 by 40 in the window's lower left, seen from the front, on black. (A view
    /// as large as the window would be shown one pixel short of it.)
    ZT_Rendition PixelView() const {
        ZT_Rendition view(*driver);
        view.set_window_color(ZT_RGB32::from_argb(kBlack));
        view.set_view_rectangle({0, kViewWidth - 1, 0, kViewHeight - 1});
        const double x = kViewWidth / 2.0 - 0.5;
        const double y = kViewHeight / 2.0 - 0.5;
        view.set_camera(ZT_Camera({.position = {x, y, 10},
                                   .target = {x, y, 0},
                                   .field_width = kViewWidth,
                                   .field_height = kViewHeight,
                                   .projection = 1},
                                  ZT_Precision::Double));
        return view;
    }

    /// Begins a picture, cleared to the view's window colour.
    void BeginPicture(const ZT_Rendition& view) {
        driver->begin_picture_all();
        driver->draw(ZT_Actions::Window, view);
        driver->draw(ZT_Actions::Background, view);
    }
    /// Ends the picture and shows it.
    void EndPicture() {
        driver->end_picture_all();
        driver->update_all({0, kWidth - 1, 0, kHeight - 1});
    }

    Host::Picture Read() const {
        const QRN::Devices::FrameData* frame =
            (*Options::GetCurrentFrameData.In(driver->current_options()))(driver.get());
        EXPECT_TRUE(frame);
        return frame ? Host::Picture::FromRgba(frame->bytes.data(), int(frame->width), int(frame->height),
                                               int(frame->width) * 4)
                     : Host::Picture(1, 1, 0);
    }

    Host::LoadedModule m_resources;
    Host::Window m_window{kWidth, kHeight};
    std::unique_ptr<VX_Driver> driver;
};

#define INSTANTIATE_ON_OWN_DRIVER_SETUPS(Fixture)                                                                    \
    INSTANTIATE_TEST_SUITE_P(                                                                                        \
        , Fixture,                                                                                                   \
        testing::Values(OwnDriverSetup{"Dx11", false}, OwnDriverSetup{"Dx12", false}, OwnDriverSetup{"Dx12", true}), \
        testing::PrintToStringParamName())

}  // namespace Brivant::Graphics::Testing
