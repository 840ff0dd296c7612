/*
 * Builds the description of a graphics pipeline step by step and derives a compact key from it.
 * The setters write into m_desc, where a null state object stands for the default; MakeKey packs
 * the result into 64-bit words that KeyHash mixes, and Native gives the structure to create the
 * pipeline from. IsComplete should hold before that structure is used.
 */
#include "engine/d3d12/pipeline_desc.h"

#include <algorithm>
#include <bit>

#include "engine/d3d/translation.h"

namespace Brivant::Graphics::Engine {
namespace {

// Source times one plus destination times zero: the shader's output replaces what the target
// holds. With independentBlend off, Direct3D applies the first target's settings to all.
constexpr BGBlendStateFields kDefaultBlend = [] {
    BGBlendStateFields state = BGBlendStateFields::Uniform({
        .source = BGBlendFactor::One,
        .destination = BGBlendFactor::Zero,
        .sourceAlpha = BGBlendFactor::One,
        .destinationAlpha = BGBlendFactor::Zero,
        .blendEnable = false,
    });
    state.independentBlend = false;
    return state;
}();
constexpr BGRasterStateFields kDefaultRaster = {.cullMode = BGCullMode::Back, .frontCounterClockwise = false};
constexpr BGDepthStateFields kDefaultDepth = {.depthFunction = BGComparison::Less};

// A pipeline knows only the class of primitive, so lists and strips share one type, and the exact
// topology is left to the command list. The patch lists, one for each number of control points,
// all end in the default case.
D3D12_PRIMITIVE_TOPOLOGY_TYPE TypeOf(D3D_PRIMITIVE_TOPOLOGY topology) {
    switch (topology) {
        case D3D_PRIMITIVE_TOPOLOGY_UNDEFINED: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED;
        case D3D_PRIMITIVE_TOPOLOGY_POINTLIST: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
        case D3D_PRIMITIVE_TOPOLOGY_LINELIST:
        case D3D_PRIMITIVE_TOPOLOGY_LINESTRIP:
        case D3D_PRIMITIVE_TOPOLOGY_LINELIST_ADJ:
        case D3D_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE;
        case D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
        case D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
        case D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ:
        case D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        default: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH;
    }
}

/// Up to eight codes, one to a byte: every flag, mask and enumerator in a description fits one.
template <typename... Codes>
uint64_t PackBytes(Codes... codes) {
    static_assert(sizeof...(codes) <= sizeof(uint64_t));
    // The first code ends up highest: 1, 2, 3 give 0x010203. A value over 255 would lose its upper
    // bits, and two descriptions could then look alike.
    uint64_t word = 0;
    ((word = word << 8 | static_cast<uint8_t>(codes)), ...);
    return word;
}

// Four codes fill exactly 32 bits, which lets MakeKey put both stencil faces into one word.
uint64_t Pack(const D3D12_DEPTH_STENCILOP_DESC& face) {
    return PackBytes(face.StencilFailOp, face.StencilDepthFailOp, face.StencilPassOp, face.StencilFunc);
}

uint64_t Pack(const D3D12_RENDER_TARGET_BLEND_DESC& blend) {
    return PackBytes(blend.BlendEnable, blend.SrcBlend, blend.DestBlend, blend.BlendOp, blend.SrcBlendAlpha,
                     blend.DestBlendAlpha, blend.BlendOpAlpha, blend.RenderTargetWriteMask);
}

}  // namespace

// Null asks each setter for its default, so parts that are never set still have a valid state.
// Root signature, shaders and topology have no such default.
GIPipelineDescD3D12::GIPipelineDescD3D12() {
    m_desc.SampleDesc.Count = 1;
    m_desc.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFFFFFF;
    SetBlendState(nullptr, kAllSamples);
    SetRasterState(nullptr);
    SetDepthState(nullptr);
}

void GIPipelineDescD3D12::SetPrograms(const GIProgramsD3D12& programs) {
    // The native fields below point into the programs' objects, so the programs are kept next to
    // them.
    m_programs = programs;
    m_desc.pRootSignature = programs.rootSignature ? programs.rootSignature->Native() : nullptr;
    m_desc.VS = programs.vertexShader ? programs.vertexShader->Bytecode() : D3D12_SHADER_BYTECODE{};
    m_desc.PS = programs.pixelShader ? programs.pixelShader->Bytecode() : D3D12_SHADER_BYTECODE{};
}

void GIPipelineDescD3D12::SetTopology(D3D_PRIMITIVE_TOPOLOGY topology) {
    m_desc.PrimitiveTopologyType = TypeOf(topology);
}

void GIPipelineDescD3D12::SetVertexFormat(GIVertexFormatD3D12* format) {
    m_vertexFormat = format;
    // Cleared first, so a null or empty format leaves a null pointer and a count of 0, and all
    // such cases give the same key. Otherwise the layout points into the format's own elements,
    // which must outlive its use.
    m_desc.InputLayout = {};
    if (format && !format->Native().empty())
        m_desc.InputLayout = {format->Native().data(), static_cast<UINT>(format->Native().size())};
}

void GIPipelineDescD3D12::SetBlendState(const GIBlendStateD3D12* state, uint32_t sampleMask) {
    m_desc.BlendState = state ? state->Native() : ToD3DBlendDesc<D3D12_BLEND_DESC>(kDefaultBlend);
    m_desc.SampleMask = sampleMask;
}

void GIPipelineDescD3D12::SetRasterState(const GIRasterStateD3D12* state) {
    m_desc.RasterizerState = state ? state->Native() : ToD3DRasterDesc<D3D12_RASTERIZER_DESC>(kDefaultRaster);
}

void GIPipelineDescD3D12::SetDepthState(const GIDepthStateD3D12* state) {
    m_desc.DepthStencilState = state ? state->Native() : ToD3DDepthStencilDesc<D3D12_DEPTH_STENCIL_DESC>(kDefaultDepth);
}

void GIPipelineDescD3D12::SetTargetFormats(std::span<const DXGI_FORMAT> formats, DXGI_FORMAT depthFormat,
                                           UINT sampleCount) {
    // All eight slots are cleared because MakeKey packs all eight: going from three formats to one
    // must not leave two old ones in the key. `formats` may hold eight at most, as the copy does
    // not check.
    std::ranges::fill(m_desc.RTVFormats, DXGI_FORMAT_UNKNOWN);
    std::ranges::copy(formats, m_desc.RTVFormats);
    m_desc.NumRenderTargets = static_cast<UINT>(formats.size());
    m_desc.DSVFormat = depthFormat;
    // A count of 0 is taken as no multisampling, which Direct3D writes as 1.
    m_desc.SampleDesc.Count = std::max(sampleCount, 1u);
}

// Addresses stand for root signature, shaders and vertex layout, so equal contents at two
// addresses give two keys, and an address identifies an object only while it lives. A setting that
// varies between pipelines needs a place here, or different pipelines would share a key.
GIPipelineDescD3D12::Key GIPipelineDescD3D12::MakeKey() const {
    const auto address = [](const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); };
    const D3D12_DEPTH_STENCIL_DESC& depth = m_desc.DepthStencilState;
    const D3D12_RASTERIZER_DESC& raster = m_desc.RasterizerState;
    const D3D12_BLEND_DESC& blend = m_desc.BlendState;
    const auto& formats = m_desc.RTVFormats;
    const auto& targets = blend.RenderTarget;
    // Each word has a fixed meaning. Triangles (3) with one target, D24_UNORM_S8_UINT (45) and one
    // sample pack to 0x03012D01. The two float biases enter by their bits, so 0.0 and -0.0 differ,
    // and the blend flags sit above the 32 bits of the sample mask.
    return {{
        address(m_desc.pRootSignature),
        address(m_desc.VS.pShaderBytecode),
        address(m_desc.PS.pShaderBytecode),
        address(m_desc.InputLayout.pInputElementDescs),
        PackBytes(depth.StencilEnable, depth.StencilReadMask, depth.StencilWriteMask, depth.DepthEnable,
                  depth.DepthWriteMask, depth.DepthFunc),
        Pack(depth.FrontFace) << 32 | Pack(depth.BackFace),
        PackBytes(m_desc.PrimitiveTopologyType, m_desc.NumRenderTargets, m_desc.DSVFormat, m_desc.SampleDesc.Count),
        PackBytes(formats[0], formats[1], formats[2], formats[3], formats[4], formats[5], formats[6], formats[7]),
        PackBytes(raster.FillMode, raster.CullMode, raster.FrontCounterClockwise, raster.DepthClipEnable,
                  raster.MultisampleEnable, raster.AntialiasedLineEnable),
        static_cast<uint32_t>(raster.DepthBias),
        std::bit_cast<uint64_t>(std::array{raster.DepthBiasClamp, raster.SlopeScaledDepthBias}),
        PackBytes(blend.AlphaToCoverageEnable, blend.IndependentBlendEnable) << 32 | m_desc.SampleMask,
        Pack(targets[0]),
        Pack(targets[1]),
        Pack(targets[2]),
        Pack(targets[3]),
        Pack(targets[4]),
        Pack(targets[5]),
        Pack(targets[6]),
        Pack(targets[7]),
    }};
}

