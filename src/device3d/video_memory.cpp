#include "device3d/video_memory.h"

#include <ddraw.h>

#include "base/hresult.h"

namespace Brivant::Graphics {
namespace {

/// Made on first use and never released: that cannot be done safely while the module unloads.
IDirectDraw7* DirectDraw() {
    static IDirectDraw7* directDraw = nullptr;
    if (!directDraw && Failed(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr)))
        directDraw = nullptr;
    return directDraw;
}

bool QueryPool(IDirectDraw7& directDraw, DWORD pool, uint64_t& used, uint64_t& total) {
    DDSCAPS2 caps{};
    caps.dwCaps = pool;
    DWORD totalBytes = 0;
    DWORD freeBytes = 0;
    if (Failed(directDraw.GetAvailableVidMem(&caps, &totalBytes, &freeBytes)))
        return false;
    used = totalBytes - freeBytes;
    total = totalBytes;
    return true;
}

}  // namespace

bool QueryVideoMemory(VideoMemoryFigures& figures, uint32_t selector) {
    IDirectDraw7* directDraw = selector <= 1 ? DirectDraw() : nullptr;
    VideoMemoryFigures found;
    if (!directDraw || !QueryPool(*directDraw, DDSCAPS_LOCALVIDMEM, found.localUsed, found.localTotal) ||
        !QueryPool(*directDraw, DDSCAPS_NONLOCALVIDMEM, found.nonLocalUsed, found.nonLocalTotal))
        return false;
    found.used = found.localUsed + found.nonLocalUsed;
    found.total = found.localTotal + found.nonLocalTotal;
    figures = found;
    return true;
}

}  // namespace Brivant::Graphics
