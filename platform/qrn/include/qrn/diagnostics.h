// Lets a test provoke the failures that a real GPU has only now and then, and watch what a device is asked to do.
#pragma once

#include <qrn/export.h>
#include <qrn/resources.h>

#include <cstdint>
#include <functional>

namespace QRN::Diagnostics {

/// Failures to come, for every device of the process. A count is the number of requests to refuse.
struct Faults {
    uint32_t refusedTargets = 0;
    uint32_t refusedPresentableTargets = 0;
    uint32_t refusedTextures = 0;
    uint32_t refusedBuffers = 0;
    bool failDx11Creation = false;
    bool failDx12Creation = false;
    /// Devices report no native device, and presents `DeviceLost`.
    bool deviceLost = false;
    /// The next present turns `deviceLost` on.
    bool loseDeviceAtPresent = false;
    /// Replaces `AdapterInformation::driver` unless empty.
    Objects::KString adapterDriver = {};
};

QRN_API void SetFaults(const Faults& faults);
/// With the counts that are left.
QRN_API Faults PendingFaults();

enum class EventKind { BeginFrame, EndFrame, Flush, InsertFence, WaitForFence, Present, ReleaseHeap };

struct Event {
    EventKind kind;
    uint64_t value = 0;                  ///< The flush mode, the fence, or the percentage to release.
    Devices::ATarget* target = nullptr;  ///< What is about to be presented.
};

/// Called on the thread that makes the call, before the call takes effect. An empty listener removes the last one.
QRN_API void SetListener(std::function<void(const Event&)> listener);

}  // namespace QRN::Diagnostics
