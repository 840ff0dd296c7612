// The engine on Direct3D 11. Commands go straight into the immediate context; a fence is an event query.
#include <d3d11_1.h>

#include <array>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include "../backend.h"
#include "../formats.h"
#include "draw_d3d11.h"
#include "region_clear.h"

namespace QRN::Devices {
namespace {

// A texture together with the views made for it; views that do not apply stay null, so a sampled
// texture from CreateTexture has neither `colorView` nor `depthView`. The ComPtr members own the
// objects, and the bare pointers in the base part only repeat them and are valid as long as this
// object lives.
struct TargetD3D11 final : NativeTarget {
    ComPtr<ID3D11Texture2D> texture;
    ComPtr<ID3D11RenderTargetView> colorView;
    ComPtr<ID3D11DepthStencilView> depthView;
    ComPtr<ID3D11ShaderResourceView> textureView;
};

// The downcast is unchecked: the target has to come from this backend.
TargetD3D11& Cast(NativeTarget& target) {
    return static_cast<TargetD3D11&>(target);
}

/// Gives a texture the views that its bind flags allow. A depth texture in a typeless format is viewed in the formats
/// of `depth`; any other in its own.
std::unique_ptr<TargetD3D11> MakeTarget(ID3D11Device& device, ComPtr<ID3D11Texture2D> texture,
                                        const DepthFormats& depth = {}) {
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    auto target = std::make_unique<TargetD3D11>();
    const bool isDepth = (desc.BindFlags & D3D11_BIND_DEPTH_STENCIL) != 0;
    const bool multisampled = desc.SampleDesc.Count > 1;
    if (isDepth) {
        D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc{};
        // An unset depth format falls back to the texture's own, which works only if that format
        // is itself a depth format and not a typeless one.
        viewDesc.Format = depth.depthView != DXGI_FORMAT_UNKNOWN ? depth.depthView : desc.Format;
        viewDesc.ViewDimension = multisampled ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
        if (FAILED(device.CreateDepthStencilView(texture.Get(), &viewDesc, &target->depthView)))
            return nullptr;
    } else if (FAILED(device.CreateRenderTargetView(texture.Get(), nullptr, &target->colorView))) {
        return nullptr;
    }
    // A texture without this bind flag, such as a swap chain's back buffer, keeps a null
    // `textureView` and so a null `shaderView`.
    if (desc.BindFlags & D3D11_BIND_SHADER_RESOURCE) {
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
        viewDesc.Format = depth.shaderView != DXGI_FORMAT_UNKNOWN ? depth.shaderView : desc.Format;
        viewDesc.ViewDimension = multisampled ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
        // One level is enough, since TextureDesc gives targets a single one. A multisampled view
        // has no levels and the runtime ignores the field.
        viewDesc.Texture2D.MipLevels = 1;
        if (FAILED(device.CreateShaderResourceView(texture.Get(), &viewDesc, &target->textureView)))
            return nullptr;
    }

    // The bare pointers are taken before the move below empties `texture`; they stay valid because
    // the move hands the reference on without releasing it.
    target->resource = static_cast<ID3D11Resource*>(texture.Get());
    target->targetView = isDepth ? static_cast<void*>(target->depthView.Get()) : target->colorView.Get();
    target->shaderView = target->textureView.Get();
    target->texture = std::move(texture);
    return target;
}

// Describes a texture of one level and one slice at quality 0, the shape that targets and
// readbacks share. CreateTarget replaces the format afterwards when the target is a depth target.
D3D11_TEXTURE2D_DESC TextureDesc(const SurfaceDesc& desc, D3D11_USAGE usage, UINT bindFlags, UINT cpuAccess) {
    return {desc.width, desc.height, 1,         1, InfoOf(desc.format).native, {desc.sampleCount, 0},
            usage,      bindFlags,   cpuAccess, 0};
}

/// The back buffers of a device's live swap chains, oldest first.
///
/// Wine's Direct3D 11 draws through one OpenGL context, which follows the swap chain whose buffer it last touched and
/// keeps pointing at that chain after it is destroyed: until a live chain's buffer is touched it may drop every draw
/// and clear, so that a view's picture came out blank, or as its clear alone, after another view had closed. So a
/// chain is touched when it is made and when the target cache hands it out again, and when one goes the newest of
/// those still alive is touched. The device's lock is held throughout.
class LiveSwapChains {
public:
    explicit LiveSwapChains(ID3D11DeviceContext& context) : m_context(&context) {}

