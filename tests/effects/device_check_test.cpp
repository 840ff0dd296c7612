// The check before every picture whether the engine's device may still be drawn with, on graphics devices that report
// what their driver did to them.
#include <gmock/gmock.h>
#include <pal/settings.h>
#include <qrn/diagnostics.h>

#include <cstdlib>
#include <filesystem>
#include <format>
#include <fstream>
#include <sstream>
#include <string>

#include "base/draw_thread_queue.h"
#include "batches/engine_path_fixture.h"
#include "device3d/global.h"
#include "effects/native_device_fakes.h"

namespace Brivant::Graphics::Testing {
namespace {

/// The report's file, named in `GS_DRR_REPORT` before the device is made, which reads it.
class ReportDestination {
protected:
    /// Each suite names a file of its own, and each process one of its own: the tests of several suites, and each
    /// setup of one in a process of its own, run at once.
    explicit ReportDestination(const std::string& name = "device_check_report")
        : m_report(std::filesystem::temp_directory_path() / std::format("{}_{}.txt", name, GetCurrentProcessId())) {
        std::filesystem::remove(m_report);
        _wputenv_s(L"GS_DRR_REPORT", m_report.c_str());
    }
    ~ReportDestination() {
        _wputenv_s(L"GS_DRR_REPORT", L"");
        std::filesystem::remove(m_report);
    }

    const std::filesystem::path m_report;
};

class DeviceCheck : protected ReportDestination, public EnginePathTest {};
INSTANTIATE_TEST_SUITE_P(, DeviceCheck, ::testing::Values(ApiSetup{kDx11, false}, ApiSetup{kDx12, true}),
                         ::testing::PrintToStringParamName());

std::string ReadText(const std::filesystem::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST_P(DeviceCheck, ARemovedOrMissingDeviceIsNotDrawnWith) {
    VX_Global& global = *VX_Global::Current();
    const bool direct3D12 = GetParam().IsDirect3D12();
    const auto device = [direct3D12](HRESULT reason) {
        return direct3D12 ? FakeDirect3D12Device(reason) : FakeDirect3D11Device(reason);
    };
    const std::filesystem::path& report = m_report;
    EXPECT_TRUE(global.IsDeviceUsable());
    QRN::Diagnostics::SetFaults({.nativeDevice = device(S_OK)});
    EXPECT_TRUE(global.IsDeviceUsable());
    QRN::Diagnostics::SetFaults({.deviceLost = true});
    EXPECT_FALSE(global.IsDeviceUsable());
    EXPECT_FALSE(std::filesystem::exists(report));

    QRN::Diagnostics::SetFaults({.nativeDevice = device(DXGI_ERROR_DEVICE_REMOVED)});
    EXPECT_FALSE(global.IsDeviceUsable());
    QRN::Diagnostics::SetFaults({});
    if (!direct3D12) {
        // Direct3D 11 writes no report, and draws again once its device does.
        EXPECT_FALSE(std::filesystem::exists(report));
        EXPECT_TRUE(global.IsDeviceUsable());
        EXPECT_FALSE(GetDrawThreadQueue().IsStopped());
        return;
    }
    // Direct3D 12 writes what the runtime knows of the removal, and stops the draw thread for good.
    EXPECT_THAT(ReadText(report), ::testing::HasSubstr("D3D12_FEATURE_EXISTING_HEAPS is not supported"));
    EXPECT_TRUE(GetDrawThreadQueue().IsStopped());
}

/// The report's file as above, on a device that presents through the engine: there a removal shows first as a lost
/// present.
class EnginePresents : protected ReportDestination {
protected:
    EnginePresents() : ReportDestination("removal_at_present_report") {
        Vornhelm::Brivant::PAL::Settings::envVars().setString(L"SWAPBUFFERCOUNT", L"0");
    }
    ~EnginePresents() { Vornhelm::Brivant::PAL::Settings::envVars().setString(L"SWAPBUFFERCOUNT", L""); }
};

class DeviceCheckAtPresent : protected EnginePresents, public EnginePathTest {};
INSTANTIATE_TEST_SUITE_P(, DeviceCheckAtPresent, ::testing::Values(ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         ::testing::PrintToStringParamName());

// A device that its driver removed while it presented is reported as one found removed before a picture is: the
// lost present resets the driver only once the report is written.
TEST_P(DeviceCheckAtPresent, ARemovalSeenAtPresentIsReported) {
    Begin();
    EndAndRead();
    ASSERT_TRUE(VX_Global::IsEnabled());
    EXPECT_FALSE(std::filesystem::exists(m_report));
    QRN::Diagnostics::SetFaults({.nativeDeviceRemovedAtPresent = FakeDirect3D12Device(DXGI_ERROR_DEVICE_REMOVED)});
    // The draw thread's news arrives within the frames that the host may be ahead.
    for (int picture = 0; picture < 3; ++picture) {
        Driver().begin_picture_all();
        Driver().end_picture_all();
        Driver().update_all({0, kWidth - 1, 0, kHeight - 1});
    }
    QRN::Diagnostics::SetFaults({});
    EXPECT_FALSE(VX_Global::IsEnabled());
    EXPECT_THAT(ReadText(m_report), ::testing::HasSubstr("D3D12_FEATURE_EXISTING_HEAPS is not supported"));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
