// The names of the resource classes, for headers that only pass them by pointer. resources.h defines them.
#pragma once

#include "engine/backend_objects.h"
#include "engine/descriptors.h"

namespace Brivant::Graphics::Engine {

class BGDeviceResource;
class BGComputeShaderInfo;
class BGConstantBuffer;
class BGPrimInfo;
class BGTarget;
class BGTexture;
class BGVaringStates;
class BGZBuffer;

template <typename T>
class BGResourceWrapper;
template <BGResourceType Type, typename BackendT, typename DescT>
class BGResourceOf;

using BGEffect = BGResourceOf<BGResourceType::Effect, GIEffect, BGEffectDesc>;
using BGVertexFormat = BGResourceOf<BGResourceType::VertexFormat, GIVertexDescription, BGVertexFormatDesc>;
using BGVertexBuffer = BGResourceOf<BGResourceType::VertexBuffer, GIVertexBuffer, BGDeviceBufferDesc>;
using BGIndexBuffer = BGResourceOf<BGResourceType::IndexBuffer, GIIndexBuffer, BGDeviceBufferDesc>;
using BGRWBuffer = BGResourceOf<BGResourceType::RWBuffer, GIRWBuffer, BGDeviceBufferDesc>;
using BGTexBuffer = BGResourceOf<BGResourceType::TexBuffer, GITexBuffer, BGDeviceBufferDesc>;
using BGBlendState = BGResourceOf<BGResourceType::BlendState, GIBlendState, BGBlendStateDesc>;
using BGRasterState = BGResourceOf<BGResourceType::RasterState, GIRasterState, BGRasterStateDesc>;
using BGDepthState = BGResourceOf<BGResourceType::DepthState, GIDepthState, BGDepthStateDesc>;
using BGSamplerState = BGResourceOf<BGResourceType::SamplerState, GISamplerState, BGSamplerStateDesc>;
using BGPipelineState = BGResourceOf<BGResourceType::PipelineState, GIPipelineState, BGPipelineStateDesc>;

using BGShader = BGResourceWrapper<GIShader>;
using BGVertexShader = BGResourceOf<BGResourceType::VertexShader, GIShader, BGShaderDesc>;
using BGPixelShader = BGResourceOf<BGResourceType::PixelShader, GIShader, BGShaderDesc>;
using BGComputeShader = BGResourceOf<BGResourceType::ComputeShader, GIShader, BGShaderDesc>;

}  // namespace Brivant::Graphics::Engine
