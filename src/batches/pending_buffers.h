// A driver's batches: the buffer sets it has registered, each known by one bit of 64-bit masks, the map from batch key
// to set, and the masks that say which sets hold geometry not drawn yet and in what order they must be drawn.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "batches/batch_key.h"

namespace Brivant::Graphics {

/// The kinds of material that the table treats apart: the glows and the face overlay, whose geometry is drawn over the
/// picture whatever its texture and fading, the instanced lines, whose colours lie outside their vertex format, and the
/// basic lit material, which reflects the current texture as its environment without coordinates in its vertices.
enum MaterialKindNumber : uint32_t {
    kBasicMaterial = 3,
    kLineGlowMaterial = 13,
    kPointGlowMaterial = 14,
    kLineInstanceAAMaterial = 16,
    kLineWeightMaterial = 17,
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

/// The writers' own one-entry caches in front of the batch map: each call site that can produce one key keeps the set
/// it got last, and asks the map again only once the caches are cleared.
enum class BatchCacheEntry : uint32_t {
    VertexLines,             ///< Material 0's line batch.
    VertexColorLines,        ///< Material 22's.
    TransparentVertexLines,  ///< Their translucent twins, under per-pixel transparency.
    TransparentVertexColorLines,
    LogicalLines,  ///< Material 24's, then its translucent twin.
    TransparentLogicalLines,
    VertexPoints,
    VertexColorPoints,
    LogicalPoints,  ///< Material 24's, whose vertices carry integer coordinates.
    TransparentVertexPoints,
    TransparentVertexColorPoints,
    TransparentLogicalPoints,
    VertexTriangles,  ///< Coloured strips of material 0, then their translucent twins.
    TransparentVertexTriangles,
    VertexColorTriangles,  ///< Of material 22.
    TransparentVertexColorTriangles,
    LogicalTriangles,  ///< Of material 24.
    TransparentLogicalTriangles,
    VertexTexturedTriangles,  ///< Textured strips of material 1.
    TransparentVertexTexturedTriangles,
    VertexColorTexturedTriangles,  ///< Of material 23.
    TransparentVertexColorTexturedTriangles,
    DistanceFieldGlyphs,
    TexturedSmoothLines,   ///< Material 15's one batch.
    WiggleLines,           ///< Material 20's one batch.
    TexturedEdgeLines,     ///< Material 21's.
    InstancedSmoothLines,  ///< Material 16's one batch.
    WideSegments,          ///< Material 17's two-point lines, then their translucent twin.
    TransparentWideSegments,
    WidePolylines,    ///< Material 17's polylines of three or more points.
    LineGlow,         ///< Material 13's one batch, of glow quads and glow triangles.
    GlowPoints,       ///< Material 14's.
    FaceOverlays,     ///< Material 18's.
    DepthMergeQuads,  ///< Material 19's: the incremental layer merged into the picture.
    Count,
};

/// Host thread only.
class PendingBufferTable {
public:
    using Mask = uint64_t;
    static constexpr Mask kAll = ~Mask{0};

    PendingBufferTable();

    /// Takes the lowest free entry and answers the set's bit; 0, and the set is deleted, when all 64 are taken.
    Mask RegisterPendingBuffers(std::unique_ptr<BufferSet> set);
    /// Deletes the set of `bit` and frees the bit. Its posted draws hold what they use, so they need not have run.
    void RemovePendingBuffers(Mask bit);
    /// Deletes every set, once the draw thread has run the tasks that point into them, and clears the map and caches.
    void DeleteAll();
    BufferSet* At(Mask bit) const;

    void MarkPending(Mask sets) { m_pending |= sets; }
    /// Until they are next drawn, the sets come after all others.
    void MarkTransparent(Mask sets) { m_transparent |= sets; }
    void MarkOverlay(Mask sets) { m_overlay |= sets; }
    void DiscardPending() { m_pending = 0; }

    Mask Pending() const { return m_pending; }
    Mask Transparent() const { return m_transparent; }
    Mask Overlay() const { return m_overlay; }
    /// The sets that a change of the current texture concerns.
    Mask Textured() const { return m_textured; }
    /// Those with a colour for each vertex and no normals, which keep the host's drawing order.
    Mask Ordered() const { return m_ordered; }
    /// Those that a change of the fading level concerns.
    Mask Fading() const { return m_fading; }

    /// Draws the pending sets among `sets`, the opaque ones first. False when there were none.
    bool FlushPending(Mask sets);
    /// Draws one set, if it is pending, and takes it off the pending, transparent and overlay masks.
    void FlushBatchSet(Mask bit);
    /// Takes the sets off the pending, transparent and overlay masks without drawing them.
    void TakeOff(Mask sets) {
        m_pending &= ~sets;
        m_transparent &= ~sets;
        m_overlay &= ~sets;
    }

    // Batches by key

    /// Null when the key has no batch. Asking for the same key twice in a row costs one comparison.
    BufferSet* FindBatch(BatchKey key);
    /// The set must be registered; the key then finds it.
    void AddBatch(BatchKey key, BufferSet& set);
    /// Every batch of the map, in key order.
    const std::map<BatchKey, BufferSet*>& Batches() const { return m_batches; }

    BufferSet*& Cached(BatchCacheEntry entry) { return m_caches[static_cast<size_t>(entry)]; }

    /// What two batches hold after a run of opaque polylines of one colour whose lines lie in one and whose last
    /// pixels lie in the other: their bits, the colour, and the vertices each had staged after the run's last
    /// polyline, by which the next one tells that nothing else has been written into them since.
    struct ColorRun {
        Mask lines = 0;
        Mask dots = 0;
        uint32_t color = 0;
        uint32_t lineVertices = 0;
        uint32_t dotVertices = 0;
    };
    ColorRun& LineRun() { return m_lineRun; }
    /// Forgets the last key and every writer's cache, as when the sets lose their engine resources.
    void ClearCaches();

private:
    /// Draws the sets of `mask` that are not in `keep`, from the last entry to the first.
    void ApplyStateBits(Mask mask, Mask keep);
    void Forget(const BufferSet* set);

    std::vector<std::unique_ptr<BufferSet>> m_sets;
    Mask m_pending = 0;
    Mask m_transparent = 0;
    Mask m_overlay = 0;
    Mask m_textured = 0;
    Mask m_ordered = 0;
    Mask m_fading = 0;

    std::map<BatchKey, BufferSet*> m_batches;
    static constexpr BatchKey kNoKey = ~BatchKey{0};
    BatchKey m_lastKey = kNoKey;
    BufferSet* m_lastSet = nullptr;
    std::array<BufferSet*, static_cast<size_t>(BatchCacheEntry::Count)> m_caches{};
    ColorRun m_lineRun;
};

}  // namespace Brivant::Graphics
