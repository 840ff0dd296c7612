#pragma once

#include <cstdint>

namespace Brivant::Graphics {

/// How much memory the retained content of all drivers together may take. Sizes are in bytes.
struct RMMemoryBudget {
    uint64_t dedicatedGpuMemory = 0;
    uint64_t totalPhysicalMemory = 0;
    uint64_t deviceBudget = 0;
    uint64_t systemBudget = 0;
    float minBucketFillingRate = 0;  ///< A fraction.
    uint64_t frameCounter = 0;       ///< Stamps content with the frame that last used it.

    /// The machine's memory, and the limits that the environment sets on it.
    static RMMemoryBudget FromEnvironment();
};

}  // namespace Brivant::Graphics
