// The buckets of one driver, and the handles that name what they hold.
//
// A handle's key names a slot of the manager's table: the serial of the bucket in it in bits 0-31, its index in bits
// 32-47 and the bucket's kind above. Serials are counted over the whole process, one for every bucket made, so that
// a handle matches no bucket but its own: not a later one in the same slot, and not one of another driver, whose
// table has the same slots. Once the count is spent no bucket is made. The datum is the bucket's own.
//
// The queued buckets are drawn when the driver flushes, triangles first, then dots, lines, arcs and hatches.
#pragma once

#include <zarvo/rendition.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "retained/buckets.h"
#include "retained/retain_mode_interface.h"
#include "retained/retained_types.h"

namespace Brivant::Graphics {

/// `RMBucketKind` in the order that buckets are drawn in: rank 0 first.
inline constexpr std::array<uint32_t, kRMBucketKinds> RMBucketDrawRank = {1, 2, 4, 3, 0};

/// The slot table begins with this many slots, and doubles when it is full, up to `kMaxSlots`.
inline constexpr size_t kInitialSlots = 128;
inline constexpr size_t kMaxSlots = 32768;

class RMBucketManager {
public:
    explicit RMBucketManager(RMDriverLink& driver);
    ~RMBucketManager();
    RMBucketManager(const RMBucketManager&) = delete;
    RMBucketManager& operator=(const RMBucketManager&) = delete;

    // Adds. Each also queues the new primitive for this frame; a refusal is an empty handle.

    /// `lineWeight` as the dot bucket takes it: 0 for dots.
    RMHandle AddDots(const ZT_Rendition& rendition, RMPoints points, uint32_t lineWeight = 0);
    RMHandle AddSegments(const ZT_Rendition& rendition, RMPoints points);
    RMHandle AddPolyline(const ZT_Rendition& rendition, RMPoints points);
    RMHandle AddPolylines(const ZT_Rendition& rendition, std::span<const int32_t> counts, const RMPoint* points);
    RMHandle AddEllipticalArc(const ZT_Rendition& rendition, IntPoint center, IntPoint radii, float startAngle,
                              float endAngle, float rotation, bool circle);
    /// `colors` has three for each triangle, or is null.
    RMHandle AddTriangleStrip(const ZT_Rendition& rendition, RMPoints points, const ZT_RGB32* colors);
    RMHandle AddTriangleStrips(const ZT_Rendition& rendition, int32_t count, const int32_t* counts,
                               const RMPoint* points, const ZT_RGB32* colors);

    // Handles

    /// The bucket of a handle, or null when the handle is stale, foreign or empty.
    RMDrawBucket* Find(const RMHandle& handle) const;
    /// Queues a valid handle's primitive with the next depth, for the add or draw of `rendition`. Draws its bucket
    /// first when its lists are full.
    void AppendToFrame(const RMHandle& handle, RMDrawBucket& bucket, const ZT_Rendition& rendition);
    /// All or none; the handles of one bucket share one depth.
    bool DrawHandles(std::span<const RMHandle> handles, const ZT_Rendition& rendition);
    /// Forgets a valid handle; a bucket left empty goes.
    void ReleaseHandle(const RMHandle& handle);

    // Frames

    /// Draws the queued buckets, in the order of their kinds.
    void FlushFrame();
    /// Whether `FlushFrame` has a bucket to draw.
    bool HasQueuedFrame() const;
    void DropBucket(RMDrawBucket& bucket);
    void ClearAll();
    /// As `ClearAll`, for a driver whose picture another driver's nested picture has suspended, whose targets are
    /// bound: the buckets with queued primitives leave the slots and the maps, so that their handles are refused at
    /// once, and wait for the driver's next `FlushFrame`, which draws them into its own targets and then destroys
    /// them.
    void ClearAllButQueued();

    /// The driver's render mode, which the buckets draw in.
    uint32_t renderMode = 4;
    uint64_t LastUse() const { return m_lastUse; }

    // Statistics

    void RefreshStatistics();
    const RMBucketStatistics& KindStatistics(RMBucketKind kind) const { return m_statistics[IndexOf(kind)]; }
    RMBucketStatistics TotalStatistics() const;
    /// `first` is always 0.
    void QueryStatistics(uint64_t& first, uint64_t& bufferBytes, uint64_t& handleCount);
    /// The retained-mode report.
    void Dump(FILE* stream);

