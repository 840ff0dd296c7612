#include "engine/d3d11/targets.h"

#include <map>
#include <mutex>
#include <vector>

#include "base/hresult.h"
#include "engine/d3d/translation.h"
#include "engine/d3d11/release_trace.h"
#include "engine/d3d11/textures.h"
#include "engine/device_common.h"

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

/// The swap chains made here that still live, by native device (drivers that share one have a wrapper each), the
/// newest last.
class LiveSwapChains {
public:
    void Add(ID3D11Device* device, GISwapChainD3D11* chain) {
        const std::scoped_lock lock(m_lock);
        m_chains[device].push_back(chain);
    }

    /// Answers the newest that is left.
    GISwapChainD3D11* Remove(ID3D11Device* device, GISwapChainD3D11* chain) {
        const std::scoped_lock lock(m_lock);
        const auto found = m_chains.find(device);
        if (found == m_chains.end())
            return nullptr;
        std::erase(found->second, chain);
        if (!found->second.empty())
            return found->second.back();
        m_chains.erase(found);
        return nullptr;
    }

private:
    std::mutex m_lock;
    std::map<ID3D11Device*, std::vector<GISwapChainD3D11*>> m_chains;
};

LiveSwapChains& Live() {
    static LiveSwapChains live;
    return live;
}

}  // namespace

void GIFragmentTargetD3D11::SetRenderView(ID3D11RenderTargetView* view) {
    m_renderView = view;
    m_texture = view ? ResourceOf(*view) : nullptr;
}

GIRenderTargetD3D11::~GIRenderTargetD3D11() {
    TraceRelease("target", GetNativeResource());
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

GIAutoPtrT<GISwapChainD3D11> GISwapChainD3D11::Create(GIDeviceD3D11& device, const BGTargetFields& fields) {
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
    if (!target)
        return nullptr;
    target->m_owner = &device;
    Live().Add(&device.Native(), target.Get());
    target->TouchBackBuffer();
    return target;
}

GIAutoPtrT<GISwapChainD3D11> GISwapChainD3D11::Adopt(const GIDeviceD3D11& device, IDXGISwapChain& swapChain) {
    const GIAutoPtrT<GISwapChainD3D11> target = new GISwapChainD3D11(swapChain);
    return target->AcquireBackBuffer(device.Native()) ? target : nullptr;
}

// Wine's Direct3D 11 draws through one OpenGL context, which follows the swap chain whose buffer it last touched and
// keeps pointing at that chain after it is destroyed. Until a live chain's buffer is touched, it then reads the window
// from the destroyed chain's memory: once that memory is reused, it drops every draw and clear without an error, so
// that a view lost its first picture after another view closed, or after its own swap chain was made anew; once that
// memory is returned to the system, it faults. So a chain made here is touched at once, and when one goes while others
// of the device live, the newest of those is touched; when none of them is left, the count that views with chains of
// the engine's watch goes up, and they draw through theirs. A device that lets go of a texture or a program after its
// last chain has gone, or is torn down, still reads the destroyed chain: no chain can outlive the device that it holds,
// so that fault stays Wine's.

GISwapChainD3D11::~GISwapChainD3D11() {
    // The members would let the chain go before its buffer, which Wine then finds still held and cuts off from it.
    SetRenderView(nullptr);
    const void* native = m_swapChain.Get();
    TraceRelease("swapchain", native, static_cast<long>(m_swapChain.Reset()));
    if (!m_owner)
        return;
    if (GISwapChainD3D11* newest = Live().Remove(&m_owner->Native(), this))
        newest->TouchBackBuffer();
    else
        CountSwapChainEndWithoutSuccessor();
}

void GISwapChainD3D11::TouchBackBuffer() {
    constexpr float kBlack[4] = {0, 0, 0, 1};
    if (m_owner && RenderView())
        m_owner->Context().ClearRenderTargetView(RenderView(), kBlack);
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

GIDepthTargetD3D11::~GIDepthTargetD3D11() {
    TraceRelease("depthtarget", GetNativeResource());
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
