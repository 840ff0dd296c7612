// The device layer on Direct3D 12. Binding a state only edits a pipeline description; everything else is recorded (see
// backend_device.h for the threads). What is recorded lasts until the next submission, so bind before every draw, as
// the passes do.
//
//     device.cpp            the object, its capabilities, submission and presentation
//     device_creation.cpp   states, pipelines, targets, buffers, textures and programs
//     device_commands.cpp   clears, binding, draws, maps and copies
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/d3d/com_identity.h"
#include "engine/d3d12/backend_device.h"
#include "engine/d3d12/pipelines.h"
#include "engine/device_common.h"

namespace Brivant::Graphics::Engine {

class BGDeviceImpl_D3D12 final : public BGDeviceCommon {
public:
    /// Throws std::invalid_argument or std::out_of_range when `VX_TEAR` is set to something other than a number.
    explicit BGDeviceImpl_D3D12(GIDeviceD3D12& backend);
    ~BGDeviceImpl_D3D12() override;

    GIDeviceD3D12* GetBackendDevice() const override { return m_backend; }
    GIName GetApiName() const override { return "Dx12"_name; }
    bool DrawsOn(void* nativeDevice) const override {
        return IsSameComObject(static_cast<IUnknown*>(nativeDevice), &m_backend->Native());
    }
    BGDeviceStatus GetDeviceStatus() const override;
    uint64_t GetAllocatedBytes() const override { return m_backend->ResourceBytes().bytes; }
    /// There is a direct queue only; the other kinds are ignored.
    void CreateCommandQueue(void* nativeQueue, BGCommandQueueKind kind) override;
    const GIPipelineCacheD3D12& Pipelines() const { return m_pipelines; }

    void FlushCommands(bool force) override;
    void Finish() override;
    BGDeviceStatus Present(BGTarget* target, uint32_t syncInterval, uint32_t flags) override;

    void SetPipelineLibraryDirectory(const wchar_t* directory) override;
    bool OpenPipelineLibrary() override;
    void DrainDeferredReleases() override;

    uint32_t GetResourceState(GIRefCounted* backendObject) override;
    void SetResourceState(GIRefCounted* backendObject, uint32_t state) override;
    void AddResourceCallbacks(GIRefCounted* backendObject, std::function<uint32_t()> getState,
                              std::function<void(uint32_t)> setState) override;

    bool CreateVertexFormat(const BGVertexFormatDesc* desc, GIAutoPtrT<BGVertexFormat>& out) override;
    bool CreateBlendState(const BGBlendStateDesc* desc, GIAutoPtrT<BGBlendState>& out) override;
    bool CreateRasterState(const BGRasterStateDesc* desc, GIAutoPtrT<BGRasterState>& out) override;
    bool CreateDepthState(const BGDepthStateDesc* desc, GIAutoPtrT<BGDepthState>& out) override;
    bool CreateSamplerState(const BGSamplerStateDesc* desc, GIAutoPtrT<BGSamplerState>& out) override;
    bool CreatePipelineState(const BGPipelineStateDesc* desc, const BGSubresourceMap& subresources,
                             BGPendingResource& pending) override;

    bool CreateTarget(const BGTargetDesc* desc, GIAutoPtrT<BGTarget>& out) override;
    bool CreateZBuffer(const BGZBufferDesc* desc, GIAutoPtrT<BGZBuffer>& out) override;
    bool ResizeSwapChain(const BGTargetDesc* desc, BGTarget* target) override;

    bool CreateSwapChain(void* nativeSwapChain, GIAutoPtrT<BGTarget>& out) override;
    bool CreateDepthTarget(void* depthView, void* nativeResource, GIAutoPtrT<GITarget>& out) override;
    bool CreateRenderTarget(void* renderView, void* shaderView, void* nativeResource,
                            GIAutoPtrT<GITarget>& out) override;
    bool WrapNativeRWBuffer(void*, void*, void*, uint32_t, uint32_t, GIAutoPtrT<GIRWBuffer>&) override { return false; }
    bool OpenSharedTexture(void* shaderView, void* handleOrResource, bool isResource,
                           GIAutoPtrT<GITexture>& out) override;

    bool CreateRWBuffer(const BGRWBufferDesc* desc, GIAutoPtrT<BGRWBuffer>& out, BGBytes data) override;
    bool CreateVertexBuffer(const BGVertexBufferDesc* desc, GIAutoPtrT<BGVertexBuffer>& out, BGDeviceResource* share,
                            BGBytes data) override;
    bool CreateIndexBuffer(const BGIndexBufferDesc* desc, GIAutoPtrT<BGIndexBuffer>& out, BGDeviceResource* share,
                           BGBytes data) override;
    bool CreateTexBuffer(const BGDeviceBufferDesc* desc, GIAutoPtrT<BGTexBuffer>& out, BGDeviceResource* share,
                         BGBytes data) override;
    bool CreateTexture(const BGTextureDesc* desc, GIAutoPtrT<BGTexture>& out, BGDeviceResource* companion,
                       BGDeviceResource* share, std::span<const void* const> data) override;

