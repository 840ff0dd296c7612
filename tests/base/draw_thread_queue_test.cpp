#include "base/draw_thread_queue.h"

#include "host/allocation_counter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <memory>
#include <numeric>
#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;
using enum DrawThreadScope;

class DrawThreadQueueTest : public ::testing::Test {
protected:
    void Start() {
        m_queue.SetAllowed(true);
        m_queue.Rearm();
        m_queue.SetDrawThreadEnabled(true);
    }

    /// The thread on which submitted work runs; no thread when the work is dropped.
    std::thread::id WorkThread() {
        std::thread::id id;
        m_queue.Submit(Frame, [&] { id = std::this_thread::get_id(); });
        m_queue.FlushDrawThread();
        return id;
    }

    /// Submits enough slow tasks that the thread is certain to be behind when this returns.
    void SubmitBacklog() {
        m_done = 0;
        for (int i = 0; i < kBacklog; ++i) {
            m_queue.Submit(Frame, [this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++m_done;
            });
        }
    }

    static constexpr int kBacklog = 10;
    const std::thread::id m_host = std::this_thread::get_id();
    std::atomic<int> m_done = 0;
    DrawThreadQueue m_queue;
};

TEST_F(DrawThreadQueueTest, RunsTasksInOrderInPlaceAndOnTheThread) {
    std::vector<int> expected(20000);
    std::iota(expected.begin(), expected.end(), 0);
    for (const bool threaded : {false, true}) {
        if (threaded)
            Start();
        std::vector<int> order;
        for (const int i : expected)
            m_queue.Submit(Frame, [&order, i] { order.push_back(i); });
        m_queue.FlushDrawThread();
        EXPECT_EQ(order, expected);
        EXPECT_EQ(WorkThread() != m_host, threaded);
    }
}

TEST_F(DrawThreadQueueTest, StartsOnlyWhenAllowedAndKeepsItsOneThread) {
    m_queue.SetDrawThreadEnabled(true);
    EXPECT_EQ(WorkThread(), m_host);

    Start();
    const std::thread::id worker = WorkThread();
    m_queue.SetDrawThreadEnabled(false);
    EXPECT_EQ(WorkThread(), m_host);
    m_queue.SetDrawThreadEnabled(true);
    EXPECT_EQ(WorkThread(), worker);
}

TEST_F(DrawThreadQueueTest, EveryWayOfLeavingTheThreadRunsTheBacklogFirst) {
    const std::function<void()> ways[] = {
        [&] { m_queue.FlushDrawThread(); }, [&] { m_queue.SetDrawThreadEnabled(false); },
        [&] { m_queue.Rearm(); },           [&] { m_queue.StopDrawThread(); },
        [&] { m_queue.ShutDown(); },
    };
    for (const auto& leave : ways) {
        Start();
        SubmitBacklog();
        leave();
        EXPECT_EQ(m_done, kBacklog) << "way " << &leave - ways;
    }
    EXPECT_FALSE(m_queue.HasThread());
    EXPECT_EQ(WorkThread(), m_host) << "after a shutdown work is done in place";
}

TEST_F(DrawThreadQueueTest, AStopAlwaysReturnsAndDropsWorkUntilRearmed) {
    for (int i = 0; i < 300; ++i) {  // Stops the thread at every point of its start-up and its wait.
        Start();
        m_queue.StopDrawThread();
    }
    EXPECT_EQ(WorkThread(), std::thread::id());
    m_queue.WaitForFrameLatency(0);
    m_queue.Rearm();
    EXPECT_EQ(WorkThread(), m_host);
}

// A stop ends the thread before it marks the queue off. A flush asked for from another thread in between finds the
// queue running and posts its task, which no thread will take: the thread sets the flush event as it leaves its loop,
// so that the flush still returns.
TEST_F(DrawThreadQueueTest, AFlushBetweenTheThreadsEndAndTheStopsMarkingReturns) {
    Start();
    SubmitBacklog();
    m_queue.JoinDrawThread();
    ASSERT_EQ(m_done, kBacklog);
    ASSERT_TRUE(m_queue.IsRunning());

    std::promise<void> flushed;
    std::thread flusher([&] {
        m_queue.FlushDrawThread();
        flushed.set_value();
    });
    // A watchdog, not a measure: the flush returns at once or never.
    const bool returned = flushed.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the flush waits for a thread that has left";
    if (!returned)
        m_queue.SetDrawThreadEnabled(true);  // A new thread runs the flush's task, and the flusher ends.
    flusher.join();
    m_queue.StopDrawThread();
    EXPECT_FALSE(m_queue.IsRunning());
}

TEST_F(DrawThreadQueueTest, ALostDeviceEndsEveryWaitAndANewDeviceGetsANewThread) {
    Start();
    std::promise<void> release;
    m_queue.PostToDrawThread([&] {
        m_queue.SignalThreadStop();
        release.get_future().wait();
    });
    m_queue.WaitForFrameLatency(0);  // Ends although the thread is stuck before the frame's completion.
    m_queue.FlushDrawThread();

    bool nestedPostRan = false;
    EXPECT_FALSE(m_queue.PostToDrawThread([&] { m_queue.PostToDrawThread([&] { nestedPostRan = true; }); }));
    EXPECT_TRUE(nestedPostRan);

    release.set_value();
    Start();
    EXPECT_FALSE(m_queue.IsDeviceLost());
    SubmitBacklog();
    m_queue.FlushDrawThread();
    EXPECT_EQ(m_done, kBacklog);
}

