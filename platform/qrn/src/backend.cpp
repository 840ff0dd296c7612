#include "backend.h"

#include "fault_injection.h"

#include <algorithm>

namespace QRN::Devices {

bool Backend::IsWithdrawn() const {
    return m_shutDown || Diagnostics::IsSet(&Diagnostics::Faults::deviceLost);
}

uint64_t Backend::Submit() {
    SubmitAndSignal(m_currentFence);
    m_hasPendingCommands = false;
    return m_currentFence++;
}

void Backend::SubmitPending() {
    if (m_hasPendingCommands)
        Submit();
}

bool Backend::IsComplete(uint64_t fence) {
    if (Diagnostics::IsSet(&Diagnostics::Faults::holdFenceCompletion) && fence > m_waitedFence && !IsLost())
        return false;
    return IsLost() || (fence < m_currentFence && HasCompleted(fence));
}

void Backend::Wait(uint64_t fence) {
    if (fence >= m_currentFence)
        fence = Submit();
    m_waitedFence = std::max(m_waitedFence, fence);
    // Only true removal ends the wait early: a device that is merely reported lost still runs what it was given.
    if (SUCCEEDED(RemovalReason()) && !HasCompleted(fence))
        BlockUntil(fence);
}

void Backend::Use(NativeTarget& target) {
    target.lastUse = m_currentFence;
    m_hasPendingCommands = true;
}

void Backend::Use(NativeBuffer& buffer) {
    buffer.lastUse = m_currentFence;
    m_hasPendingCommands = true;
}

}  // namespace QRN::Devices
