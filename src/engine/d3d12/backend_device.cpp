#include "engine/d3d12/backend_device.h"

#include "base/hresult.h"
#include "engine/d3d/translation.h"

namespace Brivant::Graphics::Engine {

GIAutoPtrT<GIDeviceD3D12> GIDeviceD3D12::Create(ID3D12Device2& native) {
    const auto queue = GICommandQueueD3D12::Create(native, D3D12_COMMAND_LIST_TYPE_DIRECT);
    return queue ? new GIDeviceD3D12(native, *queue) : nullptr;
}

GIDeviceD3D12::GIDeviceD3D12(ID3D12Device2& native, GICommandQueueD3D12& queue)
    : m_native(&native),
      m_descriptorAllocators{{{native, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV},
                              {native, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER},
                              {native, D3D12_DESCRIPTOR_HEAP_TYPE_RTV},
                              {native, D3D12_DESCRIPTOR_HEAP_TYPE_DSV}}},
      m_viewHeap(*this, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV),
      m_samplerHeap(*this, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER),
      m_uploads(*this),
      m_uploadTextures(*this),
      m_commands(*this, queue) {
    // Only windows need the factory.
    if (Failed(CreateDXGIFactory1(IID_PPV_ARGS(&m_factory))))
        m_factory = nullptr;
}

bool GIDeviceD3D12::IsRemoved() const {
    return Failed(m_native->GetDeviceRemovedReason());
}

GIDescriptorsD3D12 GIDeviceD3D12::CreateShaderView(ID3D12Resource* resource,
                                                   const D3D12_SHADER_RESOURCE_VIEW_DESC* desc) {
    GIDescriptorsD3D12 view = Descriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV).Allocate();
    if (view)
        m_native->CreateShaderResourceView(resource, desc, view->First());
    return view;
}

GIDescriptorsD3D12 GIDeviceD3D12::CreateAccessView(ID3D12Resource* resource,
                                                   const D3D12_UNORDERED_ACCESS_VIEW_DESC& desc) {
    GIDescriptorsD3D12 view = Descriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV).Allocate();
    if (view)
        m_native->CreateUnorderedAccessView(resource, nullptr, &desc, view->First());
    return view;
}

GIDescriptorsD3D12 GIDeviceD3D12::CreateSampler(const D3D12_SAMPLER_DESC& desc) {
    GIDescriptorsD3D12 sampler = Descriptors(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER).Allocate();
    if (sampler)
        m_native->CreateSampler(&desc, sampler->First());
    return sampler;
}

D3D12_CPU_DESCRIPTOR_HANDLE GIDeviceD3D12::NullDescriptor(D3D12_DESCRIPTOR_RANGE_TYPE type,
                                                          D3D_SRV_DIMENSION dimension) {
    GIDescriptorsD3D12& descriptor = m_nullDescriptors[{type, dimension}];
    if (!descriptor)
        descriptor = CreateNullDescriptor(type, dimension);
    return FirstOf(descriptor);
}

GIDescriptorsD3D12 GIDeviceD3D12::CreateNullDescriptor(D3D12_DESCRIPTOR_RANGE_TYPE type, D3D_SRV_DIMENSION dimension) {
    if (type == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER) {
        // What Direct3D 11 samples with when no sampler is bound.
        return CreateSampler(ToD3DSamplerDesc<D3D12_SAMPLER_DESC>(
            {.minFilter = BGFilter::Linear, .magFilter = BGFilter::Linear, .maxLod = D3D12_FLOAT32_MAX}));
    }

    // The dimensions of textures are numbered alike in reflection and in both kinds of view.
    const bool isTexture = dimension > D3D_SRV_DIMENSION_BUFFER && dimension < D3D_SRV_DIMENSION_BUFFEREX;
    if (type == D3D12_DESCRIPTOR_RANGE_TYPE_UAV)
        return CreateAccessView(
            nullptr, {DXGI_FORMAT_R32_UINT, isTexture ? D3D12_UAV_DIMENSION(dimension) : D3D12_UAV_DIMENSION_BUFFER});
    const D3D12_SHADER_RESOURCE_VIEW_DESC view = {
        .Format = isTexture ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_R32_UINT,
        .ViewDimension = isTexture ? D3D12_SRV_DIMENSION(dimension) : D3D12_SRV_DIMENSION_BUFFER,
        .Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING,
    };
    return CreateShaderView(nullptr, &view);
}

D3D12_CPU_DESCRIPTOR_HANDLE GIDeviceD3D12::NullRenderView() {
    if (!m_nullRenderView) {
        m_nullRenderView = Descriptors(D3D12_DESCRIPTOR_HEAP_TYPE_RTV).Allocate();
        const D3D12_RENDER_TARGET_VIEW_DESC desc = {DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RTV_DIMENSION_TEXTURE2D};
        if (m_nullRenderView)
            m_native->CreateRenderTargetView(nullptr, &desc, m_nullRenderView->First());
    }
    return FirstOf(m_nullRenderView);
}

void GIDeviceD3D12::Flush(bool wait) {
    m_hasUnsubmittedCommands = false;
    m_commands.Flush(wait);
}

void GIDeviceD3D12::BindDescriptorHeaps(GICommandListD3D12& list) {
    std::array<ID3D12DescriptorHeap*, 2> heaps = {};
    UINT count = 0;
    for (ID3D12DescriptorHeap* heap : {m_viewHeap.CurrentHeap(), m_samplerHeap.CurrentHeap()}) {
        if (heap)
            heaps[count++] = heap;
    }
    if (count != 0)
        list->SetDescriptorHeaps(count, heaps.data());
}

void GIDeviceD3D12::RetireRecordingMemory(uint64_t fenceValue) {
    m_viewHeap.RetireUsedHeaps(fenceValue);
    m_samplerHeap.RetireUsedHeaps(fenceValue);
    m_uploadTextures.RetireUsedBlocks(fenceValue);
}

}  // namespace Brivant::Graphics::Engine
