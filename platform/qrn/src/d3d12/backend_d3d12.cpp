// The engine on Direct3D 12. Every command first moves its targets from their recorded state to the one it needs, and
// leaves them there.
#include <d3d12.h>
#include <dxgi1_4.h>

#include <array>
#include <cstring>

#include "../backend.h"
#include "../device_resources.h"
#include "../formats.h"
#include "command_stream.h"
#include "draw_d3d12.h"

namespace QRN::Devices {
namespace {

/// Each view has a one-entry heap of its own: there are few targets, and their handles must not move.
struct TargetD3D12 final : NativeTarget {
    // The base keeps the handle's integer value in a pointer field; this only turns it back and
    // must not be used to reach memory.
    D3D12_CPU_DESCRIPTOR_HANDLE TargetHandle() const { return {reinterpret_cast<SIZE_T>(targetView)}; }

    // Owns the reference; `resource` in the base is a plain pointer to the same object.
    ComPtr<ID3D12Resource> texture;
    // Null for a texture from CreateTexture, which is never rendered to.
    ComPtr<ID3D12DescriptorHeap> targetHeap;
    // Null for the buffers of a swap chain, which get no shader view.
    ComPtr<ID3D12DescriptorHeap> shaderHeap;
};

// The cast is unchecked, so it holds only for targets that this backend made.
TargetD3D12& Cast(NativeTarget& target) {
    return static_cast<TargetD3D12&>(target);
}

/// The handle of a new heap's one descriptor; 0 on failure.
D3D12_CPU_DESCRIPTOR_HANDLE MakeDescriptor(ID3D12Device& device, D3D12_DESCRIPTOR_HEAP_TYPE type,
                                           ComPtr<ID3D12DescriptorHeap>& heap) {
    // The heap is not visible to shaders: its descriptor has to be copied into a shader-visible
    // heap before a program can read through it.
    const D3D12_DESCRIPTOR_HEAP_DESC desc{type, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    if (FAILED(device.CreateDescriptorHeap(&desc, IID_PPV_ARGS(&heap))))
        return {};
    return heap->GetCPUDescriptorHandleForHeapStart();
}

// Color is for swap chain buffers, the other two for targets that are also sampled.
enum class Views { Color, ColorAndShader, DepthAndShader };

/// A depth target is made in its format's typeless form, and viewed in the formats of `depth`.
std::unique_ptr<TargetD3D12> MakeTarget(ID3D12Device& device, ComPtr<ID3D12Resource> texture, Views views,
                                        D3D12_RESOURCE_STATES state, const DepthFormats& depth = {}) {
    auto target = std::make_unique<TargetD3D12>();
    const bool isDepth = views == Views::DepthAndShader;
    const bool multisampled = texture->GetDesc().SampleDesc.Count > 1;
    const auto type = isDepth ? D3D12_DESCRIPTOR_HEAP_TYPE_DSV : D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
    const D3D12_CPU_DESCRIPTOR_HANDLE targetHandle = MakeDescriptor(device, type, target->targetHeap);
    // Returning here also releases the texture, which was passed by value.
    if (!targetHandle.ptr)
        return nullptr;
    if (isDepth) {
        D3D12_DEPTH_STENCIL_VIEW_DESC viewDesc{};
        viewDesc.Format = depth.depthView;
        viewDesc.ViewDimension = multisampled ? D3D12_DSV_DIMENSION_TEXTURE2DMS : D3D12_DSV_DIMENSION_TEXTURE2D;
        device.CreateDepthStencilView(texture.Get(), &viewDesc, targetHandle);
    } else {
        // A null description takes the format from the resource. That works for colour alone,
        // since a typeless depth resource has no format that a view could take over.
        device.CreateRenderTargetView(texture.Get(), nullptr, targetHandle);
    }
    // The handle stays valid for as long as its heap, which the target owns.
    target->targetView = reinterpret_cast<void*>(targetHandle.ptr);

    if (views != Views::Color) {
        const auto shaderHandle = MakeDescriptor(device, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, target->shaderHeap);
        if (!shaderHandle.ptr)
            return nullptr;
        D3D12_SHADER_RESOURCE_VIEW_DESC viewDesc{};
        viewDesc.Format = isDepth ? depth.shaderView : texture->GetDesc().Format;
        viewDesc.ViewDimension = multisampled ? D3D12_SRV_DIMENSION_TEXTURE2DMS : D3D12_SRV_DIMENSION_TEXTURE2D;
        // A zeroed mapping is not the identity, so it has to be set.
        viewDesc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        // A multisampled view has no mip levels to describe, and its part of the union is left at
        // zero.
        if (!multisampled)
            viewDesc.Texture2D.MipLevels = 1;
        device.CreateShaderResourceView(texture.Get(), &viewDesc, shaderHandle);
        target->shaderView = reinterpret_cast<void*>(shaderHandle.ptr);
    }

    // Read before the move below, which leaves `texture` null.
    target->resource = texture.Get();
    // Has to be the state in which the resource really is, since Prepare takes it as the "before"
    // of the first barrier.
    target->state = state;
    target->texture = std::move(texture);
    return target;
}

// One mip level and one array slice. An alignment of 0 leaves the choice to the runtime.
D3D12_RESOURCE_DESC TextureDesc(const SurfaceDesc& desc, D3D12_RESOURCE_FLAGS flags) {
    return {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
            0,
            desc.width,
            desc.height,
            1,
            1,
            InfoOf(desc.format).native,
            {desc.sampleCount, 0},
            D3D12_TEXTURE_LAYOUT_UNKNOWN,
            flags};
}

// Direct3D 12 prescribes these values for a buffer: the width is the size in bytes, the other
// extents are 1, the format is unknown and the layout is row-major.
D3D12_RESOURCE_DESC LinearDesc(uint64_t byteSize) {
    return {D3D12_RESOURCE_DIMENSION_BUFFER,
            0,
            byteSize,
            1,
            1,
            1,
            DXGI_FORMAT_UNKNOWN,
            {1, 0},
            D3D12_TEXTURE_LAYOUT_ROW_MAJOR,
            D3D12_RESOURCE_FLAG_NONE};
}

// Memory that the GPU copies a target into and the CPU reads. The rows are valid only once the GPU
// has finished the list with the copy, because Map itself does not wait.
struct ReadbackD3D12 final : NativeReadback {
    Mapping Map() override {
        void* rows = nullptr;
        // A null range says that the CPU may read all of it. On failure the caller gets an empty
        // mapping.
        if (FAILED(buffer->Map(0, nullptr, &rows)))
            return {};
        // The pitch comes from the footprint and may exceed the bytes of a row, so a reader has to
        // step by it.
        return {static_cast<const std::byte*>(rows), layout.Footprint.RowPitch};
    }
    void Unmap() override {
        // An empty range tells the runtime that the CPU changed nothing.
        const D3D12_RANGE nothingWritten{};
        buffer->Unmap(0, &nothingWritten);
    }

    ComPtr<ID3D12Resource> buffer;
    // Set by CreateReadback. CopyToReadback places the texels by it and Map reports its pitch, so
    // both agree.
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
};

// The map type is ignored: mapping neither waits for the GPU nor hands out fresh memory, so the
// caller must not overwrite bytes that a recorded or running draw still reads. A buffer in the
// default heap cannot be mapped and gives null.
struct BufferD3D12 final : NativeBuffer {
    void* Map(EMapType) override {
        const D3D12_RANGE nothingRead{};
        void* bytes = nullptr;
        return SUCCEEDED(buffer->Map(0, &nothingRead, &bytes)) ? bytes : nullptr;
    }
    // A null range counts the whole buffer as written.
    void Unmap() override { buffer->Unmap(0, nullptr); }
    void* Native() const override { return buffer.Get(); }

    ComPtr<ID3D12Resource> buffer;
};

/// The runtime is loaded on first use, so that the engine also loads where there is no Direct3D 12.
PFN_D3D12_CREATE_DEVICE CreateDeviceEntryPoint() {
    // Loaded once, from the system directory only, and never freed. A failed load is remembered
    // too, and later calls then return null.
    static const HMODULE runtime = LoadLibraryExW(L"d3d12.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    void* entryPoint = runtime ? reinterpret_cast<void*>(GetProcAddress(runtime, "D3D12CreateDevice")) : nullptr;
    return reinterpret_cast<PFN_D3D12_CREATE_DEVICE>(entryPoint);
}

// Records work into the open list of the CommandStream. A command on a target goes through
// Prepare, which gets the list, keeps the target alive and issues the barrier; the caller then
// records its own command. The work reaches the queue on a submit, which presenting and
// annotations also bring about. Initialize has to succeed before any other method is called, since
// the device, the commands and the drawer are made there.
class BackendD3D12 final : public Backend {
public:
    bool Initialize(const ACreationParameters& parameters) {
        const PFN_D3D12_CREATE_DEVICE createDevice = CreateDeviceEntryPoint();
        if (!createDevice || FAILED(CreateDXGIFactory1(IID_PPV_ARGS(&m_factory))))
            return false;
        // A software device runs on WARP, any other type on the first adapter that DXGI lists.
        const HRESULT found = parameters.deviceType == EDeviceType::Software
                                  ? m_factory->EnumWarpAdapter(IID_PPV_ARGS(&m_adapter))
                                  : m_factory->EnumAdapters(0, &m_adapter);
        if (FAILED(found) || FAILED(createDevice(m_adapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&m_device))) ||
            !m_commands.Initialize(m_device.Get()))
            return false;
        // The drawer gets Prepare as a callback, so that draws, clears and copies share one record
        // of each target's state. The callback holds `this`, and the drawer is a member, so it
        // cannot outlive the backend.
        m_drawer = std::make_unique<DrawerD3D12>(
            *this, *m_device.Get(), m_commands,
            [this](NativeTarget& target, D3D12_RESOURCE_STATES state) { return Prepare(target, state); });
        return true;
    }

    void* NativeDevice() const override { return m_device.Get(); }
    void* NativeQueue() const override { return m_commands.Queue(); }

    DXGI_ADAPTER_DESC AdapterDescription() const override {
        DXGI_ADAPTER_DESC desc{};
        return SUCCEEDED(m_adapter->GetDesc(&desc)) ? desc : DXGI_ADAPTER_DESC{};
    }

    bool SupportsFormat(EFormat format, ERasterUsage usage) const override {
        // Gathers every capability that the usage needs, and all of them must be present: a depth
        // target needs both TEXTURE2D and DEPTH_STENCIL, and one alone is not enough.
        D3D12_FORMAT_SUPPORT1 needed = D3D12_FORMAT_SUPPORT1_TEXTURE2D;
        if (usage == ERasterUsage::Target)
            needed |= IsDepthFormat(format) ? D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL : D3D12_FORMAT_SUPPORT1_RENDER_TARGET;
        else
            needed |= usage == ERasterUsage::Texture ? D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE
                                                     : D3D12_FORMAT_SUPPORT1_SHADER_LOAD;
        D3D12_FEATURE_DATA_FORMAT_SUPPORT support{};
        support.Format = InfoOf(format).native;
        return SUCCEEDED(m_device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof(support))) &&
               (support.Support1 & needed) == needed;
    }

    bool KeepsBufferCopies() const override { return false; }

    bool SupportsSampleCount(EFormat format, uint32_t count) const override {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{};
        levels.Format = InfoOf(format).native;
        levels.SampleCount = count;
        // The query can succeed for a count that the format lacks and then reports 0 quality
        // levels, so both are checked.
        return SUCCEEDED(
                   m_device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels))) &&
               levels.NumQualityLevels > 0;
    }