    // Appending keeps the newest chain at the back, where Remove looks for it.
    void Add(TargetD3D11& backBuffer) { m_backBuffers.push_back(&backBuffer); }
    /// Once the chain of `backBuffer` is released.
    void Remove(const TargetD3D11* backBuffer) {
        // The target behind `backBuffer` is already destroyed here, so the pointer serves as an
        // address to compare and must not be dereferenced.
        std::erase(m_backBuffers, backBuffer);
        if (!m_backBuffers.empty())
            Touch(*m_backBuffers.back());
    }
    // Touching is a clear to opaque black, so whatever the buffer held is lost. A chain's picture
    // has to be drawn after the touch.
    void Touch(TargetD3D11& backBuffer) const {
        constexpr float kBlack[4] = {0, 0, 0, 1};
        m_context->ClearRenderTargetView(backBuffer.colorView.Get(), kBlack);
    }

private:
    ID3D11DeviceContext* m_context;
    std::vector<TargetD3D11*> m_backBuffers;
};

// Ties a DXGI swap chain to its one back buffer and keeps it listed in LiveSwapChains from
// construction to destruction. The list is held by reference and belongs to the backend, so a swap
// chain has to be destroyed before its backend.
class SwapChainD3D11 final : public NativeSwapChain {
public:
    SwapChainD3D11(ComPtr<IDXGISwapChain> swapChain, std::unique_ptr<TargetD3D11> backBuffer, LiveSwapChains& live)
        : m_swapChain(std::move(swapChain)), m_backBuffer(std::move(backBuffer)), m_live(live) {
        m_live.Add(*m_backBuffer);
        Touch();
    }

    ~SwapChainD3D11() override {
        // Remove needs the address after the buffer is gone. It runs last because it touches
        // another chain, and that has to happen once this one is released.
        const TargetD3D11* const backBuffer = m_backBuffer.get();
        // The buffer goes before the chain that holds it.
        m_backBuffer.reset();
        m_swapChain.Reset();
        m_live.Remove(backBuffer);
    }

    NativeTarget& BackBuffer() override { return *m_backBuffer; }
    // A sync interval of 0 presents without waiting for the vertical blank.
    HRESULT Present() override { return m_swapChain->Present(0, 0); }
    void Touch() override { m_live.Touch(*m_backBuffer); }

private:
    ComPtr<IDXGISwapChain> m_swapChain;
    std::unique_ptr<TargetD3D11> m_backBuffer;
    LiveSwapChains& m_live;
};

// A staging texture that the processor can read. CopyToReadback fills it, then Map gives access to
// the rows until Unmap.
struct ReadbackD3D11 final : NativeReadback {
    Mapping Map() override {
        // With no flags, Map waits until the GPU has finished the copy into the texture; waiting
        // for the copy's fence first avoids a stall here. Rows lie `RowPitch` bytes apart, which
        // may be more than the width times the texel size, so a reader must step by the pitch. On
        // failure the mapping is empty and there is nothing to unmap.
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (FAILED(context->Map(texture.Get(), 0, D3D11_MAP_READ, 0, &mapped)))
            return {};
        return {static_cast<const std::byte*>(mapped.pData), mapped.RowPitch};
    }
    void Unmap() override { context->Unmap(texture.Get(), 0); }

    ComPtr<ID3D11DeviceContext> context;
    ComPtr<ID3D11Texture2D> texture;
};

// A vertex or index buffer. Mapping works for those that CreateBuffer made writable, since the
// runtime refuses to map a buffer of default usage.
struct BufferD3D11 final : NativeBuffer {
    void* Map(EMapType type) override {
        // A dynamic buffer has no plain write map; whoever asks for one replaces all of it.
        const D3D11_MAP nativeType =
            type == EMapType::NoOverwrite ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        // NoOverwrite keeps the contents, and the caller must leave alone the ranges that earlier
        // draws may still read. The other map types give new memory with undefined contents, so
        // the whole buffer has to be written again. On null, Unmap must not follow.
        return SUCCEEDED(context->Map(buffer.Get(), 0, nativeType, 0, &mapped)) ? mapped.pData : nullptr;
    }
    void Unmap() override { context->Unmap(buffer.Get(), 0); }
    void* Native() const override { return buffer.Get(); }

