/*
 * Checks the index words that the line renderers write for a batch, with plain vectors and no
 * graphics device. One test covers the records of segments; the others cover the list of caps,
 * joins and bodies of a wide line, whole or cut by a full batch.
 */
#include "hq2d/renderers/line_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using Words = std::vector<uint32_t>;

TEST(LineRecords, SegmentsAreTaggedWithTheirPlaceInThePiece) {
    struct Case {
        const char* name;
        bool closed, wide, integer;
        Words vertexWords;
        Words tags;
        bool runsOn = false;
    };
    // In the wide and the integer cases, bit 0 of a tag marks the first segment and bit 1 the
    // last, while bits 2 and 3 tell of a neighbour before and after: 0x9 is a first segment with
    // one following. A closed wide line also names its neighbours across the seam in the upper
    // half of the vertex word.
    const Case cases[] = {
        {"thin, one segment, which ends the line", false, false, false, {10}, {0x2}},
        {"thin and closed, which has no last pixel", true, false, false, {10, 11, 12}, {0x0, 0x0, 0x0}},
        {"wide, one segment", false, true, false, {10}, {0x3}},
        {"thin in integers", false, false, true, {10, 11, 12}, {0x9, 0xC, 0x6}},
        {"wide and closed", true, true, false, {13 << 16 | 10, 11, 12, 11 << 16 | 13}, {0xD, 0xC, 0xC, 0xE}},
        {"thin, going on past the piece", false, false, false, {10, 11}, {0x0, 0x0}, true},
        {"thin, one segment, going on", false, false, false, {10}, {0x0}, true},
        {"thin in integers, going on", false, false, true, {10, 11, 12}, {0x9, 0xC, 0xC}, true},
        {"thin in integers, one segment, going on", false, false, true, {10}, {0x9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of tags sets the number of segments, so vertexWords needs the same length.
        std::vector<HQSegmentRecord> records(c.tags.size());
        WriteSegmentIndices(records, 7, 10, c.closed, c.wide, c.integer, c.runsOn);
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].vertexWord, c.vertexWords[i]);
            EXPECT_EQ(records[i].primitiveWord, c.tags[i] << 28 | 7);
        }
    }
}

TEST(LineRecords, WideLinesListCapsBodiesAndJoinsInOrder) {
    const auto entries = [](size_t segments, bool closed) {
        Words words(WideLineIndexCount(segments, closed));
        WriteWideLineIndices(words, 5, closed);
        return words;
    };
    // An open line of n segments takes 2n + 1 words, a closed one 2n. With one segment both caps
    // belong to index 5, and the top bit tells the end cap from the start cap.
    EXPECT_EQ(entries(1, false), (Words{0x10005, 5, 0x80010005}));
    EXPECT_EQ(entries(2, false), (Words{0x10005, 5, 0x20006, 6, 0x10006}));
    EXPECT_EQ(entries(3, true), (Words{0x20005, 5, 0x20006, 6, 0x20007, 7}));
}

// Where a full batch cuts a wide line, the piece after the cut begins with the join there, and the piece before it
// ends with its last body.
TEST(LineRecords, AWideLineCutByAFullBatchHasNoCapAtTheCut) {
    const auto entries = [](size_t segments, WideLineEnds ends) {
        // A missing end cap saves a word, but a missing start cap does not, since a join takes its
        // place.
        Words words(WideLineIndexCount(segments, false) - (ends.endCap ? 0 : 1));
        WriteWideLineIndices(words, 5, false, ends);
        return words;
    };
    EXPECT_EQ(entries(2, {.startCap = false}), (Words{0x20005, 5, 0x20006, 6, 0x10006}));
    EXPECT_EQ(entries(2, {.endCap = false}), (Words{0x10005, 5, 0x20006, 6}));
    EXPECT_EQ(entries(1, {.startCap = false, .endCap = false}), (Words{0x20005, 5}));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
