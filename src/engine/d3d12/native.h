// The Direct3D 12 runtime, and the few native descriptions that the whole back end spells.
#pragma once

#include <d3d12.h>
#include <wrl/client.h>

#include <cstdint>

namespace Brivant::Graphics::Engine {

using Microsoft::WRL::ComPtr;

/// An export of d3d12.dll, which is loaded at the first call so that the module also loads where it is missing. Null
/// when the library or the export does not exist.
void* FindD3D12Export(const char* name);

template <typename FunctionPointer>
FunctionPointer FindD3D12Function(const char* name) {
    return reinterpret_cast<FunctionPointer>(FindD3D12Export(name));
}

/// `alignment` is a power of two.
constexpr uint64_t AlignUp(uint64_t value, uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

D3D12_RESOURCE_DESC BufferResourceDesc(uint64_t byteSize, D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE);

/// A named resource in a heap of its own; null when the device refuses.
ComPtr<ID3D12Resource> CreateCommittedResource(ID3D12Device& device, D3D12_HEAP_TYPE heapType,
                                               const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state,
                                               const wchar_t* debugName, const D3D12_CLEAR_VALUE* clearValue = nullptr);

D3D12_TEXTURE_COPY_LOCATION CopyLocation(ID3D12Resource* texture, uint32_t subresource);
D3D12_TEXTURE_COPY_LOCATION CopyLocation(ID3D12Resource* buffer, uint64_t offset,
                                         const D3D12_SUBRESOURCE_FOOTPRINT& footprint);

/// The format under which a pipeline knows a target: typeless and sRGB formats give their plain UNORM form.
DXGI_FORMAT NormalizeTargetFormat(DXGI_FORMAT format);

}  // namespace Brivant::Graphics::Engine
