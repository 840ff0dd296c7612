/// A convex outline as a triangle strip, which both devices' polygon actions draw.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace Brivant::Graphics {

/// The values of a convex outline in strip order: the first two, then alternately from the back and from the front.
template <class T>
class StripOrder {
public:
    StripOrder(const T* outline, size_t count) : m_spill(count > kInlineCount ? count : 0) {
        const std::span<T> strip = m_spill.empty() ? std::span<T>(m_inline) : std::span<T>(m_spill);
        strip[0] = outline[0];
        for (size_t i = 1; i < count; ++i)
            strip[i] = outline[i % 2 != 0 ? (i + 1) / 2 : count - i / 2];
    }

    const T* Data() const { return m_spill.empty() ? m_inline.data() : m_spill.data(); }

private:
    /// Polygons up to this size stay off the heap.
    static constexpr size_t kInlineCount = 64;

    std::array<T, kInlineCount> m_inline;
    std::vector<T> m_spill;
};

}  // namespace Brivant::Graphics
