// A 3D device in a window, driven through the loaded module alone.
#pragma once

#include <gtest/gtest.h>
#include <qrn/diagnostics.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device3d/host_interface_3d.h"
#include "support/colors.h"
#include "support/driver_fixture.h"
#include "support/settings_for_one_test.h"

namespace Brivant::Graphics::Testing {

/// An API, and on Direct3D 12 whether the draw thread runs.
struct ApiSetup {
    Api api;
    bool drawThread = false;

    bool IsDirect3D12() const { return api == kDx12; }
};

std::ostream& operator<<(std::ostream& stream, const ApiSetup& setup);
std::vector<ApiSetup> EverySetup();

class View3D {
public:
    /// 64 x 48, not established yet.
    View3D(const Host::DriverModule& module, const std::string& api);

    ZT_Device_Data& Device() { return *m_device; }
    ZT_Device_Data* operator->() { return m_device.get(); }
    HWND Window() const { return m_window.Handle(); }
    ZT_Int_Rectangle Bounds() const { return {0, m_size.x - 1, 0, m_size.y - 1}; }
    const ZT_Option_Value& Option(const char* name) const { return m_device->current_options().find(name)->value(); }

    template <class T>
    T& Get(VX_PointerOption<T> option) const {
        return *option.In(m_device->current_options());
    }

    /// Takes effect at the next establish.
    void SetSize(int width, int height, float scale = 1);
    [[nodiscard]] bool Establish() { return m_device->establish_all() == kEstablished; }

    ZT_Rendition ViewOf(const ZT_Int_Rectangle& rectangle, uint32_t color) const;
    /// One unit a pixel over the whole 64 x 48 window, seen from the front, drawing in `color`: world (x, y) lies at
    /// the centre of host pixel (x, y).
    ZT_Rendition FrontCamera(uint32_t windowColor, uint32_t color) const;
    /// The window action and the background action.
    void Clear(const ZT_Int_Rectangle& rectangle, uint32_t color);
    /// Begins a picture and clears all of it.
    void Begin(uint32_t color = kWindowColor);
    void EndAndShow();
    void ShowPlainPicture(uint32_t color = kWindowColor);
    /// Runs `draw` inside a long-term section over the whole window when `longTerm`, or plainly otherwise: the two
    /// ways of drawing the same thing that a test compares.
    void InLongTermDataIf(bool longTerm, const std::function<void()>& draw);
    /// Merges the incremental layer over the whole window at full opacity with no blend colour, on `background`.
    void MergeIncrementalData(uint32_t background);
    Picture Read();

    /// Runs a status command and answers its result.
    int64_t Status(VX_Status command, VX_StatusRequest& request);

private:
    ZT_Int_XY m_size;
    Host::Window m_window{64, 48};
    Host::DevicePtr m_device;
};

Picture ToPicture(const QRN::Devices::FrameData* frame);

/// The strip x 20..30 by y 30..40 of `view`'s front camera, in `rendition`, which the consolidation brackets hold.
void DrawHeldStrip(View3D& view, const ZT_Rendition& rendition);

/// Points a driver made in the test's process at `window`, on `api`, at `width` by `height` pixels, ready for its
/// establish, which starts the draw thread on Direct3D 12 when `drawThread`. (The module reads whether the thread is
/// allowed once a process, as its process-wide state is first made; a test program makes drivers of every setup in
/// one process, so each driver is given its own setup's permission here.)
void AimAtWindow(ZT_Device_Data& device, HWND window, const std::string& api, bool drawThread, int width, int height);

/// The module is loaded on first use, so that a test can set the environment before it reads it.
class Device3DTest : public ::testing::TestWithParam<ApiSetup> {
protected:
    Device3DTest();
    ~Device3DTest() override;

    /// Until the end of the test.
    void SetEnvironment(const std::wstring& name, const std::wstring& value);
    const Host::DriverModule& Module();
    /// Destroys the views, and unloads the module.
    void Unload();

    /// On the test's API. The view lives until `Close` or the end of the test.
    View3D& Create();
    View3D& Open();
    void Close(View3D& view);

private:
    SettingsForOneTest m_settings;
    std::optional<Host::DriverModule> m_module;
    std::vector<std::unique_ptr<View3D>> m_views;
};

}  // namespace Brivant::Graphics::Testing

#define INSTANTIATE_ON_EVERY_SETUP(Fixture) \
    INSTANTIATE_TEST_SUITE_P(, Fixture, ::testing::ValuesIn(EverySetup()), ::testing::PrintToStringParamName())

#define INSTANTIATE_ON_SETUP(Fixture, ...)                                                                      \
    INSTANTIATE_TEST_SUITE_P(, Fixture, ::testing::Values(::Brivant::Graphics::Testing::ApiSetup{__VA_ARGS__}), \
                             ::testing::PrintToStringParamName())
