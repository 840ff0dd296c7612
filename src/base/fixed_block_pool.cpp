#include "base/fixed_block_pool.h"

#include <cstdlib>
#include <new>

namespace Brivant::Graphics {

/// The blocks made under one epoch. Each block starts with a pointer to its generation, so that a block finds its way
/// back without the caller knowing where it came from; the object follows, 8 bytes in.
struct FixedBlockPool::Generation {
    FixedBlockPool* pool = nullptr;
    uint64_t epoch = 0;
    size_t live = 0;
    bool retired = false;
    std::vector<void*> free;  ///< Whole blocks, header included.
};

namespace {

constexpr size_t kHeaderBytes = 8;
static_assert(sizeof(void*) <= kHeaderBytes);

}  // namespace

FixedBlockPool::FixedBlockPool(size_t blockSize, Epoch epoch) : m_blockSize(blockSize), m_epoch(epoch) {}

FixedBlockPool::~FixedBlockPool() {
    // A pool outlives its blocks; whatever is left is freed with it.
    if (m_current)
        Discard(m_current);
}

void FixedBlockPool::Discard(Generation* generation) {
    for (void* block : generation->free)
        std::free(block);
    delete generation;
}

void* FixedBlockPool::Allocate() {
    const std::lock_guard lock(m_mutex);
    const uint64_t epoch = m_epoch();
    if (m_current && m_current->epoch != epoch) {
        if (m_current->live == 0) {
            Discard(m_current);
        } else {
            m_current->retired = true;
            ++m_retired;
        }
        m_current = nullptr;
    }
    if (!m_current)
        m_current = new Generation{this, epoch};

    void* block = nullptr;
    if (!m_current->free.empty()) {
        block = m_current->free.back();
        m_current->free.pop_back();
    } else {
        block = std::malloc(kHeaderBytes + m_blockSize);
        if (!block)
            throw std::bad_alloc();
    }
    *static_cast<Generation**>(block) = m_current;
    ++m_current->live;
    return static_cast<std::byte*>(block) + kHeaderBytes;
}

void FixedBlockPool::Free(void* object) {
    if (!object)
        return;
    void* block = static_cast<std::byte*>(object) - kHeaderBytes;
    Generation* generation = *static_cast<Generation**>(block);
    FixedBlockPool& pool = *generation->pool;
    const std::lock_guard lock(pool.m_mutex);
    --generation->live;
    if (!generation->retired) {
        generation->free.push_back(block);
        return;
    }
    std::free(block);
    if (generation->live == 0) {
        Discard(generation);
        --pool.m_retired;
    }
}

FixedBlockPool::Counts FixedBlockPool::Count() const {
    const std::lock_guard lock(m_mutex);
    if (!m_current)
        return {.retired = m_retired};
    return {m_current->live, m_current->free.size(), m_retired, m_current->epoch};
}

}  // namespace Brivant::Graphics
