/*
 * Keeps one listener for the frame-rate event behind a mutex; setting, testing and writing may
 * happen on different threads.
 */
#include <pal/perf_log.h>

#include <mutex>
#include <utility>

namespace Vornhelm::Brivant::PAL {
namespace {

std::mutex g_mutex;
VXDriverFPSListener g_listener;

// Copies the listener so that it runs without the lock and may itself replace the listener. A call
// already under way can outlast that replacement.
VXDriverFPSListener CurrentListener() {
    const std::lock_guard lock(g_mutex);
    return g_listener;
}

}  // namespace

void PerfLog_SetVXDriverFPSListener(VXDriverFPSListener listener) {
    const std::lock_guard lock(g_mutex);
    g_listener = std::move(listener);
}

bool PerfLog_IsVXDriverFPSEventEnabled() {
    const std::lock_guard lock(g_mutex);
    return static_cast<bool>(g_listener);
}

void PerfLog_WriteVXDriverFPSEvent(const wchar_t* framesPerSecond, const wchar_t* pageFileMiB) {
    if (const VXDriverFPSListener listener = CurrentListener())
        listener(framesPerSecond, pageFileMiB);
}

}  // namespace Vornhelm::Brivant::PAL
