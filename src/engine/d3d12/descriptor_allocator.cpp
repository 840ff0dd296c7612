/*
 * Cuts runs of CPU descriptors out of heaps, here called pages. `Allocate` asks the free list for
 * the first run that is long enough and creates a page only when there is none. The run travels in
 * a counted object whose destructor calls `GiveBack`, which merges it with its free neighbours.
 * Pages are added but not removed, so the page index in a free run stays valid.
 */
#include "engine/d3d12/descriptor_allocator.h"

#include <algorithm>

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {

size_t GIDescriptorFreeListD3D12::PageCount() const {
    const std::scoped_lock lock(m_mutex);
    return m_pages.size();
}

// Reads `m_pages`, so the caller must hold the lock. With a page at 1000 and an increment of 32,
// offset 3 gives 1096.
GIDescriptorAllocation GIDescriptorFreeListD3D12::Handles(const FreeRun& run, uint32_t count) const {
    return {{m_pages[run.page].start + size_t{run.offset} * m_increment}, count, m_increment};
}

GIDescriptorAllocation GIDescriptorFreeListD3D12::Take(uint32_t count) {
    const std::scoped_lock lock(m_mutex);
    const auto run = std::ranges::find_if(m_freeRuns, [count](const FreeRun& free) { return free.count >= count; });
    if (run == m_freeRuns.end())
        return {};
    // Worked out before the run shrinks: taking 4 from a run at offset 10 returns 10 to 13 and
    // leaves the rest starting at 14.
    const GIDescriptorAllocation taken = Handles(*run, count);
    run->offset += count;
    run->count -= count;
    if (run->count == 0)
        m_freeRuns.erase(run);
    return taken;
}

GIDescriptorAllocation GIDescriptorFreeListD3D12::TakeFromNewPage(ComPtr<ID3D12DescriptorHeap> heap, uint32_t size,
                                                                  uint32_t count) {
    const std::scoped_lock lock(m_mutex);
    // Read before the heap is moved into the page, after which `heap` is null.
    const size_t start = heap->GetCPUDescriptorHandleForHeapStart().ptr;
    m_pages.push_back({std::move(heap), start, size});
    const FreeRun whole = {m_pages.size() - 1, 0, size};
    // The new page has the highest index, so appending keeps the runs in order. `size` must be at
    // least `count`, which `Allocate` ensures; when they are equal, nothing is left to list.
    if (size > count)
        m_freeRuns.push_back({whole.page, count, size - count});
    return Handles(whole, count);
}

// The number of pages stands for "not found". The caller must hold the lock.
size_t GIDescriptorFreeListD3D12::PageOf(size_t address) const {
    const auto page = std::ranges::find_if(m_pages, [this, address](const Page& candidate) {
        return address >= candidate.start && address < candidate.start + size_t{candidate.size} * m_increment;
    });
    return size_t(page - m_pages.begin());
}

void GIDescriptorFreeListD3D12::GiveBack(const GIDescriptorAllocation& run) {
    if (!run || run.count == 0)
        return;
    const std::scoped_lock lock(m_mutex);
    const size_t page = PageOf(run.first.ptr);
    if (page == m_pages.size())
        return;
    const FreeRun back = {page, uint32_t((run.first.ptr - m_pages[page].start) / m_increment), run.count};

    // The first free run that lies after this one; the one before it may end where this starts.
    auto next = std::ranges::find_if(m_freeRuns, [&back](const FreeRun& free) {
        return free.page > back.page || (free.page == back.page && free.offset > back.offset);
    });
    const bool joinsPrevious =
        next != m_freeRuns.begin() && (next - 1)->page == page && (next - 1)->offset + (next - 1)->count == back.offset;
    const bool joinsNext = next != m_freeRuns.end() && next->page == page && back.offset + back.count == next->offset;
    // The returned run closes the gap: with 0 to 3 and 8 to 11 free, giving back 4 to 7 leaves a
    // single run of 12 at offset 0.
    if (joinsPrevious && joinsNext) {
        (next - 1)->count += back.count + next->count;
        m_freeRuns.erase(next);
    } else if (joinsPrevious) {
        (next - 1)->count += back.count;
    } else if (joinsNext) {
        next->offset = back.offset;
        next->count += back.count;
    } else {
        // Inserting before `next`, or at the end when no run follows, keeps the order that the
        // search above relies on.
        m_freeRuns.insert(next, back);
    }
}

GIDescriptorAllocatorD3D12::GIDescriptorAllocatorD3D12(ID3D12Device& device, D3D12_DESCRIPTOR_HEAP_TYPE type)
    : m_device(device),
      m_type(type),
      m_freeList(MakeRef<GIDescriptorFreeListD3D12>(device.GetDescriptorHandleIncrementSize(type))) {}

GIDescriptorsD3D12 GIDescriptorAllocatorD3D12::Allocate(uint32_t count) {
    GIDescriptorAllocation run = m_freeList->Take(count);
    if (!run) {
        m_descriptorsPerPage = std::max(m_descriptorsPerPage, count);
        const D3D12_DESCRIPTOR_HEAP_DESC desc = {.Type = m_type, .NumDescriptors = m_descriptorsPerPage};
        ComPtr<ID3D12DescriptorHeap> heap;
        if (Failed(m_device.CreateDescriptorHeap(&desc, IID_PPV_ARGS(&heap))))
            return nullptr;
        heap->SetName(L"GIDescriptorAllocatorD3D12 Page");
        run = m_freeList->TakeFromNewPage(std::move(heap), m_descriptorsPerPage, count);
    }
    return MakeRef<GIDescriptorRunD3D12>(*m_freeList, run);
}

}  // namespace Brivant::Graphics::Engine
