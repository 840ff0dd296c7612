#include "retained/bucket_manager.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>

#include "hq2d/line_type_split.h"
#include "hq2d/renderer_set.h"
#include "retained/memory_budget.h"
#include "retained/renderer_holder.h"

namespace Brivant::Graphics {

namespace {

/// A serial for a new bucket, never 0 and never given before in this process; 0 once all have been given.
uint32_t TakeBucketSerial() {
    static std::atomic<uint32_t> last{0};
    uint32_t serial = last.load();
    do {
        if (serial == UINT32_MAX)
            return 0;
    } while (!last.compare_exchange_weak(serial, serial + 1));
    return serial + 1;
}

/// What the budget sets aside for a new bucket of each kind, per unit of its renderer's capacity.
constexpr std::array<uint32_t, kRMBucketKinds> kBudgetBytesPerUnit = {12, 32, 32, 36, 36};

uint32_t SerialOf(const RMHandle& handle) {
    return static_cast<uint32_t>(handle.key);
}
size_t SlotOf(const RMHandle& handle) {
    return (handle.key >> 32) & 0xFFFF;
}
uint64_t KindOf(const RMHandle& handle) {
    return handle.key >> 48;
}

template <class Bucket>
std::unique_ptr<RMDrawBucket> MakeBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                                         HQ2D::HQRMRenderer& renderer) {
    return std::make_unique<Bucket>(driver, rendition, flags, renderer);
}

/// By `RMBucketKind`.
constexpr std::array kMakeBucket = {&MakeBucket<RMHQDotDrawBucket>, &MakeBucket<RMHQLineDrawBucket>,
                                    &MakeBucket<RMHQHatchLineDrawBucket>, &MakeBucket<RMHQEllipseDrawBucket>,
                                    &MakeBucket<RMHQTriangleDrawBucket>};

/// A colour of a list keeps its alpha whatever the rendition's transparency switch says, as the immediate strips draw
/// it; a translucent one needs the blended pass, since the opaque pass writes its colour unblended into the per-pixel
/// lists' target.
bool AnyTransparent(const ZT_RGB32* colors, size_t count) {
    return std::any_of(colors, colors + count, [](const ZT_RGB32& color) { return !color.is_opaque(); });
}

}  // namespace

RMBucketManager::RMBucketManager(RMDriverLink& driver) : m_driver(driver) {
    m_statisticsValid.fill(true);
    GrowSlots();
    if (RMProcess* process = m_driver.Process())
        m_lastUse = process->Budget().frameCounter;
}

RMBucketManager::~RMBucketManager() {
    ClearAll();
}

bool RMBucketManager::IsHQ2DUsable() const {
    return Process().IsHQ2DUsable();
}

void RMBucketManager::GrowSlots() {
    const size_t first = m_slots.size();
    const size_t added = first == 0 ? kInitialSlots : first;
    for (size_t i = 0; i < added; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->index = static_cast<uint16_t>(first + i);
        m_slots.push_back(std::move(slot));
    }
    for (size_t i = first; i + 1 < m_slots.size(); ++i)
        m_slots[i]->next = m_slots[i + 1].get();
    m_slots.back()->next = m_freeHead;
    m_freeHead = m_slots[first].get();
}

// ---- Adds ----

RMHandle RMBucketManager::MakeHandle(const RMDrawBucket& bucket, uint64_t datum) const {
    const uint64_t place = uint64_t(bucket.Kind()) << 16 | bucket.slotIndex;
    return {m_slots[bucket.slotIndex]->serial | place << 32, datum};
}

