#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace Brivant::Host {

/// Counts, while it lives, the heap allocations that one module's code makes on any thread, by redirecting the module's
/// imports of operator new and malloc. Only one counter may live at a time.
///
/// A memory resource that the module builds on the default one takes its memory inside the C++ library, out of reach
/// of those imports. `CountDefaultMemoryResource` brings such allocations into the count.
class AllocationCounter {
public:
    /// Makes the process's default memory resource count into the living counter. Call it before the module builds
    /// its memory resources, which keep the default of the moment; and only where no other code allocates from it.
    static void CountDefaultMemoryResource();

    /// Watches a DLL, or by default the program itself (for a test that links the module's code).
    /// Throws std::runtime_error when the module imports no allocator, since the count would then mean nothing.
    explicit AllocationCounter(HMODULE module = GetModuleHandleW(nullptr));
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    uint64_t Count() const;

private:
    struct Redirection {
        void** slot;
        void* original;
    };
    std::vector<Redirection> m_redirections;
};

}  // namespace Brivant::Host