    ComPtr<ID3D11DeviceContext> context;
    ComPtr<ID3D11Buffer> buffer;
};

// Owns the device, its immediate context and the helpers built on them. Initialize has to succeed
// before anything else is called. Resources go out as objects derived from the engine's native
// types and come back through Cast or a static_cast. Commands are recorded in call order, and
// SubmitAndSignal closes a batch with an event query that HasCompleted and BlockUntil later ask
// about.
class BackendD3D11 final : public Backend {
public:
    bool Initialize(const ACreationParameters& parameters) {
        const D3D_DRIVER_TYPE type =
            parameters.deviceType == EDeviceType::Software ? D3D_DRIVER_TYPE_WARP : D3D_DRIVER_TYPE_HARDWARE;
        const UINT flags = parameters.flags & ACreationParameters::kBgraSupport ? D3D11_CREATE_DEVICE_BGRA_SUPPORT : 0;
        // Feature level 11_0 is the only one asked for, so creation fails on an adapter that
        // cannot offer it.
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        // The factory is reached through the device's own adapter, because a swap chain has to be
        // created by the factory that the device's adapter came from.
        ComPtr<IDXGIDevice> dxgiDevice;
        if (FAILED(D3D11CreateDevice(nullptr, type, nullptr, flags, &level, 1, D3D11_SDK_VERSION, &m_device, nullptr,
                                     &m_context)) ||
            FAILED(m_device.As(&dxgiDevice)) || FAILED(dxgiDevice->GetAdapter(&m_adapter)) ||
            FAILED(m_adapter->GetParent(IID_PPV_ARGS(&m_factory))))
            return false;
        if (FAILED(m_context.As(&m_annotation)))
            m_annotation = nullptr;  // An older runtime; annotations are then dropped.
        // The helpers take the device and context by reference, so they are made after both exist.
        m_drawer = std::make_unique<DrawerD3D11>(*m_device.Get(), *m_context.Get());
        m_swapChains = std::make_unique<LiveSwapChains>(*m_context.Get());
        return m_regionClear.Initialize(*m_device.Get());
    }

    void* NativeDevice() const override { return m_device.Get(); }
    // Direct3D 11 has no queue object; work is submitted through the immediate context.
    void* NativeQueue() const override { return nullptr; }

    DXGI_ADAPTER_DESC AdapterDescription() const override {
        DXGI_ADAPTER_DESC desc{};
        return SUCCEEDED(m_adapter->GetDesc(&desc)) ? desc : DXGI_ADAPTER_DESC{};
    }

    bool SupportsFormat(EFormat format, ERasterUsage usage) const override {
        // Starts from what any 2D texture needs and adds the capability for the usage. The test at
        // the end asks for every bit: a depth format as a target must report both TEXTURE2D and
        // DEPTH_STENCIL, and one of the two alone gives false. A failed query also counts as
        // unsupported.
        UINT needed = D3D11_FORMAT_SUPPORT_TEXTURE2D;
        if (usage == ERasterUsage::Target)
            needed |= IsDepthFormat(format) ? D3D11_FORMAT_SUPPORT_DEPTH_STENCIL : D3D11_FORMAT_SUPPORT_RENDER_TARGET;
        else
            needed |=
                usage == ERasterUsage::Texture ? D3D11_FORMAT_SUPPORT_SHADER_SAMPLE : D3D11_FORMAT_SUPPORT_SHADER_LOAD;
        UINT support = 0;
        return SUCCEEDED(m_device->CheckFormatSupport(InfoOf(format).native, &support)) && (support & needed) == needed;
    }

    bool KeepsBufferCopies() const override { return true; }

    bool SupportsSampleCount(EFormat format, uint32_t count) const override {
        // Zero quality levels means that the format cannot have this sample count, even when the
        // call succeeds. One level is enough, because TextureDesc uses quality 0.
        UINT levels = 0;
        return SUCCEEDED(m_device->CheckMultisampleQualityLevels(InfoOf(format).native, count, &levels)) && levels > 0;
    }

