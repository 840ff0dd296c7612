/*
 * Keeps process-wide figures about the GPU and the device's name for others to query. The memory
 * sizes are atomics, while the name and the reference count share a mutex. The count is
 * bookkeeping alone: reaching 0 releases nothing.
 */
#include <qrn/globals.h>

#include <atomic>
#include <mutex>

namespace QRN::Brivant {
namespace {

std::atomic<uint64_t> g_dedicatedMemory{QRNGlobals::kDefaultDedicatedGPUMemory};
std::atomic<uint64_t> g_sharedMemory{QRNGlobals::kDefaultSharedSystemMemory};

std::mutex g_mutex;
uint32_t g_references = 0;
Objects::KString g_deviceName;

}  // namespace

void QRNGlobals::instance() {
    const std::lock_guard lock(g_mutex);
    ++g_references;
}

void QRNGlobals::delRef() {
    const std::lock_guard lock(g_mutex);
    // Without this test an extra delRef at 0 would wrap the unsigned count to 4294967295.
    if (g_references > 0)
        --g_references;
}

uint32_t QRNGlobals::refCount() {
    const std::lock_guard lock(g_mutex);
    return g_references;
}

uint64_t QRNGlobals::queryDedicatedGPUMemory(uint32_t /*adapter*/) {
    return g_dedicatedMemory;
}

uint64_t QRNGlobals::querySharedSystemMemory(uint32_t /*adapter*/) {
    return g_sharedMemory;
}

void QRNGlobals::setGPUMemory(uint64_t dedicated, uint64_t shared) {
    // Zero restores the default. The two sizes are stored one after the other, so a reader in
    // between can see one new and one old.
    g_dedicatedMemory = dedicated != 0 ? dedicated : kDefaultDedicatedGPUMemory;
    g_sharedMemory = shared != 0 ? shared : kDefaultSharedSystemMemory;
}

void QRNGlobals::setDeviceName(const wchar_t* name) {
    const std::lock_guard lock(g_mutex);
    g_deviceName = name ? name : L"";
}

Objects::KString QRNGlobals::deviceName() {
    const std::lock_guard lock(g_mutex);
    return g_deviceName;
}

void QRNGlobals::notifyQRNDeviceDispose() {
    setDeviceName(nullptr);
}

}  // namespace QRN::Brivant
