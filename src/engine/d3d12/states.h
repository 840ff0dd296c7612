// Direct3D 12 has no state objects: these only carry descriptions until a pipeline is compiled from them.
#pragma once

#include <utility>
#include <vector>

#include "engine/backend_objects.h"
#include "engine/d3d12/descriptor_allocator.h"
#include "engine/d3d12/native.h"

namespace Brivant::Graphics::Engine {

template <typename Interface, typename Desc>
class GIStateD3D12 final : public Interface {
public:
    explicit GIStateD3D12(Desc desc) : m_desc(std::move(desc)) {}

    const Desc& Native() const { return m_desc; }

private:
    Desc m_desc;
};

using GIBlendStateD3D12 = GIStateD3D12<GIBlendState, D3D12_BLEND_DESC>;
using GIRasterStateD3D12 = GIStateD3D12<GIRasterState, D3D12_RASTERIZER_DESC>;
using GIDepthStateD3D12 = GIStateD3D12<GIDepthState, D3D12_DEPTH_STENCIL_DESC>;
/// Holds its descriptor, which is given back when the last holder lets go.
using GISamplerStateD3D12 = GIStateD3D12<GISamplerState, GIDescriptorsD3D12>;
using GIVertexFormatD3D12 = GIStateD3D12<GIVertexDescription, std::vector<D3D12_INPUT_ELEMENT_DESC>>;

}  // namespace Brivant::Graphics::Engine
