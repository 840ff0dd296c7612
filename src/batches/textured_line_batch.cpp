#include "batches/textured_line_batch.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <type_traits>

#include "base/guard_band.h"
#include "base/straight_run.h"
#include "batches/batch_acquisition.h"
#include "batches/instanced_line_batch.h"
#include "batches/line_records.h"
#include "batches/polyline_batch.h"
#include "batches/triangle_batch.h"
#include "batches/usage_waypoint.h"
#include "effects/line_materials.h"

namespace Brivant::Graphics {
namespace {

/// The two triangles of a quad from its first corner record `b`: a polyline's (and its tail's) wind one way, a dash's
/// and a dot's the other.
constexpr std::array<uint32_t, 6> kPolylineQuad = {0, 2, 3, 0, 3, 1};
constexpr std::array<uint32_t, 6> kDashQuad = {0, 3, 2, 0, 1, 3};

/// A quad needs this much room: four corner records, six indices, and two endpoint pairs.
constexpr int32_t kQuadVertices = 4;
constexpr uint32_t kQuadIndices = 6;
constexpr uint32_t kQuadPairFloats = 4;

/// How far a translucent open line's tail and a translucent dot reach along x, in device pixels.
constexpr float kTailLength = 0.95f;

/// The corner codes of a dot's start end, which the program draws a third as wide; and of every other end.
constexpr uint8_t kDotStart = 1;
constexpr uint8_t kLineEnd = 0;

UsageWaypoint g_texAAPolylineUsage{L"Attribute.EnqueueTexAAPolyline"};
UsageWaypoint g_texAAPolytriangleUsage{L"Attribute.EnqueueTexAAPolytriangle"};

/// The corner code of a strip's vertex: the program keeps it where its position lies, and does not soften it.
constexpr float kTriangleCorner = 1;
/// A strip chunk starts only with room for three positions in the vertex texture.
constexpr uint32_t kStripPairFloats = 6;

/// `ordered` false takes the batch without drawing the other ordered batches first.
LineAABuffer* AcquireTexturedBatch(BatchDriver& driver, bool ordered = true) {
    BufferSet*& cache = driver.BufferSets().Cached(BatchCacheEntry::TexturedSmoothLines);
    return static_cast<LineAABuffer*>(AcquireSlotBatch(driver, cache, BatchType::TexturedAALines, MaterialKind::kLineAA,
                                                       /*transparent=*/true, ordered));
}

/// The position of a point in the vertex texture, with the logical offsets: a double point is placed in double and
/// rounded, an integer one converted first.
template <class P>
EndpointPair PairOf(const P& point, const VertexPlacement& place, float alongX = 0) {
    using Wide = std::conditional_t<std::is_same_v<decltype(point.x), double>, double, float>;
    return {
        static_cast<float>(static_cast<Wide>(point.x) + static_cast<Wide>(alongX) + static_cast<Wide>(place.offsetX)),
        static_cast<float>(static_cast<Wide>(point.y) + static_cast<Wide>(place.offsetY))};
}

void AppendPair(VX_Buffers& set, const EndpointPair& pair) {
    set.AppendVertexTexture(pair.x);
    set.AppendVertexTexture(pair.y);
}

void AppendQuadIndices(VX_Buffers& set, uint32_t base, const std::array<uint32_t, 6>& order) {
    for (const uint32_t corner : order)
        set.AppendIndex(base + corner);
}

/// The largest 16-bit index stays unused: Direct3D 11 under Wine takes it for a strip cut even in a triangle list,
/// and drops the two triangles of the quad that would name it, the last of a full batch.
constexpr int32_t kLargestUsableIndex = 0xFFFE;

/// Whole vertices that the batch's 16-bit indices can still name.
int32_t QuadVertexRoom(const VX_Buffers& set) {
    const int32_t namable = kLargestUsableIndex + 1 - static_cast<int32_t>(set.NextVertexIndex());
    return std::min(set.VertexRoom(), namable);
}

bool LacksQuadRoom(const VX_Buffers& set) {
    return QuadVertexRoom(set) < kQuadVertices || set.IndexRoom() < kQuadIndices;
}

bool LacksPairRoom(const VX_Buffers& set) {
    return set.VertexTexture().Room() < kQuadPairFloats;
}

/// Sizes the next chunk of a run of `points`, flushing the batch first when it lacks the room of one quad; the
/// texture's room is taken before that flush, as the chunk's first pairs may have to share it.
uint32_t NextChunk(LineAABuffer& set, uint32_t points) {
    if (LacksPairRoom(set))
        set.Driver().FlushBuffers(set, true);
    const uint32_t textureRoom = set.VertexTexture().Room();
    if (LacksQuadRoom(set))
        set.Driver().FlushBuffers(set, true);
    return TexturedChunkSegments(points, textureRoom, QuadVertexRoom(set), set.IndexRoom());
}

/// Hands each chunk of a run of `count` points to `write(first, segments)`, flushing the batch between chunks: the
/// next chunk starts again from the last point of the one before. False when the batch had no room at all.
template <class WriteChunk>
bool WriteChunks(LineAABuffer& set, uint32_t count, WriteChunk write) {
    uint32_t first = 0;
    uint32_t remaining = count;
    for (;;) {
        const uint32_t segments = NextChunk(set, remaining);
        if (segments == 0)
            return false;
        write(first, segments);
        first += segments;
        remaining -= segments;
        if (remaining <= 1)
            return true;
        set.Driver().FlushBuffers(set, true);
    }
}

/// The translucent end of an open polyline at its last point: a short quad from it along x, so that the last pixel
/// is covered once. After a flush the point's pair is written again, for the tail's start corners to address.
template <class P>
void WriteTail(LineAABuffer& set, const P& last, const ZT_RGB32& color, const VertexPlacement& place) {
    if (LacksQuadRoom(set) || LacksPairRoom(set)) {
        set.Driver().FlushBuffers(set, true);
        AppendPair(set, PairOf(last, place));
    }
    const uint32_t base = set.NextVertexIndex();
    const uint32_t pair = set.NextPairIndex() - 1;
    WriteTexAACorners<P>(set, EndpointCode(pair, true), last.z, color, kLineEnd, place);
    WriteTexAACorners<P>(set, EndpointCode(pair + 1, false), last.z, color, kLineEnd, place);
    // The tail's end is placed in float, from the rounded point: one device pixel is the backing scale's reciprocal.
    const ZT_Point rounded{static_cast<float>(last.x), static_cast<float>(last.y), 0};
    AppendPair(set, PairOf(rounded, place, kTailLength * place.pixelStep));
    AppendQuadIndices(set, base, kPolylineQuad);
}

/// One vertex of a translucent strip, with its position as the next pair of the vertex texture; the last vertex of a
/// chunk has its code negated.
template <class P>
void WriteTexAAStripVertex(LineAABuffer& set, const P& point, const ZT_RGB32& color, bool lastOfChunk,
                           const VertexPlacement& place) {
    using Wide = std::conditional_t<std::is_same_v<decltype(point.z), double>, double, float>;
    const auto depth = static_cast<float>(static_cast<Wide>(point.z) * static_cast<Wide>(place.depthScale) +
                                          static_cast<Wide>(place.drawOrderDepth));
    const TexturedCornerRecord record{.endpoint = EndpointCode(set.NextPairIndex(), !lastOfChunk),
                                      .corner = kTriangleCorner,
                                      .depth = depth,
                                      .color = color.argb()};
    set.MarkPending();
    set.AppendFloat(record.endpoint);
    set.AppendFloat(record.corner);
    set.AppendFloat(record.depth);
    set.AppendWord(record.color);
    AppendPair(set, PairOf(point, place));
}

/// Triangles of the next chunk of a strip of `points`: the common limit of strips, and one position a vertex in the
/// vertex texture.
uint32_t TexAAStripTriangles(const LineAABuffer& set, uint32_t points) {
    const auto positions = static_cast<int64_t>(set.VertexTexture().Room() / 2);
    const int64_t textureLimit = std::max<int64_t>(positions - 2, 0);
    return static_cast<uint32_t>(
        std::min<int64_t>(ChunkTriangles(points, QuadVertexRoom(set), set.IndexRoom()), textureLimit));
}

}  // namespace

LineAABuffer::LineAABuffer(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t primitive,
                           uint32_t capacity, bool vertexTextureMode)
    : VX_Buffers(driver, std::move(format), primitive, MaterialKind::kLineAA, capacity),
      m_vertexTextureMode(vertexTextureMode) {}

template <class P>
void WriteTexAACorners(VX_Buffers& set, float endpointCode, decltype(P::z) z, const ZT_RGB32& color, uint8_t end,
                       const VertexPlacement& place) {
    using Wide = std::conditional_t<std::is_same_v<decltype(P::z), double>, double, float>;
    const auto depth = static_cast<float>(static_cast<Wide>(z) * static_cast<Wide>(place.depthScale) +
                                          static_cast<Wide>(place.drawOrderDepth));
    const float firstCorner = 8.0f * static_cast<float>(end);
    set.MarkPending();
    for (const float corner : {firstCorner, firstCorner + 2}) {
        const TexturedCornerRecord record{
            .endpoint = endpointCode, .corner = corner, .depth = depth, .color = color.argb()};
        set.AppendFloat(record.endpoint);
        set.AppendFloat(record.corner);
        set.AppendFloat(record.depth);
        set.AppendWord(record.color);
    }
}

namespace {

/// How an opaque open line's last pixel is drawn: as any dot, or beside the lines of a run of its colour
/// (`EnqueueRunEnd`), which it `continues` or may start.
struct OpaqueEnd {
    bool joinsRun = false;
    bool continues = false;
};

/// Writes a textured smooth polyline of `count` points (at least 2) into `set` as it stands.
template <class P>
void WriteTexAAPolyline(BatchDriver& driver, LineAABuffer* set, uint32_t count, const P* points, const ZT_RGB32* colors,
                        int32_t colorStride, OpaqueEnd opaqueEnd = {}) {
    const BatchFacts facts = driver.Facts();
    const VertexPlacement place = driver.Placement();
    const auto colorOf = [&](uint32_t i) -> const ZT_RGB32& { return colors[i * static_cast<uint32_t>(colorStride)]; };

    const bool written = WriteChunks(*set, count, [&](uint32_t first, uint32_t segments) {
        uint32_t base = set->NextVertexIndex();
        for (uint32_t i = 0; i <= segments; ++i) {
            const P& point = points[first + i];
            const ZT_RGB32& color = colorOf(first + i);
            const uint32_t pair = set->NextPairIndex();
            if (i > 0) {
                WriteTexAACorners<P>(*set, EndpointCode(pair, false), point.z, color, kLineEnd, place);
                AppendQuadIndices(*set, base, kPolylineQuad);
                base += kQuadVertices;
            }
            if (i < segments)
                WriteTexAACorners<P>(*set, EndpointCode(pair, true), point.z, color, kLineEnd, place);
            AppendPair(*set, PairOf(point, place));
        }
    });
    if (!written)
        return;

    const P& last = points[count - 1];
    const bool open =
        facts.projection == ProjectionKind::Pixel && !Plane::ClosesOnItsFirstPoint(std::span<const P>(points, count));
    if (open) {
        const ZT_RGB32& color = LastPixelColor(colors, count, colorStride, facts.smoothShading);
        if (color.is_opaque() && opaqueEnd.joinsRun)
            EnqueueRunEnd(driver, *set, last, color, opaqueEnd.continues, RunEnds::PixelLines);
        else if (color.is_opaque())
            EnqueueDot(driver, last, color, false, true);
        else
            WriteTail(*set, last, color, place);
    } else if (opaqueEnd.continues) {
        // A closed line of the run's colour has no last pixel and stays in the run.
        driver.BufferSets().LineRun().lineVertices = set->NextVertexIndex();
    }
}

}  // namespace

template <class P>
void EnqueueTexAAPolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                          int32_t colorStride) {
    if (count < 2)
        return;
    const BatchFacts facts = driver.Facts();
    // Lines with a point far beyond the window are cut to the band around it first, each piece a line of its own,
    // as the instanced smooth lines are.
    const std::span<const P> line(points, count);
    const IntSize device = driver.DeviceSize();
    const bool cut = facts.projection == ProjectionKind::Pixel &&
                     !GuardBand::AroundWindow(device.width, device.height, kSmoothFarReach).HoldsAll(line);
    // Without draw order an opaque line's last pixel is a one-pixel line of another batch, which taking either batch
    // would draw first: lines of one opaque colour keep both pending instead (`EnqueueRunEnd`).
    const std::optional<uint32_t> runColor = !cut && !facts.drawOrder && facts.projection == ProjectionKind::Pixel
                                                 ? OneOpaqueColor(colors, count, colorStride != 0)
                                                 : std::nullopt;
    const bool continuesRun =
        runColor && ContinuesRun(driver.BufferSets(), *runColor, RunBatchesOf(RunEnds::PixelLines, facts));
    LineAABuffer* set = AcquireTexturedBatch(driver, /*ordered=*/!continuesRun);
    if (!set)
        return;
    if (cut) {
        const BandPieces pieces(GuardBand::AroundWindow(device.width, device.height), line, colors, colorStride);
        pieces.ForEach([&](uint32_t n, const ZT_Point_D* piece, const ZT_RGB32* pieceColors) {
            WriteTexAAPolyline(driver, set, n, piece, pieceColors, 1);
        });
    } else {
        // A run starts only in a batch that holds nothing of other lines.
        const bool joinsRun = continuesRun || (runColor && (driver.BufferSets().Pending() & set->BatchBit()) == 0);
        WriteTexAAPolyline(driver, set, count, points, colors, colorStride, {joinsRun, continuesRun});
    }
    ReportUsageOnce(g_texAAPolylineUsage, driver.Facts());
}

