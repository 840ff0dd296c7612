#include "driver/global_core.h"

#include <pal/settings.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/draw_thread_queue.h"
#include "driver/driver_core.h"
#include "hq2d/oit_manager.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {
namespace {

namespace Settings = Vornhelm::Brivant::PAL::Settings;

constexpr uint32_t kMebi = 1 << 20;
/// The retained-mode level for a software rasteriser, whatever the host has chosen.
constexpr int32_t kSoftwareRetainModeLevel = 6;

bool IsDrawThreadAllowed() {
    static const bool allowed = [] {
        const std::wstring text = Settings::envVars().getString(L"VX_DRAWTHREAD");
        return text.empty() || std::stoi(text) != 0;
    }();
    return allowed;
}

bool IsLegacyDevice() {
    static const bool legacy = Settings::envVars().exists(L"GS_DEVICE_LEGACY");
    return legacy;
}

HQGeomFlags GeometryOf(ConfigurationLevel level) {
    switch (level) {
        case ConfigurationLevel::Medium: return kMediumGeometry;
        case ConfigurationLevel::Advanced:
        case ConfigurationLevel::Fallback: return kAdvancedGeometry;
        default: return kMinimalGeometry;
    }
}

}  // namespace

TransparencyCapacity TransparencyCapacity::For(GpuMemoryFigures memory, HQGeomFlags geometry) {
    // A card with next to no memory of its own draws on the system's.
    const bool ownMemory = static_cast<int64_t>(memory.dedicated) > int64_t{64} * kMebi;
    const uint64_t bytes = ownMemory ? memory.dedicated : memory.dedicated + memory.shared;

    if (bytes >= uint64_t{3072} * kMebi)
        return {.fragments = 32 * kMebi, .pixels = 16 * kMebi};
    if (bytes < uint64_t{768} * kMebi && !geometry.Has(HQGeom::NoLowMemoryBuffers))
        return {.fragments = 4 * kMebi, .pixels = 4 * kMebi};
    return {.fragments = 21 * kMebi / 2, .pixels = 16 * kMebi};
}

VX_Global_Core::VX_Global_Core() {
    GetDrawThreadQueue().SetAllowed(IsDrawThreadAllowed());
    s_current = this;
}

VX_Global_Core::~VX_Global_Core() {
    s_current = nullptr;
}

bool VX_Global_Core::SupportsHQ2D() const {
    const DeviceKind kind = GetDeviceKind();
    return !IsLegacyDevice() && (kind == DeviceKind::Direct3D11 || kind == DeviceKind::Direct3D12);
}

void VX_Global_Core::RemoveDriver(VX_Driver_Core& driver) {
    m_liveDrivers.erase(&driver);
    if (m_targetsBoundBy == &driver)
        m_targetsBoundBy = nullptr;
    if (m_liveDrivers.empty())
        GetDrawThreadQueue().ShutDown();
    else
        ApplySwitchesHeldForSections();
}

bool VX_Global_Core::IsLongTermSectionOpen() const {
    return std::ranges::any_of(m_liveDrivers,
                               [](const VX_Driver_Core* driver) { return driver->IsDrawingLongTermData(); });
}

void VX_Global_Core::ApplySwitchesHeldForSections() {
    if (IsLongTermSectionOpen())
        return;
    if (const std::optional<int32_t> level = std::exchange(m_heldLevel, std::nullopt))
        SwitchLevel(*level);
    if (const std::optional<bool> on = std::exchange(m_heldTransparency, std::nullopt))
        SwitchTransparency(*on);
}

void VX_Global_Core::SetConfigurationLevel(int32_t level) {
    // A section ends as it began: through the lists, or straight into the window. Switched under it, it would leave
    // in its lists, never resolved, what it drew before the switch, or resolve lists it had not cleared.
    if (IsLongTermSectionOpen()) {
        m_heldLevel = level;
        m_heldTransparency.reset();
    } else
        SwitchLevel(level);
}

void VX_Global_Core::SetTransparencyEnabled(bool on) {
    if (IsLongTermSectionOpen())
        m_heldTransparency = on;
    else
        SwitchTransparency(on);
}

void VX_Global_Core::SwitchLevel(int32_t level) {
    rawLevel = level;
    metalMode = level == static_cast<int32_t>(ConfigurationLevel::Advanced);

    const int32_t requested = level > 0 ? (level - 1) % 3 + 1 : level;
    const int32_t stored = static_cast<int32_t>(configuration.level);
    // Only ever raised here: asking for the same new level twice must not hide the change from the next establish.
    if (requested != stored && int64_t{stored} + requested != -1)
        levelChanged = true;

    configuration.level = SupportsHQ2D() ? ConfigurationLevel{requested} : ConfigurationLevel::Unsupported;
    configuration.geometry = GeometryOf(configuration.level);
    m_transparencyWanted.reset();
    // The running level draws on until the next establish, under the new flags.
    MarkTransparencyChanged();
}

void VX_Global_Core::SwitchTransparency(bool on) {
    m_transparencyWanted = on;
    if (on && SupportsHQ2D())
        configuration.geometry.Clear(HQGeom::NoTransparency);
    else
        configuration.geometry.Set(HQGeom::NoTransparency);
    MarkTransparencyChanged();
}

void VX_Global_Core::MarkTransparencyChanged() {
    // A driver keeps the answer from its last synchronisation. Kept past a change between pictures, a section that
    // no longer went through the lists drew into them all the same and showed nothing, and one that went through them
    // again drew beside them and blended twice.
    for (VX_Driver_Core* driver : m_liveDrivers)
        driver->MarkDirty(Dirty::TransparencyAllowed);
}

