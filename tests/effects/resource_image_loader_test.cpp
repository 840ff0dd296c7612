// The images come from resources of this test program, written as small PNG files of known pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <thread>
#include <vector>

#include "base/module_instance.h"
#include "effects/resource_image_loader.h"

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAreArray;

// Checks the decoding of image resources to raw pixel rows, and what the loader returns when it
// cannot deliver them. The fixture names the test program as the module that holds the resources
// and clears that setting afterwards. Loading needs COM on the calling thread, so each test
// initialises it there before it expects an image.
class ResourceImages : public ::testing::Test {
protected:
    ResourceImages() { SetModuleInstance(GetModuleHandleW(nullptr)); }
    ~ResourceImages() override { SetModuleInstance(nullptr); }

    static std::vector<uint8_t> Pixels(const VX_ResourceImage& image) {
        return {image.pixels.get(), image.pixels.get() + image.size};
    }
};

TEST_F(ResourceImages, DecodeInTheOrderBlueGreenRedWithRowsPaddedToFourBytes) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    VX_ResourceImageLoader loader;

    const std::unique_ptr<VX_ResourceImage> rgb = loader.Load(L"testrgb");
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->width, 3u);
    EXPECT_EQ(rgb->height, 2u);
    EXPECT_EQ(rgb->bytesPerPixel, 3u);
    EXPECT_EQ(rgb->rowPitch, 12u);  // 9 bytes, rounded up.
    EXPECT_EQ(rgb->size, 24u);
    // Two rows of 12 bytes, each three pixels and three padding bytes. The first row is red,
    // green, blue; the last pixel, 30, 20, 10, has red 10, green 20 and blue 30.
    const uint8_t rows[] = {0,   0,   255, 0, 255, 0, 255, 0,  0,  0, 0, 0,  //
                            255, 255, 255, 0, 0,   0, 30,  20, 10, 0, 0, 0};
    std::vector<uint8_t> pixels = Pixels(*rgb);
    for (const size_t padding : {9, 10, 11, 21, 22, 23})  // Whatever the decoder leaves there.
        pixels[padding] = 0;
    EXPECT_THAT(pixels, ElementsAreArray(rows));

    // The same loader, a second image.
    const std::unique_ptr<VX_ResourceImage> rgba = loader.Load(L"TESTRGBA");
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->bytesPerPixel, 4u);
    EXPECT_EQ(rgba->rowPitch, 8u);
    // The alpha is not multiplied in: the first pixel keeps its full red of 255 at alpha 128.
    const uint8_t bgra[] = {0, 0, 255, 128, 3, 2, 1, 4};
    EXPECT_THAT(Pixels(*rgba), ElementsAreArray(bgra));

    // Another format: the size, and no pixels.
    const std::unique_ptr<VX_ResourceImage> palette = loader.Load(L"TestPalette");
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->width, 2u);
    EXPECT_EQ(palette->bytesPerPixel, 0u);
    EXPECT_EQ(palette->size, 0u);
    EXPECT_FALSE(palette->pixels);

    // A missing resource gives null, unlike the unsupported format above, which still gives an
    // image with its size.
    EXPECT_FALSE(loader.Load(L"nosuchimage"));
    CoUninitialize();
}

TEST_F(ResourceImages, WithoutComThereIsNoImageAndTheNextCallTriesAgain) {
    // COM is initialised per thread, so a new thread starts without it whatever the main thread
    // has done.
    std::thread([] {
        VX_ResourceImageLoader loader;
        EXPECT_FALSE(loader.Load(L"testrgb"));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        const std::unique_ptr<VX_ResourceImage> image = loader.Load(L"testrgb");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 3u);
        CoUninitialize();
    }).join();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
