/*
 * Holds the process-wide settings of the object model in file-local globals, reached through
 * paired getters and setters of one name. The release count is the one atomic among them; the
 * limit, the thresholds and the dialog flag are plain variables, so threads that set and read them
 * at the same time need their own ordering.
 */
#include <qrn/object_model.h>

namespace QRN::Objects {
namespace {

AMemoryMonitor g_memoryMonitor;
uint64_t g_gpuMemoryLimit = kNoMemoryLimit;
MemoryThresholds g_thresholds;
bool g_errorDialogEnabled = false;
std::atomic<uint64_t> g_releaseCount{0};

}  // namespace

AMemoryMonitor& ObjModel::MemoryMonitor() {
    return g_memoryMonitor;
}

uint64_t ObjModel::GPUMemoryLimit() {
    return g_gpuMemoryLimit;
}

void ObjModel::GPUMemoryLimit(uint64_t bytes) {
    g_gpuMemoryLimit = bytes;
}

MemoryThresholds ObjModel::Thresholds() {
    return g_thresholds;
}

void ObjModel::Thresholds(const MemoryThresholds& thresholds) {
    g_thresholds = thresholds;
}

bool ObjModel::ErrorDialogEnabled() {
    return g_errorDialogEnabled;
}

void ObjModel::ErrorDialogEnabled(bool enabled) {
    g_errorDialogEnabled = enabled;
}

uint64_t ObjModel::ReleaseCount() {
    return g_releaseCount.load(std::memory_order_acquire);
}

void ObjModel::CountRelease() {
    // Pairs with the acquire load in ReleaseCount: a thread that sees the new count also sees what
    // was written before it.
    g_releaseCount.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace QRN::Objects
