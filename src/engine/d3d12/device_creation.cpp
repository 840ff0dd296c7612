/*
 * Turns engine resource descriptions into Direct3D 12 objects. Most methods follow one path:
 * refuse a null description, translate it or create the memory through m_backend, then let Wrap
 * join description and back-end object in `out`. Buffers and textures can instead stand on the
 * memory of a resource passed as `share`, and a few methods take in native views, resources or
 * swap chains that exist already. Pipelines go another way: their parts are gathered from the
 * sub-resources into one description, which m_pipelines compiles.
 */
#include "engine/d3d12/device.h"

#include <algorithm>

#include "base/hresult.h"
#include "engine/d3d/shader_compiler.h"
#include "engine/d3d/translation.h"
#include "engine/d3d12/buffers.h"
#include "engine/d3d12/shader_effect.h"
#include "engine/d3d12/targets.h"
#include "engine/d3d12/texture.h"

namespace Brivant::Graphics::Engine {
namespace {

// The pointer's value itself becomes the handle and is not read through, so a null view gives the
// handle 0.
D3D12_CPU_DESCRIPTOR_HANDLE ToDescriptor(void* view) {
    return {reinterpret_cast<SIZE_T>(view)};
}

// A null pointer means no initial data and passes. With a byteWidth of 256, 64 bytes are too short
// and 256 or more are enough.
bool IsTooShort(BGBytes data, const BGBufferFields& desc) {
    return data.data() && data.size() < desc.byteWidth;
}

// On failure `out` keeps what it held before, and the result tells the caller so.
template <typename Backend, typename Base>
bool HandOut(const GIAutoPtrT<Backend>& backend, GIAutoPtrT<Base>& out) {
    if (backend)
        out = backend;
    return backend != nullptr;
}

// Starts from the defaults set by the constructor of GIPipelineDescD3D12 and replaces them part by
// part. The blend, raster and depth setters take null as a request for the default, so what is
// found for them is passed on unchecked.
GIPipelineDescD3D12 TranslatePipeline(const BGPipelineStateDesc& pipeline, const BGSubresourceMap& parts) {
    using enum BGSubresourceType;
    // Targets that differ only in their sRGB or typeless spelling must lead to the same pipeline
    // key: R8G8B8A8_UNORM_SRGB and R8G8B8A8_TYPELESS both become R8G8B8A8_UNORM here.
    const auto toTargetFormat = [](BGPixelFormat format) { return NormalizeTargetFormat(ToDXGIFormat(format)); };
    // SetTargetFormats copies into a fixed array without a bounds check, so the list is cut to
    // kMaxRenderTargets first. Formats past that are dropped.
    std::vector<DXGI_FORMAT> formats(std::min<size_t>(pipeline.targetFormats.size(), kMaxRenderTargets));
    std::ranges::transform(std::span(pipeline.targetFormats).first(formats.size()), formats.begin(), toTargetFormat);

    GIPipelineDescD3D12 desc;
    desc.SetTargetFormats(formats, toTargetFormat(pipeline.depthFormat), pipeline.sampleCount);
    desc.SetVertexFormat(BackendAs<GIVertexFormatD3D12>(parts.Find(VertexFormat)));
    desc.SetBlendState(BackendAs<GIBlendStateD3D12>(parts.Find(BlendState)), kAllSamples);
    desc.SetRasterState(BackendAs<GIRasterStateD3D12>(parts.Find(RasterState)));
    desc.SetDepthState(BackendAs<GIDepthStateD3D12>(parts.Find(DepthState)));
    // Topology and programs get no default from the constructor, so a missing part leaves them
    // unset, and IsComplete asks for both.
    if (const auto* primInfo = ResourceCast<BGPrimInfo>(parts.Find(PrimInfo)))
        desc.SetTopology(ToD3DTopology(primInfo->topology));
    if (const auto* effect = BackendAs<GIShaderEffectD3D12>(parts.Find(Effect)))
        desc.SetPrograms(effect->Programs());
    return desc;
}

}  // namespace

// The null test has to come first, as the conversion dereferences `desc`. The three state methods
// that follow rely on the same order.
bool BGDeviceImpl_D3D12::CreateVertexFormat(const BGVertexFormatDesc* desc, GIAutoPtrT<BGVertexFormat>& out) {
    return desc && Wrap(desc, MakeRef<GIVertexFormatD3D12>(ToD3DInputElements<D3D12_INPUT_ELEMENT_DESC>(*desc)), out);
}

bool BGDeviceImpl_D3D12::CreateBlendState(const BGBlendStateDesc* desc, GIAutoPtrT<BGBlendState>& out) {
    return desc && Wrap(desc, MakeRef<GIBlendStateD3D12>(ToD3DBlendDesc<D3D12_BLEND_DESC>(*desc)), out);
}

bool BGDeviceImpl_D3D12::CreateRasterState(const BGRasterStateDesc* desc, GIAutoPtrT<BGRasterState>& out) {
    return desc && Wrap(desc, MakeRef<GIRasterStateD3D12>(ToD3DRasterDesc<D3D12_RASTERIZER_DESC>(*desc)), out);
}

bool BGDeviceImpl_D3D12::CreateDepthState(const BGDepthStateDesc* desc, GIAutoPtrT<BGDepthState>& out) {
    return desc && Wrap(desc, MakeRef<GIDepthStateD3D12>(ToD3DDepthStencilDesc<D3D12_DEPTH_STENCIL_DESC>(*desc)), out);
}

bool BGDeviceImpl_D3D12::CreateSamplerState(const BGSamplerStateDesc* desc, GIAutoPtrT<BGSamplerState>& out) {
    if (!desc)
        return false;
    // Unlike the states above, a sampler needs a descriptor from the device, so the result is
    // tested before anything is built on it.
    GIDescriptorsD3D12 sampler = m_backend->CreateSampler(ToD3DSamplerDesc<D3D12_SAMPLER_DESC>(*desc));
    return sampler && Wrap(desc, MakeRef<GISamplerStateD3D12>(sampler), out);
}

bool BGDeviceImpl_D3D12::CreatePipelineState(const BGPipelineStateDesc* desc, const BGSubresourceMap& subresources,
                                             BGPendingResource& pending) {
    // The new BGPipelineState is held here only by a temporary that ends with this statement, so
    // whatever needs it later must hold a reference of its own.
    return desc && m_pipelines.CompileNamed(desc->name, TranslatePipeline(*desc, subresources),
                                            *MakeRef<BGPipelineState>(this, desc), pending);
}

bool BGDeviceImpl_D3D12::CreateTarget(const BGTargetDesc* desc, GIAutoPtrT<BGTarget>& out) {
    if (!desc)
        return false;
    // Without a window there is no flip chain to replace, so an offscreen target is made without
    // waiting for the GPU.
    if (!desc->window)
        return Wrap(desc, GIRenderTargetD3D12::Create(*m_backend, *desc), out);

    // A window takes one flip chain at a time, and commands in flight may still hold the one it had before.
    m_backend->Finish();
    return Wrap(desc, GISwapChainD3D12::Create(*m_backend, *desc, m_tearingAllowed), out);
}

bool BGDeviceImpl_D3D12::CreateZBuffer(const BGZBufferDesc* desc, GIAutoPtrT<BGZBuffer>& out) {
    return desc && Wrap(desc, GIDepthTargetD3D12::Create(*m_backend, *desc), out);
}

// The descriptor is replaced last, so a refused resize leaves `target` with its old one. A target
// that is not backed by a GISwapChainD3D12 has only its descriptor replaced.
bool BGDeviceImpl_D3D12::ResizeSwapChain(const BGTargetDesc* desc, BGTarget* target) {
    if (!desc || !target)
        return false;
    if (auto* chain = BackendAs<GISwapChainD3D12>(target)) {
        // Should the resize be refused, the old buffers are taken up again in this state.
        m_backend->Record(
            [chain](GICommandListD3D12& list) { list.TransitionResource(*chain, D3D12_RESOURCE_STATE_PRESENT); });
        // DXGI does not resize buffers that the GPU still uses, so the transition just recorded
        // and all work before it must finish before Resize.
        m_backend->Finish();
        if (!chain->Resize(*desc))
            return false;
    }
    target->SetDescriptor(desc);
    return true;
}

bool BGDeviceImpl_D3D12::CreateSwapChain(void* nativeSwapChain, GIAutoPtrT<BGTarget>& out) {
    // A cast from void* converts nothing, so the caller must pass an IDXGISwapChain pointer and
    // not one to another interface of the same object.
    const auto chain =
        nativeSwapChain ? GISwapChainD3D12::Wrap(*m_backend, *static_cast<IDXGISwapChain*>(nativeSwapChain)) : nullptr;
    if (!chain)
        return false;
    // The caller supplies no description here, so one is built from what the chain reports about
    // itself.
    const BGTargetDesc desc(chain->Describe());
    return Wrap(&desc, chain, out);
}

bool BGDeviceImpl_D3D12::CreateDepthTarget(void* depthView, void* nativeResource, GIAutoPtrT<GITarget>& out) {
    auto* resource = static_cast<ID3D12Resource*>(nativeResource);
    // The resource is dereferenced and the view becomes the target's descriptor, so neither may be
    // null.
    return depthView && resource && HandOut(MakeRef<GIDepthTargetD3D12>(*resource, ToDescriptor(depthView)), out);
}

bool BGDeviceImpl_D3D12::CreateRenderTarget(void* renderView, void* shaderView, void* nativeResource,
                                            GIAutoPtrT<GITarget>& out) {
    auto* resource = static_cast<ID3D12Resource*>(nativeResource);
    // Only `shaderView` may be null, and it then becomes the handle 0. The resource is taken in
    // with RENDER_TARGET as its stated state, so it should be in that state when it is handed
    // over.
    return renderView && resource &&
           HandOut(MakeRef<GIRenderTargetD3D12>(*resource, D3D12_RESOURCE_STATE_RENDER_TARGET, ToDescriptor(renderView),
                                                ToDescriptor(shaderView)),
                   out);
}

bool BGDeviceImpl_D3D12::OpenSharedTexture(void*, void* handleOrResource, bool isResource, GIAutoPtrT<GITexture>& out) {
    if (!handleOrResource)
        return false;
    ComPtr<ID3D12Resource> resource;
    // Assigning the pointer adds a reference that the ComPtr gives back at the end, so the
    // caller's own reference is untouched. A handle is opened on this device and is not closed
    // here.
    if (isResource)
        resource = static_cast<ID3D12Resource*>(handleOrResource);
    else if (Failed(m_backend->Native().OpenSharedHandle(handleOrResource, IID_PPV_ARGS(&resource))))
        return false;
    return HandOut(GITextureD3D12::Wrap(*m_backend, *resource.Get()), out);
}

bool BGDeviceImpl_D3D12::CreateRWBuffer(const BGRWBufferDesc* desc, GIAutoPtrT<BGRWBuffer>& out, BGBytes data) {
    return desc && !IsTooShort(data, *desc) && Wrap(desc, GIRWBufferD3D12::Create(*m_backend, *desc), out);
}

bool BGDeviceImpl_D3D12::CreateVertexBuffer(const BGVertexBufferDesc* desc, GIAutoPtrT<BGVertexBuffer>& out,
                                            BGDeviceResource* share, BGBytes data) {
    // With `share` the data is not used at all, so its length matters only for memory made here.
    if (!desc || (!share && IsTooShort(data, *desc)))
        return false;

    // Shared memory counts as Default whatever desc->usage asks for. Otherwise the usage also
    // picks the kind of memory below: Readback gets a staging buffer, which takes no initial data,
    // and the rest get a static one.
    const GIUsageD3D12 usage = share ? GIUsageD3D12::Default : ToUsageD3D12(desc->usage);
    GIAutoPtrT<GIDeviceBufferD3D12> memory;
    if (share)
        memory = BackendAs<GIDeviceBufferD3D12>(share);
    else if (usage == GIUsageD3D12::Readback)
        memory = GIDeviceBufferD3D12::CreateStaging(*m_backend, *desc);
    else
        memory = GIDeviceBufferD3D12::CreateStatic(*m_backend, *desc, data);
    // Null memory means that creation failed or that `share` has no GIDeviceBufferD3D12 behind it;
    // the test must come before the dereference.
    return memory && Wrap(desc, MakeRef<GIVertexBufferD3D12>(*memory, usage), out);
}

bool BGDeviceImpl_D3D12::CreateIndexBuffer(const BGIndexBufferDesc* desc, GIAutoPtrT<BGIndexBuffer>& out,
                                           BGDeviceResource* share, BGBytes data) {
    if (!desc)
        return false;
    // Wrapping the cast pointer in GIAutoPtrT gives both arms one type, so shared and new memory
    // are held alike. `data` plays no part when memory is shared.
    const auto memory = share ? GIAutoPtrT(BackendAs<GIDeviceBufferD3D12>(share))
                              : GIDeviceBufferD3D12::CreateStatic(*m_backend, *desc, data);
    return memory && Wrap(desc, MakeRef<GIIndexBufferD3D12>(*memory), out);
}

bool BGDeviceImpl_D3D12::CreateTexBuffer(const BGDeviceBufferDesc* desc, GIAutoPtrT<BGTexBuffer>& out,
                                         BGDeviceResource* share, BGBytes data) {
    if (!desc)
        return false;
    if (!share)
        return Wrap(desc, GITexBufferD3D12::Create(*m_backend, *desc, data), out);
    // A share backed by something other than a GIDeviceBufferD3D12 is refused, since the buffer
    // built on it needs a real object to refer to.
    auto* memory = BackendAs<GIDeviceBufferD3D12>(share);
    return memory && Wrap(desc, MakeRef<GITexBufferD3D12>(*memory), out);
}

bool BGDeviceImpl_D3D12::CreateTexture(const BGTextureDesc* desc, GIAutoPtrT<BGTexture>& out,
                                       BGDeviceResource* companion, BGDeviceResource* share,
                                       std::span<const void* const> data) {
    // Without a description the one of the shared texture is used. It is held at function scope
    // because `desc` points to it until the final Wrap.
    const GIAutoPtrT<BGTextureDesc> sharedDesc = desc ? nullptr : SharedTextureDesc(share);
    if (!desc)
        desc = sharedDesc;

    GIAutoPtrT<GITextureD3D12> texture;
    if (share) {
        // Only a texture or a target can lend its resource; for another kind, such as a buffer,
        // `texture` stays null. The size limits are not checked on this path, since the memory
        // exists already.
        if (ResourceCast<BGTexture>(share) || ResourceCast<BGTarget>(share)) {
            if (GIResourceD3D12* shared = BackendAs(share))
                texture = MakeRef<GITextureD3D12>(*m_backend, *shared);
        }
    } else if (desc && desc->width <= GetDeviceCaps()->GetMaxTextureWidth(desc->kind) &&
               desc->height <= GetDeviceCaps()->GetMaxTextureHeight(desc->kind)) {
        // Reached only within the limits for this kind of texture. A size equal to the limit
        // passes, and one texel more in either direction leaves `texture` null.
        texture = GITextureD3D12::Create(*m_backend, *desc, data);
    }
    if (texture && companion)
        texture->SetCompanion(companion->BackendObject());
    return Wrap(desc, texture, out);
}

GIAutoPtrT<GIShader> BGDeviceImpl_D3D12::CreateBackendShader(GIShaderStage stage, BGBytes bytes,
                                                             const BGShaderDesc& desc) {
    // The lambda captures `stage` and `desc` by reference, so it may be called only until
    // CreateFromCodeOrSource returns.
    return CreateFromCodeOrSource(stage, desc, bytes,
                                  [&](BGBytes code) { return GIShaderD3D12::Create(desc.programName, stage, code); });
}

bool BGDeviceImpl_D3D12::CreateShaderEffectFromList(const BGEffectDesc* desc, std::span<BGShader* const> shaders,
                                                    GIAutoPtrT<BGEffect>& out) {
    std::vector<GIShaderD3D12*> backends;
    // Shaders without a GIShaderD3D12 behind them are left out without an error, and the others
    // keep their order: of three shaders with one such among them, two reach the effect.
    for (const BGShader* shader : shaders) {
        if (auto* backend = BackendAs<GIShaderD3D12>(shader))
            backends.push_back(backend);
    }
    return desc && Wrap(desc, GIShaderEffectD3D12::Create(*m_backend, desc->programName, backends), out);
}

}  // namespace Brivant::Graphics::Engine
