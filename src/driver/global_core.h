#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actions2d/drawing_device.h"
#include "base/drawing_configuration.h"
#include "retained/memory_budget.h"
#include "retained/renderer_holder.h"
#include "retained/retained_types.h"

namespace Brivant::Graphics {

namespace HQ2D {
class HQLinkedListOITManager;
}

class VX_Driver_Core;

/// The graphics API of the engine's virtual device.
enum class DeviceKind : uint32_t { Unknown = 0, Direct3D10 = 2, Direct3D11 = 3, Direct3D12 = 4 };

/// What is known of the card's memory, in bytes; 0 until someone has asked it.
struct GpuMemoryFigures {
    uint64_t dedicated = 0;
    uint64_t shared = 0;
};

/// The sizes of the per-pixel transparency buffers.
struct TransparencyCapacity {
    uint32_t fragments = 0;
    uint32_t pixels = 0;

    static TransparencyCapacity For(GpuMemoryFigures memory, HQGeomFlags geometry);

    bool operator==(const TransparencyCapacity&) const = default;
};

/// What all drivers of the process share, short of the engine's device: the drawing level, its one set of renderers,
/// the transparency buffers, and the switch that stops all drawing. Host thread only.
class VX_Global_Core : public RMProcess {
public:
    /// The process's instance: made by the first 3D device, deleted by the last driver to go, of either kind, and null
    /// outside that time. It exists for as long as any driver does.
    static VX_Global_Core* Current() { return s_current; }
    /// Whether the instance exists and no driver has reset.
    static bool IsEnabled() { return s_current && !s_current->configuration.disabled; }

    VX_Global_Core(const VX_Global_Core&) = delete;
    VX_Global_Core& operator=(const VX_Global_Core&) = delete;
    virtual ~VX_Global_Core();

    DrawingConfiguration configuration;
    /// The level has changed since a driver last took it, so the renderers have to be built anew.
    bool levelChanged = true;
    int32_t rawLevel = 0;  ///< As the application gave it.
    uint32_t metalMode = 0;
    bool hqGeomOption = true;  ///< The host option "HQGEOM Flag".
    /// Where effects are reloaded from during development.
    std::wstring shaderFolder;
    GpuMemoryFigures memoryFigures;

    // The device

    virtual DeviceKind GetDeviceKind() const = 0;
    virtual bool IsSoftwareDevice() const = 0;
    /// False makes the caller reset itself.
    virtual bool IsDeviceUsable() = 0;
    virtual GuardedImageRegistry SharedBlock() = 0;
    /// The device layer over the engine's device, which the 3D devices draw on and start the renderers on; null while
    /// there is none.
    virtual Engine::BGDeviceInterface* EngineDeviceLayer() const = 0;

    /// Whether the 2D pipeline can run: on Direct3D 11 or 12, unless `GS_DEVICE_LEGACY` is set.
    bool SupportsHQ2D() const;

    // Drivers

    const std::set<VX_Driver_Core*>& LiveDrivers() const { return m_liveDrivers; }
    bool IsLiveDriver(VX_Driver_Core* driver) const { return m_liveDrivers.contains(driver); }
    void AddDriver(VX_Driver_Core& driver) { m_liveDrivers.insert(&driver); }
    /// The last driver to go takes the draw thread with it, since no thread can be joined while the module unloads.
    void RemoveDriver(VX_Driver_Core& driver);
    /// Deletes the instance, and what it holds of the engine, once `RemoveDriver` has left no driver. A host may close
    /// its 3D view before the 2D views beside it: the state must not outlive them all, or the next view would find
    /// the engine's device still held and a reset's disabled flag still raised.
    virtual void EndAfterLastDriver() = 0;
    /// Notes that `driver` binds its targets on the shared device, as at the begin of its picture, and answers whether
    /// another driver's were bound since it last did: then what the device has bound is none of its own.
    bool NoteTargetsBoundBy(const VX_Driver_Core& driver) {
        return std::exchange(m_targetsBoundBy, &driver) != &driver;
    }
    /// The driver that last bound its targets; null when it has gone.
    const VX_Driver_Core* TargetsBoundBy() const { return m_targetsBoundBy; }

