#pragma once

#include <qrn/virtual_device.h>

#include <d3d11.h>
#include <wrl/client.h>

#include <array>

namespace QRN::Devices {

/// Clears a rectangle of a target, the whole or a part (which Direct3D 11 has no call for), by drawing one triangle
/// over a viewport of it. The context is shared, so every binding that the draw needs is put back afterwards.
class RegionClear {
public:
    /// False when a program or a state cannot be made.
    bool Initialize(ID3D11Device& device);

    void ClearColor(ID3D11DeviceContext& context, ID3D11RenderTargetView* view, const RECT& region, const Color& color);
    void ClearDepthStencil(ID3D11DeviceContext& context, ID3D11DepthStencilView* view, const RECT& region,
                           const ClearValues& values);

private:
    void Draw(ID3D11DeviceContext& context, const RECT& region, float depth);

    Microsoft::WRL::ComPtr<ID3D11VertexShader> m_vertexShader;
    Microsoft::WRL::ComPtr<ID3D11PixelShader> m_pixelShader;
    Microsoft::WRL::ComPtr<ID3D11Buffer> m_colorConstants;
    /// Indexed by (writes depth) + 2 (writes stencil).
    std::array<Microsoft::WRL::ComPtr<ID3D11DepthStencilState>, 4> m_depthStencilStates;
};

}  // namespace QRN::Devices
