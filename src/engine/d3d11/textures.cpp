#include "engine/d3d11/textures.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "base/hresult.h"
#include "engine/d3d/translation.h"
#include "engine/d3d11/release_trace.h"

namespace Brivant::Graphics::Engine {
namespace {

constexpr uint32_t kCubeFaces = 6;

using InitialData = std::vector<D3D11_SUBRESOURCE_DATA>;

/// The fields that the three native descriptions have in common.
template <typename NativeDesc>
NativeDesc Describe(const BGTextureFields& fields) {
    NativeDesc desc{};
    desc.Width = fields.width;
    desc.MipLevels = fields.mipLevels;
    desc.Format = ToDXGIFormat(fields.format);
    desc.Usage = ToD3DUsage(fields.usage);
    desc.CPUAccessFlags = ToD3DCPUAccess(fields.cpuAccess);
    if (desc.Usage != D3D11_USAGE_STAGING) {
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        desc.MiscFlags = ToD3DMiscFlags(fields.flags);
        if (fields.flags.Has(BGResourceFlag::GenerateMips))
            desc.BindFlags |= D3D11_BIND_RENDER_TARGET;  // The smaller levels are made by rendering into them.
    }
    return desc;
}

struct DataLayout {
    uint32_t slices = 1;
    uint32_t longestSide = 0;  ///< Texels: decides the length of a full mip chain.
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;
};

/// One record for each sub-resource, the pitches halving from level to level. Nothing when a pointer is missing: the
/// API would read on regardless.
std::optional<InitialData> LayOut(std::span<const void* const> data, uint32_t mipLevels, const DataLayout& layout) {
    if (layout.slices == 0)
        return std::nullopt;
    InitialData records;
    if (data.empty())
        return records;

    const uint32_t levels = mipLevels != 0 ? mipLevels : std::bit_width(layout.longestSide);
    const size_t pointersPerSlice = data.size() / layout.slices;
    if (pointersPerSlice < levels)
        return std::nullopt;

    const auto halved = [](uint32_t pitch) { return pitch > 1 ? pitch / 2 : pitch; };
    for (uint32_t slice = 0; slice < layout.slices; ++slice) {
        D3D11_SUBRESOURCE_DATA record{nullptr, layout.rowPitch, layout.slicePitch};
        for (const void* pointer : data.subspan(slice * pointersPerSlice, levels)) {
            if (!pointer)
                return std::nullopt;
            record.pSysMem = pointer;
            records.push_back(record);
            record.SysMemPitch = halved(record.SysMemPitch);
            record.SysMemSlicePitch = halved(record.SysMemSlicePitch);
        }
    }
    return records;
}

template <typename NativeDesc, typename Native>
ComPtr<ID3D11Resource> CreateNative(
    ID3D11Device& device, HRESULT (ID3D11Device::*create)(const NativeDesc*, const D3D11_SUBRESOURCE_DATA*, Native**),
    const NativeDesc& desc, std::span<const void* const> data, const DataLayout& layout) {
    const std::optional<InitialData> records = LayOut(data, desc.MipLevels, layout);
    ComPtr<Native> texture;
    if (!records || Failed((device.*create)(&desc, records->empty() ? nullptr : records->data(), &texture)))
        return nullptr;
    return texture;
}

ComPtr<ID3D11Resource> CreateTexture1D(ID3D11Device& device, const BGTextureFields& fields,
                                       std::span<const void* const> data) {
    auto desc = Describe<D3D11_TEXTURE1D_DESC>(fields);
    desc.ArraySize = fields.arraySize;
    return CreateNative(device, &ID3D11Device::CreateTexture1D, desc, data, {desc.ArraySize, fields.width});
}

ComPtr<ID3D11Resource> CreateTexture2D(ID3D11Device& device, const BGTextureFields& fields,
                                       std::span<const void* const> data) {
    auto desc = Describe<D3D11_TEXTURE2D_DESC>(fields);
    desc.Height = fields.height;
    desc.ArraySize = fields.arraySize;
    desc.SampleDesc = {std::max(fields.sampleCount, 1u), fields.sampleQuality};
    if (fields.kind == BGTextureKind::Cube) {
        desc.ArraySize = kCubeFaces;
        desc.MiscFlags |= D3D11_RESOURCE_MISC_TEXTURECUBE;
    }
    return CreateNative(device, &ID3D11Device::CreateTexture2D, desc, data,
                        {desc.ArraySize, std::max(fields.width, fields.height), fields.rowPitch});
}

ComPtr<ID3D11Resource> CreateTexture3D(ID3D11Device& device, const BGTextureFields& fields,
                                       std::span<const void* const> data) {
    auto desc = Describe<D3D11_TEXTURE3D_DESC>(fields);
    desc.Height = fields.height;
    desc.Depth = fields.depth;
    return CreateNative(device, &ID3D11Device::CreateTexture3D, desc, data,
                        {1, std::max({fields.width, fields.height, fields.depth}), fields.rowPitch, fields.slicePitch});
}

ComPtr<ID3D11Resource> CreateOfKind(ID3D11Device& device, const BGTextureFields& fields,
                                    std::span<const void* const> data) {
    using enum BGTextureKind;
    switch (fields.kind) {
        case Texture1D:
        case Texture1DArray: return CreateTexture1D(device, fields, data);
        case Texture2D:
        case Texture2DArray:
        case Cube: return CreateTexture2D(device, fields, data);
        case Texture3D: return CreateTexture3D(device, fields, data);
    }
    return nullptr;
}

}  // namespace

GITextureD3D11::~GITextureD3D11() {
    TraceRelease("texture", GetNativeResource());
}

GIAutoPtrT<GITextureD3D11> GITextureD3D11::Create(ID3D11Device& device, const BGTextureFields& fields,
                                                  std::span<const void* const> data) {
    const ComPtr<ID3D11Resource> texture = CreateOfKind(device, fields, data);
    if (!texture)
        return nullptr;
    ComPtr<ID3D11ShaderResourceView> view;
    if (ToD3DUsage(fields.usage) != D3D11_USAGE_STAGING &&
        Failed(device.CreateShaderResourceView(texture.Get(), nullptr, &view)))
        return nullptr;
    return MakeRef<GITextureD3D11>(texture, view);
}

GIAutoPtrT<GITextureD3D11> GITextureD3D11::CreateTextureFromView(ID3D11ShaderResourceView& view) {
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    view.GetDesc(&desc);
    if (desc.ViewDimension != D3D11_SRV_DIMENSION_TEXTURE1D && desc.ViewDimension != D3D11_SRV_DIMENSION_TEXTURE2D)
        return nullptr;
    return MakeRef<GITextureD3D11>(ResourceOf(view), &view);
}

ComPtr<ID3D11Resource> ResourceOf(ID3D11View& view) {
    ComPtr<ID3D11Resource> resource;
    view.GetResource(&resource);
    return resource;
}

}  // namespace Brivant::Graphics::Engine
