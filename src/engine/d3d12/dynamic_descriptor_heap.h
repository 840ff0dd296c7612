#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/d3d12/command_list.h"
#include "engine/d3d12/command_queue.h"
#include "engine/d3d12/root_signature.h"

namespace Brivant::Graphics::Engine {

class GIDeviceD3D12;

/// Fills the descriptor tables of a draw from shader-visible heaps of one type, front to back. A full heap is used
/// again when the last submission that read it has finished. Recording thread only.
class GIDynamicDescriptorHeapD3D12 {
public:
    static constexpr uint32_t kDescriptorsPerHeap = 1024;

    GIDynamicDescriptorHeapD3D12(GIDeviceD3D12& device, D3D12_DESCRIPTOR_HEAP_TYPE type);

    /// Lays out the staging area for the signature's tables of this heap type, and forgets what was staged.
    void ParseRootSignature(const GIRootSignatureD3D12& signature);
    /// Sets descriptor `element` of the table at `rootIndex`. A staged table must be staged in full.
    void StageDescriptor(uint32_t rootIndex, D3D12_CPU_DESCRIPTOR_HANDLE descriptor, uint32_t element = 0);

    /// Changes heaps now if the staged tables will not fit. A change unbinds the tables of every type, so all types
    /// reserve before any commits.
    bool ReserveStagedDescriptors(GICommandListD3D12& list);
    /// Copies the staged tables into the heap and binds them.
    void CommitStagedDescriptors(GICommandListD3D12& list);

    /// A shader-visible copy of one descriptor; 0 when no heap could be had.
    D3D12_GPU_DESCRIPTOR_HANDLE CopyDescriptor(GICommandListD3D12& list, D3D12_CPU_DESCRIPTOR_HANDLE descriptor);

    /// The heaps filled since the last submission wait for this one. The current heap carries on.
    void RetireUsedHeaps(uint64_t fenceValue);

    ID3D12DescriptorHeap* CurrentHeap() const { return m_currentHeap; }
    size_t HeapCount() const { return m_heapPool.size(); }

private:
    bool RequestDescriptorHeap(GICommandListD3D12& list, uint32_t count);
    ID3D12DescriptorHeap* TakeAvailableHeap();
    D3D12_GPU_DESCRIPTOR_HANDLE Append(std::span<const D3D12_CPU_DESCRIPTOR_HANDLE> descriptors);

    GIDeviceD3D12& m_device;
    D3D12_DESCRIPTOR_HEAP_TYPE m_type;
    uint32_t m_increment;

    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> m_staging;
    /// By root index, the table's part of the staging area; empty for other root parameters.
    std::array<std::span<D3D12_CPU_DESCRIPTOR_HANDLE>, GIRootSignatureD3D12::kMaxParameters> m_tables;
    uint32_t m_staleMask = 0;

    std::vector<ComPtr<ID3D12DescriptorHeap>> m_heapPool;  ///< Owns every heap.
    GIFifo<ID3D12DescriptorHeap*> m_availableHeaps;
    std::vector<ID3D12DescriptorHeap*> m_usedHeaps;
    GIRetiredQueue<ID3D12DescriptorHeap*> m_retiredHeaps;

    ID3D12DescriptorHeap* m_currentHeap = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE m_nextCpuHandle = {};
    D3D12_GPU_DESCRIPTOR_HANDLE m_nextGpuHandle = {};
    uint32_t m_freeHandles = 0;
};

}  // namespace Brivant::Graphics::Engine
