// What the solid effect makes of coloured strips: their vertex alpha, the draw context's alpha test and its clipping
// planes.
#include <gmock/gmock.h>

#include <qrn/draw_context.h>
#include <zarvo/rendition.h>
#include <zarvo/texture.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "batches/batch_key.h"
#include "batches/buffer_set.h"
#include "batches/engine_path_fixture.h"
#include "batches/triangle_batch.h"
#include "device3d/host_interface_3d.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Blue;
using Host::Green;
using Host::Red;
using QRN::Objects::MakeRef;

/// A red strip over host x 10 to 110 and y 10 to 30, read at its centre, with blending on.
class SolidStrips : public EnginePathTest {
protected:
    /// Draws the strip in red of `alpha` and reads the picture.
    Picture DrawStrip(uint8_t alpha) {
        VX_Driver::Global().device.renderState.blend = true;
        const ZT_Point strip[] = {{10, 9, 0}, {10, 29, 0}, {110, 9, 0}, {110, 29, 0}};
        const ZT_RGB32 color = Rgb(kRed).with_alpha(alpha);
        EnqueueColorPolytriangle(Driver(), 4, strip, &color, false, 0);
        Picture picture = EndAndRead();
        VX_Driver::Global().device.renderState.blend = false;
        return picture;
    }
    static uint32_t At(const Picture& picture, int x, int y) { return picture.At(x, kHeight - 1 - y); }
    static ::testing::AssertionResult Near(uint32_t pixel, int r, int g, int b) {
        if (std::abs(Red(pixel) - r) <= 1 && std::abs(Green(pixel) - g) <= 1 && std::abs(Blue(pixel) - b) <= 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::hex << pixel;
    }
    void SetAlphaTest(bool on, int32_t comparison, float reference) {
        ZT_Device_Data& device = Driver();
        (*Options::AlphaTest.In(device.current_options()))(&device, on, comparison, reference);
    }
    /// Gives the driver's draw context `planes`, the first `enabled` of them switched on.
    void PostPlanes(const std::vector<std::array<float, 4>>& planes, uint16_t enabled) {
        auto set = MakeRef<QRN::Objects::APlaneSetBase>();
        set->planes = planes;
        set->enabledMask = enabled;
        Driver().DrawContext().PostClippingPlanes(set);
    }
};
INSTANTIATE_ON_EVERY_SETUP(SolidStrips);

TEST_P(SolidStrips, BlendByTheVertexAlpha) {
    Begin();
    const Picture picture = DrawStrip(64);
    KeepPicture(picture, "alpha");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // 64 / 255 = 0.25098 of red over white: 255 x 0.74902 = 191.0.
    EXPECT_TRUE(Near(At(picture, 60, 20), 255, 191, 191));
    EXPECT_EQ(At(picture, 60, 40), kWhite);
}

TEST_P(SolidStrips, KeepOnlyWhatPassesTheDrawContextsAlphaTest) {
    // Comparison 5 passes an alpha above the reference.
    struct Case {
        bool on;
        uint8_t alpha;
        std::array<int, 3> expected;
    };
    for (const Case& c :
         {Case{true, 128, {255, 255, 255}}, Case{true, 200, {255, 55, 55}}, Case{false, 128, {255, 127, 127}}}) {
        SCOPED_TRACE(testing::Message() << c.on << " " << int{c.alpha});
        Begin();
        SetAlphaTest(c.on, 5, 0.6f);
        const Picture picture = DrawStrip(c.alpha);
        EXPECT_TRUE(Near(At(picture, 60, 20), c.expected[0], c.expected[1], c.expected[2]));
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

TEST_P(SolidStrips, CutTheStripAtEachEnabledClippingPlane) {
    // Keeps x <= 60. The first four planes of the second set keep everything, so that the fifth distance decides.
    const std::array<float, 4> cut = {-1, 0, 0, 60};
    const std::array<float, 4> all = {0, 0, 0, 1};
    struct Case {
        std::vector<std::array<float, 4>> planes;
        uint16_t enabled;
        bool cuts;
    };
    for (const Case& c : {Case{{cut}, 0x1, true}, Case{{all, all, all, all, cut}, 0x1F, true},
                          Case{{all, all, all, all, cut}, 0xF, false}}) {
        SCOPED_TRACE(testing::Message() << c.planes.size() << " " << c.enabled);
        Begin();
        PostPlanes(c.planes, c.enabled);
        const Picture picture = DrawStrip(255);
        KeepPicture(picture, std::to_string(c.planes.size()) + "-" + std::to_string(c.enabled));
        EXPECT_EQ(At(picture, 58, 20), kRed);
        EXPECT_EQ(At(picture, 62, 20), c.cuts ? kWhite : kRed);
        EXPECT_EQ(At(picture, 100, 20), c.cuts ? kWhite : kRed);
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

/// The same strip through the textured solid material, sampling a current texture of two texels, white then blue,
/// with every vertex tinted green.
class TexturedStrips : public EnginePathTest {
protected:
    static ZT_Shared_Image TwoTexels() {
        ZT_Shared_Image image(2, 1, ZT_Raster_Format::RGB32);
        const std::span<uint8_t> row = image->writable_row(0);
        const uint8_t texels[] = {255, 255, 255, 255, 255, 0, 0, 255};  // b, g, r, a: white, then blue
        std::ranges::copy(texels, row.begin());
        return image;
    }
    /// Draws the strip with `texture` current and reads the picture; `key` is its one batch's key.
    Picture DrawStrip(const ZT_Texture& texture, BatchKey& key) {
        ZT_Rendition rendition;
        rendition.set_surface(ZT_Surface({.kind = ZT_Surface_Kind::Standard, .texture = texture}));
        Begin();
        EXPECT_TRUE(Driver().BindHostTexture(rendition));
        const ZT_DCI_Point strip[] = {{10, 9, 0}, {10, 29, 0}, {110, 9, 0}, {110, 29, 0}};
        const float uvw[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
        const ZT_RGB32 tint = Rgb(kGreen);
        EnqueuePolytriangle(Driver(), 4, strip, uvw, &tint);
        const auto& batches = Driver().BufferSets().Batches();
        key = batches.size() == 1 ? batches.begin()->first : 0;
        return EndAndRead();
    }
    static uint32_t At(const Picture& picture, int x, int y) { return picture.At(x, kHeight - 1 - y); }
};
INSTANTIATE_ON_EVERY_SETUP(TexturedStrips);

TEST_P(TexturedStrips, SampleTheCurrentTextureByDecalOrModulationWithTheFlagsOfTheirMaterial) {
    // Decal shows the texels as they are; modulated, white takes the tint and blue under green gives black.
    struct Case {
        bool decal;
        uint32_t left, right;
    };
    for (const Case& c : {Case{true, kWhite, kBlue}, Case{false, kGreen, kBlack}}) {
        SCOPED_TRACE(c.decal ? "decal" : "modulated");
        ZT_Simple_Image_Texture texture(TwoTexels());
        texture->decal = c.decal;
        BatchKey key = 0;
        const Picture picture = DrawStrip(texture, key);
        KeepPicture(picture, c.decal ? "decal" : "modulated");
        // Kind 23, opaque triangles, with the flags that its material found: the position, the colour and the
        // texture's coordinates in the second set, and nothing else.
        const VX_Material* material = Driver().Material(MaterialKind::kVertexColorTexture);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->VertexFlags(), 0x20081u);
        EXPECT_EQ(key, 0x0017000040020081u);
        // u runs from 0 at x = 10 to 1 at x = 110: the first texel covers the left half, the second the right.
        EXPECT_EQ(At(picture, 35, 20), c.left);
        EXPECT_EQ(At(picture, 85, 20), c.right);
        EXPECT_EQ(At(picture, 60, 40), kWhite);
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
