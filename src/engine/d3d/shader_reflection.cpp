/*
 * Reads compiled code through D3DReflect and sorts what it binds into maps by interned name.
 * Reflect walks the bound resources once: a constant buffer also has its variables read, with
 * their types put through ToTypeCode, while other inputs go to the map that MapFor picks. A
 * resource or variable that cannot be described is left out, and only unreadable code makes the
 * whole reflection fail.
 */
#include "engine/d3d/shader_reflection.h"

#include <d3d11shader.h>
#include <d3dcompiler.h>
#include <wrl/client.h>

#include <cstring>
#include <string>

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {
namespace {

// Types without a counterpart here, such as the minimum-precision ones, give nothing, which
// ToTypeCode turns into `kUnrepresentable`.
std::optional<GIBaseType> ToBaseType(D3D_SHADER_VARIABLE_TYPE type) {
    switch (type) {
        case D3D_SVT_BOOL: return GIBaseType::Bool;
        case D3D_SVT_UINT: return GIBaseType::Uint;
        case D3D_SVT_INT: return GIBaseType::Int;
        case D3D_SVT_FLOAT: return GIBaseType::Float;
        case D3D_SVT_DOUBLE: return GIBaseType::Double;
        default: return std::nullopt;
    }
}

GITypeCode ToObjectTypeCode(D3D_SHADER_VARIABLE_TYPE type) {
    switch (type) {
        case D3D_SVT_TEXTURE:
        case D3D_SVT_TEXTURE1D:
        case D3D_SVT_TEXTURE2D:
        case D3D_SVT_TEXTURE3D:
        case D3D_SVT_TEXTURECUBE:
        case D3D_SVT_TEXTURE2DARRAY:
        case D3D_SVT_TEXTURE2DMS: return GIType::kTexture;
        case D3D_SVT_BUFFER: return GIType::kTypedBuffer;
        case D3D_SVT_BYTEADDRESS_BUFFER:
        case D3D_SVT_STRUCTURED_BUFFER: return GIType::kStructuredBuffer;
        case D3D_SVT_RWBYTEADDRESS_BUFFER:
        case D3D_SVT_RWSTRUCTURED_BUFFER: return GIType::kRWBuffer;
        default: return GIType::kUnrepresentable;
    }
}

/// The map for an input other than a constant buffer; null for a kind that nothing can be bound to.
GIShaderReflection::ResourceMap* MapFor(GIShaderReflection& reflection, D3D_SHADER_INPUT_TYPE type) {
    // Read-only and writable views part here: a structured buffer goes to its own map, its RW form
    // to the unordered access views. A tbuffer is bound like a texture, so its variables are not
    // reflected as constants.
    switch (type) {
        case D3D_SIT_TBUFFER:
        case D3D_SIT_TEXTURE:
        case D3D_SIT_BYTEADDRESS: return &reflection.textures;
        case D3D_SIT_SAMPLER: return &reflection.samplers;
        case D3D_SIT_STRUCTURED: return &reflection.structuredBuffers;
        case D3D_SIT_UAV_RWTYPED:
        case D3D_SIT_UAV_RWSTRUCTURED:
        case D3D_SIT_UAV_RWBYTEADDRESS:
        case D3D_SIT_UAV_APPEND_STRUCTURED:
        case D3D_SIT_UAV_CONSUME_STRUCTURED:
        case D3D_SIT_UAV_RWSTRUCTURED_WITH_COUNTER: return &reflection.unorderedAccessViews;
        default: return nullptr;
    }
}

void ReflectConstantBufferVariables(ID3D11ShaderReflectionConstantBuffer& buffer, GIName key,
                                    GIHashMap<VariableDesc>& variables) {
    D3D11_SHADER_BUFFER_DESC bufferDesc{};
    // Direct3D answers a failed lookup with an object whose GetDesc fails, not with null, so this
    // check also covers a buffer that was not found.
    if (Failed(buffer.GetDesc(&bufferDesc)))
        return;
    for (UINT i = 0; i < bufferDesc.Variables; ++i) {
        ID3D11ShaderReflectionVariable* variable = buffer.GetVariableByIndex(i);
        D3D11_SHADER_VARIABLE_DESC desc{};
        D3D11_SHADER_TYPE_DESC type{};
        // Unused variables are skipped, so a buffer can end up with none at all. The flags may be
        // read only after GetDesc has succeeded, hence the order of the tests.
        if (Failed(variable->GetDesc(&desc)) || !(desc.uFlags & D3D_SVF_USED) ||
            Failed(variable->GetType()->GetDesc(&type)))
            continue;
        const GIName name = InternShaderName(desc.Name);
        // The variable is keyed by its plain name, while `key` carries the stage suffix and leads
        // back to its buffer. The buffer's full size is stored with each variable, so a layout can
        // be built from the variables alone.
        variables.Insert(name, {name, key, desc.StartOffset, desc.Size, bufferDesc.Size,
                                ToTypeCode({type.Class, type.Type, type.Rows, type.Columns, type.Elements})});
    }
}

}  // namespace

std::optional<GIShaderReflection> GIShaderReflection::Reflect(BGBytes code, GIShaderStage stage) {
    constexpr const wchar_t* kStageSuffixes[kShaderStageCount] = {L"_VS", L"_PS", L"_CS"};

    Microsoft::WRL::ComPtr<ID3D11ShaderReflection> native;
    D3D11_SHADER_DESC shader{};
    if (code.empty() || Failed(D3DReflect(code.data(), code.size(), IID_ID3D11ShaderReflection, &native)) ||
        Failed(native->GetDesc(&shader)))
        return std::nullopt;

    GIShaderReflection reflection;
    for (UINT i = 0; i < shader.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC input{};
        if (Failed(native->GetResourceBindingDesc(i, &input)))
            continue;
        const ShaderResourceDesc resource{InternShaderName(input.Name), input.BindPoint, input.BindCount,
                                          input.Dimension};
        if (input.Type == D3D_SIT_CBUFFER) {
            // In a vertex shader, a buffer named Scene gets the key Scene_VS. The lookup by name
            // below still needs the name without the suffix.
            const GIName key = InternShaderName(input.Name, kStageSuffixes[static_cast<size_t>(stage)]);
            reflection.constantBuffers.Insert(key, resource);
            ReflectConstantBufferVariables(*native->GetConstantBufferByName(input.Name), key, reflection.variables);
        } else if (ResourceMap* map = MapFor(reflection, input.Type)) {
            map->Insert(resource.name, resource);
        }
    }
    return reflection;
}

GITypeCode ToTypeCode(const ShaderType& type) {
    // The array length is taken from `type` for each numeric class; `first` and `second` are the
    // dimensions, 0 where the class has none.
    const auto numeric = [&](GITypeClass typeClass, uint32_t first, uint32_t second) {
        const std::optional<GIBaseType> base = ToBaseType(type.baseType);
        return base ? GITypeCode::Numeric(typeClass, *base, first, second, type.elements) : GIType::kUnrepresentable;
    };
    switch (type.typeClass) {
        case D3D_SVC_SCALAR: return numeric(GITypeClass::Scalar, 0, 0);
        case D3D_SVC_VECTOR: return numeric(GITypeClass::Vector, type.columns, 0);
        case D3D_SVC_MATRIX_ROWS: return numeric(GITypeClass::Matrix, type.rows, type.columns);
        // The dimensions are given as registers, then components in each. A column-major float4x3
        // fills three registers of four components and becomes 3 by 4; a row-major one becomes 4
        // by 3.
        case D3D_SVC_MATRIX_COLUMNS: return numeric(GITypeClass::Matrix, type.columns, type.rows);
        case D3D_SVC_OBJECT: return ToObjectTypeCode(type.baseType);
        // The code records a structure's array length where a block has its size, so structures cannot be fed.
        case D3D_SVC_STRUCT: return GITypeCode::Block(type.elements);
        default: return GIType::kUnrepresentable;
    }
}

GIName InternShaderName(const char* name, const wchar_t* suffix) {
    const int length = static_cast<int>(std::strlen(name));
    std::wstring wide(length, L'\0');  // No code page makes more than one code unit of a byte.
    // Given an explicit length, the conversion writes no terminator and returns the number of code
    // units, to which the string is then cut. Three bytes that hold one double-byte character and
    // one letter leave 2. An empty name or a failed conversion returns 0, so only the suffix
    // remains.
    wide.resize(MultiByteToWideChar(CP_THREAD_ACP, 0, name, length, wide.data(), length));
    return InternWString(wide + suffix);
}

}  // namespace Brivant::Graphics::Engine
