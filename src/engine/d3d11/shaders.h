#pragma once

#include "engine/d3d/shader_reflection.h"
#include "engine/d3d11/backend_device.h"

namespace Brivant::Graphics::Engine {

/// A native shader of any stage, with the record of what it binds.
class GIShaderD3D11 : public GIShader {
public:
    /// Null when `code` is not compiled code for that stage.
    static GIAutoPtrT<GIShaderD3D11> Create(ID3D11Device& device, GIShaderStage stage, GIName name, BGBytes code);

    const GIShaderReflection& Reflection() const { return m_reflection; }

    /// Makes this the shader of its stage.
    virtual void Bind(ID3D11DeviceContext& context) const = 0;

protected:
    GIShaderD3D11(GIName name, GIShaderReflection reflection) : GIShader(name), m_reflection(std::move(reflection)) {}

private:
    GIShaderReflection m_reflection;
};

}  // namespace Brivant::Graphics::Engine
