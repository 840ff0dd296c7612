#pragma once

#include <dxgi1_4.h>

#include <vector>

#include "engine/d3d12/descriptor_allocator.h"
#include "engine/d3d12/resource.h"

namespace Brivant::Graphics::Engine {

class GIDeviceD3D12;

class GITargetD3D12 : public GITarget, public GIResourceD3D12 {
public:
    /// The render-target or depth-stencil view. A swap chain's changes, on the recording thread, with every present.
    D3D12_CPU_DESCRIPTOR_HANDLE View() const { return m_view; }
    /// As a pipeline lists it.
    DXGI_FORMAT Format() const { return m_format; }
    /// A pipeline that draws into the target takes the same count. A swap chain's buffers have one sample.
    UINT SampleCount() const { return m_sampleCount; }

protected:
    GITargetD3D12(ID3D12Resource* resource, D3D12_RESOURCE_STATES state, D3D12_CPU_DESCRIPTOR_HANDLE view);

    D3D12_CPU_DESCRIPTOR_HANDLE m_view;
    DXGI_FORMAT m_format;
    UINT m_sampleCount;
    /// The run behind `m_view` when this target made it; null for a view that the caller keeps.
    GIDescriptorsD3D12 m_viewDescriptors;
};

/// A target that colours are drawn into.
class GIFragmentTargetD3D12 : public GITargetD3D12 {
protected:
    using GITargetD3D12::GITargetD3D12;
};

class GIRenderTargetD3D12 final : public GIFragmentTargetD3D12 {
public:
    /// Single-sampled, with one slice. Null when the device refuses.
    static GIAutoPtrT<GIRenderTargetD3D12> Create(GIDeviceD3D12& device, const BGTargetFields& desc);
    GIRenderTargetD3D12(ID3D12Resource& resource, D3D12_RESOURCE_STATES state, D3D12_CPU_DESCRIPTOR_HANDLE renderView,
                        D3D12_CPU_DESCRIPTOR_HANDLE shaderView)
        : GIFragmentTargetD3D12(&resource, state, renderView), m_shaderView(shaderView) {}

    GITargetType GetTargetType() const override { return GITargetType::RenderTarget; }
    D3D12_CPU_DESCRIPTOR_HANDLE ShaderView() const override { return m_shaderView; }
    GIDescriptorsD3D12 ShaderViewDescriptors() const override { return m_shaderViewDescriptors; }

private:
    D3D12_CPU_DESCRIPTOR_HANDLE m_shaderView;
    GIDescriptorsD3D12 m_shaderViewDescriptors;
};

class GIDepthTargetD3D12 final : public GITargetD3D12 {
public:
    /// Single-sampled, with one slice. Null when the device refuses.
    static GIAutoPtrT<GIDepthTargetD3D12> Create(GIDeviceD3D12& device, const BGTargetFields& desc);
    GIDepthTargetD3D12(ID3D12Resource& resource, D3D12_CPU_DESCRIPTOR_HANDLE depthView)
        : GITargetD3D12(&resource, D3D12_RESOURCE_STATE_DEPTH_WRITE, depthView) {}

    GITargetType GetTargetType() const override { return GITargetType::DepthTarget; }
};

/// A target whose resource is whichever back buffer is to be drawn next.
class GISwapChainD3D12 final : public GIFragmentTargetD3D12 {
public:
    /// A flip-model chain for the descriptor's window. Null when DXGI refuses.
    static GIAutoPtrT<GISwapChainD3D12> Create(GIDeviceD3D12& device, const BGTargetFields& desc, bool allowTearing);
    /// Null when `native` is not a Direct3D 12 chain.
    static GIAutoPtrT<GISwapChainD3D12> Wrap(GIDeviceD3D12& device, IDXGISwapChain& native);

    GITargetType GetTargetType() const override { return GITargetType::SwapChain; }

    /// What the native chain says of itself.
    BGTargetFields Describe() const;
    bool AllowsTearing() const { return (m_desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0; }

    /// The GPU must be idle. After a refusal the chain has its old buffers again.
    bool Resize(const BGTargetFields& desc);
    /// Recording thread, once the current buffer has been submitted in the present state: shows it and moves on.
    HRESULT Present(uint32_t syncInterval, uint32_t flags);

private:
    GISwapChainD3D12(GIDeviceD3D12& device, IDXGISwapChain3& native);

    bool FetchBuffers();
    void SelectCurrentBuffer();

    GIDeviceD3D12& m_device;
    ComPtr<IDXGISwapChain3> m_native;
    DXGI_SWAP_CHAIN_DESC m_desc = {};
    std::vector<ComPtr<ID3D12Resource>> m_buffers;
    GIDescriptorsD3D12 m_bufferViews;
};

}  // namespace Brivant::Graphics::Engine