    std::unique_ptr<NativeTarget> CreateTarget(const SurfaceDesc& desc) override {
        // Every target can be sampled, a depth target through its typeless form.
        const bool isDepth = IsDepthFormat(desc.format);
        const DepthFormats depth = DepthFormatsOf(desc.format);
        const auto flags = isDepth ? D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL : D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        // The state that a first clear asks for, so that clear needs no barrier.
        const auto state = isDepth ? D3D12_RESOURCE_STATE_DEPTH_WRITE : D3D12_RESOURCE_STATE_RENDER_TARGET;
        D3D12_RESOURCE_DESC nativeDesc = TextureDesc(desc, flags);
        // A resource in a typed depth format could not have a shader view; the typeless one allows
        // both views.
        if (isDepth)
            nativeDesc.Format = depth.resource;
        ComPtr<ID3D12Resource> texture = CreateResource(D3D12_HEAP_TYPE_DEFAULT, nativeDesc, state);
        if (!texture)
            return nullptr;
        return MakeTarget(*m_device.Get(), std::move(texture), isDepth ? Views::DepthAndShader : Views::ColorAndShader,
                          state, depth);
    }

    std::unique_ptr<NativeSwapChain> CreateSwapChain(HWND window, const SurfaceDesc& desc) override {
        DXGI_SWAP_CHAIN_DESC1 nativeDesc{};
        nativeDesc.Width = desc.width;
        nativeDesc.Height = desc.height;
        nativeDesc.Format = InfoOf(desc.format).native;
        // Flip-model swap chains take no multisampled buffers.
        nativeDesc.SampleDesc.Count = 1;
        nativeDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        nativeDesc.BufferCount = PresentableTarget::kBufferCount;
        nativeDesc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;

        auto chain = std::make_unique<SwapChain>(*this);
        ComPtr<IDXGISwapChain1> created;
        // On Direct3D 12 a swap chain is made for the queue, not for the device, since presenting
        // is ordered with the work on that queue.
        if (FAILED(m_factory->CreateSwapChainForHwnd(m_commands.Queue(), window, &nativeDesc, nullptr, nullptr,
                                                     &created)) ||
            FAILED(created.As(&chain->native)))
            return nullptr;
        // Every buffer is a resource with a state of its own, so each is wrapped once, here, and
        // keeps its record from frame to frame. A failure for one gives up the whole chain.
        for (UINT index = 0; index < chain->buffers.size(); ++index) {
            ComPtr<ID3D12Resource> texture;
            if (SUCCEEDED(created->GetBuffer(index, IID_PPV_ARGS(&texture))))
                chain->buffers[index] =
                    MakeTarget(*m_device.Get(), texture, Views::Color, D3D12_RESOURCE_STATE_PRESENT);
            if (!chain->buffers[index])
                return nullptr;
        }
        return chain;
    }

