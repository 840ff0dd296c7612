/*
 * Numbers the work sent to the GPU with fences and answers whether it has completed. Use stamps a
 * resource with the current fence and marks commands as pending; Submit signals that fence and
 * moves on to the next, so a stamp below the current fence belongs to submitted work.
 */
#include "backend.h"

#include <algorithm>

#include "fault_injection.h"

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
    return IsLost() || (fence < m_currentFence && HasCompleted(fence));
}

bool Backend::IsCompleteAsSeen(uint64_t fence) {
    if (!IsLost() && Diagnostics::IsSet(&Diagnostics::Faults::holdFenceCompletion) && fence > m_waitedFence)
        return false;
    return IsComplete(fence);
}

void Backend::Wait(uint64_t fence) {
    // An unsubmitted fence would never be signalled. With the current fence at 5, Wait(9) submits
    // and then waits for 5.
    if (fence >= m_currentFence)
        fence = Submit();
    // Only true removal ends the wait early: a device that is merely reported lost still runs what it was given.
    if (SUCCEEDED(RemovalReason()) && !HasCompleted(fence))
        BlockUntil(fence);
    m_waitedFence = std::max(m_waitedFence, fence);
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
