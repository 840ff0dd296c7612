#include <qrn/object_model.h>

namespace QRN::Objects {
namespace {

AMemoryMonitor g_memoryMonitor;
uint64_t g_gpuMemoryLimit = kNoMemoryLimit;
MemoryThresholds g_thresholds;
bool g_errorDialogEnabled = false;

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

}  // namespace QRN::Objects
