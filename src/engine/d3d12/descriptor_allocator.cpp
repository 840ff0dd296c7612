#include "engine/d3d12/descriptor_allocator.h"

#include <algorithm>

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {

GIDescriptorAllocatorD3D12::GIDescriptorAllocatorD3D12(ID3D12Device& device, D3D12_DESCRIPTOR_HEAP_TYPE type)
    : m_device(device), m_type(type), m_increment(device.GetDescriptorHandleIncrementSize(type)) {}

GIDescriptorAllocation GIDescriptorAllocatorD3D12::Allocate(uint32_t count) {
    auto run =
        std::ranges::find_if(m_freeRuns, [count](const GIDescriptorAllocation& free) { return free.count >= count; });
    if (run == m_freeRuns.end()) {
        m_descriptorsPerPage = std::max(m_descriptorsPerPage, count);
        if (!AddPage())
            return {};
        run = m_freeRuns.end() - 1;
    }

    const GIDescriptorAllocation allocation = {run->first, count, m_increment};
    *run = {allocation[count], run->count - count, m_increment};
    if (run->count == 0)
        m_freeRuns.erase(run);
    return allocation;
}

bool GIDescriptorAllocatorD3D12::AddPage() {
    const D3D12_DESCRIPTOR_HEAP_DESC desc = {.Type = m_type, .NumDescriptors = m_descriptorsPerPage};
    ComPtr<ID3D12DescriptorHeap> heap;
    if (Failed(m_device.CreateDescriptorHeap(&desc, IID_PPV_ARGS(&heap))))
        return false;
    heap->SetName(L"GIDescriptorAllocatorD3D12 Page");
    m_freeRuns.push_back({heap->GetCPUDescriptorHandleForHeapStart(), m_descriptorsPerPage, m_increment});
    m_heaps.push_back(std::move(heap));
    return true;
}

}  // namespace Brivant::Graphics::Engine
