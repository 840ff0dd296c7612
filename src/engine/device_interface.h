#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <span>
#include <string_view>

#include "base/rect.h"
#include "engine/resource_types.h"

namespace Brivant::Graphics::Engine {

class BGDeviceCaps;
class BGDrawContext;
class BGGraphicsLevel;

/// Borrowed bytes; a null pointer means that none are given.
using BGBytes = std::span<const std::byte>;

inline BGBytes AsBytes(const void* data, size_t size) {
    return {static_cast<const std::byte*>(data), data ? size : 0};
}

/// Given for both sides of a copy, it copies the whole resource.
inline constexpr uint32_t kWholeResource = 0xFFFFFFFF;
/// The state of a resource that has none to track.
inline constexpr uint32_t kNoResourceState = 0xFFFFFFFF;

/// A place in a texture.
struct BGTexelPosition {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
};

/// An open map; false when the map failed.
struct BGMappedResource {
    std::byte* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;

    explicit operator bool() const { return data != nullptr; }
};

/// The realised parts of a pipeline state; a part that could not be made is null.
using BGSubresourceMap = GIHashMap<BGDeviceResource*, BGSubresourceType>;
/// A resource that the worker pool is still making.
using BGPendingResource = std::future<GIAutoPtrT<BGDeviceResource>>;

/// Everything that the module asks of a graphics API. Get one from `SelectDevice`.
///
/// A creating operation answers false, and leaves `out` as it was, for a null descriptor or when the API refuses.
/// Arguments are borrowed. No operation throws or takes a lock: one thread at a time drives a device. Direct3D 11
/// executes on that thread; Direct3D 12 records, on the draw thread when that runs, and submits at `FlushCommands`,
/// `Finish` and `Present`.
class BGDeviceInterface : public virtual GIRefCounted {
public:
    // The device

    virtual GIDevice* GetBackendDevice() const = 0;
    virtual BGDeviceCaps* GetDeviceCaps() const = 0;
    virtual BGGraphicsLevel* GetGraphicsLevel() const = 0;
    /// "Dx11" or "Dx12".
    virtual GIName GetApiName() const = 0;
    /// Whether this device draws on `nativeDevice`, an ID3D11Device or ID3D12Device through any of its interfaces;
    /// false for null, and where the device has no native one.
    virtual bool DrawsOn(void* /*nativeDevice*/) const { return false; }
    virtual BGDeviceStatus GetDeviceStatus() const = 0;
    /// GPU memory held by this device's resources. Direct3D 11 keeps no account and answers 0.
    virtual uint64_t GetAllocatedBytes() const { return 0; }
    uint32_t BytesPerPixel(BGPixelFormat format) const { return Engine::BytesPerPixel(format); }
    /// Direct3D 12: submits to the given `ID3D12CommandQueue` from now on, or to a new queue for null.
    virtual void CreateCommandQueue(void* /*nativeQueue*/, BGCommandQueueKind) {}

    // States and vertex formats

    virtual bool CreateVertexFormat(const BGVertexFormatDesc* desc, GIAutoPtrT<BGVertexFormat>& out) = 0;
    virtual bool CreateBlendState(const BGBlendStateDesc* desc, GIAutoPtrT<BGBlendState>& out) = 0;
    virtual bool CreateRasterState(const BGRasterStateDesc* desc, GIAutoPtrT<BGRasterState>& out) = 0;
    virtual bool CreateDepthState(const BGDepthStateDesc* desc, GIAutoPtrT<BGDepthState>& out) = 0;
    virtual bool CreateSamplerState(const BGSamplerStateDesc* desc, GIAutoPtrT<BGSamplerState>& out) = 0;
    /// Direct3D 12 compiles on the worker pool and leaves the result in `pending`; Direct3D 11 makes nothing.
    virtual bool CreatePipelineState(const BGPipelineStateDesc* desc, const BGSubresourceMap& subresources,
                                     BGPendingResource& pending) = 0;

    // Targets

    /// A swap chain when the descriptor names a window, else an offscreen target that can also be sampled.
    virtual bool CreateTarget(const BGTargetDesc* desc, GIAutoPtrT<BGTarget>& out) = 0;
    virtual bool CreateZBuffer(const BGZBufferDesc* desc, GIAutoPtrT<BGZBuffer>& out) = 0;
    /// When the API refuses, the target keeps its old buffers and descriptor.
    virtual bool ResizeSwapChain(const BGTargetDesc* desc, BGTarget* target) = 0;

    // Native objects made elsewhere. A view is an interface pointer on Direct3D 11, where `nativeResource` is not read,
    // and the value of a CPU descriptor handle on Direct3D 12.

