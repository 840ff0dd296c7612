// Host images whose texture the application shares with the driver.
#include <gtest/gtest.h>

#include "actions2d/image_cache.h"
#include "batches/engine_path_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ImageHandles = EnginePathTest;

TEST_P(ImageHandles, AHandleThatDoesNotOpenLeavesTheImageAsItWas) {
    ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32);
    EXPECT_FALSE(Driver().attach_image_handle(image, nullptr));
    // No NT handle of this value exists in the process.
    EXPECT_FALSE(Driver().attach_image_handle(image, reinterpret_cast<void*>(uintptr_t{0x7FF0})));
    EXPECT_EQ(image->cached_data(), nullptr);
    EXPECT_FALSE(image->has(ZT_Image_Flag::Cacheable));
}

TEST_P(ImageHandles, ASharedTextureIsTheImagesOwnInNoRegistryAndOutlivesTheDriver) {
    VX_Global& global = VX_Driver::Global();
    ASSERT_TRUE(global.Renderers().IsStarted());
    ZT_Shared_Image pixels(4, 4, ZT_Raster_Format::RGB32);
    Engine::GIAutoPtrT<Engine::BGTexture> texture = CreateImageTexture(global.Renderers().Device(), *pixels);
    ASSERT_NE(texture, nullptr);
    const Engine::BGTexture* shared = texture.Get();

    ZT_Shared_Image image(1, 1, ZT_Raster_Format::RGB32);
    HQImageDataCache_2D::AttachShared(*image, std::move(texture));
    EXPECT_TRUE(image->has(ZT_Image_Flag::Cacheable));
    EXPECT_FALSE(global.caches.Holds(image));
    // The HQ path draws from it as it stands, without making a texture of the image's pixels.
    EXPECT_EQ(HQImageDataCache_2D::Acquire(Driver(), image, true), shared);

    // Kept by the host past the last driver, it goes later without touching what went with the driver.
    DestroyDriver();
    image = {};
}

INSTANTIATE_ON_EVERY_SETUP(ImageHandles);

}  // namespace
}  // namespace Brivant::Graphics::Testing
