// A buffer set in system memory alone, with the room and the figures of a real one: what the packers and writers see
// of a set, and a log of what they did to it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "device3d/vertex_pack.h"

namespace Brivant::Graphics::Testing {

class FakePackTarget {
public:
    /// What a skipped word holds: the writers must leave it alone.
    static constexpr uint32_t kUntouched = 0xA5A5A5A5;

    FakePackTarget(uint32_t formatBits, uint32_t wordsPerVertex, uint32_t vertexCapacity, uint32_t indexCapacity)
        : formatBits(formatBits),
          wordsPerVertex(wordsPerVertex),
          vertexCapacity(vertexCapacity),
          indexCapacity(indexCapacity) {}
    /// A set for one geometry, made like `pattern`; without engine buffers when the pattern refuses them.
    FakePackTarget(const FakePackTarget& pattern, uint32_t indexCount, int32_t vertexCount, std::nullptr_t)
        : FakePackTarget(pattern.formatBits, pattern.wordsPerVertex, static_cast<uint32_t>(vertexCount), indexCount) {
        ++pattern.dedicatedRequests;
        engineBuffers = !pattern.refuseDedicated;
        refuseCommit = pattern.refuseCommit;
    }

    // What the writers ask

    uint32_t FormatBits() const { return formatBits; }
    void AppendWord(uint32_t word) { words.push_back(word); }
    std::span<uint32_t> ReserveWords(uint32_t count) {
        words.insert(words.end(), count, kUntouched);
        return std::span(words).last(count);
    }
    void SkipWords(uint32_t count) { words.insert(words.end(), count, kUntouched); }
    void AppendIndex(uint32_t index) { indices.push_back(index); }
    uint32_t NextVertexIndex() const { return static_cast<uint32_t>(words.size()) / wordsPerVertex; }
    void MarkPending() { ++pendingMarks; }
    void WidenTextureDomain(float u, float v) { domain.Widen(u, v); }

    // What the packers ask

    uint32_t VertexCapacity() const { return vertexCapacity; }
    uint32_t IndexCapacity() const { return indexCapacity; }
    int32_t VertexRoom() const { return static_cast<int32_t>(vertexCapacity - NextVertexIndex()); }
    uint32_t IndexRoom() const { return indexCapacity - static_cast<uint32_t>(indices.size()); }
    bool HasEngineBuffers() const { return engineBuffers; }
    /// A fake set is its own driver: the flush empties it.
    FakePackTarget& Driver() { return *this; }
    void FlushBuffers(FakePackTarget&, bool) {
        ++flushes;
        words.clear();
        indices.clear();
    }
    bool CommitAndFreeStaging(std::nullptr_t) {
        committed = !refuseCommit;
        return committed;
    }

    float Float(size_t word) const { return std::bit_cast<float>(words.at(word)); }

    uint32_t formatBits;
    uint32_t wordsPerVertex;
    uint32_t vertexCapacity;
    uint32_t indexCapacity;
    std::vector<uint32_t> words;
    std::vector<uint32_t> indices;
    TextureDomain domain;
    int pendingMarks = 0;
    int flushes = 0;
    mutable int dedicatedRequests = 0;
    bool engineBuffers = true;
    bool refuseDedicated = false;
    bool refuseCommit = false;
    bool committed = false;
};

static_assert(PackTarget<FakePackTarget>);

using FakePackState = VertexPackState<FakePackTarget>;
using FakeCopy = PackedCopy<FakePackTarget>;

}  // namespace Brivant::Graphics::Testing
