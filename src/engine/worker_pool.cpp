#include "engine/worker_pool.h"

#include <memory>
#include <utility>

namespace Brivant::Graphics::Engine {

void WorkerPool::Start() {
    const std::lock_guard lifetimeLock(m_lifetimeMutex);
    if (m_users == 0) {
        const std::lock_guard lock(m_mutex);
        m_stopped = false;
        while (m_threads.size() < kThreadCount)
            m_threads.emplace_back(&WorkerPool::Work, this);
    }
    ++m_users;
}

void WorkerPool::Stop() {
    const std::lock_guard lifetimeLock(m_lifetimeMutex);
    if (m_users == 0 || --m_users > 0)
        return;

    // Destroyed last and outside the lock: a job may hold the last reference to anything.
    std::deque<Job> droppedOrdinaryJobs;
    std::deque<Job> droppedUrgentJobs;
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        droppedOrdinaryJobs.swap(m_ordinaryJobs);
        droppedUrgentJobs.swap(m_urgentJobs);
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

bool WorkerPool::IsRunning() const {
    const std::lock_guard lock(m_mutex);
    return !m_stopped;
}

void WorkerPool::Post(Job job, Priority priority) {
    {
        const std::lock_guard lock(m_mutex);
        (priority == Priority::Urgent ? m_urgentJobs : m_ordinaryJobs).push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::Work() {
    while (const Job job = TakeJob())
        job();
}

WorkerPool::Job WorkerPool::TakeJob() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopped || !m_urgentJobs.empty() || !m_ordinaryJobs.empty(); });
    if (m_stopped)
        return nullptr;

    std::deque<Job>& jobs = m_urgentJobs.empty() ? m_ordinaryJobs : m_urgentJobs;
    Job job = std::move(jobs.front());
    jobs.pop_front();
    return job;
}

WorkerPool& GetWorkerPool() {
    // A host may exit without destroying its drivers. Threads cannot be joined under the loader lock, so a pool that is
    // still running then is left to the system.
    const auto destroyUnlessRunning = [](WorkerPool* pool) {
        if (!pool->IsRunning())
            delete pool;
    };
    static const std::unique_ptr<WorkerPool, decltype(destroyUnlessRunning)> pool(new WorkerPool);
    return *pool;
}

}  // namespace Brivant::Graphics::Engine
