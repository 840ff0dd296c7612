#pragma once

#include <cstdint>

namespace Brivant::Graphics {

/// In bytes.
struct VideoMemoryFigures {
    uint64_t localUsed = 0;
    uint64_t localTotal = 0;
    uint64_t nonLocalUsed = 0;
    uint64_t nonLocalTotal = 0;
    uint64_t used = 0;  ///< Local and non-local together.
    uint64_t total = 0;
};

/// Asks DirectDraw, the one interface that answers without a device; it counts each kind of memory in 32 bits.
/// `selector` is the number of the status command that asks, 0 or 1. On failure the figures stay as they are.
bool QueryVideoMemory(VideoMemoryFigures& figures, uint32_t selector = 0);

/// Releases the DirectDraw object that the first query made and later ones share.
void CloseVideoMemoryQuery();

}  // namespace Brivant::Graphics
