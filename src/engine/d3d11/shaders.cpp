/*
 * Makes shader objects for the vertex, pixel and compute stages from compiled code. One template
 * serves all three, taking the device's creating call and the context's setting call as member
 * pointers, and the factory at the end picks the instance for the stage given at run time. Each
 * object pairs its native shader with the reflection read from the same code.
 */
#include "engine/d3d11/shaders.h"

#include "base/hresult.h"
#include "engine/d3d11/release_trace.h"

namespace Brivant::Graphics::Engine {
namespace {

/// The stages differ in their native interface and in the names of two calls.
template <GIShaderStage Stage, typename Native, auto CreateNative, auto SetNative>
class StageShader final : public GIShaderD3D11 {
public:
    static GIAutoPtrT<GIShaderD3D11> Create(ID3D11Device& device, GIName name, BGBytes code) {
        std::optional<GIShaderReflection> reflection = GIShaderReflection::Reflect(code, Stage);
        ComPtr<Native> shader;
        // Reflection is tested first, so the device is not asked when the code could not be
        // reflected for this stage.
        if (!reflection || Failed((device.*CreateNative)(code.data(), code.size(), nullptr, &shader)))
            return nullptr;
        return MakeRef<StageShader>(name, std::move(*reflection), shader);
    }

    StageShader(GIName name, GIShaderReflection reflection, ComPtr<Native> shader)
        : GIShaderD3D11(name, std::move(reflection)), m_shader(std::move(shader)) {}
    // The body runs before m_shader lets go, so the traced pointer still names a live shader; the
    // count stays at its default of -1.
    ~StageShader() override { TraceRelease("program", m_shader.Get()); }

    GIShaderStage GetStage() const override { return Stage; }
    // The null and 0 mean that no class instances are passed, matching the null class linkage in
    // Create.
    void Bind(ID3D11DeviceContext& context) const override { (context.*SetNative)(m_shader.Get(), nullptr, 0); }

private:
    ComPtr<Native> m_shader;
};

using GIVertexShaderD3D11 = StageShader<GIShaderStage::Vertex, ID3D11VertexShader, &ID3D11Device::CreateVertexShader,
                                        &ID3D11DeviceContext::VSSetShader>;
using GIPixelShaderD3D11 = StageShader<GIShaderStage::Pixel, ID3D11PixelShader, &ID3D11Device::CreatePixelShader,
                                       &ID3D11DeviceContext::PSSetShader>;
using GIComputeShaderD3D11 = StageShader<GIShaderStage::Compute, ID3D11ComputeShader,
                                         &ID3D11Device::CreateComputeShader, &ID3D11DeviceContext::CSSetShader>;

}  // namespace

GIAutoPtrT<GIShaderD3D11> GIShaderD3D11::Create(ID3D11Device& device, GIShaderStage stage, GIName name, BGBytes code) {
    switch (stage) {
        case GIShaderStage::Vertex: return GIVertexShaderD3D11::Create(device, name, code);
        case GIShaderStage::Pixel: return GIPixelShaderD3D11::Create(device, name, code);
        case GIShaderStage::Compute: return GIComputeShaderD3D11::Create(device, name, code);
    }
    // Reached only when the stage is none of the three values above.
    return nullptr;
}

}  // namespace Brivant::Graphics::Engine
