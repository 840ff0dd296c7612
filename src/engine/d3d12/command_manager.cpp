#include "engine/d3d12/command_manager.h"

#include "base/thread_name.h"
#include "engine/d3d12/backend_device.h"

namespace Brivant::Graphics::Engine {

GICommandManagerD3D12::GICommandManagerD3D12(GIDeviceD3D12& device, GICommandQueueD3D12& queue)
    : m_device(device), m_queue(&queue), m_thread([this] {
          SetThreadDebugName(GetCurrentThreadId(), "Commandlists Inflight Thread");
          ProcessInFlightLists();
      }) {}

void GICommandManagerD3D12::ReplaceQueue(ID3D12CommandQueue* nativeQueue) {
    Flush(true);
    const uint64_t lastValue = m_queue->LastSignalledValue();
    if (const auto queue = GICommandQueueD3D12::Create(m_device.Native(), m_queue->Type(), nativeQueue, lastValue)) {
        queue->SetLastCompletedValue(lastValue);
        m_queue = queue;
    }
}

GICommandListD3D12* GICommandManagerD3D12::GetCommandList() {
    if (m_openList)
        return m_openList;

    {
        std::unique_lock lock(m_mutex);
        // A list whose submission the GPU has finished comes back as soon as the in-flight thread runs, which under
        // load may be late. Waiting for it keeps the lists to those that the GPU holds, instead of making one more
        // whenever that thread lags.
        m_inFlightChanged.wait(lock, [this] {
            return !m_listPool.empty() || m_inFlightLists.empty() ||
                   !m_queue->HasReached(m_inFlightLists.front()->SubmissionFence());
        });
        if (!m_listPool.empty()) {
            m_openList = std::move(m_listPool.back());
            m_listPool.pop_back();
        }
    }
    if (!m_openList) {
        m_openList = GICommandListD3D12::Create(m_device.Native(), m_queue->Type());
        if (!m_openList)
            return nullptr;
        // A list made while the GPU lags may gather with all the others, in the pool or in flight, many frames later.
        // Both make room for every list now, when making one allocates anyway, so that handing lists round never
        // does.
        const std::lock_guard lock(m_mutex);
        ++m_listCount;
        m_listPool.reserve(m_listCount);
        m_inFlightLists.reserve(m_listCount);
    }
    m_device.BindDescriptorHeaps(*m_openList);
    return m_openList;
}

void GICommandManagerD3D12::Flush(bool wait) {
    const uint64_t fenceValue = m_queue->NextValue();
    m_device.Uploads().RetirePages(fenceValue);

    m_device.Post([this, fenceValue, wait] {
        Submit(fenceValue);
        // Signalling again also covers what another user of the queue has submitted.
        if (wait && !m_device.IsRemoved() && m_queue->Signal(fenceValue))
            m_queue->Wait(fenceValue, GICommandQueueD3D12::Waiter::Driver);
    });
    if (wait) {
        GetDrawThreadQueue().FlushDrawThread();
        WaitForInFlightLists();
    }
}

void GICommandManagerD3D12::Submit(uint64_t fenceValue) {
    GIAutoPtrT<GICommandListD3D12> list = std::move(m_openList);
    if (!list)
        return;

    m_device.RetireRecordingMemory(fenceValue);
    // A list that the runtime found a fault in is executed all the same: what it recorded is then either done, or the
    // runtime removes the device, which the driver notices and recovers from. Held back, its uploads would be lost
    // without a word, and every later picture would go without them.
    list->Close(fenceValue);
    ID3D12CommandList* const native = list->Native();
    m_queue->Native()->ExecuteCommandLists(1, &native);
    m_queue->Signal(fenceValue);

    const std::lock_guard lock(m_mutex);
    m_inFlightLists.push_back(std::move(list));
    m_inFlightChanged.notify_all();
}

void GICommandManagerD3D12::WaitForInFlightLists() {
    std::unique_lock lock(m_mutex);
    m_inFlightChanged.wait(lock, [this] { return m_inFlightLists.empty(); });
}

void GICommandManagerD3D12::ProcessInFlightLists() {
    // A signal that a dying device has refused never arrives, so the wait looks up from time to time.
    constexpr DWORD kRemovalCheckMilliseconds = 500;

    std::unique_lock lock(m_mutex);
    for (;;) {
        m_inFlightChanged.wait(lock, [this] { return !m_running || !m_inFlightLists.empty(); });
        if (m_inFlightLists.empty())
            return;

        // The list stays in the queue until it is done with, which is what `WaitForInFlightLists` goes by.
        GICommandListD3D12& list = *m_inFlightLists.front();
        lock.unlock();
        while (!m_queue->Wait(list.SubmissionFence(), GICommandQueueD3D12::Waiter::InFlightThread,
                              kRemovalCheckMilliseconds) &&
               !m_device.IsRemoved()) {
        }
        const bool reusable = list.Recycle();
        m_queue->SetLastCompletedValue(list.SubmissionFence());
        lock.lock();

        if (reusable)
            m_listPool.push_back(&list);
        m_inFlightLists.pop_front();
        m_inFlightChanged.notify_all();
    }
}

void GICommandManagerD3D12::Shutdown() {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_running = false;
        m_inFlightChanged.notify_all();
    }
    m_thread.join();
    m_openList = nullptr;
    m_listPool.clear();
}

}  // namespace Brivant::Graphics::Engine
