/*
 * Builds a Direct3D 11 input layout by writing HLSL text, compiling it and handing the bytecode to
 * the device. The same element array is written out as the shader's input struct and then passed
 * to the device beside that shader's code, so both name the same semantics. No state is kept
 * between calls, and the compiled code is dropped once the layout exists.
 */
#include "engine/d3d11/input_layout.h"

#include <span>
#include <string>

#include "base/hresult.h"
#include "engine/d3d/shader_compiler.h"
#include "engine/d3d/translation.h"

namespace Brivant::Graphics::Engine {
namespace {

// Formats outside the listed 32-bit ones fall to float4: DXGI_FORMAT_R8G8B8A8_UNORM is declared as
// four floats.
const char* HlslTypeOf(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R32_FLOAT: return "float";
        case DXGI_FORMAT_R32_UINT: return "uint";
        case DXGI_FORMAT_R32_SINT: return "int";
        case DXGI_FORMAT_R32G32_FLOAT: return "float2";
        case DXGI_FORMAT_R32G32_UINT: return "uint2";
        case DXGI_FORMAT_R32G32_SINT: return "int2";
        case DXGI_FORMAT_R32G32B32_FLOAT: return "float3";
        case DXGI_FORMAT_R32G32B32_UINT: return "uint3";
        case DXGI_FORMAT_R32G32B32_SINT: return "int3";
        case DXGI_FORMAT_R32G32B32A32_UINT: return "uint4";
        case DXGI_FORMAT_R32G32B32A32_SINT: return "int4";
        default: return "float4";
    }
}

/// The shader reads none of its inputs; they are in its signature all the same.
std::string SignatureSource(std::span<const D3D11_INPUT_ELEMENT_DESC> elements) {
    std::string source = "struct VertexIn\n{\n";
    for (size_t i = 0; i < elements.size(); ++i) {
        const D3D11_INPUT_ELEMENT_DESC& element = elements[i];
        // Element 1 with semantic TEXCOORD, index 1 and DXGI_FORMAT_R32G32_FLOAT becomes "float2
        // var1 : TEXCOORD1;". Index 0 adds no digit, since HLSL reads a bare semantic as index 0.
        source += HlslTypeOf(element.Format) + (" var" + std::to_string(i)) + " : " + element.SemanticName;
        if (element.SemanticIndex != 0)
            source += std::to_string(element.SemanticIndex);
        source += ";\n";
    }
    return source +
           "};\n"
           "struct VertexOut\n{\nfloat4 Color : COLOR;\n};\n"
           "VertexOut VS(VertexIn vin)\n{\nVertexOut vout;\nvout.Color = float4(0, 0,  0, 0);\nreturn vout;\n}\n";
}

}  // namespace

ComPtr<ID3DBlob> CompileInputSignature(std::span<const D3D11_INPUT_ELEMENT_DESC> elements) {
    const std::string source = SignatureSource(elements);
    BGVertexShaderDesc shader;
    // Must match the function name that SignatureSource writes.
    shader.entryPoint = "VS"_name;
    return CompileShaderSource(GIShaderStage::Vertex, shader, std::as_bytes(std::span(source)));
}

GIAutoPtrT<GIVertexFormatD3D11> CreateInputLayout(ID3D11Device& device, const BGVertexFormatFields& format) {
    const auto elements = ToD3DInputElements<D3D11_INPUT_ELEMENT_DESC>(format);
    const ComPtr<ID3DBlob> code = CompileInputSignature(elements);

    const D3D11_INPUT_ELEMENT_DESC none{};  // The API wants an array even for no elements.
    ComPtr<ID3D11InputLayout> layout;
    // The code is tested first, so a failed compile ends here before the blob is dereferenced.
    if (!code ||
        Failed(device.CreateInputLayout(elements.empty() ? &none : elements.data(), static_cast<UINT>(elements.size()),
                                        code->GetBufferPointer(), code->GetBufferSize(), &layout)))
        return nullptr;
    return MakeRef<GIVertexFormatD3D11>(layout);
}

}  // namespace Brivant::Graphics::Engine
