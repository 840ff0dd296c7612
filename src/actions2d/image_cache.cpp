/*
 * Keeps a GPU copy of a host image in the image's own cached data, and copies mapped target texels
 * back into host images. `Acquire` looks at that data first and uploads the pixels only when asked
 * to create and when no cache usable on the current device is there. A cache it makes enters the
 * image in the registry on construction and removes it on destruction, which is how `DropCopiesOn`
 * finds a device's copies. Shared textures are attached the same way, but without a registry.
 */
#include "actions2d/image_cache.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

#include "base/coordinates.h"
#include "engine/resources.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {
namespace {

/// Only its address matters.
char g_typeTag;

}  // namespace

void CopyTargetPixels(const MappedTargetPixels& target, IntPoint corner, ZT_Image_Data& image) {
    // The image's box clipped to the target, with sums in double so that a far corner saturates. A
    // 10 x 10 image at corner (-3, 5) of an 8 x 8 target gives columns 0 to 6 and rows 5 to 7,
    // written to image columns 3 to 9 and rows 0 to 2. Without overlap the loops do not run.
    const PixelBox inside{std::max(corner.x, 0), std::max(corner.y, 0),
                          std::min(SaturateToInt(double(corner.x) + image.width()), target.size.width),
                          std::min(SaturateToInt(double(corner.y) + image.height()), target.size.height)};
    for (int32_t y = inside.top; y < inside.bottom; ++y) {
        const auto* from =
            reinterpret_cast<const ZT_RGB32*>(static_cast<const std::byte*>(target.rows) + size_t{target.rowPitch} * y);
        auto* to = reinterpret_cast<ZT_RGB32*>(image.writable_row(y - corner.y).data());
        for (int32_t x = inside.left; x < inside.right; ++x) {
            const ZT_RGB32 pixel = from[x];
            to[x - corner.x] = target.blueFirst ? pixel.opaque() : ZT_RGB32{pixel.r, pixel.g, pixel.b};
        }
    }
}

Engine::GIAutoPtrT<Engine::BGTexture> CreateImageTexture(Engine::BGDeviceInterface& device,
                                                         const ZT_Image_Data& image) {
    const auto width = static_cast<uint32_t>(image.width());
    const auto height = static_cast<uint32_t>(image.height());
    const auto rowPitch = static_cast<uint32_t>(image.row_bytes());
    // The product is taken in 64 bits, since four times a huge width could wrap and pass the test.
    if (!image.pixels() || rowPitch < uint64_t{width} * sizeof(ZT_RGB32))
        return nullptr;

    const Engine::BGTextureDesc desc({.format = Engine::BGPixelFormat::R8G8B8A8Unorm,
                                      .width = width,
                                      .height = height,
                                      .depth = 1,
                                      .rowPitch = rowPitch,
                                      .slicePitch = rowPitch * height});
    const void* const pixels[] = {image.pixels()};
    Engine::GIAutoPtrT<Engine::BGTexture> texture;
    device.CreateTexture(&desc, texture, nullptr, nullptr, pixels);
    return texture;
}

Engine::BGTexture* HQImageDataCache_2D::Acquire(DrawingDevice& device, const ZT_Shared_Image& image, bool create) {
    if (!image || !image->has(ZT_Image_Flag::Cacheable))
        return nullptr;

    const ZT_Cached_Data* data = image->cached_data();
    // The tag's address identifies the type, so the cast below is reached only for a cache of this
    // class.
    const bool cached = data && data->type_tag() == &g_typeTag;
    Engine::BGTexture* texture = cached ? static_cast<const HQImageDataCache_2D*>(data)->m_texture.Get() : nullptr;
    if (!create)
        return texture;

    // An image can outlive the device that its texture was made on.
    Engine::BGDeviceInterface& renderersDevice = device.Renderers().Device();
    // A cache with a null texture counts as an answer: a failed upload is not tried again until
    // the image's cached data is invalidated.
    if (cached && (!texture || texture->Device() == &renderersDevice))
        return texture;

    // The old cache goes first: it takes the image out of the registry.
    image->invalidate_cached_data();
    // The registry holds each image once, so an old cache destroyed after this constructor ran
    // would erase the new entry.
    std::unique_ptr<HQImageDataCache_2D> cache(
        new HQImageDataCache_2D(device.CachedImages(), *image, CreateImageTexture(renderersDevice, *image)));
    texture = cache->m_texture;
    image->set_cached_data(std::move(cache));
    return texture;
}

Engine::BGTexture* HQImageDataCache_2D::TextureOf(const ZT_Cached_Data& data) {
    return data.type_tag() == &g_typeTag ? static_cast<const HQImageDataCache_2D&>(data).m_texture.Get() : nullptr;
}

void HQImageDataCache_2D::DropCopiesOn(GuardedImageRegistry registry, const Engine::BGDeviceInterface& device) {
    // Held through the invalidations below, whose cache destructors lock the same mutex again on
    // this thread; it has to be recursive.
    const std::lock_guard lock(registry.mutex);
    std::vector<ZT_Image_Data*> onDevice;
    for (ZT_Image_Data* image : registry.images) {
        const Engine::BGTexture* texture = image->cached_data() ? TextureOf(*image->cached_data()) : nullptr;
        if (texture && texture->Device() == &device)
            onDevice.push_back(image);
    }
    // Each invalidation takes its image off the list, so the list is not walked while it changes.
    for (ZT_Image_Data* image : onDevice)
        image->invalidate_cached_data();
}

void HQImageDataCache_2D::AttachShared(ZT_Image_Data& image, Engine::GIAutoPtrT<Engine::BGTexture> texture) {
    image.set_cached_data(
        std::unique_ptr<HQImageDataCache_2D>(new HQImageDataCache_2D(std::nullopt, image, std::move(texture))));
    // `Acquire` returns null for an image without this flag, whatever is attached.
    image.set_flag(ZT_Image_Flag::Cacheable);
}

bool HQImageDataCache_2D::AttachHandle(Engine::BGDeviceInterface& device, ZT_Image_Data& image, void* handle) {
    Engine::GIAutoPtrT<Engine::GITexture> opened;
    if (!handle || !device.OpenSharedTexture(nullptr, handle, /*isResource=*/false, opened) || !opened)
        return false;
    AttachShared(image, Engine::MakeRef<Engine::BGTexture>(&device, nullptr, opened.Get()));
    return true;
}

HQImageDataCache_2D::HQImageDataCache_2D(std::optional<GuardedImageRegistry> registry, ZT_Image_Data& image,
                                         Engine::GIAutoPtrT<Engine::BGTexture> texture)
    : ZT_Cached_Data(&g_typeTag), m_registry(registry), m_image(image), m_texture(std::move(texture)) {
    if (m_registry) {
        const std::lock_guard lock(m_registry->mutex);
        m_registry->images.insert(&m_image);
    }
}

HQImageDataCache_2D::~HQImageDataCache_2D() {
    // The entry goes before the texture reference, which is released as a member after this body.
    if (m_registry) {
        const std::lock_guard lock(m_registry->mutex);
        m_registry->images.erase(&m_image);
    }
}

}  // namespace Brivant::Graphics
