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
