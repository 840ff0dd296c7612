// The resampler and the block compressor, byte for byte.
#include <gmock/gmock.h>

#include <array>
#include <cstddef>
#include <vector>

#include "device3d/texel_codec.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

std::vector<uint8_t> Bytes(std::span<const std::byte> bytes) {
    std::vector<uint8_t> out;
    for (std::byte b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

std::array<std::byte, kBC2BlockBytes> CompressOne(const std::array<Texel, 16>& texels) {
    std::array<std::byte, kBC2BlockBytes> block{};
    CompressBlocksBC2(block, 4, 4, texels, 4);
    return block;
}

TEST(TexelCodec, UniformBlockHasEqualEndpointsAndZeroIndices) {
    // Opaque (b, g, r) = (255, 128, 64): each channel keeps its top bits, blue 255 >> 3 = 31.
    std::array<Texel, 16> texels;
    texels.fill({255, 128, 64, 255});
    EXPECT_THAT(Bytes(CompressOne(texels)), ElementsAre(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //
                                                        0x1F, 0x44, 0x1F, 0x44, 0, 0, 0, 0));
}

TEST(TexelCodec, IndicesFollowThePositionBetweenTheEndpoints) {
    // Opaque blues packing to 0, 31, 9 (30 % of the way) and 22 (70 %): indices 0, 1, 2 and 3. The rest sit on 0.
    std::array<Texel, 16> texels;
    texels.fill({0, 0, 0, 255});
    texels[1] = {255, 0, 0, 255};
    texels[2] = {72, 0, 0, 255};
    texels[3] = {176, 0, 0, 255};
    const auto block = CompressOne(texels);
    EXPECT_EQ(static_cast<uint8_t>(block[8]) | static_cast<uint8_t>(block[9]) << 8, 0);
    EXPECT_EQ(static_cast<uint8_t>(block[10]) | static_cast<uint8_t>(block[11]) << 8, 31);
    // Texels 0 to 3 in the first index byte, two bits each from the lowest: 0, 1, 2, 3.
    EXPECT_EQ(static_cast<uint8_t>(block[12]), 0b11'10'01'00);
    EXPECT_THAT(Bytes(std::span(block).subspan(13)), ElementsAre(0, 0, 0));
}

/// The colour that index `index` of `block` gives back, as the format defines its palette: the two colours with their
/// channels widened to 8 bits, and the points a third and two thirds of the way from colour 0 to colour 1.
std::array<double, 3> Decoded(const std::array<std::byte, kBC2BlockBytes>& block, uint32_t index) {
    const auto endpoint = [&](size_t at) {
        const uint32_t packed = static_cast<uint32_t>(block[at]) | static_cast<uint32_t>(block[at + 1]) << 8;
        return std::array<double, 3>{(packed >> 11) * 255.0 / 31, ((packed >> 5) & 0x3F) * 255.0 / 63,
                                     (packed & 0x1F) * 255.0 / 31};
    };
    const std::array<double, 3> c0 = endpoint(8);
    const std::array<double, 3> c1 = endpoint(10);
    constexpr double kShareOfColor1[] = {0, 1, 1.0 / 3, 2.0 / 3};
    std::array<double, 3> rgb{};
    for (size_t c = 0; c < 3; ++c)
        rgb[c] = c0[c] + (c1[c] - c0[c]) * kShareOfColor1[index];
    return rgb;
}

TEST(TexelCodec, EachTexelTakesThePaletteEntryNearestItsColour) {
    // Red 96 or 104, green 0 or 255, in four quarters: the ends are (96, 0) and (104, 255), which come back as reds
    // 98.7 and 106.9, and the red step, which alone orders the packed values, is small beside the green one. Green 255
    // at red 96 lies nearly on colour 1 and green 0 at red 104 nearly on colour 0: each texel comes back with its own
    // green, its red within 11. Placed by its packed value, red 104 took two thirds of the way to green 255 (170).
    std::array<Texel, 16> texels;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            texels[4 * y + x] = {0, uint8_t(y < 2 ? 0 : 255), uint8_t(x < 2 ? 96 : 104), 255};
    const auto block = CompressOne(texels);
    const uint32_t indices = static_cast<uint32_t>(block[12]) | static_cast<uint32_t>(block[13]) << 8 |
                             static_cast<uint32_t>(block[14]) << 16 | static_cast<uint32_t>(block[15]) << 24;
    for (uint32_t at = 0; at < 16; ++at) {
        const std::array<double, 3> rgb = Decoded(block, (indices >> (2 * at)) & 3);
        const Texel& t = texels[at];
        EXPECT_NEAR(rgb[0], t.r, 11) << "red of texel " << at;
        EXPECT_NEAR(rgb[1], t.g, 1) << "green of texel " << at;
        EXPECT_NEAR(rgb[2], t.b, 1) << "blue of texel " << at;
    }
}

TEST(TexelCodec, TranslucentTexelsKeepTheirColourBesideTheirAlpha) {
    // Colours are not multiplied by alpha: a block of half-transparent red and one of transparent red both pack to
    // red 0xF800, with their alpha nibbles 8 and 0 apart. A transparent texel among opaque ones of another colour
    // keeps its own colour too, so the block still spans the two.
    struct Case {
        uint8_t alpha;
        uint8_t firstAlphaByte;  ///< Texels 0 and 1.
    };
    for (const Case c : {Case{128, 0x88}, Case{0, 0x00}}) {
        std::array<Texel, 16> texels;
        texels.fill({0, 0, 255, c.alpha});
        const auto block = CompressOne(texels);
        EXPECT_EQ(static_cast<uint8_t>(block[0]), c.firstAlphaByte) << int(c.alpha);
        EXPECT_THAT(Bytes(std::span(block).subspan(8)), ElementsAre(0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0))
            << int(c.alpha);
    }
    std::array<Texel, 16> texels;
    texels.fill({0, 0, 0, 255});
    texels[5] = {255, 0, 0, 0};
    const auto block = CompressOne(texels);
    // Texel 5's nibble is the high half of byte 2; the others stay F.
    EXPECT_EQ(static_cast<uint8_t>(block[2]), 0x0F);
    // Opaque black is colour 0, the transparent blue (31) colour 1, and texel 5 takes index 1.
    EXPECT_EQ(static_cast<uint8_t>(block[8]) | static_cast<uint8_t>(block[9]) << 8, 0);
    EXPECT_EQ(static_cast<uint8_t>(block[10]) | static_cast<uint8_t>(block[11]) << 8, 31);
    EXPECT_EQ((static_cast<uint8_t>(block[13]) >> 2) & 3, 1);
    EXPECT_EQ(static_cast<uint8_t>(block[12]), 0);
}

TEST(TexelCodec, LongRowsCompressAsTheImageAlone) {
    // An 8 x 8 image inside rows of 40 texels gives the bytes of the same image in rows of 8.
    std::vector<Texel> wide(40 * 8, Texel{1, 2, 3, 4});
    std::vector<Texel> tight(8 * 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const Texel t{uint8_t(x * 30), uint8_t(y * 30), uint8_t(x * y * 3), uint8_t(255 - x * 16)};
            wide[y * 40 + x] = t;
            tight[y * 8 + x] = t;
        }
    std::vector<std::byte> fromWide(BC2ImageBytes(8, 8));
    std::vector<std::byte> fromTight(BC2ImageBytes(8, 8));
    CompressBlocksBC2(fromWide, 8, 8, wide, 40);
    CompressBlocksBC2(fromTight, 8, 8, tight, 8);
    EXPECT_EQ(fromWide, fromTight);
    // Neither is left as zeros: the four blocks were written.
    EXPECT_NE(fromTight, std::vector<std::byte>(fromTight.size()));
}

std::vector<uint8_t> Blues(const std::vector<Texel>& texels) {
    std::vector<uint8_t> out;
    for (const Texel& t : texels)
        out.push_back(t.b);
    return out;
}

TEST(TexelCodec, ResamplingReadsAtTexelCorners) {
    struct Case {
        std::vector<uint8_t> row;
        uint32_t width;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // u = 0, 4/3, 8/3: 0; 30 + (60 - 30) / 3; 60 + (90 - 60) x 2 / 3.
        {{0, 30, 60, 90}, 3, {0, 40, 80}},
        // u = 0, 0.5, 1, 1.5: the last two clamp to the right texel.
        {{10, 50}, 4, {10, 30, 50, 50}},
        // Halving takes every other texel.
        {{7, 9, 11, 13}, 2, {7, 11}},
    };
    for (const Case& c : cases) {
        std::vector<Texel> source;
        for (uint8_t v : c.row)
            source.push_back({v, 0, 0, 255});
        const auto result = ResampleBilinearRGBA(source, uint32_t(c.row.size()), 1, uint32_t(c.row.size()), c.width, 1);
        EXPECT_THAT(Blues(result), ElementsAreArray(c.expected)) << "from " << c.row.size() << " to " << c.width;
    }
}

TEST(TexelCodec, ResamplingBlendsRowsAndHonoursTheRowLength) {
    // A 2 x 2 image in rows of 3 texels (the third is junk) to 4 x 4: row 1 lies half-way between the source rows.
    const std::vector<Texel> source{{0, 0, 0, 0},   {100, 0, 0, 0}, {255, 255, 255, 255},
                                    {200, 0, 0, 0}, {40, 0, 0, 0},  {255, 255, 255, 255}};
    const auto result = ResampleBilinearRGBA(source, 2, 2, 3, 4, 4);
    ASSERT_EQ(result.size(), 16u);
    EXPECT_THAT(Blues({result.begin(), result.begin() + 4}), ElementsAre(0, 50, 100, 100));
    // Half-way: (0 + 200) / 2 = 100, (100 + 40) / 2 = 70; between them at u = 0.5: 85.
    EXPECT_THAT(Blues({result.begin() + 4, result.begin() + 8}), ElementsAre(100, 85, 70, 70));
    EXPECT_THAT(Blues({result.begin() + 12, result.end()}), ElementsAre(200, 120, 40, 40));
}

TEST(TexelCodec, HalvingAveragesEachTwoByTwoAndKeepsASideOfOne) {
    // 4 x 2: each half of the row pair gives one texel, the rounded mean of its four: blues (0 + 1 + 2 + 4) / 4 = 1.75
    // gives 2; greens (10 + 20 + 30 + 41) / 4 = 25.25 gives 25. The right half is opaque and alone in its alpha.
    const std::vector<Texel> wide{{0, 10, 0, 0}, {1, 20, 0, 0}, {100, 0, 0, 255}, {100, 0, 0, 255},
                                  {2, 30, 0, 0}, {4, 41, 0, 0}, {100, 0, 0, 255}, {102, 0, 0, 255}};
    EXPECT_THAT(HalveTexels(wide, 4, 2), ElementsAre(Texel{2, 25, 0, 0}, Texel{101, 0, 0, 255}));
    // 1 x 2: the one column counts twice, so the mean is that of the two rows: 1.5 rounds up to 2.
    const std::vector<Texel> column{{1, 0, 0, 0}, {2, 0, 0, 0}};
    EXPECT_THAT(HalveTexels(column, 1, 2), ElementsAre(Texel{2, 0, 0, 0}));
    // 3 x 1 halves to 1 x 1 from the first two columns, as each level below reads the one above.
    const std::vector<Texel> odd{{10, 0, 0, 0}, {20, 0, 0, 0}, {200, 0, 0, 0}};
    EXPECT_THAT(HalveTexels(odd, 3, 1), ElementsAre(Texel{15, 0, 0, 0}));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
