/// Room for a primitive's points that stays off the heap for the common sizes.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace Brivant::Graphics {

/// Heap room for the values of primitives too long for an `InlineBuffer`'s own, kept from one primitive to the next:
/// a driver that draws long primitives again and again then takes nothing more from the heap. A primitive drawn while
/// another holds room (a host routine hands its pieces back to the driver) is given room of its own, which is kept too.
template <class T>
class SpillRoom {
public:
    /// `count` zero values, in room that was kept where there is any.
    std::vector<T> Take(size_t count) {
        std::vector<T> values;
        if (!m_kept.empty()) {
            values = std::move(m_kept.back());
            m_kept.pop_back();
        }
        values.assign(count, T{});
        return values;
    }

    /// Keeps the room of `values` for the next primitive; where keeping it would take memory that cannot be had, it
    /// is let go.
    void GiveBack(std::vector<T>&& values) noexcept {
        try {
            m_kept.push_back(std::move(values));
        } catch (...) {  // NOLINT(bugprone-empty-catch): the room is only a saving
        }
    }

private:
    std::vector<std::vector<T>> m_kept;
};

/// `count` values, held inline up to `kInlineCount` and on the heap beyond: in room of its own, or in room taken from a
/// `SpillRoom` and given back to it afterwards.
template <class T, size_t kInlineCount = 64>
class InlineBuffer {
public:
    explicit InlineBuffer(size_t count) : m_spill(count > kInlineCount ? count : 0), m_count(count) {}
    InlineBuffer(size_t count, SpillRoom<T>& room)
        : m_room(count > kInlineCount ? &room : nullptr),
          m_spill(m_room ? room.Take(count) : std::vector<T>{}),
          m_count(count) {}
    ~InlineBuffer() {
        if (m_room)
            m_room->GiveBack(std::move(m_spill));
    }
    InlineBuffer(const InlineBuffer&) = delete;
    InlineBuffer& operator=(const InlineBuffer&) = delete;

    std::span<T> Span() { return {Data(), m_count}; }
    T* Data() { return m_spill.empty() ? m_inline.data() : m_spill.data(); }
    const T* Data() const { return m_spill.empty() ? m_inline.data() : m_spill.data(); }
    size_t Size() const { return m_count; }

private:
    std::array<T, kInlineCount> m_inline{};
    SpillRoom<T>* m_room = nullptr;
    std::vector<T> m_spill;
    size_t m_count;
};

}  // namespace Brivant::Graphics
