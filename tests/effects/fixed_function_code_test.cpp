// The clip-plane and alpha-test code run on the GPU: a pixel program calls the function with values set through the
// variables that the engine binds, and writes what it answers to float targets.
#include <d3d11.h>
#include <d3dcompiler.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "effects/shader_macros.h"

namespace Brivant::Graphics::Testing {
namespace {

using Microsoft::WRL::ComPtr;
using Float4 = std::array<float, 4>;

// The three corners are (-1, -1), (-1, 3) and (3, -1), one triangle that covers the whole clip
// square from -1 to 1. Positions come from the vertex index alone, so the draw needs neither a
// vertex buffer nor an input layout.
constexpr const char* kVertexProgram = R"(
float4 VertexMain(uint vertex : SV_VertexID) : SV_Position
{
    return float4(vertex == 2 ? 3.0 : -1.0, vertex == 1 ? 3.0 : -1.0, 0.5, 1.0);  // Clockwise on the screen.
})";

/// Runs `PixelMain` of `source` once, on a 1 x 1 target per output, with the variables of its constant buffers set
/// by name, and answers what it wrote.
class OnePixel {
public:
    // The device and the vertex shader are made once per object and shared by its runs; only the
    // pixel shader, the targets and the constant buffers are made anew in each run.
    OnePixel() {
        EXPECT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                                   D3D11_SDK_VERSION, &m_device, nullptr, &m_context));
        const ComPtr<ID3DBlob> code = Compile(kVertexProgram, "VertexMain", "vs_5_0");
        EXPECT_HRESULT_SUCCEEDED(
            m_device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_vertexShader));
    }

    /// The variables keep their values from one run to the next.
    template <class T>
    void Set(const std::string& name, const T& value) {
        // The object's bytes are kept as they are, with no conversion, so T must have the layout
        // of the shader variable: an int32_t for an int, a Float4 for a float4. An array of eight
        // Float4 fits float4[8], because each element fills one 16-byte register. Setting a name
        // again replaces its old bytes.
        m_values[name].assign(reinterpret_cast<const std::byte*>(&value),
                              reinterpret_cast<const std::byte*>(&value) + sizeof(value));
    }

    // Compiles the source, fills its constant buffers from the values set so far, draws into the
    // targets and reads them back in order, so that element n of the answer is SV_Target n. The
    // number of outputs should match the targets that the program declares; Direct3D 11 binds at
    // most eight.
    std::vector<Float4> Run(const std::string& source, uint32_t outputs) {
        const ComPtr<ID3DBlob> code = Compile(source, "PixelMain", "ps_5_0");
        // Compile has already recorded the failure. The empty answer equals no expected list, so
        // the caller's comparison fails too instead of reading through a null blob.
        if (!code)
            return {};
        ComPtr<ID3D11PixelShader> shader;
        EXPECT_HRESULT_SUCCEEDED(
            m_device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader));
        BindConstants(code.Get());

        std::vector<ComPtr<ID3D11Texture2D>> targets(outputs);
        std::vector<ComPtr<ID3D11RenderTargetView>> views(outputs);
        std::vector<ID3D11RenderTargetView*> bound;
        // This description serves twice: for the targets here, and with changed usage and flags
        // for the staging copies below.
        D3D11_TEXTURE2D_DESC desc = {
            1, 1, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, 0};
        for (uint32_t output = 0; output < outputs; ++output) {
            EXPECT_HRESULT_SUCCEEDED(m_device->CreateTexture2D(&desc, nullptr, &targets[output]));
            EXPECT_HRESULT_SUCCEEDED(m_device->CreateRenderTargetView(targets[output].Get(), nullptr, &views[output]));
            // No expected value in these tests is -7, so an output that the program did not write
            // shows as such and cannot pass for a real 0 or 1.
            const float marker[4] = {-7, -7, -7, -7};
            m_context->ClearRenderTargetView(views[output].Get(), marker);
            // These are borrowed pointers in the plain array that OMSetRenderTargets takes; the
            // views vector holds the references.
            bound.push_back(views[output].Get());
        }
        const D3D11_VIEWPORT viewport = {0, 0, 1, 1, 0, 1};
        m_context->RSSetViewports(1, &viewport);
        m_context->OMSetRenderTargets(outputs, bound.data(), nullptr);
        m_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        m_context->VSSetShader(m_vertexShader.Get(), nullptr, 0);
        m_context->PSSetShader(shader.Get(), nullptr, 0);
        // The only pixel centre of the 1 x 1 viewport lies at (0, 0) in clip space, inside the
        // triangle, so each target gets a single pixel.
        m_context->Draw(3, 0);

        std::vector<Float4> pixels;
        // The GPU's default-usage textures cannot be mapped for reading, hence a staging copy.
        // Size and format stay unchanged because CopyResource requires them to match, and the bind
        // flags go to 0 because a staging resource may have none.
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        for (const ComPtr<ID3D11Texture2D>& target : targets) {
            ComPtr<ID3D11Texture2D> staging;
            EXPECT_HRESULT_SUCCEEDED(m_device->CreateTexture2D(&desc, nullptr, &staging));
            m_context->CopyResource(staging.Get(), target.Get());
            D3D11_MAPPED_SUBRESOURCE mapped{};
            // Without the do-not-wait flag, Map blocks until the GPU has finished the draw and the
            // copy, so no query or flush is needed before reading.
            EXPECT_HRESULT_SUCCEEDED(m_context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped));
            Float4 pixel;
            // One texel of four 32-bit floats is exactly a Float4, and with a single row the row
            // pitch does not matter.
            std::memcpy(pixel.data(), mapped.pData, sizeof(pixel));
            m_context->Unmap(staging.Get(), 0);
            pixels.push_back(pixel);
        }
        return pixels;
    }

