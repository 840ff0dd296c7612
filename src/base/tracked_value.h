#pragma once

#include <utility>

namespace Brivant::Graphics {

/// A value that reaches the device only when it has changed: the one the device has, the one it should get next,
/// and whether the two differ. The comparison is exact, so a value that holds a NaN always counts as changed.
template <typename T>
class TrackedValue {
public:
    /// The value last committed.
    const T& Applied() const { return m_applied; }
    /// The value that the next commit applies.
    const T& Pending() const { return m_pending; }
    /// True for a new tracked value, whose first commit must reach the device whatever it holds.
    bool Changed() const { return m_changed; }

    /// Setting the applied value again takes back an earlier, uncommitted change.
    void Set(T value) {
        m_changed = !(value == m_applied);
        m_pending = std::move(value);
    }

    /// Applies the pending value if it differs.
    void Commit() {
        if (m_changed)
            m_applied = m_pending;
        m_changed = false;
    }

private:
    T m_applied{};
    T m_pending{};
    bool m_changed = true;
};

}  // namespace Brivant::Graphics
