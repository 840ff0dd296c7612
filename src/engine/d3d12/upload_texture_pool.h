#pragma once

#include <memory>
#include <vector>

#include "engine/d3d12/command_queue.h"
#include "engine/d3d12/resource.h"

namespace Brivant::Graphics::Engine {

class GIDeviceD3D12;

/// Places short-lived textures in blocks of GPU memory. A block, with all that is in it, is used again when the
/// submission after its filling has finished. Recording thread only.
class GIUploadTexturePoolD3D12 {
public:
    static constexpr uint64_t kBlockSize = 8 << 20;
    static constexpr uint64_t kAlignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;

    explicit GIUploadTexturePoolD3D12(GIDeviceD3D12& device) : m_device(device) {}

    /// A texture of `size` bytes, as a copy destination. One larger than a block is committed instead, in the common
    /// state, and is the caller's alone.
    HRESULT CreateTexture(uint64_t size, const D3D12_RESOURCE_DESC& desc, ComPtr<ID3D12Resource>& out);

    /// The blocks filled since the last submission wait for this one. The current block carries on.
    void RetireUsedBlocks(uint64_t fenceValue);

private:
    struct Block {
        ComPtr<ID3D12Heap> heap;
        std::vector<ComPtr<ID3D12Resource>> textures;
        uint64_t usedBytes = 0;
        GIByteRecord bytes;
    };

    std::unique_ptr<Block> RequestBlock();

    GIDeviceD3D12& m_device;
    std::unique_ptr<Block> m_currentBlock;
    GIFifo<std::unique_ptr<Block>> m_availableBlocks;
    std::vector<std::unique_ptr<Block>> m_usedBlocks;
    GIRetiredQueue<std::unique_ptr<Block>> m_retiredBlocks;
};

}  // namespace Brivant::Graphics::Engine
