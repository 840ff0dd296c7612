/*
 * Pairs a native queue with a fence that numbers its submissions. `Create` builds both, with one
 * event for each kind of waiter. `Signal` has the queue raise the fence once the work before it is
 * done, and `Wait` sleeps on the caller's event only if `HasReached` finds the value still
 * outstanding.
 */
#include "engine/d3d12/command_queue.h"

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {

GIAutoPtrT<GICommandQueueD3D12> GICommandQueueD3D12::Create(ID3D12Device& device, D3D12_COMMAND_LIST_TYPE type,
                                                            ID3D12CommandQueue* existing, uint64_t lastValue) {
    GIAutoPtrT<GICommandQueueD3D12> queue = new GICommandQueueD3D12(type, lastValue);
    queue->m_queue = existing;
    if (!existing) {
        const D3D12_COMMAND_QUEUE_DESC desc = {.Type = type};
        if (Failed(device.CreateCommandQueue(&desc, IID_PPV_ARGS(&queue->m_queue))))
            return nullptr;
        queue->m_queue->SetName(L"GICommandQueueD3D12");
    }

    // Starting at `lastValue` lets a replacement queue carry on: created with 41, it counts 41 as
    // reached and hands out 42 next.
    if (Failed(device.CreateFence(lastValue, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&queue->m_fence))))
        return nullptr;
    queue->m_fence->SetName(L"GICommandQueueD3D12 Fence");

    // Both events reset themselves when they wake a thread, so a shared one would let one waiter
    // swallow the other's wake-up.
    queue->m_presentEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    queue->m_inFlightEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    return queue->m_presentEvent && queue->m_inFlightEvent ? queue : nullptr;
}

bool GICommandQueueD3D12::Signal(uint64_t value) {
    return Succeeded(m_queue->Signal(m_fence.Get(), value));
}

bool GICommandQueueD3D12::HasReached(uint64_t value) const {
    return m_lastCompletedValue >= value || m_fence->GetCompletedValue() >= value;
}

bool GICommandQueueD3D12::Wait(uint64_t value, Waiter waiter, DWORD milliseconds) {
    const HANDLE event = (waiter == Waiter::Driver ? m_presentEvent : m_inFlightEvent).get();
    if (HasReached(value))
        return true;
    if (Failed(m_fence->SetEventOnCompletion(value, event)))
        return false;
    // The event may still be set for an earlier wait that timed out.
    while (WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0) {
        if (HasReached(value))
            return true;
    }
    return false;
}

}  // namespace Brivant::Graphics::Engine