    /// Wraps an `IDXGISwapChain`.
    virtual bool CreateSwapChain(void* nativeSwapChain, GIAutoPtrT<BGTarget>& out) = 0;
    virtual bool CreateDepthTarget(void* depthView, void* nativeResource, GIAutoPtrT<GITarget>& out) = 0;
    /// `shaderView` may be null.
    virtual bool CreateRenderTarget(void* renderView, void* shaderView, void* nativeResource,
                                    GIAutoPtrT<GITarget>& out) = 0;
    /// Direct3D 11 only.
    virtual bool WrapNativeRWBuffer(void* nativeBuffer, void* unorderedAccessView, void* shaderView, uint32_t byteWidth,
                                    uint32_t stride, GIAutoPtrT<GIRWBuffer>& out) = 0;
    /// A 1D or 2D texture. Direct3D 11 wraps `shaderView`; Direct3D 12 opens the shared handle, or takes the resource.
    virtual bool OpenSharedTexture(void* shaderView, void* handleOrResource, bool isResource,
                                   GIAutoPtrT<GITexture>& out) = 0;

    // Direct3D 12 resource states, of back-end objects that are shared with another user of the device

    virtual uint32_t GetResourceState(GIRefCounted* /*backendObject*/) { return kNoResourceState; }
    virtual void SetResourceState(GIRefCounted* /*backendObject*/, uint32_t /*state*/) {}
    /// Lets the other user keep the state: it is read through the getter, and changes are told to the setter.
    virtual void AddResourceCallbacks(GIRefCounted* /*backendObject*/, std::function<uint32_t()> /*getState*/,
                                      std::function<void(uint32_t)> /*setState*/) {}

    // Buffers and textures. With `share`, the new resource is another view of that one's memory. Initial data shorter
    // than a buffer is refused.

    /// The data is only measured, not uploaded.
    virtual bool CreateRWBuffer(const BGRWBufferDesc* desc, GIAutoPtrT<BGRWBuffer>& out, BGBytes data = {}) = 0;
    virtual bool CreateVertexBuffer(const BGVertexBufferDesc* desc, GIAutoPtrT<BGVertexBuffer>& out,
                                    BGDeviceResource* share = nullptr, BGBytes data = {}) = 0;
    virtual bool CreateIndexBuffer(const BGIndexBufferDesc* desc, GIAutoPtrT<BGIndexBuffer>& out,
                                   BGDeviceResource* share = nullptr, BGBytes data = {}) = 0;
    virtual bool CreateTexBuffer(const BGDeviceBufferDesc* desc, GIAutoPtrT<BGTexBuffer>& out,
                                 BGDeviceResource* share = nullptr, BGBytes data = {}) = 0;
    /// `share` is a texture or a target, and then `desc` may be null. The texture keeps the back-end object of
    /// `companion` alive. `data` has one pointer for each sub-resource, the levels of a slice together, laid out by the
    /// descriptor's pitches, which halve from level to level.
    virtual bool CreateTexture(const BGTextureDesc* desc, GIAutoPtrT<BGTexture>& out,
                               BGDeviceResource* companion = nullptr, BGDeviceResource* share = nullptr,
                               std::span<const void* const> data = {}) = 0;

    // Programs. A shader's bytes are tried as compiled code and then compiled as source.

    /// Effect-framework effects exist on Direct3D 11 only: Direct3D 12 answers true and makes nothing.
    virtual bool CreateFXEffectFromSource(std::string_view text, const BGEffectDesc* desc,
                                          GIAutoPtrT<BGEffect>& out) = 0;
    virtual bool CreateFXEffectFromMemory(BGBytes bytes, const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out) = 0;
    virtual bool CreateFXEffectFromFile(const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out) = 0;

    /// Null entries are skipped.
    virtual bool CreateShaderEffectFromList(const BGEffectDesc* desc, std::span<BGShader* const> shaders,
                                            GIAutoPtrT<BGEffect>& out) = 0;
    virtual bool CreateShaderEffect(const BGEffectDesc* desc, BGVertexShader* vertexShader, BGPixelShader* pixelShader,
                                    GIAutoPtrT<BGEffect>& out) = 0;
    /// Over a compute shader. Direct3D 12 answers true and makes nothing.
    virtual bool CreateSingleShaderEffect(const BGEffectDesc* desc, BGShader* shader, GIAutoPtrT<BGEffect>& out) = 0;

    virtual bool CreateVertexShaderFromSource(std::string_view text, const BGVertexShaderDesc* desc,
                                              GIAutoPtrT<BGVertexShader>& out) = 0;
    virtual bool CreateVertexShaderFromMemory(BGBytes bytes, const BGVertexShaderDesc* desc,
                                              GIAutoPtrT<BGVertexShader>& out) = 0;
    virtual bool CreateVertexShaderFromFile(const BGVertexShaderDesc* desc, GIAutoPtrT<BGVertexShader>& out) = 0;