private:
    // Answers null when compilation fails, after adding the compiler's messages to the test's
    // failure.
    static ComPtr<ID3DBlob> Compile(const std::string& source, const char* entry, const char* profile) {
        ComPtr<ID3DBlob> code;
        ComPtr<ID3DBlob> errors;
        const HRESULT result = D3DCompile(source.data(), source.size(), nullptr, nullptr, nullptr, entry, profile,
                                          D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &code, &errors);
        EXPECT_HRESULT_SUCCEEDED(result) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        return SUCCEEDED(result) ? code : nullptr;
    }

    /// Every constant buffer of the program, filled from the values set, at its own register.
    void BindConstants(ID3DBlob* code) {
        // ASSERT macros leave the function with a plain return, which compiles only where nothing
        // is returned; the functions that answer a value use EXPECT instead.
        ComPtr<ID3D11ShaderReflection> reflection;
        ASSERT_HRESULT_SUCCEEDED(
            D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D11ShaderReflection, &reflection));
        D3D11_SHADER_DESC shaderDesc{};
        reflection->GetDesc(&shaderDesc);
        // Variables declared outside any cbuffer, such as the tests' own gPosition and gAlpha, are
        // gathered by the compiler into a buffer of their own, which reflection lists here like
        // the others.
        for (UINT index = 0; index < shaderDesc.ConstantBuffers; ++index) {
            ID3D11ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByIndex(index);
            D3D11_SHADER_BUFFER_DESC bufferDesc{};
            buffer->GetDesc(&bufferDesc);
            // The bytes start at zero, so a variable that was never set reads as 0 in the shader.
            std::vector<std::byte> bytes(bufferDesc.Size);
            for (UINT variable = 0; variable < bufferDesc.Variables; ++variable) {
                D3D11_SHADER_VARIABLE_DESC variableDesc{};
                buffer->GetVariableByIndex(variable)->GetDesc(&variableDesc);
                const auto value = m_values.find(variableDesc.Name);
                // Names are matched exactly, and a mismatch raises no failure: the variable just
                // stays 0. The copy is cut to the smaller of both sizes, so a value that is too
                // long cannot run into the next variable.
                if (value != m_values.end())
                    std::memcpy(bytes.data() + variableDesc.StartOffset, value->second.data(),
                                std::min<size_t>(value->second.size(), variableDesc.Size));
            }
            D3D11_SHADER_INPUT_BIND_DESC binding{};
            ASSERT_HRESULT_SUCCEEDED(reflection->GetResourceBindingDescByName(bufferDesc.Name, &binding));
            const D3D11_BUFFER_DESC desc = {bufferDesc.Size, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
            const D3D11_SUBRESOURCE_DATA data = {bytes.data(), 0, 0};
            ComPtr<ID3D11Buffer> constants;
            ASSERT_HRESULT_SUCCEEDED(m_device->CreateBuffer(&desc, &data, &constants));
            // The register is taken from the compiled program, so the tests need not know where a
            // definition places its buffers.
            m_context->PSSetConstantBuffers(binding.BindPoint, 1, constants.GetAddressOf());
            m_constants.push_back(constants);
        }
    }

    ComPtr<ID3D11Device> m_device;
    ComPtr<ID3D11DeviceContext> m_context;
    ComPtr<ID3D11VertexShader> m_vertexShader;
    std::vector<ComPtr<ID3D11Buffer>> m_constants;
    std::map<std::string, std::vector<std::byte>> m_values;
};

/// The names of one API's definitions.
struct ApiCode {
    const char* name;
    FixedFunctionCode clipping;
    FixedFunctionCode alphaTest;
    const char* planes;
    const char* planeCount;
    const char* function;
    const char* reference;
};

// Both tests run over every row with the same cases, so the two APIs' definitions must give the
// same answers under their different variable names.
constexpr ApiCode kApiCodes[] = {
    {"Direct3D 10", FixedFunctionCode::Dx10Clipping, FixedFunctionCode::Dx10AlphaTest, "gClipPlanes", "gNumClipPlanes",
     "gAlphaTestFunction", "gAlphaTestReference"},
    {"Direct3D 12", FixedFunctionCode::Dx12Clipping, FixedFunctionCode::Dx12AlphaTest, "g_ClippingPlanes",
     "g_ClippingPlaneCount", "g_AlphaTestFunction", "g_AlphaTestReference"},
};

