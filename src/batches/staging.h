// System-memory copies of what a buffer set will upload. Writers only append; a draw takes what lies between the
// pending start and the write cursor, and the set then either fills on behind it or starts again from the beginning:
//
//   [0, pending start)             drawn
//   [pending start, write cursor)  pending
//   [write cursor, capacity)       room
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace Brivant::Graphics {

template <class T>
class FastBufferSys {
public:
    FastBufferSys() = default;
    explicit FastBufferSys(uint32_t capacity) { Allocate(capacity); }

    /// Replaces the storage by an empty one of `capacity` elements.
    void Allocate(uint32_t capacity) {
        m_storage = capacity ? std::make_unique_for_overwrite<T[]>(capacity) : nullptr;
        m_capacity = capacity;
        m_cursor = m_pendingStart = 0;
    }
    void Free() { Allocate(0); }

    uint32_t Capacity() const { return m_capacity; }
    /// Elements written since the storage was last emptied: the write cursor's offset.
    uint32_t Used() const { return m_cursor; }
    uint32_t PendingStart() const { return m_pendingStart; }
    uint32_t PendingCount() const { return m_cursor - m_pendingStart; }
    uint32_t Room() const { return m_capacity - m_cursor; }
    bool HasPending() const { return m_cursor != m_pendingStart; }

    /// The caller has measured the room. The span's checks catch a writer that has not.
    void Append(T value) { Storage()[m_cursor++] = value; }
    /// The next `count` elements, for the caller to fill, and the cursor past them: it moves once, where appending
    /// element by element stores it and reads it back after every element that might alias it. What the caller leaves
    /// unwritten keeps what it held.
    std::span<T> Reserve(uint32_t count) {
        const std::span<T> room = Storage().subspan(m_cursor, count);
        m_cursor += count;
        return room;
    }
    /// Leaves `count` elements as they are, for a later pass to fill.
    void Skip(uint32_t count) {
        (void)Storage().subspan(m_cursor, count);
        m_cursor += count;
    }
    std::span<const T> Pending() const { return Storage().subspan(m_pendingStart, PendingCount()); }
    std::span<const T> Written() const { return Storage().first(m_cursor); }

    /// What is pending has been drawn.
    void MarkDrawn() { m_pendingStart = m_cursor; }
    /// Starts again from the beginning.
    void Rewind() { m_cursor = m_pendingStart = 0; }

private:
    std::span<T> Storage() const { return {m_storage.get(), m_capacity}; }

    std::unique_ptr<T[]> m_storage;
    uint32_t m_capacity = 0;
    uint32_t m_cursor = 0;
    uint32_t m_pendingStart = 0;
};

}  // namespace Brivant::Graphics