size_t GIPipelineDescD3D12::KeyHash::operator()(const Key& key) const noexcept {
    constexpr uint64_t kGoldenRatio = 0x9E3779B9;
    uint64_t hash = 0;
    // The shifts make the order of the words count, and the constant lets even a zero word change
    // the hash: a first word of 0 gives 0x9E3779B9.
    for (const uint64_t word : key.words)
        hash ^= word + kGoldenRatio + (hash << 6) + (hash >> 2);
    return hash;
}

D3D12_GRAPHICS_PIPELINE_STATE_DESC GIPipelineDescD3D12::Native() const {
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = m_desc;
    // Without a depth format there is nothing to test against, so both tests go off. Only the copy
    // changes: m_desc keeps the depth state that was set, and it applies again once a depth format
    // is given.
    if (desc.DSVFormat == DXGI_FORMAT_UNKNOWN)
        desc.DepthStencilState.DepthEnable = desc.DepthStencilState.StencilEnable = FALSE;
    return desc;
}

// The pixel shader is not required, since a pipeline that writes only depth can do without one.
bool GIPipelineDescD3D12::IsComplete() const {
    return m_desc.pRootSignature && m_desc.VS.pShaderBytecode &&
           m_desc.PrimitiveTopologyType != D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED;
}

}  // namespace Brivant::Graphics::Engine
