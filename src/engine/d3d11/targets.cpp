#include "engine/d3d11/targets.h"

#include "base/hresult.h"
#include "engine/d3d/translation.h"
#include "engine/d3d11/textures.h"

namespace Brivant::Graphics::Engine {
namespace {

ComPtr<ID3D11Texture2D> CreateTargetTexture(ID3D11Device& device, const BGTargetFields& fields, UINT bindFlags) {
    const D3D11_TEXTURE2D_DESC desc{
        .Width = fields.width,
        .Height = fields.height,
        .MipLevels = 1,
        .ArraySize = fields.arraySize,
        .Format = ToDXGIFormat(fields.format),
        .SampleDesc = {fields.sampleCount, fields.sampleQuality},
        .Usage = D3D11_USAGE_DEFAULT,
        .BindFlags = bindFlags,
        .CPUAccessFlags = 0,
        .MiscFlags = ToD3DMiscFlags(fields.flags),
    };
    ComPtr<ID3D11Texture2D> texture;
    return Succeeded(device.CreateTexture2D(&desc, nullptr, &texture)) ? texture : nullptr;
}

}  // namespace

void GIFragmentTargetD3D11::SetRenderView(ID3D11RenderTargetView* view) {
    m_renderView = view;
    m_texture = view ? ResourceOf(*view) : nullptr;
}

GIAutoPtrT<GIRenderTargetD3D11> GIRenderTargetD3D11::Create(ID3D11Device& device, const BGTargetFields& fields) {
    const auto texture = CreateTargetTexture(device, fields, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    ComPtr<ID3D11RenderTargetView> renderView;
    ComPtr<ID3D11ShaderResourceView> shaderView;
    if (!texture || Failed(device.CreateRenderTargetView(texture.Get(), nullptr, &renderView)) ||
        Failed(device.CreateShaderResourceView(texture.Get(), nullptr, &shaderView)))
        return nullptr;
    return MakeRef<GIRenderTargetD3D11>(*renderView.Get(), shaderView.Get());
}

GIAutoPtrT<GISwapChainD3D11> GISwapChainD3D11::Create(const GIDeviceD3D11& device, const BGTargetFields& fields) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = fields.width;
    desc.BufferDesc.Height = fields.height;
    desc.BufferDesc.RefreshRate = {fields.refreshRate, 1};
    desc.BufferDesc.Format = ToDXGIFormat(fields.format);
    desc.SampleDesc = {fields.sampleCount, fields.sampleQuality};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = fields.bufferCount;
    desc.OutputWindow = static_cast<HWND>(fields.window);
    desc.Windowed = TRUE;
    desc.SwapEffect =
        fields.swapEffect == BGSwapEffect::Sequential ? DXGI_SWAP_EFFECT_SEQUENTIAL : DXGI_SWAP_EFFECT_DISCARD;

    ComPtr<IDXGISwapChain> swapChain;
    if (!device.Factory() || Failed(device.Factory()->CreateSwapChain(&device.Native(), &desc, &swapChain)))
        return nullptr;
    GIAutoPtrT<GISwapChainD3D11> target = Adopt(device, *swapChain.Get());
    // Wine's Direct3D 11 draws through one OpenGL context, which follows the swap chain whose buffer it last touched,
    // and keeps pointing at that chain after it is destroyed: until a live chain's buffer is touched, it may then drop
    // every draw and clear, or fault. A host that closes one view and opens another would lose the new one's first
    // picture; touching the new buffer at once moves the context onto the new chain.
    if (target) {
        constexpr float kBlack[4] = {0, 0, 0, 1};
        device.Context().ClearRenderTargetView(target->RenderView(), kBlack);
    }
    return target;
}

GIAutoPtrT<GISwapChainD3D11> GISwapChainD3D11::Adopt(const GIDeviceD3D11& device, IDXGISwapChain& swapChain) {
    const GIAutoPtrT<GISwapChainD3D11> target = new GISwapChainD3D11(swapChain);
    return target->AcquireBackBuffer(device.Native()) ? target : nullptr;
}

// The members would let the chain go before the buffer. Wine's Direct3D 11 then finds the buffer still held, cuts it
// off from its chain, and destroys it later through a context that still points at the destroyed chain.
GISwapChainD3D11::~GISwapChainD3D11() {
    SetRenderView(nullptr);
}

GIAutoPtrT<BGTargetDesc> GISwapChainD3D11::Describe() const {
    DXGI_SWAP_CHAIN_DESC desc{};
    if (Failed(m_swapChain->GetDesc(&desc)))
        return nullptr;
    return MakeRef<BGTargetDesc>(BGTargetFields{
        .window = desc.OutputWindow,
        .width = desc.BufferDesc.Width,
        .height = desc.BufferDesc.Height,
        .format = FromDXGIFormat(desc.BufferDesc.Format),
        .sampleCount = desc.SampleDesc.Count,
        .sampleQuality = desc.SampleDesc.Quality,
        .refreshRate = desc.BufferDesc.RefreshRate.Numerator,
        .swapEffect = desc.SwapEffect == DXGI_SWAP_EFFECT_SEQUENTIAL ? BGSwapEffect::Sequential : BGSwapEffect::Discard,
        .bufferCount = desc.BufferCount,
    });
}

bool GISwapChainD3D11::Resize(const GIDeviceD3D11& device, const BGTargetFields& fields) {
    ReleaseBackBuffer(device.Context());
    const bool resized = Succeeded(
        m_swapChain->ResizeBuffers(fields.bufferCount, fields.width, fields.height, ToDXGIFormat(fields.format), 0));
    return AcquireBackBuffer(device.Native()) && resized;
}

bool GISwapChainD3D11::AcquireBackBuffer(ID3D11Device& device) {
    ComPtr<ID3D11Texture2D> backBuffer;
    ComPtr<ID3D11RenderTargetView> view;
    if (Failed(m_swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer))) ||
        Failed(device.CreateRenderTargetView(backBuffer.Get(), nullptr, &view)))
        return false;
    SetRenderView(view.Get());
    return true;
}

void GISwapChainD3D11::ReleaseBackBuffer(ID3D11DeviceContext& context) {
    // DXGI will not resize while anything refers to the buffers, and a binding does.
    ComPtr<ID3D11RenderTargetView> bound;
    context.OMGetRenderTargets(1, &bound, nullptr);
    if (bound && bound.Get() == RenderView())
        context.OMSetRenderTargets(0, nullptr, nullptr);
    SetRenderView(nullptr);
}

GIDepthTargetD3D11::GIDepthTargetD3D11(ID3D11DepthStencilView& view) : m_depthView(&view) {
    m_texture = ResourceOf(view);
}

GIAutoPtrT<GIDepthTargetD3D11> GIDepthTargetD3D11::Create(ID3D11Device& device, const BGTargetFields& fields) {
    const auto texture = CreateTargetTexture(device, fields, D3D11_BIND_DEPTH_STENCIL);
    ComPtr<ID3D11DepthStencilView> view;
    if (!texture || Failed(device.CreateDepthStencilView(texture.Get(), nullptr, &view)))
        return nullptr;
    return MakeRef<GIDepthTargetD3D11>(*view.Get());
}

ID3D11Resource* NativeTextureOf(const BGDeviceResource* resource) {
    if (const auto* texture = BackendAs<GITextureD3D11>(resource))
        return texture->GetNativeResource();
    return GetOrNull(BackendAs<GITargetD3D11>(resource), &GITargetD3D11::GetNativeResource);
}

}  // namespace Brivant::Graphics::Engine
