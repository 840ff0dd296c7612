#include "batches/instanced_line_batch.h"

#include <qrn/caches.h>
#include <qrn/virtual_device.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <span>
#include <type_traits>
#include <vector>

#include "base/coordinates.h"
#include "base/draw_thread_queue.h"
#include "base/guard_band.h"
#include "base/inline_buffer.h"
#include "base/straight_run.h"
#include "batches/batch_acquisition.h"
#include "batches/polyline_batch.h"
#include "batches/usage_waypoint.h"
#include "effects/engine_work.h"
#include "effects/line_materials.h"

namespace Brivant::Graphics {
namespace {

/// The quad of one segment: x -1 at the segment's start and +1 at its end, y the side; two triangles.
constexpr float kQuadCorners[] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
constexpr std::array<uint16_t, 6> kQuadIndices = {0, 2, 3, 0, 3, 1};
constexpr uint32_t kQuadVertexCount = 4;

/// Engine arguments: the quad is written once, the instance stream often.
constexpr uint32_t kStaticUsage = 0;
constexpr uint32_t kWriteAccess = 2;
constexpr uint32_t kShaderResourceState = 4;
constexpr uint32_t kMapFlags = 0x20;
/// The texture cache's flag for a named texture of the driver's own.
constexpr uint32_t kNamedTextureFlags = 2;

constexpr uint32_t kTexelBytes = 16;

bool IsDirect3D12(BatchDriver& driver) {
    return driver.Facts().deviceKind == DeviceKind::Direct3D12;
}

Ref<Devices::VertexFormat> InstancedLineFormat(uint32_t segmentWords) {
    const uint32_t wordType = segmentWords == 2 ? Devices::FieldType::kWord2 : Devices::FieldType::kWord;
    return QRN::Objects::MakeRef<Devices::VertexFormat>(
        std::vector<Devices::VertexField>{{Devices::FieldType::kWord3, Devices::FieldUsage::kPosition, 0, 0},
                                          {wordType, Devices::FieldUsage::kTexCoord, 0, 1}});
}

}  // namespace

// The record textures

template <class Texel>
RecordTexture<Texel>::RecordTexture(BatchDriver& driver, const wchar_t* name, uint32_t width, uint32_t height)
    : m_driver(driver), m_name(name), m_width(width), m_height(height), m_records(width * height) {
    Create();
}

template <class Texel>
RecordTexture<Texel>::~RecordTexture() {
    Release();
}

template <class Texel>
Devices::TextureAttributes RecordTexture<Texel>::Attributes() const {
    return {.width = m_width,
            .height = m_height,
            .format = Devices::EFormat::R32G32B32A32Float,
            .levels = 1,
            .usage = Devices::EUsage::Dynamic,
            .access = Devices::EAccess::Write};
}

template <class Texel>
Ref<Devices::TextureInstance> RecordTexture<Texel>::MakeInstance(Devices::AVirtualDevice& device,
                                                                 Ref<Devices::ASimpleTexture> texture) const {
    if (!texture)
        return nullptr;
    auto instance = QRN::Objects::MakeRef<Devices::TextureInstance>(std::move(texture));
    instance->SamplerState(
        device.Caches().SamplerStates().Acquire(Devices::EFilter::Point, Devices::EAddressMode::Clamp));
    return instance;
}

template <class Texel>
void RecordTexture<Texel>::Create(uint32_t height) {
    if (m_height == 0 && height != 0) {
        m_height = height;
        m_records.Allocate(m_width * height);
    }
    Create();
}

template <class Texel>
void RecordTexture<Texel>::Create() {
    Devices::AVirtualDevice* device = m_driver.EngineDevice();
    if (!device || m_instance || m_height == 0)
        return;
    const bool ringed = IsDirect3D12(m_driver) && GetDrawThreadQueue().IsRunning();
    Devices::TextureCache& cache = device->Caches().Textures();
    m_texture = ringed ? cache.Acquire(Attributes())
                       : cache.Acquire(QRN::Objects::Intern(m_name), Attributes(), kNamedTextureFlags);
    m_instance = MakeInstance(*device, m_texture);
    if (m_instance && ringed)
        m_ring = std::make_unique<FencedResourceRing>();
}

template <class Texel>
void RecordTexture<Texel>::Release() {
    m_instance = nullptr;
    if (m_texture)
        std::exchange(m_texture, nullptr)->ReleaseResources();
    if (m_ring)
        m_ring->Release();
    m_ring.reset();
}

namespace {

/// For the benchmarks, which ask how often a flush writes its records and how many bytes they take.
void CountTextureUpload(size_t bytes) {
    EngineWorkCounts& work = EngineWork();
    work.textureUploads.fetch_add(1, std::memory_order_relaxed);
    work.textureBytes.fetch_add(bytes, std::memory_order_relaxed);
}

}  // namespace

template <class Texel>
Devices::TextureInstance* RecordTexture<Texel>::Upload() {
    Devices::AVirtualDevice* device = m_driver.EngineDevice();
    if (!m_instance || !device)
        return nullptr;
    if (m_ring) {
        // A texture that a queued draw may still read is not written again: the next one of the ring is.
        m_instance = m_ring->Run(device, m_instance, [this, device](const Devices::TextureInstance&) {
            return MakeInstance(*device, device->Caches().Textures().Acquire(Attributes()));
        });
        if (!m_instance)
            return nullptr;
        m_texture = m_instance->TheTexture();
    }

    const std::span<const Texel> records = m_records.Written();
    const uint32_t width = m_width;
    if (!IsDirect3D12(m_driver)) {
        const Devices::LockedRect locked = m_texture->Lock(Devices::ELockMode::Discard);
        if (!locked.bytes)
            return nullptr;
        for (uint32_t row = 0; row * width < records.size(); ++row) {
            const auto texels =
                records.subspan(row * width).first(std::min<size_t>(width, records.size() - row * width));
            std::memcpy(locked.bytes + size_t{row} * locked.rowPitch, texels.data(), texels.size_bytes());
        }
        m_texture->Unlock();
        CountTextureUpload(records.size_bytes());
        return m_instance.Get();
    }

    // Direct3D 12 writes in queue order, after the draws posted before: the rows written go with the task.
    const uint32_t rows = static_cast<uint32_t>((records.size() + width - 1) / width);
    if (rows == 0)
        return m_instance.Get();
    std::vector<Texel> block(size_t{rows} * width);
    std::ranges::copy(records, block.begin());
    PostFrameWork([texture = m_texture, block = std::move(block), rows, width] {
        const Devices::TexelBox region{0, 0, width, rows};
        texture->Write(0, 0, &region, block.data(), width * kTexelBytes, block.size() * kTexelBytes);
    });
    CountTextureUpload(records.size_bytes());
    return m_instance.Get();
}

template class RecordTexture<LinePointRecord>;
template class RecordTexture<GlowPropertyTexel>;

// The batches

InstancedLineBuffer::InstancedLineBuffer(BatchDriver& driver, uint32_t materialKind, uint32_t capacity,
                                         uint32_t segmentWords, const wchar_t* textureName)
    : VX_Buffers(driver, InstancedLineFormat(segmentWords), materialKind, capacity,
                 Instanced{.indexCapacity = static_cast<uint32_t>(kQuadIndices.size())}),
      m_points(driver, textureName, Shaders::kLinePointTextureWidth, Shaders::kLinePointTextureHeight) {
    CreateShape();
}

InstancedLineBuffer::~InstancedLineBuffer() = default;

Ref<Devices::AVertexBuffer> AcquireShapeBuffer(Devices::AVirtualDevice& device,
                                               const Ref<Devices::VertexFormat>& format, uint32_t count) {
    Ref<Devices::AVertexBuffer> shape = device.Caches().Buffers().Acquire(format, 0, count, nullptr, kStaticUsage,
                                                                          kWriteAccess, kShaderResourceState, true);
    if (!shape)
        return nullptr;
    shape->Stream(0);
    shape->SetCount(count);
    return shape;
}

void WriteShapeBuffer(Devices::AVertexBuffer& buffer, bool direct3D12, std::span<const float> vertices) {
    const auto mapType = direct3D12 ? Devices::EMapType::Discard : Devices::EMapType::Write;
    if (void* mapped = buffer.Map(0, mapType, 0, Devices::kWholeRange, kMapFlags)) {
        std::memcpy(mapped, vertices.data(), vertices.size_bytes());
        buffer.Unmap();
    }
}

void PostPendingInstances(const VX_Buffers& set, const Ref<Devices::InstancedMesh>& mesh,
                          const Ref<Devices::BaseInstanceBuffer>& holder) {
    const uint32_t words = set.WordsPerVertex();
    const uint32_t count = set.Vertices().PendingCount() / words;
    const uint32_t first = set.Vertices().PendingStart() / words;
    PostFrameWork([mesh, holder, buffer = set.EngineVertices(), count, first] {
        if (!mesh || !holder)
            return;
        holder->Buffer(buffer);
        holder->FirstInstance(first);
        holder->InstanceCount(count);
        mesh->InstanceCount(count);
    });
}

void InstancedLineBuffer::CreateShape() {
    Devices::AVirtualDevice* device = Driver().EngineDevice();
    if (!device || !EngineVertices() || !EngineIndices())
        return;
    m_quad = AcquireShapeBuffer(*device, Format(), kQuadVertexCount);
    if (!m_quad)
        return;
    WriteShapeBuffer(*m_quad, IsDirect3D12(Driver()), kQuadCorners);
    m_instances = QRN::Objects::MakeRef<Devices::BaseInstanceBuffer>(EngineVertices());
    m_mesh = QRN::Objects::MakeRef<Devices::InstancedMesh>(Devices::PrimitiveKind::kTriangleList, m_quad,
                                                           EngineIndices(), m_instances);
    AdoptEngineBuffers(EngineVertices(), EngineIndices(), m_mesh);
}

Devices::TextureInstance* InstancedLineBuffer::PrepareDraw() {
    RewriteIndices(kQuadIndices);
    PostPendingInstances(*this, m_mesh, m_instances);
    Devices::TextureInstance* texture = m_points.Upload();
    m_points.Reset();
    return texture;
}

void InstancedLineBuffer::ReleaseResources() {
    VX_Buffers::ReleaseResources();
    m_quad = nullptr;
    m_mesh = nullptr;
    m_instances = nullptr;
    m_points.Release();
}

void InstancedLineBuffer::RestoreResources() {
    if (EngineVertices())
        return;
    VX_Buffers::RestoreResources();
    m_points.Create();
    CreateShape();
}

void InstancedLineBuffer::RebindMeshBuffers() {
    PostFrameWork([mesh = m_mesh, holder = m_instances, instances = EngineVertices(), indices = EngineIndices()] {
        if (!mesh || !holder)
            return;
        holder->Buffer(instances);
        mesh->IndexBuffer(indices);
    });
}

LineInstanceAABuffer::LineInstanceAABuffer(BatchDriver& driver, uint32_t capacity)
    : InstancedLineBuffer(driver, MaterialKind::kLineInstanceAA, capacity, 1, L"LineInstanceAATexture") {}

LineWeightBuffer::LineWeightBuffer(BatchDriver& driver, uint32_t capacity)
    : InstancedLineBuffer(driver, MaterialKind::kLineWeight, capacity, 2, L"LineWeightTexture") {}

// The materials' batches and flushes, beside the batches they drive

std::unique_ptr<VX_Buffers> VX_LineInstanceAAMaterial::CreateBuffer(BatchDriver& driver, uint32_t, bool,
                                                                    uint32_t capacity) {
    if (!driver.EngineDevice())
        return nullptr;
    auto set = std::make_unique<LineInstanceAABuffer>(driver, capacity);
    return set->IsReleased() || !set->Mesh() ? nullptr : std::move(set);
}

std::unique_ptr<VX_Buffers> VX_LWLineMaterial::CreateBuffer(BatchDriver& driver, uint32_t, bool, uint32_t capacity) {
    if (!driver.EngineDevice())
        return nullptr;
    auto set = std::make_unique<LineWeightBuffer>(driver, capacity);
    return set->IsReleased() || !set->Mesh() ? nullptr : std::move(set);
}

void VX_LineInstanceAAMaterial::Flush(VX_Buffers& set) {
    Devices::TextureInstance* points = static_cast<InstancedLineBuffer&>(set).PrepareDraw();
    WriteDrawParameters(points, std::nullopt, std::nullopt);
    EnableBlending();
}

void VX_LWLineMaterial::Flush(VX_Buffers& set) {
    auto& wide = static_cast<LineWeightBuffer&>(set);
    Devices::TextureInstance* points = wide.PrepareDraw();
    const bool smooth = Driver().AntiAliasing();
    WriteDrawParameters(points, smooth, wide.TransparentPolyline());
    if (wide.TakeTranslucentColors() || smooth)
        EnableBlending();
}

// The writers

namespace {

/// One point as its record: float mode adds the logical offsets and scales z; integer mode truncates x and y toward
/// zero, and (`scaleIntegerDepth`) scales z or not.
template <class P>
LinePointRecord PointRecord(const P& point, const ZT_RGB32& color, const VertexPlacement& place,
                            bool integerCoordinates, bool scaleIntegerDepth) {
    using Wide = std::conditional_t<std::is_same_v<decltype(point.z), double>, double, float>;
    LinePointRecord record;
    if (integerCoordinates) {
        record.x = std::bit_cast<uint32_t>(LogicalInteger(point.x));
        record.y = std::bit_cast<uint32_t>(LogicalInteger(point.y));
        const Wide z = scaleIntegerDepth ? static_cast<Wide>(point.z) * static_cast<Wide>(place.depthScale)
                                         : static_cast<Wide>(point.z);
        record.depth = static_cast<float>(z) + place.drawOrderDepth;
    } else {
        record.x = std::bit_cast<uint32_t>(static_cast<float>(static_cast<Wide>(point.x) + place.offsetX));
        record.y = std::bit_cast<uint32_t>(static_cast<float>(static_cast<Wide>(point.y) + place.offsetY));
        record.depth = static_cast<float>(static_cast<Wide>(point.z) * static_cast<Wide>(place.depthScale) +
                                          static_cast<Wide>(place.drawOrderDepth));
    }
    record.color = color.argb();
    return record;
}

/// The points that the batch can still take, each segment word but the last's closing point costing an instance.
uint32_t Fit(const InstancedLineBuffer& set, uint32_t points) {
    return InstancedChunkSegments(points, set.Points().Room(), set.VertexRoom());
}

/// What a smooth run does with one of its segments.
enum class SmoothSegment {
    Gap,     ///< Nothing.
    Ends,    ///< Draws it, reaching past its far end.
    GoesOn,  ///< Draws it short of its far end, whose pixel the next segment takes, or on the mitre with the next.
    /// Nothing: a segment of no length where the line's colour or depth changes, across which the segments either side
    /// of it meet on the mitre of their own turn.
    Recolors,
};

/// The mitre that the program keeps: turns of up to 170 degrees (the cosine's least), between segments of this length
/// or more (pixels), whose inner corners lie inside both by this margin (pixels, for the program's rounding); with a
/// shorter one (which in pixels is a dot only in a variant that these lines never take), where the inner corner lies
/// within the nearer half of both by the margin, so that it cannot pass the corner at either segment's other end.
/// Past 120 degrees (the cosine's least) the outside of the turn is rounded.
constexpr double kSharpestJoinedTurn = -0.98480775301220802;
constexpr double kSharpestMitredTurn = -0.5;
constexpr double kLeastMitredLength = 1.5;
constexpr double kMitreInnerMargin = 1.0 / 16;
/// Pixels to either side of a smooth line's centre that its quad covers.
constexpr double kSmoothHalfWidth = 1.5;

}  // namespace

uint32_t SmoothCutCode(const ZT_Point_D& previous, const ZT_Point_D& vertex, const ZT_Point_D& next) {
    const double lengthIn = std::hypot(vertex.x - previous.x, vertex.y - previous.y);
    const double lengthOn = std::hypot(next.x - vertex.x, next.y - vertex.y);
    if (!(lengthIn > 0) || !(lengthOn > 0) || !std::isfinite(lengthIn) || !std::isfinite(lengthOn))
        return 0;
    const double share = std::min(lengthIn, lengthOn) >= kLeastMitredLength ? 1.0 : 0.5;
    const double ax = (vertex.x - previous.x) / lengthIn, ay = (vertex.y - previous.y) / lengthIn;
    const double bx = (next.x - vertex.x) / lengthOn, by = (next.y - vertex.y) / lengthOn;
    const double turn = ax * bx + ay * by;
    if (!(turn >= kSharpestJoinedTurn))
        return 0;
    // The bisector runs along the sum of the two normals; a line's direction is taken over a half turn.
    constexpr uint32_t kDirections = Shaders::kSmoothSegmentCutDirections;
    constexpr double kStep = std::numbers::pi / kDirections;
    double angle = std::atan2(-ax - bx, ay + by);
    if (angle < 0)
        angle += std::numbers::pi;
    const uint32_t direction = static_cast<uint32_t>(std::lround(angle / kStep)) % kDirections;
    const double cx = std::cos(direction * kStep), cy = std::sin(direction * kStep);
    for (const auto& [dx, dy, length] : {std::array{ax, ay, lengthIn}, std::array{bx, by, lengthOn}}) {
        const double across = cx * dy - cy * dx;  // the cut along the segment's normal
        const double lengthwise = std::abs(cx * dx + cy * dy);
        const double back = lengthwise / std::abs(across) * kSmoothHalfWidth;
        if (!(back < share * length - kMitreInnerMargin))
            return 0;
    }
    // The cut lies off the bisector by up to half a step, so neither segment can tell from it alone whether a turn
    // near 120 degrees is rounded: the code says so for both.
    return (direction + 1) | (turn < kSharpestMitredTurn ? kSmoothCutRounded : 0);
}

uint32_t SmoothCutCode(const ZT_Point_D& previous, const ZT_Point_D& vertex, const ZT_Point_D& next,
                       const VertexPlacement& place) {
    // The cut's bounds are in device pixels.
    const double pixels = place.pixelStep > 0 ? 1.0 / double(place.pixelStep) : 1.0;
    const auto at = [pixels](const ZT_Point_D& point) { return ZT_Point_D{point.x * pixels, point.y * pixels, 0}; };
    return SmoothCutCode(at(previous), at(vertex), at(next));
}

namespace {

/// The cut code of a point of a smooth run, from the records about it, which are in the window's units.
uint32_t CutCode(const LinePointRecord& previous, const LinePointRecord& vertex, const LinePointRecord& next,
                 const VertexPlacement& place) {
    const auto at = [](const LinePointRecord& record) {
        return ZT_Point_D{std::bit_cast<float>(record.x), std::bit_cast<float>(record.y), 0};
    };
    return SmoothCutCode(at(previous), at(vertex), at(next), place);
}

/// Writes a run of `count` points as smooth segments, from point `pointAt(i)` with `colorAt(i)` to the next, each as
/// `kindOf(i)` says; a run that does not fit goes on in the emptied batch from its last point. Each segment that
/// goes on meets the next on the mitre where the turn allows: through their records where both lie in one fill, else,
/// in float mode, on the cut line that both carry. `cuts` gives the cut of the run's first point, for segment
/// `cuts.startSegment`, and of the end of segment `cuts.endSegment`, where the neighbours there are in other runs or
/// close the line.
template <class PointAt, class ColorAt, class KindOf>
void WriteSmoothRun(InstancedLineBuffer& set, uint32_t count, bool integerCoordinates, PointAt pointAt, ColorAt colorAt,
                    KindOf kindOf, const VertexPlacement& place, SmoothRunCuts cuts = {}) {
    const auto recordOf = [&](uint32_t i) {
        return PointRecord(pointAt(i), colorAt(i), place, integerCoordinates, false);
    };
    // A cut code names a direction in pixels, which the writer knows only for points in pixels: logical integers
    // meet on the mitre only where both segments' records lie in one fill.
    const bool namesCuts = !integerCoordinates;
    // The first segment from `segment` on, one way along the run (`step` 1 or -1), that is not one of no length
    // between two records of one spot: the spot can be given at several depths.
    const auto segmentPastSpot = [&](uint32_t segment, int32_t step) {
        while (segment > 0 && segment + 1 < count && kindOf(segment) == SmoothSegment::Recolors)
            segment = step > 0 ? segment + 1 : segment - 1;
        return segment;
    };
    uint32_t point = 0;
    uint32_t remaining = count;
    uint32_t carriedCut = 0;  // given to the end of the last fill's last segment, for the start of this fill's first
    for (;;) {
        uint32_t segments = Fit(set, remaining);
        if (segments == 0) {
            set.Driver().FlushBuffers(set, true);
            segments = Fit(set, remaining);
            if (segments == 0)
                return;
        }
        const bool goesOnAfter = remaining - segments > 1;
        uint32_t cutForNext = 0;
        LinePointTexture& records = set.Points();
        for (uint32_t i = 0; i <= segments; ++i) {
            const uint32_t index = records.Count();
            records.Append(recordOf(point + i));
            const uint32_t segment = point + i;
            const SmoothSegment kind = i < segments ? kindOf(segment) : SmoothSegment::Gap;
            if (kind == SmoothSegment::Gap || kind == SmoothSegment::Recolors)
                continue;
            SmoothSegmentJoins joins{.continues = kind == SmoothSegment::GoesOn};
            const bool nextDraws = segment + 2 < count && kindOf(segment + 1) != SmoothSegment::Gap &&
                                   kindOf(segment + 1) != SmoothSegment::Recolors;
            // The records beside those of one spot are the spot's own: the two segments about it meet on the cut
            // line that both carry, the same whichever record of the spot it is taken from.
            if (namesCuts && joins.continues && kindOf(segment + 1) == SmoothSegment::Recolors) {
                const uint32_t onward = segmentPastSpot(segment + 1, 1);
                if (onward + 1 < count) {
                    joins.endCut = CutCode(recordOf(segment), recordOf(segment + 1), recordOf(onward + 1), place);
                    joins.mitreAtEnd = joins.endCut != 0;
                }
            }
            const uint32_t back = segment > 0 ? segmentPastSpot(segment - 1, -1) : 0;
            if (namesCuts && segment >= 2 && kindOf(segment - 1) == SmoothSegment::Recolors &&
                kindOf(back) == SmoothSegment::GoesOn) {
                joins.startCut = CutCode(recordOf(back), recordOf(segment), recordOf(segment + 1), place);
                joins.mitreAtStart = joins.startCut != 0;
            } else if (namesCuts && i == 0 && point > 0 && carriedCut != 0) {
                joins.mitreAtStart = true;
                joins.startCut = carriedCut;
            } else if (i > 0 && kindOf(segment - 1) == SmoothSegment::GoesOn) {
                joins.mitreAtStart = true;
            } else if (namesCuts && segment == cuts.startSegment && cuts.start != 0) {
                joins.mitreAtStart = true;
                joins.startCut = cuts.start;
            }
            if (joins.continues && i + 1 < segments && nextDraws) {
                joins.mitreAtEnd = true;
            } else if (namesCuts && joins.continues && i + 1 == segments && goesOnAfter && nextDraws) {
                // The next segment starts the next fill: both carry the cut.
                cutForNext = CutCode(recordOf(segment), recordOf(segment + 1), recordOf(segment + 2), place);
                if (cutForNext != 0) {
                    joins.mitreAtEnd = true;
                    joins.endCut = cutForNext;
                }
            } else if (namesCuts && joins.continues && segment == cuts.endSegment && cuts.end != 0) {
                joins.mitreAtEnd = true;
                joins.endCut = cuts.end;
            }
            set.MarkPending();
            set.AppendWord(SmoothSegmentWord(index, integerCoordinates, joins));
        }
        point += segments;
        remaining -= segments;
        if (remaining <= 1)
            return;
        carriedCut = cutForNext;
        set.Driver().FlushBuffers(set, true);
    }
}

template <class P>
bool SamePoint(const P& a, const P& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

/// The last segment of a smooth thin polyline of `count` points (at least 2) that joins two different spots; where
/// none does, its last segment.
template <class P>
uint32_t LastMovingSegment(uint32_t count, const P* points) {
    for (uint32_t i = count - 1; i > 0; --i)
        if (!Plane::SameSpot(points[i - 1], points[i]))
            return i - 1;
    return count - 2;
}

/// The first segment of a smooth thin polyline of `count` points (at least 2) that joins two different spots; where
/// none does, its last segment.
template <class P>
uint32_t FirstMovingSegment(uint32_t count, const P* points) {
    for (uint32_t i = 0; i + 1 < count; ++i)
        if (!Plane::SameSpot(points[i], points[i + 1]))
            return i;
    return count - 2;
}

/// The first use in the process of each writer family, for the host's usage report.
UsageWaypoint g_instanceAAPolylineUsage{L"Attribute.EnqueueInstanceAAPolyline"};
UsageWaypoint g_lwPolylineUsage{L"Attribute.EnqueueLWPolyline"};

InstancedLineBuffer* AcquireSmoothBatch(BatchDriver& driver) {
    BufferSet*& cache = driver.BufferSets().Cached(BatchCacheEntry::InstancedSmoothLines);
    return static_cast<InstancedLineBuffer*>(AcquireSlotBatch(
        driver, cache, BatchType::InstancedAALines, MaterialKind::kLineInstanceAA, /*transparent=*/true, true));
}

}  // namespace

namespace {

/// Writes a smooth polyline of `count` points (at least 2) into `set` as it stands.
template <class P>
void WriteSmoothPolyline(InstancedLineBuffer& set, uint32_t count, const P* points, const ZT_RGB32* colors,
                         bool integerCoordinates, int32_t colorStride, const VertexPlacement& place) {
    // Every segment leaves the pixel at its far end to the next, but the last that moves, unless the line closes on
    // its first point, where the first segment takes that pixel. Segments of no length after it draw nothing.
    const uint32_t first = FirstMovingSegment(count, points);
    const uint32_t last = LastMovingSegment(count, points);
    const bool closed =
        !Plane::SameSpot(points[last], points[last + 1]) && Plane::SameSpot(points[0], points[count - 1]);
    const auto colorAt = [colors, colorStride](uint32_t i) -> const ZT_RGB32& { return colors[i * colorStride]; };
    // A closed line meets its first segment that moves with its last on the mitre at the point it closes on, where the
    // turn there allows, also where the host gives that point at other depths too, before its first segment that
    // moves or after its last.
    const bool cutsClosing = closed && !integerCoordinates && count > 3;
    SmoothRunCuts cuts{.startSegment = first, .endSegment = last};
    if (cutsClosing) {
        const auto recordOf = [&](uint32_t i) { return PointRecord(points[i], colorAt(i), place, false, false); };
        cuts.start = cuts.end = CutCode(recordOf(last), recordOf(last + 1), recordOf(first + 1), place);
    }
    WriteSmoothRun(
        set, count, integerCoordinates, [points](uint32_t i) -> const P& { return points[i]; }, colorAt,
        [points, count, first, last, closed, cutsClosing, integerCoordinates](uint32_t i) {
            // The two points of one spot that a change of colour keeps (see `WriteWithoutRepeats`), or of two depths,
            // between segments, or about the point a closed line closes on.
            // Logical integers name no cut: there the segment of no length stays the dot that fills the turn's pixel.
            if (!integerCoordinates && i > 0 && i + 2 < count && i < last && Plane::SameSpot(points[i], points[i + 1]))
                return SmoothSegment::Recolors;
            if (cutsClosing && i + 1 < count && (i < first || i > last))
                return SmoothSegment::Recolors;
            return closed || i != last ? SmoothSegment::GoesOn : SmoothSegment::Ends;
        },
        place, cuts);
}

}  // namespace

void EnqueueInstanceAADashes(BatchDriver& driver, uint32_t count, const std::function<ZT_Point_D(uint32_t)>& pointAt,
                             const ZT_RGB32& color, bool on, const SmoothDashJoins& joins) {
    InstancedLineBuffer* set = AcquireSmoothBatch(driver);
    if (!set || count < 2)
        return;
    const bool lastGoesOn = joins.lastGoesOn;
    const auto kindOf = [on, lastGoesOn, count](uint32_t i) {
        if ((i % 2 == 0) != on)
            return SmoothSegment::Gap;
        return lastGoesOn && i + 2 == count ? SmoothSegment::GoesOn : SmoothSegment::Ends;
    };
    WriteSmoothRun(*set, count, false, pointAt, [&color](uint32_t) -> const ZT_RGB32& { return color; }, kindOf,
                   driver.Placement(),
                   {.start = joins.firstCut, .end = lastGoesOn ? joins.lastCut : 0, .endSegment = count - 2});
}

namespace {

/// A line weight, which is in the window's pixels, in device pixels: more of them where the window has a backing
/// scale above 1.
int32_t DevicePixels(int32_t weight, const VertexPlacement& place) {
    if (!(place.pixelStep > 0) || place.pixelStep == 1)
        return weight;
    const double pixels = std::round(static_cast<double>(weight) / place.pixelStep);
    return static_cast<int32_t>(std::clamp(pixels, double(INT32_MIN), double(INT32_MAX)));
}

/// Writes the wide segments of one batch fill, the words of each beside its first point's record.
template <class P>
class WideRun {
public:
    WideRun(LineWeightBuffer& set, const P* points, const ZT_RGB32* colors, int32_t colorStride,
            const ZT_Rendition& rendition, bool integerCoordinates, const VertexPlacement& place)
        : m_set(&set),
          m_points(points),
          m_colors(colors),
          m_colorStride(colorStride),
          m_integer(integerCoordinates),
          m_place(place),
          m_width(std::min(WideLinePixelWidth(DevicePixels(rendition.line_weight(), place)), kWideWidthMost)),
          m_join(static_cast<int32_t>(rendition.line_join())),
          m_startCapStyle(static_cast<int32_t>(rendition.start_cap())),
          m_endCapStyle(static_cast<int32_t>(rendition.end_cap())) {}