template <class Bucket, class Add>
RMHandle RMBucketManager::AddTo(const ZT_Rendition& rendition, RMBucketKind kind, RMBucketFlags flags,
                                uint32_t primitives, uint32_t vertices, Add add) {
    RMDrawBucket* bucket = GetOrCreateBucket(rendition, kind, flags, primitives, vertices);
    if (!bucket)
        return {};
    const uint64_t datum = add(static_cast<Bucket&>(*bucket));
    if (datum == 0)
        return {};

    const RMHandle handle = MakeHandle(*bucket, datum);
    m_current[IndexOf(kind)] = bucket;
    RMBucketStatistics& statistics = bucket->MutableStatistics();
    statistics.handleCount += 1;
    // What the bucket kept, which its release takes back and a bucket drawn whole draws: an add can keep fewer than
    // it asked room for (a line of a set that never leaves its point is one segment).
    statistics.primitiveCount += bucket->PrimitiveCountOf(datum);
    m_statisticsValid[IndexOf(kind)] = false;
    AppendToFrame(handle, *bucket, rendition);
    return handle;
}

RMHandle RMBucketManager::AddDots(const ZT_Rendition& rendition, RMPoints points, uint32_t lineWeight) {
    if (points.empty() || !m_driver.PrepareAdd(rendition, false))
        return {};
    const auto count = static_cast<uint32_t>(points.size());
    const RMBucketFlags flags = IsTransparent(rendition) ? RMBucketFlag::Transparent : RMBucketFlags();
    return AddTo<RMDotDrawBucket>(rendition, RMBucketKind::Dot, flags, count, count, [&](RMDotDrawBucket& bucket) {
        return bucket.AddDots(rendition, points, lineWeight);
    });
}

namespace {

/// Whether a solid line never leaves its first point. The immediate path draws such a line as the dot there, one pixel
/// blended once whatever the weight; kept as its segments, which have no length, a thin one showed nothing and a wide
/// one its caps, once for each segment.
bool IsSolidDot(const ZT_Rendition& rendition, RMPoints points) {
    return !IsPatterned(rendition) && points.size() <= size_t{INT32_MAX} &&
           HQ2D::IsDotRun(static_cast<int>(points.size()), points.data());
}

}  // namespace

RMHandle RMBucketManager::AddDotsOfLines(const ZT_Rendition& rendition, RMPoints dots) {
    if (rendition.line_weight() > kMaxRetainedWeight)
        return {};
    return AddDots(rendition, dots, StoredWeight(rendition.line_weight()));
}

namespace {

/// Where lines go: hatch patterns to their own buckets, which the levels without pattern tables lack.
std::optional<RMBucketKind> LineKindOf(const ZT_Rendition& rendition, int32_t level) {
    if (!IsHatchPattern(rendition))
        return RMBucketKind::Line;
    if (level == int32_t(RMLevel::Basic) || level == int32_t(RMLevel::Medium))
        return std::nullopt;
    return RMBucketKind::HatchLine;
}

}  // namespace

template <class Add>
RMHandle RMBucketManager::AddLinePoints(const ZT_Rendition& rendition, RMPoints points, uint32_t segments, Add add) {
    if (points.size() < 2 || !m_driver.PrepareAdd(rendition, false))
        return {};
    const std::optional<RMBucketKind> kind = LineKindOf(rendition, Process().DrawingLevelNumber());
    if (!kind)
        return {};
    const RMBucketFlags flags = IsTransparent(rendition) ? RMBucketFlag::Transparent : RMBucketFlags();
    return AddTo<RMLineDrawBucket>(rendition, *kind, flags, segments, static_cast<uint32_t>(points.size()), add);
}

RMHandle RMBucketManager::AddSegments(const ZT_Rendition& rendition, RMPoints points) {
    const auto pairs = static_cast<uint32_t>(points.size() / 2);
    std::vector<IntPoint> dots;
    for (size_t i = 0; i < pairs; ++i) {
        if (!IsSolidDot(rendition, points.subspan(2 * i, 2)))
            break;
        dots.push_back(points[2 * i]);
    }
    if (pairs > 0 && dots.size() == pairs)
        return AddDotsOfLines(rendition, dots);
    return AddLinePoints(rendition, points, pairs,
                         [&](RMLineDrawBucket& bucket) { return bucket.AddSegments(rendition, points); });
}

