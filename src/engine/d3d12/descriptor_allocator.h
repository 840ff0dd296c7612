#pragma once

#include <vector>

#include "engine/d3d12/native.h"

namespace Brivant::Graphics::Engine {

/// A run of descriptors; false when there was no heap to take it from.
struct GIDescriptorAllocation {
    D3D12_CPU_DESCRIPTOR_HANDLE first = {};
    uint32_t count = 0;
    uint32_t increment = 0;

    explicit operator bool() const { return first.ptr != 0; }
    D3D12_CPU_DESCRIPTOR_HANDLE operator[](uint32_t index) const { return {first.ptr + size_t{index} * increment}; }
};

/// Hands out the CPU-only descriptors in which resources keep their views. None is ever taken back, so a handle stays
/// valid for any command that is still queued, and a page's free space is always its tail. Driver's thread only.
class GIDescriptorAllocatorD3D12 {
public:
    static constexpr uint32_t kDescriptorsPerPage = 256;

    GIDescriptorAllocatorD3D12(ID3D12Device& device, D3D12_DESCRIPTOR_HEAP_TYPE type);

    /// From the first page with room. A request larger than a page raises the size of all later pages.
    GIDescriptorAllocation Allocate(uint32_t count = 1);

    size_t PageCount() const { return m_heaps.size(); }

private:
    bool AddPage();

    ID3D12Device& m_device;
    D3D12_DESCRIPTOR_HEAP_TYPE m_type;
    uint32_t m_increment;
    uint32_t m_descriptorsPerPage = kDescriptorsPerPage;
    std::vector<ComPtr<ID3D12DescriptorHeap>> m_heaps;
    /// The unused tails of the pages that have one, in the order in which the pages were made.
    std::vector<GIDescriptorAllocation> m_freeRuns;
};

}  // namespace Brivant::Graphics::Engine
