// The pipeline's fixed-function states as Direct3D 11 objects. The runtime keeps one object for equal descriptions.
#pragma once

#include <qrn/states.h>

#include <d3d11.h>
#include <wrl/client.h>

namespace QRN::Devices {

/// Null when the runtime refuses the description.
Microsoft::WRL::ComPtr<ID3D11BlendState> MakeBlendState(ID3D11Device& device, const BlendDesc& desc);
Microsoft::WRL::ComPtr<ID3D11RasterizerState> MakeRasterizerState(ID3D11Device& device, const RasterizerDesc& desc);
Microsoft::WRL::ComPtr<ID3D11DepthStencilState> MakeDepthStencilState(ID3D11Device& device,
                                                                      const DepthStencilDesc& desc);

}  // namespace QRN::Devices