    std::unique_ptr<NativeReadback> CreateReadback(const SurfaceDesc& desc) override {
        auto readback = std::make_unique<ReadbackD3D12>();
        const D3D12_RESOURCE_DESC texture = TextureDesc(desc, D3D12_RESOURCE_FLAG_NONE);
        UINT64 byteSize = 0;
        // The runtime works out where each row goes. Rows start at multiples of 256 bytes: 100
        // texels of 4 bytes take 400 and are spaced 512 apart. The last row is not padded, so ten
        // such rows need 9 * 512 + 400 = 5008 bytes.
        m_device->GetCopyableFootprints(&texture, 0, 1, 0, &readback->layout, nullptr, nullptr, &byteSize);
        // A resource in a readback heap has to stay in this state, so copies into it need no
        // barrier.
        readback->buffer =
            CreateResource(D3D12_HEAP_TYPE_READBACK, LinearDesc(byteSize), D3D12_RESOURCE_STATE_COPY_DEST);
        return readback->buffer ? std::move(readback) : nullptr;
    }

    std::unique_ptr<NativeBuffer> CreateBuffer(const BufferDesc& desc) override {
        auto buffer = std::make_unique<BufferD3D12>();
        // Buffers that the CPU writes live in an upload heap, which demands the generic-read state
        // for good. The others start in the common state, from which Direct3D 12 promotes a buffer
        // by itself on its first use.
        buffer->buffer =
            desc.access == EAccess::Write
                ? CreateResource(D3D12_HEAP_TYPE_UPLOAD, LinearDesc(desc.byteSize), D3D12_RESOURCE_STATE_GENERIC_READ)
                : CreateResource(D3D12_HEAP_TYPE_DEFAULT, LinearDesc(desc.byteSize), D3D12_RESOURCE_STATE_COMMON);
        return buffer->buffer ? std::move(buffer) : nullptr;
    }

