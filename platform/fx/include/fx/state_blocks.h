// Native state descriptions from state blocks. Fields that a block leaves out keep the Direct3D defaults; an unknown
// field or value throws EffectError. The engine reads the blocks that its effect files' passes set through these too.
#pragma once

#include <d3d11.h>

#include <array>

#include <fx/effect.h>
#include <fx/effect_source.h>

namespace Fx {

FX_API D3D11_SAMPLER_DESC ToSamplerDesc(const StateBlock& block);
FX_API D3D11_BLEND_DESC ToBlendDesc(const StateBlock& block);
FX_API D3D11_DEPTH_STENCIL_DESC ToDepthStencilDesc(const StateBlock& block);
FX_API D3D11_RASTERIZER_DESC ToRasterizerDesc(const StateBlock& block);

FX_API UINT ToUnsigned(const Expression& literal);
FX_API std::array<float, 4> ToFloat4(const Expression& constructor);

}  // namespace Fx
