// How a run of points is cut to fit a line batch, and what makes a polyline translucent.
#include <gmock/gmock.h>

#include <vector>

#include "batches/polyline_batch.h"
#include "batches/staging.h"

namespace Brivant::Graphics::Testing {
namespace {

// Each expected count is the least of points - 1, vertexRoom - 1 and indexRoom / 2 rounded down,
// but not below 0: {5, 100, 3} gives 1 because the third index makes no pair.
TEST(LineChunks, TakeWhatTheVerticesAndIndexPairsAllow) {
    struct Case {
        uint32_t points;
        // Signed, so that a room of -1 can be passed and must give 0 segments.
        int32_t vertexRoom;
        uint32_t indexRoom;
        uint32_t segments;
    };
    // An empty line batch of 32,768 vertices has 49,152 indices: 24,576 pairs, which end with the 24,577th point.
    const Case cases[] = {
        {24578, 32768, 49152, 24576},
        {2, 32768, 49152, 1},
        {40000, 32768, 49152, 24576},
        {15424, 32768, 49152, 15423},
        {5, 3, 100, 2},
        {5, 100, 3, 1},
        {1, 100, 100, 0},
        {2, 1, 100, 0},
        {2, 100, 1, 0},
        {3, -1, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChunkSegments(c.points, c.vertexRoom, c.indexRoom), c.segments)
            << c.points << " " << c.vertexRoom << " " << c.indexRoom;
}

TEST(LineChunks, TranslucencyOfOneColourIsItsAlphaAndOfManyNeedsBlending) {
    const ZT_RGB32 opaque = ZT_RGB32::from_argb(0xFF102030);
    const ZT_RGB32 clear = ZT_RGB32::from_argb(0x00102030);
    const std::vector<ZT_RGB32> mixed = {opaque, clear, opaque};
    EXPECT_TRUE(IsTranslucent({&clear, 1}, false, false));
    EXPECT_FALSE(IsTranslucent({&opaque, 1}, false, true));
    // With several colours the last flag decides, even though one of them is clear.
    EXPECT_FALSE(IsTranslucent(mixed, true, false));
    EXPECT_TRUE(IsTranslucent(mixed, true, true));
    // Cut to its first entry the list is one colour, whose opaque alpha outweighs both flags.
    EXPECT_FALSE(IsTranslucent({mixed.data(), 1}, true, true));
}

TEST(Staging, DrawsWhatIsPendingAndFillsOnBehindIt) {
    FastBufferSys<uint16_t> staging(4);
    staging.Append(7);
    staging.Append(8);
    EXPECT_THAT(staging.Pending(), testing::ElementsAre(7, 8));
    staging.MarkDrawn();
    staging.Append(9);
    EXPECT_EQ(staging.PendingStart(), 2u);
    EXPECT_THAT(staging.Pending(), testing::ElementsAre(9));
    // Drawn entries keep their slots: 4 less the three appended leaves 1, though only the 9 is
    // pending.
    EXPECT_EQ(staging.Room(), 1u);
    // Rewinding frees all four slots and drops the 9, which was not marked drawn.
    staging.Rewind();
    EXPECT_FALSE(staging.HasPending());
    EXPECT_EQ(staging.Room(), 4u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
