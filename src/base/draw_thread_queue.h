// The ordered queue through which the drivers and the device layer hand work to the graphics device.
//
// With a Direct3D 12 device one worker thread runs the tasks in posting order; with any other device the thread is
// off and the work is done in place. Posting sites call Submit and need not know which.
//
//   idle --SetDrawThreadEnabled--> running --StopDrawThread----> stopped      (work is dropped)
//    ^                                |------SignalThreadStop--> device lost  (posts run in place, no wait blocks)
//    '------------- Rearm, ShutDown --'---- from any state
//
// Everything is called from the host's thread, except that tasks may post, read the flags and call SignalThreadStop.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/posted_work.h"

namespace Brivant::Graphics {

/// A group of work that has to be closed (submitted, say) before work of another group may follow it.
enum class DrawThreadScope : uint32_t {
    FrameLatency = 0,  ///< The frame-latency wait.
    Transfer = 1,      ///< Image transfers, read-backs and Direct3D 12 recording.
    Frame = 2,         ///< Engine calls of the device frame.
};

class DrawThreadQueue {
public:
    /// A task must not let an exception escape.
    using Task = std::function<void()>;

    DrawThreadQueue();
    ~DrawThreadQueue();
    DrawThreadQueue(const DrawThreadQueue&) = delete;
    DrawThreadQueue& operator=(const DrawThreadQueue&) = delete;

    /// The posting protocol: enters the scope, then posts the work while the thread runs, does it at once while the
    /// thread is off, and drops it after a stop. Work done in place is never wrapped or copied; posted work that the
    /// task cannot hold by itself is kept in the queue's pool of blocks, so that a steady stream allocates nothing.
    template <class Work>
    void Submit(DrawThreadScope scope, Work&& work) {
        EnterScope(scope);
        if (IsRunning())
            PostPooled(std::forward<Work>(work));
        else if (!IsStopped())
            work();
    }

    /// Queues the task, whether or not the thread runs, and answers true. Once the device is lost the task runs at
    /// once on the calling thread and the answer is false.
    bool PostToDrawThread(Task task);

    /// Returns when every task posted before has run; at once when the thread is off or the device is lost.
    void FlushDrawThread();

    // Switching.

    /// Whether the thread may be switched on at all (`VX_DRAWTHREAD`).
    void SetAllowed(bool allowed) { m_allowed = allowed; }
    /// Switches the thread on, or flushes and switches it off; an idle thread is kept for the next time.
    /// Throws std::system_error, and stays off, when no thread can be created.
    void SetDrawThreadEnabled(bool on);
    /// Readies the queue for a new device: flushes, then clears the running, stop, device-lost and busy flags and the
    /// frame counters. SetDrawThreadEnabled follows.
    void Rearm();
    /// Runs what is queued, ends the thread and drops all later work until the next Rearm. Nothing while it is off.
    void StopDrawThread();
    /// Ends the thread, if one exists, once it has run what is queued. Leaves the stop flag set.
    void JoinDrawThread();
    /// Flushes, ends the thread and goes back to doing work in place. The last driver calls this, because a thread
    /// cannot be joined under the loader lock at unload.
    void ShutDown();
    /// Reports that the device was removed: sets the stop and device-lost flags and ends every wait.
    void SignalThreadStop();

    [[nodiscard]] bool HasThread() const { return m_thread.joinable(); }
    [[nodiscard]] bool IsAllowed() const { return m_allowed; }
    [[nodiscard]] bool IsRunning() const { return m_running; }
    /// Tasks that touch the device test this first, and do nothing when it is set.
    [[nodiscard]] bool IsStopped() const { return m_stop; }
    [[nodiscard]] bool IsDeviceLost() const { return m_deviceLost; }
    /// Asked to stop when the stop flag is raised, so that a wait for a task's result can end when the task will never
    /// run: pass it to `std::condition_variable_any::wait`. A token taken before a `Rearm` stays stopped.
    [[nodiscard]] std::stop_token StopToken() const { return m_stopSource.get_token(); }

