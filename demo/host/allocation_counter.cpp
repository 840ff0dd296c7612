#include "host/allocation_counter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory_resource>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Brivant::Host {
namespace {

/// Every allocator and release takes one or two register-sized arguments, so one signature forwards each kind.
using Allocator = void*(uintptr_t, uintptr_t);
using Release = void(uintptr_t, uintptr_t);
using BlockSize = size_t(void*);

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
constexpr size_t kRealloc = 2;
/// From here on the forms whose blocks the C run time's block size does not measure.
constexpr size_t kFirstAlignedAllocator = 7;

/// free, and operator delete and delete[] in their plain, sized, non-throwing and aligned forms.
constexpr std::array<std::string_view, 11> kReleaseNames = {"free",
                                                            "_ZdlPv",
                                                            "_ZdlPvy",
                                                            "_ZdaPv",
                                                            "_ZdaPvy",
                                                            "_ZdlPvRKSt9nothrow_t",
                                                            "_ZdaPvRKSt9nothrow_t",
                                                            "_ZdlPvSt11align_val_t",
                                                            "_ZdlPvySt11align_val_t",
                                                            "_ZdaPvSt11align_val_t",
                                                            "_ZdaPvySt11align_val_t"};
constexpr size_t kFirstAlignedRelease = 7;

std::atomic<uint64_t> g_count;
std::atomic<int64_t> g_liveBlocks;
std::atomic<int64_t> g_liveBytes;
std::atomic<bool> g_counting;
std::array<Allocator*, kAllocatorNames.size()> g_originals;
std::array<Release*, kReleaseNames.size()> g_originalReleases;
/// The C run time's `_msize`, of the library that the module takes malloc from.
BlockSize* g_blockSize = nullptr;

int64_t SizeOf(void* block, bool aligned) {
    return block && !aligned && g_blockSize ? static_cast<int64_t>(g_blockSize(block)) : 0;
}

template <size_t Index>
void* CountAndAllocate(uintptr_t first, uintptr_t second) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    constexpr bool kAligned = Index >= kFirstAlignedAllocator;
    if constexpr (Index == kRealloc) {
        void* const old = reinterpret_cast<void*>(first);
        const int64_t oldBytes = SizeOf(old, false);
        void* const block = g_originals[Index](first, second);
        // realloc(nullptr, n) allocates, realloc(p, 0) frees, and a failure leaves the old block as it was.
        if (!old && block) {
            g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
        } else if (old && !block && second == 0) {
            g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
        } else if (!block) {
            return block;
        }
        g_liveBytes.fetch_add(SizeOf(block, false) - oldBytes, std::memory_order_relaxed);
        return block;
    } else {
        void* const block = g_originals[Index](first, second);
        if (block) {
            g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
            g_liveBytes.fetch_add(SizeOf(block, kAligned), std::memory_order_relaxed);
        }
        return block;
    }
}

template <size_t Index>
void CountAndRelease(uintptr_t first, uintptr_t second) {
    if (void* const block = reinterpret_cast<void*>(first)) {
        g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
        g_liveBytes.fetch_sub(SizeOf(block, Index >= kFirstAlignedRelease), std::memory_order_relaxed);
    }
    g_originalReleases[Index](first, second);
}

constexpr auto kCountingAllocators = []<size_t... Index>(std::index_sequence<Index...>) {
    return std::array{&CountAndAllocate<Index>...};
}(std::make_index_sequence<kAllocatorNames.size()>());

constexpr auto kCountingReleases = []<size_t... Index>(std::index_sequence<Index...>) {
    return std::array{&CountAndRelease<Index>...};
}(std::make_index_sequence<kReleaseNames.size()>());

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

AllocationCounter::AllocationCounter(std::span<const HMODULE> modules) {
    // Every slot is read before any is written, so that a block size is at hand before the first counted call.
    struct Found {
        void** slot;
        void* counting;
    };
    std::vector<Found> found;
    bool allocates = false;
    bool oneLibrary = true;
    // A slot keeps the first original seen; another module's must be the same function.
    const auto take = [&oneLibrary](auto& original, void* slot) {
        using Function = std::remove_reference_t<decltype(original)>;
        const auto function = reinterpret_cast<Function>(slot);
        oneLibrary = oneLibrary && (!original || original == function);
        original = function;
    };
    g_originals = {};
    g_originalReleases = {};
    for (const HMODULE module : modules) {
        const auto* headers = AtOffset<IMAGE_NT_HEADERS>(module, AtOffset<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
        const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
        for (const auto* library = AtOffset<IMAGE_IMPORT_DESCRIPTOR>(module, imports); library->Name; ++library) {
            const auto* import = AtOffset<IMAGE_THUNK_DATA>(module, library->OriginalFirstThunk);
            for (void** slot = AtOffset<void*>(module, library->FirstThunk); import->u1.AddressOfData;
                 ++import, ++slot) {
                if (IMAGE_SNAP_BY_ORDINAL(import->u1.Ordinal))
                    continue;
                const std::string_view name =
                    AtOffset<char>(module, import->u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name));
                for (size_t i = 0; i < kAllocatorNames.size(); ++i) {
                    if (name != kAllocatorNames[i])
                        continue;
                    take(g_originals[i], *slot);
                    allocates = true;
                    found.push_back({slot, reinterpret_cast<void*>(kCountingAllocators[i])});
                    if (name == "malloc")
                        g_blockSize = reinterpret_cast<BlockSize*>(reinterpret_cast<void*>(
                            GetProcAddress(GetModuleHandleA(AtOffset<char>(module, library->Name)), "_msize")));
                }
                for (size_t i = 0; i < kReleaseNames.size(); ++i) {
                    if (name != kReleaseNames[i])
                        continue;
                    take(g_originalReleases[i], *slot);
                    found.push_back({slot, reinterpret_cast<void*>(kCountingReleases[i])});
                }
            }
        }
    }
    if (!allocates)
        throw std::runtime_error("the module imports no allocator");
    if (!oneLibrary)
        throw std::runtime_error("the modules take their allocators from different libraries");
    g_count = 0;
    g_liveBlocks = 0;
    g_liveBytes = 0;
    for (const Found& each : found) {
        m_redirections.push_back({each.slot, *each.slot});
        WriteSlot(each.slot, each.counting);
    }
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

int64_t AllocationCounter::LiveBlocks() const {
    return g_liveBlocks;
}

int64_t AllocationCounter::LiveBytes() const {
    return g_liveBytes;
}

}  // namespace Brivant::Host
