#pragma once

#include "engine/d3d12/resource.h"
#include "engine/d3d12/upload_allocator.h"

namespace Brivant::Graphics::Engine {

class GIDeviceD3D12;

/// How the CPU reaches a buffer or a texture.
enum class GIUsageD3D12 {
    Default = 1,
    Dynamic = 2,   ///< Written through upload memory.
    Readback = 3,  ///< Only copied to and read; it has no views.
};

GIUsageD3D12 ToUsageD3D12(BGUsage usage);

/// A buffer in GPU memory or, for read-back, in memory that the CPU can map. The classes below add views to it.
class GIDeviceBufferD3D12 : public GIResourceD3D12 {
public:
    /// In GPU memory, filled from `initialData` when that is given. Null when the device refuses.
    static GIAutoPtrT<GIDeviceBufferD3D12> CreateStatic(GIDeviceD3D12& device, const BGBufferFields& desc,
                                                        BGBytes initialData,
                                                        D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE);
    static GIAutoPtrT<GIDeviceBufferD3D12> CreateStaging(GIDeviceD3D12& device, const BGBufferFields& desc);

    uint32_t ByteSize() const { return m_byteSize; }
    uint32_t Stride() const { return m_stride; }

protected:
    /// Another object over the memory of `buffer`.
    explicit GIDeviceBufferD3D12(GIDeviceBufferD3D12& buffer);

    GIDeviceD3D12& Device() const { return m_device; }
    void RecordUpload(const GIUploadAllocation& upload, uint32_t destinationOffset);

private:
    GIDeviceBufferD3D12(GIDeviceD3D12& device, ID3D12Resource* resource, D3D12_RESOURCE_STATES state,
                        const BGBufferFields& desc);

    GIDeviceD3D12& m_device;
    uint32_t m_byteSize;
    uint32_t m_stride;
};

/// A dynamic buffer is mapped in upload memory, whose range is copied across at the unmap; any other is mapped itself,
/// which works for read-back buffers only. The queue orders the copy after earlier draws, so nothing is ever renamed.
class GIMappableBufferD3D12 : public GIDeviceBufferD3D12 {
public:
    BGMappedResource Map(uint32_t subresource, BGMapKind kind, uint32_t byteOffset, uint32_t byteCount) final;
    void Unmap(uint32_t subresource) final;

protected:
    GIMappableBufferD3D12(GIDeviceBufferD3D12& buffer, GIUsageD3D12 usage)
        : GIDeviceBufferD3D12(buffer), m_usage(usage) {}

private:
    GIUsageD3D12 m_usage;
    GIHeldUpload m_write;
    uint32_t m_writeOffset = 0;
    bool m_mappedItself = false;
};

class GIVertexBufferD3D12 final : public GIVertexBuffer, public GIMappableBufferD3D12 {
public:
    GIVertexBufferD3D12(GIDeviceBufferD3D12& buffer, GIUsageD3D12 usage);

    const D3D12_VERTEX_BUFFER_VIEW& View() const { return m_view; }

private:
    D3D12_VERTEX_BUFFER_VIEW m_view;
};

/// Can be written through a map whatever its usage.
class GIIndexBufferD3D12 final : public GIIndexBuffer, public GIMappableBufferD3D12 {
public:
    explicit GIIndexBufferD3D12(GIDeviceBufferD3D12& buffer);

    const D3D12_INDEX_BUFFER_VIEW& View() const { return m_view; }

private:
    D3D12_INDEX_BUFFER_VIEW m_view;
};

class GITexBufferD3D12 final : public GITexBuffer, public GIDeviceBufferD3D12 {
public:
    /// Null for a stride of 0 and when the device refuses.
    static GIAutoPtrT<GITexBufferD3D12> Create(GIDeviceD3D12& device, const BGBufferFields& desc, BGBytes initialData);
    /// Shares the memory of `buffer`, and has no view.
    explicit GITexBufferD3D12(GIDeviceBufferD3D12& buffer) : GIDeviceBufferD3D12(buffer) {}

    D3D12_CPU_DESCRIPTOR_HANDLE ShaderView() const override { return FirstOf(m_shaderView); }
    GIDescriptorsD3D12 ShaderViewDescriptors() const override { return m_shaderView; }

private:
    GIDescriptorsD3D12 m_shaderView;
};

/// A structured buffer that programs read or write.
class GIRWBufferD3D12 final : public GIRWBuffer, public GIDeviceBufferD3D12 {
public:
    /// Null for a stride of 0 and when the device refuses.
    static GIAutoPtrT<GIRWBufferD3D12> Create(GIDeviceD3D12& device, const BGBufferFields& desc);

    D3D12_CPU_DESCRIPTOR_HANDLE ShaderView() const override { return FirstOf(m_shaderView); }
    GIDescriptorsD3D12 ShaderViewDescriptors() const override { return m_shaderView; }
    D3D12_CPU_DESCRIPTOR_HANDLE AccessView() const { return FirstOf(m_accessView); }
    /// The buffer as 32-bit words: a structured view cannot be cleared.
    D3D12_CPU_DESCRIPTOR_HANDLE RawAccessView() const { return FirstOf(m_rawAccessView); }

private:
    explicit GIRWBufferD3D12(GIDeviceBufferD3D12& buffer);

    GIDescriptorsD3D12 m_shaderView;
    GIDescriptorsD3D12 m_accessView;
    GIDescriptorsD3D12 m_rawAccessView;
};

}  // namespace Brivant::Graphics::Engine