RMHandle RMBucketManager::AddPolyline(const ZT_Rendition& rendition, RMPoints points) {
    if (IsSolidDot(rendition, points))
        return AddDotsOfLines(rendition, points.first(1));
    const auto segments = static_cast<uint32_t>(points.size()) - 1;
    return AddLinePoints(rendition, points, segments,
                         [&](RMLineDrawBucket& bucket) { return bucket.AddPolyline(rendition, points); });
}

RMHandle RMBucketManager::AddPolylines(const ZT_Rendition& rendition, std::span<const int32_t> counts,
                                       const RMPoint* points) {
    if (!m_driver.PrepareAdd(rendition, false) || counts.empty() ||
        std::ranges::any_of(counts, [](int32_t count) { return count < 1; }))
        return {};
    uint64_t segments = 0;
    uint64_t vertices = 0;
    uint64_t pointCount = 0;
    for (const int32_t count : counts) {
        const bool dot = count == 1 && IsHQ2DUsable();
        segments += dot ? 1 : count - 1;
        vertices += dot ? 2 : count;
        pointCount += count;
    }
    const std::optional<RMBucketKind> kind = LineKindOf(rendition, Process().DrawingLevelNumber());
    if (segments == 0 || segments > UINT32_MAX || vertices > UINT32_MAX || !kind)
        return {};
    const RMPoints all(points, pointCount);
    // A set of lines that each never leave their points is a set of dots. (One that mixes them with lines keeps them
    // as segments: a handle names one bucket.)
    std::vector<IntPoint> dots;
    for (size_t first = 0; const int32_t count : counts) {
        if (!IsSolidDot(rendition, all.subspan(first, size_t(count))))
            break;
        dots.push_back(all[first]);
        first += size_t(count);
    }
    if (dots.size() == counts.size())
        return AddDotsOfLines(rendition, dots);
    const RMBucketFlags flags = IsTransparent(rendition) ? RMBucketFlag::Transparent : RMBucketFlags();
    return AddTo<RMLineDrawBucket>(
        rendition, *kind, flags, uint32_t(segments), uint32_t(vertices),
        [&](RMLineDrawBucket& bucket) { return bucket.AddPolylines(rendition, counts, all); });
}

RMHandle RMBucketManager::AddEllipticalArc(const ZT_Rendition& rendition, IntPoint center, IntPoint radii,
                                           float startAngle, float endAngle, float rotation, bool circle) {
    if (!m_driver.PrepareAdd(rendition, false))
        return {};
    RMBucketFlags flags = IsTransparent(rendition) ? RMBucketFlag::Transparent : RMBucketFlags();
    if (circle)
        flags.Set(RMBucketFlag::Circle);
    return AddTo<RMEllipseDrawBucket>(rendition, RMBucketKind::Ellipse, flags, 1, 1, [&](RMEllipseDrawBucket& bucket) {
        return bucket.AddEllipticalArc(rendition, center, radii, startAngle, endAngle, rotation);
    });
}

namespace {

RMBucketFlags TriangleFlags(const ZT_Rendition& rendition, const ZT_RGB32* colors, size_t triangles) {
    if (!colors)
        return IsTransparent(rendition) ? RMBucketFlag::Transparent : RMBucketFlags();
    RMBucketFlags flags = RMBucketFlag::PerVertexColor;
    if (AnyTransparent(colors, 3 * triangles))
        flags.Set(RMBucketFlag::Transparent);
    return flags;
}

}  // namespace

RMHandle RMBucketManager::AddTriangleStrip(const ZT_Rendition& rendition, RMPoints points, const ZT_RGB32* colors) {
    if (points.size() < 3 || !m_driver.PrepareAdd(rendition, colors != nullptr))
        return {};
    const auto triangles = static_cast<uint32_t>(points.size() - 2);
    return AddTo<RMTriangleDrawBucket>(
        rendition, RMBucketKind::Triangle, TriangleFlags(rendition, colors, triangles), triangles, 3,
        [&](RMTriangleDrawBucket& bucket) { return bucket.AddTriangleStrip(rendition, points, colors); });
}

