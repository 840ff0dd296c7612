// The native Direct3D 11 device with its context and DXGI objects, and the wrappers of its immutable states.
#pragma once

#include <d3d11.h>
#include <dxgi.h>
#include <wrl/client.h>

#include <vector>

#include "engine/d3d/effect_constants.h"
#include "engine/resources.h"

namespace Brivant::Graphics::Engine {

using Microsoft::WRL::ComPtr;

class GIDeviceD3D11 final : public GIDevice {
public:
    explicit GIDeviceD3D11(ID3D11Device& device);
    /// Lets go of its members in the order that they would go by themselves, the native device last.
    ~GIDeviceD3D11() override;

    ID3D11Device& Native() const { return *m_device.Get(); }
    ID3D11DeviceContext& Context() const { return *m_context.Get(); }
    /// Null only for a device that DXGI does not know.
    IDXGIAdapter* Adapter() const { return m_adapter.Get(); }
    IDXGIFactory* Factory() const { return m_factory.Get(); }
    D3D_FEATURE_LEVEL FeatureLevel() const { return m_featureLevel; }

    /// Hands out `GIConstantBufferD3D11`s.
    GIConstantBufferRegistry& ConstantBuffers() { return m_constantBuffers; }

    // Three independent stacks of what the context had bound, whoever bound it. A pop without a push does nothing.
    void PushBlendState();
    void PopBlendState();
    void PushDepthState();
    void PopDepthState();
    void PushRasterState();
    void PopRasterState();

private:
    struct BlendBinding {
        ComPtr<ID3D11BlendState> state;
        BGColor factor = kDefaultBlendFactor;
        UINT sampleMask = kAllSamples;
    };
    struct DepthBinding {
        ComPtr<ID3D11DepthStencilState> state;
        UINT stencilReference = 1;
    };

    ComPtr<ID3D11Device> m_device;
    ComPtr<ID3D11DeviceContext> m_context;
    ComPtr<IDXGIAdapter> m_adapter;
    ComPtr<IDXGIFactory> m_factory;
    D3D_FEATURE_LEVEL m_featureLevel;
    std::vector<BlendBinding> m_blendStack;
    std::vector<DepthBinding> m_depthStack;
    std::vector<ComPtr<ID3D11RasterizerState>> m_rasterStack;
    GIConstantBufferRegistry m_constantBuffers;
};

/// A constant buffer's CPU copy together with the native buffer that it is uploaded to.
class GIConstantBufferD3D11 final : public GIConstantBuffer {
public:
    /// Null when the device refuses.
    static GIAutoPtrT<GIConstantBuffer> Create(ID3D11Device& device, uint32_t byteSize);

    GIConstantBufferD3D11(uint32_t byteSize, ComPtr<ID3D11Buffer> buffer)
        : GIConstantBuffer(byteSize), m_buffer(std::move(buffer)) {}

    void UploadIfDirty(ID3D11DeviceContext& context);
    ID3D11Buffer* Native() const { return m_buffer.Get(); }

private:
    ComPtr<ID3D11Buffer> m_buffer;
};

/// A back-end object that is nothing but one native object.
template <typename Interface, typename NativeT>
class GINativeHolderD3D11 final : public Interface {
public:
    using NativeType = NativeT;

    explicit GINativeHolderD3D11(ComPtr<NativeT> native) : m_native(std::move(native)) {}

    NativeT* Native() const { return m_native.Get(); }

private:
    ComPtr<NativeT> m_native;
};

using GIBlendStateD3D11 = GINativeHolderD3D11<GIBlendState, ID3D11BlendState>;
using GIDepthStateD3D11 = GINativeHolderD3D11<GIDepthState, ID3D11DepthStencilState>;
using GIRasterStateD3D11 = GINativeHolderD3D11<GIRasterState, ID3D11RasterizerState>;
using GISamplerStateD3D11 = GINativeHolderD3D11<GISamplerState, ID3D11SamplerState>;
using GIVertexFormatD3D11 = GINativeHolderD3D11<GIVertexDescription, ID3D11InputLayout>;

/// The part of a texture, buffer or render target through which shaders read it.
class GIShaderReadableD3D11 {
public:
    /// Null for a staging resource.
    ID3D11ShaderResourceView* ShaderView() const { return m_shaderView.Get(); }

protected:
    explicit GIShaderReadableD3D11(ComPtr<ID3D11ShaderResourceView> view) : m_shaderView(std::move(view)) {}
    ~GIShaderReadableD3D11() = default;

private:
    ComPtr<ID3D11ShaderResourceView> m_shaderView;
};

/// The back-end object of `resource` if it is a `Backend`; null otherwise, and for a null resource.
template <typename Backend>
Backend* BackendAs(const BGDeviceResource* resource) {
    return resource ? dynamic_cast<Backend*>(resource->BackendObject()) : nullptr;
}

/// What `getter` gives for `object`, or null without one. Binding an absent thing binds null throughout.
template <typename Object, typename Getter>
auto* GetOrNull(const Object* object, Getter getter) {
    return object ? (object->*getter)() : nullptr;
}

}  // namespace Brivant::Graphics::Engine
