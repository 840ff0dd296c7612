#pragma once

#include <cstdint>

#include "engine/resources.h"

namespace Brivant::Graphics::Engine {

/// A render target and a texture over the same pixels.
class BGTextureTarget final : public GIRefCounted {
public:
    /// Empty, or around resources that the caller holds.
    explicit BGTextureTarget(BGDeviceInterface* device, BGTarget* target = nullptr, BGTexture* texture = nullptr)
        : m_device(device), m_target(target), m_texture(texture) {}

    /// Makes both anew. False when the device refuses either.
    bool Create(uint32_t width, uint32_t height, BGPixelFormat format);

    BGTarget* Target() const { return m_target; }
    BGTexture* Texture() const { return m_texture; }
    bool IsComplete() const { return m_target && m_texture; }

private:
    GIAutoPtrT<BGDeviceInterface> m_device;
    GIAutoPtrT<BGTarget> m_target;
    GIAutoPtrT<BGTexture> m_texture;
};

}  // namespace Brivant::Graphics::Engine