    std::unique_ptr<NativeTarget> CreateTarget(const SurfaceDesc& desc) override {
        // Every target can be sampled, a depth target through its typeless form.
        const DepthFormats depth = DepthFormatsOf(desc.format);
        const bool isDepth = IsDepthFormat(desc.format);
        const UINT bindFlags =
            (isDepth ? D3D11_BIND_DEPTH_STENCIL : D3D11_BIND_RENDER_TARGET) | D3D11_BIND_SHADER_RESOURCE;
        // For a depth target the typed format is replaced by the typeless one below. A texture of
        // a typed depth format cannot also be bound as a shader resource, whereas a typeless one
        // accepts the depth view and the shader view that MakeTarget creates.
        D3D11_TEXTURE2D_DESC nativeDesc = TextureDesc(desc, D3D11_USAGE_DEFAULT, bindFlags, 0);
        if (isDepth)
            nativeDesc.Format = depth.resource;
        ComPtr<ID3D11Texture2D> texture;
        if (FAILED(m_device->CreateTexture2D(&nativeDesc, nullptr, &texture)))
            return nullptr;
        return MakeTarget(*m_device.Get(), std::move(texture), depth);
    }

    std::unique_ptr<NativeSwapChain> CreateSwapChain(HWND window, const SurfaceDesc& desc) override {
        // The blit model, which leaves the window to GDI for whatever else the application paints in it.
        DXGI_SWAP_CHAIN_DESC nativeDesc{};
        nativeDesc.BufferDesc.Width = desc.width;
        nativeDesc.BufferDesc.Height = desc.height;
        nativeDesc.BufferDesc.Format = InfoOf(desc.format).native;
        nativeDesc.SampleDesc.Count = 1;
        nativeDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        // With one buffer and the discard model, buffer 0 is the same texture after each present,
        // so the view made once below serves for the chain's whole life. Its contents are
        // undefined after a present.
        nativeDesc.BufferCount = 1;
        nativeDesc.OutputWindow = window;
        nativeDesc.Windowed = TRUE;
        nativeDesc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;

        ComPtr<IDXGISwapChain> swapChain;
        ComPtr<ID3D11Texture2D> texture;
        if (FAILED(m_factory->CreateSwapChain(m_device.Get(), &nativeDesc, &swapChain)) ||
            FAILED(swapChain->GetBuffer(0, IID_PPV_ARGS(&texture))))
            return nullptr;
        // No depth formats are passed, so the views take the buffer's own format.
        auto backBuffer = MakeTarget(*m_device.Get(), std::move(texture));
        if (!backBuffer)
            return nullptr;
        return std::make_unique<SwapChainD3D11>(std::move(swapChain), std::move(backBuffer), *m_swapChains);
    }

