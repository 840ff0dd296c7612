/*
 * Hands out CPU-writable upload memory from 4 MB pages and recycles them by fence value. A request
 * is carved from the current page; a page that cannot fit the next request moves to the used
 * pages, waits in the retired queue for its submission and then becomes available again. Larger
 * requests get pages of their own, which are dropped after use. An open map raises its page's hold
 * count, which keeps the page out of the retired queue until a later call.
 */
#include "engine/d3d12/upload_allocator.h"

#include "base/hresult.h"
#include "engine/d3d12/backend_device.h"

namespace Brivant::Graphics::Engine {
namespace {

// Must round just as `Carve` does. With 100 bytes used, a request of 300 at an alignment of 256
// starts at 256 and takes 512, so the page needs 768.
bool Fits(const GIUploadPage* page, uint64_t size, uint64_t alignment) {
    return page && AlignUp(page->usedBytes, alignment) + AlignUp(size, alignment) <= page->memory.size();
}

GIUploadAllocation Carve(GIUploadPage* page, uint64_t size, uint64_t alignment) {
    if (!page)
        return {};
    const uint64_t offset = AlignUp(page->usedBytes, alignment);
    page->usedBytes = offset + AlignUp(size, alignment);
    return {page->memory.subspan(offset, size), page->gpuAddress + offset, page->buffer.Get(), offset, page};
}

template <typename Page>
void RetireUnheld(std::vector<Page>& pages, GIRetiredQueue<Page>& retired, uint64_t fenceValue) {
    // A held page stays in the list and is tried again at the next submission, whose fence value
    // then covers its copy.
    std::erase_if(pages, [&](const Page& page) {
        if (page->holdCount != 0)
            return false;
        retired.Retire(fenceValue, page);
        return true;
    });
}

}  // namespace

void GIHeldUpload::Hold(const GIUploadAllocation& allocation) {
    // Drops the earlier hold first, or that page's count would never return to 0 and it could
    // never retire.
    Take();
    m_allocation = allocation;
    m_page = allocation.page;
    if (m_page)
        ++m_page->holdCount;
}

GIUploadAllocation GIHeldUpload::Take() {
    if (m_page)
        --m_page->holdCount;
    m_page = nullptr;
    return std::exchange(m_allocation, {});
}

GIUploadAllocation GIUploadAllocatorD3D12::Allocate(uint64_t size, uint64_t alignment) {
    if (const uint64_t alignedSize = AlignUp(size, alignment); alignedSize > kPageSize) {
        const Page page = MakePage(alignedSize);
        if (page)
            m_largePages.push_back(page);
        return Carve(page, size, alignment);
    }

    // The rest of a page that is left here stays unused until the page comes round again. After a
    // failed request the current page is null, so the next call tries anew.
    if (!Fits(m_currentPage, size, alignment)) {
        if (m_currentPage)
            m_usedPages.push_back(m_currentPage);
        m_currentPage = RequestPage();
    }
    return Carve(m_currentPage, size, alignment);
}

void GIUploadAllocatorD3D12::RetirePages(uint64_t fenceValue) {
    RetireUnheld(m_usedPages, m_retiredPages, fenceValue);
    // The empty callback lets go of each finished large page, which frees its buffer.
    m_retiredLargePages.Reclaim(m_device.CompletedFenceValue(), [](Page) {});
    RetireUnheld(m_largePages, m_retiredLargePages, fenceValue);
}

GIUploadAllocatorD3D12::Page GIUploadAllocatorD3D12::RequestPage() {
    m_retiredPages.Reclaim(m_device.CompletedFenceValue(), [this](Page page) {
        page->usedBytes = 0;
        m_availablePages.push_back(std::move(page));
    });
    if (m_availablePages.empty()) {
        // Pages are made while the GPU lags, and may all gather in one of the queues that they go round many frames
        // later. Each makes room for every page now, when making one allocates anyway.
        Page page = MakePage(kPageSize);
        if (page) {
            ++m_pageCount;
            m_availablePages.reserve(m_pageCount);
            m_usedPages.reserve(m_pageCount);
            m_retiredPages.reserve(m_pageCount);
        }
        return page;
    }

    Page page = std::move(m_availablePages.front());
    m_availablePages.pop_front();
    return page;
}

GIUploadAllocatorD3D12::Page GIUploadAllocatorD3D12::MakePage(uint64_t size) {
    Page page = MakeRef<GIUploadPage>();
    page->buffer = CreateCommittedResource(m_device.Native(), D3D12_HEAP_TYPE_UPLOAD, BufferResourceDesc(size),
                                           D3D12_RESOURCE_STATE_GENERIC_READ, L"GIUploadAllocatorD3D12 Page");
    void* memory = nullptr;
    // A page that fails here is neither counted nor added to the account.
    if (!page->buffer || Failed(page->buffer->Map(0, nullptr, &memory)))
        return nullptr;
    page->memory = {static_cast<std::byte*>(memory), size};
    page->gpuAddress = page->buffer->GetGPUVirtualAddress();
    page->bytes.Add(m_device.ResourceBytes(), size);
    return page;
}

}  // namespace Brivant::Graphics::Engine
