#pragma once

#include <d3dcommon.h>

#include <span>

#include "engine/d3d11/backend_device.h"

namespace Brivant::Graphics::Engine {

/// Direct3D 11 makes an input layout only against a vertex shader's signature, and a vertex format is not tied to any
/// shader. So this compiles a throw-away one that declares exactly the format's elements: make formats once and keep
/// them. Null when the compiler or the device refuses.
GIAutoPtrT<GIVertexFormatD3D11> CreateInputLayout(ID3D11Device& device, const BGVertexFormatFields& format);

/// The throw-away vertex shader: its input signature lists every element, in order, although it reads none of them.
/// Null when the compiler refuses, as it does for an element without a semantic.
ComPtr<ID3DBlob> CompileInputSignature(std::span<const D3D11_INPUT_ELEMENT_DESC> elements);

}  // namespace Brivant::Graphics::Engine