    // The staging texture has to match the source in size and format, because CopyToReadback
    // copies the whole resource.
    std::unique_ptr<NativeReadback> CreateReadback(const SurfaceDesc& desc) override {
        const D3D11_TEXTURE2D_DESC nativeDesc = TextureDesc(desc, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
        auto readback = std::make_unique<ReadbackD3D11>();
        readback->context = m_context;
        if (FAILED(m_device->CreateTexture2D(&nativeDesc, nullptr, &readback->texture)))
            return nullptr;
        return readback;
    }

    std::unique_ptr<NativeBuffer> CreateBuffer(const BufferDesc& desc) override {
        // Writable buffers are dynamic so that BufferD3D11::Map can discard or append without
        // waiting for the GPU. Others get default usage and no processor access.
        const bool writable = desc.access == EAccess::Write;
        D3D11_BUFFER_DESC nativeDesc{};
        nativeDesc.ByteWidth = desc.byteSize;
        nativeDesc.Usage = writable ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT;
        nativeDesc.BindFlags = desc.kind == EBufferKind::Vertex ? D3D11_BIND_VERTEX_BUFFER : D3D11_BIND_INDEX_BUFFER;
        nativeDesc.CPUAccessFlags = writable ? D3D11_CPU_ACCESS_WRITE : 0;
        auto buffer = std::make_unique<BufferD3D11>();
        buffer->context = m_context;
        if (FAILED(m_device->CreateBuffer(&nativeDesc, nullptr, &buffer->buffer)))
            return nullptr;
        return buffer;
    }

    std::unique_ptr<NativeTarget> CreateTexture(const TextureLayout& layout) override {
        // Six faces make a cube; any other count becomes the array size of a plain texture. The
        // contents are undefined until WriteTexture has filled each subresource. Subresources are
        // numbered level + face * levels: with 9 levels, level 3 of face 2 is 3 + 2 * 9 = 21.
        const bool isCube = layout.faces == 6;
        const D3D11_TEXTURE2D_DESC nativeDesc{layout.width,
                                              layout.height,
                                              layout.levels,
                                              layout.faces,
                                              InfoOf(layout.format).native,
                                              {1, 0},
                                              D3D11_USAGE_DEFAULT,
                                              D3D11_BIND_SHADER_RESOURCE,
                                              0,
                                              isCube ? UINT(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u};
        auto texture = std::make_unique<TargetD3D11>();
        D3D11_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = nativeDesc.Format;
        if (isCube) {
            view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
            // The pair is the most detailed level and the number of levels, so the view covers the
            // full chain.
            view.TextureCube = {0, layout.levels};
        } else {
            view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            view.Texture2D = {0, layout.levels};
        }
        if (FAILED(m_device->CreateTexture2D(&nativeDesc, nullptr, &texture->texture)) ||
            FAILED(m_device->CreateShaderResourceView(texture->texture.Get(), &view, &texture->textureView)))
            return nullptr;
        // `targetView` is left unset, since the texture has no render target bind flag.
        texture->resource = static_cast<ID3D11Resource*>(texture->texture.Get());
        texture->shaderView = texture->textureView.Get();
        return texture;
    }

    void WriteTexture(NativeTarget& texture, const TextureLayout&, uint32_t subresource, const TexelBox& box,
                      const std::byte* texels, uint32_t rowPitch) override {
        // A compressed level's box ends on a block's edge or at the level's own edge, inside its last block: the
        // runtime refuses a box that reaches past the level.
        const D3D11_BOX region{box.left, box.top, 0, box.right, box.bottom, 1};
        // Right, bottom and back are exclusive, so a back of 1 selects the single depth slice; a
        // back of 0 would make the box empty and write nothing. For compressed formats `rowPitch`
        // spans one row of blocks. The runtime has copied the texels when the call returns, so the
        // caller may reuse its memory at once.
        m_context->UpdateSubresource(Cast(texture).texture.Get(), subresource, &region, texels, rowPitch, 0);
    }

    void BindTargets(std::span<NativeTarget* const> colorTargets, NativeTarget* depthTarget) override {
        // `colorTargets` may hold at most kMaxColorTargets entries. A null entry keeps its slot
        // empty without shifting the rest: {A, null, B} binds slots 0 and 2. Slots past the span
        // are unbound by the runtime, so an empty span with no depth target unbinds everything.
        std::array<ID3D11RenderTargetView*, AVirtualDevice::kMaxColorTargets> views{};
        for (std::size_t slot = 0; slot < colorTargets.size(); ++slot)
            views[slot] = colorTargets[slot] ? Cast(*colorTargets[slot]).colorView.Get() : nullptr;
        m_context->OMSetRenderTargets(static_cast<UINT>(colorTargets.size()), views.data(),
                                      depthTarget ? Cast(*depthTarget).depthView.Get() : nullptr);
    }

    void BindViewport(const std::optional<Box>& box) override {
        // Without a box the count is 0, which disables the viewports, and the zeroed one is not
        // read. A box from (10, 20) to (110, 70) gives a width of 100 and a height of 50, over the
        // full depth range.
        const Box b = box.value_or(Box{});
        const D3D11_VIEWPORT viewport{b.left, b.top, b.right - b.left, b.bottom - b.top, 0.0f, 1.0f};
        m_context->RSSetViewports(box ? 1 : 0, &viewport);
    }

    void BindScissor(const std::optional<Box>& box) override {
        // The casts drop fractions, so an edge at 10.7 becomes 10. The rectangle takes effect only
        // while the bound rasterizer state has scissoring enabled.
        const Box b = box.value_or(Box{});
        const D3D11_RECT rect{LONG(b.left), LONG(b.top), LONG(b.right), LONG(b.bottom)};
        m_context->RSSetScissorRects(box ? 1 : 0, &rect);
    }

    // The drawer keeps one native object for each description. A state that the runtime refuses leaves the binding as
    // it is.

    void BindBlendState(const BlendDesc* desc) override {
        // Null has two meanings here. A null `desc` asks for the runtime's default state and is
        // bound; a null state for a given `desc` is a refusal and leaves the binding alone.
        ID3D11BlendState* state = desc ? m_drawer->BlendState(*desc) : nullptr;
        if (desc && !state)
            return;
        m_context->OMSetBlendState(state, nullptr, D3D11_DEFAULT_SAMPLE_MASK);
    }

    void BindRasterizerState(const RasterizerDesc* desc) override {
        ID3D11RasterizerState* state = desc ? m_drawer->RasterizerState(*desc) : nullptr;
        if (desc && !state)
            return;
        m_context->RSSetState(state);
    }

    void BindDepthStencilState(const DepthStencilDesc* desc, uint8_t stencilReference) override {
        // On a refusal the stencil reference is left unchanged too, since both are set by the one
        // call below.
        ID3D11DepthStencilState* state = desc ? m_drawer->DepthStencilState(*desc) : nullptr;
        if (desc && !state)
            return;
        m_context->OMSetDepthStencilState(state, stencilReference);
    }

    // A whole target is cleared by drawing too. Under Wine, whose Direct3D 11 runs over OpenGL, the clear calls now and
    // then lose the clear, or a draw after it, in the first pictures on targets made anew; a draw keeps its order.

    void ClearColor(NativeTarget& target, const RECT* region, const Color& color) override {
        ID3D11RenderTargetView* view = Cast(target).colorView.Get();
        const RECT whole = Whole(target);
        m_regionClear.ClearColor(*m_context.Get(), view, region ? *region : whole, color);
    }

    void ClearDepthStencil(NativeTarget& target, const RECT* region, const ClearValues& values) override {
        ID3D11DepthStencilView* view = Cast(target).depthView.Get();
        const RECT whole = Whole(target);
        m_regionClear.ClearDepthStencil(*m_context.Get(), view, region ? *region : whole, values);
    }

    // Reads the size from the texture itself, so it also fits back buffers. Right and bottom are
    // exclusive: 800 by 600 gives {0, 0, 800, 600}.
    static RECT Whole(NativeTarget& target) {
        D3D11_TEXTURE2D_DESC desc{};
        Cast(target).texture->GetDesc(&desc);
        return {0, 0, LONG(desc.Width), LONG(desc.Height)};
    }

    void CopyTarget(NativeTarget& source, NativeTarget& destination, const SurfaceDesc& desc) override {
        ID3D11Texture2D* from = Cast(source).texture.Get();
        ID3D11Texture2D* to = Cast(destination).texture.Get();
        // A plain copy needs equal sample counts, so a multisampled source is resolved into a
        // single-sampled destination. Both paths need textures of the same size.
        if (desc.sampleCount > 1)
            m_context->ResolveSubresource(to, 0, from, 0, InfoOf(desc.format).native);
        else
            m_context->CopyResource(to, from);
    }

    void CopyRegion(NativeTarget& source, const RECT* region, NativeTarget& destination, Pixel origin) override {
        ID3D11Texture2D* from = Cast(source).texture.Get();
        ID3D11Texture2D* to = Cast(destination).texture.Get();
        // Without a region the whole resource is copied and `origin` is ignored, so the sizes must
        // match. Depth and multisampled textures have to take this path, because the runtime
        // accepts no partial box for them.
        if (!region) {
            m_context->CopyResource(to, from);
            return;
        }
        // The region has to lie inside the source, as the casts would turn a negative edge into a
        // huge one. Nothing is scaled: {10, 20, 30, 50} copied to (5, 5) fills (5, 5) to (25, 35).
        const D3D11_BOX box{UINT(region->left), UINT(region->top), 0, UINT(region->right), UINT(region->bottom), 1};
        m_context->CopySubresourceRegion(to, 0, UINT(origin.x), UINT(origin.y), 0, from, 0, &box);
    }

    void CopyToReadback(NativeTarget& source, NativeReadback& destination) override {
        // This only records the copy; the data can be read once the GPU has run it, which
        // ReadbackD3D11::Map waits for.
        m_context->CopyResource(static_cast<ReadbackD3D11&>(destination).texture.Get(), Cast(source).texture.Get());
    }

    std::unique_ptr<NativeProgram> CreateProgram(const ProgramCode& code) override {
        return m_drawer->CreateProgram(code);
    }

    void Draw(const DrawCall& call) override { m_drawer->Draw(call); }

    // Events nest, and each needs its EndEvent. `m_annotation` does not change after Initialize,
    // so both halves of a pair are either sent or dropped.
    void BeginEvent(const Objects::KString& text) override {
        if (m_annotation)
            m_annotation->BeginEvent(text.c_str());
    }

    void EndEvent() override {
        if (m_annotation)
            m_annotation->EndEvent();
    }

    void SetMarker(const Objects::KString& text) override {
        if (m_annotation)
            m_annotation->SetMarker(text.c_str());
    }

    // Releases that share of the idle queries and leaves pending ones alone. With 10 idle and 25
    // percent, 10 * 75 / 100 = 7 stay. `percent` must not exceed 100, or the subtraction wraps.
    void Trim(uint32_t percent) override { m_idleQueries.resize(m_idleQueries.size() * (100 - percent) / 100); }

private:
    struct PendingFence {
        uint64_t value;
        ComPtr<ID3D11Query> query;
    };

    HRESULT RemovalReason() const override { return m_device->GetDeviceRemovedReason(); }

    // Retiring first returns finished queries to the idle list, where TakeQuery can pick them up
    // again. The query must end after the batch's commands and before the flush, so that it
    // answers for those commands and goes out with them. An event query has no matching Begin.
    void SubmitAndSignal(uint64_t fence) override {
        RetireFences();
        if (ComPtr<ID3D11Query> query = TakeQuery()) {
            m_context->End(query.Get());
            m_pendingFences.push_back({fence, std::move(query)});
        }
        m_context->Flush();
    }

    bool HasCompleted(uint64_t fence) override {
        // Fences are queued in rising order, so the oldest pending one decides. With 7 and 8
        // pending, 6 is complete because 7 > 6, while 7 has to wait until its query is retired.
        RetireFences();
        return m_pendingFences.empty() || m_pendingFences.front().value > fence;
    }

    void BlockUntil(uint64_t fence) override {
        // The loop also ends when the device is removed, because RetireFences then drops the
        // failing queries.
        while (!HasCompleted(fence))
            std::this_thread::yield();
    }

    /// A query that fails, as on a removed device, will never answer: it counts as complete.
    void RetireFences() {
        // Stops at the first query that still answers S_FALSE, since the GPU finishes them in the
        // order they were submitted. Null data of size 0 asks for the status alone, and without
        // the do-not-flush flag the call may push out work still waiting.
        while (!m_pendingFences.empty() &&
               m_context->GetData(m_pendingFences.front().query.Get(), nullptr, 0, 0) != S_FALSE) {
            m_idleQueries.push_back(std::move(m_pendingFences.front().query));
            m_pendingFences.pop_front();
        }
    }

    // Reuses an idle query if there is one and creates one otherwise. It returns null if creation
    // fails, and the submit then goes ahead without a query.
    ComPtr<ID3D11Query> TakeQuery() {
        ComPtr<ID3D11Query> query;
        if (m_idleQueries.empty()) {
            const D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
            return SUCCEEDED(m_device->CreateQuery(&desc, &query)) ? query : nullptr;
        }
        query = std::move(m_idleQueries.back());
        m_idleQueries.pop_back();
        return query;
    }

    // Members are destroyed in reverse order, so the helpers below go before the context and
    // device they use. LiveSwapChains holds a bare context pointer and depends on that.
    ComPtr<ID3D11Device> m_device;
    ComPtr<ID3D11DeviceContext> m_context;
    ComPtr<ID3DUserDefinedAnnotation> m_annotation;
    ComPtr<IDXGIAdapter> m_adapter;
    ComPtr<IDXGIFactory> m_factory;
    RegionClear m_regionClear;
    std::unique_ptr<DrawerD3D11> m_drawer;
    std::unique_ptr<LiveSwapChains> m_swapChains;
    // Oldest first, with rising values; RetireFences and HasCompleted look at the front alone.
    std::deque<PendingFence> m_pendingFences;
    std::vector<ComPtr<ID3D11Query>> m_idleQueries;
};

}  // namespace

std::shared_ptr<Backend> CreateD3D11Backend(const ACreationParameters& parameters) {
    // A backend whose Initialize fails is destroyed here with whatever it had created, and the
    // caller gets null.
    auto backend = std::make_shared<BackendD3D11>();
    return backend->Initialize(parameters) ? backend : nullptr;
}

}  // namespace QRN::Devices
