// Compiles HLSL at run time, for both Direct3D back ends.
#pragma once

#include <d3dcommon.h>
#include <wrl/client.h>

#include <span>
#include <string>
#include <vector>

#include "engine/device_interface.h"

namespace Brivant::Graphics::Engine {

using Microsoft::WRL::ComPtr;

/// A descriptor's macros as the compiler takes them: in UTF-8, and without those that have no name.
class ShaderMacroArray {
public:
    explicit ShaderMacroArray(std::span<const BGMacro> macros);
    ShaderMacroArray(const ShaderMacroArray&) = delete;
    ShaderMacroArray& operator=(const ShaderMacroArray&) = delete;

    /// Ends with a pair of nulls; null when there are no macros.
    const D3D_SHADER_MACRO* Get() const { return m_macros.empty() ? nullptr : m_macros.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<D3D_SHADER_MACRO> m_macros;
};

/// Shader model 5.0 code for the stage, with the descriptor's entry point and macros; null when the source does not
/// compile. Includes are found next to the descriptor's source file, and not at all without one.
ComPtr<ID3DBlob> CompileShaderSource(GIShaderStage stage, const BGShaderDesc& desc, BGBytes source);

inline BGBytes BytesOf(ID3DBlob& blob) {
    return AsBytes(blob.GetBufferPointer(), blob.GetBufferSize());
}

/// Calls `create` with `bytes` taken as compiled code and, when it makes nothing of them, with their compiled form.
template <typename Create>
auto CreateFromCodeOrSource(GIShaderStage stage, const BGShaderDesc& desc, BGBytes bytes, Create create) {
    auto shader = create(bytes);
    if (!shader) {
        if (const ComPtr<ID3DBlob> code = CompileShaderSource(stage, desc, bytes))
            shader = create(BytesOf(*code.Get()));
    }
    return shader;
}

}  // namespace Brivant::Graphics::Engine
