/*
 * Draws the benchmarks' baseline pictures straight through Direct3D 11, one of line segments and
 * one of lit shells. FloorDevice makes the device and its targets; a derived constructor then
 * compiles its programs, fills its buffers and binds everything to the one immediate context.
 * Nothing is unbound afterwards, so a Frame only clears, issues a single draw and reads the target
 * back. The context's own references keep shaders, states and buffers alive once the constructors'
 * local pointers are gone.
 */
#include "floor.h"

#include <d3dcompiler.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Brivant::Bench {
namespace {

// One line as the vertex program reads it, 24 bytes without padding. The four coordinates arrive
// together as ENDS, so they must stay adjacent and in this order.
struct Instance {
    float x0, y0, x1, y1;
    float depth;
    uint32_t color;
};

// Half the size, 512, turns pixels into clip space: 0 goes to -1 and 1024 to 1, with y upwards.
// SV_VertexID 0 to 3 picks the corners of a quad 5 pixels wide that reaches a third of a pixel
// past both ends: a line from (10, 20) to (30, 20) has corner 0 at (10.17, 23) and corner 3 at
// (30.83, 18). An opaque line has alpha 0.88 in its middle and about 0.09 one pixel off it; beyond
// about 1.37 pixels it is discarded, which also keeps those pixels from writing depth.
static_assert(kTargetSize == 1024, "The vertex program has the size written in");
constexpr std::string_view kPrograms = R"(
struct Varyings
{
    float4 position : SV_Position;
    float across : ACROSS;
    nointerpolation float4 color : COLOR;
};

Varyings VertexMain(float4 ends : ENDS, float depth : DEPTH, float4 color : COLOR, uint vertex : SV_VertexID)
{
    float2 corner = float2(vertex & 1, vertex >> 1) * 2.0 - 1.0;
    float2 direction = normalize(ends.zw - ends.xy);
    float2 pixel = (corner.x < 0.0 ? ends.xy : ends.zw) + 0.5 + corner.x / 3.0 * direction +
                   2.5 * corner.y * float2(direction.y, -direction.x);

    Varyings output;
    output.position = float4(pixel / 512.0 - 1.0, depth, 1.0);
    output.across = 2.5 * corner.y;
    output.color = color.bgra;
    return output;
}

float4 PixelMain(Varyings input) : SV_Target
{
    float excess = max(1.2 * abs(input.across) - 0.075, 0.0);
    float alpha = input.color.a * saturate(0.8 * 1.1 * exp(-2.0 * excess * excess / (1.05 * 1.05)));
    if (alpha < 0.01)
        discard;
    return float4(input.color.rgb, alpha);
}
)";

// Greater z is nearer: z from -500 to 500 becomes depth 1 to 0, and what lies outside is clipped.
// The direction to the light is the light's own negated. A normal of (0, 0, 1) gives a dot product
// of 0.577, so its pixel is about (74, 83, 92) out of 255.
static_assert(kShellColor == 0xFF8090A0, "The pixel program has the colour written in");
/// Lit at every pixel under a white distant light that shines along (-1, 1, -1), in world units of pixels seen
/// straight from above: the diffuse part alone, since the shells' rendition has neither an ambient nor a specular
/// colour.
constexpr std::string_view kShellPrograms = R"(
struct Varyings
{
    float4 position : SV_Position;
    float3 normal : NORMAL;
};

Varyings VertexMain(float3 position : POSITION, float3 normal : NORMAL)
{
    Varyings output;
    output.position = float4(position.xy / 512.0 - 1.0, 0.5 - position.z / 1000.0, 1.0);
    output.normal = normal;
    return output;
}

float4 PixelMain(Varyings input) : SV_Target
{
    float3 diffuse = float3(0x80, 0x90, 0xA0) / 255.0;
    float3 toLight = normalize(float3(1.0, -1.0, 1.0));
    float3 normal = normalize(input.normal);
    return float4(saturate(max(dot(normal, toLight), 0.0) * diffuse), 1.0);
}
)";

void Check(HRESULT result, const char* what) {
    if (FAILED(result))
        throw std::runtime_error(std::string("the floor has no ") + what);
}

Microsoft::WRL::ComPtr<ID3DBlob> Compile(std::string_view source, const char* entryPoint, const char* profile) {
    Microsoft::WRL::ComPtr<ID3DBlob> code;
    Check(
        D3DCompile(source.data(), source.size(), nullptr, nullptr, nullptr, entryPoint, profile, 0, 0, &code, nullptr),
        entryPoint);
    return code;
}

}  // namespace

