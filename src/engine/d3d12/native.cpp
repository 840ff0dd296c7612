/*
 * Finds exports of the Direct3D 12 library at run time and builds the native structures for
 * buffers, committed resources and copies. It also maps formats to the single spelling that
 * pipelines are described with.
 */
#include "engine/d3d12/native.h"

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {

void* FindD3D12Export(const char* name) {
    // The static is initialised once, so a failed load is remembered as well and is not tried
    // again. The flag limits the search to the system directory.
    static const HMODULE library = LoadLibraryExW(L"d3d12.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return library ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
}

// A buffer counts as one row of bytes, so only its size and flags vary; the runtime accepts the
// other fields for a buffer only with these values.
D3D12_RESOURCE_DESC BufferResourceDesc(uint64_t byteSize, D3D12_RESOURCE_FLAGS flags) {
    return {
        .Dimension = D3D12_RESOURCE_DIMENSION_BUFFER,
        .Width = byteSize,
        .Height = 1,
        .DepthOrArraySize = 1,
        .MipLevels = 1,
        .Format = DXGI_FORMAT_UNKNOWN,
        .SampleDesc = {.Count = 1},
        .Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR,
        .Flags = flags,
    };
}

ComPtr<ID3D12Resource> CreateCommittedResource(ID3D12Device& device, D3D12_HEAP_TYPE heapType,
                                               const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state,
                                               const wchar_t* debugName, const D3D12_CLEAR_VALUE* clearValue) {
    const D3D12_HEAP_PROPERTIES heap = {.Type = heapType, .CreationNodeMask = 1, .VisibleNodeMask = 1};
    ComPtr<ID3D12Resource> resource;
    // Empty extents are refused before the device is asked, so a description with a zero size
    // gives null just like a failed creation.
    if (desc.Width == 0 || desc.Height == 0 || desc.DepthOrArraySize == 0 ||
        Failed(device.CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, clearValue,
                                              IID_PPV_ARGS(&resource))))
        return nullptr;
    resource->SetName(debugName);
    return resource;
}

// The type tells the runtime which member of the union to read, so it must match the one set: an
// index names a subresource of a texture, while the overload below describes texels laid out in a
// buffer.
D3D12_TEXTURE_COPY_LOCATION CopyLocation(ID3D12Resource* texture, uint32_t subresource) {
    D3D12_TEXTURE_COPY_LOCATION location = {texture, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX};
    location.SubresourceIndex = subresource;
    return location;
}

D3D12_TEXTURE_COPY_LOCATION CopyLocation(ID3D12Resource* buffer, uint64_t offset,
                                         const D3D12_SUBRESOURCE_FOOTPRINT& footprint) {
    D3D12_TEXTURE_COPY_LOCATION location = {buffer, D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT};
    // `offset` counts bytes from the start of the buffer, and the footprint gives format, size and
    // row pitch from there.
    location.PlacedFootprint = {offset, footprint};
    return location;
}

DXGI_FORMAT NormalizeTargetFormat(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_TYPELESS:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: return DXGI_FORMAT_R8G8B8A8_UNORM;
        // The depth case turns a typeless resource format into the one its depth view uses, so it
        // gives a D24 format and not a UNORM colour one.
        case DXGI_FORMAT_R24G8_TYPELESS: return DXGI_FORMAT_D24_UNORM_S8_UINT;
        case DXGI_FORMAT_BC1_TYPELESS:
        case DXGI_FORMAT_BC1_UNORM_SRGB: return DXGI_FORMAT_BC1_UNORM;
        case DXGI_FORMAT_BC2_TYPELESS:
        case DXGI_FORMAT_BC2_UNORM_SRGB: return DXGI_FORMAT_BC2_UNORM;
        case DXGI_FORMAT_BC3_TYPELESS:
        case DXGI_FORMAT_BC3_UNORM_SRGB: return DXGI_FORMAT_BC3_UNORM;
        case DXGI_FORMAT_B8G8R8A8_TYPELESS:
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: return DXGI_FORMAT_B8G8R8A8_UNORM;
        case DXGI_FORMAT_B8G8R8X8_TYPELESS:
        case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB: return DXGI_FORMAT_B8G8R8X8_UNORM;
        case DXGI_FORMAT_BC7_TYPELESS:
        case DXGI_FORMAT_BC7_UNORM_SRGB: return DXGI_FORMAT_BC7_UNORM;
        // A format not listed comes back unchanged, R16G16B16A16_FLOAT for one, so normalising
        // twice gives the same as once.
        default: return format;
    }
}

}  // namespace Brivant::Graphics::Engine
