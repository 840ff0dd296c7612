#include "device3d/global.h"

#include <windows.h>

#include <cstdio>

#include "base/module_instance.h"

namespace Brivant::Graphics {
namespace {

/// The image that this code is in, whether or not the entry callback has run.
HMODULE OwnModule() {
    static const char marker = 0;
    MEMORY_BASIC_INFORMATION region{};
    const bool found = VirtualQuery(&marker, &region, sizeof(region)) == sizeof(region);
    return found ? static_cast<HMODULE>(region.AllocationBase) : nullptr;
}

}  // namespace

VX_Global::VX_Global() {
    SetModuleInstance(OwnModule());
    ReadGpuAdoption();
    ReadMemoryLimits();
}

VX_Global::~VX_Global() {
    ShutdownRenderers();
    std::fflush(stdout);
    // Each invalidation takes its image out of the registry.
    while (!m_cachedImages.empty())
        (*m_cachedImages.begin())->invalidate_cached_data();
}

}  // namespace Brivant::Graphics
