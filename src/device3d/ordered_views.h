// The views of one window that hold depths of the draw order.
//
// The draw-order depths are one run for the whole window: each ordered primitive takes a depth a step nearer than the
// one before, whatever its view, and the run starts again from the far end where the background clears a view, where
// the depths are used up, and where a 3D surface, a merge of the incremental layer or the host's draw-order byte ends
// the order. A view cleared at that point is fine. Another view that drew ordered primitives in an earlier run still
// holds their depths, all nearer than those the new run starts with: what it draws next would lie under what it drew
// before, and so would what another view draws over it. So each view that draws in order is noted with its run, and
// at its first primitive of a run a view over which an earlier run's depths may lie has its part cleared; that the
// primitives drawn there before are then no longer in front of anything is what the order means, since what comes
// later lies over them.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Brivant::Graphics {

/// The views, by window rectangle, that have drawn in draw order since their depth was last cleared.
class OrderedViews {
public:
    /// The run of depths that the next ordered primitive draws in.
    uint32_t Run() const { return m_run; }
    /// The depths start again from the far end.
    void StartRun() { ++m_run; }

    /// Whether the depth within the view `window` may hold depths of an earlier run, before the view's first primitive
    /// of this run: the view, or one that overlaps it, drew in an earlier run and has not been cleared since. The
    /// view's part is then cleared before it draws, so that what it draws lies over what was drawn there before.
    bool HoldsEarlierRun(const ZT_Int_Rectangle& window) {
        if (const View* const view = Find(window); view && view->run == m_run)
            return false;
        return std::ranges::any_of(
            m_views, [&](const View& other) { return other.run != m_run && Overlap(other.window, window); });
    }
    /// Notes that a primitive of the view `window` draws in the current run.
    void Enter(const ZT_Int_Rectangle& window) {
        if (View* const view = Find(window)) {
            view->run = m_run;
            return;
        }
        if (m_views.size() == kMostViews)
            ForgetOldest();
        m_views.push_back({window, m_run});
        m_last = m_views.size() - 1;
    }

    /// The depth within `window` has been cleared: the views that lie in it hold no depths any more.
    void Cleared(const ZT_Int_Rectangle& window) {
        std::erase_if(m_views, [&](const View& view) { return Within(view.window, window); });
        m_last = m_views.size();
    }
    /// The whole depth target has been cleared.
    void ClearedAll() {
        m_views.clear();
        m_last = 0;
    }

private:
    /// A window holds a handful of views. Beyond this many, views left behind by earlier pictures are forgotten.
    static constexpr size_t kMostViews = 16;

    struct View {
        ZT_Int_Rectangle window;
        uint32_t run = 0;
    };

    static bool Overlap(const ZT_Int_Rectangle& a, const ZT_Int_Rectangle& b) {
        return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
    }
    static bool Within(const ZT_Int_Rectangle& inner, const ZT_Int_Rectangle& outer) {
        return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
               inner.top <= outer.top;
    }
    /// The view of `window`, or null; a run of primitives mostly stays in one view, which is looked at first.
    View* Find(const ZT_Int_Rectangle& window) {
        if (m_last < m_views.size() && m_views[m_last].window == window)
            return &m_views[m_last];
        const auto found = std::ranges::find(m_views, window, &View::window);
        if (found == m_views.end())
            return nullptr;
        m_last = size_t(found - m_views.begin());
        return &*found;
    }
    /// The view that drew longest ago, counting runs back from the current one.
    void ForgetOldest() {
        const auto oldest =
            std::ranges::max_element(m_views, {}, [this](const View& view) { return uint32_t(m_run - view.run); });
        m_views.erase(oldest);
    }

    std::vector<View> m_views;
    size_t m_last = 0;  ///< The view found last.
    uint32_t m_run = 0;
};

}  // namespace Brivant::Graphics