FloorDevice::FloorDevice() {
    Check(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &m_device,
                            nullptr, &m_context),
          "device");
    const auto create = [&](DXGI_FORMAT format, UINT bindFlags, D3D11_USAGE usage = D3D11_USAGE_DEFAULT,
                            UINT cpuAccess = 0) {
        const D3D11_TEXTURE2D_DESC desc{kTargetSize, kTargetSize, 1, 1, format, {1, 0}, usage, bindFlags, cpuAccess};
        ComPtr<ID3D11Texture2D> texture;
        Check(m_device->CreateTexture2D(&desc, nullptr, &texture), "texture");
        return texture;
    };
    m_target = create(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    // The CPU cannot map the render target itself, so pixels reach it through this copy, which
    // needs the same size and format. A staging texture must have no bind flags.
    m_staging = create(DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    const ComPtr<ID3D11Texture2D> depth = create(DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL);
    Check(m_device->CreateRenderTargetView(m_target.Get(), nullptr, &m_targetView), "target view");
    Check(m_device->CreateDepthStencilView(depth.Get(), nullptr, &m_depthView), "depth view");

    const D3D11_VIEWPORT viewport{0, 0, kTargetSize, kTargetSize, 0, 1};
    m_context->RSSetViewports(1, &viewport);
    m_context->OMSetRenderTargets(1, m_targetView.GetAddressOf(), m_depthView.Get());
}

// Direct3D checks the input layout against the compiled vertex program, so the semantics in
// `elements` have to cover the inputs of VertexMain in `source`.
void FloorDevice::BindPrograms(std::string_view source, std::span<const D3D11_INPUT_ELEMENT_DESC> elements) {
    const ComPtr<ID3DBlob> vertexCode = Compile(source, "VertexMain", "vs_5_0");
    const ComPtr<ID3DBlob> pixelCode = Compile(source, "PixelMain", "ps_5_0");

    ComPtr<ID3D11InputLayout> layout;
    ComPtr<ID3D11VertexShader> vertexShader;
    ComPtr<ID3D11PixelShader> pixelShader;
    Check(m_device->CreateInputLayout(elements.data(), static_cast<UINT>(elements.size()),
                                      vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), &layout),
          "input layout");
    Check(m_device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                       &vertexShader),
          "vertex shader");
    Check(m_device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr, &pixelShader),
          "pixel shader");
    m_context->IASetInputLayout(layout.Get());
    m_context->VSSetShader(vertexShader.Get(), nullptr, 0);
    m_context->PSSetShader(pixelShader.Get(), nullptr, 0);
}

// With blending, a channel of 0.25 at alpha 0.88 over white becomes 0.88 * 0.25 + 0.12 = 0.34.
// Alpha itself is added with factor one, so an opaque background stays opaque: 0.88 + 0.12 = 1.
void FloorDevice::BindStates(bool blend) {
    const D3D11_BLEND_DESC blending{
        .RenderTarget = {{blend, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE,
                          D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL}}};
    const D3D11_DEPTH_STENCIL_DESC depth{
        .DepthEnable = TRUE, .DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL, .DepthFunc = D3D11_COMPARISON_LESS_EQUAL};
    const D3D11_RASTERIZER_DESC raster{
        .FillMode = D3D11_FILL_SOLID, .CullMode = D3D11_CULL_NONE, .DepthClipEnable = TRUE};

    ComPtr<ID3D11BlendState> blendState;
    ComPtr<ID3D11DepthStencilState> depthState;
    ComPtr<ID3D11RasterizerState> rasterState;
    Check(m_device->CreateBlendState(&blending, &blendState), "blend state");
    Check(m_device->CreateDepthStencilState(&depth, &depthState), "depth state");
    Check(m_device->CreateRasterizerState(&raster, &rasterState), "raster state");
    m_context->OMSetBlendState(blendState.Get(), nullptr, ~0u);
    m_context->OMSetDepthStencilState(depthState.Get(), 0);
    m_context->RSSetState(rasterState.Get());
}

// An immutable buffer takes its contents at creation, so `bytes` need not outlive the call.
// Direct3D refuses a buffer of no bytes, so an empty workload ends in Check's exception.
Microsoft::WRL::ComPtr<ID3D11Buffer> FloorDevice::MakeBuffer(std::span<const std::byte> bytes, UINT bindFlags) {
    const D3D11_BUFFER_DESC desc{
        .ByteWidth = static_cast<UINT>(bytes.size()), .Usage = D3D11_USAGE_IMMUTABLE, .BindFlags = bindFlags};
    const D3D11_SUBRESOURCE_DATA data{.pSysMem = bytes.data()};
    ComPtr<ID3D11Buffer> buffer;
    Check(m_device->CreateBuffer(&desc, &data, &buffer), "buffer");
    return buffer;
}