    std::unique_ptr<NativeTarget> CreateTexture(const TextureLayout& layout) override {
        const D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                       0,
                                       layout.width,
                                       layout.height,
                                       static_cast<UINT16>(layout.faces),
                                       static_cast<UINT16>(layout.levels),
                                       InfoOf(layout.format).native,
                                       {1, 0},
                                       D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                       D3D12_RESOURCE_FLAG_NONE};
        auto texture = std::make_unique<TargetD3D12>();
        // Starts as a copy destination, so the first WriteTexture needs no barrier.
        texture->texture = CreateResource(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COPY_DEST);
        const D3D12_CPU_DESCRIPTOR_HANDLE handle =
            texture->texture
                ? MakeDescriptor(*m_device.Get(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, texture->shaderHeap)
                : D3D12_CPU_DESCRIPTOR_HANDLE{};
        if (!handle.ptr)
            return nullptr;
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = desc.Format;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        // Exactly six faces are viewed as a cube. Any other count gets a plain 2D view, which
        // reaches the first slice only.
        if (layout.faces == 6) {
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
            view.TextureCube = {0, layout.levels, 0.0f};
        } else {
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            view.Texture2D = {0, layout.levels, 0, 0.0f};
        }
        m_device->CreateShaderResourceView(texture->texture.Get(), &view, handle);
        texture->shaderView = reinterpret_cast<void*>(handle.ptr);
        texture->resource = texture->texture.Get();
        texture->state = D3D12_RESOURCE_STATE_COPY_DEST;
        return texture;
    }

