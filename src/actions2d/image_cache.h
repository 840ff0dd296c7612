#pragma once

#include <zarvo/image.h>

#include <optional>

#include "actions2d/drawing_device.h"
#include "engine/device_interface.h"

namespace Brivant::Graphics {

/// A texture with the image's bytes as they are, four to a texel. Null when the rows are too short for that, or when
/// the device refuses.
Engine::GIAutoPtrT<Engine::BGTexture> CreateImageTexture(Engine::BGDeviceInterface& device, const ZT_Image_Data& image);

/// The texels of a target as the CPU reads them: rows `rowPitch` bytes apart, four bytes a texel.
struct MappedTargetPixels {
    const void* rows = nullptr;
    uint32_t rowPitch = 0;
    IntSize size;
    bool blueFirst = false;  ///< In the host's byte order already; otherwise red first.
};

/// Fills `image` (format RGB32) with the texels from `corner` on, opaque and in the host's byte order. What lies
/// outside the target is left as it is.
void CopyTargetPixels(const MappedTargetPixels& target, IntPoint corner, ZT_Image_Data& image);

/// The GPU copy of a host image. The image owns it, and deletes it when its pixels change.
class HQImageDataCache_2D final : public ZT_Cached_Data {
public:
    /// The texture of a cacheable image; with `create`, one is made when the image has none yet. Null otherwise.
    static Engine::BGTexture* Acquire(DrawingDevice& device, const ZT_Shared_Image& image, bool create);
    /// Makes `texture`, which someone else shares with the host, the image's, and marks the image cacheable. Such a
    /// cache is in no registry, so the image may outlive every driver: deleting it later touches nothing of theirs.
    static void AttachShared(ZT_Image_Data& image, Engine::GIAutoPtrT<Engine::BGTexture> texture);
    /// Opens on `device` the texture that the NT `handle` shares, and attaches it as `AttachShared` does; the opened
    /// texture has no description. False, with the image as it was, for a null handle and one that does not open.
    static bool AttachHandle(Engine::BGDeviceInterface& device, ZT_Image_Data& image, void* handle);
    /// The texture of cached data that is such a cache; null for any other.
    static Engine::BGTexture* TextureOf(const ZT_Cached_Data& data);
    /// Lets go of every listed copy made on `device`, once no renderer draws there any more: such a copy would only
    /// be made again, and until then it keeps the whole device alive.
    static void DropCopiesOn(GuardedImageRegistry registry, const Engine::BGDeviceInterface& device);

    ~HQImageDataCache_2D() override;

private:
    HQImageDataCache_2D(std::optional<GuardedImageRegistry> registry, ZT_Image_Data& image,
                        Engine::GIAutoPtrT<Engine::BGTexture> texture);

    /// None for a shared texture. Otherwise it outlives the cache: it invalidates every image that it lists first.
    std::optional<GuardedImageRegistry> m_registry;
    ZT_Image_Data& m_image;
    Engine::GIAutoPtrT<Engine::BGTexture> m_texture;
};

}  // namespace Brivant::Graphics
