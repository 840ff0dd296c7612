// What a compiled shader binds, by interned name. Both Direct3D back ends run the same shader model 5 code, so one
// reflection serves them.
#pragma once

#include <d3dcommon.h>

#include <cstdint>
#include <optional>

#include "engine/device_interface.h"

namespace Brivant::Graphics::Engine {

struct ShaderResourceDesc {
    GIName name = nullptr;
    uint32_t bindPoint = 0;  ///< The first register.
    uint32_t bindCount = 0;  ///< Registers: the length of an array, else 1.
    D3D_SRV_DIMENSION dimension = D3D_SRV_DIMENSION_UNKNOWN;
};

/// A constant-buffer variable. Offsets and sizes are in bytes.
struct VariableDesc {
    GIName name = nullptr;
    GIName constantBuffer = nullptr;  ///< Its key in `GIShaderReflection::constantBuffers`.
    uint32_t startOffset = 0;
    uint32_t size = 0;
    uint32_t constantBufferSize = 0;
    GITypeCode type;
};

struct GIShaderReflection {
    using ResourceMap = GIHashMap<ShaderResourceDesc>;

    /// Nothing when `code` is not compiled shader code.
    static std::optional<GIShaderReflection> Reflect(BGBytes code, GIShaderStage stage);

    /// Keyed by the name followed by "_VS", "_PS" or "_CS": two stages may lay out a buffer of one name differently.
    ResourceMap constantBuffers;
    ResourceMap textures;  ///< With typed, texture and byte-address buffers.
    ResourceMap structuredBuffers;
    ResourceMap unorderedAccessViews;
    ResourceMap samplers;
    GIHashMap<VariableDesc> variables;  ///< Only those that the code uses.
};

/// An HLSL type as the compiler describes it.
struct ShaderType {
    D3D_SHADER_VARIABLE_CLASS typeClass;
    D3D_SHADER_VARIABLE_TYPE baseType;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t elements = 0;
};

/// `GIType::kUnrepresentable` for a type that no parameter can hold.
GITypeCode ToTypeCode(const ShaderType& type);

/// Interns a name that the compiler reports, which is in the thread's ANSI code page.
GIName InternShaderName(const char* name, const wchar_t* suffix = L"");

}  // namespace Brivant::Graphics::Engine
