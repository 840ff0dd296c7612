// Native state descriptions from state blocks. Fields that a block leaves out keep the Direct3D defaults; an unknown
// field or value throws EffectError.
#pragma once

#include <d3d11.h>

#include <array>

#include <fx/effect_source.h>

namespace Fx {

D3D11_SAMPLER_DESC ToSamplerDesc(const StateBlock& block);
D3D11_BLEND_DESC ToBlendDesc(const StateBlock& block);
D3D11_DEPTH_STENCIL_DESC ToDepthStencilDesc(const StateBlock& block);
D3D11_RASTERIZER_DESC ToRasterizerDesc(const StateBlock& block);

UINT ToUnsigned(const Expression& literal);
std::array<float, 4> ToFloat4(const Expression& constructor);

}  // namespace Fx
