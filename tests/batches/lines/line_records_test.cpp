// The words that the engine path's smooth and wide line writers hand their programs.
#include <gmock/gmock.h>

#include <cstdint>

#include "batches/line_records.h"

namespace Brivant::Graphics::Testing {
namespace {

TEST(LineRecords, WidenAWeightToTheOddWidthNotBelowIt) {
    const std::pair<int32_t, uint32_t> cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 3},         {3, 3},
                                                  {4, 5},  {5, 5}, {6, 7}, {INT32_MIN, 1}, {INT32_MAX, 2147483649u}};
    for (const auto& [weight, width] : cases)
        EXPECT_EQ(WideLinePixelWidth(weight), width) << weight;
}

TEST(LineRecords, GiveEachSegmentTheCapOfItsOwnEndNoCapForAnUnknownCodeAndTheMitreForAnUnknownJoin) {
    using namespace WideSegmentFlag;
    struct Case {
        int32_t join, startCap, endCap;
        uint32_t flags;
        uint32_t bits;
    };
    const Case cases[] = {
        // Butt caps, miter join: the two-point line of weight 2.
        {0, 0, 0, kStartCap | kEndCap, 0x11000000},
        // Differing caps: the last segment shows its end cap, every other one the start cap.
        {1, 2, 1, kEndCap, 0x22000000},
        {1, 2, 1, kStartCap, 0x24000000},
        {1, 2, 1, 0, 0x24000000},
        {1, 2, 1, kStartCap | kEndCap, 0x24000000},
        {3, 3, 3, 0, 0x88000000},
        // A cap code the program does not know adds nothing, so it never reaches the index or the position bits; a
        // join that it does not know, such as the host's outline join, is the mitre.
        {4, 0, 0, 0, 0x11000000},
        {0, 7, 7, kEndCap, 0x10000000},
        {-1, -1, -1, 0, 0x10000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideStyleBits(c.join, c.startCap, c.endCap, c.flags), c.bits)
            << c.join << " " << c.startCap << " " << c.endCap << " " << std::hex << c.flags;
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
