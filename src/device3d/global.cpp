/*
 * Creates, checks and tears down the process-wide state that the drivers share around the engine's
 * device. Ensure makes the instance on first need; Destroy deletes it before disposing of the
 * device, so the destructor can empty the caches while the device still exists. In between, the
 * device is polled for loss, waited for, or made anew for the live drivers. An atomic flag keeps
 * the begins and ends of the engine's frame paired.
 */
#include "device3d/global.h"

#include <d3d11.h>
#include <d3d12.h>
#include <pal/file_io.h>
#include <qrn/globals.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <thread>

#include "base/hresult.h"
#include "base/module_instance.h"
#include "device3d/driver_3d.h"
#include "device3d/settings_3d.h"
#include "device3d/video_memory.h"
#include "driver/option_table.h"
#include "engine/d3d12/removal_report.h"

namespace Brivant::Graphics {
namespace {

using QRN::Brivant::QRNGlobals;

constexpr int kDeviceChecks = 32;
constexpr std::chrono::milliseconds kDeviceCheckInterval{100};

std::array<QRN::Objects::UString, VX_Global::kEffectCount> InternEffectNames() {
    // A name keeps its position in the result: "GoochEffect" is 0 and "TextDTEffect" 20. A missing
    // name would still compile and leave a null pointer for Intern.
    constexpr std::array<const wchar_t*, VX_Global::kEffectCount> kNames = {
        L"GoochEffect",           L"PhongEffect",        L"PhongTextureEffect",   L"PhongEffectPVC",
        L"PhongTextureEffectPVC", L"DepthEffect",        L"ShadowMapEffect",      L"LineGlowEffect",
        L"PointGlowEffect",       L"LineAAEffect",       L"LineInstanceAAEffect", L"LWLineEffect",
        L"LineFWiggleEffect",     L"TexturedEdgeEffect", L"VXSolidEffect",        L"VXSolidTextureEffect",
        L"VXSolidLogicalEffect",  L"DepthMergeEffect",   L"SimpleEffect",         L"SimplePVCEffect",
        L"TextDTEffect"};
    std::array<QRN::Objects::UString, VX_Global::kEffectCount> names{};
    std::ranges::transform(kNames, names.begin(), QRN::Objects::Intern);
    return names;
}

/// The image that this code is linked into, wherever it was loaded.
HMODULE OwnImage() {
    MEMORY_BASIC_INFORMATION region{};
    // The address of a global in this image lies in the image's mapping, whose allocation base is
    // the module handle.
    const bool found = VirtualQuery(&g_debugSwitches, &region, sizeof(region)) == sizeof(region);
    return found ? static_cast<HMODULE>(region.AllocationBase) : nullptr;
}

}  // namespace

DebugSwitches g_debugSwitches;

void VX_GlobalCaches::InvalidateImageData() {
    const std::lock_guard lock(mutex);
    // Each image leaves the list before its call, and begin() is read afresh, so the loop holds no
    // iterator that a change to the list during the call could invalidate.
    while (!images.empty())
        images.extract(images.begin()).value()->invalidate_cached_data();
}

bool VX_GlobalCaches::Holds(const ZT_Shared_Image& image) {
    const std::lock_guard lock(mutex);
    return images.contains(image.get());
}

VX_Global& VX_Global::Ensure(bool shareEngineGlobals) {
    if (VX_Global* global = Current())
        return *global;

    auto* global = new VX_Global;
    global->m_sharesEngineGlobals = shareEngineGlobals;
    if (shareEngineGlobals)
        QRNGlobals::instance();
    return *global;
}

void VX_Global::Destroy() {
    VX_Global* global = Current();
    // The flag and a reference to the device are copied out first, because both are needed after
    // the instance is gone.
    const bool sharedEngineGlobals = global->m_sharesEngineGlobals;
    const Ref<Devices::AVirtualDevice> engineDevice = global->device.engine.Get();
    delete global;

    if (engineDevice)
        DisposeEngineDevice(*engineDevice);
    if (sharedEngineGlobals)
        QRNGlobals::delRef();
}

VX_Global::VX_Global() : effectNames(InternEffectNames()) {
    SetModuleInstance(OwnImage());
    ReadGpuAdoption();
    ReadMemoryLimits();
    // -1 means not forced: ApplyGeometryOption acts on values from 0 up.
    options.add({"HQGEOM", -1});
}

// Members die in reverse order of declaration, the device record before the depth maps and caches,
// so what those hold on the GPU is let go of here.
VX_Global::~VX_Global() {
    ShutdownRenderers();
    std::fflush(stdout);
    caches.InvalidateImageData();
    // The maps went with their images; their depth buffers and sampler go before the device.
    depthMaps = {};
    caches.ReleaseCachedGeometry();
    caches.ReleaseCachedTextures();
    CloseVideoMemoryQuery();
}

void VX_Global::ApplyGeometryOption() {
    if (const int32_t forced = OptionValue(options, "HQGEOM").as_int(); forced >= 0)
        configuration.geometry = SupportsHQ2D() ? HQGeomFlags(uint32_t(forced)) : kMinimalGeometry;
}

bool VX_Global::IsDeviceUsable() {
    if (configuration.disabled)
        return false;
    if (!device.engine)
        return true;

    void* native = device.engine->NativeDevice();
    if (!native)
        return false;
    // The native pointer is untyped, so the engine's name for the device must select the cast.
    if (*device.engine->Name() == Devices::kVirtualDeviceDx11)
        return Succeeded(static_cast<ID3D11Device*>(native)->GetDeviceRemovedReason());
    if (*device.engine->Name() != Devices::kVirtualDeviceDx12)
        return true;

    auto& direct3D12 = *static_cast<ID3D12Device*>(native);
    if (Succeeded(direct3D12.GetDeviceRemovedReason()))
        return true;
    if (const wchar_t* report = Settings3D::DeviceRemovalReport())
        Engine::ReportDeviceRemoval(direct3D12, report);
    // On a removed Direct3D 12 device this query also stops the draw thread.
    GetDrawThreadQueue().StopDrawThread();
    return false;
}

bool VX_Global::AwaitDevice() {
    if (device.IsDirect3D12())
        return IsDeviceUsable();
    // Usable at the third check costs two sleeps, 200 ms; never usable costs all 32, 3.2 s.
    for (int check = 0; check < kDeviceChecks && !IsDeviceUsable(); ++check)
        std::this_thread::sleep_for(kDeviceCheckInterval);
    return true;
}

bool VX_Global::RecreateDevices() {
    device.renderState.ReleaseRenderStates();
    for (VX_Driver_Core* driver : LiveDrivers())
        driver->recreate_swap_chain(SwapChainRelease::kLevel);

    // Only a 3D device can create the engine's device, and the others need it before they are set up.
    bool create = true;
    // The first 3D driver takes the true and leaves false for the rest: two 3D drivers and then
    // another kind get true, false, false. A failure ends the walk, leaving later drivers without
    // setup.
    return std::ranges::all_of(LiveDrivers(), [&](VX_Driver_Core* driver) {
        return driver->setup_device(dynamic_cast<VX_Driver*>(driver) && std::exchange(create, false));
    });
}

bool VX_Global::OpenDeviceFrame() {
    bool open = false;
    // Of several threads calling at once, one wins the exchange and begins the frame. The flag is
    // set before the engine call, so it can read open while that call still runs.
    if (!m_deviceFrameOpen.compare_exchange_strong(open, true))
        return false;
    device.engine.BeginDeviceFrame();
    return true;
}

bool VX_Global::CloseDeviceFrame() {
    bool open = true;
    // The strong exchange does not fail spuriously, so false means that the frame was already
    // closed.
    if (!m_deviceFrameOpen.compare_exchange_strong(open, false))
        return false;
    device.engine.EndDeviceFrame();
    return true;
}

}  // namespace Brivant::Graphics
