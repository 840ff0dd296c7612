/// Room for a primitive's points that stays off the heap for the common sizes.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace Brivant::Graphics {

/// `count` values, held inline up to `kInlineCount` and on the heap beyond.
template <class T, size_t kInlineCount = 64>
class InlineBuffer {
public:
    explicit InlineBuffer(size_t count) : m_spill(count > kInlineCount ? count : 0), m_count(count) {}
    InlineBuffer(const InlineBuffer&) = delete;
    InlineBuffer& operator=(const InlineBuffer&) = delete;

    std::span<T> Span() { return {Data(), m_count}; }
    T* Data() { return m_spill.empty() ? m_inline.data() : m_spill.data(); }
    const T* Data() const { return m_spill.empty() ? m_inline.data() : m_spill.data(); }
    size_t Size() const { return m_count; }

private:
    std::array<T, kInlineCount> m_inline{};
    std::vector<T> m_spill;
    size_t m_count;
};

}  // namespace Brivant::Graphics
