/*
 * Places textures one after another in 8 MB heaps and reuses a heap once the GPU has finished with
 * it. A full block goes from current to used, is retired with the fence value of the submission,
 * and returns through `RequestBlock` when that value has been reached.
 */
#include "engine/d3d12/upload_texture_pool.h"

#include "base/hresult.h"
#include "engine/d3d12/backend_device.h"

namespace Brivant::Graphics::Engine {

HRESULT GIUploadTexturePoolD3D12::CreateTexture(uint64_t size, const D3D12_RESOURCE_DESC& desc,
                                                ComPtr<ID3D12Resource>& out) {
    // Each placed size is rounded up to 64 KB, so `usedBytes` is always a valid offset for the
    // next texture. A texture of 100000 bytes takes 131072, and 64 of those fill a block. The size
    // must cover what `desc` needs, or neighbours would overlap.
    const uint64_t alignedSize = AlignUp(size, kAlignment);
    if (alignedSize > kBlockSize) {
        out = CreateCommittedResource(m_device.Native(), D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON,
                                      L"GIUploadTexturePoolD3D12 Large Texture");
        return out ? S_OK : E_OUTOFMEMORY;
    }

    if (!m_currentBlock || m_currentBlock->usedBytes + alignedSize > kBlockSize) {
        if (m_currentBlock)
            m_usedBlocks.push_back(std::move(m_currentBlock));
        m_currentBlock = RequestBlock();
        if (!m_currentBlock)
            return E_OUTOFMEMORY;
    }

    Block& block = *m_currentBlock;
    const HRESULT result =
        m_device.Native().CreatePlacedResource(block.heap.Get(), block.usedBytes, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                               nullptr, IID_PPV_ARGS(out.ReleaseAndGetAddressOf()));
    // A failed placement leaves `usedBytes` alone, so the next texture gets the same space.
    if (Succeeded(result)) {
        out->SetName(L"GIUploadTexturePoolD3D12 Placed Texture");
        block.usedBytes += alignedSize;
        // The block's own reference keeps the texture alive for the GPU even if the caller lets go
        // early.
        block.textures.push_back(out);
    }
    return result;
}

void GIUploadTexturePoolD3D12::RetireUsedBlocks(uint64_t fenceValue) {
    for (std::unique_ptr<Block>& block : m_usedBlocks)
        m_retiredBlocks.Retire(fenceValue, std::move(block));
    m_usedBlocks.clear();
}

std::unique_ptr<GIUploadTexturePoolD3D12::Block> GIUploadTexturePoolD3D12::RequestBlock() {
    m_retiredBlocks.Reclaim(m_device.CompletedFenceValue(), [this](std::unique_ptr<Block> block) {
        block->usedBytes = 0;
        // Lets go of the old textures before new ones are placed over the same memory.
        block->textures.clear();
        m_availableBlocks.push_back(std::move(block));
    });
    if (!m_availableBlocks.empty()) {
        std::unique_ptr<Block> block = std::move(m_availableBlocks.front());
        m_availableBlocks.pop_front();
        return block;
    }

    const D3D12_HEAP_DESC desc = {
        .SizeInBytes = kBlockSize,
        .Properties = {.Type = D3D12_HEAP_TYPE_DEFAULT},
        .Flags = D3D12_HEAP_FLAG_ALLOW_ONLY_NON_RT_DS_TEXTURES,
    };
    auto block = std::make_unique<Block>();
    if (Failed(m_device.Native().CreateHeap(&desc, IID_PPV_ARGS(&block->heap))))
        return nullptr;
    block->heap->SetName(L"GIUploadTexturePoolD3D12 Block");
    block->bytes.Add(m_device.ResourceBytes(), kBlockSize);
    return block;
}

}  // namespace Brivant::Graphics::Engine
