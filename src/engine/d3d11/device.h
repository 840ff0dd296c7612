// The device layer on Direct3D 11. Every call goes straight to the immediate context, on the calling thread.
//
//     device.cpp            the object, its capabilities, presentation
//     device_creation.cpp   states, targets, buffers, textures and programs
//     device_commands.cpp   clears, binding, draws, maps and copies
#pragma once

#include "engine/d3d/com_identity.h"
#include "engine/d3d11/backend_device.h"
#include "engine/d3d11/bound_views.h"
#include "engine/device_common.h"

namespace Brivant::Graphics::Engine {

// Implements the device layer on one `GIDeviceD3D11`, through which it reaches both the native
// device and the immediate context. Blend, depth and raster states are stacked in that back end,
// while the saved views live here as a single set. The immediate context is not free-threaded and
// the inline methods take no lock, so callers must keep their calls from overlapping.
class BGDeviceImpl_D3D11 final : public BGDeviceCommon {
public:
    // The capabilities object is built from the back end rather than from this device, so it does
    // not point back at its owner.
    explicit BGDeviceImpl_D3D11(GIDeviceD3D11& backend);

    // Hands out a plain pointer to the back end held here; whoever keeps it beyond this device's
    // life needs a reference of their own.
    GIDeviceD3D11* GetBackendDevice() const override { return m_backend; }
    GIName GetApiName() const override { return "Dx11"_name; }
    // Two interface pointers to one COM object may differ in value, so the question goes to an
    // identity check instead of a plain comparison. `nativeDevice` must really be a COM interface
    // pointer, because the cast from `void*` verifies nothing.
    bool DrawsOn(void* nativeDevice) const override {
        return IsSameComObject(static_cast<IUnknown*>(nativeDevice), &m_backend->Native());
    }
    // Built on the native removal reason, which is `S_OK` for as long as the device works.
    BGDeviceStatus GetDeviceStatus() const override;
    // `syncInterval` reaches DXGI unchanged: 0 presents without waiting, 1 waits for the next
    // vertical blank. `flags` has no effect, as the native call gets 0.
    BGDeviceStatus Present(BGTarget* target, uint32_t syncInterval, uint32_t flags) override;

    bool CreateVertexFormat(const BGVertexFormatDesc* desc, GIAutoPtrT<BGVertexFormat>& out) override;
    bool CreateBlendState(const BGBlendStateDesc* desc, GIAutoPtrT<BGBlendState>& out) override;
    bool CreateRasterState(const BGRasterStateDesc* desc, GIAutoPtrT<BGRasterState>& out) override;
    bool CreateDepthState(const BGDepthStateDesc* desc, GIAutoPtrT<BGDepthState>& out) override;
    bool CreateSamplerState(const BGSamplerStateDesc* desc, GIAutoPtrT<BGSamplerState>& out) override;
    // Direct3D 11 has no combined pipeline state object; its states are bound one by one. So
    // nothing is created, the pending resource stays untouched, and the answer tells only whether
    // there was a description.
    bool CreatePipelineState(const BGPipelineStateDesc* desc, const BGSubresourceMap&, BGPendingResource&) override {
        return desc != nullptr;
    }

    bool CreateTarget(const BGTargetDesc* desc, GIAutoPtrT<BGTarget>& out) override;
    bool CreateZBuffer(const BGZBufferDesc* desc, GIAutoPtrT<BGZBuffer>& out) override;
    bool ResizeSwapChain(const BGTargetDesc* desc, BGTarget* target) override;

    // Native objects arrive as `void*` here and in the functions that follow, so the compiler
    // cannot notice when a caller passes the wrong interface.
    bool CreateSwapChain(void* nativeSwapChain, GIAutoPtrT<BGTarget>& out) override;
    bool CreateDepthTarget(void* depthView, void* nativeResource, GIAutoPtrT<GITarget>& out) override;
    bool CreateRenderTarget(void* renderView, void* shaderView, void* nativeResource,
                            GIAutoPtrT<GITarget>& out) override;
    bool WrapNativeRWBuffer(void* nativeBuffer, void* unorderedAccessView, void* shaderView, uint32_t byteWidth,
                            uint32_t stride, GIAutoPtrT<GIRWBuffer>& out) override;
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

