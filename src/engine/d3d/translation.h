// The device layer's codes and states in Direct3D terms. A code outside its enumeration takes the default that the
// enumeration names.
//
// Direct3D 11 and 12 number their enumerations alike and spell their state descriptions alike, so single codes come
// back as the Direct3D 11 enumeration and whole descriptions are templates over the native structure:
//
//     const auto blend = ToD3DBlendDesc<D3D12_BLEND_DESC>(*desc);
#pragma once

#include <d3d11.h>

#include <algorithm>
#include <vector>

#include "base/rect.h"
#include "engine/descriptors.h"

namespace Brivant::Graphics::Engine {

D3D11_USAGE ToD3DUsage(BGUsage usage);
UINT ToD3DCPUAccess(BGCpuAccess access);
UINT ToD3DMiscFlags(BGResourceFlags flags);
D3D11_MAP ToD3DMap(BGMapKind kind);
D3D11_COMPARISON_FUNC ToD3DComparisonFunc(BGComparison comparison);
D3D11_STENCIL_OP ToD3DStencilOp(BGStencilOp operation);
D3D11_BLEND ToD3DBlend(BGBlendFactor factor);
D3D11_BLEND_OP ToD3DBlendOp(BGBlendOp operation);
D3D11_CULL_MODE ToD3DCullMode(BGCullMode mode);
D3D11_FILTER ToD3DFilter(const BGSamplerStateFields& sampler);
D3D11_TEXTURE_ADDRESS_MODE ToD3DAddressMode(BGAddressMode mode);
D3D_PRIMITIVE_TOPOLOGY ToD3DTopology(BGTopology topology);

/// What a present, or the device's removed reason, says about the device. Any other result is `Ok`.
BGDeviceStatus ToDeviceStatus(HRESULT result);

/// Toward zero, saturating where a plain conversion would be undefined; 0 for a NaN.
int32_t TruncateToInt(double value);

/// Whether a viewport or scissor rectangle is meant for the API: null and the empty box are not.
inline bool IsSettable(const Rect4f* rectangle) {
    return rectangle && *rectangle != Rect4f{};
}

RECT ToD3DRect(const Rect4f& rectangle);

template <typename NativeViewport>
NativeViewport ToD3DViewport(const Rect4f& rectangle) {
    return {rectangle.minX, rectangle.minY, rectangle.Width(), rectangle.Height(), 0.0f, 1.0f};
}

/// Stores a Direct3D 11 enumerator in a field of either API.
template <typename Field, typename Code>
void StoreCode(Field& field, Code code) {
    field = static_cast<Field>(code);
}

template <typename NativeDesc>
NativeDesc ToD3DBlendDesc(const BGBlendStateFields& state) {
    NativeDesc desc{};
    desc.AlphaToCoverageEnable = state.alphaToCoverage;
    desc.IndependentBlendEnable = state.independentBlend;
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        const BGRenderTargetBlend& blend = state.targets[i];
        auto& target = desc.RenderTarget[i];
        target.BlendEnable = blend.blendEnable;
        StoreCode(target.SrcBlend, ToD3DBlend(blend.source));
        StoreCode(target.DestBlend, ToD3DBlend(blend.destination));
        StoreCode(target.BlendOp, ToD3DBlendOp(blend.operation));
        StoreCode(target.SrcBlendAlpha, ToD3DBlend(blend.sourceAlpha));
        StoreCode(target.DestBlendAlpha, ToD3DBlend(blend.destinationAlpha));
        StoreCode(target.BlendOpAlpha, ToD3DBlendOp(blend.alphaOperation));
        target.RenderTargetWriteMask = blend.writeMask;
    }
    return desc;
}

template <typename NativeDesc>
NativeDesc ToD3DRasterDesc(const BGRasterStateFields& state) {
    NativeDesc desc{};
    StoreCode(desc.FillMode, state.fillMode == BGFillMode::Wireframe ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID);
    StoreCode(desc.CullMode, ToD3DCullMode(state.cullMode));
    desc.FrontCounterClockwise = state.frontCounterClockwise;
    desc.DepthBias = TruncateToInt(state.depthBias);
    desc.DepthBiasClamp = state.depthBiasClamp;
    desc.SlopeScaledDepthBias = state.slopeScaledDepthBias;
    desc.DepthClipEnable = state.depthClipEnable;
    desc.MultisampleEnable = state.multisampleEnable;
    desc.AntialiasedLineEnable = state.antialiasedLineEnable;
    if constexpr (requires { desc.ScissorEnable; })
        desc.ScissorEnable = state.scissorEnable;
    return desc;
}

template <typename NativeDesc>
NativeDesc ToD3DDepthStencilDesc(const BGDepthStateFields& state) {
    const auto storeFace = [](auto& native, const BGStencilFace& face) {
        StoreCode(native.StencilFailOp, ToD3DStencilOp(face.fail));
        StoreCode(native.StencilDepthFailOp, ToD3DStencilOp(face.depthFail));
        StoreCode(native.StencilPassOp, ToD3DStencilOp(face.pass));
        StoreCode(native.StencilFunc, ToD3DComparisonFunc(face.function));
    };
    NativeDesc desc{};
    desc.DepthEnable = state.depthEnable;
    StoreCode(desc.DepthWriteMask, state.depthWrite ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO);
    StoreCode(desc.DepthFunc, ToD3DComparisonFunc(state.depthFunction));
    desc.StencilEnable = state.stencilEnable;
    desc.StencilReadMask = state.stencilReadMask;
    desc.StencilWriteMask = state.stencilWriteMask;
    storeFace(desc.FrontFace, state.frontFace);
    storeFace(desc.BackFace, state.backFace);
    return desc;
}

template <typename NativeDesc>
NativeDesc ToD3DSamplerDesc(const BGSamplerStateFields& state) {
    NativeDesc desc{};
    StoreCode(desc.Filter, ToD3DFilter(state));
    StoreCode(desc.AddressU, ToD3DAddressMode(state.addressU));
    StoreCode(desc.AddressV, ToD3DAddressMode(state.addressV));
    StoreCode(desc.AddressW, ToD3DAddressMode(state.addressW));
    desc.MipLODBias = state.mipLodBias;
    desc.MaxAnisotropy = state.maxAnisotropy;
    StoreCode(desc.ComparisonFunc, ToD3DComparisonFunc(state.comparison));
    std::ranges::copy(state.borderColor, desc.BorderColor);
    desc.MinLOD = state.minLod;
    desc.MaxLOD = state.maxLod;
    return desc;
}

/// The semantic names are interned, so the elements may be kept. An element without a semantic gets the empty name.
template <typename NativeElement>
std::vector<NativeElement> ToD3DInputElements(const BGVertexFormatFields& format) {
    std::vector<NativeElement> elements;
    for (const BGVertexElement& element : format.elements) {
        NativeElement& native = elements.emplace_back();
        native.SemanticName =
            InternCharString(element.semantic ? ToUtf8(element.semantic->Text()).c_str() : "")->CStr();
        native.SemanticIndex = element.semanticIndex;
        native.Format = ToDXGIFormat(element.format);
        native.InputSlot = element.inputSlot;
        native.AlignedByteOffset = element.byteOffset;
        StoreCode(native.InputSlotClass,
                  element.instanceStepRate != 0 ? D3D11_INPUT_PER_INSTANCE_DATA : D3D11_INPUT_PER_VERTEX_DATA);
        native.InstanceDataStepRate = element.instanceStepRate;
    }
    return elements;
}

}  // namespace Brivant::Graphics::Engine
