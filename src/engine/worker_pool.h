#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Brivant::Graphics::Engine {

/// The threads on which pipelines are compiled. They run while at least one resource table is in use.
class WorkerPool {
public:
    using Job = std::function<void()>;
    enum class Priority { Ordinary, Urgent };

    static constexpr uint32_t kThreadCount = 8;

    /// Counts a user in, and starts the threads for the first.
    void Start();
    /// Counts a user out. After the last it joins the threads and drops the jobs that have not begun.
    void Stop();
    bool IsRunning() const;

    /// Urgent jobs start before all ordinary ones; within a priority, jobs start in the order they were posted.
    void Post(Job job, Priority priority);

private:
    void Work();
    /// Waits for the next job; empty once the pool has stopped.
    Job TakeJob();

    /// Serialises `Start` and `Stop`, and guards the two members after it.
    std::mutex m_lifetimeMutex;
    uint32_t m_users = 0;
    std::vector<std::thread> m_threads;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_ordinaryJobs;
    std::deque<Job> m_urgentJobs;
    bool m_stopped = true;
};

WorkerPool& GetWorkerPool();

}  // namespace Brivant::Graphics::Engine
