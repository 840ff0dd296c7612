// Direct3D 11 textures. The creating functions answer null when the device refuses.
#pragma once

#include <span>

#include "engine/d3d11/backend_device.h"

namespace Brivant::Graphics::Engine {

/// A 1D, 2D, cube or 3D texture: once made, they are bound, mapped and copied alike.
class GITextureD3D11 final : public GITexture, public GIShaderReadableD3D11 {
public:
    /// `data` is empty, or has a pointer for every sub-resource: less is refused.
    static GIAutoPtrT<GITextureD3D11> Create(ID3D11Device& device, const BGTextureFields& fields,
                                             std::span<const void* const> data);
    /// Around a view made elsewhere; null unless it views a single 1D or 2D texture.
    static GIAutoPtrT<GITextureD3D11> CreateTextureFromView(ID3D11ShaderResourceView& view);

    GITextureD3D11(ComPtr<ID3D11Resource> texture, ComPtr<ID3D11ShaderResourceView> shaderView)
        : GIShaderReadableD3D11(std::move(shaderView)), m_texture(std::move(texture)) {}
    ~GITextureD3D11() override;

    ID3D11Resource* GetNativeResource() const { return m_texture.Get(); }

private:
    ComPtr<ID3D11Resource> m_texture;
};

/// The resource that `view` shows.
ComPtr<ID3D11Resource> ResourceOf(ID3D11View& view);

}  // namespace Brivant::Graphics::Engine
