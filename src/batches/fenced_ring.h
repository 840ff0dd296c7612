// Recycling of engine resources that the GPU may still be using. The caller hands over the resource it has just used
// and gets another of the same description: the oldest in the ring once the GPU has passed it, else a fresh one, else
// the oldest after a wait.
//
// A resource's fence is taken by a posted task, when the draw thread reaches the hand-over: only then has the work that
// uses the resource been recorded. A task that the queue drops, because it stopped, never records its fence: such a
// slot counts as finished, since nothing posted after the stop reaches the GPU either.
#pragma once

#include <qrn/buffers.h>
#include <qrn/resources.h>
#include <qrn/virtual_device.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "base/draw_thread_queue.h"

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;
using QRN::Objects::Ref;

// How each kind of resource is made anew and made ready for reuse.

/// From the engine's cache, with the description of `model`; null when refused.
Ref<Devices::ABuffer> AcquireLike(Devices::AVirtualDevice& device, const Devices::ABuffer& model);
Ref<Devices::ASimpleTexture> AcquireLike(Devices::AVirtualDevice& device, const Devices::ASimpleTexture& model);
/// A new instance over a new texture of the model's description, with the model's sampler; null when the engine
/// refuses it, and for an instance that shows a target.
Ref<Devices::TextureInstance> CloneTextureInstance(Devices::AVirtualDevice& device,
                                                   const Devices::TextureInstance& model);
/// A buffer is about to be overwritten by the CPU, so the GPU must have finished with it.
void AwaitReuse(Devices::AVirtualDevice& device, const Devices::ABuffer& buffer, uint64_t fence);
void AwaitReuse(Devices::AVirtualDevice& device, const Devices::AVertexBuffer& buffer, uint64_t fence);
void AwaitReuse(Devices::AVirtualDevice& device, const Devices::AIndexBuffer& buffer, uint64_t fence);
/// What refills a texture is recorded after the work that reads it, so it is enough that that work is submitted.
void AwaitReuse(Devices::AVirtualDevice& device, const Devices::ASimpleTexture& texture, uint64_t fence);
void AwaitReuse(Devices::AVirtualDevice& device, const Devices::TextureInstance& instance, uint64_t fence);

/// Host thread only. Copies of a ring are the same ring.
template <class Resource, size_t kSlotCount>
class FencedRing {
public:
    static constexpr size_t kSlots = kSlotCount;

    /// Hands `used` to the ring and answers the resource to use next; `makeLike(const Resource&)` answers a fresh one
    /// like it, or null. Null for a null resource, and without a device.
    template <class MakeLike>
    Ref<Resource> Run(Devices::AVirtualDevice* device, Ref<Resource> used, MakeLike makeLike);
    /// Makes fresh resources through the device's cache.
    Ref<Resource> Run(Devices::AVirtualDevice* device, Ref<Resource> used) {
        return Run(device, std::move(used), [device](const Resource& model) { return AcquireLike(*device, model); });
    }

    /// Lets go of every resource, as when the device releases its own; the ring starts again from its first slot.
    void Release();

    /// For tests: the resources the ring holds.
    size_t HeldCount() const;

private:
    struct Slot {
        Ref<Resource> resource;
        std::optional<uint64_t> fence;  ///< Absent until the posted task has run.
        /// Stopped once the queue can no longer run the task that records the fence.
        std::stop_token recordable;
    };

