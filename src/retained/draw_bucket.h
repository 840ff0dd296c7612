// A draw bucket keeps the records of many retained primitives of one kind and one rendition signature in textures of
// its own, and draws, frame by frame, those that the host asks for. The records are written once, into a CPU copy that
// stays mapped between adds, and reach the GPU at the bucket's next draw: only the elements written since the last
// upload are copied, in at most three boxes.
//
// A handle's datum names records of its bucket. A frame queues one datum, and the depth it is drawn at, for every
// request; the bucket then turns its queue into the index and draw-order lists of its renderer's passes:
//
//     add      EnsureMapped, write records, lower freeBytes        (the manager counts the handle and queues it)
//     draw     Prepare: the rendition, the lists, the upload        Draw        EndFrame: the queue is empty again
//
// The five kinds supply their records, their lists and their small rules; the base does the rest.
#pragma once

#include <zarvo/rendition.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "engine/streamed_resource.h"
#include "retained/retained_types.h"
#include "retained/rm_renderer.h"

namespace Brivant::Graphics {

/// Writes one list of a frame: a size class that holds `entries`, then words from the first element on. Every write
/// is checked, so a list never takes more than its texture holds.
class RMListWriter {
public:
    /// `entries` 0 keeps the full size.
    RMListWriter(Engine::BGRMTransientTexture* list, uint32_t entries);
    ~RMListWriter();
    RMListWriter(const RMListWriter&) = delete;
    RMListWriter& operator=(const RMListWriter&) = delete;

    /// False once a write has failed: the list could not be mapped, or is full.
    bool IsGood() const { return m_good; }
    void Put(uint32_t word);
    void Put(float depth) { Put(std::bit_cast<uint32_t>(depth)); }
    void Repeat(float depth, uint32_t count);
    /// Sends the list to its texture, and counts its entries for the draw. False when it is not good.
    bool Finish();

private:
    Engine::BGRMTransientTexture* m_list;
    bool m_good;
    bool m_finished = false;
};

class RMDrawBucket {
public:
    static constexpr uint16_t kNoSlot = 0xFFFF;

    RMDrawBucket(const RMDrawBucket&) = delete;
    RMDrawBucket& operator=(const RMDrawBucket&) = delete;
    /// Its records go; the lists belong to the renderer.
    virtual ~RMDrawBucket();

    HQ2D::HQRMRenderer& Renderer() const { return m_renderer; }

    RMBucketKind Kind() const { return m_kind; }
    uint64_t Key() const { return m_key; }
    /// The key of this class for `rendition` and `flags`: the flags in the upper half, the sub-kind in the lower.
    virtual uint64_t ComputeKey(const ZT_Rendition& rendition, RMBucketFlags flags) const;

    /// Whether one more primitive of `primitives` and `vertices` fits. Compares in 64 bits.
    virtual bool HasRoom(uint32_t primitives, uint32_t vertices) const = 0;
    virtual uint32_t PrimitiveCountOf(uint64_t datum) const = 0;
    /// Whether a stored primitive may be drawn with a rendition of `weight`.
    virtual bool MatchesWeight(uint64_t datum, int32_t weight) const = 0;

    /// Forgets one handle; its records stay. Answers its primitive count.
    uint32_t Release(uint64_t datum);
    bool IsEmpty() const { return m_statistics.handleCount == 0; }
    const RMBucketStatistics& Statistics() const { return m_statistics; }
    /// For the manager, which counts a handle once its add has succeeded.
    RMBucketStatistics& MutableStatistics() { return m_statistics; }

    // A frame

    /// Queues a datum to be drawn at `depth`.
    void Queue(uint64_t datum, float depth);
    bool HasQueued() const { return !m_queuedData.empty(); }
    size_t QueuedCount() const { return m_queuedData.size(); }
    /// Draws a datum at once, in place of queueing it, when the bucket's programs cannot draw it soundly in the
    /// current view, under the clip of `drawn`, the rendition of the add or draw that queues it, as a queued datum
    /// is drawn. Answers whether it did; by default it never does.
    virtual bool DrawAtOnce(uint64_t /*datum*/, float /*depth*/, const ZT_Rendition& /*drawn*/) { return false; }
    /// Whether `count` more of `datum` fit this frame's lists, next to what is queued since the last queue held aside.
    bool ListsHaveRoomFor(uint64_t datum, size_t count) const;
    /// Holds what is queued aside, to be drawn in a batch of its own ahead of what is queued next, when the lists
    /// are full and the bucket cannot be drawn now: its driver's picture is suspended under another's, whose targets
    /// are bound.
    void HoldQueue();

    /// Draws what is queued, each queue held aside in a batch of its own first, then empties the queue. Nothing is
    /// drawn unless `usable`.
    void DrawQueued(uint32_t renderMode, bool usable);
    /// Brings the driver to the bucket's rendition, writes the lists of the earliest queue not yet drawn and sends
    /// the new records. False when a list could not be written: nothing is drawn then.
    bool Prepare(uint32_t renderMode);
    /// Draws what `Prepare` listed.
    void Draw();
    /// Empties the queue and the lists.
    void EndFrame();
    /// The bucket's row of the retained-mode report.
    void DumpRow(FILE* stream) const;

    // The manager's bookkeeping

