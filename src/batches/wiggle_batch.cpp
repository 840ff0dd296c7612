#include "batches/wiggle_batch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "base/guard_band.h"
#include "batches/batch_acquisition.h"
#include "batches/line_records.h"
#include "batches/polyline_batch.h"
#include "effects/wiggle_effect.h"

namespace Brivant::Graphics {

namespace {

/// The effect places each pixel of the band in single precision from the segment's ends: where an end lies further
/// from the window than this, a line crossing it comes out in dashes, or not at all.
constexpr double kWiggleFarReach = 0x1p20;
/// How far beyond the window such a line is cut: near enough for single precision, and far enough that the wave,
/// which swells from each segment's ends to its middle, keeps its full height inside the window.
constexpr double kWiggleCutMargin = 0x1p16;

/// A step along the line, which the wave's phase runs on. A step to or from a point at no finite place adds nothing,
/// so that the segments beyond it keep their wave, as a plain line keeps the segments beyond such a point: a distance
/// that is no number would keep no pixel of their bands off the line.
template <class Wide>
Wide FiniteStep(Wide step) {
    return std::isfinite(step) ? step : Wide{0};
}

/// The distance word of a point: beyond the largest float, the largest float, so that it stays a number.
template <class Wide>
float DistanceWord(Wide distance) {
    constexpr auto kLargest = static_cast<Wide>(std::numeric_limits<float>::max());
    return static_cast<float>(std::clamp(distance, -kLargest, kLargest));
}

/// Writes one run of `count` points, point i at `pointAt(i)` in `colorAt(i)` and `distanceAt(i)` along the whole
/// polyline; each is asked for in order, and once more where a chunk starts again from it.
template <class PointAt, class ColorAt, class DistanceAt>
void WriteWiggleRun(VX_Buffers& set, const VertexPlacement& place, uint32_t count, PointAt pointAt, ColorAt colorAt,
                    DistanceAt distanceAt) {
    const auto vertex = [&](uint32_t i) {
        const auto& point = pointAt(i);
        using Wide = std::conditional_t<std::is_same_v<decltype(point.x), double>, double, float>;
        const WiggleVertex record{
            .x = static_cast<float>(static_cast<Wide>(point.x) + static_cast<Wide>(place.offsetX)),
            .y = static_cast<float>(static_cast<Wide>(point.y) + static_cast<Wide>(place.offsetY)),
            .depth = static_cast<float>(static_cast<Wide>(point.z) * static_cast<Wide>(place.depthScale) +
                                        static_cast<Wide>(place.drawOrderDepth)),
            .color = colorAt(i).argb(),
            .distance = DistanceWord(distanceAt(i)),
            .drawOrderZ = place.drawOrderDepth};
        set.MarkPending();
        set.AppendFloat(record.x);
        set.AppendFloat(record.y);
        set.AppendFloat(record.depth);
        set.AppendWord(record.color);
        set.AppendFloat(record.distance);
        set.AppendFloat(record.drawOrderZ);
    };
    WriteLineRun(set, count, vertex, [](uint32_t) { return true; });
}

}  // namespace

template <class P>
void EnqueueWigglePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                           int32_t colorStride) {
    if (count == 0)
        return;
    BufferSet*& cache = driver.BufferSets().Cached(BatchCacheEntry::WiggleLines);
    VX_Buffers* set = AcquireSlotBatch(driver, cache, BatchType::Lines, MaterialKind::kLineFWiggle,
                                       /*transparent=*/false, /*ordered=*/true);
    if (!set)
        return;
    const VertexPlacement place = driver.Placement();

    // A line that reaches far beyond the window is cut to the band around it, each piece a line of its own that
    // keeps its distance along the whole line, and so its wave.
    const std::span<const P> line(points, count);
    const IntSize device = driver.DeviceSize();
    if (driver.Facts().projection == ProjectionKind::Pixel &&
        !GuardBand::AroundWindow(device.width, device.height, kWiggleFarReach).HoldsAll(line)) {
        const GuardBand band = GuardBand::AroundWindow(device.width, device.height, kWiggleCutMargin);
        // The distance of each cut end is its distance along the whole line, walked in order with the segments.
        size_t walked = 0;
        double distance = 0;
        const auto distanceAt = [&](size_t i, double t) {
            for (; walked < i; ++walked)
                distance += FiniteStep(
                    std::hypot(static_cast<double>(line[walked + 1].x) - static_cast<double>(line[walked].x),
                               static_cast<double>(line[walked + 1].y) - static_cast<double>(line[walked].y)));
            const double length =
                FiniteStep(std::hypot(static_cast<double>(line[i + 1].x) - static_cast<double>(line[i].x),
                                      static_cast<double>(line[i + 1].y) - static_cast<double>(line[i].y)));
            return distance + t * length;
        };
        for (const PieceAlong& piece : BandPiecesAlong(band, line, colors, colorStride, distanceAt))
            WriteWiggleRun(
                *set, place, static_cast<uint32_t>(piece.points.size()),
                [&](uint32_t i) -> const ZT_Point_D& { return piece.points[i]; },
                [&](uint32_t i) -> const ZT_RGB32& { return piece.colors[i]; },
                [&](uint32_t i) { return piece.along[i]; });
        return;
    }

    using Wide = std::conditional_t<std::is_same_v<decltype(points->x), double>, double, float>;
    // The chunks ask for each point in order, the point where one starts again twice: the distance walks with them.
    uint32_t walked = 0;
    Wide distance = 0;
    WriteWiggleRun(
        *set, place, count, [&](uint32_t i) -> const P& { return points[i]; },
        [&](uint32_t i) -> const ZT_RGB32& { return colors[i * static_cast<uint32_t>(colorStride)]; },
        [&](uint32_t i) {
            for (; walked < i; ++walked) {
                const Wide dx = static_cast<Wide>(points[walked + 1].x) - static_cast<Wide>(points[walked].x);
                const Wide dy = static_cast<Wide>(points[walked + 1].y) - static_cast<Wide>(points[walked].y);
                distance += FiniteStep(std::sqrt(dx * dx + dy * dy));
            }
            return distance;
        });
}

// The preview materials' batch, beside the batch it makes

std::unique_ptr<VX_Buffers> VX_PreviewLineMaterial::CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool,
                                                                 uint32_t capacity) {
    const Ref<Devices::VertexFormat> format = EffectVertexFormat(driver);
    if (!format)
        return nullptr;
    auto set = std::make_unique<VX_Buffers>(driver, format, primitiveKind, Kind(), capacity);
    return set->IsReleased() ? nullptr : std::move(set);
}

template void EnqueueWigglePolyline<ZT_DCI_Point>(BatchDriver&, uint32_t, const ZT_DCI_Point*, const ZT_RGB32*,
                                                  int32_t);
template void EnqueueWigglePolyline<ZT_Point>(BatchDriver&, uint32_t, const ZT_Point*, const ZT_RGB32*, int32_t);
template void EnqueueWigglePolyline<ZT_Point_D>(BatchDriver&, uint32_t, const ZT_Point_D*, const ZT_RGB32*, int32_t);

}  // namespace Brivant::Graphics