    /// Shared with the posted tasks, which may outlive the ring.
    struct State {
        std::mutex mutex;
        std::condition_variable_any fenceRecorded;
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
    void HandOver(Devices::AVirtualDevice& device, const Ref<Resource>& used);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

/// The vertex or the index buffers of one buffer set, on Direct3D 12, which does not rename a buffer that is
/// overwritten. A set makes fresh ones with the usage and access it made its own with.
template <class Buffer>
using FencedBufferRing = FencedRing<Buffer, 3>;
/// The texture instances of one data texture, or of a driver's render texture, on Direct3D 12: each refill of the
/// texture writes into an instance that no queued draw still reads.
using FencedResourceRing = FencedRing<Devices::TextureInstance, 4>;
/// The upload textures of one size, on Direct3D 12: the pixels of each image drawn are written into a texture that no
/// queued draw still samples, so that a steady stream of images of one size makes no new textures.
using DeviceSyncCall = FencedRing<Devices::ASimpleTexture, 2>;

// The protocol

template <class Resource, size_t kSlotCount>
template <class MakeLike>
Ref<Resource> FencedRing<Resource, kSlotCount>::Run(Devices::AVirtualDevice* device, Ref<Resource> used,
                                                    MakeLike makeLike) {
    if (!used || !device)
        return nullptr;

    Ref<Resource> next = TakeOldestIfPassed(*device);
    if (IsFull())
        next = WaitForOldest(*device);
    HandOver(*device, used);

    if (!next)
        next = makeLike(*used);
    // Nothing could be made: the oldest in the ring, which may be `used` itself once its draw has been recorded.
    return next ? next : WaitForOldest(*device);
}

template <class Resource, size_t kSlotCount>
void FencedRing<Resource, kSlotCount>::Release() {
    const std::lock_guard lock(m_state->mutex);
    for (Slot& slot : m_state->slots)
        slot.resource = nullptr;
    m_state->read = 0;
    m_state->write = 0;
}

template <class Resource, size_t kSlotCount>
size_t FencedRing<Resource, kSlotCount>::HeldCount() const {
    const std::lock_guard lock(m_state->mutex);
    size_t count = 0;
    for (const Slot& slot : m_state->slots)
        count += slot.resource ? 1 : 0;
    return count;
}

template <class Resource, size_t kSlotCount>
bool FencedRing<Resource, kSlotCount>::IsFull() const {
    const std::lock_guard lock(m_state->mutex);
    return bool(m_state->slots[m_state->write].resource);
}

template <class Resource, size_t kSlotCount>
Ref<Resource> FencedRing<Resource, kSlotCount>::TakeOldestIfPassed(const Devices::AVirtualDevice& device) {
    const std::lock_guard lock(m_state->mutex);
    const Slot& oldest = m_state->slots[m_state->read];
    return oldest.resource && oldest.fence && device.IsFenceComplete(*oldest.fence) ? TakeOldest() : nullptr;
}

template <class Resource, size_t kSlotCount>
Ref<Resource> FencedRing<Resource, kSlotCount>::WaitForOldest(Devices::AVirtualDevice& device) {
    std::unique_lock lock(m_state->mutex);
    const Slot& oldest = m_state->slots[m_state->read];
    const std::stop_token recordable = oldest.recordable;
    m_state->fenceRecorded.wait(lock, recordable, [&oldest] { return !oldest.resource || oldest.fence.has_value(); });

    const std::optional<uint64_t> fence = oldest.fence;
    const Ref<Resource> resource = TakeOldest();
    lock.unlock();
    if (fence && resource)
        AwaitReuse(device, *resource, *fence);
    return resource;
}

template <class Resource, size_t kSlotCount>
Ref<Resource> FencedRing<Resource, kSlotCount>::TakeOldest() {
    const size_t oldest = std::exchange(m_state->read, (m_state->read + 1) % kSlotCount);
    Slot& slot = m_state->slots[oldest];
    slot.fence.reset();
    return std::exchange(slot.resource, nullptr);
}

template <class Resource, size_t kSlotCount>
void FencedRing<Resource, kSlotCount>::HandOver(Devices::AVirtualDevice& device, const Ref<Resource>& used) {
    DrawThreadQueue& queue = GetDrawThreadQueue();
    std::unique_lock lock(m_state->mutex);
    const size_t slot = std::exchange(m_state->write, (m_state->write + 1) % kSlotCount);
    m_state->slots[slot] = {used, std::nullopt, queue.StopToken()};
    lock.unlock();

    // The task holds the resource, so that no other one can take its address and its fence.
    queue.Submit(DrawThreadScope::Frame, [&queue, state = m_state, slot, used, engine = Ref(&device)] {
        if (!queue.IsStopped())
            state->Complete(slot, used.Get(), engine->CurrentFence());
    });
}

template <class Resource, size_t kSlotCount>
void FencedRing<Resource, kSlotCount>::State::Complete(size_t slot, const Resource* resource, uint64_t fence) {
    const std::lock_guard lock(mutex);
    if (slots[slot].resource == resource) {
        slots[slot].fence = fence;
        fenceRecorded.notify_all();
    }
}

}  // namespace Brivant::Graphics
