#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "engine/d3d12/native.h"
#include "engine/ref_counted.h"

namespace Brivant::Graphics::Engine {

/// A native queue and the fence that its submissions signal, with the values 2, 3, 4 and so on.
class GICommandQueueD3D12 final : public GIRefCounted {
public:
    /// Each thread that waits for the fence has an event of its own.
    enum class Waiter { Driver, InFlightThread };

    /// Around `existing`, or around a new queue. The fence starts at `lastValue`. Null when the device refuses.
    static GIAutoPtrT<GICommandQueueD3D12> Create(ID3D12Device& device, D3D12_COMMAND_LIST_TYPE type,
                                                  ID3D12CommandQueue* existing = nullptr, uint64_t lastValue = 1);

    ID3D12CommandQueue* Native() const { return m_queue.Get(); }
    D3D12_COMMAND_LIST_TYPE Type() const { return m_type; }

    /// The driver's thread numbers the submissions, ahead of the thread that makes them.
    uint64_t NextValue() { return ++m_lastSignalledValue; }
    uint64_t LastSignalledValue() const { return m_lastSignalledValue; }

    /// The last submission that the in-flight thread has seen finish: whatever was retired at it may be used again.
    uint64_t LastCompletedValue() const { return m_lastCompletedValue; }
    void SetLastCompletedValue(uint64_t value) { m_lastCompletedValue = value; }

    /// Whether the GPU has reached `value`, without waiting.
    bool HasReached(uint64_t value) const;
    bool Signal(uint64_t value);
    /// True when the GPU has reached `value`, as the fence of a removed device has reached all; false at the time-out.
    bool Wait(uint64_t value, Waiter waiter, DWORD milliseconds = INFINITE);

private:
    struct EventCloser {
        void operator()(HANDLE event) const { CloseHandle(event); }
    };
    using Event = std::unique_ptr<void, EventCloser>;

    GICommandQueueD3D12(D3D12_COMMAND_LIST_TYPE type, uint64_t lastValue)
        : m_type(type), m_lastSignalledValue(lastValue) {}

    D3D12_COMMAND_LIST_TYPE m_type;
    ComPtr<ID3D12CommandQueue> m_queue;
    ComPtr<ID3D12Fence> m_fence;
    uint64_t m_lastSignalledValue;
    std::atomic<uint64_t> m_lastCompletedValue = 0;
    Event m_presentEvent;
    Event m_inFlightEvent;
};

/// A first-in, first-out queue that keeps its room when emptied, unlike std::deque, which frees and allocates blocks
/// as items stream through. The queues of reusable memory cycle in every frame, so that they must not allocate.
template <typename T>
class GIFifo {
public:
    /// Room for `count` items at once, however they stream through, so that the queue never grows while it holds no
    /// more. The items never spread over more than twice their number before they move to the front.
    void reserve(size_t count) { m_items.reserve(2 * count); }

    bool empty() const { return m_head == m_items.size(); }
    T& front() { return m_items[m_head]; }
    void push_back(T item) {
        // Once half the room lies before the first item, the items move to the front; the room stays.
        if (m_head != 0 && m_head >= m_items.size() / 2) {
            std::move(m_items.begin() + static_cast<std::ptrdiff_t>(m_head), m_items.end(), m_items.begin());
            m_items.resize(m_items.size() - m_head);
            m_head = 0;
        }
        m_items.push_back(std::move(item));
    }
    void pop_front() {
        m_items[m_head++] = T();
        if (empty()) {
            m_items.clear();
            m_head = 0;
        }
    }

private:
    std::vector<T> m_items;
    size_t m_head = 0;
};

/// Things that the GPU may still be reading, each until the submission that it was retired at has finished.
template <typename T>
class GIRetiredQueue {
public:
    void reserve(size_t count) { m_items.reserve(count); }
    void Retire(uint64_t fenceValue, T item) { m_items.push_back({fenceValue, std::move(item)}); }

    /// Hands over, oldest first, everything retired at or before `completedValue`.
    template <typename Receiver>
    void Reclaim(uint64_t completedValue, Receiver receive) {
        for (; !m_items.empty() && m_items.front().first <= completedValue; m_items.pop_front())
            receive(std::move(m_items.front().second));
    }

private:
    GIFifo<std::pair<uint64_t, T>> m_items;
};

}  // namespace Brivant::Graphics::Engine