RMHandle RMBucketManager::AddTriangleStrips(const ZT_Rendition& rendition, int32_t count, const int32_t* counts,
                                            const RMPoint* points, const ZT_RGB32* colors) {
    if (!m_driver.PrepareAdd(rendition, colors != nullptr) || count < 1)
        return {};
    uint64_t triangles = static_cast<uint64_t>(count);
    uint64_t pointCount = 3 * triangles;
    if (counts) {
        const std::span strips(counts, static_cast<size_t>(count));
        if (std::ranges::any_of(strips, [](int32_t strip) { return strip < 3; }))
            return {};
        pointCount = std::accumulate(strips.begin(), strips.end(), uint64_t{0});
        triangles = pointCount - 2 * strips.size();
    }
    if (triangles < 1 || triangles > UINT32_MAX)
        return {};
    const auto total = static_cast<uint32_t>(triangles);
    return AddTo<RMTriangleDrawBucket>(rendition, RMBucketKind::Triangle, TriangleFlags(rendition, colors, total),
                                       total, 3, [&](RMTriangleDrawBucket& bucket) {
                                           return bucket.AddTriangleStrips(rendition, count, counts,
                                                                           RMPoints(points, pointCount), colors);
                                       });
}

// ---- Buckets ----

RMDrawBucket* RMBucketManager::GetOrCreateBucket(const ZT_Rendition& rendition, RMBucketKind kind, RMBucketFlags flags,
                                                 uint32_t primitives, uint32_t vertices) {
    const size_t index = IndexOf(kind);
    RMDrawBucket* candidate = nullptr;
    if (RMDrawBucket* current = m_current[index]) {
        const uint64_t key = current->ComputeKey(rendition, flags);
        if (key == current->Key()) {
            candidate = current;
        } else if (const auto found = m_maps[index].find(key); found != m_maps[index].end()) {
            candidate = found->second;
        }
    }

    if (candidate) {
        if (candidate->HasRoom(primitives, vertices)) {
            m_current[index] = candidate;
            return candidate;
        }
        candidate->full = true;
        if (IsHQ2DUsable()) {
            // A suspended picture's targets are not bound: what it queued waits in the bucket for its next flush.
            if (!m_busy && candidate->HasQueued() && !m_driver.IsPictureSuspended())
                DrawBucket(*candidate);
            m_maps[index].erase(candidate->Key());
        }
    }

    std::unique_ptr<RMDrawBucket> created = CreateBucket(rendition, kind, flags, primitives, vertices);
    const uint32_t serial = created ? TakeBucketSerial() : 0;
    if (serial == 0) {
        m_current[index] = nullptr;
        return nullptr;
    }
    RMDrawBucket* bucket = created.get();
    m_current[index] = bucket;
    GiveSlot(std::move(created), serial);
    return bucket;
}

std::unique_ptr<RMDrawBucket> RMBucketManager::CreateBucket(const ZT_Rendition& rendition, RMBucketKind kind,
                                                            RMBucketFlags flags, uint32_t primitives,
                                                            uint32_t vertices) {
    if (!m_freeHead && 2 * m_slots.size() > 0xFFFF)
        return nullptr;
    const uint64_t used = SumRetainedMemoryOfAllDrivers(Process());
    if (!IsHQ2DUsable())
        return nullptr;

    // A level without the kind's renderer keeps no buckets of it.
    HQ2D::HQRMRenderer* renderer = Process().Renderers().Retained(kind);
    if (!renderer)
        return nullptr;
    const uint32_t capacity = renderer->Capacity();
    const bool countsPrimitives = kind == RMBucketKind::Ellipse || kind == RMBucketKind::Triangle;
    if ((countsPrimitives ? primitives : vertices) > capacity || !CheckBudget(kind, capacity, used))
        return nullptr;

    std::unique_ptr<RMDrawBucket> bucket = kMakeBucket[IndexOf(kind)](m_driver, rendition, flags, *renderer);
    renderer->SetMode(HQ2D::RenderMode(renderMode));

    const bool fits = kind == RMBucketKind::Dot       ? bucket->HasRoom(vertices, vertices)
                      : kind == RMBucketKind::Ellipse ? bucket->HasRoom(primitives, primitives)
                                                      : bucket->HasRoom(primitives, vertices);
    if (!fits)
        return nullptr;
    bucket->lastUse = m_lastUse;
    return bucket;
}

