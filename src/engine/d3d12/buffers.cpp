#include "engine/d3d12/buffers.h"

#include <algorithm>

#include "base/hresult.h"
#include "engine/d3d12/backend_device.h"

namespace Brivant::Graphics::Engine {
namespace {

constexpr uint64_t kUploadAlignment = 512;

/// A view is either typed or structured, never both.
D3D12_SHADER_RESOURCE_VIEW_DESC BufferViewDesc(DXGI_FORMAT format, uint32_t byteSize, uint32_t stride) {
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {format, D3D12_SRV_DIMENSION_BUFFER,
                                            D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING};
    view.Buffer = {.NumElements = byteSize / stride, .StructureByteStride = format == DXGI_FORMAT_UNKNOWN ? stride : 0};
    return view;
}

D3D12_UNORDERED_ACCESS_VIEW_DESC AccessViewDesc(DXGI_FORMAT format, const D3D12_BUFFER_UAV& range) {
    D3D12_UNORDERED_ACCESS_VIEW_DESC view = {format, D3D12_UAV_DIMENSION_BUFFER};
    view.Buffer = range;
    return view;
}

}  // namespace

GIUsageD3D12 ToUsageD3D12(BGUsage usage) {
    switch (usage) {
        case BGUsage::Dynamic:
        case BGUsage::Staging: return GIUsageD3D12::Dynamic;
        case BGUsage::Readback: return GIUsageD3D12::Readback;
        default: return GIUsageD3D12::Default;
    }
}

GIDeviceBufferD3D12::GIDeviceBufferD3D12(GIDeviceD3D12& device, ID3D12Resource* resource, D3D12_RESOURCE_STATES state,
                                         const BGBufferFields& desc)
    : GIResourceD3D12(resource, state), m_device(device), m_byteSize(desc.byteWidth), m_stride(desc.stride) {
    Holder().bytes.Add(device.ResourceBytes(), m_byteSize);
}

GIDeviceBufferD3D12::GIDeviceBufferD3D12(GIDeviceBufferD3D12& buffer)
    : GIRefCounted(),
      GIResourceD3D12(buffer.Holder()),
      m_device(buffer.m_device),
      m_byteSize(buffer.m_byteSize),
      m_stride(buffer.m_stride) {}

GIAutoPtrT<GIDeviceBufferD3D12> GIDeviceBufferD3D12::CreateStatic(GIDeviceD3D12& device, const BGBufferFields& desc,
                                                                  BGBytes initialData, D3D12_RESOURCE_FLAGS flags) {
    constexpr D3D12_RESOURCE_STATES kState = D3D12_RESOURCE_STATE_COMMON;
    if (initialData.data() && initialData.size() < desc.byteWidth)
        return nullptr;
    const auto resource =
        CreateCommittedResource(device.Native(), D3D12_HEAP_TYPE_DEFAULT, BufferResourceDesc(desc.byteWidth, flags),
                                kState, L"GIStaticDeviceBufferD3D12");
    if (!resource)
        return nullptr;

    GIAutoPtrT<GIDeviceBufferD3D12> buffer = new GIDeviceBufferD3D12(device, resource.Get(), kState, desc);
    if (initialData.data()) {
        const GIUploadAllocation upload = device.Uploads().Allocate(desc.byteWidth, kUploadAlignment);
        if (!upload)
            return nullptr;
        std::ranges::copy(initialData.first(desc.byteWidth), upload.memory.begin());
        buffer->RecordUpload(upload, 0);
    }
    return buffer;
}

GIAutoPtrT<GIDeviceBufferD3D12> GIDeviceBufferD3D12::CreateStaging(GIDeviceD3D12& device, const BGBufferFields& desc) {
    constexpr D3D12_RESOURCE_STATES kState = D3D12_RESOURCE_STATE_COPY_DEST;
    const auto resource =
        CreateCommittedResource(device.Native(), D3D12_HEAP_TYPE_READBACK, BufferResourceDesc(desc.byteWidth), kState,
                                L"GIStagingDeviceBufferD3D12");
    if (!resource)
        return nullptr;
    GIAutoPtrT<GIDeviceBufferD3D12> buffer = new GIDeviceBufferD3D12(device, resource.Get(), kState, desc);
    buffer->Holder().rule = GIStateRule::Fixed;
    return buffer;
}

void GIDeviceBufferD3D12::RecordUpload(const GIUploadAllocation& upload, uint32_t destinationOffset) {
    m_device.Record([buffer = GIAutoPtrT(this), upload, destinationOffset](GICommandListD3D12& list) {
        list.TransitionResource(*buffer, D3D12_RESOURCE_STATE_COPY_DEST);
        list.FlushBarriers();
        list->CopyBufferRegion(buffer->GetResource(), destinationOffset, upload.buffer, upload.offset,
                               upload.memory.size());
    });
}

BGMappedResource GIMappableBufferD3D12::Map(uint32_t, BGMapKind, uint32_t byteOffset, uint32_t byteCount) {
    if (uint64_t{byteOffset} + std::max(byteCount, 1u) > ByteSize())
        return {};

    if (m_usage != GIUsageD3D12::Dynamic) {
        void* memory = nullptr;
        if (Holder().rule != GIStateRule::Fixed || Failed(GetResource()->Map(0, nullptr, &memory)))
            return {};
        m_mappedItself = true;
        return {static_cast<std::byte*>(memory) + byteOffset, ByteSize(), ByteSize()};
    }

    const GIUploadAllocation upload =
        Device().Uploads().Allocate(byteCount != 0 ? byteCount : ByteSize() - byteOffset, kUploadAlignment);
    m_write.Hold(upload);
    m_writeOffset = byteOffset;
    return upload ? BGMappedResource{upload.memory.data(), ByteSize(), ByteSize()} : BGMappedResource{};
}

void GIMappableBufferD3D12::Unmap(uint32_t) {
    if (std::exchange(m_mappedItself, false))
        GetResource()->Unmap(0, nullptr);
    if (const GIUploadAllocation upload = m_write.Take())
        RecordUpload(upload, m_writeOffset);
}

GIVertexBufferD3D12::GIVertexBufferD3D12(GIDeviceBufferD3D12& buffer, GIUsageD3D12 usage)
    : GIMappableBufferD3D12(buffer, usage), m_view{GetResource()->GetGPUVirtualAddress(), ByteSize(), Stride()} {}

GIIndexBufferD3D12::GIIndexBufferD3D12(GIDeviceBufferD3D12& buffer)
    : GIMappableBufferD3D12(buffer, GIUsageD3D12::Dynamic),
      m_view{GetResource()->GetGPUVirtualAddress(), ByteSize(),
             Stride() == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT} {}

GIAutoPtrT<GITexBufferD3D12> GITexBufferD3D12::Create(GIDeviceD3D12& device, const BGBufferFields& desc,
                                                      BGBytes initialData) {
    const auto memory = desc.stride != 0 ? CreateStatic(device, desc, initialData) : nullptr;
    if (!memory)
        return nullptr;
    const auto buffer = MakeRef<GITexBufferD3D12>(*memory);
    const DXGI_FORMAT format =
        desc.flags.Has(BGResourceFlag::Structured) ? DXGI_FORMAT_UNKNOWN : ToDXGIFormat(desc.format);
    const D3D12_SHADER_RESOURCE_VIEW_DESC view = BufferViewDesc(format, desc.byteWidth, desc.stride);
    buffer->m_shaderView = device.CreateShaderView(buffer->GetResource(), &view);
    return buffer->m_shaderView ? buffer : nullptr;
}

GIAutoPtrT<GIRWBufferD3D12> GIRWBufferD3D12::Create(GIDeviceD3D12& device, const BGBufferFields& desc) {
    if (desc.stride == 0 || desc.byteWidth < desc.stride)
        return nullptr;
    const auto memory = CreateStatic(device, desc, {}, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    if (!memory)
        return nullptr;
    const GIAutoPtrT<GIRWBufferD3D12> buffer = new GIRWBufferD3D12(*memory);
    return buffer->m_shaderView && buffer->m_accessView && buffer->m_rawAccessView ? buffer : nullptr;
}

GIRWBufferD3D12::GIRWBufferD3D12(GIDeviceBufferD3D12& buffer) : GIDeviceBufferD3D12(buffer) {
    const D3D12_SHADER_RESOURCE_VIEW_DESC shaderView = BufferViewDesc(DXGI_FORMAT_UNKNOWN, ByteSize(), Stride());
    const D3D12_BUFFER_UAV structures = {.NumElements = ByteSize() / Stride(), .StructureByteStride = Stride()};
    const D3D12_BUFFER_UAV words = {.NumElements = ByteSize() / 4, .Flags = D3D12_BUFFER_UAV_FLAG_RAW};
    m_shaderView = Device().CreateShaderView(GetResource(), &shaderView);
    m_accessView = Device().CreateAccessView(GetResource(), AccessViewDesc(DXGI_FORMAT_UNKNOWN, structures));
    m_rawAccessView = Device().CreateAccessView(GetResource(), AccessViewDesc(DXGI_FORMAT_R32_TYPELESS, words));
}

}  // namespace Brivant::Graphics::Engine
