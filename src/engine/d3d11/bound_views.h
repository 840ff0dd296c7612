#pragma once

#include <d3d11.h>

#include <array>
#include <utility>

namespace Brivant::Graphics::Engine {

/// The views of the eight output slots as read from a context, which hands out a reference on each.
template <typename View>
class BoundViews {
public:
    static constexpr UINT kSlots = D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT;

    BoundViews() = default;
    BoundViews(const BoundViews&) = delete;
    BoundViews& operator=(const BoundViews&) = delete;
    ~BoundViews() { Clear(); }

    /// The array for the context to fill.
    View** Receive() {
        Clear();
        return m_views.data();
    }

    void Clear() {
        for (View*& slot : m_views) {
            if (View* view = std::exchange(slot, nullptr))
                view->Release();
        }
    }

    View* const* From(UINT slot) const { return m_views.data() + slot; }

    /// The lowest slot that holds a view; `kSlots` when none does.
    UINT FirstSlot() const {
        UINT slot = 0;
        while (slot < kSlots && !m_views[slot])
            ++slot;
        return slot;
    }

    /// One more than the highest slot that holds a view; 0 when none does.
    UINT EndSlot() const {
        UINT end = kSlots;
        while (end > 0 && !m_views[end - 1])
            --end;
        return end;
    }

private:
    std::array<View*, kSlots> m_views = {};
};

}  // namespace Brivant::Graphics::Engine