bool RMBucketManager::CheckBudget(RMBucketKind kind, uint32_t capacity, uint64_t used) {
    const uint32_t need = capacity * kBudgetBytesPerUnit[IndexOf(kind)];
    const uint64_t budget = Process().Budget().deviceBudget;
    const uint64_t free = budget > used ? budget - used : 0;
    return free >= need || EvictRetainedDataOfOtherDrivers(Process(), need, *this);
}

void RMBucketManager::GiveSlot(std::unique_ptr<RMDrawBucket> bucket, uint32_t serial) {
    if (!m_freeHead)
        GrowSlots();
    Slot& slot = *m_freeHead;
    m_freeHead = slot.next;
    slot.next = nullptr;
    slot.serial = serial;
    bucket->slotIndex = slot.index;
    m_highestUsed = std::max<int32_t>(m_highestUsed, slot.index);
    m_maps[IndexOf(bucket->Kind())][bucket->Key()] = bucket.get();
    m_statisticsValid[IndexOf(bucket->Kind())] = false;
    slot.bucket = std::move(bucket);
}

std::unique_ptr<RMDrawBucket> RMBucketManager::ReleaseSlot(RMDrawBucket& bucket) {
    const size_t index = bucket.slotIndex;
    if (index >= m_slots.size() || m_slots[index]->bucket.get() != &bucket)
        return nullptr;
    Slot& slot = *m_slots[index];
    if (int32_t(index) == m_highestUsed)
        --m_highestUsed;
    const size_t kind = IndexOf(bucket.Kind());
    m_maps[kind].erase(bucket.Key());
    if (m_current[kind] == &bucket)
        m_current[kind] = nullptr;
    m_statisticsValid[kind] = false;

    std::unique_ptr<RMDrawBucket> released = std::move(slot.bucket);
    slot.serial = 0;
    slot.next = m_freeHead;
    m_freeHead = &slot;
    return released;
}

void RMBucketManager::DropBucket(RMDrawBucket& bucket) {
    ReleaseSlot(bucket);
}

void RMBucketManager::ClearAll() {
    std::vector<std::unique_ptr<RMDrawBucket>> none;
    ReleaseAll([](const RMDrawBucket&) { return false; }, none);
    m_cleared.clear();
}

void RMBucketManager::ClearAllButQueued() {
    ReleaseAll([](const RMDrawBucket& bucket) { return bucket.HasQueued(); }, m_cleared);
}

void RMBucketManager::ReleaseAll(const std::function<bool(const RMDrawBucket&)>& keep,
                                 std::vector<std::unique_ptr<RMDrawBucket>>& kept) {
    for (int32_t index = 0; index <= m_highestUsed; ++index) {
        if (RMDrawBucket* bucket = m_slots[index]->bucket.get()) {
            const bool keeping = keep(*bucket);
            std::unique_ptr<RMDrawBucket> released = ReleaseSlot(*bucket);
            if (keeping && released)
                kept.push_back(std::move(released));
        }
    }
    m_current = {};
    m_statistics = {};
    m_statisticsValid.fill(true);
    for (BucketMap& map : m_maps)
        map.clear();
    m_highestDrawn = -1;
    m_highestUsed = -1;
}

// ---- Handles and frames ----

RMDrawBucket* RMBucketManager::Find(const RMHandle& handle) const {
    if (handle.key == 0 || handle.datum == 0)
        return nullptr;
    const size_t index = SlotOf(handle);
    if (index >= m_slots.size())
        return nullptr;
    const Slot& slot = *m_slots[index];
    if (slot.serial != SerialOf(handle) || !slot.bucket || KindOf(handle) != uint64_t(slot.bucket->Kind()))
        return nullptr;
    return slot.bucket.get();
}

void RMBucketManager::StampFrame() {
    m_lastUse = ++Process().Budget().frameCounter;
}

