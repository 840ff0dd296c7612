// Recycling of engine resources that the GPU may still be using. The caller hands over the resource it has just used
// and gets another of the same description: the oldest in the ring once the GPU has passed it, else a fresh one, else
// the oldest after a wait.
//
// A resource's fence is taken by a posted task, when the draw thread reaches the hand-over: only then has the work that
// uses the resource been recorded.
#pragma once

#include <qrn/resources.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "device3d/engine_device.h"

namespace Brivant::Graphics {

/// Host thread only. Copies of a ring are the same ring.
template <class Resource, size_t kSlotCount>
class FencedRing {
public:
    /// Null for a null resource, and without an engine device.
    Ref<Resource> Run(const VX_EngineDeviceHolder& device, Ref<Resource> used);

private:
    struct Slot {
        Ref<Resource> resource;
        std::optional<uint64_t> fence;  ///< Absent until the posted task has run.
    };

    /// Shared with the posted tasks, which may outlive the ring.
    struct State {
        std::mutex mutex;
        std::condition_variable fenceRecorded;
        std::array<Slot, kSlotCount> slots;
        size_t read = 0;
        size_t write = 0;

        /// The posted task.
        void Complete(size_t slot, const Resource* resource, uint64_t fence);
    };

    Ref<Resource> TakeOldestIfPassed(const Devices::AVirtualDevice& device);
    Ref<Resource> WaitForOldest(Devices::AVirtualDevice& device);
    /// Called with the mutex held.
    Ref<Resource> TakeOldest();
    bool IsFull() const;
    void HandOver(const VX_EngineDeviceHolder& device, const Ref<Resource>& used);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

/// The vertex or index buffers of one buffer set, on Direct3D 12, which does not rename a buffer that is overwritten.
using FencedBufferRing = FencedRing<Devices::ABuffer, 3>;
/// The read-back textures of one size. In the steady state a run answers the texture of the run before, whose copy has
/// finished, so that reading it does not stall.
using DeviceSyncCall = FencedRing<Devices::ATexture, 2>;

}  // namespace Brivant::Graphics
