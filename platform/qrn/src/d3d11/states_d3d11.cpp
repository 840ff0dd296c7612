/*
 * Translates the library's state descriptions into Direct3D 11 state objects, one function for
 * each kind of state. The enumerations are cast, not mapped, so their values must stay equal to
 * the native ones. Each call asks the device for an object and passes ownership to the caller.
 */
#include "states_d3d11.h"

#include <iterator>

#include "../blend_factors.h"

namespace QRN::Devices {
namespace {

using Microsoft::WRL::ComPtr;

D3D11_DEPTH_STENCILOP_DESC ToNative(const StencilFace& face) {
    return {static_cast<D3D11_STENCIL_OP>(face.fail), static_cast<D3D11_STENCIL_OP>(face.depthFail),
            static_cast<D3D11_STENCIL_OP>(face.pass), static_cast<D3D11_COMPARISON_FUNC>(face.comparison)};
}

}  // namespace

ComPtr<ID3D11BlendState> MakeBlendState(ID3D11Device& device, const BlendDesc& desc) {
    // Direct3D 11 refuses colour factors in the alpha slots, so alpha gets factors of its own.
    const AlphaFactors alpha = AlphaFactorsOf(desc);
    D3D11_BLEND_DESC nativeDesc{};
    nativeDesc.RenderTarget[0] = {desc.enabled,
                                  static_cast<D3D11_BLEND>(desc.source),
                                  static_cast<D3D11_BLEND>(desc.destination),
                                  D3D11_BLEND_OP_ADD,
                                  static_cast<D3D11_BLEND>(alpha.source),
                                  static_cast<D3D11_BLEND>(alpha.destination),
                                  D3D11_BLEND_OP_ADD,
                                  D3D11_COLOR_WRITE_ENABLE_ALL};
    // Without independent blending the runtime applies entry 0 to every target. With it, entries 1
    // to 7 repeat entry 0 but for a write mask of 0, so further targets stay bound and keep their
    // contents.
    if (desc.firstTargetOnly) {
        nativeDesc.IndependentBlendEnable = TRUE;
        for (uint32_t index = 1; index < std::size(nativeDesc.RenderTarget); ++index) {
            nativeDesc.RenderTarget[index] = nativeDesc.RenderTarget[0];
            nativeDesc.RenderTarget[index].RenderTargetWriteMask = 0;
        }
    }
    ComPtr<ID3D11BlendState> state;
    return SUCCEEDED(device.CreateBlendState(&nativeDesc, &state)) ? state : nullptr;
}

ComPtr<ID3D11RasterizerState> MakeRasterizerState(ID3D11Device& device, const RasterizerDesc& desc) {
    // A clamp of 0 leaves the depth bias unlimited.
    const D3D11_RASTERIZER_DESC nativeDesc{
        .FillMode = static_cast<D3D11_FILL_MODE>(desc.fillMode),
        .CullMode = static_cast<D3D11_CULL_MODE>(desc.cullMode),
        .FrontCounterClockwise = desc.frontCounterClockwise,
        .DepthBias = desc.depthBias,
        .DepthBiasClamp = 0.0f,
        .SlopeScaledDepthBias = desc.slopeScaledDepthBias,
        .DepthClipEnable = desc.depthClip,
        .ScissorEnable = desc.scissor,
        .MultisampleEnable = desc.multisample,
        .AntialiasedLineEnable = FALSE,
    };
    ComPtr<ID3D11RasterizerState> state;
    return SUCCEEDED(device.CreateRasterizerState(&nativeDesc, &state)) ? state : nullptr;
}

ComPtr<ID3D11DepthStencilState> MakeDepthStencilState(ID3D11Device& device, const DepthStencilDesc& desc) {
    // With depthTest off Direct3D writes no depth either, whatever depthWrite says. Both stencil
    // masks cover all eight bits, and the reference value is no part of the state: it is given
    // when the state is bound.
    const D3D11_DEPTH_STENCIL_DESC nativeDesc{
        .DepthEnable = desc.depthTest,
        .DepthWriteMask = desc.depthWrite ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO,
        .DepthFunc = static_cast<D3D11_COMPARISON_FUNC>(desc.depthComparison),
        .StencilEnable = desc.stencil,
        .StencilReadMask = D3D11_DEFAULT_STENCIL_READ_MASK,
        .StencilWriteMask = D3D11_DEFAULT_STENCIL_WRITE_MASK,
        .FrontFace = ToNative(desc.front),
        .BackFace = ToNative(desc.back),
    };
    ComPtr<ID3D11DepthStencilState> state;
    return SUCCEEDED(device.CreateDepthStencilState(&nativeDesc, &state)) ? state : nullptr;
}

}  // namespace QRN::Devices