    virtual bool CreatePixelShaderFromSource(std::string_view text, const BGPixelShaderDesc* desc,
                                             GIAutoPtrT<BGPixelShader>& out) = 0;
    virtual bool CreatePixelShaderFromMemory(BGBytes bytes, const BGPixelShaderDesc* desc,
                                             GIAutoPtrT<BGPixelShader>& out) = 0;
    virtual bool CreatePixelShaderFromFile(const BGPixelShaderDesc* desc, GIAutoPtrT<BGPixelShader>& out) = 0;

    virtual bool CreateComputeShaderFromSource(std::string_view text, const BGShaderDesc* desc,
                                               GIAutoPtrT<BGComputeShader>& out) = 0;
    virtual bool CreateComputeShaderFromMemory(BGBytes bytes, const BGShaderDesc* desc,
                                               GIAutoPtrT<BGComputeShader>& out) = 0;
    virtual bool CreateComputeShaderFromFile(const BGShaderDesc* desc, GIAutoPtrT<BGComputeShader>& out) = 0;

    // Resources that live on the CPU

    virtual bool CreatePrimInfo(const BGPrimInfoDesc* desc, GIAutoPtrT<BGPrimInfo>& out) = 0;
    virtual bool CreateVaringStates(const BGVaringStatesDesc* desc, GIAutoPtrT<BGVaringStates>& out) = 0;
    virtual bool CreateConstantBuffer(const BGConstBufferDesc* desc, GIAutoPtrT<BGConstantBuffer>& out) = 0;
    virtual bool CreateComputeShaderInfo(const BGResourceDesc* desc, GIAutoPtrT<BGComputeShaderInfo>& out) = 0;

    // Clears

    virtual void ClearTarget(BGTarget* target, const BGColor& color) = 0;
    virtual void ClearZBuffer(BGZBuffer* zBuffer, float depth, uint8_t stencil, BGClearFlags flags) = 0;
    /// `values` are the bits of four floats unless the flags say `IntegerValues`.
    virtual void ClearRWBuffer(BGRWBuffer* buffer, const std::array<uint32_t, 4>& values, BGClearFlags flags) = 0;

    // Binding

    /// Direct3D 12: draws with this pipeline, if it was compiled for the states that are set, instead of looking one
    /// up.
    virtual void SetPipelineState(BGPipelineState*) {}
    /// Null binds the API's default state, with factor 1 and all samples.
    virtual void SetBlendState(BGBlendState* state, const BGColor& blendFactor, uint32_t sampleMask) = 0;
    /// Null binds the API's default state, with reference 1.
    virtual void SetDepthState(BGDepthState* state, uint32_t stencilReference) = 0;
    /// Null binds the API's default state.
    virtual void SetRasterState(BGRasterState* state) = 0;

    // Direct3D 11 shares its context with others, so these put back what was bound. On Direct3D 12 they do nothing.
    virtual void PushBlendState() {}
    virtual void PopBlendState() {}
    virtual void PushDepthState() {}
    virtual void PopDepthState() {}
    virtual void PushRasterState() {}
    virtual void PopRasterState() {}
    virtual void SaveTargets() {}
    virtual void RestoreTargets() {}

    /// Null binds no layout.
    virtual void SetVertexFormat(BGVertexFormat* format) = 0;
    virtual void SetIndexBuffer(BGIndexBuffer* buffer) = 0;
    /// From slot 0, at most `kMaxVertexBuffers`; entries may be null.
    virtual void SetVertexBuffers(std::span<BGVertexBuffer* const> buffers) = 0;

    /// In pixels, with depth range 0 to 1. Null and the empty box leave the API's viewport as it is.
    virtual void SetViewport(const Rect4f* viewport) = 0;
    virtual Rect4f GetViewport() const = 0;
    /// Truncated to whole pixels. Null and the empty box leave the API's rectangle as it is.
    virtual void SetScissorRect(const Rect4f* rectangle) = 0;
    virtual Rect4f GetScissorRect() const = 0;

    /// At most eight targets and eight buffers; entries may be null. Direct3D 11 binds the buffers to the slots after
    /// the targets. Direct3D 12 takes them from the effect's parameters instead, and ignores a call with neither
    /// targets nor a depth buffer.
    virtual void SetTargets(std::span<BGTarget* const> targets, BGZBuffer* zBuffer,
                            std::span<BGRWBuffer* const> rwBuffers = {}) = 0;

    // Effect parameters. Each answers false when the effect has no parameter of that name.

