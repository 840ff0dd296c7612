#pragma once

#include <mutex>
#include <vector>

#include "engine/d3d12/native.h"
#include "engine/ref_counted.h"

namespace Brivant::Graphics::Engine {

/// A run of descriptors; false when there was no heap to take it from.
struct GIDescriptorAllocation {
    D3D12_CPU_DESCRIPTOR_HANDLE first = {};
    uint32_t count = 0;
    uint32_t increment = 0;

    explicit operator bool() const { return first.ptr != 0; }
    D3D12_CPU_DESCRIPTOR_HANDLE operator[](uint32_t index) const { return {first.ptr + size_t{index} * increment}; }
};

/// The pages of one heap type and the runs in them that nobody holds. Counted, since the runs that resources hold can
/// be given back after the device, and with it the allocator, has ended; the pages live until the last run is back.
/// Resources die on any of three threads, so every change is locked.
class GIDescriptorFreeListD3D12 final : public GIRefCounted {
public:
    explicit GIDescriptorFreeListD3D12(uint32_t increment) : m_increment(increment) {}

    uint32_t Increment() const { return m_increment; }
    size_t PageCount() const;

    /// From the first free run that is long enough, in the order of the pages; empty when no run is.
    GIDescriptorAllocation Take(uint32_t count);
    /// Makes the whole of `heap` free and takes `count` from its start.
    GIDescriptorAllocation TakeFromNewPage(ComPtr<ID3D12DescriptorHeap> heap, uint32_t size, uint32_t count);
    /// Joins the run to the free runs beside it in its page.
    void GiveBack(const GIDescriptorAllocation& run);

private:
    struct Page {
        ComPtr<ID3D12DescriptorHeap> heap;
        size_t start = 0;
        uint32_t size = 0;
    };
    /// Free descriptors `offset` to `offset + count` of page `page`.
    struct FreeRun {
        size_t page = 0;
        uint32_t offset = 0;
        uint32_t count = 0;
    };

    size_t PageOf(size_t address) const;
    GIDescriptorAllocation Handles(const FreeRun& run, uint32_t count) const;

    const uint32_t m_increment;
    mutable std::mutex m_mutex;
    std::vector<Page> m_pages;
    /// Ordered by page and then by offset, with no two touching.
    std::vector<FreeRun> m_freeRuns;
};

/// A run that one or more resources hold, given back to its free list when the last of them lets go.
class GIDescriptorRunD3D12 final : public GIRefCounted {
public:
    GIDescriptorRunD3D12(GIDescriptorFreeListD3D12& list, const GIDescriptorAllocation& run)
        : m_list(&list), m_run(run) {}
    GIDescriptorRunD3D12(const GIDescriptorRunD3D12&) = delete;
    GIDescriptorRunD3D12& operator=(const GIDescriptorRunD3D12&) = delete;
    ~GIDescriptorRunD3D12() override { m_list->GiveBack(m_run); }

    D3D12_CPU_DESCRIPTOR_HANDLE First() const { return m_run.first; }
    uint32_t Count() const { return m_run.count; }
    D3D12_CPU_DESCRIPTOR_HANDLE operator[](uint32_t index) const { return m_run[index]; }

private:
    GIAutoPtrT<GIDescriptorFreeListD3D12> m_list;
    GIDescriptorAllocation m_run;
};

/// Null when there was no heap to take the run from.
using GIDescriptorsD3D12 = GIAutoPtrT<GIDescriptorRunD3D12>;

/// The handle of the first descriptor of `run`; 0 for none.
inline D3D12_CPU_DESCRIPTOR_HANDLE FirstOf(const GIDescriptorsD3D12& run) {
    return run ? run->First() : D3D12_CPU_DESCRIPTOR_HANDLE{};
}

/// Hands out the CPU-only descriptors in which resources keep their views. A run comes back when its last holder lets
/// go. Holders outlive every command that was queued with their views, and the device reads such a descriptor when
/// the command is recorded, so a run given back can be written again at once.
class GIDescriptorAllocatorD3D12 {
public:
    static constexpr uint32_t kDescriptorsPerPage = 256;

    GIDescriptorAllocatorD3D12(ID3D12Device& device, D3D12_DESCRIPTOR_HEAP_TYPE type);

    /// From the first page with room. A request larger than a page raises the size of all later pages.
    GIDescriptorsD3D12 Allocate(uint32_t count = 1);

    size_t PageCount() const { return m_freeList->PageCount(); }

private:
    ID3D12Device& m_device;
    D3D12_DESCRIPTOR_HEAP_TYPE m_type;
    uint32_t m_descriptorsPerPage = kDescriptorsPerPage;
    GIAutoPtrT<GIDescriptorFreeListD3D12> m_freeList;
};

}  // namespace Brivant::Graphics::Engine