void RMBucketManager::DrawBucket(RMDrawBucket& bucket) {
    m_busy = true;
    StampFrame();
    // Drawn ahead of the frame's flush, the bucket may be the first to use a line type's pattern that its adds
    // registered: without it on the GPU the line is drawn solid.
    const bool usable = IsHQ2DUsable();
    if (usable)
        Process().Renderers().Set().UploadPendingPatterns();
    bucket.DrawQueued(renderMode, usable);
    bucket.lastUse = m_lastUse;
    bucket.fresh = false;
    m_busy = false;
}

bool RMBucketManager::Enqueue(RMDrawBucket& bucket, uint64_t datum, float depth, const ZT_Rendition& rendition) {
    if (bucket.DrawAtOnce(datum, depth, rendition)) {
        // Its records are not drawn from the bucket in this frame, so the bucket can no longer draw all its records
        // in the order of their adds once as many datums are queued as it has handles.
        bucket.fresh = false;
        return false;
    }
    // The lists have a fixed size: what would not fit is drawn in a batch of its own, now, or, in a suspended picture,
    // whose targets are not bound, at its next flush.
    if (!bucket.ListsHaveRoomFor(datum, 1) && bucket.HasQueued() && !m_busy) {
        if (m_driver.IsPictureSuspended())
            bucket.HoldQueue();
        else
            DrawBucket(bucket);
    }
    bucket.Queue(datum, depth);
    return true;
}

void RMBucketManager::AppendToFrame(const RMHandle& handle, RMDrawBucket& bucket, const ZT_Rendition& rendition) {
    if (Enqueue(bucket, handle.datum, m_driver.StepDrawOrder(rendition), rendition))
        m_highestDrawn = std::max<int32_t>(m_highestDrawn, bucket.slotIndex);
}

bool RMBucketManager::DrawHandles(std::span<const RMHandle> handles, const ZT_Rendition& rendition) {
    if (handles.empty())
        return true;
    std::vector<RMDrawBucket*> buckets;
    buckets.reserve(handles.size());
    for (const RMHandle& handle : handles) {
        RMDrawBucket* bucket = Find(handle);
        if (!bucket || !bucket->MatchesWeight(handle.datum, rendition.line_weight()))
            return false;
        buckets.push_back(bucket);
    }
    if (IsHQ2DUsable())
        m_driver.SyncRendition(rendition);

    if (std::ranges::all_of(buckets, [&](const RMDrawBucket* bucket) { return bucket == buckets.front(); })) {
        RMDrawBucket& bucket = *buckets.front();
        const float depth = m_driver.StepDrawOrder(rendition);
        for (const RMHandle& handle : handles)
            Enqueue(bucket, handle.datum, depth, rendition);
        m_highestDrawn = std::max<int32_t>(m_highestDrawn, bucket.slotIndex);
        return true;
    }
    for (size_t i = 0; i < handles.size(); ++i)
        AppendToFrame(handles[i], *buckets[i], rendition);
    return true;
}

void RMBucketManager::ReleaseHandle(const RMHandle& handle) {
    RMDrawBucket* bucket = Find(handle);
    if (!bucket)
        return;
    bucket->Release(handle.datum);
    m_statisticsValid[IndexOf(bucket->Kind())] = false;
    if (!bucket->IsEmpty())
        return;
    // What the frame queued of it was asked for before the release: it is drawn now, as a full bucket is, rather
    // than lost with the bucket; in a suspended picture, at the driver's next flush, into its own targets.
    if (bucket->HasQueued() && !m_busy) {
        if (m_driver.IsPictureSuspended()) {
            if (std::unique_ptr<RMDrawBucket> released = ReleaseSlot(*bucket))
                m_cleared.push_back(std::move(released));
            return;
        }
        DrawBucket(*bucket);
    }
    DropBucket(*bucket);
}

