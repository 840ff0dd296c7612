// Host images whose texture the application shares with the driver, and the registry of the images whose texture
// the driver made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>

#include "actions2d/image_cache.h"
#include "batches/engine_path_fixture.h"
#include "engine/fake_device.h"

namespace Brivant::Graphics::Testing {
namespace {

using ImageHandles = EnginePathTest;

/// An image of `width` x `height` pixels, each `pixel`.
ZT_Shared_Image Filled(int width, int height, ZT_RGB32 pixel) {
    ZT_Shared_Image image(width, height, ZT_Raster_Format::RGB32);
    for (int y = 0; y < height; ++y) {
        const std::span<uint8_t> row = image->writable_row(y);
        for (size_t x = 0; x + sizeof pixel <= row.size(); x += sizeof pixel)
            std::memcpy(row.data() + x, &pixel, sizeof pixel);
    }
    return image;
}

TEST_P(ImageHandles, AHandleThatDoesNotOpenLeavesTheImageAsItWas) {
    ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32);
    EXPECT_FALSE(Driver().attach_image_handle(image, nullptr));
    // No NT handle of this value exists in the process.
    EXPECT_FALSE(Driver().attach_image_handle(image, reinterpret_cast<void*>(uintptr_t{0x7FF0})));
    EXPECT_EQ(image->cached_data(), nullptr);
    EXPECT_FALSE(image->has(ZT_Image_Flag::Cacheable));
}

// The handle opens on a device layer whose open answers a texture without a description, as the APIs' opens do.
TEST(ImageHandleOpen, TheOpenedTextureBecomesTheImagesInNoRegistry) {
    FakeDevice device;
    ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32);
    void* const handle = reinterpret_cast<void*>(uintptr_t{0x7FF0});
    EXPECT_FALSE(HQImageDataCache_2D::AttachHandle(device, *image, handle)) << "nothing to open";
    EXPECT_EQ(image->cached_data(), nullptr);

    device.sharedTexture = MakeRef<GITexture>();
    EXPECT_FALSE(HQImageDataCache_2D::AttachHandle(device, *image, nullptr));
    ASSERT_TRUE(HQImageDataCache_2D::AttachHandle(device, *image, handle));
    EXPECT_TRUE(image->has(ZT_Image_Flag::Cacheable));
    ASSERT_NE(image->cached_data(), nullptr);
    const BGTexture* texture = HQImageDataCache_2D::TextureOf(*image->cached_data());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Backend(), device.sharedTexture.Get());
    EXPECT_EQ(texture->Device(), &device);
    // So the image's draws exchange red and blue: the opened texels are red first.
    EXPECT_EQ(texture->Desc(), nullptr);
    image = {};
    EXPECT_EQ(device.destroyed, 1);
}

// Drawn through the 2D pipeline, an image shows the texture that it was handed, not its own pixels. The texture has
// no description, as an opened one: its texels are taken in the byte order of the host's images whatever the device's.
TEST_P(ImageHandles, AnImageDrawsFromTheTextureThatItWasHanded) {
    VX_Global& global = VX_Driver::Global();
    ASSERT_TRUE(global.Renderers().IsStarted());
    Engine::BGDeviceInterface& device = global.Renderers().Device();
    const Engine::GIAutoPtrT<Engine::BGTexture> made = CreateImageTexture(device, *Filled(4, 4, Rgb(kRed)));
    ASSERT_NE(made, nullptr);
    ZT_Shared_Image image = Filled(4, 4, Rgb(kGreen));
    HQImageDataCache_2D::AttachShared(*image, Engine::MakeRef<Engine::BGTexture>(&device, nullptr, made->Backend()));

    // The 2D pipeline draws for the driver while the host's Quib mode and its draw-order flag are on.
    const bool ordered = true;
    Driver().ExchangeDrawOrderFlag(&ordered);
    Begin();
    Driver().hostState.quibMode = true;
    Driver().draw(ZT_Actions::ImageDCI, ZT_Rendition(Driver()), ZT_DCI_Point{10, 20, 0}, image);
    const Picture picture = EndAndRead();
    Driver().ExchangeDrawOrderFlag(nullptr);
    EXPECT_EQ(picture.Count(kRed), 16);
    EXPECT_EQ(picture.Count(kWhite), picture.Width() * picture.Height() - 16);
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

// The drivers of a process may run on several threads, and the host deletes its images on any of them: an image's
// texture is listed and unlisted only while no other thread holds the caches' mutex.
TEST_P(ImageHandles, AnImagesTextureIsListedAndUnlistedUnderTheCachesMutex) {
    VX_GlobalCaches& caches = VX_Driver::Global().caches;
    ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32);
    image->set_flag(ZT_Image_Flag::Cacheable);
    for (const bool listing : {true, false}) {
        SCOPED_TRACE(listing ? "listing" : "unlisting");
        std::atomic<bool> held = false;
        std::atomic<bool> released = false;
        std::thread holder([&] {
            const std::lock_guard lock(caches.mutex);
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            released = true;
        });
        while (!held)
            std::this_thread::yield();
        if (listing)
            EXPECT_NE(HQImageDataCache_2D::Acquire(Driver(), image, true), nullptr);
        else
            image->invalidate_cached_data();
        // Set while the other thread still held the mutex.
        EXPECT_TRUE(released);
        holder.join();
        EXPECT_EQ(caches.Holds(image), listing);
    }
}

INSTANTIATE_ON_EVERY_SETUP(ImageHandles);

}  // namespace
}  // namespace Brivant::Graphics::Testing