template <class P>
void EnqueueTexAADot(BatchDriver& driver, const P& point, const ZT_RGB32& color) {
    LineAABuffer* set = AcquireTexturedBatch(driver);
    if (!set)
        return;
    if (LacksQuadRoom(*set))
        driver.FlushBuffers(*set, true);
    if (LacksPairRoom(*set))
        driver.FlushBuffers(*set, true);
    const VertexPlacement place = driver.Placement();
    const uint32_t base = set->NextVertexIndex();
    const uint32_t pair = set->NextPairIndex();
    WriteTexAACorners<P>(*set, EndpointCode(pair, true), point.z, color, kDotStart, place);
    AppendPair(*set, PairOf(point, place));
    WriteTexAACorners<P>(*set, EndpointCode(pair + 1, false), point.z, color, kLineEnd, place);
    // The far end is placed in float, from the rounded point: one device pixel is the backing scale's reciprocal.
    const ZT_Point rounded{static_cast<float>(point.x), static_cast<float>(point.y), 0};
    AppendPair(*set, PairOf(rounded, place, kTailLength * place.pixelStep));
    AppendQuadIndices(*set, base, kDashQuad);
}

void EnqueueTexAADashes(BatchDriver& driver, uint32_t count, const std::function<ZT_Point_D(uint32_t)>& pointAt,
                        const ZT_RGB32& color, bool on) {
    LineAABuffer* set = AcquireTexturedBatch(driver);
    if (!set || count < 2)
        return;
    const VertexPlacement place = driver.Placement();
    WriteChunks(*set, count, [&](uint32_t first, uint32_t segments) {
        ZT_Point_D start = pointAt(first);
        for (uint32_t i = 0; i < segments; ++i) {
            const uint32_t segment = first + i;
            const ZT_Point_D end = pointAt(segment + 1);
            // A gap appends nothing.
            if ((segment % 2 == 0) == on) {
                const uint32_t base = set->NextVertexIndex();
                const uint32_t pair = set->NextPairIndex();
                WriteTexAACorners<ZT_Point_D>(*set, EndpointCode(pair, true), start.z, color, kLineEnd, place);
                AppendPair(*set, PairOf(start, place));
                WriteTexAACorners<ZT_Point_D>(*set, EndpointCode(pair + 1, false), end.z, color, kLineEnd, place);
                AppendPair(*set, PairOf(end, place));
                AppendQuadIndices(*set, base, kDashQuad);
            }
            start = end;
        }
    });
}

