// Memory that faults at every access, handed out in place of a mapped range: what the CPU meets when the memory
// behind a map goes away during a copy, as it can on a device that is lost.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

namespace QRN::Devices {

struct NoAccessRelease {
    void operator()(std::byte* pages) const { VirtualFree(pages, 0, MEM_RELEASE); }
};
using NoAccessPages = std::unique_ptr<std::byte, NoAccessRelease>;

/// Committed pages for at least `bytes`, none of them readable or writable; null on failure.
inline NoAccessPages MakeNoAccessPages(std::size_t bytes) {
    void* pages = VirtualAlloc(nullptr, bytes ? bytes : 1, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    return NoAccessPages(static_cast<std::byte*>(pages));
}

}  // namespace QRN::Devices
