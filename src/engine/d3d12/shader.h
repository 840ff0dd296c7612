#pragma once

#include <utility>
#include <vector>

#include "engine/d3d/shader_reflection.h"
#include "engine/d3d12/native.h"

namespace Brivant::Graphics::Engine {

/// Compiled code and what it binds. There is no native object until the code goes into a pipeline.
class GIShaderD3D12 final : public GIShader {
public:
    /// Null when `code` is not compiled shader code.
    static GIAutoPtrT<GIShaderD3D12> Create(GIName name, GIShaderStage stage, BGBytes code) {
        std::optional<GIShaderReflection> bindings = GIShaderReflection::Reflect(code, stage);
        return bindings ? new GIShaderD3D12(name, stage, code, std::move(*bindings)) : nullptr;
    }

    GIShaderStage GetStage() const override { return m_stage; }
    D3D12_SHADER_BYTECODE Bytecode() const { return {m_code.data(), m_code.size()}; }
    const GIShaderReflection& Bindings() const { return m_bindings; }

private:
    GIShaderD3D12(GIName name, GIShaderStage stage, BGBytes code, GIShaderReflection bindings)
        : GIShader(name), m_stage(stage), m_code(code.begin(), code.end()), m_bindings(std::move(bindings)) {}

    GIShaderStage m_stage;
    std::vector<std::byte> m_code;
    GIShaderReflection m_bindings;
};

}  // namespace Brivant::Graphics::Engine