namespace {

/// Writes a strip of `count` points (at least 3) as triangles of the textured batch, `pointAt(i)` in `colorAt(i)`,
/// in chunks that start again from the last two points of the one before. False when the batch had no room at all.
template <class PointAt, class ColorAt>
bool WriteTexAAStrip(BatchDriver& driver, LineAABuffer& set, const VertexPlacement& place, uint32_t count,
                     PointAt pointAt, ColorAt colorAt) {
    const auto makeRoom = [&] {
        if (set.VertexTexture().Room() < kStripPairFloats)
            driver.FlushBuffers(set, true);
        if (QuadVertexRoom(set) < 3 || set.IndexRoom() < 3)
            driver.FlushBuffers(set, true);
    };

    makeRoom();
    uint32_t first = 0;
    uint32_t remaining = count;
    for (;;) {
        const uint32_t triangles = TexAAStripTriangles(set, remaining);
        if (triangles == 0)
            return false;
        const uint32_t base = set.NextVertexIndex();
        for (uint32_t i = 0; i < triangles; ++i) {
            WriteTexAAStripVertex(set, pointAt(first + i), colorAt(first + i), false, place);
            for (uint32_t corner = 0; corner < 3; ++corner)
                set.AppendIndex(base + i + corner);
        }
        WriteTexAAStripVertex(set, pointAt(first + triangles), colorAt(first + triangles), false, place);
        WriteTexAAStripVertex(set, pointAt(first + triangles + 1), colorAt(first + triangles + 1), true, place);
        remaining -= triangles;
        first += triangles;
        if (remaining <= 2)
            return true;
        driver.FlushBuffers(set, true);
        makeRoom();
    }
}

}  // namespace

