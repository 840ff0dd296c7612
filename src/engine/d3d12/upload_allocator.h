#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/d3d12/command_queue.h"
#include "engine/d3d12/resource.h"

namespace Brivant::Graphics::Engine {

class GIDeviceD3D12;

/// An upload buffer that stays mapped for life.
struct GIUploadPage final : GIRefCounted {
    ComPtr<ID3D12Resource> buffer;
    std::span<std::byte> memory;
    D3D12_GPU_VIRTUAL_ADDRESS gpuAddress = 0;
    uint64_t usedBytes = 0;
    /// The maps that are open on it. Their copies are not recorded yet, so a held page cannot be retired.
    std::atomic<uint32_t> holdCount = 0;
    GIByteRecord bytes;
};

/// Memory for commands that are recorded before the next flush; false when there was none to be had.
struct GIUploadAllocation {
    std::span<std::byte> memory;
    D3D12_GPU_VIRTUAL_ADDRESS gpuAddress = 0;
    ID3D12Resource* buffer = nullptr;
    uint64_t offset = 0;  ///< In `buffer`.
    GIUploadPage* page = nullptr;

    explicit operator bool() const { return buffer != nullptr; }
};

/// An allocation that a caller is writing through a map, and that therefore survives flushes.
class GIHeldUpload {
public:
    GIHeldUpload() = default;
    GIHeldUpload(const GIHeldUpload&) = delete;
    GIHeldUpload& operator=(const GIHeldUpload&) = delete;
    ~GIHeldUpload() { Take(); }

    /// Lets go of the allocation held before.
    void Hold(const GIUploadAllocation& allocation);
    /// Ends the hold; false when there was none.
    GIUploadAllocation Take();

private:
    GIUploadAllocation m_allocation;
    GIAutoPtrT<GIUploadPage> m_page;
};

/// Carves the memory through which constants, vertices and texels reach the GPU out of pages, which are used again when
/// the submission that read them has finished. Driver's thread only.
class GIUploadAllocatorD3D12 {
public:
    static constexpr uint64_t kPageSize = 4 << 20;

    explicit GIUploadAllocatorD3D12(GIDeviceD3D12& device) : m_device(device) {}

    /// `alignment` is a power of two. A request larger than a page gets a page of its own, destroyed after use.
    GIUploadAllocation Allocate(uint64_t size, uint64_t alignment);

    /// The pages filled so far, unless held, wait for this submission. The current page carries on.
    void RetirePages(uint64_t fenceValue);

private:
    using Page = GIAutoPtrT<GIUploadPage>;

    Page MakePage(uint64_t size);
    Page RequestPage();

    GIDeviceD3D12& m_device;
    Page m_currentPage;
    GIFifo<Page> m_availablePages;
    std::vector<Page> m_usedPages;
    std::vector<Page> m_largePages;
    GIRetiredQueue<Page> m_retiredPages;
    GIRetiredQueue<Page> m_retiredLargePages;
    size_t m_pageCount = 0;  ///< Pages of `kPageSize` made so far.
};

}  // namespace Brivant::Graphics::Engine
