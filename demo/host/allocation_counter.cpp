#include "host/allocation_counter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory_resource>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Brivant::Host {
namespace {

/// Every allocator takes one or two register-sized arguments, so one signature forwards them all.
using Allocator = void*(uintptr_t, uintptr_t);

/// The C allocators, and operator new and new[] in their plain, non-throwing and aligned forms.
constexpr std::array<std::string_view, 9> kAllocatorNames = {"malloc",
                                                             "calloc",
                                                             "realloc",
                                                             "_Znwy",
                                                             "_Znay",
                                                             "_ZnwyRKSt9nothrow_t",
                                                             "_ZnayRKSt9nothrow_t",
                                                             "_ZnwySt11align_val_t",
                                                             "_ZnaySt11align_val_t"};

std::atomic<uint64_t> g_count;
std::atomic<bool> g_counting;
std::array<Allocator*, kAllocatorNames.size()> g_originals;

template <size_t Index>
void* CountAndAllocate(uintptr_t first, uintptr_t second) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    return g_originals[Index](first, second);
}

constexpr auto kCountingAllocators = []<size_t... Index>(std::index_sequence<Index...>) {
    return std::array{&CountAndAllocate<Index>...};
}(std::make_index_sequence<kAllocatorNames.size()>());

/// The default resource that was, plus a count of what is taken from it while a counter lives.
class CountingResource final : public std::pmr::memory_resource {
public:
    explicit CountingResource(std::pmr::memory_resource* upstream) : m_upstream(upstream) {}

private:
    void* do_allocate(size_t bytes, size_t alignment) override {
        if (g_counting.load(std::memory_order_relaxed))
            g_count.fetch_add(1, std::memory_order_relaxed);
        return m_upstream->allocate(bytes, alignment);
    }
    void do_deallocate(void* memory, size_t bytes, size_t alignment) override {
        m_upstream->deallocate(memory, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::pmr::memory_resource* m_upstream;
};

void WriteSlot(void** slot, void* function) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection);
    *slot = function;
    VirtualProtect(slot, sizeof(*slot), protection, &protection);
}

template <class T>
T* AtOffset(HMODULE module, uintptr_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(module) + offset);
}

}  // namespace

void AllocationCounter::CountDefaultMemoryResource() {
    // It stays the default for the rest of the process, so it is never destroyed.
    static auto* const resource = new CountingResource(std::pmr::get_default_resource());
    std::pmr::set_default_resource(resource);
}

AllocationCounter::AllocationCounter(HMODULE module) {
    const auto* headers = AtOffset<IMAGE_NT_HEADERS>(module, AtOffset<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (const auto* library = AtOffset<IMAGE_IMPORT_DESCRIPTOR>(module, imports); library->Name; ++library) {
        const auto* import = AtOffset<IMAGE_THUNK_DATA>(module, library->OriginalFirstThunk);
        for (void** slot = AtOffset<void*>(module, library->FirstThunk); import->u1.AddressOfData; ++import, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(import->u1.Ordinal))
                continue;
            const std::string_view name =
                AtOffset<char>(module, import->u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name));
            for (size_t i = 0; i < kAllocatorNames.size(); ++i) {
                if (name != kAllocatorNames[i])
                    continue;
                m_redirections.push_back({slot, *slot});
                g_originals[i] = reinterpret_cast<Allocator*>(*slot);
                WriteSlot(slot, reinterpret_cast<void*>(kCountingAllocators[i]));
            }
        }
    }
    if (m_redirections.empty())
        throw std::runtime_error("the module imports no allocator");
    g_count = 0;
    g_counting = true;
}

AllocationCounter::~AllocationCounter() {
    g_counting = false;
    for (const Redirection& redirection : m_redirections)
        WriteSlot(redirection.slot, redirection.original);
}

uint64_t AllocationCounter::Count() const {
    return g_count;
}

}  // namespace Brivant::Host