    bool CreateFXEffectFromMemory(BGBytes bytes, const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out) override;
    bool CreateShaderEffectFromList(const BGEffectDesc* desc, std::span<BGShader* const> shaders,
                                    GIAutoPtrT<BGEffect>& out) override;
    bool CreateSingleShaderEffect(const BGEffectDesc* desc, BGShader* shader, GIAutoPtrT<BGEffect>& out) override;

    void ClearTarget(BGTarget* target, const BGColor& color) override;
    void ClearZBuffer(BGZBuffer* zBuffer, float depth, uint8_t stencil, BGClearFlags flags) override;
    void ClearRWBuffer(BGRWBuffer* buffer, const std::array<uint32_t, 4>& values, BGClearFlags flags) override;

    void SetBlendState(BGBlendState* state, const BGColor& blendFactor, uint32_t sampleMask) override;
    void SetDepthState(BGDepthState* state, uint32_t stencilReference) override;
    void SetRasterState(BGRasterState* state) override;
    // The stacks belong to the back end, so everyone who uses that back end shares them, and a pop
    // takes the latest entry no matter who pushed it. Blend, depth and raster entries are
    // independent and may be popped in any order relative to each other.
    void PushBlendState() override { m_backend->PushBlendState(); }
    void PopBlendState() override { m_backend->PopBlendState(); }
    void PushDepthState() override { m_backend->PushDepthState(); }
    void PopDepthState() override { m_backend->PopDepthState(); }
    void PushRasterState() override { m_backend->PushRasterState(); }
    void PopRasterState() override { m_backend->PopRasterState(); }

    void SetVertexFormat(BGVertexFormat* format) override;
    void SetIndexBuffer(BGIndexBuffer* buffer) override;
    void SetVertexBuffers(std::span<BGVertexBuffer* const> buffers) override;
    void SetViewport(const Rect4f* viewport) override;
    Rect4f GetViewport() const override;
    void SetScissorRect(const Rect4f* rectangle) override;
    Rect4f GetScissorRect() const override;
    // Render targets and the access views of pixel shaders share one range of output slots in
    // Direct3D 11, so the two spans cannot be chosen independently.
    void SetTargets(std::span<BGTarget* const> targets, BGZBuffer* zBuffer,
                    std::span<BGRWBuffer* const> rwBuffers) override;
    void SaveTargets() override;
    void RestoreTargets() override;

    BGDrawResult Draw(BGDrawContext* context, BGEffect* effect, const BGPrimInfo* primInfo) override;
    bool Dispatch(const BGComputeShaderInfo* info, BGDeviceResource* arguments) override;

    // Direct3D 11 requires a mapped subresource to be unmapped before the GPU uses it, so call
    // `UnmapResource` with the same resource and subresource ahead of any draw or copy that
    // involves it.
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
    // Private, yet the base class can still call it through its virtual function.
    GIAutoPtrT<GIShader> CreateBackendShader(GIShaderStage stage, BGBytes bytes, const BGShaderDesc& desc) override;

    // `const` covers only the holder and not the native object, which lets a const query such as
    // `GetDeviceStatus` use the device.
    ID3D11Device& Native() const { return m_backend->Native(); }
    ID3D11DeviceContext& Context() const { return m_backend->Context(); }

    // Declared before the saved views and therefore destroyed after them, so they release their
    // references while the back end is still held.
    GIAutoPtrT<GIDeviceD3D11> m_backend;
    BoundViews<ID3D11RenderTargetView> m_savedRenderViews;
    // Access views are bound in the slots after the render targets. With render views in slots 0
    // and 1 and access views in 2 and 3, `EndSlot` of the render views and `FirstSlot` of these
    // both give 2.
    BoundViews<ID3D11UnorderedAccessView> m_savedAccessViews;
    // One pointer is enough, as a context has a single depth-stencil view bound at a time.
    ComPtr<ID3D11DepthStencilView> m_savedDepthView;
};

}  // namespace Brivant::Graphics::Engine
