/*
 * Reports how much local and non-local video memory is in use, through a DirectDraw object that
 * the first query creates and later ones reuse until it is released. The caller's figures are
 * written only once both pools have answered.
 */
#include "device3d/video_memory.h"

#include <ddraw.h>

#include <utility>

#include "base/hresult.h"

namespace Brivant::Graphics {
namespace {

/// A plain pointer: should it still be set when the module unloads, it cannot be released under the loader lock.
IDirectDraw7* g_directDraw = nullptr;

// A failed creation leaves the pointer null, so the next call tries again.
IDirectDraw7* DirectDraw() {
    void* created = nullptr;
    if (!g_directDraw && Succeeded(DirectDrawCreateEx(nullptr, &created, IID_IDirectDraw7, nullptr)))
        g_directDraw = static_cast<IDirectDraw7*>(created);
    return g_directDraw;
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
    // The sums are in 64 bits: two pools of 3 GiB give 6 GiB without wrapping.
    found.used = found.localUsed + found.nonLocalUsed;
    found.total = found.localTotal + found.nonLocalTotal;
    figures = found;
    return true;
}

// The pointer is cleared before the release, so a second call does nothing and a later query
// creates a new object.
void CloseVideoMemoryQuery() {
    if (IDirectDraw7* directDraw = std::exchange(g_directDraw, nullptr))
        directDraw->Release();
}

}  // namespace Brivant::Graphics