    uint16_t slotIndex = kNoSlot;
    uint64_t lastUse = 0;  ///< The frame stamp of the last draw.
    bool full = false;     ///< Takes no more primitives.
    bool fresh = true;     ///< Made since the last frame was drawn.
    bool IsReady() const { return m_ready; }
    bool IsIntact() const { return m_intact; }

protected:
    /// `renderer` is the one of the bucket's kind; `key` and the records are the concrete class's.
    RMDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketKind kind, HQ2D::HQRMRenderer& renderer);

    /// Makes the record texture of the renderer's `record`, with a writable copy that another bucket gave up, if
    /// `reuseSpare`. False when it cannot be made.
    bool CreateRecordTexture(uint32_t record, bool reuseSpare = false);
    Engine::BGPersistTexture* Records(uint32_t record) const { return m_set.records[record]; }
    /// The lists of a pass kind for this frame; null when the bucket draws no such pass.
    Engine::BGRMTransientTexture* IndexList(uint32_t kind) const { return m_set.indices[kind]; }
    Engine::BGRMTransientTexture* DrawOrderList(uint32_t kind) const { return m_set.drawOrder[kind]; }
    /// What the renderer's lists of `kind` hold.
    uint32_t ListCapacityOf(uint32_t kind) const;
    /// Written elements of a record texture.
    uint32_t Written(uint32_t record) const;
    /// Whether every record texture is there; then, and only then, the bucket takes primitives.
    void SetReady() { m_ready = true; }
    /// Lists the pass kind's index and draw-order lists in the draw set, and makes them the ones to fill.
    void UseLists(uint32_t kind);
    void DropLists(uint32_t kind);
    /// The record whose writable copy goes to the renderer when the bucket is full; none by default.
    void RecycleWritableCopyOf(uint32_t record) { m_recycledRecord = record; }

    /// Maps every record texture for writing, once until the next draw. False, with nothing mapped, when one fails.
    bool EnsureMapped();
    /// `count` records of `Record`, which together fill whole texels, appended to a record texture; empty when they do
    /// not fit. Every byte written is counted off `freeBytes`.
    template <class Record>
    std::span<Record> Append(uint32_t record, size_t count) {
        Engine::BGPersistTexture* texture = m_set.records[record];
        const std::span<Record> records = texture ? texture->Append<Record>(count) : std::span<Record>();
        m_statistics.freeBytes -= std::min<uint64_t>(m_statistics.freeBytes, records.size_bytes());
        return records;
    }

    /// Sets `bufferBytes` and `freeBytes` to the size of the record textures made so far.
    void CountBufferBytes();

    RMDriverLink& Driver() const { return m_driver; }
    const ZT_Rendition& Rendition() const { return m_rendition; }
    /// The queue that the lists are written for: the earliest one held aside and not yet drawn, or the last.
    std::span<const uint64_t> QueuedData() const;
    std::span<const float> QueuedDepths() const;

    /// Whether the lists may be the renderer's sequential indices: the bucket is new, nothing was released, and
    /// every handle is queued, in the order of its add.
    bool CanDrawInOrder() const;
    /// The index list of `kind` becomes the sequential one, with `count` entries. False when there is none.
    bool UseSequentialIndices(uint32_t kind, uint32_t count);

    // What each kind supplies.

    /// Fills the lists of the queued datums.
    virtual bool WriteLists() = 0;
    /// The entries that one datum adds to the longest of its lists.
    virtual uint32_t ListEntriesOf(uint64_t datum) const = 0;
    /// The entries that the bucket's shortest list holds.
    virtual uint32_t ListCapacity() const = 0;
    virtual const char* Label() const = 0;

    uint64_t m_key = 0;
    /// The list that the bucket fills for each pass kind it draws, as opposed to the sequential one.
    std::array<Engine::GIAutoPtrT<Engine::BGRMTransientTexture>, HQ2D::kMaxRMPassKinds> m_ownIndices;

private:
    void CommitStreams();
    /// Where the queue that the lists are written for ends.
    size_t ListedQueueEnd() const;
    /// Makes the next queue the one to list. False after the last.
    bool TakeUpNextQueue();
    void ResetLists();

    RMDriverLink& m_driver;
    ZT_Rendition m_rendition;
    RMBucketKind m_kind;
    HQ2D::HQRMRenderer& m_renderer;
    std::array<Engine::GIAutoPtrT<Engine::BGPersistTexture>, HQ2D::kMaxRMRecordTextures> m_records;
    HQ2D::RMDrawSet m_set;
    std::vector<uint64_t> m_queuedData;
    std::vector<float> m_queuedDepths;
    uint64_t m_queuedEntries = 0;  ///< List entries of what was queued since the last queue held aside.
    /// Where each queue held aside ends in `m_queuedData`, and where the one listed next starts.
    std::vector<size_t> m_heldQueueEnds;
    size_t m_listedHeldQueues = 0;
    size_t m_listedQueueStart = 0;
    RMBucketStatistics m_statistics;
    uint32_t m_recycledRecord = HQ2D::kMaxRMRecordTextures;
    bool m_mapped = false;
    bool m_intact = true;
    bool m_ready = false;
    bool m_drawable = false;  ///< The last `Prepare` succeeded.
};

}  // namespace Brivant::Graphics
