#pragma once

#include <fx/effect.h>

#include <vector>

#include "engine/d3d11/effect.h"

namespace Brivant::Graphics::Engine {

/// An effect of the effects runtime. It draws with the first pass of one technique, and each global variable of a
/// representable type is a parameter. Samplers are not: the effect's own sampler states apply.
class GIFXEffectD3D11 final : public GIEffectD3D11 {
public:
    /// Null when the runtime makes nothing of `bytes`. Without that technique the effect is made, but applies nothing.
    static GIAutoPtrT<GIFXEffectD3D11> CreateFXEffect(GIDeviceD3D11& device, const BGEffectDesc& desc, BGBytes bytes);

    GIFXEffectD3D11(GIDeviceD3D11& device, GIName name, ComPtr<ID3DX11Effect> effect, GIName technique);

    void Begin(BGDrawContext* context) override;
    void End(BGDrawContext* context) override;

private:
    struct Binding {
        GIAutoPtrT<GIParameter> parameter;
        ID3DX11EffectVariable* variable = nullptr;
    };

    void AddParameter(ID3DX11EffectVariable& variable);
    void SetVariable(const GIParameter& parameter, ID3DX11EffectVariable& variable);
    void ApplyKeepingAccessViews();

    ComPtr<ID3DX11Effect> m_effect;
    ID3DX11EffectPass* m_pass = nullptr;
    bool m_isComputePass = false;
    std::vector<Binding> m_bindings;
};

}  // namespace Brivant::Graphics::Engine
