/*
 * Wraps a native device given by the caller: construction fetches its immediate context and climbs
 * through DXGI to the adapter and the factory. The push methods read state off that context onto
 * stacks, and the pop methods write the latest entry back. Constant buffers are made on demand for
 * the registry and sent to the GPU only after their CPU copy has changed.
 */
#include "engine/d3d11/backend_device.h"

#include "base/hresult.h"
#include "engine/d3d11/release_trace.h"

namespace Brivant::Graphics::Engine {
namespace {

template <typename Parent>
ComPtr<Parent> ParentOf(IDXGIObject* child) {
    ComPtr<Parent> parent;
    // A null child gives a null parent, so a failed adapter lookup carries on quietly into a null
    // factory.
    return child && Succeeded(child->GetParent(IID_PPV_ARGS(&parent))) ? parent : nullptr;
}

}  // namespace

GIDeviceD3D11::GIDeviceD3D11(ID3D11Device& device)
    : m_device(&device),
      m_featureLevel(device.GetFeatureLevel()),
      m_constantBuffers([&device](uint32_t byteSize) { return GIConstantBufferD3D11::Create(device, byteSize); }) {
    device.GetImmediateContext(&m_context);
    ComPtr<IDXGIDevice> dxgiDevice;
    if (Succeeded(m_device.As(&dxgiDevice)))
        m_adapter = ParentOf<IDXGIAdapter>(dxgiDevice.Get());
    m_factory = ParentOf<IDXGIFactory>(m_adapter.Get());
}

GIDeviceD3D11::~GIDeviceD3D11() {
    // The registry's creator function refers to the device by bare reference, so the registry is
    // emptied while `m_device` still holds it.
    m_constantBuffers.Clear();
    m_rasterStack.clear();
    m_depthStack.clear();
    m_blendStack.clear();
    m_factory.Reset();
    m_adapter.Reset();
    m_context.Reset();
    // `Reset` nulls the pointer, so the address is taken beforehand for the trace.
    const void* native = m_device.Get();
    TraceRelease("device", native, static_cast<long>(m_device.Reset()));
}

void GIDeviceD3D11::PushBlendState() {
    BlendBinding& saved = m_blendStack.emplace_back();
    m_context->OMGetBlendState(&saved.state, saved.factor.data(), &saved.sampleMask);
}

void GIDeviceD3D11::PopBlendState() {
    if (m_blendStack.empty())
        return;
    const BlendBinding& saved = m_blendStack.back();
    // Binding comes before `pop_back`, because `saved` refers to the entry that the pop destroys.
    m_context->OMSetBlendState(saved.state.Get(), saved.factor.data(), saved.sampleMask);
    m_blendStack.pop_back();
}

void GIDeviceD3D11::PushDepthState() {
    DepthBinding& saved = m_depthStack.emplace_back();
    m_context->OMGetDepthStencilState(&saved.state, &saved.stencilReference);
}

void GIDeviceD3D11::PopDepthState() {
    if (m_depthStack.empty())
        return;
    const DepthBinding& saved = m_depthStack.back();
    m_context->OMSetDepthStencilState(saved.state.Get(), saved.stencilReference);
    m_depthStack.pop_back();
}

void GIDeviceD3D11::PushRasterState() {
    m_context->RSGetState(&m_rasterStack.emplace_back());
}

void GIDeviceD3D11::PopRasterState() {
    if (m_rasterStack.empty())
        return;
    m_context->RSSetState(m_rasterStack.back().Get());
    m_rasterStack.pop_back();
}

GIAutoPtrT<GIConstantBuffer> GIConstantBufferD3D11::Create(ID3D11Device& device, uint32_t byteSize) {
    // `UpdateSubresource` needs a buffer that is not dynamic, hence the default usage. Direct3D
    // refuses sizes that are not a multiple of 16.
    const D3D11_BUFFER_DESC desc{byteSize, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    if (Failed(device.CreateBuffer(&desc, nullptr, &buffer)))
        return nullptr;
    return MakeRef<GIConstantBufferD3D11>(byteSize, buffer);
}

void GIConstantBufferD3D11::UploadIfDirty(ID3D11DeviceContext& context) {
    if (!IsDirty())
        return;
    context.UpdateSubresource(m_buffer.Get(), 0, nullptr, Bytes().data(), static_cast<UINT>(Bytes().size()), 0);
    ClearDirty();
}

}  // namespace Brivant::Graphics::Engine
