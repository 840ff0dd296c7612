// The loader that the engine asks for effect texts, the acquisition of the legacy effects through the engine's effect
// cache, and the reset of the device's active effect.
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>
#include <qrn/effect_cache.h>
#include <qrn/stock_effects.h>
#include <qrn/sys.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/draw_thread_queue.h"
#include "base/module_instance.h"
#include "device3d/driver_3d.h"
#include "effects/effect_loader.h"
#include "effects/legacy_effect_source.h"
#include "effects/shader_macros.h"
#include "host/loaded_module.h"
#include "host/window.h"
#include "program_misses.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Devices::AVirtualDevice;
using QRN::Devices::BGEffectLoader;
using QRN::Devices::IRenderEffect;
using QRN::Objects::Intern;
using QRN::Objects::MakeRef;
using QRN::Objects::Ref;

// Runs each test once per API, with the module's resources at hand and an engine device that is
// made on first use. Tests that change the shader folder do so through the global state that the
// loader reads.
class EffectLoader : public ::testing::TestWithParam<DeviceKind> {
protected:
    EffectLoader() {
        // The members are constructed before this body runs, so the module is loaded and has a
        // handle to give. The API name is set here, ahead of the first call of Device().
        SetModuleInstance(m_module.Handle());
        Global().device.SetApiName(GetParam() == DeviceKind::Direct3D12 ? L"Dx12" : L"Dx11");
    }
    ~EffectLoader() override {
        // The fixture's reference goes before the device system is reset. The members are
        // destroyed after this body, so the module is still loaded while the device goes and its
        // handle is withdrawn.
        m_device = nullptr;
        QRN::Devices::Sys::Reset();
        SetModuleInstance(nullptr);
    }

    static VX_Global& Global() { return *VX_Global::Current(); }

    // The string copies the bytes by their length, so the resource needs no terminator.
    std::string Resource(const wchar_t* name) const {
        const std::span<const std::byte> bytes = m_module.Resource(name, L"VX_SHADER");
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }

    /// The engine's device of the API under test.
    AVirtualDevice& Device() {
        // A test that sets m_device to null and resets the device system gets a new device from
        // its next call.
        if (!m_device) {
            QRN::Devices::ACreationParameters parameters;
            parameters.deviceName =
                Intern(GetParam() == DeviceKind::Direct3D12 ? L"VirtualDeviceDx12" : L"VirtualDeviceDx11");
            m_device = QRN::Devices::Sys::CreateVirtualDevice(parameters);
        }
        return *m_device;
    }

    /// The solid effect's source taken as a legacy effect.
    static EffectSourceDesc SolidDesc(const ShaderPreProcessor& macros, const wchar_t* name = L"vxsolid") {
        // The description keeps a pointer to the macros, so they must outlive it; the tests hold
        // them in a local variable. Of the five entry points the first is the vertex shader and
        // the last the pixel shader, and the stages between stay empty.
        EffectSourceDesc desc;
        desc.macros = &macros;
        desc.resourceName = name;
        desc.entryPoints = {"VS_Solid", "", "", "", "PS_Solid"};
        return desc;
    }

    // Members are destroyed in reverse order: the device reference first, then the driver, then
    // the module, and the check for program misses last, after all that could cause one.
    NoProgramMisses m_noMisses;
    Host::LoadedModule m_module;
    VX_Driver m_anchor{false};
    Ref<AVirtualDevice> m_device;
};

