/*
 * Fills a rectangle with a colour, a depth or a stencil value by drawing one oversized triangle
 * through a viewport of that rectangle's size. Initialize makes the programs, the constant buffer
 * and the depth-stencil states, and has to succeed before a clear. Each clear first builds a
 * SavedBindings, then binds its own target, pixel program and depth-stencil state, and lets Draw
 * set the rest and issue the triangle. On return the destructor of SavedBindings writes the
 * recorded bindings back to the context.
 */
#include "region_clear.h"

#include <d3dcompiler.h>

#include <string_view>

namespace QRN::Devices {
namespace {

using Microsoft::WRL::ComPtr;

/// A clockwise triangle that contains the whole viewport. Its depth comes from the viewport's depth range.
constexpr std::string_view kSource = R"(
float4 gColor;

float4 VertexMain(uint id : SV_VertexID) : SV_Position {
    return float4(id == 2 ? 3.0 : -1.0, id == 1 ? 3.0 : -1.0, 0.0, 1.0);
}

float4 PixelMain() : SV_Target {
    return gColor;
}
)";

ComPtr<ID3DBlob> Compile(const char* entryPoint, const char* profile) {
    ComPtr<ID3DBlob> code;
    const HRESULT result = D3DCompile(kSource.data(), kSource.size(), "region_clear", nullptr, nullptr, entryPoint,
                                      profile, 0, 0, &code, nullptr);
    return SUCCEEDED(result) ? code : nullptr;
}

/// The bindings that a clear replaces, put back when this goes out of scope.
class SavedBindings {
public:
    // Each getter adds a reference to what it returns. The smart pointers drop theirs by
    // themselves, the two raw arrays through ReleaseAll.
    explicit SavedBindings(ID3D11DeviceContext& context) : m_context(context) {
        context.IAGetInputLayout(&m_inputLayout);
        context.IAGetPrimitiveTopology(&m_topology);
        context.VSGetShader(&m_vertexShader, nullptr, nullptr);
        context.GSGetShader(&m_geometryShader, nullptr, nullptr);
        context.PSGetShader(&m_pixelShader, nullptr, nullptr);
        context.PSGetConstantBuffers(0, 1, &m_pixelConstants);
        context.RSGetState(&m_rasterizerState);
        // The count goes in as the room in the array and comes back as the number of viewports
        // bound, which the destructor then sets.
        context.RSGetViewports(&m_viewportCount, m_viewports.data());
        context.OMGetBlendState(&m_blendState, m_blendFactor.data(), &m_sampleMask);
        context.OMGetDepthStencilState(&m_depthStencilState, &m_stencilReference);
        // Asks for all eight slots in both kinds: a slot that holds a target comes back null as an
        // access view, and the other way round.
        context.OMGetRenderTargetsAndUnorderedAccessViews(kSlots, m_colorViews.data(), &m_depthView, 0, kSlots,
                                                          m_accessViews.data());
    }

    ~SavedBindings() {
        m_context.IASetInputLayout(m_inputLayout.Get());
        m_context.IASetPrimitiveTopology(m_topology);
        m_context.VSSetShader(m_vertexShader.Get(), nullptr, 0);
        m_context.GSSetShader(m_geometryShader.Get(), nullptr, 0);
        m_context.PSSetShader(m_pixelShader.Get(), nullptr, 0);
        m_context.PSSetConstantBuffers(0, 1, m_pixelConstants.GetAddressOf());
        m_context.RSSetState(m_rasterizerState.Get());
        m_context.RSSetViewports(m_viewportCount, m_viewports.data());
        m_context.OMSetBlendState(m_blendState.Get(), m_blendFactor.data(), m_sampleMask);
        m_context.OMSetDepthStencilState(m_depthStencilState.Get(), m_stencilReference);

        // Colour targets and unordered-access views share the slots, the targets first.
        UINT colorCount = kSlots;
        // Finds the last bound target, so that a gap before it survives. With targets in slots 0
        // and 2 the count ends at 3, and the access views are bound from slot 3, five of them.
        while (colorCount > 0 && !m_colorViews[colorCount - 1])
            --colorCount;
        m_context.OMSetRenderTargetsAndUnorderedAccessViews(colorCount, m_colorViews.data(), m_depthView.Get(),
                                                            colorCount, kSlots - colorCount,
                                                            m_accessViews.data() + colorCount, nullptr);
        // The context holds references of its own once the views are bound, so these can go now
        // and not earlier.
        ReleaseAll(m_colorViews);
        ReleaseAll(m_accessViews);
    }

    SavedBindings(const SavedBindings&) = delete;
    SavedBindings& operator=(const SavedBindings&) = delete;

private:
    static constexpr UINT kSlots = D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT;
    static constexpr UINT kMaxViewports = D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;

    static void ReleaseAll(const auto& views) {
        for (IUnknown* view : views) {
            if (view)
                view->Release();
        }
    }

    ID3D11DeviceContext& m_context;
    ComPtr<ID3D11InputLayout> m_inputLayout;
    D3D11_PRIMITIVE_TOPOLOGY m_topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ComPtr<ID3D11VertexShader> m_vertexShader;
    ComPtr<ID3D11GeometryShader> m_geometryShader;
    ComPtr<ID3D11PixelShader> m_pixelShader;
    ComPtr<ID3D11Buffer> m_pixelConstants;
    ComPtr<ID3D11RasterizerState> m_rasterizerState;
    UINT m_viewportCount = kMaxViewports;
    std::array<D3D11_VIEWPORT, kMaxViewports> m_viewports{};
    ComPtr<ID3D11BlendState> m_blendState;
    std::array<float, 4> m_blendFactor{};
    UINT m_sampleMask = 0;
    ComPtr<ID3D11DepthStencilState> m_depthStencilState;
    UINT m_stencilReference = 0;
    std::array<ID3D11RenderTargetView*, kSlots> m_colorViews{};
    std::array<ID3D11UnorderedAccessView*, kSlots> m_accessViews{};
    ComPtr<ID3D11DepthStencilView> m_depthView;
};

}  // namespace