void FloorDevice::Clear() {
    static_assert(kBackground == 0xFFFFFFFF);
    constexpr float kWhite[] = {1, 1, 1, 1};
    m_context->ClearRenderTargetView(m_targetView.Get(), kWhite);
    m_context->ClearDepthStencilView(m_depthView.Get(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1, 0);
}

Host::Picture FloorDevice::ReadBack() {
    D3D11_MAPPED_SUBRESOURCE mapped{};
    m_context->CopyResource(m_staging.Get(), m_target.Get());
    // CopyResource only queues the copy; Map with no flags waits until the GPU has finished it, so
    // a frame's time includes its drawing.
    Check(m_context->Map(m_staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), "read-back");
    // Rows can be longer than the 4,096 bytes of their pixels, hence RowPitch. The mapped pointer
    // is valid only until Unmap, so the picture is made first.
    Host::Picture picture = Host::Picture::FromRgba(mapped.pData, kTargetSize, kTargetSize, mapped.RowPitch);
    m_context->Unmap(m_staging.Get(), 0);
    return picture;
}

Floor::Floor(std::span<const Segment> segments) : m_count(static_cast<UINT>(segments.size())) {
    // All three advance once for each instance; the corners need no vertex data, since VertexMain
    // derives them from SV_VertexID. The colour is an ARGB integer whose bytes lie as B, G, R, A,
    // which the program's swizzle puts right.
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"ENDS", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(Instance, x0), D3D11_INPUT_PER_INSTANCE_DATA, 1},
        {"DEPTH", 0, DXGI_FORMAT_R32_FLOAT, 0, offsetof(Instance, depth), D3D11_INPUT_PER_INSTANCE_DATA, 1},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(Instance, color), D3D11_INPUT_PER_INSTANCE_DATA, 1}};
    BindPrograms(kPrograms, elements);
    m_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    BindStates(/*blend=*/true);

    // The spacing of floats just under 1, which 24-bit depth can still tell apart. The first line
    // lies at 1 - 2^-24 and the third at 1 - 3 * 2^-24, so a later line is nearer and passes the
    // depth test over earlier ones. The depth reaches 0 after 16,777,216 lines.
    constexpr float kDepthStep = 0x1p-24f;
    std::vector<Instance> instances;
    for (float depth = 1; const auto& [ends] : segments)
        instances.push_back({ends[0].x, ends[0].y, ends[1].x, ends[1].y, depth -= kDepthStep, kLineColor});
    constexpr UINT kStride = sizeof(Instance);
    constexpr UINT kOffset = 0;
    const ComPtr<ID3D11Buffer> buffer = MakeBuffer(std::as_bytes(std::span(instances)), D3D11_BIND_VERTEX_BUFFER);
    m_context->IASetVertexBuffers(0, 1, buffer.GetAddressOf(), &kStride, &kOffset);
}

Host::Picture Floor::Frame() {
    Clear();
    // Instances are blended in the buffer's order, so overlapping lines come out as if drawn one
    // after another.
    m_context->DrawInstanced(4, m_count, 0, 0);
    return ReadBack();
}

// The indices are taken three to a triangle. Blending stays off because the pixel program gives
// alpha 1; the depth test settles which triangle shows, and at equal depth the later one wins.
ShellFloor::ShellFloor(std::span<const ShellVertex> vertices, std::span<const uint32_t> indices)
    : m_indexCount(static_cast<UINT>(indices.size())) {
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(ShellVertex, x), D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(ShellVertex, nx), D3D11_INPUT_PER_VERTEX_DATA, 0}};
    BindPrograms(kShellPrograms, elements);
    m_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    BindStates(/*blend=*/false);

    constexpr UINT kStride = sizeof(ShellVertex);
    constexpr UINT kOffset = 0;
    const ComPtr<ID3D11Buffer> vertexBuffer = MakeBuffer(std::as_bytes(vertices), D3D11_BIND_VERTEX_BUFFER);
    const ComPtr<ID3D11Buffer> indexBuffer = MakeBuffer(std::as_bytes(indices), D3D11_BIND_INDEX_BUFFER);
    m_context->IASetVertexBuffers(0, 1, vertexBuffer.GetAddressOf(), &kStride, &kOffset);
    m_context->IASetIndexBuffer(indexBuffer.Get(), DXGI_FORMAT_R32_UINT, 0);
}

Host::Picture ShellFloor::Frame() {
    Clear();
    m_context->DrawIndexed(m_indexCount, 0, 0);
    return ReadBack();
}

}  // namespace Brivant::Bench
