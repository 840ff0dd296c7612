// The targets into which the 3D device draws a light's shadow map, cached on the host image that the map is: a float
// target that takes each pixel's depth, and a depth buffer that every map of the same size on the device shares.
#pragma once

#include <qrn/resources.h>
#include <zarvo/counted.h>

#include <cstdint>
#include <span>
#include <vector>

#include "device3d/global.h"

namespace Brivant::Graphics {

class DepthMapCache final : public ZT_Cached_Data {
public:
    /// Listed in `global`'s image registry on `image`, whose cached data it is to become.
    DepthMapCache(VX_Global& global, const ZT_Image_Data& image, Ref<Devices::ATarget> depthMap,
                  Ref<Devices::ATarget> depthBuffer, Devices::AVirtualDevice* device);
    /// Gives the float target back to the target cache and takes the map off the lists.
    ~DepthMapCache() override;

    /// The cache on a host object, when it is one: the driver's tag, and this class.
    static DepthMapCache* Of(ZT_Cached_Data* data);

    const Ref<Devices::ATarget>& DepthMap() const { return m_depthMap; }
    const Ref<Devices::ATarget>& DepthBuffer() const { return m_depthBuffer; }
    bool HasTargets() const { return m_depthMap && m_depthBuffer; }
    /// Over the float target, with `sampler`; made on first use.
    const Ref<Devices::TextureInstance>& Texture(const Ref<Devices::ASamplerState>& sampler);

private:
    VX_Global& m_global;
    const ZT_Image_Data* m_image = nullptr;
    Ref<Devices::ATarget> m_depthMap;
    Ref<Devices::ATarget> m_depthBuffer;
    Ref<Devices::TextureInstance> m_texture;
    Devices::AVirtualDevice* m_device = nullptr;
};

/// The overlay's picture of a distant light's depths: each depth d as the colour 0xAARRGGBB with alpha 255 and blue
/// (1 - d) x 255.99, truncated.
std::vector<uint32_t> MakeDepthDisplayTexture(std::span<const float> depths);

}  // namespace Brivant::Graphics