bool RegionClear::Initialize(ID3D11Device& device) {
    const ComPtr<ID3DBlob> vertexCode = Compile("VertexMain", "vs_5_0");
    const ComPtr<ID3DBlob> pixelCode = Compile("PixelMain", "ps_5_0");
    // Default usage lets UpdateSubresource write the buffer. A constant buffer's size must be a
    // multiple of 16 bytes, and the pixel program reads one float4 from it.
    const D3D11_BUFFER_DESC constants{sizeof(Color), D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    if (!vertexCode || !pixelCode ||
        FAILED(device.CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                         &m_vertexShader)) ||
        FAILED(device.CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                        &m_pixelShader)) ||
        FAILED(device.CreateBuffer(&constants, nullptr, &m_colorConstants)))
        return false;

    constexpr D3D11_DEPTH_STENCILOP_DESC kReplace{D3D11_STENCIL_OP_REPLACE, D3D11_STENCIL_OP_REPLACE,
                                                  D3D11_STENCIL_OP_REPLACE, D3D11_COMPARISON_ALWAYS};
    // Bit 0 of the index turns depth on and bit 1 stencil, so index 2 writes stencil and leaves
    // depth alone. Depth is enabled even though its comparison always passes, because Direct3D
    // writes no depth while the test is off.
    for (std::size_t index = 0; index < m_depthStencilStates.size(); ++index) {
        const D3D11_DEPTH_STENCIL_DESC desc{
            .DepthEnable = (index & 1) != 0,
            .DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL,
            .DepthFunc = D3D11_COMPARISON_ALWAYS,
            .StencilEnable = (index & 2) != 0,
            .StencilReadMask = D3D11_DEFAULT_STENCIL_READ_MASK,
            .StencilWriteMask = D3D11_DEFAULT_STENCIL_WRITE_MASK,
            .FrontFace = kReplace,
            .BackFace = kReplace,
        };
        if (FAILED(device.CreateDepthStencilState(&desc, &m_depthStencilStates[index])))
            return false;
    }
    return true;
}

void RegionClear::ClearColor(ID3D11DeviceContext& context, ID3D11RenderTargetView* view, const RECT& region,
                             const Color& color) {
    // Has to come before the first binding below, or it would record the clear's own.
    const SavedBindings saved(context);
    context.UpdateSubresource(m_colorConstants.Get(), 0, nullptr, color.data(), 0, 0);
    context.PSSetConstantBuffers(0, 1, m_colorConstants.GetAddressOf());
    context.PSSetShader(m_pixelShader.Get(), nullptr, 0);
    context.OMSetRenderTargets(1, &view, nullptr);
    // State 0 has both tests off, so the depth given to Draw has no effect here.
    context.OMSetDepthStencilState(m_depthStencilStates[0].Get(), 0);
    Draw(context, region, 0.0f);
}

void RegionClear::ClearDepthStencil(ID3D11DeviceContext& context, ID3D11DepthStencilView* view, const RECT& region,
                                    const ClearValues& values) {
    const SavedBindings saved(context);
    const std::size_t index = (values.Has(EClear::Depth) ? 1 : 0) + (values.Has(EClear::Stencil) ? 2 : 0);
    // Depth and stencil are written without a pixel program, and no colour target is bound to need
    // one.
    context.PSSetShader(nullptr, nullptr, 0);
    context.OMSetRenderTargets(0, nullptr, view);
    // The stencil value travels as the reference, which the replace operation writes.
    context.OMSetDepthStencilState(m_depthStencilStates[index].Get(), values.stencil);
    Draw(context, region, values.depth);
}

void RegionClear::Draw(ID3D11DeviceContext& context, const RECT& region, float depth) {
    // Equal minimum and maximum depth map the triangle's z of 0 to exactly `depth`. A region from
    // 10 to 30 across gives a viewport at 10 that is 20 wide.
    const D3D11_VIEWPORT viewport{static_cast<float>(region.left),
                                  static_cast<float>(region.top),
                                  static_cast<float>(region.right - region.left),
                                  static_cast<float>(region.bottom - region.top),
                                  depth,
                                  depth};
    // The vertices come from their index alone: (-1, -1), (-1, 3) and (3, -1), whose long edge
    // runs through the corner (1, 1). So no layout or vertex buffer is needed.
    context.IASetInputLayout(nullptr);
    context.IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context.VSSetShader(m_vertexShader.Get(), nullptr, 0);
    // A geometry program left bound by the user would otherwise receive the triangle.
    context.GSSetShader(nullptr, nullptr, 0);
    // The default state has no scissor test and culls counter-clockwise triangles, so the
    // clockwise one passes whole.
    context.RSSetState(nullptr);
    context.RSSetViewports(1, &viewport);
    context.OMSetBlendState(nullptr, nullptr, D3D11_DEFAULT_SAMPLE_MASK);
    context.Draw(3, 0);
}

}  // namespace QRN::Devices