TEST_P(EffectLoader, AnswersTheResourceOfTheDevicesApiUnlessEffectsComeFromAFolder) {
    // This count is read before Device() makes the device, so the one loader more that is expected
    // below also shows that a device made this way brings none of its own.
    const std::size_t loaders = BGEffectLoader::LiveCount();
    const uint32_t deviceReferences = Device().RefCount();
    const Ref<VX_EffectLoader> loader = MakeRef<VX_EffectLoader>(Ref(&Device()));
    EXPECT_EQ(BGEffectLoader::LiveCount(), loaders + 1);
    EXPECT_EQ(Device().RefCount(), deviceReferences + 1);
    // The loader answers to its base interface's name with its own address, and to another
    // interface's name with null.
    EXPECT_EQ(loader->GetInterface(Intern(L"BGEffectLoader")), loader.Get());
    EXPECT_EQ(loader->GetInterface(Intern(L"IRenderEffect")), nullptr);
    EXPECT_EQ(loader->ClassName(), Intern(L"BGEffectLoader"));

    const std::string expected = Resource(GetParam() == DeviceKind::Direct3D12 ? L"VXSOLIDDX12" : L"VXSOLIDDX11");
    // An empty folder and one that begins with a dash both leave the loader answering from the
    // resources. The name is matched without regard to case and gets the API's suffix: VXSolid
    // finds VXSOLIDDX11 or VXSOLIDDX12.
    for (const wchar_t* folder : {L"", L"-anything"}) {
        Global().shaderFolder = folder;
        QRN::Objects::KStringA text;
        ASSERT_TRUE(loader->LoadEffectText(Intern(L"VXSolid"), text));
        EXPECT_EQ(text, expected);

        char* data = nullptr;
        std::size_t size = 0;
        ASSERT_TRUE(loader->LoadEffectData(Intern(L"vxsolid"), data, size));
        // The caller owns the returned array and must free it with delete[]. The size leaves out
        // the terminator, so the array holds size + 1 characters and reading copy[size] is in
        // bounds.
        const std::unique_ptr<char[]> copy(data);
        EXPECT_EQ(std::string(copy.get(), size), expected);
        EXPECT_EQ(copy[size], '\0');
    }

    // The outputs start with known values to show that a failed load leaves them as they were.
    // Once a real folder is set, the loader refuses even vxsolid, which it answered above.
    QRN::Objects::KStringA text = "untouched";
    char* data = nullptr;
    std::size_t size = 0;
    EXPECT_FALSE(loader->LoadEffectText(Intern(L"nosuchsource"), text));
    Global().shaderFolder = L"C:/effects";
    EXPECT_FALSE(loader->LoadEffectText(Intern(L"vxsolid"), text));
    EXPECT_FALSE(loader->LoadEffectData(Intern(L"vxsolid"), data, size));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(data, nullptr);
}

TEST_P(EffectLoader, TheLastReferenceLetsGoOfTheDevice) {
    const std::size_t loaders = BGEffectLoader::LiveCount();
    const uint32_t deviceReferences = Device().RefCount();
    {
        // The braces end the sole reference to the loader before the counts are read again.
        const Ref<VX_EffectLoader> loader = MakeRef<VX_EffectLoader>(Ref(&Device()));
    }
    EXPECT_EQ(BGEffectLoader::LiveCount(), loaders);
    EXPECT_EQ(Device().RefCount(), deviceReferences);
}

TEST_P(EffectLoader, LegacyEffectsComeFromTheirResourceWithTheMacrosOfTheApi) {
    const BasicShaderMacros macros;
    const Ref<IRenderEffect> effect = AcquireLegacyEffect(Device(), SolidDesc(macros));
    ASSERT_TRUE(effect);
    // The cache made it once, and both the cache and the caller hold it.
    EXPECT_EQ(AcquireLegacyEffect(Device(), SolidDesc(macros)), effect);
    EXPECT_EQ(effect->RefCount(), 2u);

    // A name without a resource gives a null reference.
    EXPECT_FALSE(AcquireLegacyEffect(Device(), SolidDesc(macros, L"nosuchsource")));
}

TEST_P(EffectLoader, LegacyEffectsComeFromTheFolderFirstAndFromTheResourcesWhereItLacksThem) {
    // The process id keeps test processes that run at once out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brivvx_effects_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before an effect is asked for.
    std::ofstream(folder / "solidfile.fx", std::ios::binary)
        << Resource(GetParam() == DeviceKind::Direct3D12 ? L"VXSOLIDDX12" : L"VXSOLIDDX11");
    Global().shaderFolder = folder.wstring();

    const BasicShaderMacros macros;
    // The file's effect gives the caller a reference of its own, as the resource's does.
    const Ref<IRenderEffect> fromFile = AcquireLegacyEffect(Device(), SolidDesc(macros, L"solidfile"));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(AcquireLegacyEffect(Device(), SolidDesc(macros, L"solidfile")), fromFile);
    EXPECT_EQ(fromFile->RefCount(), 2u);
    // The folder has no vxsolid.fx, so this one comes from the resource; the next name is in
    // neither place and gives null.
    EXPECT_TRUE(AcquireLegacyEffect(Device(), SolidDesc(macros, L"vxsolid")));
    EXPECT_FALSE(AcquireLegacyEffect(Device(), SolidDesc(macros, L"nosuchsource")));
    std::filesystem::remove_all(folder);
}

