#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

namespace Brivant::Host {

/// Counts, while it lives, the heap allocations that one module's code makes on any thread, by redirecting the module's
/// imports of operator new and malloc; and, through its imports of operator delete and free, the blocks and bytes that
/// the module holds beyond what it held when the counter began. Only one counter may live at a time.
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
    explicit AllocationCounter(HMODULE module = GetModuleHandleW(nullptr)) : AllocationCounter({&module, 1}) {}
    /// Watches several modules, which must take their allocators from one library: a block that one of them
    /// allocates and another frees then counts as it should.
    explicit AllocationCounter(std::span<const HMODULE> modules);
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    uint64_t Count() const;
    /// The module's blocks allocated less those it freed since the counter began, and their bytes as the C run time
    /// sized them. A block taken before and freed since counts against them, so compare two readings rather than read
    /// one: across work that ends where it began they stay where they were.
    int64_t LiveBlocks() const;
    int64_t LiveBytes() const;

private:
    struct Redirection {
        void** slot;
        void* original;
    };
    std::vector<Redirection> m_redirections;
};

}  // namespace Brivant::Host
