// Direct3D 11 vertex, index, tex and read-write buffers. The creating functions answer null when the device refuses.
#pragma once

#include "engine/d3d11/backend_device.h"

namespace Brivant::Graphics::Engine {

/// A native buffer. Buffers that share their memory hold the same one.
class GIDeviceBufferD3D11 final : public GIRefCounted {
public:
    /// A staging buffer gets no bind flags, whatever is asked for. `initialData` is null or fills the buffer.
    static GIAutoPtrT<GIDeviceBufferD3D11> Create(ID3D11Device& device, const BGBufferFields& fields, UINT bindFlags,
                                                  const void* initialData);

    GIDeviceBufferD3D11(ComPtr<ID3D11Buffer> buffer, uint32_t byteWidth, uint32_t stride)
        : m_buffer(std::move(buffer)), m_byteWidth(byteWidth), m_stride(stride) {}

    ID3D11Buffer* Native() const { return m_buffer.Get(); }
    uint32_t ByteWidth() const { return m_byteWidth; }
    uint32_t Stride() const { return m_stride; }
    bool Contains(uint32_t offset, uint32_t byteCount) const { return uint64_t{offset} + byteCount <= m_byteWidth; }

private:
    ComPtr<ID3D11Buffer> m_buffer;
    uint32_t m_byteWidth;
    uint32_t m_stride;
};

/// The part that all four kinds of buffer have.
class GIBufferD3D11 {
public:
    GIDeviceBufferD3D11* DeviceBuffer() const { return m_buffer; }

protected:
    explicit GIBufferD3D11(GIDeviceBufferD3D11* buffer) : m_buffer(buffer) {}
    ~GIBufferD3D11() = default;

private:
    GIAutoPtrT<GIDeviceBufferD3D11> m_buffer;
};

/// A buffer that the input assembler reads.
template <typename Interface, UINT BindFlag>
class GIInputBufferD3D11 final : public Interface, public GIBufferD3D11 {
public:
    static constexpr UINT kBindFlag = BindFlag;

    explicit GIInputBufferD3D11(GIDeviceBufferD3D11* buffer) : GIBufferD3D11(buffer) {}
};

using GIVertexBufferD3D11 = GIInputBufferD3D11<GIVertexBuffer, D3D11_BIND_VERTEX_BUFFER>;
using GIIndexBufferD3D11 = GIInputBufferD3D11<GIIndexBuffer, D3D11_BIND_INDEX_BUFFER>;

class GITexBufferD3D11 final : public GITexBuffer, public GIBufferD3D11, public GIShaderReadableD3D11 {
public:
    static GIAutoPtrT<GITexBufferD3D11> Create(ID3D11Device& device, const BGBufferFields& fields,
                                               const void* initialData);
    /// Views `buffer` with the stride and format of `fields`; there is no view when shaders cannot read that buffer.
    static GIAutoPtrT<GITexBufferD3D11> Share(ID3D11Device& device, const BGBufferFields& fields,
                                              GIDeviceBufferD3D11& buffer);

    GITexBufferD3D11(GIDeviceBufferD3D11* buffer, ComPtr<ID3D11ShaderResourceView> shaderView)
        : GIBufferD3D11(buffer), GIShaderReadableD3D11(std::move(shaderView)) {}
};

class GIRWBufferD3D11 final : public GIRWBuffer, public GIBufferD3D11, public GIShaderReadableD3D11 {
public:
    /// Shaders write a buffer that is not structured through a raw view, so it needs the `RawViews` flag.
    static GIAutoPtrT<GIRWBufferD3D11> Create(ID3D11Device& device, BGBufferFields fields);

    GIRWBufferD3D11(GIDeviceBufferD3D11* buffer, ComPtr<ID3D11ShaderResourceView> shaderView,
                    ComPtr<ID3D11UnorderedAccessView> accessView)
        : GIBufferD3D11(buffer), GIShaderReadableD3D11(std::move(shaderView)), m_accessView(std::move(accessView)) {}

    /// Null for a staging buffer.
    ID3D11UnorderedAccessView* UnorderedAccessView() const { return m_accessView.Get(); }

private:
    ComPtr<ID3D11UnorderedAccessView> m_accessView;
};

/// Null unless `resource` is one of the four kinds of buffer.
inline GIDeviceBufferD3D11* DeviceBufferOf(const BGDeviceResource* resource) {
    return GetOrNull(BackendAs<GIBufferD3D11>(resource), &GIBufferD3D11::DeviceBuffer);
}

/// Copies everything when both sub-resources are `kWholeResource`, between buffers of one size only. False for a range
/// that passes either buffer's end.
bool CopyBufferRange(ID3D11DeviceContext& context, const GIDeviceBufferD3D11& destination,
                     uint32_t destinationSubresource, const GIDeviceBufferD3D11& source, uint32_t sourceSubresource,
                     uint32_t destinationOffset, uint32_t sourceOffset, uint32_t byteCount);

}  // namespace Brivant::Graphics::Engine
