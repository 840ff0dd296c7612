/*
 * Keeps used engine resources in a circle of slots until the GPU has passed them, then gives them
 * out again. `Run` looks for a resource to give out, stores the one handed in and posts a task
 * that records its fence. Only the calling thread moves the read and write positions, while the
 * posted tasks fill in fences, and one mutex guards both. Equal positions mean an empty ring or a
 * full one; whether the slot there holds a resource tells which.
 */
#include "device3d/fenced_ring.h"

#include <chrono>

namespace Brivant::Graphics {
namespace {

using Devices::AVirtualDevice;

/// A queue that stops drops the tasks that would have ended a wait, and wakes nobody.
constexpr std::chrono::milliseconds kStopPollInterval{10};

Ref<Devices::ABuffer> AcquireLike(AVirtualDevice& device, const Devices::ABuffer& buffer) {
    return device.Caches().Buffers().Acquire(buffer.Description());
}

Ref<Devices::ATexture> AcquireLike(AVirtualDevice& device, const Devices::ATexture& texture) {
    return device.Caches().Textures().Acquire(texture.Description());
}

/// A buffer is about to be overwritten, so the GPU must have finished with it.
void AwaitReuse(AVirtualDevice& device, const Devices::ABuffer&, uint64_t fence) {
    device.WaitForFence(fence);
}

/// Reading a texture waits by itself, as long as the copy into it has been submitted.
void AwaitReuse(AVirtualDevice& device, const Devices::ATexture&, uint64_t fence) {
    // With 7 stored, a current fence of 7 means that the copy is not yet submitted and needs the
    // flush; 8 means that it is.
    if (device.CurrentFence() <= fence)
        device.Flush(Devices::EFlush::WaitForRead);
}

}  // namespace

template <class Resource, size_t kSlotCount>
Ref<Resource> FencedRing<Resource, kSlotCount>::Run(const VX_EngineDeviceHolder& device, Ref<Resource> used) {
    if (!used || !device)
        return nullptr;

    Ref<Resource> next = TakeOldestIfPassed(*device.Get());
    // If the step above took a resource, its slot is free and this is skipped. In a ring of two
    // that holds A and B, neither passed, handing over C waits for A, gives it out and puts C in
    // its slot.
    if (IsFull())
        next = WaitForOldest(*device.Get());
    HandOver(device, used);

    if (!next)
        next = AcquireLike(*device.Get(), *used);
    // The ring holds at least `used` by now, so there is something to wait for.
    return next ? next : WaitForOldest(*device.Get());
}

template <class Resource, size_t kSlotCount>
bool FencedRing<Resource, kSlotCount>::IsFull() const {
    const std::lock_guard lock(m_state->mutex);
    return bool(m_state->slots[m_state->write].resource);
}

template <class Resource, size_t kSlotCount>
Ref<Resource> FencedRing<Resource, kSlotCount>::TakeOldestIfPassed(const AVirtualDevice& device) {
    const std::lock_guard lock(m_state->mutex);
    const Slot& oldest = m_state->slots[m_state->read];
    // An empty slot has no fence either, so an empty ring answers null.
    return oldest.fence && device.IsFenceComplete(*oldest.fence) ? TakeOldest() : nullptr;
}

template <class Resource, size_t kSlotCount>
Ref<Resource> FencedRing<Resource, kSlotCount>::WaitForOldest(AVirtualDevice& device) {
    std::unique_lock lock(m_state->mutex);
    const Slot& oldest = m_state->slots[m_state->read];
    while (!oldest.fence && !GetDrawThreadQueue().IsStopped())
        m_state->fenceRecorded.wait_for(lock, kStopPollInterval);

    // Copied first, since taking the resource clears the slot.
    const std::optional<uint64_t> fence = oldest.fence;
    const Ref<Resource> resource = TakeOldest();
    lock.unlock();
    if (fence)
        AwaitReuse(device, *resource, *fence);
    return resource;
}

template <class Resource, size_t kSlotCount>
Ref<Resource> FencedRing<Resource, kSlotCount>::TakeOldest() {
    const size_t oldest = std::exchange(m_state->read, (m_state->read + 1) % kSlotCount);
    return std::exchange(m_state->slots[oldest], {}).resource;
}

template <class Resource, size_t kSlotCount>
void FencedRing<Resource, kSlotCount>::HandOver(const VX_EngineDeviceHolder& device, const Ref<Resource>& used) {
    std::unique_lock lock(m_state->mutex);
    const size_t slot = std::exchange(m_state->write, (m_state->write + 1) % kSlotCount);
    m_state->slots[slot] = {used, std::nullopt};
    // `Complete` locks the same mutex, so a task run at once on this thread would deadlock if it
    // were still held.
    lock.unlock();

    device.Post([state = m_state, slot, used](AVirtualDevice& engine) {
        state->Complete(slot, used.Get(), engine.CurrentFence());
    });
}

template <class Resource, size_t kSlotCount>
void FencedRing<Resource, kSlotCount>::State::Complete(size_t slot, const Resource* resource, uint64_t fence) {
    const std::lock_guard lock(mutex);
    // The slot may have been emptied and refilled before a late task runs. The task's own
    // reference keeps the resource alive, so its address cannot have passed to another.
    if (slots[slot].resource == resource) {
        slots[slot].fence = fence;
        fenceRecorded.notify_all();
    }
}

// The members are defined in this source, so a ring of another type or size needs its own line
// here to link.
template class FencedRing<Devices::ABuffer, 3>;
template class FencedRing<Devices::ATexture, 2>;

}  // namespace Brivant::Graphics
