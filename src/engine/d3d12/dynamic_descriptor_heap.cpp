/*
 * Gathers the descriptors of a draw in a CPU-side staging area and copies them as contiguous
 * tables into shader-visible heaps. ParseRootSignature lays out the area, StageDescriptor fills it
 * and marks tables stale, and a commit reserves room for all stale tables before it appends and
 * binds them. Heaps go round in a circle: current, used, retired with a fence value, then
 * available again once the GPU has passed that value.
 */
#include "engine/d3d12/dynamic_descriptor_heap.h"

#include <bit>

#include "base/hresult.h"
#include "engine/d3d12/backend_device.h"

namespace Brivant::Graphics::Engine {
namespace {

/// Calls `visit` with the position of each set bit, lowest first.
template <typename Visitor>
void ForEachBit(uint32_t mask, Visitor visit) {
    // `mask & (mask - 1)` clears the lowest set bit, so 0b1010 visits 1, then 3, and ends at 0.
    for (; mask != 0; mask &= mask - 1)
        visit(static_cast<uint32_t>(std::countr_zero(mask)));
}

}  // namespace

GIDynamicDescriptorHeapD3D12::GIDynamicDescriptorHeapD3D12(GIDeviceD3D12& device, D3D12_DESCRIPTOR_HEAP_TYPE type)
    : m_device(device),
      m_type(type),
      m_increment(device.Native().GetDescriptorHandleIncrementSize(type)),
      m_staging(kDescriptorsPerHeap) {}

// Tables are cut from the staging area in order of root index: sizes 16 and 8 take slots 0 to 15
// and 16 to 23. A table that does not fit stays empty, so StageDescriptor ignores it. The spans
// point into m_staging, which must therefore keep its size.
void GIDynamicDescriptorHeapD3D12::ParseRootSignature(const GIRootSignatureD3D12& signature) {
    m_staleMask = 0;
    m_tables.fill({});
    std::span unused(m_staging);
    ForEachBit(signature.TableMask(m_type), [&](uint32_t rootIndex) {
        if (const uint32_t size = signature.TableSize(rootIndex); size <= unused.size()) {
            m_tables[rootIndex] = unused.first(size);
            unused = unused.subspan(size);
        }
    });
}

void GIDynamicDescriptorHeapD3D12::StageDescriptor(uint32_t rootIndex, D3D12_CPU_DESCRIPTOR_HANDLE descriptor,
                                                   uint32_t element) {
    // An element past the table or a null handle changes nothing, not even the stale bit.
    // `rootIndex` itself is not checked and must be below kMaxParameters.
    if (element >= m_tables[rootIndex].size() || descriptor.ptr == 0)
        return;
    m_tables[rootIndex][element] = descriptor;
    m_staleMask |= 1u << rootIndex;
}

bool GIDynamicDescriptorHeapD3D12::ReserveStagedDescriptors(GICommandListD3D12& list) {
    uint32_t count = 0;
    // Whole tables are counted, however few elements were staged, because Append copies the full
    // span.
    ForEachBit(m_staleMask, [&](uint32_t rootIndex) { count += static_cast<uint32_t>(m_tables[rootIndex].size()); });
    return count == 0 || RequestDescriptorHeap(list, count);
}

// One request covers all the tables, so the heap cannot change between two of them. If no heap
// could be had, nothing is bound.
void GIDynamicDescriptorHeapD3D12::CommitStagedDescriptors(GICommandListD3D12& list) {
    if (ReserveStagedDescriptors(list))
        ForEachBit(m_staleMask, [&](uint32_t rootIndex) {
            list->SetGraphicsRootDescriptorTable(rootIndex, Append(m_tables[rootIndex]));
        });
}

// This too can change heaps, so it belongs before the tables of a draw are bound.
D3D12_GPU_DESCRIPTOR_HANDLE GIDynamicDescriptorHeapD3D12::CopyDescriptor(GICommandListD3D12& list,
                                                                         D3D12_CPU_DESCRIPTOR_HANDLE descriptor) {
    return RequestDescriptorHeap(list, 1) ? Append({&descriptor, 1}) : D3D12_GPU_DESCRIPTOR_HANDLE{};
}

// `fenceValue` must be the one signalled after the work that read these heaps, or they would be
// refilled under the GPU.
void GIDynamicDescriptorHeapD3D12::RetireUsedHeaps(uint64_t fenceValue) {
    for (ID3D12DescriptorHeap* heap : m_usedHeaps)
        m_retiredHeaps.Retire(fenceValue, heap);
    m_usedHeaps.clear();
}

bool GIDynamicDescriptorHeapD3D12::RequestDescriptorHeap(GICommandListD3D12& list, uint32_t count) {
    if (count < m_freeHandles)
        return true;
    // The new heap is secured before any state changes, so a failure leaves the current heap and
    // its position as they were.
    ID3D12DescriptorHeap* heap = TakeAvailableHeap();
    if (!heap)
        return false;

    if (m_currentHeap)
        m_usedHeaps.push_back(m_currentHeap);
    // Handles left over in the old heap stay unused until it comes round again. These fields are
    // set before the bind, so that CurrentHeap() already gives the new heap.
    m_currentHeap = heap;
    m_nextCpuHandle = heap->GetCPUDescriptorHandleForHeapStart();
    m_nextGpuHandle = heap->GetGPUDescriptorHandleForHeapStart();
    m_freeHandles = kDescriptorsPerHeap;
    m_device.BindDescriptorHeaps(list);
    return true;
}

ID3D12DescriptorHeap* GIDynamicDescriptorHeapD3D12::TakeAvailableHeap() {
    // Finished heaps are collected first, so a new one is created only when none can be reused.
    m_retiredHeaps.Reclaim(m_device.CompletedFenceValue(),
                           [this](ID3D12DescriptorHeap* heap) { m_availableHeaps.push_back(heap); });
    if (!m_availableHeaps.empty()) {
        ID3D12DescriptorHeap* heap = m_availableHeaps.front();
        m_availableHeaps.pop_front();
        return heap;
    }

    const D3D12_DESCRIPTOR_HEAP_DESC desc = {m_type, kDescriptorsPerHeap, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE};
    ComPtr<ID3D12DescriptorHeap> heap;
    if (Failed(m_device.Native().CreateDescriptorHeap(&desc, IID_PPV_ARGS(&heap))))
        return nullptr;
    heap->SetName(L"GIDynamicDescriptorHeapD3D12");
    // Heaps are made while the GPU lags, and may all gather in one of the queues that they go round many frames
    // later. Each makes room for every heap now, when making one allocates anyway.
    m_heapPool.emplace_back(std::move(heap));
    m_availableHeaps.reserve(m_heapPool.size());
    m_usedHeaps.reserve(m_heapPool.size());
    m_retiredHeaps.reserve(m_heapPool.size());
    // The pool owns the heap through its ComPtr, so this raw pointer stays valid when the vector
    // grows.
    return m_heapPool.back().Get();
}

D3D12_GPU_DESCRIPTOR_HANDLE GIDynamicDescriptorHeapD3D12::Append(
    std::span<const D3D12_CPU_DESCRIPTOR_HANDLE> descriptors) {
    const auto count = static_cast<UINT>(descriptors.size());
    // The null size array makes each source a range of one descriptor, which gathers scattered
    // handles into one contiguous run. Room must have been requested before, as m_freeHandles is
    // not checked here.
    m_device.Native().CopyDescriptors(1, &m_nextCpuHandle, &count, count, descriptors.data(), nullptr, m_type);

    // The start is kept before both handles move on. With an increment of 32, three descriptors
    // advance each by 96 bytes and take 1024 free handles to 1021.
    const D3D12_GPU_DESCRIPTOR_HANDLE table = m_nextGpuHandle;
    m_nextCpuHandle.ptr += size_t{count} * m_increment;
    m_nextGpuHandle.ptr += uint64_t{count} * m_increment;
    m_freeHandles -= count;
    return table;
}

}  // namespace Brivant::Graphics::Engine