TEST_F(DrawThreadQueueTest, TheHostRunsAheadByTheAllowedFramesOnly) {
    Start();
    std::promise<void> release;
    m_queue.PostToDrawThread([&] { release.get_future().wait(); });
    SubmitBacklog();
    m_queue.WaitForFrameLatency(1);
    EXPECT_EQ(m_done, 0);

    release.set_value();
    m_queue.WaitForFrameLatency(1);
    EXPECT_EQ(m_done, kBacklog);
    m_queue.FlushDrawThread();
}

TEST_F(DrawThreadQueueTest, EnteringAScopeClosesTheOtherPendingOnes) {
    std::vector<DrawThreadScope> closed;
    for (const DrawThreadScope scope : {FrameLatency, Transfer, Frame}) {
        m_queue.SetScopeClosing(scope, [&, scope] {
            closed.push_back(scope);
            m_queue.EnterScope(scope);  // Closing functions post work; that must not count or close again.
        });
    }
    m_queue.EnterScope(Transfer);
    m_queue.EnterScope(FrameLatency);
    EXPECT_EQ(m_queue.GetEntryCount(Transfer), 1u) << "entered but not pending: left alone";

    m_queue.MarkPending(Transfer);
    m_queue.MarkPending(FrameLatency);
    m_queue.MarkPending(Frame);
    m_queue.EnterScope(Frame);
    EXPECT_THAT(closed, ElementsAre(FrameLatency, Transfer));
    EXPECT_EQ(m_queue.GetEntryCount(Transfer), 0u);
    EXPECT_FALSE(m_queue.IsPending(Transfer));
    EXPECT_EQ(m_queue.GetEntryCount(Frame), 1u);
    EXPECT_TRUE(m_queue.IsPending(Frame));
}

TEST_F(DrawThreadQueueTest, PostedClosuresThatHoldReferencesRunInOrderAndAllocateNothingOnceWarm) {
    Start();
    // Larger than a task holds by itself, and not copyable as bytes: a task alone would take it to the heap.
    struct Payload {
        std::shared_ptr<int> held;
        std::array<int, 8> values;
    };
    const auto held = std::make_shared<int>(0);
    std::vector<int> order;
    order.reserve(3 * kBacklog);
    const auto post = [&](int first) {
        for (int i = first; i < first + kBacklog; ++i)
            m_queue.Submit(Frame, [&order, payload = Payload{held, {i}}] { order.push_back(payload.values[0]); });
        m_queue.FlushDrawThread();
    };
    post(0);
    post(kBacklog);  // Both task lists have now been used and the pool has blocks of this size.

    const Host::AllocationCounter allocations;
    post(2 * kBacklog);
    EXPECT_EQ(allocations.Count(), 0u);

    std::vector<int> expected(3 * kBacklog);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(held.use_count(), 1) << "each closure is destroyed once it has run";
}

TEST_F(DrawThreadQueueTest, TasksQueuedWhileTheThreadLagsAsFarAsOnceBeforeAllocateNothing) {
    Start();
    // Well past the room that the queue starts with, so that the tasks' vector grows the first time.
    constexpr int kLaggedTasks = 5000;
    std::atomic<int> done = 0;
    const auto runOne = [&] {
        const int before = done;
        m_queue.Submit(Frame, [&done] { ++done; });
        while (done == before)
            std::this_thread::yield();
    };
    // The thread is held in one task while the host queues many behind it.
    const auto lagOnce = [&] {
        std::atomic<bool> started = false, released = false;
        m_queue.Submit(Frame, [&started, &released] {
            started = true;
            while (!released)
                std::this_thread::yield();
        });
        while (!started)
            std::this_thread::yield();
        done = 0;
        for (int i = 0; i < kLaggedTasks; ++i)
            m_queue.Submit(Frame, [&done] { ++done; });
        released = true;
        while (done != kLaggedTasks)
            std::this_thread::yield();
    };
    lagOnce();
    // One task taken alone lets the two vectors that trade places swap sides, so that the next lag is queued in the
    // one that did not grow.
    runOne();

    const Host::AllocationCounter allocations;
    lagOnce();
    EXPECT_EQ(allocations.Count(), 0u);
}

// The allocation counts are only as good as this: the queue's pool is made before any counter, and takes its memory
// inside the C++ library.
TEST(PostedWork, WhatAPoolMadeBeforeTheCounterTakesIsCounted) {
    PostedWorkPool pool;
    const Host::AllocationCounter allocations;
    pool.Finish(pool.Make([] {}), true);
    EXPECT_GT(allocations.Count(), 0u) << "the pool's first block comes from a new chunk";
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
