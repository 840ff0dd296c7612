#pragma once

#include <qrn/export.h>

#include <atomic>
#include <cstdint>

namespace QRN::Objects {

inline constexpr uint64_t kNoMemoryLimit = uint64_t{1} << 63;

/// The bytes of device memory in use: those of the engine's resources, and whatever its user adds for its own.
class AMemoryMonitor {
public:
    uint64_t GetUsedDeviceMemory() const { return m_used; }
    void SetDeviceMemory(uint64_t bytes) { m_used = bytes; }
    void AddDeviceMemory(int64_t bytes) { m_used += static_cast<uint64_t>(bytes); }

    uint64_t DeviceMemoryLimit() const { return m_limit; }
    void DeviceMemoryLimit(uint64_t bytes) { m_limit = bytes; }

private:
    std::atomic<uint64_t> m_used{0};
    std::atomic<uint64_t> m_limit{kNoMemoryLimit};
};

/// When an engine that pages resources out starts to do so. This one never pages, and only keeps the figures.
struct MemoryThresholds {
    float lowMemory = 1.0f;         ///< Fraction of the limit at which memory counts as low.
    float freeCrawlPercent = 0.0f;  ///< Percentage to free then.
    float highPressure = 1.0f;      ///< Fraction of the limit at which the pressure counts as high.

    bool operator==(const MemoryThresholds&) const = default;
};

/// The engine's process-wide settings, for the thread that sets the engine up.
class QRN_API ObjModel {
public:
    ObjModel() = delete;

    static AMemoryMonitor& MemoryMonitor();

    static uint64_t GPUMemoryLimit();
    static void GPUMemoryLimit(uint64_t bytes);
    static MemoryThresholds Thresholds();
    static void Thresholds(const MemoryThresholds& thresholds);
    static bool ErrorDialogEnabled();
    static void ErrorDialogEnabled(bool enabled);

    /// How many times an engine device of this process has released its resources. Whoever pools engine objects
    /// starts a new pool when it changes, so that nothing made before a release is handed out after it.
    static uint64_t ReleaseCount();
    /// Counts one release; a device calls it when it releases its resources.
    static void CountRelease();
};

}  // namespace QRN::Objects
