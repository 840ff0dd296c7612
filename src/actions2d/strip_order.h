/// A convex outline as a triangle strip, which both devices' polygon actions draw.
#pragma once

#include <cstddef>
#include <span>

#include "base/inline_buffer.h"

namespace Brivant::Graphics {

/// The values of a convex outline in strip order: the first two, then alternately from the back and from the front.
/// Outlines up to 64 values stay off the heap.
template <class T>
class StripOrder {
public:
    StripOrder(const T* outline, size_t count) : m_strip(count) {
        const std::span<T> strip = m_strip.Span();
        for (size_t i = 0; i < count; ++i)
            strip[i] = outline[i == 0 ? 0 : i % 2 != 0 ? (i + 1) / 2 : count - i / 2];
    }

    const T* Data() const { return m_strip.Data(); }

private:
    InlineBuffer<T> m_strip;
};

}  // namespace Brivant::Graphics