    // For the tests of the table.
    size_t SlotCount() const { return m_slots.size(); }
    int32_t HighestUsed() const { return m_highestUsed; }

private:
    struct Slot {
        Slot* next = nullptr;
        std::unique_ptr<RMDrawBucket> bucket;
        uint32_t serial = 0;  ///< The bucket's; 0 while the slot is free.
        uint16_t index = 0;
    };
    using BucketMap = std::map<uint64_t, RMDrawBucket*>;

    RMProcess& Process() const { return *m_driver.Process(); }
    bool IsHQ2DUsable() const;

    /// A bucket of `kind` with room for the request, found or made.
    RMDrawBucket* GetOrCreateBucket(const ZT_Rendition& rendition, RMBucketKind kind, RMBucketFlags flags,
                                    uint32_t primitives, uint32_t vertices);
    std::unique_ptr<RMDrawBucket> CreateBucket(const ZT_Rendition& rendition, RMBucketKind kind, RMBucketFlags flags,
                                               uint32_t primitives, uint32_t vertices);
    /// Whether a new bucket of the kind's capacity fits the budget, after clearing other drivers if need be.
    bool CheckBudget(RMBucketKind kind, uint32_t capacity, uint64_t used);
    void GiveSlot(std::unique_ptr<RMDrawBucket> bucket, uint32_t serial);
    /// Takes the bucket out of its slot and the maps, and hands it back; null when it is not in its slot.
    std::unique_ptr<RMDrawBucket> ReleaseSlot(RMDrawBucket& bucket);
    /// Empties the slots and the maps; `kept` receives the buckets that `keep` picks, and the others are destroyed.
    void ReleaseAll(const std::function<bool(const RMDrawBucket&)>& keep,
                    std::vector<std::unique_ptr<RMDrawBucket>>& kept);
    void GrowSlots();

    /// The add protocol: a bucket, its add, and the new handle queued.
    template <class Bucket, class Add>
    RMHandle AddTo(const ZT_Rendition& rendition, RMBucketKind kind, RMBucketFlags flags, uint32_t primitives,
                   uint32_t vertices, Add add);
    /// The add protocol for a run of at least two points that makes `segments` line segments.
    template <class Add>
    RMHandle AddLinePoints(const ZT_Rendition& rendition, RMPoints points, uint32_t segments, Add add);
    /// Lines that each never leave their points, kept as the dots there (one a line) and drawn again with their
    /// weight.
    RMHandle AddDotsOfLines(const ZT_Rendition& rendition, RMPoints dots);
    RMHandle MakeHandle(const RMDrawBucket& bucket, uint64_t datum) const;

    /// Queues a datum of `bucket` at `depth`, or draws it at once where the bucket cannot draw it soundly: then false.
    bool Enqueue(RMDrawBucket& bucket, uint64_t datum, float depth, const ZT_Rendition& rendition);
    /// Draws one bucket now, and stamps it.
    void DrawBucket(RMDrawBucket& bucket);
    void StampFrame();

    RMDriverLink& m_driver;
    std::array<BucketMap, kRMBucketKinds> m_maps;
    std::array<RMDrawBucket*, kRMBucketKinds> m_current{};
    std::vector<std::unique_ptr<Slot>> m_slots;
    /// Buckets cleared, or left without handles, while their primitives were queued in a suspended picture.
    std::vector<std::unique_ptr<RMDrawBucket>> m_cleared;
    Slot* m_freeHead = nullptr;
    bool m_busy = false;
    int32_t m_highestDrawn = -1;
    int32_t m_highestUsed = -1;
    std::array<RMBucketStatistics, kRMBucketKinds> m_statistics{};
    std::array<bool, kRMBucketKinds> m_statisticsValid{};
    uint64_t m_lastUse = 0;
};

/// The buffer bytes that all drivers' buckets hold.
uint64_t SumRetainedMemoryOfAllDrivers(RMProcess& process);
/// Clears the other drivers' buckets, least recently drawn first, until one has freed more than `need`. False when
/// none had that much.
bool EvictRetainedDataOfOtherDrivers(RMProcess& process, uint64_t need, const RMBucketManager& keep);

}  // namespace Brivant::Graphics
