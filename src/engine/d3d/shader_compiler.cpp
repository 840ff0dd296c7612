/*
 * Turns a descriptor and its HLSL text into arguments for D3DCompile, which takes plain char
 * pointers, so the converted strings must outlive the call.
 */
#include "engine/d3d/shader_compiler.h"

#include <d3dcompiler.h>

#include "base/hresult.h"
#include "engine/device_common.h"

namespace Brivant::Graphics::Engine {

ShaderMacroArray::ShaderMacroArray(std::span<const BGMacro> macros) {
    for (const BGMacro& macro : macros) {
        if (!macro.name.empty()) {
            m_texts.push_back(ToUtf8(macro.name));
            m_texts.push_back(ToUtf8(macro.definition));
        }
    }
    // Pointers are taken only once all texts are in place, since a growing vector moves its
    // strings. Names sit at even indices, each followed by its definition.
    for (size_t i = 0; i < m_texts.size(); i += 2)
        m_macros.push_back({m_texts[i].c_str(), m_texts[i + 1].c_str()});
    if (!m_macros.empty())
        m_macros.push_back({nullptr, nullptr});
}

ComPtr<ID3DBlob> CompileShaderSource(GIShaderStage stage, const BGShaderDesc& desc, BGBytes source) {
    // Indexed by the stage's number, so the order must follow `GIShaderStage`.
    constexpr const char* kProfiles[kShaderStageCount] = {"vs_5_0", "ps_5_0", "cs_5_0"};
    if (source.empty())
        return nullptr;

    const GIName file = ResolveShaderSource(desc);
    const std::string fileName = file ? ToUtf8(file->Text()) : std::string();
    const std::string entryPoint = desc.entryPoint ? ToUtf8(desc.entryPoint->Text()) : std::string();
    const ShaderMacroArray macros(desc.macros);

    ComPtr<ID3DBlob> code;
    // The standard include handler resolves relative includes from the source name, so it is
    // passed only together with one.
    if (Failed(D3DCompile(source.data(), source.size(), file ? fileName.c_str() : nullptr, macros.Get(),
                          file ? D3D_COMPILE_STANDARD_FILE_INCLUDE : nullptr,
                          desc.entryPoint ? entryPoint.c_str() : nullptr, kProfiles[static_cast<size_t>(stage)], 0, 0,
                          &code, nullptr)))
        return nullptr;
    return code;
}

}  // namespace Brivant::Graphics::Engine
