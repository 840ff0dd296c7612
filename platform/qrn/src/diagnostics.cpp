/*
 * Holds the process-wide faults, event listener and draw log behind one mutex, and two running
 * totals in atomics. Other code asks for faults as it works; some are only read, others are used
 * up by the asking. Report both passes events to the listener and, at a present, turns the faults
 * meant for that moment into effect, after which TakeRemovalAtPresent collects the removal.
 */
#include <atomic>
#include <format>
#include <mutex>
#include <utility>

#include "fault_injection.h"

namespace QRN::Diagnostics {
namespace {

std::mutex g_mutex;
Faults g_faults;
std::function<void(const Event&)> g_listener;
bool g_logging = false;
// Raised by Report and cleared by the first TakeRemovalAtPresent after it.
bool g_removedAtPresent = false;
std::vector<LogRecord> g_log;
std::atomic<uint64_t> g_texturesMade = 0;
std::atomic<uint64_t> g_texelsSent = 0;

// Matches single values only, so a combination such as 6 is named unknown.
const char* PrimitiveName(uint32_t kind) {
    switch (kind) {
        case 1: return "points";
        case 2: return "lines";
        case 4: return "triangles";
        case 8: return "lines-adjacency";
        default: return "unknown";
    }
}

}  // namespace

void SetFaults(const Faults& faults) {
    const std::lock_guard lock(g_mutex);
    g_faults = faults;
}

// Gives a copy, which does not follow later changes.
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
    // Test and decrement share one lock, so a count of 2 refuses exactly two calls, even from
    // several threads, and never wraps below 0.
    if (g_faults.*count == 0)
        return false;
    --(g_faults.*count);
    return true;
}

void CountTextureMade() {
    // Relaxed order is enough, as the total guards no other data.
    g_texturesMade.fetch_add(1, std::memory_order_relaxed);
}

uint64_t TexturesMade() {
    return g_texturesMade.load(std::memory_order_relaxed);
}

void CountTexelsSent(uint64_t texels) {
    g_texelsSent.fetch_add(texels, std::memory_order_relaxed);
}

uint64_t TexelsSent() {
    return g_texelsSent.load(std::memory_order_relaxed);
}

bool IsSet(bool Faults::* fault) {
    const std::lock_guard lock(g_mutex);
    return g_faults.*fault;
}

uint32_t LimitOf(uint32_t Faults::* limit) {
    const std::lock_guard lock(g_mutex);
    return g_faults.*limit;
}

void* SubstituteNativeDevice() {
    const std::lock_guard lock(g_mutex);
    return g_faults.nativeDevice;
}

bool TakeRemovalAtPresent() {
    const std::lock_guard lock(g_mutex);
    // Reads and clears in one step, so one removal is reported to one present only.
    return std::exchange(g_removedAtPresent, false);
}

bool IsListening() {
    const std::lock_guard lock(g_mutex);
    return bool(g_listener);
}

void Report(const Event& event) {
    std::unique_lock lock(g_mutex);
    // This fault stays set and marks the device lost again at each present, whereas the one below
    // is used up: the exchange moves its pointer into nativeDevice and leaves null.
    if (event.kind == EventKind::Present && g_faults.loseDeviceAtPresent)
        g_faults.deviceLost = true;
    if (event.kind == EventKind::Present && g_faults.nativeDeviceRemovedAtPresent) {
        g_faults.nativeDevice = std::exchange(g_faults.nativeDeviceRemovedAtPresent, nullptr);
        g_removedAtPresent = true;
    }
    // The listener is copied and called after the unlock, because it may call functions here that
    // take this mutex, which is not recursive. A listener that is replaced meanwhile can therefore
    // still get this event.
    const auto listener = g_listener;
    lock.unlock();
    if (listener)
        listener(event);
}

}  // namespace QRN::Diagnostics

namespace QRN::Diagnostics {

void LogDraws(bool enabled) {
    const std::lock_guard lock(g_mutex);
    g_logging = enabled;
    // Cleared when logging is switched off as well as on, so the log must be fetched before
    // switching it off.
    g_log.clear();
}

std::vector<LogRecord> DrawLog() {
    const std::lock_guard lock(g_mutex);
    return g_log;
}

void Log(const LogRecord& record) {
    const std::lock_guard lock(g_mutex);
    if (g_logging)
        g_log.push_back(record);
}

// Primitive kind 4, indexed, start 0, count 6 and 2 instances give "draw triangles indexed start 0
// count 6 instances 2". With 0 instances that last part is left out.
std::string Describe(const LogRecord& record) {
    switch (record.kind) {
        case LogKind::Draw:
            return std::format("draw {}{} start {} count {}{}", PrimitiveName(record.primitiveKind),
                               record.indexed ? " indexed" : "", record.start, record.count,
                               record.instances ? std::format(" instances {}", record.instances) : "");
        case LogKind::Map:
            return std::format("map buffer {} type {} offset {} count {}", record.buffer, record.mapType, record.start,
                               record.count);
        case LogKind::Write:
            return std::format("write buffer {} offset {} count {}", record.buffer, record.start, record.count);
    }
    // Reached only by a kind that is none of the three above.
    return {};
}

}  // namespace QRN::Diagnostics
