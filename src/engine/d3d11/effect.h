#pragma once

#include "engine/d3d11/backend_device.h"

namespace Brivant::Graphics::Engine {

/// The base of the effects made of separate shaders and of those made by the effects runtime.
class GIEffectD3D11 : public GIEffect {
public:
    /// Empties the registry, so that it does not keep the buffers of effects that are gone.
    ~GIEffectD3D11() override { m_device->ConstantBuffers().Clear(); }

protected:
    GIEffectD3D11(GIDeviceD3D11& device, GIName name) : GIEffect(name), m_device(&device) {}

    GIDeviceD3D11& Device() const { return *m_device; }

    void ClearViewNames() {
        ReadViewNames().Clear();
        WriteViewNames().Clear();
    }

    /// The view of the texture or buffer that is bound to `parameter`, or null.
    static ID3D11ShaderResourceView* ShaderViewOf(const GIParameter& parameter);
    static ID3D11UnorderedAccessView* AccessViewOf(const GIParameter& parameter);

    /// Unbind from slot 0. A resource that stayed bound for reading could not be written by the next draw.
    void UnbindShaderViews(GIShaderStage stage, uint32_t count) const;
    void UnbindComputeAccessViews(uint32_t count) const;
    /// The engine shares the context and leaves its draws' bindings behind, a geometry program among them, which would
    /// take the primitives of a draw that has none of its own.
    void UnbindGeometryProgram() const;

private:
    GIAutoPtrT<GIDeviceD3D11> m_device;
};

/// The context's binding calls of one stage.
struct StageCallsD3D11 {
    decltype(&ID3D11DeviceContext::VSSetConstantBuffers) setConstantBuffers;
    decltype(&ID3D11DeviceContext::VSSetSamplers) setSamplers;
    decltype(&ID3D11DeviceContext::VSSetShaderResources) setShaderResources;

    static const StageCallsD3D11& Of(GIShaderStage stage);
};

}  // namespace Brivant::Graphics::Engine