TEST_P(EffectLoader, AFolderFileThatGivesNoEffectLeavesTheEffectToItsResource) {
    // The folder's file of the solid effect gives nothing, as one half written or meant for another API may; the cache
    // makes nothing of it under the key that the resource's text then comes with. What the run-time compiler is asked
    // for here is the folder's, and no program the store should hold.
    QRN::Diagnostics::SetListener({});
    // A thousand calls are opened and none is closed, so a parser that recurses per call goes a
    // thousand levels deep before it meets the end of the text.
    std::string nested = "technique11 Main { pass P0 { SetVertexShader(";
    for (int depth = 0; depth < 1000; ++depth)
        nested += "f(";
    const struct {
        const char* what;
        std::string text;
    } files[] = {
        {"blank lines", "\r\n  \r\n"},
        {"a conditional without its end", "#ifdef DX10_CLIPPING_CODE\nfloat4 VS_Solid() : SV_Position { return 0; }\n"},
        {"a technique without its end",
         "technique11 Main { pass P0 { SetVertexShader(CompileShader(vs_5_0, VS_Solid()));"},
        {"a string without its end", "float4 VS_Solid() : SV_Position { return \"0; }"},
        {"calls nested without end", nested},
        {"an include of itself", "#include \"vxsolid.fx\"\n"},
    };
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brivvx_broken_effects_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    Global().shaderFolder = folder.wstring();
    const BasicShaderMacros macros;
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        // Each on a device of its own, whose cache has not yet made the effect from the resource.
        m_device = nullptr;
        // The fixture's reference is dropped first; the next Device() call then makes the new
        // device.
        QRN::Devices::Sys::Reset();
        // Opening the file truncates what the previous case wrote. The name matters to the last
        // case, whose include names this very file.
        std::ofstream(folder / "vxsolid.fx", std::ios::binary) << text;
        // The reference is local to the loop body, so it is gone before the next case resets the
        // device system.
        const Ref<IRenderEffect> effect = AcquireLegacyEffect(Device(), SolidDesc(macros));
        EXPECT_TRUE(effect);
        // Once made from the resource, the effect is the one that the key gives.
        EXPECT_EQ(AcquireLegacyEffect(Device(), SolidDesc(macros)), effect);
    }
    std::filesystem::remove_all(folder);
}

TEST_P(EffectLoader, TheResetTerminatesTheActiveEffectUnlessTheQueueHasStopped) {
    const Ref<IRenderEffect> effect = Device().Caches().Effects().Acquire(Intern(QRN::Devices::kStockSolid));
    ASSERT_TRUE(effect);
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.SetAllowed(true);
    // The reset must have the same outcome with the draw thread off and on.
    for (const bool drawThread : {false, true}) {
        SCOPED_TRACE(drawThread);
        queue.Rearm();
        queue.SetDrawThreadEnabled(drawThread);
        Device().ActiveEffect(effect);
        ResetActiveEffect(&Device());
        // The flush comes before the active effect is read, so that work handed to the draw thread
        // has been done by then. The frame scope is expected to be still pending after it.
        queue.FlushDrawThread();
        EXPECT_FALSE(Device().ActiveEffect());
        EXPECT_TRUE(queue.IsPending(DrawThreadScope::Frame));
    }

    // On a stopped queue the reset leaves the effect active, so the test clears it by hand. A null
    // device is accepted as well.
    queue.StopDrawThread();
    Device().ActiveEffect(effect);
    ResetActiveEffect(&Device());
    EXPECT_EQ(Device().ActiveEffect(), effect);
    Device().ActiveEffect(nullptr);
    ResetActiveEffect(nullptr);
    // The queue is not a member of the fixture, so it is rearmed and its draw thread turned off
    // before the test ends.
    queue.Rearm();
    queue.SetDrawThreadEnabled(false);
}

std::string ApiName(const ::testing::TestParamInfo<DeviceKind>& info) {
    return info.param == DeviceKind::Direct3D12 ? "Dx12" : "Dx11";
}

INSTANTIATE_TEST_SUITE_P(, EffectLoader, ::testing::Values(DeviceKind::Direct3D11, DeviceKind::Direct3D12), ApiName);

// Here the driver makes the device itself, and the loader comes with it, unlike the bare device of
// the fixture above.
TEST(EffectLoaderOfTheDevice, ComesWithEveryEngineDeviceAndGoesWithIt) {
    const std::size_t loaders = BGEffectLoader::LiveCount();
    {
        // The window is declared before the driver that is given its handle, so it is destroyed
        // after it.
        Host::Window window{32, 16};
        VX_Driver driver{false};
        driver.device_options().window_id = window.Handle();
        driver.current_renderer_options().set_window_size({32, 16});
        ASSERT_EQ(driver.establish_all(), kEstablished);
        VX_DeviceRecord& record = VX_Global::Current()->device;
        ASSERT_TRUE(record.effectLoader);
        EXPECT_EQ(BGEffectLoader::LiveCount(), loaders + 1);
        EXPECT_EQ(record.effectLoader->GetInterface(Intern(L"BGEffectLoader")), record.effectLoader.Get());
    }
    // Destroying the driver at the closing brace must have released the loader along with its
    // device.
    EXPECT_EQ(BGEffectLoader::LiveCount(), loaders);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
