// The pool of equal blocks: reuse within a generation, and nothing of an older generation handed out again.
#include "base/fixed_block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

uint64_t g_epoch = 0;
uint64_t Epoch() {
    return g_epoch;
}

TEST(FixedBlockPool, AFreedBlockIsHandedOutAgainUntilTheEpochChanges) {
    g_epoch = 7;
    FixedBlockPool pool(40, &Epoch);
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    ASSERT_NE(first, second);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);
    EXPECT_EQ(pool.Count().live, 2u);
    EXPECT_EQ(pool.Count().epoch, 7u);
    FixedBlockPool::Free(first);
    EXPECT_EQ(pool.Count().free, 1u);
    EXPECT_EQ(pool.Allocate(), first) << "the freed block comes back";

    // A release of the engine's resources: the blocks still out belong to a retired generation and are freed as
    // they come back; the free list is not reused.
    g_epoch = 8;
    void* third = pool.Allocate();
    const FixedBlockPool::Counts after = pool.Count();
    EXPECT_EQ(after.epoch, 8u);
    EXPECT_EQ(after.live, 1u);
    EXPECT_EQ(after.free, 0u);
    EXPECT_EQ(after.retired, 1u);
    FixedBlockPool::Free(first);
    EXPECT_EQ(pool.Count().retired, 1u) << "one block of it is still out";
    FixedBlockPool::Free(second);
    EXPECT_EQ(pool.Count().retired, 0u);
    EXPECT_EQ(pool.Count().free, 0u) << "blocks of the old generation never join the new one's";
    FixedBlockPool::Free(third);
    EXPECT_EQ(pool.Count().free, 1u);
    FixedBlockPool::Free(nullptr);
}

TEST(FixedBlockPool, AGenerationWithNothingOutIsDroppedAtOnce) {
    g_epoch = 1;
    FixedBlockPool pool(16, &Epoch);
    FixedBlockPool::Free(pool.Allocate());
    g_epoch = 2;
    void* block = pool.Allocate();
    EXPECT_EQ(pool.Count().retired, 0u);
    EXPECT_EQ(pool.Count().live, 1u);
    FixedBlockPool::Free(block);
}

TEST(FixedBlockPool, BlocksMadeOnOneThreadMayBeFreedOnAnother) {
    g_epoch = 3;
    FixedBlockPool pool(24, &Epoch);
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i)
        blocks.push_back(pool.Allocate());
    std::thread freer([&] {
        for (void* block : blocks)
            FixedBlockPool::Free(block);
    });
    for (int i = 0; i < 1000; ++i)
        FixedBlockPool::Free(pool.Allocate());
    freer.join();
    EXPECT_EQ(pool.Count().live, 0u);
    EXPECT_GE(pool.Count().free, 1000u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