    bool CreateFXEffectFromMemory(BGBytes, const BGEffectDesc*, GIAutoPtrT<BGEffect>&) override { return true; }
    bool CreateFXEffectFromFile(const BGEffectDesc*, GIAutoPtrT<BGEffect>&) override { return true; }
    bool CreateShaderEffectFromList(const BGEffectDesc* desc, std::span<BGShader* const> shaders,
                                    GIAutoPtrT<BGEffect>& out) override;
    bool CreateSingleShaderEffect(const BGEffectDesc*, BGShader*, GIAutoPtrT<BGEffect>&) override { return true; }

    void ClearTarget(BGTarget* target, const BGColor& color) override;
    void ClearZBuffer(BGZBuffer* zBuffer, float depth, uint8_t stencil, BGClearFlags flags) override;
    void ClearRWBuffer(BGRWBuffer* buffer, const std::array<uint32_t, 4>& values, BGClearFlags flags) override;

    void SetPipelineState(BGPipelineState* pipeline) override;
    void SetBlendState(BGBlendState* state, const BGColor& blendFactor, uint32_t sampleMask) override;
    void SetDepthState(BGDepthState* state, uint32_t stencilReference) override;
    void SetRasterState(BGRasterState* state) override;

    void SetVertexFormat(BGVertexFormat* format) override;
    void SetIndexBuffer(BGIndexBuffer* buffer) override;
    void SetVertexBuffers(std::span<BGVertexBuffer* const> buffers) override;
    void SetViewport(const Rect4f* viewport) override;
    Rect4f GetViewport() const override { return m_viewport; }
    void SetScissorRect(const Rect4f* rectangle) override;
    Rect4f GetScissorRect() const override { return m_scissorRect; }
    void SetTargets(std::span<BGTarget* const> targets, BGZBuffer* zBuffer,
                    std::span<BGRWBuffer* const> rwBuffers) override;

    void BeginEffect(BGDrawContext* context, BGEffect* effect) override;
    BGDrawResult Draw(BGDrawContext* context, BGEffect* effect, const BGPrimInfo* primInfo) override;
    bool Dispatch(const BGComputeShaderInfo*, BGDeviceResource*) override { return true; }

    BGMappedResource MapResource(BGDeviceResource* resource, int32_t subresource, BGMapKind kind, uint32_t byteOffset,
                                 uint32_t byteCount) override;
    void UnmapResource(BGDeviceResource* resource, int32_t subresource) override;
    bool CopyResource(BGDeviceResource* destination, uint32_t destinationSubresource, BGDeviceResource* source,
                      uint32_t sourceSubresource, uint32_t destinationOffset, uint32_t sourceOffset,
                      uint32_t byteCount) override;
    bool CopyTexture(BGDeviceResource* destination, uint32_t destinationSubresource, BGDeviceResource* source,
                     uint32_t sourceSubresource, BGTexelPosition sourceMin, BGTexelPosition sourceMax,
                     BGTexelPosition destinationPosition) override;

private:
    static constexpr size_t kMaxPresentsInFlight = 3;
    /// Within a picture as between pictures: a submission holds its upload pages and command list until the GPU has
    /// finished it, and a host that draws faster than the GPU would otherwise pile them up without end.
    static constexpr size_t kMaxFlushesInFlight = 3;

    GIAutoPtrT<GIShader> CreateBackendShader(GIShaderStage stage, BGBytes bytes, const BGShaderDesc& desc) override;

    /// Waits until the GPU has finished the submission whose fence value `slot` holds, and stores the latest one there:
    /// going round a ring of such slots, the driver runs no further ahead of the GPU than the ring is long.
    void PaceSubmissions(uint64_t& slot);

    GIAutoPtrT<GIDeviceD3D12> m_backend;
    GIPipelineCacheD3D12 m_pipelines;
    std::optional<std::wstring> m_pipelineLibraryDirectory;
    bool m_tearingAllowed;

    // What the next draw will use.
    GIPipelineDescD3D12 m_pipelineDesc;
    GIAutoPtrT<GIPipelineStateD3D12> m_namedPipeline;
    Rect4f m_viewport;
    Rect4f m_scissorRect;

    uint32_t m_deferredFlushes = 0;
    uint64_t m_bytesAtLastFlush = 0;
    /// The fence values of the latest presents, and of the latest submissions between them, as rings.
    std::array<uint64_t, kMaxPresentsInFlight> m_presentFences = {};
    uint64_t m_presentCount = 0;
    std::array<uint64_t, kMaxFlushesInFlight> m_flushFences = {};
    uint64_t m_flushCount = 0;
};

}  // namespace Brivant::Graphics::Engine
