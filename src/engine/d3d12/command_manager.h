// A command list goes round:
//
//     pool --GetCommandList--> open --Submit--> in flight --the in-flight thread, after the fence--> pool
//
// The open list belongs to the recording thread: the draw thread while that runs, else the driver's.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/d3d12/command_list.h"
#include "engine/d3d12/command_queue.h"

namespace Brivant::Graphics::Engine {

class GIDeviceD3D12;

class GICommandManagerD3D12 {
public:
    /// Starts the in-flight thread.
    GICommandManagerD3D12(GIDeviceD3D12& device, GICommandQueueD3D12& queue);
    ~GICommandManagerD3D12() { Shutdown(); }

    GICommandQueueD3D12& Queue() const { return *m_queue; }
    /// Finishes the work on the old queue first. The fence values carry on.
    void ReplaceQueue(ID3D12CommandQueue* nativeQueue);

    /// Recording thread: the open list, opened if need be. Null when none can be made.
    GICommandListD3D12* GetCommandList();

    /// Driver's thread: has everything recorded so far submitted under the next fence value. With `wait`, returns when
    /// the GPU has finished it and its lists have let go of their resources.
    void Flush(bool wait);

    /// Drops the open list, waits for those in flight and ends the thread.
    void Shutdown();

    /// How many lists have ever been made.
    uint32_t ListCount() const { return m_listCount; }

private:
    void Submit(uint64_t fenceValue);
    void WaitForInFlightLists();
    void ProcessInFlightLists();

    GIDeviceD3D12& m_device;
    /// Replaced only while nothing is recorded or in flight.
    GIAutoPtrT<GICommandQueueD3D12> m_queue;
    GIAutoPtrT<GICommandListD3D12> m_openList;
    std::atomic<uint32_t> m_listCount = 0;

    std::mutex m_mutex;  ///< Guards the three members after the condition.
    std::condition_variable m_inFlightChanged;
    GIFifo<GIAutoPtrT<GICommandListD3D12>> m_inFlightLists;
    std::vector<GIAutoPtrT<GICommandListD3D12>> m_listPool;
    bool m_running = true;

    std::thread m_thread;
};

}  // namespace Brivant::Graphics::Engine