TEST(FixedFunctionCode, ClipDistancesFollowTheCountAcrossBothOutputs) {
    // Plane k is (k + 1, 0, 0, 0), so its distance at x = 1 is k + 1.
    std::array<Float4, 8> planes{};
    for (size_t k = 0; k < planes.size(); ++k)
        planes[k] = {float(k + 1), 0, 0, 0};
    const Float4 position = {1, 2, 3, 1};
    struct Case {
        int32_t count;
        Float4 first;
        Float4 second;
    };
    // With a count of 3, the first output takes distances 1, 2 and 3 and its last component stays
    // 1; with 5, the fifth distance spills into the second output's x. Unused components are 1
    // because a distance that is not negative clips nothing.
    const Case cases[] = {
        {0, {1, 1, 1, 1}, {1, 1, 1, 1}}, {1, {1, 1, 1, 1}, {1, 1, 1, 1}},  // Plane 0's distance is 1 as well.
        {3, {1, 2, 3, 1}, {1, 1, 1, 1}}, {5, {1, 2, 3, 4}, {5, 1, 1, 1}}, {8, {1, 2, 3, 4}, {5, 6, 7, 8}},
    };
    for (const ApiCode& api : kApiCodes) {
        SCOPED_TRACE(api.name);
        OnePixel pixel;
        pixel.Set(api.planes, planes);
        pixel.Set("gPosition", position);
        const std::string source = FixedFunctionMacro(api.clipping).definition + R"(
            float4 gPosition;
            struct Outputs { float4 first : SV_Target0; float4 second : SV_Target1; };
            Outputs PixelMain()
            {
                Outputs outputs;
                computeClipDistances(gPosition, outputs.first, outputs.second);
                return outputs;
            })";
        for (const Case& test : cases) {
            SCOPED_TRACE(test.count);
            pixel.Set(api.planeCount, test.count);
            // Exact comparison is sound here, since sums and products of such small whole numbers
            // have no rounding in float.
            EXPECT_EQ(pixel.Run(source, 2), (std::vector<Float4>{test.first, test.second}));
        }
    }
}

TEST(FixedFunctionCode, TheAlphaTestComparesWithinATolerance) {
    struct Case {
        int32_t function;
        float reference;
        float alpha;
        // What alphaTest answers: true means that the pixel is to be rejected.
        bool fails;
    };
    // Most codes are tried on both sides of the 1e-5 tolerance. For equal against 0.5, an alpha of
    // 0.500005 is off by 5e-6 and passes, while 0.5001 is off by 1e-4 and fails.
    const Case cases[] = {
        {1, 0.5f, 1.0f, true},        // never
        {2, 0.5f, 0.499995f, true},   // less: alpha >= r - 1e-5 fails
        {2, 0.5f, 0.4999f, false},    //
        {3, 0.5f, 0.500005f, false},  // equal
        {3, 0.5f, 0.5001f, true},     //
        {4, 0.5f, 0.500005f, false},  // less-equal
        {4, 0.5f, 0.5001f, true},     //
        {5, 0.6f, 0.50196f, true},    // greater: alpha 128 fails against 0.6
        {5, 0.6f, 0.78431f, false},   // alpha 200 passes
        {5, 0.6f, 0.600005f, true},   //
        {6, 0.5f, 0.500005f, true},   // not-equal
        {6, 0.5f, 0.6f, false},       //
        {7, 0.5f, 0.4999f, true},     // greater-equal
        {7, 0.5f, 0.499995f, false},  //
        {8, 0.5f, 0.0f, false},       // always
        {0, 0.5f, 0.0f, false},       // outside the codes: always
        {9, 0.5f, 1.0f, false},       //
    };
    for (const ApiCode& api : kApiCodes) {
        SCOPED_TRACE(api.name);
        OnePixel pixel;
        // Red stands for a failed alpha test and green for a passed one, so either answer differs
        // from the clear value.
        const std::string source = FixedFunctionMacro(api.alphaTest).definition + R"(
            float gAlpha;
            float4 PixelMain() : SV_Target { return alphaTest(gAlpha) ? float4(1, 0, 0, 0) : float4(0, 1, 0, 0); })";
        for (const Case& test : cases) {
            SCOPED_TRACE(::testing::Message() << test.function << " " << test.reference << " " << test.alpha);
            pixel.Set(api.function, test.function);
            pixel.Set(api.reference, test.reference);
            pixel.Set("gAlpha", test.alpha);
            const Float4 expected = test.fails ? Float4{1, 0, 0, 0} : Float4{0, 1, 0, 0};
            EXPECT_EQ(pixel.Run(source, 1), std::vector<Float4>{expected});
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