bool RMBucketManager::HasQueuedFrame() const {
    if (!m_cleared.empty())
        return true;
    for (int32_t index = 0; index <= m_highestDrawn && index < int32_t(m_slots.size()); ++index) {
        if (const RMDrawBucket* bucket = m_slots[index]->bucket.get(); bucket && bucket->HasQueued())
            return true;
    }
    return false;
}

void RMBucketManager::FlushFrame() {
    // A flush of a suspended picture, as a change of state makes one, would draw into the targets of the picture
    // nested in it: what it queued waits for its own next flush, into its own targets.
    if ((m_highestDrawn < 0 && m_cleared.empty()) || m_busy || m_driver.IsPictureSuspended())
        return;
    m_busy = true;
    StampFrame();
    const bool usable = IsHQ2DUsable();
    if (usable)
        Process().Renderers().Set().UploadPendingPatterns();

    // What was queued before a clear was asked for first, and is drawn first.
    std::vector<std::unique_ptr<RMDrawBucket>> cleared = std::exchange(m_cleared, {});
    std::vector<RMDrawBucket*> queued;
    for (const std::unique_ptr<RMDrawBucket>& bucket : cleared)
        queued.push_back(bucket.get());
    for (int32_t index = 0; index <= m_highestDrawn && index < int32_t(m_slots.size()); ++index) {
        RMDrawBucket* bucket = m_slots[index]->bucket.get();
        if (bucket && bucket->HasQueued())
            queued.push_back(bucket);
    }
    std::ranges::stable_sort(queued, {},
                             [](const RMDrawBucket* bucket) { return RMBucketDrawRank[IndexOf(bucket->Kind())]; });
    for (RMDrawBucket* bucket : queued) {
        bucket->DrawQueued(renderMode, usable);
        bucket->lastUse = m_lastUse;
    }
    RefreshStatistics();
    m_busy = false;

    if (usable) {
        // Every bucket that lived through a flush, drawn or not, may have lost the order of its records.
        for (int32_t index = 0; index <= m_highestUsed; ++index) {
            if (RMDrawBucket* bucket = m_slots[index]->bucket.get())
                bucket->fresh = false;
        }
    } else {
        m_current = {};
        for (BucketMap& map : m_maps)
            map.clear();
    }
    m_highestDrawn = -1;
}

// ---- Statistics ----

void RMBucketManager::RefreshStatistics() {
    bool anyStale = false;
    for (size_t kind = 0; kind < kRMBucketKinds; ++kind) {
        if (!m_statisticsValid[kind]) {
            m_statistics[kind] = {};
            anyStale = true;
        }
    }
    if (!anyStale)
        return;
    for (int32_t index = 0; index <= m_highestUsed; ++index) {
        const RMDrawBucket* bucket = m_slots[index]->bucket.get();
        if (bucket && !m_statisticsValid[IndexOf(bucket->Kind())])
            m_statistics[IndexOf(bucket->Kind())] += bucket->Statistics();
    }
    // Outside a flush the sums are made afresh each time: an add changes a bucket without telling the manager.
    if (m_busy)
        m_statisticsValid.fill(true);
}

RMBucketStatistics RMBucketManager::TotalStatistics() const {
    RMBucketStatistics total;
    for (const RMBucketStatistics& kind : m_statistics)
        total += kind;
    return total;
}

void RMBucketManager::QueryStatistics(uint64_t& first, uint64_t& bufferBytes, uint64_t& handleCount) {
    RefreshStatistics();
    const RMBucketStatistics total = TotalStatistics();
    first = 0;
    bufferBytes = total.bufferBytes;
    handleCount = total.handleCount;
}

