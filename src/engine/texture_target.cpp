/*
 * Replaces the pair of resources, target first, since the texture is made over it.
 */
#include "engine/texture_target.h"

namespace Brivant::Graphics::Engine {

bool BGTextureTarget::Create(uint32_t width, uint32_t height, BGPixelFormat format) {
    m_texture = nullptr;
    m_target = nullptr;
    const BGTargetDesc desc({.width = width, .height = height, .format = format});
    // If the target is refused, `&&` skips the texture, which stays null.
    return m_device->CreateTarget(&desc, m_target) && m_device->CreateTexture(nullptr, m_texture, nullptr, m_target);
}

}  // namespace Brivant::Graphics::Engine
