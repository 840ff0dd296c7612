/*
 * Makes render targets, depth targets and swap chains over one base class that pairs a resource
 * with its view. The two offscreen kinds share CreateTargetResource and then keep one view for
 * life. A swap chain starts without a resource: FetchBuffers reads its buffers and makes their
 * views, and SelectCurrentBuffer points the base class at the one to be drawn next. Present
 * selects again, and Resize lets go of the buffers and fetches again.
 */
#include "engine/d3d12/targets.h"

#include <algorithm>

#include "base/hresult.h"
#include "engine/d3d12/backend_device.h"

namespace Brivant::Graphics::Engine {
namespace {

/// The flip model takes no fewer, and DXGI no more: a chain asked for more is not made at all.
constexpr uint32_t kMinFlipBuffers = 2;
constexpr uint32_t kMaxFlipBuffers = 16;

// For example 1 becomes 2, 3 stays 3 and 20 becomes 16.
uint32_t FlipBufferCount(uint32_t requested) {
    return std::clamp(requested, kMinFlipBuffers, kMaxFlipBuffers);
}

ComPtr<ID3D12Resource> CreateTargetResource(GIDeviceD3D12& device, const BGTargetFields& target,
                                            D3D12_RESOURCE_FLAGS flags, D3D12_RESOURCE_STATES state,
                                            const D3D12_CLEAR_VALUE& clearValue, const wchar_t* debugName) {
    // Refused before the device is asked: a format that came out as unknown, or a side above
    // 16384.
    if (clearValue.Format == DXGI_FORMAT_UNKNOWN ||
        std::max(target.width, target.height) > D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION)
        return nullptr;
    const D3D12_RESOURCE_DESC desc = {
        .Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D,
        .Width = target.width,
        .Height = target.height,
        .DepthOrArraySize = 1,
        .MipLevels = 1,
        .Format = clearValue.Format,
        .SampleDesc = {.Count = 1},
        .Flags = flags,
    };
    return CreateCommittedResource(device.Native(), D3D12_HEAP_TYPE_DEFAULT, desc, state, debugName, &clearValue);
}

uint64_t ByteSizeOf(const BGTargetFields& target) {
    // Widened before the first multiplication: 16384 by 16384 at 16 bytes a pixel is 4294967296,
    // one more than a uint32_t can hold.
    return uint64_t{BytesPerPixel(target.format)} * target.width * target.height;
}

}  // namespace

// A null resource is allowed for the swap chain, which has no buffer yet. Its format is set later
// by FetchBuffers, and its sample count stays 1.
GITargetD3D12::GITargetD3D12(ID3D12Resource* resource, D3D12_RESOURCE_STATES state, D3D12_CPU_DESCRIPTOR_HANDLE view)
    : GIResourceD3D12(resource, state),
      m_view(view),
      m_format(resource ? NormalizeTargetFormat(resource->GetDesc().Format) : DXGI_FORMAT_UNKNOWN),
      m_sampleCount(resource ? resource->GetDesc().SampleDesc.Count : 1) {}

GIAutoPtrT<GIRenderTargetD3D12> GIRenderTargetD3D12::Create(GIDeviceD3D12& device, const BGTargetFields& desc) {
    const DXGI_FORMAT format = ToDXGIFormat(desc.format);
    D3D12_CLEAR_VALUE opaqueBlack = {format};
    opaqueBlack.Color[3] = 1.0f;
    // D3D12 forbids simultaneous access on depth-stencil textures, so only colour targets ask for
    // it.
    const auto resource = CreateTargetResource(
        device, desc, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_SIMULTANEOUS_ACCESS,
        D3D12_RESOURCE_STATE_COMMON, opaqueBlack, L"GIRenderTargetD3D12");
    if (!resource)
        return nullptr;

    GIDescriptorsD3D12 renderView = device.Descriptors(D3D12_DESCRIPTOR_HEAP_TYPE_RTV).Allocate();
    GIDescriptorsD3D12 shaderView = device.CreateShaderView(resource.Get(), nullptr);
    if (!renderView || !shaderView)
        return nullptr;
    const D3D12_RENDER_TARGET_VIEW_DESC viewDesc = {format, D3D12_RTV_DIMENSION_TEXTURE2D};
    device.Native().CreateRenderTargetView(resource.Get(), &viewDesc, renderView->First());

    // The target takes plain handles, which are good only while their descriptor runs are held;
    // the moves below hand those runs to it.
    const auto target = MakeRef<GIRenderTargetD3D12>(*resource.Get(), D3D12_RESOURCE_STATE_COMMON, renderView->First(),
                                                     shaderView->First());
    target->m_viewDescriptors = std::move(renderView);
    target->m_shaderViewDescriptors = std::move(shaderView);
    target->Holder().bytes.Add(device.ResourceBytes(), ByteSizeOf(desc));
    return target;
}

GIAutoPtrT<GIDepthTargetD3D12> GIDepthTargetD3D12::Create(GIDeviceD3D12& device, const BGTargetFields& desc) {
    const DXGI_FORMAT format = ToDXGIFormat(desc.format);
    D3D12_CLEAR_VALUE farthest = {format};
    farthest.DepthStencil = {.Depth = 1.0f, .Stencil = 0};
    // The start state must agree with the one that GIDepthTargetD3D12's constructor passes on, or
    // the first tracked transition would name a wrong earlier state.
    const auto resource = CreateTargetResource(device, desc, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                                               D3D12_RESOURCE_STATE_DEPTH_WRITE, farthest, L"GIDepthTargetD3D12");
    if (!resource)
        return nullptr;

    GIDescriptorsD3D12 depthView = device.Descriptors(D3D12_DESCRIPTOR_HEAP_TYPE_DSV).Allocate();
    if (!depthView)
        return nullptr;
    const D3D12_DEPTH_STENCIL_VIEW_DESC viewDesc = {format, D3D12_DSV_DIMENSION_TEXTURE2D};
    device.Native().CreateDepthStencilView(resource.Get(), &viewDesc, depthView->First());

    const auto target = MakeRef<GIDepthTargetD3D12>(*resource.Get(), depthView->First());
    target->m_viewDescriptors = std::move(depthView);
    target->Holder().bytes.Add(device.ResourceBytes(), ByteSizeOf(desc));
    return target;
}

// Has no resource or view until FetchBuffers succeeds. The device is kept as a plain reference, so
// it must outlive the chain.
GISwapChainD3D12::GISwapChainD3D12(GIDeviceD3D12& device, IDXGISwapChain3& native)
    : GIFragmentTargetD3D12(nullptr, D3D12_RESOURCE_STATE_PRESENT, {}), m_device(device), m_native(&native) {}

GIAutoPtrT<GISwapChainD3D12> GISwapChainD3D12::Create(GIDeviceD3D12& device, const BGTargetFields& desc,
                                                      bool allowTearing) {
    const DXGI_SWAP_CHAIN_DESC1 chainDesc = {
        .Width = desc.width,
        .Height = desc.height,
        .Format = ToDXGIFormat(desc.format),
        .SampleDesc = {.Count = 1},
        .BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT,
        .BufferCount = FlipBufferCount(desc.bufferCount),
        .Scaling = DXGI_SCALING_STRETCH,
        .SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
        .AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED,
        .Flags = allowTearing ? UINT{DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING} : 0,
    };
    ComPtr<IDXGISwapChain1> native;
    // Under Direct3D 12, DXGI takes the command queue here in place of the device, since presents
    // are queued on it.
    if (!device.Factory() ||
        Failed(device.Factory()->CreateSwapChainForHwnd(
            device.Commands().Queue().Native(), static_cast<HWND>(desc.window), &chainDesc, nullptr, nullptr, &native)))
        return nullptr;
    return Wrap(device, *native.Get());
}

GIAutoPtrT<GISwapChainD3D12> GISwapChainD3D12::Wrap(GIDeviceD3D12& device, IDXGISwapChain& native) {
    ComPtr<IDXGISwapChain3> native3;
    // IDXGISwapChain3 is needed for GetCurrentBackBufferIndex. A chain of another Direct3D version
    // is turned away later, when FetchBuffers asks for ID3D12Resource buffers.
    if (Failed(native.QueryInterface(IID_PPV_ARGS(&native3))))
        return nullptr;
    const GIAutoPtrT<GISwapChainD3D12> chain = new GISwapChainD3D12(device, *native3.Get());
    if (!chain->FetchBuffers())
        return nullptr;

    // Counts what the device would allocate, alignment included, unlike the plain pixel size used
    // for the other targets.
    for (const ComPtr<ID3D12Resource>& buffer : chain->m_buffers) {
        const D3D12_RESOURCE_DESC desc = buffer->GetDesc();
        chain->Holder().bytes.Add(device.ResourceBytes(),
                                  device.Native().GetResourceAllocationInfo(0, 1, &desc).SizeInBytes);
    }
    return chain;
}

// Reads the description from the last FetchBuffers, so the sizes are those DXGI settled on: a
// width of 0 asks for the window's client width, and the real number shows up here.
BGTargetFields GISwapChainD3D12::Describe() const {
    return {
        .window = m_desc.OutputWindow,
        .width = m_desc.BufferDesc.Width,
        .height = m_desc.BufferDesc.Height,
        .format = FromDXGIFormat(m_desc.BufferDesc.Format),
        .sampleCount = m_desc.SampleDesc.Count,
        .sampleQuality = m_desc.SampleDesc.Quality,
        .refreshRate = m_desc.BufferDesc.RefreshRate.Numerator,
        .swapEffect =
            m_desc.SwapEffect == DXGI_SWAP_EFFECT_SEQUENTIAL ? BGSwapEffect::Sequential : BGSwapEffect::Discard,
        .bufferCount = m_desc.BufferCount,
    };
}

bool GISwapChainD3D12::Resize(const BGTargetFields& desc) {
    // DXGI resizes only when nobody holds a buffer, and only with the flags that the chain was made with.
    SetResource(nullptr);
    m_buffers.clear();
    const bool resized = Succeeded(m_native->ResizeBuffers(FlipBufferCount(desc.bufferCount), desc.width, desc.height,
                                                           ToDXGIFormat(desc.format), m_desc.Flags));
    // FetchBuffers comes first so that it runs after a refusal as well and brings the old buffers
    // back; the other order would skip it and leave the target empty.
    return FetchBuffers() && resized;
}

HRESULT GISwapChainD3D12::Present(uint32_t syncInterval, uint32_t flags) {
    const HRESULT result = m_native->Present(syncInterval, flags);
    // Present moves the back buffer index on, so it is read again afterwards, whatever the result
    // was.
    SelectCurrentBuffer();
    return result;
}

bool GISwapChainD3D12::FetchBuffers() {
    if (Failed(m_native->GetDesc(&m_desc)))
        return false;
    // The views in use stay held until the new ones are complete, so that the current view never names a run that
    // has been given back.
    GIDescriptorsD3D12 views = m_bufferViews;
    // A run that is long enough is used again, with its views written over: 3 slots serve 2
    // buffers, while 4 buffers need a new run.
    if (!views || views->Count() < m_desc.BufferCount)
        views = m_device.Descriptors(D3D12_DESCRIPTOR_HEAP_TYPE_RTV).Allocate(m_desc.BufferCount);
    if (!views)
        return false;

    // Gathered in a local list, so a failure halfway leaves m_buffers and m_bufferViews as they
    // were.
    std::vector<ComPtr<ID3D12Resource>> buffers(m_desc.BufferCount);
    for (uint32_t index = 0; index < buffers.size(); ++index) {
        if (Failed(m_native->GetBuffer(index, IID_PPV_ARGS(&buffers[index]))))
            return false;
        buffers[index]->SetName(L"GISwapChainD3D12 Buffer");
        m_device.Native().CreateRenderTargetView(buffers[index].Get(), nullptr, (*views)[index]);
    }
    m_bufferViews = std::move(views);
    m_buffers = std::move(buffers);
    m_format = NormalizeTargetFormat(m_desc.BufferDesc.Format);
    SelectCurrentBuffer();
    return true;
}

void GISwapChainD3D12::SelectCurrentBuffer() {
    const uint32_t index = m_native->GetCurrentBackBufferIndex();
    if (index >= m_buffers.size())
        return;
    SetResource(m_buffers[index].Get());
    // A buffer must be in the present state when it is shown, so it is still in that state when
    // its turn comes again.
    SetState(D3D12_RESOURCE_STATE_PRESENT);
    m_view = (*m_bufferViews)[index];
}

}  // namespace Brivant::Graphics::Engine
