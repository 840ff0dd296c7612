#include "base/draw_thread_queue.h"

#include <windows.h>

#include <system_error>

#include "base/thread_name.h"

namespace Brivant::Graphics {
namespace {

/// Room for as many tasks as a frame usually posts before the thread takes them: it grows only past that.
constexpr size_t kTypicalBatch = 1024;

/// A thread still exists at unload only when the host has left a driver alive, and then the queue must be left too.
/// At process exit the system has killed the thread inside its wait, and tearing down that condition variable never
/// returns; at FreeLibrary the thread cannot end while this one holds the loader lock.
void DestroyDrawThreadAtExit(DrawThreadQueue* queue) {
    if (!queue->HasThread())
        delete queue;
}

}  // namespace

void DrawThreadQueue::EventCloser::operator()(void* event) const {
    CloseHandle(event);
}

DrawThreadQueue::DrawThreadQueue() : m_flushEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!m_flushEvent)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    m_tasks.reserve(kTypicalBatch);
}

DrawThreadQueue::~DrawThreadQueue() {
    JoinDrawThread();
}

bool DrawThreadQueue::PostToDrawThread(Task task) {
    std::unique_lock lock(m_queueMutex);
    if (m_deviceLost) {
        lock.unlock();  // The task may post in its turn, or report the loss again.
        task();
        return false;
    }
    m_tasks.push_back(std::move(task));
    lock.unlock();
    m_workAvailable.notify_one();
    return true;
}

void DrawThreadQueue::FlushDrawThread() {
    // Seen from a task, everything posted before it has run already, and waiting would never end.
    if (!m_running || std::this_thread::get_id() == m_thread.get_id())
        return;
    if (PostToDrawThread([this] { SetEvent(m_flushEvent.get()); }))
        WaitForSingleObject(m_flushEvent.get(), INFINITE);
}

void DrawThreadQueue::SetDrawThreadEnabled(bool on) {
    if (!m_allowed)
        return;
    if (!on) {
        FlushDrawThread();
        m_running = false;
        return;
    }
    if (!m_running) {
        m_deviceLost = false;
        ResetEvent(m_flushEvent.get());
    }
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] {
            SetThreadDebugName(GetCurrentThreadId(), "Draw Thread");
            DrawThreadMain();
        });
    }
    m_running = true;  // Last, so that a thread that could not be created is never waited for.
}

void DrawThreadQueue::Rearm() {
    FlushDrawThread();
    if (m_stop)
        JoinDrawThread();  // A thread that has seen the stop flag is leaving and cannot be used again.
    m_stop = false;
    m_stopSource = {};
    m_deviceLost = false;
    m_running = false;
    m_closingScopes = false;

    const std::lock_guard lock(m_frameMutex);
    m_framesBegun = 0;
    m_framesCompleted = 0;
}

void DrawThreadQueue::StopDrawThread() {
    if (!m_running)
        return;
    JoinDrawThread();
    m_running = false;
}

void DrawThreadQueue::JoinDrawThread() {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_queueMutex);
        m_stop = true;
    }
    m_stopSource.request_stop();
    m_workAvailable.notify_one();
    m_thread.join();
}

void DrawThreadQueue::ShutDown() {
    FlushDrawThread();
    JoinDrawThread();
    m_running = false;
    m_stop = false;
    m_stopSource = {};
}

void DrawThreadQueue::SignalThreadStop() {
    {
        // Under the mutex, a task is either queued before the thread's last pass or run in place: none is stranded.
        const std::lock_guard lock(m_queueMutex);
        m_stop = true;
        m_deviceLost = true;
    }
    m_stopSource.request_stop();
    const std::lock_guard lock(m_frameMutex);
    m_frameCompleted.notify_one();
}

void DrawThreadQueue::DrawThreadMain() {
    // Two vectors that trade places keep their room, so that a steady stream of tasks allocates nothing.
    std::vector<Task> batch;
    batch.reserve(kTypicalBatch);
    for (bool lastPass = false; !lastPass;) {
        {
            std::unique_lock lock(m_queueMutex);
            m_workAvailable.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            lastPass = m_stop;  // Read before the batch, so that tasks taken together with the stop still run.
            batch.swap(m_tasks);
            // A batch that outgrew its vector leaves the posting side the smaller one, which would grow again in some
            // later frame that lags as far. It gets the same room now.
            if (m_tasks.capacity() < batch.capacity())
                m_tasks.reserve(batch.capacity());
        }
        // Each task dies before the next runs: what it captured is released by the time a later flush returns.
        for (Task& task : batch) {
            task();
            task = nullptr;
        }
        batch.clear();
    }
    // A flush posted once the last tasks were taken (from another thread, while a stop ends this one) finds its task
    // left behind; the event ends its wait all the same.
    SetEvent(m_flushEvent.get());
}

void DrawThreadQueue::EnterScope(DrawThreadScope scope) {
    if (m_closingScopes)
        return;
    CloseOtherScopes(scope);
    ++Slot(scope).entries;
}

void DrawThreadQueue::CloseOtherScopes(DrawThreadScope scope) {
    m_closingScopes = true;
    for (ScopeSlot& other : m_scopes) {
        if (&other != &Slot(scope) && other.entries != 0 && other.pending) {
            other.Reset();
            other.close();
        }
    }
    m_closingScopes = false;
}

void DrawThreadQueue::WaitForFrameLatency(uint64_t maxDelay) {
    Submit(DrawThreadScope::FrameLatency, [this] { CompleteFrame(); });

    // After a stop no frame completes any more, so there is nothing to wait for either.
    std::unique_lock lock(m_frameMutex);
    ++m_framesBegun;
    m_frameCompleted.wait(lock,
                          [&] { return m_stop || m_deviceLost || m_framesCompleted + maxDelay >= m_framesBegun; });
}

void DrawThreadQueue::CompleteFrame() {
    const std::lock_guard lock(m_frameMutex);
    ++m_framesCompleted;
    m_frameCompleted.notify_one();
}

DrawThreadQueue& GetDrawThreadQueue() {
    static const std::unique_ptr<DrawThreadQueue, decltype(&DestroyDrawThreadAtExit)> queue(new DrawThreadQueue,
                                                                                            DestroyDrawThreadAtExit);
    return *queue;
}

}  // namespace Brivant::Graphics