template <class P>
void EnqueueTexAAPolytriangle(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                              int32_t colorStride) {
    if (count < 3)
        return;
    const BatchFacts facts = driver.Facts();
    const std::span<const P> strip(points, count);
    const std::optional<StripBands> bands = BandsToCut(driver, facts, false, strip);
    if (bands && LeavesNothingInBand(*bands, strip))
        return;
    LineAABuffer* set = AcquireTexturedBatch(driver);
    if (!set)
        return;
    const VertexPlacement place = driver.Placement();
    const auto colorOf = [&](size_t i) -> const ZT_RGB32& { return colors[colorStride != 0 ? i : 0]; };
    const bool triangleDepths = TrianglesTakeDepths(facts, {colors, colorStride != 0 ? count : 1}, colorStride != 0);
    TriangleDepths depths(driver);
    // Points `first` to `first + n - 1` of `pointAt`, each vertex in `colorAt`.
    const auto writeRun = [&](size_t first, size_t n, const auto& pointAt, const auto& colorAt) {
        if (!triangleDepths) {
            return WriteTexAAStrip(
                driver, *set, place, static_cast<uint32_t>(n),
                [&](uint32_t i) -> decltype(auto) { return pointAt(first + i); },
                [&](uint32_t i) -> const ZT_RGB32& { return colorAt(first + i); });
        }
        bool written = true;
        for (size_t t = first; t + 2 < first + n; ++t) {
            written = WriteTexAAStrip(
                          driver, *set, depths.Next(), 3, [&](uint32_t c) -> decltype(auto) { return pointAt(t + c); },
                          [&](uint32_t c) -> const ZT_RGB32& { return colorAt(t + c); }) &&
                      written;
        }
        return written;
    };
    const auto pointOf = [&](size_t i) -> const P& { return points[i]; };
    if (bands) {
        bool written = true;
        ForEachCutColoredStripPart(
            *bands, strip, colorOf, colorStride != 0 && facts.smoothShading,
            [&](size_t first, size_t n) { written = writeRun(first, n, pointOf, colorOf) && written; },
            [&](const std::array<ZT_Point_D, 3>& at, const std::array<ZT_RGB32, 3>& atColors) {
                written = writeRun(
                              0, 3, [&](size_t c) -> const ZT_Point_D& { return at[c]; },
                              [&](size_t c) -> const ZT_RGB32& { return atColors[c]; }) &&
                          written;
            });
        if (!written)
            return;
    } else if (!writeRun(0, count, pointOf, colorOf)) {
        return;
    }
    ReportUsageOnce(g_texAAPolytriangleUsage, facts);
}

