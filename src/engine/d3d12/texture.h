#pragma once

#include <span>
#include <vector>

#include "engine/d3d12/buffers.h"

namespace Brivant::Graphics::Engine {

/// A texture of any dimension. It lives in GPU memory whatever its usage: a write map hands out upload memory that is
/// copied in at the unmap, and a read map copies the sub-resource out and waits for the GPU.
class GITextureD3D12 final : public GITexture, public GIResourceD3D12 {
public:
    /// `data` as for `BGDeviceInterface::CreateTexture`. Null for an unknown kind and when the device refuses.
    static GIAutoPtrT<GITextureD3D12> Create(GIDeviceD3D12& device, const BGTextureFields& desc,
                                             std::span<const void* const> data);
    /// Over a 1D or 2D texture made elsewhere, taken to be in the common state. Null for any other resource.
    static GIAutoPtrT<GITextureD3D12> Wrap(GIDeviceD3D12& device, ID3D12Resource& resource);
    /// Over the pixels, the state and the view of another texture or of a target.
    GITextureD3D12(GIDeviceD3D12& device, GIResourceD3D12& shared);

    D3D12_CPU_DESCRIPTOR_HANDLE ShaderView() const override { return m_shaderView; }
    GIDescriptorsD3D12 ShaderViewDescriptors() const override { return m_shaderViewDescriptors; }

    BGMappedResource Map(uint32_t subresource, BGMapKind kind, uint32_t byteOffset, uint32_t byteCount) override;
    void Unmap(uint32_t subresource) override;

private:
    /// How a sub-resource lies in a buffer.
    struct Layout {
        D3D12_SUBRESOURCE_FOOTPRINT footprint = {};
        uint32_t rowCount = 0;  ///< Of each depth slice; rows of blocks for a compressed format.
        uint64_t rowBytes = 0;  ///< Without padding.

        uint32_t SlicePitch() const { return footprint.RowPitch * rowCount; }
        uint64_t ByteSize() const { return uint64_t{SlicePitch()} * footprint.Depth; }
    };

    /// A write map that is open.
    struct OpenWrite {
        GIHeldUpload upload;
        uint32_t subresource = 0;
        Layout layout;
        /// What the caller writes to when the map keeps the contents; copied to the upload memory at the unmap.
        std::span<const std::byte> keptContents;
    };

    GITextureD3D12(GIDeviceD3D12& device, ID3D12Resource& resource, GIUsageD3D12 usage);

    Layout LayoutOf(uint32_t subresource) const;
    bool UploadInitialData(const BGTextureFields& desc, std::span<const void* const> data);
    void RecordUpload(const GIUploadAllocation& upload, uint32_t subresource, const Layout& layout);
    BGMappedResource MapForWriting(uint32_t subresource, bool keepContents, uint32_t byteCount);
    BGMappedResource MapForReading(uint32_t subresource);

    GIDeviceD3D12& m_device;
    GIUsageD3D12 m_usage = GIUsageD3D12::Default;
    D3D12_RESOURCE_DESC m_desc = {};
    D3D12_CPU_DESCRIPTOR_HANDLE m_shaderView = {};
    GIDescriptorsD3D12 m_shaderViewDescriptors;

    OpenWrite m_write;
    /// By sub-resource, what plain write maps have written. Upload memory is new at every map, but such a map promises
    /// the earlier contents.
    GIHashMap<std::vector<std::byte>, uint32_t> m_writtenContents;

    ComPtr<ID3D12Resource> m_readbackBuffer;  ///< Made at the first read, to fit the largest sub-resource.
    GIByteRecord m_readbackBytes;
    bool m_reading = false;
};

}  // namespace Brivant::Graphics::Engine
