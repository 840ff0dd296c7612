/*
 * Checks the contents of pattern rows and the way rows are handed out by key. The PatternRows
 * tests need no device: they write gaps and dots into a plain array of 256 texels and compare the
 * pair of distances in single texels. The PatternTableTest cases create a scene for its device and
 * look only at the row numbers that the managers return. Those numbers count up from 0, so the
 * order of the calls matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "hq2d/line_type_manager.h"
#include "support/hq2d_scene.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using Row = std::array<PatternTexel, 256>;

TEST(PatternRows, AGapHoldsItsDistanceToBothEdges) {
    for (const auto write : {WriteLineGap, WriteHatchGap}) {
        Row row{};
        write({.start = 0, .end = 128, .length = 128, .before = 128, .after = 128}, row);
        for (int k = 0; k < 128; ++k)
            EXPECT_EQ(row[k], (PatternTexel{-(k + 1.f), -(128.f - k)})) << k;
        EXPECT_EQ(row[128], (PatternTexel{-129, -1e-6f})) << "a distance of 0 keeps its mark";
        EXPECT_EQ(row[129], PatternTexel{});
    }
}

TEST(PatternRows, ALineGapSparesTheDotBeforeItAndAHatchGapDoesNot) {
    // Neighbours of length 0 leave the distances positive, whereas the 128 on both sides in the
    // test above makes them negative. For texel k the hatch distances are k + 1 - start and end -
    // k: texel 10 gets 10.5 and 0.25.
    const PatternGap gap{.start = 0.5, .end = 10.25, .length = 9.75, .before = 0, .after = 0};
    Row line{};
    WriteDot(0.5, line);
    Row hatch = line;

    WriteLineGap(gap, line);
    EXPECT_EQ(line[0], (PatternTexel{0.5, 0.5}));
    EXPECT_EQ(line[1], (PatternTexel{1.5, 9.25}));
    EXPECT_EQ(line[10], (PatternTexel{0.75, 0.25}));

    WriteHatchGap(gap, hatch);
    EXPECT_EQ(hatch[0], (PatternTexel{0.5, 10.25}));
    EXPECT_EQ(hatch[10], (PatternTexel{10.5, 0.25}));
}

TEST(PatternRows, AHatchGapMeasuresAcrossAnAdjoiningGapAndStopsAtTheRowsEnd) {
    Row row{};
    WriteHatchGap({.start = 250, .end = 300, .length = 50, .before = -20, .after = 5}, row);
    EXPECT_EQ(row[249], PatternTexel{});
    EXPECT_EQ(row[250], (PatternTexel{21, -50}));
    EXPECT_EQ(row[255], (PatternTexel{26, -45}));
}

class PatternTableTest : public ::testing::TestWithParam<Api> {};
INSTANTIATE_ON_EVERY_API(PatternTableTest);

TEST_P(PatternTableTest, GivesEachKeyOneRowUntilItIsFull) {
    HQScene scene(GetParam(), 8, 8, HQLevel::Basic);
    HQ1DLineTypeManager table(scene.Device(), 256);
    const std::vector<double> dashed{1, -1};

    for (uint32_t key = 0; key < 256; ++key)
        ASSERT_EQ(table.FindOrAddPattern(1000 + key, dashed, 2), key);
    EXPECT_EQ(table.FindOrAddPattern(5, dashed, 2), LineTypeManager::kTableFull);
    // A known key is found even in a full table, and by the key alone: the different elements and
    // length change nothing.
    EXPECT_EQ(table.FindOrAddPattern(1003, std::vector<double>{7, -2}, 9), 3u);

    table.Clear();
    EXPECT_EQ(table.FindOrAddPattern(1003, dashed, 2), 0u);
}

TEST_P(PatternTableTest, TakesPatternsThatHaveNoUsableLength) {
    HQScene scene(GetParam(), 8, 8, HQLevel::Basic);
    HQ1DLineTypeManager lines(scene.Device(), 256);
    HQ1DHatchLineTypeManager hatches(scene.Device(), 256);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    uint32_t key = 0;
    // Six lengths times five element lists make 30 keys, well within 256 rows, so a refused
    // pattern would show as a wrong row number.
    for (const double length : {0.0, -1.0, 1e-320, 1.0, nan, infinity}) {
        for (const std::vector<double>& elements :
             {std::vector<double>{}, {0, 0}, {-infinity, 0, -1}, {nan, -1, 0}, {1e300, -1e300}}) {
            EXPECT_EQ(lines.FindOrAddPattern(key, elements, length), key);
            EXPECT_EQ(hatches.FindOrAddPattern(key, elements, length), key);
            ++key;
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
