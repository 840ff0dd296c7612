#include "batches/wiggle_batch.h"

#include <cmath>
#include <type_traits>

#include "batches/batch_acquisition.h"
#include "batches/line_records.h"
#include "batches/polyline_batch.h"
#include "effects/wiggle_effect.h"

namespace Brivant::Graphics {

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
    using Wide = std::conditional_t<std::is_same_v<decltype(points->x), double>, double, float>;

    // The chunks ask for each point in order, the point where one starts again twice: the distance walks with them.
    uint32_t walked = 0;
    Wide distance = 0;
    const auto vertex = [&](uint32_t i) {
        for (; walked < i; ++walked) {
            const Wide dx = static_cast<Wide>(points[walked + 1].x) - static_cast<Wide>(points[walked].x);
            const Wide dy = static_cast<Wide>(points[walked + 1].y) - static_cast<Wide>(points[walked].y);
            distance += std::sqrt(dx * dx + dy * dy);
        }
        const P& point = points[i];
        const WiggleVertex record{
            .x = static_cast<float>(static_cast<Wide>(point.x) + static_cast<Wide>(place.offsetX)),
            .y = static_cast<float>(static_cast<Wide>(point.y) + static_cast<Wide>(place.offsetY)),
            .depth = static_cast<float>(static_cast<Wide>(point.z) * static_cast<Wide>(place.depthScale) +
                                        static_cast<Wide>(place.drawOrderDepth)),
            .color = colors[i * static_cast<uint32_t>(colorStride)].argb(),
            .distance = static_cast<float>(distance),
            .drawOrderZ = place.drawOrderDepth};
        set->MarkPending();
        set->AppendFloat(record.x);
        set->AppendFloat(record.y);
        set->AppendFloat(record.depth);
        set->AppendWord(record.color);
        set->AppendFloat(record.distance);
        set->AppendFloat(record.drawOrderZ);
    };
    WriteLineRun(*set, count, vertex, [](uint32_t) { return true; });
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
