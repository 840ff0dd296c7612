// The engine stand-in's record of what draws in flight read, by which a map on Direct3D 12 that overwrites them is
// reported: what it forgets, what it keeps, and how many fence questions it asks when a draw is noted.
#include "gpu_reads.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace QRN::Devices {
namespace {

/// Fences below `completed` have completed; every question is counted.
struct Fences {
    uint64_t completed = 0;
    uint64_t questions = 0;

    GpuReads::IsComplete Asker() {
        return [this](uint64_t fence) {
            ++questions;
            return fence < completed;
        };
    }
};

TEST(GpuReads, ForgetTheReadsOfCompletedFencesAndReportTheFirstLaterOneAWriteOverlaps) {
    Fences fences;
    const GpuReads::IsComplete isComplete = fences.Asker();
    GpuReads reads;
    // Fence 1 reads [0, 16) in two neighbouring draws, fence 2 [8, 24), fence 3 [100, 110).
    reads.Note(1, {0, 8}, isComplete);
    reads.Note(1, {8, 16}, isComplete);
    reads.Note(2, {8, 24}, isComplete);
    reads.Note(3, {100, 110}, isComplete);

    const auto first = reads.Conflict({12, 13}, isComplete);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fence, 1u);
    EXPECT_EQ(first->range.begin, 0u);
    EXPECT_EQ(first->range.end, 16u);
    // Ends are outside.
    EXPECT_FALSE(reads.Conflict({24, 100}, isComplete));

    fences.completed = 2;
    const auto second = reads.Conflict({12, 13}, isComplete);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fence, 2u);
    EXPECT_TRUE(reads.Conflict({109, 200}, isComplete));

    fences.completed = 4;
    EXPECT_FALSE(reads.Conflict({0, 1000}, isComplete));
}

// Each primitive of a screen-mode view closes a frame scope of its own, so a long patterned line hands the engine one
// fence a dash, and the GPU falls thousands of fences behind.
TEST(GpuReads, AskAboutAFewFencesForEachDrawHoweverManyAreInFlight) {
    constexpr uint64_t kDraws = 20'000;
    Fences fences;
    const GpuReads::IsComplete isComplete = fences.Asker();
    GpuReads reads;
    for (uint64_t fence = 0; fence < kDraws; ++fence) {
        // The GPU completes one fence for every two drawn: half of them stay in flight.
        fences.completed = fence / 2;
        reads.Note(fence, {fence * 64, fence * 64 + 32}, isComplete);
    }
    // A binary search over 10,000 reads asks about 14 times; asking every read would be about 10,000.
    EXPECT_LT(fences.questions, kDraws * 20);

    // What is still in flight is still reported.
    const auto last = reads.Conflict({(kDraws - 1) * 64, kDraws * 64}, isComplete);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fence, kDraws - 1);
    EXPECT_FALSE(reads.Conflict({0, 64}, isComplete));
}

}  // namespace
}  // namespace QRN::Devices