    // The drawing level

    /// Positive levels count round 1, 2, 3; the others stand as they are. While a driver's long-term section is open,
    /// this and the lists' switch wait for the last open section to end (`ApplySwitchesHeldForSections`).
    void SetConfigurationLevel(int32_t level);
    void SetTransparencyEnabled(bool on);
    /// Makes the switches of the level and the lists that waited for open sections, once no section is open.
    void ApplySwitchesHeldForSections();
    /// Has every driver take in again, at its next primitive, whether long-term data goes through the per-pixel lists.
    void MarkTransparencyChanged();
    /// Takes the geometry flags from `2D_GPU_ADOPTION`, or from the drawing level when it is unset.
    void ReadGpuAdoption();

    /// Releases the transparency buffers and the renderers. Every driver's targets are stale afterwards.
    void ShutdownRenderers();

    // Retained mode

    /// Answers the retained-mode level that the host should use.
    int32_t EnableRetainMode(bool on);
    void SetRetainModeLevel(int32_t level);
    void ReadMemoryLimits() { m_memoryBudget = RMMemoryBudget::FromEnvironment(); }
    RMMemoryBudget& MemoryBudget() { return m_memoryBudget; }

    bool AreDriversDisabled() const final { return configuration.disabled; }
    bool IsHQ2DUsable() const final { return SupportsHQ2D() && m_renderers.IsStarted(); }
    int32_t DrawingLevelNumber() const final { return static_cast<int32_t>(configuration.level); }
    bool IsRetainedModeOn() const final { return configuration.retainedModeOn; }
    int32_t RetainedModeLevel() const final { return m_retainModeLevel; }
    bool RequiresFallback() const final { return configuration.RequiresFallback(); }
    RMMemoryBudget& Budget() final { return m_memoryBudget; }
    RMRendererSet& Renderers() final { return m_renderers; }
    std::vector<RMBucketManager*> Managers() const final;

    // Per-pixel transparency

    /// Null unless the running level has one. There is one whenever the transparency buffers are ready.
    HQ2D::HQLinkedListOITManager* TransparencyManager();
    /// Makes the lists' buffers in the size that the memory allows.
    bool ConfigureTransparencyBuffers(uint64_t dedicated, uint64_t shared);
    void ReleaseTransparencyBuffers();
    /// Gives the driver its targets for the long-term data. True also when the buffers are not in use.
    bool PrepareDriverTransparency(VX_Driver_Core& driver, uint32_t width, uint32_t height);
    void ReleaseDriverTransparency(VX_Driver_Core& driver);

protected:
    /// Throws std::invalid_argument or std::out_of_range when `VX_DRAWTHREAD` is not a number.
    VX_Global_Core();

private:
    static inline VX_Global_Core* s_current = nullptr;

    bool IsLongTermSectionOpen() const;
    void SwitchLevel(int32_t level);
    void SwitchTransparency(bool on);

    std::set<VX_Driver_Core*> m_liveDrivers;
    /// The driver that last bound its targets on the shared device (`NoteTargetsBoundBy`); null once it has gone.
    const VX_Driver_Core* m_targetsBoundBy = nullptr;
    int32_t m_retainModeLevel = 0;
    /// What the host last asked of per-pixel transparency since the level was set, if anything: a change of the
    /// device's API reads the geometry flags again, and must not take the host's choice back.
    std::optional<bool> m_transparencyWanted;
    /// The level and lists' switch asked for while a long-term section was open, in the order they apply: a level
    /// sets the lists' switch anew, so one asked for after a lists' switch drops it.
    std::optional<int32_t> m_heldLevel;
    std::optional<bool> m_heldTransparency;
    RMMemoryBudget m_memoryBudget;
    RMRendererSet m_renderers;
    TransparencyCapacity m_capacity;
};

}  // namespace Brivant::Graphics
