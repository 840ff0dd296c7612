#pragma once

#include <cstdint>

namespace Brivant::Graphics {

/// Names the thread with this Windows id for an attached debugger. Returns normally with or without one.
void SetThreadDebugName(uint32_t threadId, const char* name);

}  // namespace Brivant::Graphics
