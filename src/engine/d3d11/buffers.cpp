/*
 * Creates Direct3D 11 buffers with the views through which shaders read and write them, and copies
 * byte ranges between buffers. The tex and read-write kinds first have
 * `GIDeviceBufferD3D11::Create` make the native buffer and then add their views to it. A staging
 * buffer stops after the first step, since it cannot be bound. When a view cannot be made the
 * creation fails as a whole, except in `Share`, whose caller has to look for a missing view.
 */
#include "engine/d3d11/buffers.h"

#include "base/hresult.h"
#include "engine/d3d/translation.h"

namespace Brivant::Graphics::Engine {
namespace {

/// A raw view addresses a buffer in 32-bit words.
constexpr uint32_t kRawElementSize = 4;

bool IsStaging(const BGBufferFields& fields) {
    return ToD3DUsage(fields.usage) == D3D11_USAGE_STAGING;
}

/// How many view elements cover the buffer's whole records; 0 when either size is 0.
uint32_t ViewElementCount(uint32_t byteWidth, uint32_t stride, uint32_t viewElementSize) {
    // Integer division drops a partial record at the end before the bytes are counted in view
    // elements. With 100 bytes and a stride of 16 there are 6 whole records, or 96 bytes, which
    // make 24 elements of 4 bytes.
    return stride != 0 && viewElementSize != 0 ? byteWidth / stride * stride / viewElementSize : 0;
}

ComPtr<ID3D11ShaderResourceView> CreateShaderView(ID3D11Device& device, const GIDeviceBufferD3D11& buffer,
                                                  DXGI_FORMAT format, uint32_t elementCount) {
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = format;
    desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    desc.Buffer.NumElements = elementCount;
    ComPtr<ID3D11ShaderResourceView> view;
    // An empty range is turned down before the device is asked, so null stands for that as well as
    // for a refusal.
    if (elementCount == 0 || Failed(device.CreateShaderResourceView(buffer.Native(), &desc, &view)))
        return nullptr;
    return view;
}

ComPtr<ID3D11UnorderedAccessView> CreateAccessView(ID3D11Device& device, const GIDeviceBufferD3D11& buffer,
                                                   bool structured) {
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
    // A structured view has no format of its own, as its element size comes from the buffer's
    // stride. A raw view must be typeless 32-bit and carry the raw flag set below.
    desc.Format = structured ? DXGI_FORMAT_UNKNOWN : DXGI_FORMAT_R32_TYPELESS;
    desc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    // For 256 bytes with a stride of 32, a structured view gets 8 elements and a raw view 64.
    desc.Buffer.NumElements =
        ViewElementCount(buffer.ByteWidth(), buffer.Stride(), structured ? buffer.Stride() : kRawElementSize);
    desc.Buffer.Flags = structured ? 0 : D3D11_BUFFER_UAV_FLAG_RAW;
    ComPtr<ID3D11UnorderedAccessView> view;
    if (desc.Buffer.NumElements == 0 || Failed(device.CreateUnorderedAccessView(buffer.Native(), &desc, &view)))
        return nullptr;
    return view;
}

}  // namespace

GIAutoPtrT<GIDeviceBufferD3D11> GIDeviceBufferD3D11::Create(ID3D11Device& device, const BGBufferFields& fields,
                                                            UINT bindFlags, const void* initialData) {
    // This tests the flags that were asked for, not those left after the staging rule below, so a
    // structured staging buffer still keeps its stride.
    const bool structured = fields.flags.Has(BGResourceFlag::Structured) && (bindFlags & D3D11_BIND_SHADER_RESOURCE);
    const D3D11_BUFFER_DESC desc{
        .ByteWidth = fields.byteWidth,
        .Usage = ToD3DUsage(fields.usage),
        .BindFlags = IsStaging(fields) ? 0 : bindFlags,
        .CPUAccessFlags = ToD3DCPUAccess(fields.cpuAccess),
        .MiscFlags = ToD3DMiscFlags(fields.flags),
        .StructureByteStride = structured ? fields.stride : 0,
    };
    // The two pitches have no meaning for a buffer and stay 0.
    const D3D11_SUBRESOURCE_DATA data{initialData, 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    if (desc.ByteWidth == 0 || Failed(device.CreateBuffer(&desc, initialData ? &data : nullptr, &buffer)))
        return nullptr;
    return MakeRef<GIDeviceBufferD3D11>(buffer, fields.byteWidth, fields.stride);
}

GIAutoPtrT<GITexBufferD3D11> GITexBufferD3D11::Create(ID3D11Device& device, const BGBufferFields& fields,
                                                      const void* initialData) {
    const auto buffer = GIDeviceBufferD3D11::Create(device, fields, D3D11_BIND_SHADER_RESOURCE, initialData);
    if (!buffer)
        return nullptr;
    if (IsStaging(fields))
        return MakeRef<GITexBufferD3D11>(buffer, nullptr);
    // The view is made in the same way as for shared memory. A result without one is dropped here,
    // and the new buffer goes with it.
    const auto texBuffer = Share(device, fields, *buffer);
    return texBuffer->ShaderView() ? texBuffer : nullptr;
}

GIAutoPtrT<GITexBufferD3D11> GITexBufferD3D11::Share(ID3D11Device& device, const BGBufferFields& fields,
                                                     GIDeviceBufferD3D11& buffer) {
    // The stride comes from `fields` and not from the buffer, so one piece of memory can be viewed
    // with different record sizes. As it is also the element size, the count is that of whole
    // records: 64 bytes at a stride of 12 give 5.
    const uint32_t elementCount = ViewElementCount(buffer.ByteWidth(), fields.stride, fields.stride);
    return MakeRef<GITexBufferD3D11>(&buffer,
                                     CreateShaderView(device, buffer, ToDXGIFormat(fields.format), elementCount));
}

GIAutoPtrT<GIRWBufferD3D11> GIRWBufferD3D11::Create(ID3D11Device& device, BGBufferFields fields) {
    // Direct3D does not let a structured buffer serve as a vertex or index buffer, hence the
    // shorter set of flags.
    constexpr UINT kStructuredBindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
    constexpr UINT kRawBindFlags =
        kStructuredBindFlags | D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_RENDER_TARGET;

    const bool structured = fields.flags.Has(BGResourceFlag::Structured);
    // A staging buffer gets no views, so the flag that permits raw ones is taken off first.
    // `fields` is a copy, and the caller's own stays as it was.
    if (IsStaging(fields))
        fields.flags.Clear(BGResourceFlag::RawViews);
    const auto buffer =
        GIDeviceBufferD3D11::Create(device, fields, structured ? kStructuredBindFlags : kRawBindFlags, nullptr);
    if (!buffer)
        return nullptr;
    if (IsStaging(fields))
        return MakeRef<GIRWBufferD3D11>(buffer, nullptr, nullptr);

    // Without structure the format sets the element size: 64 bytes with a stride of 16 and a
    // 4-byte format make 16 elements, where a structured view would have 4. A size of 0 leads to
    // no view and so to a null result.
    const uint32_t elementSize = structured ? fields.stride : BytesPerPixel(fields.format);
    const auto shaderView =
        CreateShaderView(device, *buffer, structured ? DXGI_FORMAT_UNKNOWN : ToDXGIFormat(fields.format),
                         ViewElementCount(fields.byteWidth, fields.stride, elementSize));
    const auto accessView = CreateAccessView(device, *buffer, structured);
    if (!shaderView || !accessView)
        return nullptr;
    return MakeRef<GIRWBufferD3D11>(buffer, shaderView, accessView);
}

bool CopyBufferRange(ID3D11DeviceContext& context, const GIDeviceBufferD3D11& destination,
                     uint32_t destinationSubresource, const GIDeviceBufferD3D11& source, uint32_t sourceSubresource,
                     uint32_t destinationOffset, uint32_t sourceOffset, uint32_t byteCount) {
    // `Contains` adds in 64 bits, so a large offset cannot wrap round and pass. The check also
    // applies to whole copies, which otherwise ignore the range.
    if (!destination.Contains(destinationOffset, byteCount))
        return false;
    if (destinationSubresource == kWholeResource && sourceSubresource == kWholeResource) {
        // The runtime drops a whole copy between buffers of different sizes without a word.
        if (destination.ByteWidth() != source.ByteWidth())
            return false;
        context.CopyResource(destination.Native(), source.Native());
        return true;
    }
    if (!source.Contains(sourceOffset, byteCount))
        return false;
    // For a buffer the box counts bytes along x, with an exclusive end and an extent of 1 in y and
    // z. Offset 16 with 32 bytes gives 16 to 48. The sum cannot overflow, as the source check has
    // passed.
    const D3D11_BOX box{sourceOffset, 0, 0, sourceOffset + byteCount, 1, 1};
    context.CopySubresourceRegion(destination.Native(), destinationSubresource, destinationOffset, 0, 0,
                                  source.Native(), sourceSubresource, &box);
    return true;
}

}  // namespace Brivant::Graphics::Engine
