/*
 * Works out how much memory retained content may take, from the size of the machine's memory and
 * from environment variables that can override the default shares.
 */
#include "retained/memory_budget.h"

#include <qrn/globals.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace Brivant::Graphics {
namespace {

constexpr float kDefaultMemoryShare = 0.3f;
constexpr float kDefaultFillingRate = 0.6f;

// The variable holds a whole percentage, so "45" gives 0.45; text that is no number gives 0.
float ReadFraction(const char* percentVariable, float fallback) {
    const char* text = std::getenv(percentVariable);
    return text ? static_cast<float>(std::atoi(text)) / 100 : fallback;
}

/// A size in MiB takes precedence over a share of what is available.
uint64_t ReadBudget(const char* mebibyteVariable, const char* percentVariable, uint64_t available) {
    // A value of 512 gives 512 << 20, or 536870912 bytes.
    if (const char* text = std::getenv(mebibyteVariable))
        return static_cast<uint64_t>(std::atoi(text)) << 20;
    const float bytes = ReadFraction(percentVariable, kDefaultMemoryShare) * static_cast<float>(available);
    // The clamp keeps the float within what uint64_t can hold; a negative percentage ends as 0.
    return static_cast<uint64_t>(std::clamp(bytes, 0.0f, 0x1p63f));
}

uint64_t TotalPhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace

// Both memory sizes must be read before the budgets that are shares of them.
RMMemoryBudget RMMemoryBudget::FromEnvironment() {
    RMMemoryBudget budget;
    budget.dedicatedGpuMemory = QRN::Brivant::QRNGlobals::queryDedicatedGPUMemory(0);
    budget.totalPhysicalMemory = TotalPhysicalMemory();
    budget.deviceBudget = ReadBudget("MAXRMDEVICEMEMORY", "MAXRMDEVICEMEMORYPERCENT", budget.dedicatedGpuMemory);
    budget.systemBudget = ReadBudget("MAXRMSYSTEMMEMORY", "MAXRMSYSTEMMEMORYPERCENT", budget.totalPhysicalMemory);
    budget.minBucketFillingRate = ReadFraction("MINRMBUCETFILLINGRATE", kDefaultFillingRate);
    return budget;
}

}  // namespace Brivant::Graphics
