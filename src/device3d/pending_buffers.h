#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Brivant::Graphics {

/// The kinds of material whose geometry is drawn over the picture, whatever its texture and fading.
enum MaterialKindNumber : uint32_t {
    kLineGlowMaterial = 13,
    kPointGlowMaterial = 14,
    kFaceOverlayMaterial = 18,
};

/// Geometry of one vertex format and material, staged for one engine draw, as the driver's flushes see it.
class BufferSet {
public:
    virtual ~BufferSet() = default;

    /// The number of the material's kind, as in `MaterialKindNumber`.
    virtual uint32_t MaterialKind() const = 0;
    /// The engine's bits for the components of a vertex.
    virtual uint32_t FormatBits() const = 0;
    /// Draws what is staged and not drawn yet, after which the set fills on behind it. Does nothing when re-entered.
    virtual void Flush() = 0;
};

/// A driver's buffer sets, each known by one bit of a mask, and which of them hold geometry that has not been drawn.
class PendingBufferTable {
public:
    using Mask = uint64_t;
    static constexpr Mask kAll = ~Mask{0};

    PendingBufferTable();

    /// Answers the set's bit, the lowest free one; 0, and the set is deleted, when all 64 are taken.
    Mask RegisterPendingBuffers(std::unique_ptr<BufferSet> set);
    /// Deletes every set, once the draw thread has run the tasks that point into them.
    void DeleteAll();

    void MarkPending(Mask sets) { m_pending |= sets; }
    /// Until they are next drawn, the sets come after all others.
    void MarkTransparent(Mask sets) { m_transparent |= sets; }
    void DiscardPending() { m_pending = 0; }

    /// The sets that a change of the current texture concerns.
    Mask Textured() const { return m_textured; }
    /// Those with a colour for each vertex and no normals, which keep the host's drawing order.
    Mask Ordered() const { return m_ordered; }
    /// Those that a change of the fading level concerns.
    Mask Fading() const { return m_fading; }

    /// Draws the pending sets among `sets`, the opaque ones first. False when there were none.
    bool FlushPending(Mask sets);

private:
    /// Draws the sets of `mask` that are not in `keep`, from the last entry to the first.
    void ApplyStateBits(Mask mask, Mask keep);

    std::vector<std::unique_ptr<BufferSet>> m_sets;
    Mask m_pending = 0;
    Mask m_transparent = 0;
    Mask m_textured = 0;
    Mask m_ordered = 0;
    Mask m_fading = 0;
};

}  // namespace Brivant::Graphics
