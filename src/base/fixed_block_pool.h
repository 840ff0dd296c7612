/// Blocks of one size for objects that are made and dropped at a high rate, kept for reuse once freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Brivant::Graphics {

/// A process-wide pool of equal blocks, aligned to 8. The pool belongs to one generation of the engine's objects: when
/// the generation that `epoch` answers has changed since the pool's blocks were made (the engine released its devices'
/// resources in between), the next allocation starts a new pool, and the blocks of the old one are freed as they come
/// back instead of being handed out again. Allocation and freeing may happen on any thread.
class FixedBlockPool {
public:
    using Epoch = uint64_t (*)();

    FixedBlockPool(size_t blockSize, Epoch epoch);
    ~FixedBlockPool();
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    /// A block of the pool's size; throws `std::bad_alloc` when there is no memory.
    void* Allocate();
    /// Gives back a block of any pool of this kind.
    static void Free(void* block);

    /// What the pool holds now, for tests.
    struct Counts {
        size_t live = 0;     ///< Blocks handed out by the current generation and not yet freed.
        size_t free = 0;     ///< Blocks of the current generation kept for reuse.
        size_t retired = 0;  ///< Older generations still waiting for blocks to come back.
        uint64_t epoch = 0;  ///< The generation of the current blocks.
    };
    Counts Count() const;

private:
    struct Generation;
    static void Discard(Generation* generation);

    const size_t m_blockSize;
    const Epoch m_epoch;
    mutable std::mutex m_mutex;
    Generation* m_current = nullptr;
    size_t m_retired = 0;
};

}  // namespace Brivant::Graphics
