#include <mutex>
#include <utility>

#include "fault_injection.h"

namespace QRN::Diagnostics {
namespace {

std::mutex g_mutex;
Faults g_faults;
std::function<void(const Event&)> g_listener;

}  // namespace

void SetFaults(const Faults& faults) {
    const std::lock_guard lock(g_mutex);
    g_faults = faults;
}

Faults PendingFaults() {
    const std::lock_guard lock(g_mutex);
    return g_faults;
}

void SetListener(std::function<void(const Event&)> listener) {
    const std::lock_guard lock(g_mutex);
    g_listener = std::move(listener);
}

bool TakeRefusal(uint32_t Faults::* count) {
    const std::lock_guard lock(g_mutex);
    if (g_faults.*count == 0)
        return false;
    --(g_faults.*count);
    return true;
}

bool IsSet(bool Faults::* fault) {
    const std::lock_guard lock(g_mutex);
    return g_faults.*fault;
}

void Report(const Event& event) {
    std::unique_lock lock(g_mutex);
    if (event.kind == EventKind::Present && g_faults.loseDeviceAtPresent)
        g_faults.deviceLost = true;
    const auto listener = g_listener;
    lock.unlock();
    if (listener)
        listener(event);
}

}  // namespace QRN::Diagnostics