    void Retarget(LineWeightBuffer& set) { m_set = &set; }

    /// The most segments before a segment's previous one that it may look back on: fewer on a closed line, whose
    /// segments near its closing point look back across it, so that no two segments each leave a pixel to the other.
    void LimitLookBack(uint32_t most) { m_lookBackMost = std::min(most, kWideLookBackMost); }
    /// The next record is the line's first in this fill: the segments written after it look back as far as it. It
    /// is the open line's first point where `startCap`.
    void StartFill(bool startCap) {
        m_lineStart = m_set->Points().Count();
        m_startCap = startCap;
    }
    /// The line's last record in this fill will be at `record`: the segments written after this look on to those
    /// whose next point lies at or before it. The fill ends the open line where `endCap`.
    void EndFillAt(uint32_t record, bool endCap) {
        m_lineEnd = record;
        m_endCap = endCap;
    }
    uint32_t LookBackMost() const { return m_lookBackMost; }

    /// The record of point `i` alone, as a neighbour or a chunk's closing point.
    void Record(uint32_t i) {
        const ZT_RGB32& color = m_colors[i * m_colorStride];
        if (!color.is_opaque())
            m_set->NoteTranslucentColor();
        m_set->Points().Append(PointRecord(m_points[i], color, m_place, m_integer, true));
    }
    /// The segment from point `i` to the next, with the position flags `flags`.
    void Segment(uint32_t i, uint32_t flags) {
        const uint32_t index = m_set->Points().Count();
        Record(i);
        if (m_integer)
            flags += WideSegmentFlag::kLogical;
        // The line's records before this segment's previous point, as many as the program may take.
        const uint32_t before = index > m_lineStart ? index - m_lineStart - 1 : 0;
        const uint32_t lookBack = std::min(before, m_lookBackMost) << kWideLookBackShift;
        // The segments after the next one whose own next point the fill holds: the k-th of them ends at index + 2 + k.
        const uint32_t after = m_lineEnd >= index + 3 ? m_lineEnd - index - 3 : 0;
        const uint32_t lookAhead = std::min(after, m_lookBackMost) << kWideLookAheadShift;
        // Whether the farthest of those segments either way is the one with the line's cap: so that this segment sees
        // what that one draws beyond its end; where there are none, the previous or the next one.
        const bool seesStart = m_startCap && index > m_lineStart && before <= m_lookBackMost;
        const bool seesEnd = m_endCap && (after > 0 ? after <= m_lookBackMost : index + 3 == m_lineEnd);
        const uint32_t seesCaps = (seesStart ? kWideSeesStartCap : 0) + (seesEnd ? kWideSeesEndCap : 0);
        m_set->MarkPending();
        m_set->AppendWord(index + lookBack + flags + WideStyleBits(m_join, m_startCapStyle, m_endCapStyle, flags));
        m_set->AppendWord(m_width + lookAhead + seesCaps);
    }

private:
    LineWeightBuffer* m_set;
    const P* m_points;
    const ZT_RGB32* m_colors;
    int32_t m_colorStride;
    bool m_integer;
    VertexPlacement m_place;
    uint32_t m_width;
    int32_t m_join;
    int32_t m_startCapStyle;
    int32_t m_endCapStyle;
    uint32_t m_lineStart = 0;
    uint32_t m_lineEnd = 0;
    bool m_startCap = false;
    bool m_endCap = false;
    uint32_t m_lookBackMost = 0;
};

/// Points of room: the records, and the instances with one closing point more.
uint32_t WideRoom(const LineWeightBuffer& set, bool withClosingPoint) {
    const int32_t instances = std::max(set.VertexRoom(), 0);
    return std::min<uint32_t>(set.Points().Room(), static_cast<uint32_t>(instances) + (withClosingPoint ? 1 : 0));
}

/// Segments that fit of a request of `points`, after one more fill when no more than `minimum` points fit.
uint32_t FitWide(LineWeightBuffer& set, uint32_t points, uint32_t minimum) {
    uint32_t room = WideRoom(set, true);
    if (room <= minimum) {
        set.Driver().FlushBuffers(set, true);
        room = WideRoom(set, false);
    }
    const uint32_t fit = std::min(room, points);
    return fit > 0 ? fit - 1 : 0;
}

/// The most segments of no length, a point repeated, that a fill gives up to the next at its end.
constexpr uint32_t kRepeatsMovedOn = 2;

/// Of a fill's `segments` from point `from` of a line of `count` points: as many, or fewer where the fill would end on
/// a point repeated once or twice and the line goes on. About a repeated point the segment after it leaves to the
/// segments before what they draw, which it sees only where the point before the repeat lies in its own fill; so such
/// a fill ends before the repeat, and the next begins with that point's record. A longer run of one point is left
/// where it falls, so that a line parked at one point for many thousands of points still fills each batch.
template <class P>
uint32_t SegmentsBeforeRepeat(const P* points, uint32_t count, uint32_t from, uint32_t segments) {
    const uint32_t end = from + segments;  // the fill's closing point
    if (end + 1 >= count)
        return segments;
    uint32_t repeats = 0;
    while (repeats <= kRepeatsMovedOn && repeats < segments && SamePoint(points[end - repeats - 1], points[end]))
        ++repeats;
    return repeats > 0 && repeats <= kRepeatsMovedOn && repeats < segments ? segments - repeats : segments;
}

LineWeightBuffer* AcquireWideBatch(BatchDriver& driver, bool polyline, bool transparent) {
    const BatchFacts facts = driver.Facts();
    const BatchCacheEntry entry = polyline                           ? BatchCacheEntry::WidePolylines
                                  : transparent && facts.linkedLists ? BatchCacheEntry::TransparentWideSegments
                                                                     : BatchCacheEntry::WideSegments;
    BufferSet*& cache = driver.BufferSets().Cached(entry);
    const BatchType type = polyline ? BatchType::LineWeightPolylines : BatchType::LineWeightSegments;
    return static_cast<LineWeightBuffer*>(
        AcquireSlotBatch(driver, cache, type, MaterialKind::kLineWeight, transparent, /*ordered=*/true));
}

/// Writes a wide polyline whose points the program can place: none of them lies far beyond the window.
template <class P>
void WriteWidePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                       const ZT_Rendition& rendition, int32_t colorStride) {
    if (count < 2)
        return;
    const bool integer = rendition.integer_coordinates();
    const VertexPlacement place = driver.Placement();

    // A segment carries one cap. A two-point line whose caps differ is written as a polyline whose first point
    // repeats: the segment of no length there shows the start cap alone, the line's own segment the end cap. A line
    // of no length on the screen, also one that moves only in depth, as a line of the model seen end on, has no side
    // for either cap to face: it is the dot of its start cap.
    if (count == 2 && rendition.start_cap() != rendition.end_cap() && !Plane::SameSpot(points[0], points[1])) {
        const std::array<P, 3> repeated = {points[0], points[0], points[1]};
        const std::array<ZT_RGB32, 3> repeatedColors = {colors[0], colors[0], colors[colorStride]};
        WriteWidePolyline(driver, 3, repeated.data(), colorStride != 0 ? repeatedColors.data() : colors, rendition,
                          colorStride);
        return;
    }

    if (count == 2) {
        const bool translucent = driver.AntiAliasing() || IsTranslucent({colors, colorStride ? count : 1u},
                                                                        colorStride != 0, driver.Facts().blend);
        LineWeightBuffer* set = AcquireWideBatch(driver, false, translucent);
        if (!set)
            return;
        WideRun<P> run(*set, points, colors, colorStride, rendition, integer, place);
        if (FitWide(*set, 2, 1) == 0)
            return;
        run.Segment(0, WideSegmentFlag::kStartCap + WideSegmentFlag::kEndCap);
        run.Record(1);
        return;
    }

    LineWeightBuffer* set = AcquireWideBatch(driver, true, true);
    if (!set)
        return;
    set->SetTransparentPolyline();
    // A line that comes back to its first point's spot at another depth closes there as on the screen, with the join:
    // drawn open, its butt caps would leave out the join's outer corner, and caps of other kinds show their own shape.
    const bool closed = count > 3 && Plane::ClosesOnItsFirstPoint(std::span<const P>(points, count));
    const auto flagsOf = [&](uint32_t segment) {
        if (closed)
            return 0u;
        uint32_t flags = 0;
        if (segment == 0)
            flags += WideSegmentFlag::kStartCap;
        if (segment == count - 2)
            flags += WideSegmentFlag::kEndCap;
        return flags;
    };

    WideRun<P> run(*set, points, colors, colorStride, rendition, integer, place);
    // Each segment looks back on the segments of its line before its previous one, as far as its fill holds them.
    // The first segments of a closed line look back across its closing point on its last ones, which do not look on
    // to them: so on a closed line no segment looks back on half the line or more.
    const uint32_t segmentsOfLine = count - 1;
    run.LimitLookBack(closed ? (segmentsOfLine - 3) / 2 : kWideLookBackMost);
    // A closed line leads with the points before its closing point: the one before it, and as many more as its first
    // segments look back on.
    const uint32_t lead = closed ? 1 + run.LookBackMost() : 0;
    // A line whose first point repeats starts with a segment of no length: the segment after it tells from its own
    // flag that the one before is the line's start cap, which it has only in the first fill. So the first fill takes
    // both, or the line goes whole into the next.
    const uint32_t leading = SamePoint(points[0], points[1]) ? 1 : 0;
    // The records a fill holds after its closing point where the line goes on, or goes round on a closed line: the
    // points after it, as many as its last segments look on to across it (the k-th segment after the next one of the
    // last ends k + 1 points on, and its own next point lies one further).
    const uint32_t ahead = run.LookBackMost() > 0 ? 2 + run.LookBackMost() : 1;
    // The line's tail, after its last closing point: on a closed line the points after it; on an open one the closing
    // point once more, which tells the segments that look on to the last one that the line ends there.
    const uint32_t tail = closed ? ahead : 1;
    // The records after a fill's closing point at `point`: of an open line, those that it has and its last point once
    // more; a point past a closed line's closing point is the one as far past its first.
    const auto followersOf = [&](uint32_t point) { return closed ? ahead : std::min(ahead, count - point); };
    const auto follow = [&](uint32_t point, uint32_t records) {
        for (uint32_t k = 1; k <= records; ++k)
            run.Record(closed ? (point + k > count - 1 ? point + k - (count - 1) : point + k)
                              : std::min(point + k, count - 1));
    };
    // A fill that splits the line holds its leading points, a segment (two where the first point repeats), its
    // closing point and what follows it; a line that fits, its points and one record of its tail at least.
    const uint32_t splitRecords = lead + 2 + leading + ahead;
    const uint32_t fit = FitWide(*set, count + lead + tail, std::min(splitRecords - 1, count + lead));
    const bool whole = fit >= count + lead;
    if (!whole && fit + 1 < splitRecords)
        return;
    run.StartFill(!closed);
    for (uint32_t i = count - 1 - lead; i < count - 1; ++i)
        run.Record(i);
    const uint32_t first = SegmentsBeforeRepeat(points, count, 0, whole ? count - 1 : fit - lead - ahead);
    // Of the tail, what the fill has room for.
    uint32_t followers = first == count - 1 ? std::min(tail, fit + 1 - lead - count) : followersOf(first);
    run.EndFillAt(set->Points().Count() + first + followers, !closed && first == count - 1);
    for (uint32_t i = 0; i < first; ++i)
        run.Segment(i, flagsOf(i) + (!closed && i == 1 ? WideSegmentFlag::kSecond : 0));
    run.Record(first);

    uint32_t point = first;
    uint32_t remaining = count - first;
    // After a split the fill begins with the points before the current one: the previous segment's start, and as
    // many more as the segments after the split look back on.
    const auto predecessors = [&] {
        const uint32_t from = point - std::min(point, 1 + run.LookBackMost());
        run.StartFill(!closed && from == 0);
        for (uint32_t i = from; i < point; ++i)
            run.Record(i);
    };
    while (remaining > 1) {
        // The segments before the split and those after it each see the others as they are seen.
        follow(point, followers);
        driver.FlushBuffers(*set, true);
        predecessors();
        uint32_t room = WideRoom(*set, true);
        if (room < std::min(remaining + 1, 2 + ahead)) {
            driver.FlushBuffers(*set, true);
            predecessors();
            room = WideRoom(*set, false);
        }
        const bool ends = remaining + 1 <= room;
        if (!ends && room < 2 + ahead)
            return;
        const uint32_t segments = SegmentsBeforeRepeat(points, count, point, ends ? remaining - 1 : room - 1 - ahead);
        followers = segments + 1 == remaining ? std::min(tail, room - remaining) : followersOf(point + segments);
        run.EndFillAt(set->Points().Count() + segments + followers, !closed && segments + 1 == remaining);
        for (uint32_t i = 0; i < segments; ++i)
            run.Segment(point + i, flagsOf(point + i));
        point += segments;
        run.Record(point);
        remaining -= segments;
    }
    follow(count - 1, followers);
    ReportUsageOnce(g_lwPolylineUsage, driver.Facts());
}

/// Has `write` (count, points, colours, colour stride) write the points of a polyline that `keeps` keeps, with their
/// colours: each call of `keeps()` gives a fresh test that answers for points 0, 1, ... in turn whether each stays. The
/// line goes as it stands where every point stays, or where too few would to draw it: fewer than two, or three or fewer
/// of a closed line, which would lose its join at the point it closes on.
template <class P, class Keeps, class Write>
void WriteKeptPoints(uint32_t count, const P* points, const ZT_RGB32* colors, int32_t colorStride, const Keeps& keeps,
                     const Write& write) {
    uint32_t kept = 0;
    {
        auto stays = keeps();
        for (uint32_t i = 0; i < count; ++i)
            kept += stays(i) ? 1 : 0;
    }
    const bool closed = count > 3 && SamePoint(points[0], points[count - 1]);
    if (kept == count || kept < 2 || (closed && kept <= 3)) {
        write(count, points, colors, colorStride);
        return;
    }
    InlineBuffer<P> keptPoints(kept);
    InlineBuffer<ZT_RGB32> keptColors(colorStride != 0 ? kept : 1);
    auto stays = keeps();
    for (uint32_t i = 0, k = 0; i < count; ++i) {
        if (!stays(i))
            continue;
        keptPoints.Data()[k] = points[i];
        keptColors.Data()[colorStride != 0 ? k : 0] = colors[i * colorStride];
        ++k;
    }
    write(kept, keptPoints.Data(), keptColors.Data(), colorStride);
}

/// Has `write` (count, points, colours, colour stride) write a smooth polyline with each run of a repeated point as one
/// point, or, where the colour at the run's last point differs from that at its first, as those two, where that leaves
/// two points or more, and a closed line closed. A segment of no length adds nothing to the line, but the segments
/// about it see only one point either side of their own, too few to tell what the others draw about a run of them:
/// written as it stands, a translucent wide line would blend some pixels there twice, and a line whose end repeats
/// would end round; a thin one lost the mitre of its turn there, and blended the outside of the turn twice or left it
/// out. About one such segment, which keeps the change of colour at the point, a wide line's segments draw the line as
/// without it, and so do a thin one's outside logical coordinates. A line of one point given any number of times, also
/// at several depths as a line of the model seen end on, is the line of that point given twice, the dot of its caps,
/// in the colours of its first and last points: so no open line
/// ends in a run of more than one segment of no length, whose segments would have to look past the line's last record
/// to tell how long the run is.
template <class P, class Write>
void WriteWithoutRepeats(uint32_t count, const P* points, const ZT_RGB32* colors, int32_t colorStride,
                         const Write& write) {
    const auto colorOf = [&](uint32_t i) { return colors[i * colorStride]; };
    if (count > 2 &&
        std::all_of(points + 1, points + count, [&](const P& p) { return Plane::SameSpot(p, points[0]); })) {
        const std::array<P, 2> dot = {points[0], points[count - 1]};
        const std::array<ZT_RGB32, 2> dotColors = {colorOf(0), colorOf(count - 1)};
        write(2, dot.data(), dotColors.data(), colorStride != 0 ? 1 : 0);
        return;
    }
    // Of a run of one point, point i is kept where it starts the run, or ends it with another colour.
    WriteKeptPoints(
        count, points, colors, colorStride,
        [&] {
            return [&, first = uint32_t{0}](uint32_t i) mutable {
                if (i > 0 && !SamePoint(points[i], points[i - 1]))
                    first = i;
                const bool endsRun = i + 1 == count || !SamePoint(points[i + 1], points[i]);
                return i == first || (endsRun && !(colorOf(i) == colorOf(first)));
            };
        },
        write);
}

/// A wide line's segments shorter than this part of its width, where they run straight on, are drawn as the one
/// segment of their run. Each segment looks back on at most `kWideLookBackMost` segments for those that reach into a
/// turn before it; a straight run of segments far shorter than the width could hold more than that within a turn's
/// reach, and the pixels that those farther back cover would be blended again. Segments of a quarter of the width
/// or more span over seven widths in that look-back, farther than two segments overlap at any turn up to the
/// 170 degrees at which mitres end (h tan 85 degrees, under six widths).
constexpr double kDenseWideSegment = 0.25;
/// How far, in device pixels, a point left out of a straight run may lie from the segment drawn in its place: about
/// the rounding of a float coordinate some thousands of pixels from the origin, where a host's points cut from one
/// straight side land, and far below the grid of 1/128 pixel on which the wide line's hard edges are decided.
constexpr double kStraightRunTolerance = 1.0 / 1024;

/// Has `write` (count, points, colours, colour stride) write a wide polyline in pixels with every point left out that
/// lies on a dense straight run: a segment beside it is shorter than `denseLength`, it lies within `tolerance` (both
/// in the points' units) of the segment between the points kept about it, as do the run's points before it, the line
/// goes on past it without turning back, and it has the colour and depth of the points about it, so that the segment
/// drawn in its place draws the run as the host gave it. The first and last points stay, and a line with a point
/// beyond the doubles' range is written as it stands.
template <class P, class Write>
void WriteWithoutDenseStraightRuns(uint32_t count, const P* points, const ZT_RGB32* colors, int32_t colorStride,
                                   double denseLength, double tolerance, const Write& write) {
    const auto inPlane = [points](uint32_t i) {
        return Plane::Vec{static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
    };
    bool measurable = count >= 3;
    for (uint32_t i = 0; measurable && i < count; ++i)
        measurable = inPlane(i).IsFinite();
    if (!measurable) {
        write(count, points, colors, colorStride);
        return;
    }
    const auto alike = [&](uint32_t a, uint32_t b) {
        return points[a].z == points[b].z && colors[a * colorStride] == colors[b * colorStride];
    };
    WriteKeptPoints(
        count, points, colors, colorStride,
        [&] {
            // The point kept last, and the run from it of the points left out since.
            return [&, start = uint32_t{0}, run = StraightRun(inPlane(0), tolerance)](uint32_t i) mutable {
                if (i == 0 || i + 1 == count)
                    return true;
                run.Take(inPlane(i));
                const bool dense = (inPlane(i) - inPlane(i - 1)).Length() < denseLength ||
                                   (inPlane(i + 1) - inPlane(i)).Length() < denseLength;
                if (dense && alike(i, start) && alike(i + 1, i) && run.ReachesTo(inPlane(i + 1)))
                    return false;
                start = i;
                run = StraightRun(inPlane(i), tolerance);
                return true;
            };
        },
        write);
}

}  // namespace

template <class P>
void EnqueueLWPolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                       const ZT_Rendition& rendition, int32_t colorStride) {
    if (count < 2)
        return;
    // In pixels a straight run of points far closer together than the line is wide is one segment; logical
    // coordinates and the camera's are mapped by the view, whose pixels the writer does not measure.
    const VertexPlacement place = driver.Placement();
    const bool inPixels = driver.Facts().projection == ProjectionKind::Pixel && !rendition.integer_coordinates();
    const double width = WideLinePixelWidth(DevicePixels(rendition.line_weight(), place));
    const double pixelStep = place.pixelStep > 0 ? place.pixelStep : 1.0;
    const double denseLength = kDenseWideSegment * width * pixelStep;
    const auto writeWide = [&]<class Q>(uint32_t n, const Q* line, const ZT_RGB32* lineColors, int32_t stride) {
        const auto writeLine = [&](uint32_t k, const Q* kept, const ZT_RGB32* keptColors, int32_t keptStride) {
            WriteWidePolyline(driver, k, kept, keptColors, rendition, keptStride);
        };
        if (inPixels)
            WriteWithoutDenseStraightRuns(n, line, lineColors, stride, denseLength, kStraightRunTolerance * pixelStep,
                                          writeLine);
        else
            writeLine(n, line, lineColors, stride);
    };
    // Lines in pixels with a point far beyond the window are cut to the band around it first; logical coordinates
    // are the view's to map.
    if (inPixels) {
        const double margin = GuardBand::kMargin + 2 * (width + 2) * std::max(1.0, double(place.pixelStep));
        const IntSize device = driver.DeviceSize();
        const std::span<const P> line(points, count);
        if (!GuardBand::AroundWindow(device.width, device.height, std::max(margin, kWideFarReach)).HoldsAll(line)) {
            const BandPieces pieces(GuardBand::AroundWindow(device.width, device.height, margin), line, colors,
                                    colorStride);
            pieces.ForEach([&](uint32_t n, const ZT_Point_D* piece, const ZT_RGB32* pieceColors) {
                WriteWithoutRepeats(n, piece, pieceColors, 1, writeWide);
            });
            return;
        }
    }
    WriteWithoutRepeats(count, points, colors, colorStride, writeWide);
}

template <class P>
void EnqueueInstanceAAPolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                               bool integerCoordinates, int32_t colorStride) {
    if (count < 2)
        return;
    const std::span<const P> line(points, count);
    // A line in pixels that never leaves its first point's spot gives the program no direction to widen it along, and
    // its quad would cover no pixel: it is the dot at that point, as a textured smooth line's last pixel is. The
    // program makes a dot of such a line in logical integers itself.
    const BatchFacts facts = driver.Facts();
    if (!integerCoordinates && facts.projection == ProjectionKind::Pixel &&
        std::ranges::all_of(line, [&](const P& point) { return Plane::SameSpot(point, line.front()); })) {
        EnqueueDot(driver, line.back(), LastPixelColor(colors, count, colorStride, facts.smoothShading), false, true);
        return;
    }
    InstancedLineBuffer* set = AcquireSmoothBatch(driver);
    if (!set)
        return;
    const VertexPlacement place = driver.Placement();
    // Lines in pixels with a point far beyond the window are cut to the band around it first, each piece a line of
    // its own; logical coordinates are the view's to map.
    const IntSize device = driver.DeviceSize();
    if (driver.Facts().projection == ProjectionKind::Pixel && !integerCoordinates &&
        !GuardBand::AroundWindow(device.width, device.height, kSmoothFarReach).HoldsAll(line)) {
        const BandPieces pieces(GuardBand::AroundWindow(device.width, device.height), line, colors, colorStride);
        pieces.ForEach([&](uint32_t n, const ZT_Point_D* piece, const ZT_RGB32* pieceColors) {
            WriteWithoutRepeats(n, piece, pieceColors, 1,
                                [&](uint32_t k, const ZT_Point_D* line, const ZT_RGB32* lineColors, int32_t stride) {
                                    WriteSmoothPolyline(*set, k, line, lineColors, false, stride, place);
                                });
        });
    } else {
        WriteWithoutRepeats(count, points, colors, colorStride,
                            [&](uint32_t k, const P* line, const ZT_RGB32* lineColors, int32_t stride) {
                                WriteSmoothPolyline(*set, k, line, lineColors, integerCoordinates, stride, place);
                            });
    }
    ReportUsageOnce(g_instanceAAPolylineUsage, driver.Facts());
}

#define VX_INSTANTIATE_INSTANCED_LINES(P)                                                                         \
    template void EnqueueInstanceAAPolyline<P>(BatchDriver&, uint32_t, const P*, const ZT_RGB32*, bool, int32_t); \
    template void EnqueueLWPolyline<P>(BatchDriver&, uint32_t, const P*, const ZT_RGB32*, const ZT_Rendition&, int32_t);
VX_INSTANTIATE_INSTANCED_LINES(ZT_DCI_Point)
VX_INSTANTIATE_INSTANCED_LINES(ZT_Point)
VX_INSTANTIATE_INSTANCED_LINES(ZT_Point_D)
#undef VX_INSTANTIATE_INSTANCED_LINES

}  // namespace Brivant::Graphics