void VX_Global_Core::ReadGpuAdoption() {
    if (!SupportsHQ2D() || !hqGeomOption)
        configuration.geometry = kMinimalGeometry;
    else if (const char* text = std::getenv("2D_GPU_ADOPTION"))
        configuration.geometry = HQGeomFlags(static_cast<uint32_t>(std::atoi(text)));
    else {
        // The drawing level's own flags (those of Advanced, the first level): this runs again whenever a device
        // changes its API, which must not hand Basic or Medium the switches of Advanced on one API and not the other,
        // nor drop the per-pixel transparency that the host has switched since the level, as the first device on
        // Direct3D 12 would.
        configuration.geometry = GeometryOf(configuration.level);
        if (m_transparencyWanted)
            SwitchTransparency(*m_transparencyWanted);
    }
}

std::vector<RMBucketManager*> VX_Global_Core::Managers() const {
    std::vector<RMBucketManager*> managers;
    for (VX_Driver_Core* driver : m_liveDrivers) {
        if (RMBucketManager* manager = driver->RetainMode().Manager())
            managers.push_back(manager);
    }
    return managers;
}

void VX_Global_Core::ShutdownRenderers() {
    // The buckets draw with the renderers, and go before them.
    for (VX_Driver_Core* driver : m_liveDrivers) {
        driver->MarkTargetsStale();
        if (RMBucketManager* manager = driver->RetainMode().Manager())
            manager->ClearAll();
    }
    ReleaseTransparencyBuffers();
    m_renderers.Reset();
}

int32_t VX_Global_Core::EnableRetainMode(bool on) {
    if (configuration.disabled)
        return 0;

    const bool wasOn = std::exchange(configuration.retainedModeOn, on && SupportsHQ2D());
    if (wasOn != configuration.retainedModeOn) {
        for (VX_Driver_Core* driver : m_liveDrivers)
            driver->RetainMode().Enable(configuration.retainedModeOn);
    }
    if (!configuration.retainedModeOn)
        return 0;
    if (IsSoftwareDevice())
        return kSoftwareRetainModeLevel;
    return configuration.level == ConfigurationLevel::Unsupported ? 0 : m_retainModeLevel;
}

void VX_Global_Core::SetRetainModeLevel(int32_t level) {
    const bool lowered = level < std::exchange(m_retainModeLevel, level);
    if (lowered && configuration.retainedModeOn) {
        for (VX_Driver_Core* driver : m_liveDrivers)
            driver->RetainMode().ClearAll();
    }
}

HQ2D::HQLinkedListOITManager* VX_Global_Core::TransparencyManager() {
    return m_renderers.IsStarted() ? m_renderers.Set().TransparencyManager() : nullptr;
}

bool VX_Global_Core::ConfigureTransparencyBuffers(uint64_t dedicated, uint64_t shared) {
    configuration.transparencyAllocated = true;

    const auto capacity = TransparencyCapacity::For({dedicated, shared}, configuration.geometry);
    HQ2D::HQLinkedListOITManager* manager = TransparencyManager();
    if (!manager || !manager->CreateFragmentBuffers(capacity.fragments) ||
        !manager->CreateHeaderBuffer(capacity.pixels))
        return false;
    m_capacity = capacity;
    return true;
}

void VX_Global_Core::ReleaseTransparencyBuffers() {
    if (!configuration.transparencyReady)
        return;
    TransparencyManager()->ReleaseFragmentBuffers();
    TransparencyManager()->ReleaseHeaderBuffer();
    configuration.transparencyOverflow = false;
    configuration.transparencyReady = false;
    configuration.transparencyAllocated = false;
}

bool VX_Global_Core::PrepareDriverTransparency(VX_Driver_Core& driver, uint32_t width, uint32_t height) {
    using Engine::BGPixelFormat;

    if (!configuration.transparencyReady)
        return true;

    HQ2D::HQLinkedListOITManager& manager = *TransparencyManager();
    if (!driver.create_offscreen_target(static_cast<int32_t>(width), static_cast<int32_t>(height)) ||
        !manager.PrepareScreenTargets(driver.Serial(), width, height, BGPixelFormat::R8G8B8A8Unorm,
                                      BGPixelFormat::D24UnormS8Uint))
        return false;

    HQ2D::_ScreenTargets& screen = manager.GetScreenTargets(driver.Serial());
    screen.SetScreenSize(width, height);
    driver.ForgetKeptRegion();

    // No target is large enough for this product to overflow.
    if (const uint32_t pixels = width * height; pixels > m_capacity.pixels) {
        manager.ReleaseHeaderBuffer();
        m_capacity.pixels = 0;
        if (!manager.CreateHeaderBuffer(pixels))
            return false;
        m_capacity.pixels = pixels;
    }

    screen.windowTarget = Engine::MakeRef<Engine::BGTextureTarget>(&m_renderers.Device(), driver.offscreen_target(),
                                                                   driver.offscreen_depth());
    m_renderers.Set().SetStencilTarget(driver.OutsideSectionClipMask());
    manager.ResetFrameStamp();
    return true;
}

void VX_Global_Core::ReleaseDriverTransparency(VX_Driver_Core& driver) {
    if (configuration.transparencyReady) {
        TransparencyManager()->GetScreenTargets(driver.Serial()).ReleaseTargets();
        m_renderers.Set().SetStencilTarget(nullptr);
    }
    driver.release_offscreen_target();
}

}  // namespace Brivant::Graphics
