#include "batches/textured_edge_batch.h"

#include <algorithm>

#include "batches/batch_acquisition.h"
#include "batches/line_records.h"
#include "batches/polyline_batch.h"
#include "effects/textured_edge_effect.h"

namespace Brivant::Graphics {

template <class P>
void EnqueueTexturedEdgePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                                 bool wide, int32_t colorStride) {
    if (count == 0)
        return;
    // A stroke whose image could not be loaded is absent: its lines are not drawn, rather than drawn as solid bands.
    const auto* material = dynamic_cast<const VX_TexturedEdgeMaterial*>(driver.Material(MaterialKind::kTexturedEdge));
    if (!material || !(wide ? material->StrokeWidthTexture() : material->StrokeTexture()))
        return;
    BufferSet*& cache = driver.BufferSets().Cached(BatchCacheEntry::TexturedEdgeLines);
    VX_Buffers* set = AcquireSlotBatch(driver, cache, BatchType::TexturedEdges, MaterialKind::kTexturedEdge,
                                       /*transparent=*/false, /*ordered=*/true);
    if (!set)
        return;
    const VertexPlacement place = driver.Placement();
    const float sign = wide ? -1.0f : 1.0f;
    const auto vertex = [&](uint32_t i, uint32_t pointsCounted) {
        WritePointVertex(*set, place, points[i], colors[i * static_cast<uint32_t>(colorStride)], false);
        set->AppendFloat(static_cast<float>(i));
        set->AppendFloat(sign * static_cast<float>(pointsCounted));
    };
    // A segment takes one vertex and four indices; the piece's last point one more vertex.
    const auto lacksRoom = [set] { return set->VertexRoom() < 2 || set->IndexRoom() < 4; };
    if (lacksRoom())
        driver.FlushBuffers(*set, true);
    uint32_t first = 0;
    for (;;) {
        const uint32_t remaining = count - first;
        const uint32_t segments = TexturedEdgeSegments(remaining, set->VertexRoom(), set->IndexRoom());
        const uint32_t base = set->NextVertexIndex();
        for (uint32_t i = 0; i < segments; ++i) {
            vertex(first + i, count);
            set->AppendIndex(i > 0 ? base + i - 1 : base);
            set->AppendIndex(base + i);
            set->AppendIndex(base + i + 1);
            set->AppendIndex(std::min(base + i + 2, base + segments));
        }
        vertex(first + segments, remaining - segments);
        first += segments;
        if (count - first <= 1 || segments == 0)
            return;
        driver.FlushBuffers(*set, true);
        if (lacksRoom())
            driver.FlushBuffers(*set, true);
    }
}

template void EnqueueTexturedEdgePolyline<ZT_DCI_Point>(BatchDriver&, uint32_t, const ZT_DCI_Point*, const ZT_RGB32*,
                                                        bool, int32_t);
template void EnqueueTexturedEdgePolyline<ZT_Point>(BatchDriver&, uint32_t, const ZT_Point*, const ZT_RGB32*, bool,
                                                    int32_t);
template void EnqueueTexturedEdgePolyline<ZT_Point_D>(BatchDriver&, uint32_t, const ZT_Point_D*, const ZT_RGB32*, bool,
                                                      int32_t);

}  // namespace Brivant::Graphics
