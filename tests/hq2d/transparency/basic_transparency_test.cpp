// Basic primitives within a transparency section, where the higher levels send their aliased gradient polylines.
#include <gtest/gtest.h>

#include "hq2d/basic_builders.h"
#include "hq2d/renderer.h"
#include "support/transparency_sections.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;

// Draws an opaque gradient line, a half-transparent strip and a textured triangle through the
// basic builders within one transparency section, then checks single pixels of the picture that
// ending the section returns.
class BasicTransparencyTest : public ::testing::TestWithParam<Api> {};
INSTANTIATE_ON_EVERY_API(BasicTransparencyTest);

TEST_P(BasicTransparencyTest, EveryProgramDrawsWhatDoesNotCountAsOpaque) {
    HQScene scene(GetParam(), 48, 32);
    TransparencySections sections(scene);
    sections.Begin(RenderMode(RenderMode::kNoAntiAliasing));

    const ZT_Point line[] = {{0, 5}, {10, 5}, {20, 5}, {30, 5}, {40, 5}};
    const std::vector reds(5, ZT_RGB32::from_argb(0xFFFF0000));
    HQBasicGouraudPolyline(scene, {}, 5, line, reds.data(), scene.NextDepth());

    const ZT_Point overTheLine[] = {{10, 0}, {10, 12}, {20, 0}, {20, 12}};
    const ZT_RGB32 halfBlue = ZT_RGB32::from_argb(0x800000FF);
    // The strip spans x 10 to 20 and y 0 to 12 and takes its depth after the line, so it must
    // blend over the line where they cross.
    HQBasicColorizedPolytriangle(scene, {}, 4, overTheLine, &halfBlue, true, scene.NextDepth());

    const uint32_t halfGreen = 0x8000FF00;
    HQImageSize size;
    HQRenderer& renderer = *scene.Renderers().Find(HQFamily::BasicPrim);
    // With a single texel, the whole triangle gets one colour whatever its uvs.
    ASSERT_TRUE(renderer.UploadImage(&halfGreen, 1, 1, sizeof halfGreen, size, nullptr, scene.Table()));
    const ZT_Point triangle[] = {{0, 16}, {12, 16}, {0, 28}};
    const ZT_Parameter uvs[] = {{0, 0}, {1, 0}, {0, 1}};
    const ZT_RGB32 white = ZT_RGB32::from_argb(0xFFFFFFFF);
    const HQTexturedProps props{.alphaEnabled = true};
    HQBasicTexturedPolytriangle(scene, {}, 3, triangle, &white, uvs, scene.NextDepth(), &props);

    const Picture picture = sections.End();
    EXPECT_EQ(picture.AtDevice(35, 5), 0xFFFF0000u);
    // Alpha 128 of 255 keeps 127 of the red and adds 128 of blue, hence 7F0080, give or take
    // rounding.
    EXPECT_LE(Host::ColorDistance(picture.AtDevice(15, 5), 0xFF7F0080), 1);
    EXPECT_LE(Host::ColorDistance(picture.AtDevice(15, 9), 0xFF7F7FFF), 1);
    // This pixel lies inside the triangle, over white.
    EXPECT_LE(Host::ColorDistance(picture.AtDevice(3, 19), 0xFF7FFF7F), 1);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
