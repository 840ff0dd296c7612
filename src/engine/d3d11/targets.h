// Direct3D 11 render targets, swap chains and depth targets. The creating functions answer null when the device
// refuses.
#pragma once

#include "engine/d3d11/backend_device.h"

namespace Brivant::Graphics::Engine {

class GITargetD3D11 : public GITarget {
public:
    ID3D11Resource* GetNativeResource() const { return m_texture.Get(); }

protected:
    ComPtr<ID3D11Resource> m_texture;
};

/// A target that pixels are drawn into.
class GIFragmentTargetD3D11 : public GITargetD3D11 {
public:
    ID3D11RenderTargetView* RenderView() const { return m_renderView.Get(); }

protected:
    /// Takes the view and the texture that it shows; null lets go of both.
    void SetRenderView(ID3D11RenderTargetView* view);

private:
    ComPtr<ID3D11RenderTargetView> m_renderView;
};

class GIRenderTargetD3D11 final : public GIFragmentTargetD3D11, public GIShaderReadableD3D11 {
public:
    static GIAutoPtrT<GIRenderTargetD3D11> Create(ID3D11Device& device, const BGTargetFields& fields);

    /// `shaderView` may be null.
    GIRenderTargetD3D11(ID3D11RenderTargetView& renderView, ID3D11ShaderResourceView* shaderView)
        : GIShaderReadableD3D11(shaderView) {
        SetRenderView(&renderView);
    }
    ~GIRenderTargetD3D11() override;

    GITargetType GetTargetType() const override { return GITargetType::RenderTarget; }
};

/// Draws into buffer 0 of a swap chain. The object stays the same across resizes.
class GISwapChainD3D11 final : public GIFragmentTargetD3D11 {
public:
    static GIAutoPtrT<GISwapChainD3D11> Create(GIDeviceD3D11& device, const BGTargetFields& fields);
    static GIAutoPtrT<GISwapChainD3D11> Adopt(const GIDeviceD3D11& device, IDXGISwapChain& swapChain);

    /// Lets go of buffer 0 and its view before the chain, then touches the newest chain left on the device.
    ~GISwapChainD3D11() override;

    GITargetType GetTargetType() const override { return GITargetType::SwapChain; }
    IDXGISwapChain& Native() const { return *m_swapChain.Get(); }

    /// The swap chain as a descriptor would ask for it; null when it cannot be read.
    GIAutoPtrT<BGTargetDesc> Describe() const;
    /// When the resize is refused the old buffers stay in use.
    bool Resize(const GIDeviceD3D11& device, const BGTargetFields& fields);

private:
    explicit GISwapChainD3D11(IDXGISwapChain& swapChain) : m_swapChain(&swapChain) {}

    bool AcquireBackBuffer(ID3D11Device& device);
    void ReleaseBackBuffer(ID3D11DeviceContext& context);
    /// Clears buffer 0, which the next picture overwrites whole before it is presented.
    void TouchBackBuffer();

    ComPtr<IDXGISwapChain> m_swapChain;
    /// Set for a chain that the device made itself; a host's chain is never touched.
    GIAutoPtrT<GIDeviceD3D11> m_owner;
};

class GIDepthTargetD3D11 final : public GITargetD3D11 {
public:
    static GIAutoPtrT<GIDepthTargetD3D11> Create(ID3D11Device& device, const BGTargetFields& fields);

    explicit GIDepthTargetD3D11(ID3D11DepthStencilView& view);
    ~GIDepthTargetD3D11() override;

    GITargetType GetTargetType() const override { return GITargetType::DepthTarget; }
    ID3D11DepthStencilView* DepthView() const { return m_depthView.Get(); }

private:
    ComPtr<ID3D11DepthStencilView> m_depthView;
};

/// The native texture behind a texture, a target or a depth buffer; null for any other resource.
ID3D11Resource* NativeTextureOf(const BGDeviceResource* resource);

}  // namespace Brivant::Graphics::Engine