// The material's batch and flush, beside the batch they drive

std::unique_ptr<VX_Buffers> VX_LineAAMaterial::CreateBuffer(BatchDriver& driver, uint32_t primitiveKind,
                                                            bool vertexTextureMode, uint32_t capacity) {
    if (!PrepareForBuffer(driver))
        return nullptr;
    auto set = std::make_unique<LineAABuffer>(driver, Devices::AcquireFormat(VertexFlags()), primitiveKind, capacity,
                                              vertexTextureMode);
    return set->IsReleased() ? nullptr : std::move(set);
}

void VX_LineAAMaterial::Flush(VX_Buffers& set) {
    auto* lines = dynamic_cast<LineAABuffer*>(&set);
    if (!lines || !lines->VertexTextureMode()) {
        WriteTexturedDrawParameters(nullptr, false);
        return;
    }
    WriteTexturedDrawParameters(set.UploadVertexTexture(), true);
    EnableBlending();
}

#define VX_INSTANTIATE_TEXTURED_LINES(P)                                                               \
    template void WriteTexAACorners<P>(VX_Buffers&, float, decltype(P::z), const ZT_RGB32&, uint8_t,   \
                                       const VertexPlacement&);                                        \
    template void EnqueueTexAAPolyline<P>(BatchDriver&, uint32_t, const P*, const ZT_RGB32*, int32_t); \
    template void EnqueueTexAADot<P>(BatchDriver&, const P&, const ZT_RGB32&);                         \
    template void EnqueueTexAAPolytriangle<P>(BatchDriver&, uint32_t, const P*, const ZT_RGB32*, int32_t);
VX_INSTANTIATE_TEXTURED_LINES(ZT_DCI_Point)
VX_INSTANTIATE_TEXTURED_LINES(ZT_Point)
VX_INSTANTIATE_TEXTURED_LINES(ZT_Point_D)
#undef VX_INSTANTIATE_TEXTURED_LINES

}  // namespace Brivant::Graphics