    // Scopes.

    /// Closes the other scopes and counts one entry. Does nothing when called from a closing function.
    void EnterScope(DrawThreadScope scope);
    /// Calls the closing function of every other scope that was entered and marked pending, lowest scope first.
    void CloseOtherScopes(DrawThreadScope scope);
    /// Says that the work just issued needs the scope's closing function before another scope's work.
    void MarkPending(DrawThreadScope scope) { Slot(scope).pending = true; }
    /// Clears the pending flag and the entry count, for a caller that has closed the scope by its own means.
    void ResetScope(DrawThreadScope scope) { Slot(scope).Reset(); }
    void SetScopeClosing(DrawThreadScope scope, Task close) { Slot(scope).close = std::move(close); }
    [[nodiscard]] bool IsPending(DrawThreadScope scope) const { return Slot(scope).pending; }
    [[nodiscard]] uint32_t GetEntryCount(DrawThreadScope scope) const { return Slot(scope).entries; }

    // Frame latency.

    /// Marks the end of a frame in the queue, then waits until the draw thread is at most `maxDelay` frames behind.
    void WaitForFrameLatency(uint64_t maxDelay);

private:
    struct ScopeSlot {
        Task close = [] {};
        bool pending = false;
        uint32_t entries = 0;

        void Reset() {
            pending = false;
            entries = 0;
        }
    };
    struct EventCloser {
        void operator()(void* event) const;
    };

    /// A task holds a closure of two pointers or less that copies as bytes without a heap block; a larger one goes
    /// into the pool, and the task holds the block.
    template <class Work>
    void PostPooled(Work&& work) {
        using Closure = std::decay_t<Work>;
        if constexpr (std::is_trivially_copyable_v<Closure> && sizeof(Closure) <= 2 * sizeof(void*)) {
            PostToDrawThread(std::forward<Work>(work));
        } else {
            PostedWorkPool::Work* const posted = m_postedWork.Make(std::forward<Work>(work));
            PostToDrawThread([this, posted] { m_postedWork.Finish(posted, true); });
        }
    }

    ScopeSlot& Slot(DrawThreadScope scope) { return m_scopes[static_cast<size_t>(scope)]; }
    const ScopeSlot& Slot(DrawThreadScope scope) const { return m_scopes[static_cast<size_t>(scope)]; }
    void DrawThreadMain();
    void CompleteFrame();

    PostedWorkPool m_postedWork;  ///< First, so that it outlives the tasks that point into it.
    std::vector<Task> m_tasks;
    std::mutex m_queueMutex;  ///< Guards the tasks. The stop flag is raised under it, so that no wake-up is lost.
    std::mutex m_frameMutex;  ///< Guards the frame counters.
    std::condition_variable m_workAvailable;
    std::condition_variable m_frameCompleted;
    /// Auto-reset; set by the flush task, and by the thread as it leaves its loop. Reset as the thread is switched on.
    std::unique_ptr<void, EventCloser> m_flushEvent;

    std::atomic<bool> m_running = false;
    std::atomic<bool> m_allowed = false;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_deviceLost = false;
    /// Stopped together with `m_stop`, renewed when that is cleared.
    std::stop_source m_stopSource;

    uint64_t m_framesBegun = 0;
    uint64_t m_framesCompleted = 0;

    std::array<ScopeSlot, 3> m_scopes;
    bool m_closingScopes = false;

    std::thread m_thread;
};

/// The process-wide queue, built on first use. No thread is started here.
DrawThreadQueue& GetDrawThreadQueue();

/// Does `work` in the draw thread's frame scope. Once the queue has stopped it is dropped, even when already posted.
template <class Work>
void PostFrameWork(Work work) {
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.Submit(DrawThreadScope::Frame, [&queue, work = std::move(work)] {
        if (!queue.IsStopped())
            work();
    });
}

}  // namespace Brivant::Graphics