    /// Also false when the types differ.
    virtual bool SetEffectConstants(const GIParameter* constant, BGEffect* effect) = 0;
    virtual bool SetEffectTexture(BGDeviceResource* texture, GIName name, BGEffect* effect) = 0;
    virtual bool SetEffectResource(BGDeviceResource* resource, GIName name, BGEffect* effect) = 0;
    virtual bool SetEffectSampler(BGSamplerState* sampler, GIName name, BGEffect* effect) = 0;
    virtual bool SetEffectRWBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) = 0;
    virtual bool SetEffectTexBuffer(BGTexBuffer* buffer, GIName name, BGEffect* effect) = 0;
    virtual bool SetEffectReadBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) = 0;
    virtual bool SetEffectWriteBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) = 0;

    // Drawing and submission

    virtual void BeginEffect(BGDrawContext* context, BGEffect* effect) = 0;
    virtual void EndEffect(BGDrawContext* context, BGEffect* effect) = 0;
    virtual BGDrawResult Draw(BGDrawContext* context, BGEffect* effect, const BGPrimInfo* primInfo) = 0;
    /// Indirect when `arguments`, a read-write or tex buffer, is given. Direct3D 12 does nothing.
    virtual bool Dispatch(const BGComputeShaderInfo* info, BGDeviceResource* arguments) = 0;

    /// Direct3D 12: submits what has been recorded. Requests that are not forced are batched.
    virtual void FlushCommands(bool /*force*/) {}
    /// Direct3D 12: submits, and waits until the GPU is done.
    virtual void Finish() {}
    /// Direct3D 12 always answers `Ok` and tells of a lost device through `GetDeviceStatus`.
    virtual BGDeviceStatus Present(BGTarget* target, uint32_t syncInterval, uint32_t flags) = 0;

    // Maps and copies

    /// Maps a vertex, index or (Direct3D 11) tex buffer, or a texture; a negative sub-resource counts as 0.
    ///
    /// For a buffer, `data` points `byteOffset` bytes into it; a texture ignores the offset. `byteCount`, unless 0,
    /// promises that no more is written from there, which lets Direct3D 12 upload only that much (whole rows of it, for
    /// a texture).
    virtual BGMappedResource MapResource(BGDeviceResource* resource, int32_t subresource, BGMapKind kind,
                                         uint32_t byteOffset = 0, uint32_t byteCount = 0) = 0;
    virtual void UnmapResource(BGDeviceResource* resource, int32_t subresource) = 0;
    /// Between buffers. False for other kinds, for a range that passes the destination's end, and for a whole copy
    /// between buffers of different sizes.
    virtual bool CopyResource(BGDeviceResource* destination, uint32_t destinationSubresource, BGDeviceResource* source,
                              uint32_t sourceSubresource, uint32_t destinationOffset, uint32_t sourceOffset,
                              uint32_t byteCount) = 0;
    /// Between targets and textures: the box from `sourceMin` up to, but without, `sourceMax`. A box that reaches past
    /// the source, or past the destination where it is put, copies nothing. Both sub-resources `kWholeResource` copy
    /// the whole resource; false, with nothing copied, for two of different widths, heights, depths or slice counts,
    /// or level counts.
    virtual bool CopyTexture(BGDeviceResource* destination, uint32_t destinationSubresource, BGDeviceResource* source,
                             uint32_t sourceSubresource, BGTexelPosition sourceMin = {}, BGTexelPosition sourceMax = {},
                             BGTexelPosition destinationPosition = {}) = 0;

    // The Direct3D 12 pipeline cache

    /// Null for none.
    virtual void SetPipelineLibraryDirectory(const wchar_t* /*directory*/) {}
    /// True when compiled pipelines are loaded from, and will be stored in, that directory.
    virtual bool OpenPipelineLibrary() { return false; }
    /// Lets go of what was kept for the resource table that has just shut down, and stores the pipeline library.
    virtual void DrainDeferredReleases() {}

    // Notices and questions that neither back end acts on

    virtual void OnResourceDestroyed(BGDeviceResource*) {}
    virtual void NotifyTargetDestroyed(BGTarget* target) = 0;
    virtual void OnDeviceReestablished() {}
    virtual void BeginResourceUpdate() {}
    virtual void EndResourceUpdate() {}
    virtual void CommitTargets() {}
    /// A map has failed, and will be tried again after `Finish`.
    virtual void PrepareMapRetry() {}
    /// Whether per-pixel transparency should be drawn with the depth test off.
    virtual bool ReservedQueryFlag() const { return false; }
    virtual uint64_t ReservedQueryValue() const { return 0; }
    virtual void ReservedHookA() {}
    virtual void ReservedHookB() {}
    virtual void ReservedHookC() {}
    virtual void ReservedHookD() {}
};

}  // namespace Brivant::Graphics::Engine
