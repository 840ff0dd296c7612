// An effect made of separately compiled shaders. Reflection is turned into one table of registers for each stage and
// kind of input when the effect is made, so `Begin` only walks those tables: it looks nothing up and allocates nothing.
#pragma once

#include <span>
#include <vector>

#include "engine/d3d/effect_constants.h"
#include "engine/d3d11/effect.h"
#include "engine/d3d11/shaders.h"

namespace Brivant::Graphics::Engine {

class GIShaderEffectD3D11 final : public GIEffectD3D11 {
public:
    /// Of several shaders for one stage the last counts.
    GIShaderEffectD3D11(GIDeviceD3D11& device, GIName name, std::span<GIShaderD3D11* const> shaders);

    void Begin(BGDrawContext* context) override;
    void End(BGDrawContext* context) override;

    const GIEffectConstants& Constants() const { return m_constants; }

private:
    /// For each register from 0 through the highest in use, the parameter that feeds it, or null. A parameter holds one
    /// object, so of an array of resources only the first register is fed.
    using RegisterTable = std::vector<GIAutoPtrT<GIParameter>>;

    struct Stage {
        GIAutoPtrT<GIShaderD3D11> shader;
        std::vector<ID3D11Buffer*> constantBuffers = {nullptr};  ///< Kept alive by `m_constants`.
        RegisterTable samplers = {nullptr};
        RegisterTable shaderViews = {nullptr};
        RegisterTable accessViews = {nullptr};
    };

    void AddStage(GIShaderD3D11& shader);
    void AddResources(const GIShaderReflection::ResourceMap& resources, GIObjectKind kind, RegisterTable& table,
                      uint32_t registerCount);
    void Bind(const Stage& stage) const;

    std::vector<Stage> m_stages;
    GIEffectConstants m_constants;
};

}  // namespace Brivant::Graphics::Engine