void RMBucketManager::Dump(FILE* stream) {
    static constexpr const char* kKindLabels[] = {"Dot Bucket          ", "Line Bucket         ",
                                                  "Hatch Bucket        ", "Ellipse Bucket      ",
                                                  "Triangle Bucket     "};
    static constexpr const char* kTotalEnd =
        "-------------------------------Retained Bucket Total End------------------------------------\n\n\n";

    RefreshStatistics();
    std::array<int32_t, kRMBucketKinds> bucketCounts{};
    for (int32_t index = 0; index <= m_highestUsed; ++index) {
        const RMDrawBucket* bucket = m_slots[index]->bucket.get();
        if (bucket && bucket->Statistics().handleCount > 0)
            ++bucketCounts[IndexOf(bucket->Kind())];
    }
    const int32_t total = std::accumulate(bucketCounts.begin(), bucketCounts.end(), 0);
    // Summed in 32 bits, as the report has always shown them.
    uint32_t totalBuffer = 0;
    uint32_t totalHandles = 0;
    for (const RMBucketStatistics& kind : m_statistics) {
        totalBuffer += static_cast<uint32_t>(kind.bufferBytes);
        totalHandles += static_cast<uint32_t>(kind.handleCount);
    }

    std::fprintf(stream,
                 "-------------------------------Retained Bucket Total Begin----------------------------------\n");
    std::fprintf(stream, "Retained Mode Level:       %12d\n", Process().RetainedModeLevel());
    std::fprintf(stream, "Bucket Total Count:        %12d\n", total);
    std::fprintf(stream, "Bucket Total Handle Count: %12d\n", static_cast<int32_t>(totalHandles));
    std::fprintf(stream, "Total Retained Buffer Size:%12d\n\n", static_cast<int32_t>(totalBuffer));
    if (total == 0) {
        std::fprintf(stream, "%s", kTotalEnd);
        return;
    }
    std::fprintf(stream, "Retained Bucket Type");
    std::fprintf(stream, "      Bucket Count");
    std::fprintf(stream, "   Primitive Count");
    std::fprintf(stream, "      Handle Count");
    std::fprintf(stream, "       Buffer Size\n");
    for (size_t kind = 0; kind < kRMBucketKinds; ++kind) {
        std::fprintf(stream, "%s", kKindLabels[kind]);
        std::fprintf(stream, "      %12d", bucketCounts[kind]);
        std::fprintf(stream, "      %12lld", static_cast<long long>(m_statistics[kind].primitiveCount));
        std::fprintf(stream, "      %12lld", static_cast<long long>(m_statistics[kind].handleCount));
        std::fprintf(stream, "      %12lld\n", static_cast<long long>(m_statistics[kind].bufferBytes));
    }
    std::fprintf(stream, "%s", kTotalEnd);
    std::fprintf(stream,
                 "-------------------------------Retained Bucket Details Begin--------------------------------\n");
    std::fprintf(stream, "Retained Primitive Type");
    std::fprintf(stream, "   Primitive Count");
    std::fprintf(stream, "      Handle Count");
    std::fprintf(stream, "       Buffer Size\n");
    for (int32_t index = 0; index <= m_highestUsed; ++index) {
        if (const RMDrawBucket* bucket = m_slots[index]->bucket.get())
            bucket->DumpRow(stream);
    }
    std::fprintf(stream, "-------------------------------Retained Bucket Details End--------------------------\n\n\n");
}

// ---- The budget of all drivers ----

uint64_t SumRetainedMemoryOfAllDrivers(RMProcess& process) {
    uint64_t bytes = 0;
    for (RMBucketManager* manager : process.Managers()) {
        manager->RefreshStatistics();
        bytes += manager->TotalStatistics().bufferBytes;
    }
    return bytes;
}

bool EvictRetainedDataOfOtherDrivers(RMProcess& process, uint64_t need, const RMBucketManager& keep) {
    std::vector<RMBucketManager*> others = process.Managers();
    std::erase(others, &keep);
    std::ranges::sort(others, {}, &RMBucketManager::LastUse);
    for (RMBucketManager* manager : others) {
        // What another driver's open picture has queued is drawn at its flush, into its own targets: cleared now, it
        // would be lost. Its buckets stay until its frame is drawn.
        if (manager->HasQueuedFrame())
            continue;
        manager->RefreshStatistics();
        const uint64_t bytes = manager->TotalStatistics().bufferBytes;
        manager->ClearAll();
        if (bytes > need)
            return true;
        need -= bytes;
    }
    return false;
}

}  // namespace Brivant::Graphics
