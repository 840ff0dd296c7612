/*
 * Creates the engine's device resources on Direct3D 11. Most methods take the same path: check the
 * descriptor, translate it or hand it to a backend class, and give the backend object together
 * with the descriptor to Wrap, whose result is returned; a failed step travels there as a null
 * object. Buffers and textures can also be built over an existing resource given as `share`, in
 * which case the initial data is not used. Another group takes native objects through untyped
 * pointers, which must point to exactly the interface that each cast names.
 */
#include <vector>

#include "base/hresult.h"
#include "engine/d3d/shader_compiler.h"
#include "engine/d3d/translation.h"
#include "engine/d3d11/buffers.h"
#include "engine/d3d11/device.h"
#include "engine/d3d11/fx_effect.h"
#include "engine/d3d11/input_layout.h"
#include "engine/d3d11/shader_effect.h"
#include "engine/d3d11/targets.h"
#include "engine/d3d11/textures.h"

namespace Brivant::Graphics::Engine {
namespace {

// One body for the four kinds of state, with the device method passed in as `create`. Its
// signature is tied to State::NativeType, so a method that makes another interface does not
// compile.
template <typename State, typename NativeDesc>
GIAutoPtrT<State> CreateState(ID3D11Device& device,
                              HRESULT (ID3D11Device::*create)(const NativeDesc*, typename State::NativeType**),
                              const NativeDesc& desc) {
    ComPtr<typename State::NativeType> native;
    return Succeeded((device.*create)(&desc, &native)) ? MakeRef<State>(native) : nullptr;
}

// Null data is allowed and means no initial content. Otherwise the span must cover the whole
// buffer: 64 bytes for a 100-byte buffer are refused, while a longer span passes.
bool IsShort(BGBytes data, const BGBufferFields& fields) {
    return data.data() && data.size() < fields.byteWidth;
}

// A given `share` wins: its device buffer is wrapped again, and `fields` and `data` go unused. A
// new buffer takes its bind flag from `Buffer`, which is what sets vertex and index buffers apart
// here.
template <typename Buffer>
GIAutoPtrT<Buffer> CreateInputBuffer(ID3D11Device& device, const BGBufferFields& fields, BGDeviceResource* share,
                                     BGBytes data) {
    GIAutoPtrT<GIDeviceBufferD3D11> buffer;
    if (share)
        buffer = DeviceBufferOf(share);
    else if (!IsShort(data, fields))
        buffer = GIDeviceBufferD3D11::Create(device, fields, Buffer::kBindFlag, data.data());
    return buffer ? MakeRef<Buffer>(buffer) : nullptr;
}

/// A second texture over the pixels of a texture or a target.
GIAutoPtrT<GITextureD3D11> ShareTexture(const BGDeviceResource* shared) {
    ID3D11Resource* texture = NativeTextureOf(shared);
    // A missing shader view is passed on as null; only a missing texture makes this fail.
    auto* view = GetOrNull(BackendAs<GIShaderReadableD3D11>(shared), &GIShaderReadableD3D11::ShaderView);
    return texture ? MakeRef<GITextureD3D11>(texture, view) : nullptr;
}

}  // namespace

// States and vertex formats

bool BGDeviceImpl_D3D11::CreateVertexFormat(const BGVertexFormatDesc* desc, GIAutoPtrT<BGVertexFormat>& out) {
    // The test guards the dereference too: with a null descriptor the arguments of Wrap are not
    // evaluated, so the order of the operands matters.
    return desc && Wrap(desc, CreateInputLayout(Native(), *desc), out);
}

bool BGDeviceImpl_D3D11::CreateBlendState(const BGBlendStateDesc* desc, GIAutoPtrT<BGBlendState>& out) {
    if (!desc)
        return false;
    const auto native = ToD3DBlendDesc<D3D11_BLEND_DESC>(*desc);
    return Wrap(desc, CreateState<GIBlendStateD3D11>(Native(), &ID3D11Device::CreateBlendState, native), out);
}

bool BGDeviceImpl_D3D11::CreateRasterState(const BGRasterStateDesc* desc, GIAutoPtrT<BGRasterState>& out) {
    if (!desc)
        return false;
    const auto native = ToD3DRasterDesc<D3D11_RASTERIZER_DESC>(*desc);
    return Wrap(desc, CreateState<GIRasterStateD3D11>(Native(), &ID3D11Device::CreateRasterizerState, native), out);
}

bool BGDeviceImpl_D3D11::CreateDepthState(const BGDepthStateDesc* desc, GIAutoPtrT<BGDepthState>& out) {
    if (!desc)
        return false;
    const auto native = ToD3DDepthStencilDesc<D3D11_DEPTH_STENCIL_DESC>(*desc);
    return Wrap(desc, CreateState<GIDepthStateD3D11>(Native(), &ID3D11Device::CreateDepthStencilState, native), out);
}

bool BGDeviceImpl_D3D11::CreateSamplerState(const BGSamplerStateDesc* desc, GIAutoPtrT<BGSamplerState>& out) {
    if (!desc)
        return false;
    const auto native = ToD3DSamplerDesc<D3D11_SAMPLER_DESC>(*desc);
    return Wrap(desc, CreateState<GISamplerStateD3D11>(Native(), &ID3D11Device::CreateSamplerState, native), out);
}

// Targets

bool BGDeviceImpl_D3D11::CreateTarget(const BGTargetDesc* desc, GIAutoPtrT<BGTarget>& out) {
    if (!desc)
        return false;
    // The window decides: with one the target belongs to a swap chain, without one it is a render
    // target made on the device alone.
    return desc->window ? Wrap(desc, GISwapChainD3D11::Create(*m_backend, *desc), out)
                        : Wrap(desc, GIRenderTargetD3D11::Create(Native(), *desc), out);
}

bool BGDeviceImpl_D3D11::CreateZBuffer(const BGZBufferDesc* desc, GIAutoPtrT<BGZBuffer>& out) {
    return desc && Wrap(desc, GIDepthTargetD3D11::Create(Native(), *desc), out);
}

bool BGDeviceImpl_D3D11::ResizeSwapChain(const BGTargetDesc* desc, BGTarget* target) {
    if (!desc || !target)
        return false;
    // A target that is not a swap chain skips the resize and just takes the new descriptor. A
    // failed resize leaves before that, so the old descriptor stays.
    if (auto* swapChain = BackendAs<GISwapChainD3D11>(target); swapChain && !swapChain->Resize(*m_backend, *desc))
        return false;
    target->SetDescriptor(desc);
    return true;
}

// Native objects made elsewhere

bool BGDeviceImpl_D3D11::CreateSwapChain(void* nativeSwapChain, GIAutoPtrT<BGTarget>& out) {
    if (!nativeSwapChain)
        return false;
    const auto swapChain = GISwapChainD3D11::Adopt(*m_backend, *static_cast<IDXGISwapChain*>(nativeSwapChain));
    // The caller brings no descriptor, so it is read from the chain; `desc` is null after a failed
    // Adopt, which ends the method below.
    const auto desc = swapChain ? swapChain->Describe() : nullptr;
    return desc && Wrap(desc.Get(), swapChain, out);
}

bool BGDeviceImpl_D3D11::CreateDepthTarget(void* depthView, void* /*nativeResource*/, GIAutoPtrT<GITarget>& out) {
    if (!depthView)
        return false;
    out = MakeRef<GIDepthTargetD3D11>(*static_cast<ID3D11DepthStencilView*>(depthView));
    return true;
}

bool BGDeviceImpl_D3D11::CreateRenderTarget(void* renderView, void* shaderView, void* /*nativeResource*/,
                                            GIAutoPtrT<GITarget>& out) {
    if (!renderView)
        return false;
    // The render view is required; the shader view may be null and is handed on that way.
    out = MakeRef<GIRenderTargetD3D11>(*static_cast<ID3D11RenderTargetView*>(renderView),
                                       static_cast<ID3D11ShaderResourceView*>(shaderView));
    return true;
}

bool BGDeviceImpl_D3D11::WrapNativeRWBuffer(void* nativeBuffer, void* unorderedAccessView, void* shaderView,
                                            uint32_t byteWidth, uint32_t stride, GIAutoPtrT<GIRWBuffer>& out) {
    if (!nativeBuffer)
        return false;
    // Width and stride are taken from the caller and not asked of the native buffer, so they must
    // agree with it: later range checks and strides come from this wrapper.
    const auto buffer = MakeRef<GIDeviceBufferD3D11>(static_cast<ID3D11Buffer*>(nativeBuffer), byteWidth, stride);
    out = MakeRef<GIRWBufferD3D11>(buffer, static_cast<ID3D11ShaderResourceView*>(shaderView),
                                   static_cast<ID3D11UnorderedAccessView*>(unorderedAccessView));
    return true;
}

bool BGDeviceImpl_D3D11::OpenSharedTexture(void* shaderView, void* /*handleOrResource*/, bool /*isResource*/,
                                           GIAutoPtrT<GITexture>& out) {
    auto* view = static_cast<ID3D11ShaderResourceView*>(shaderView);
    // Only the view is used. Unlike in CreateRenderTarget, a failure here sets `out` to null.
    out = view ? GITextureD3D11::CreateTextureFromView(*view) : nullptr;
    return out != nullptr;
}

// Buffers and textures

bool BGDeviceImpl_D3D11::CreateRWBuffer(const BGRWBufferDesc* desc, GIAutoPtrT<BGRWBuffer>& out, BGBytes data) {
    return desc && !IsShort(data, *desc) && Wrap(desc, GIRWBufferD3D11::Create(Native(), *desc), out);
}

bool BGDeviceImpl_D3D11::CreateVertexBuffer(const BGVertexBufferDesc* desc, GIAutoPtrT<BGVertexBuffer>& out,
                                            BGDeviceResource* share, BGBytes data) {
    return desc && Wrap(desc, CreateInputBuffer<GIVertexBufferD3D11>(Native(), *desc, share, data), out);
}

bool BGDeviceImpl_D3D11::CreateIndexBuffer(const BGIndexBufferDesc* desc, GIAutoPtrT<BGIndexBuffer>& out,
                                           BGDeviceResource* share, BGBytes data) {
    return desc && Wrap(desc, CreateInputBuffer<GIIndexBufferD3D11>(Native(), *desc, share, data), out);
}

bool BGDeviceImpl_D3D11::CreateTexBuffer(const BGDeviceBufferDesc* desc, GIAutoPtrT<BGTexBuffer>& out,
                                         BGDeviceResource* share, BGBytes data) {
    if (!desc)
        return false;
    if (!share)
        return !IsShort(data, *desc) && Wrap(desc, GITexBufferD3D11::Create(Native(), *desc, data.data()), out);
    // Sharing still takes the device and the descriptor, so it does not go through
    // CreateInputBuffer. A `share` without a device buffer fails.
    GIDeviceBufferD3D11* shared = DeviceBufferOf(share);
    return shared && Wrap(desc, GITexBufferD3D11::Share(Native(), *desc, *shared), out);
}

bool BGDeviceImpl_D3D11::CreateTexture(const BGTextureDesc* desc, GIAutoPtrT<BGTexture>& out,
                                       BGDeviceResource* companion, BGDeviceResource* share,
                                       std::span<const void* const> data) {
    // Kept at this scope because `desc` may point into it until Wrap is done. A descriptor from
    // the caller takes precedence over the shared one.
    const GIAutoPtrT<BGTextureDesc> sharedDesc = share && !desc ? SharedTextureDesc(share) : nullptr;
    if (!desc)
        desc = sharedDesc;
    if (!desc)
        return false;

    const auto texture = share ? ShareTexture(share) : GITextureD3D11::Create(Native(), *desc, data);
    if (texture && companion)
        texture->SetCompanion(companion->BackendObject());
    return Wrap(desc, texture, out);
}

// Programs

GIAutoPtrT<GIShader> BGDeviceImpl_D3D11::CreateBackendShader(GIShaderStage stage, BGBytes bytes,
                                                             const BGShaderDesc& desc) {
    // The callback builds from its own `code`, which need not be the `bytes` passed in. It
    // captures by reference and must not be kept beyond this call.
    return CreateFromCodeOrSource(stage, desc, bytes, [&](BGBytes code) {
        return GIShaderD3D11::Create(Native(), stage, desc.programName, code);
    });
}

bool BGDeviceImpl_D3D11::CreateFXEffectFromMemory(BGBytes bytes, const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out) {
    return desc && Wrap(desc, GIFXEffectD3D11::CreateFXEffect(*m_backend, *desc, bytes), out);
}

bool BGDeviceImpl_D3D11::CreateShaderEffectFromList(const BGEffectDesc* desc, std::span<BGShader* const> shaders,
                                                    GIAutoPtrT<BGEffect>& out) {
    std::vector<GIShaderD3D11*> stages;
    // A shader that is null or has no GIShaderD3D11 behind it is skipped without an error: a
    // vertex shader, a null and a pixel shader give two stages, in the order of the list.
    for (const BGShader* shader : shaders) {
        if (auto* stage = BackendAs<GIShaderD3D11>(shader))
            stages.push_back(stage);
    }
    return desc && Wrap(desc, MakeRef<GIShaderEffectD3D11>(*m_backend, desc->programName, stages), out);
}

bool BGDeviceImpl_D3D11::CreateSingleShaderEffect(const BGEffectDesc* desc, BGShader* shader,
                                                  GIAutoPtrT<BGEffect>& out) {
    // Null is refused here, while the list form would skip it.
    return shader && CreateShaderEffectFromList(desc, {&shader, 1}, out);
}

}  // namespace Brivant::Graphics::Engine