    // A copy from memory of its own on the queue: draws recorded before it still read the old texels.
    void WriteTexture(NativeTarget& texture, const TextureLayout& layout, uint32_t subresource, const TexelBox& box,
                      const std::byte* texels, uint32_t rowPitch) override {
        const uint32_t rowBytes = RowBytes(layout.format, box.right - box.left);
        const uint32_t rows = RowCount(layout.format, box.bottom - box.top);
        // Rounds up to the 256 bytes that a copy from a buffer requires: 400 becomes 512, and 256
        // stays as it is.
        const uint32_t pitch = (rowBytes + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) /
                               D3D12_TEXTURE_DATA_PITCH_ALIGNMENT * D3D12_TEXTURE_DATA_PITCH_ALIGNMENT;
        // A compressed footprint covers whole blocks, even where the level ends inside one.
        const uint32_t blockSide = IsCompressed(layout.format) ? kBlockSide : 1;
        // RowCount serves for the width as well, to get the number of blocks across. With blocks
        // of 4 texels, 3 across make a footprint 12 wide.
        const D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{
            0,
            {InfoOf(layout.format).native, RowCount(layout.format, box.right - box.left) * blockSide, rows * blockSide,
             1, pitch}};
        // Fresh memory for each write, so an earlier copy that the GPU has not yet run keeps its
        // own bytes.
        ComPtr<ID3D12Resource> upload = CreateResource(D3D12_HEAP_TYPE_UPLOAD, LinearDesc(uint64_t{pitch} * rows),
                                                       D3D12_RESOURCE_STATE_GENERIC_READ);
        void* mapped = nullptr;
        const D3D12_RANGE nothingRead{};
        // On failure the texture keeps its old texels, and nothing is recorded.
        if (!upload || FAILED(upload->Map(0, &nothingRead, &mapped)))
            return;
        // Row by row, because the caller's pitch and the aligned one can differ. Only rowBytes are
        // read from each source row.
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(static_cast<std::byte*>(mapped) + std::size_t{row} * pitch,
                        texels + std::size_t{row} * rowPitch, rowBytes);
        upload->Unmap(0, nullptr);

        auto* list = Prepare(texture, D3D12_RESOURCE_STATE_COPY_DEST);
        if (!list)
            return;
        // The local reference ends with this method, long before the GPU runs the copy, so the
        // command stream has to hold one.
        m_commands.Retain(upload.Get());
        D3D12_TEXTURE_COPY_LOCATION to{Cast(texture).texture.Get(), D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
        // Direct3D counts subresources by level first, then by face: with 3 levels, level 1 of
        // face 2 is 1 + 2 * 3 = 7. The index is set by name because the braces above initialise
        // the union's footprint.
        to.SubresourceIndex = subresource;
        const D3D12_TEXTURE_COPY_LOCATION from{upload.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT, {footprint}};
        // No source box: the footprint already has the size of the region to write.
        list->CopyTextureRegion(&to, box.left, box.top, 0, &from, nullptr);
    }

    void ClearColor(NativeTarget& target, const RECT* region, const Color& color) override {
        // No region means zero rectangles, which clears the whole view.
        if (auto* list = Prepare(target, D3D12_RESOURCE_STATE_RENDER_TARGET))
            list->ClearRenderTargetView(Cast(target).TargetHandle(), color.data(), region ? 1 : 0, region);
    }

    void ClearDepthStencil(NativeTarget& target, const RECT* region, const ClearValues& values) override {
        // Only the parts named in `values` are flagged, so the other one keeps its contents.
        const auto flags = static_cast<D3D12_CLEAR_FLAGS>((values.Has(EClear::Depth) ? D3D12_CLEAR_FLAG_DEPTH : 0) |
                                                          (values.Has(EClear::Stencil) ? D3D12_CLEAR_FLAG_STENCIL : 0));
        if (auto* list = Prepare(target, D3D12_RESOURCE_STATE_DEPTH_WRITE))
            list->ClearDepthStencilView(Cast(target).TargetHandle(), flags, values.depth, values.stencil,
                                        region ? 1 : 0, region);
    }

    void CopyTarget(NativeTarget& source, NativeTarget& destination, const SurfaceDesc& desc) override {
        // A plain copy keeps the samples apart, so a multisampled source is resolved into single
        // texels instead.
        const bool resolve = desc.sampleCount > 1;
        auto* list = Prepare(source, resolve ? D3D12_RESOURCE_STATE_RESOLVE_SOURCE : D3D12_RESOURCE_STATE_COPY_SOURCE);
        if (!list)
            return;
        // Source and destination must be different resources: this would otherwise move the source
        // out of the state it was just given. The barrier goes into the list obtained above.
        Prepare(destination, resolve ? D3D12_RESOURCE_STATE_RESOLVE_DEST : D3D12_RESOURCE_STATE_COPY_DEST);
        ID3D12Resource* from = Cast(source).texture.Get();
        ID3D12Resource* to = Cast(destination).texture.Get();
        if (resolve)
            list->ResolveSubresource(to, 0, from, 0, InfoOf(desc.format).native);
        else
            list->CopyResource(to, from);
    }

    void CopyRegion(NativeTarget& source, const RECT* region, NativeTarget& destination, Pixel origin) override {
        auto* list = Prepare(source, D3D12_RESOURCE_STATE_COPY_SOURCE);
        if (!list)
            return;
        Prepare(destination, D3D12_RESOURCE_STATE_COPY_DEST);
        ID3D12Resource* from = Cast(source).texture.Get();
        ID3D12Resource* to = Cast(destination).texture.Get();
        // Without a region the whole resource is copied and `origin` is not used. Both resources
        // then need equal dimensions and compatible formats.
        if (!region) {
            list->CopyResource(to, from);
            return;
        }
        D3D12_TEXTURE_COPY_LOCATION fromLocation{from, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
        fromLocation.SubresourceIndex = 0;
        D3D12_TEXTURE_COPY_LOCATION toLocation{to, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
        toLocation.SubresourceIndex = 0;
        // Right and bottom are exclusive, so 10 to 30 copies 20 columns. Front 0 and back 1 select
        // the single depth slice; with equal values the box would be empty.
        const D3D12_BOX box{UINT(region->left), UINT(region->top), 0, UINT(region->right), UINT(region->bottom), 1};
        list->CopyTextureRegion(&toLocation, UINT(origin.x), UINT(origin.y), 0, &fromLocation, &box);
    }

    void CopyToReadback(NativeTarget& source, NativeReadback& destination) override {
        auto* list = Prepare(source, D3D12_RESOURCE_STATE_COPY_SOURCE);
        if (!list)
            return;
        const auto& readback = static_cast<ReadbackD3D12&>(destination);
        D3D12_TEXTURE_COPY_LOCATION from{Cast(source).texture.Get(), D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
        from.SubresourceIndex = 0;
        const D3D12_TEXTURE_COPY_LOCATION to{
            readback.buffer.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT, {readback.layout}};
        // Prepare retains targets only, so the buffer has to be retained here in case the caller
        // drops it before the GPU is done.
        m_commands.Retain(readback.buffer.Get());
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    }

    std::unique_ptr<NativeProgram> CreateProgram(const ProgramCode& code) override {
        return m_drawer->CreateProgram(code);
    }

    void Draw(const DrawCall& call) override { m_drawer->Draw(call); }

    // Annotations go on the queue, since a span may enclose any number of lists, the user's among them.

    void BeginEvent(const Objects::KString& text) override {
        // Commands recorded so far belong before the event. Left in the open list, they would
        // reach the queue after it and show up inside the span.
        SubmitPending();
        m_commands.Queue()->BeginEvent(kWideTextEvent, text.c_str(), EventSize(text));
    }

    void EndEvent() override {
        // Sends the span's own commands first, or they would fall behind its end.
        SubmitPending();
        m_commands.Queue()->EndEvent();
    }

    void SetMarker(const Objects::KString& text) override {
        SubmitPending();
        m_commands.Queue()->SetMarker(kWideTextEvent, text.c_str(), EventSize(text));
    }

    void Trim(uint32_t percent) override { m_commands.Trim(percent); }

private:
    /// The metadata value by which debuggers know an event's data for a wide string.
    static constexpr UINT kWideTextEvent = 0;

    struct SwapChain final : NativeSwapChain {
        explicit SwapChain(BackendD3D12& backend) : backend(backend) {}

        // Asked for anew each time, because presenting moves the index on to another buffer.
        NativeTarget& BackBuffer() override { return *buffers[native->GetCurrentBackBufferIndex()]; }
        HRESULT Present() override {
            // The order matters: the barrier is recorded, then submitted, and only then is the
            // buffer presented, since it must be in the present state when the queue gets to it.
            backend.Prepare(BackBuffer(), D3D12_RESOURCE_STATE_PRESENT);
            backend.Submit();
            // An interval of 0 does not wait for the vertical blank.
            return native->Present(0, 0);
        }

        // A plain reference: the backend has to outlive its swap chains.
        BackendD3D12& backend;
        ComPtr<IDXGISwapChain3> native;
        std::array<std::unique_ptr<TargetD3D12>, PresentableTarget::kBufferCount> buffers;
    };

    static UINT EventSize(const Objects::KString& text) {
        // In bytes and with the terminator: five characters take (5 + 1) * 2 = 12.
        return static_cast<UINT>((text.size() + 1) * sizeof(wchar_t));
    }

    HRESULT RemovalReason() const override { return m_device->GetDeviceRemovedReason(); }
    void SubmitAndSignal(uint64_t fence) override { m_commands.Submit(fence); }
    bool HasCompleted(uint64_t fence) override { return m_commands.HasCompleted(fence); }
    void BlockUntil(uint64_t fence) override { m_commands.BlockUntil(fence); }

    ComPtr<ID3D12Resource> CreateResource(D3D12_HEAP_TYPE heapType, const D3D12_RESOURCE_DESC& desc,
                                          D3D12_RESOURCE_STATES state) {
        // The fields left at zero mean "unknown", which Direct3D 12 requires for every heap type
        // but a custom one.
        D3D12_HEAP_PROPERTIES heap{};
        heap.Type = heapType;
        ComPtr<ID3D12Resource> resource;
        const HRESULT result = m_device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                                                 IID_PPV_ARGS(&resource));
        return SUCCEEDED(result) ? resource : nullptr;
    }

    /// The open list, with the target kept alive for it and in `state`; null when no list can be had.
    ID3D12GraphicsCommandList* Prepare(NativeTarget& target, D3D12_RESOURCE_STATES state) {
        ID3D12GraphicsCommandList* list = m_commands.List();
        if (!list)
            return nullptr;
        // Done on every use, even without a barrier, since the caller is about to record a command
        // that names the resource.
        m_commands.Retain(Cast(target).texture.Get());
        if (Cast(target).targetHeap)
            m_commands.Retain(Cast(target).targetHeap.Get());

        const auto before = static_cast<D3D12_RESOURCE_STATES>(target.state);
        // A transition between equal states is invalid, so it is skipped: a clear followed by two
        // copies from the same target gives one barrier, before the first copy.
        if (before != state) {
            D3D12_RESOURCE_BARRIER barrier{};
            barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
            // The record is one state for the whole resource, so all subresources have to change
            // together.
            barrier.Transition = {Cast(target).texture.Get(), D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, before, state};
            list->ResourceBarrier(1, &barrier);
            // Updated while recording, ahead of the GPU. The record is therefore right only as
            // long as lists run in the order in which they were recorded.
            target.state = state;
        }
        return list;
    }

    ComPtr<IDXGIFactory4> m_factory;
    ComPtr<IDXGIAdapter> m_adapter;
    ComPtr<ID3D12Device> m_device;
    /// Destroyed after the commands, which wait for the GPU, since its pages and pipelines may still be in use.
    std::unique_ptr<DrawerD3D12> m_drawer;
    CommandStream m_commands;
};

}  // namespace

// Null when the runtime, an adapter, the device or the command stream cannot be had, so the caller
// never sees a half-made backend.
std::shared_ptr<Backend> CreateD3D12Backend(const ACreationParameters& parameters) {
    auto backend = std::make_shared<BackendD3D12>();
    return backend->Initialize(parameters) ? backend : nullptr;
}

}  // namespace QRN::Devices
