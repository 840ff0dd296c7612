#include "batches/polyline_batch.h"

#include "effects/material.h"

namespace Brivant::Graphics {
namespace {

/// The engine's plain vertex material stands in on a device kind that has no solid effect.
constexpr uint32_t kVertexMaterialDeviceKind = 5;

uint32_t LineMaterialKind(const BatchFacts& facts) {
    return static_cast<uint32_t>(facts.deviceKind) == kVertexMaterialDeviceKind ? MaterialKind::kVertex
                                                                                 : MaterialKind::kVertexColor;
}

BatchCacheEntry LineEntry(uint32_t kind, bool separateTransparent) {
    if (kind == MaterialKind::kVertex)
        return separateTransparent ? BatchCacheEntry::TransparentVertexLines : BatchCacheEntry::VertexLines;
    return separateTransparent ? BatchCacheEntry::TransparentVertexColorLines : BatchCacheEntry::VertexColorLines;
}

BatchCacheEntry PointEntry(uint32_t kind, bool separateTransparent) {
    switch (kind) {
        case MaterialKind::kVertex:
            return separateTransparent ? BatchCacheEntry::TransparentVertexPoints : BatchCacheEntry::VertexPoints;
        case MaterialKind::kVertexColorLogical:
            return separateTransparent ? BatchCacheEntry::TransparentLogicalPoints : BatchCacheEntry::LogicalPoints;
        default:
            return separateTransparent ? BatchCacheEntry::TransparentVertexColorPoints
                                       : BatchCacheEntry::VertexColorPoints;
    }
}

VX_Buffers* AcquireLineBatch(BatchDriver& driver, const BatchFacts& facts, bool translucent) {
    const uint32_t kind = LineMaterialKind(facts);
    BufferSet*& cache = driver.BufferSets().Cached(LineEntry(kind, translucent && facts.linkedLists));
    return AcquireSlotBatch(driver, cache, BatchType::Lines, kind, translucent, /*ordered=*/true);
}

template <class P>
bool SamePoint(const P& a, const P& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

template <class P>
P OnePixelRight(P point) {
    point.x += 1;
    return point;
}

}  // namespace

bool IsTranslucent(std::span<const ZT_RGB32> colors, bool perPoint, bool blend) {
    if (colors.empty())
        return false;
    if (!perPoint)
        return !colors.front().is_opaque();
    return blend && std::ranges::any_of(colors, [](const ZT_RGB32& color) { return !color.is_opaque(); });
}

template <class P>
void EnqueueDot(BatchDriver& driver, const P& point, const ZT_RGB32& color, bool integerCoordinates,
                bool allowTranslucent) {
    const BatchFacts facts = driver.Facts();
    const VertexPlacement place = driver.Placement();
    const bool translucent = !color.is_opaque();
    if (facts.drawOrder) {
        const bool transparent = translucent && allowTranslucent;
        const bool vertexMaterial = static_cast<uint32_t>(facts.deviceKind) == kVertexMaterialDeviceKind ||
                                    facts.projection != ProjectionKind::Pixel;
        const uint32_t kind = vertexMaterial       ? MaterialKind::kVertex
                              : integerCoordinates ? MaterialKind::kVertexColorLogical
                                                   : MaterialKind::kVertexColor;
        BufferSet*& cache = driver.BufferSets().Cached(PointEntry(kind, transparent && facts.linkedLists));
        VX_Buffers* set = AcquireSlotBatch(driver, cache, BatchType::Dots, kind, transparent, true);
        if (!set)
            return;
        if (set->VertexRoom() < 1)
            set->FlushAndRewind(true);
        WritePointVertex(*set, place, point, color, integerCoordinates && kind != MaterialKind::kVertex);
        return;
    }
    VX_Buffers* set = AcquireLineBatch(driver, facts, translucent);
    if (!set)
        return;
    if (set->VertexRoom() < 2 || set->IndexRoom() < 2)
        set->FlushAndRewind(allowTranslucent);
    const uint32_t base = set->NextVertexIndex();
    WritePointVertex(*set, place, point, color, false);
    WritePointVertex(*set, place, OnePixelRight(point), color, false);
    set->AppendIndex(static_cast<uint16_t>(base));
    set->AppendIndex(static_cast<uint16_t>(base + 1));
}

template <class P>
void EnqueuePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                     int32_t colorStride) {
    if (count == 0)
        return;
    const BatchFacts facts = driver.Facts();
    const bool perPoint = colorStride != 0;
    const bool translucent = IsTranslucent({colors, perPoint ? count : 1}, perPoint, facts.blend);
    VX_Buffers* set = AcquireLineBatch(driver, facts, translucent);
    if (!set)
        return;

    const VertexPlacement place = driver.Placement();
    const auto colorOf = [&](uint32_t i) -> const ZT_RGB32& { return colors[perPoint ? i : 0]; };
    WriteLineRun(
        *set, count, [&](uint32_t i) { WritePointVertex(*set, place, points[i], colorOf(i), false); },
        [](uint32_t) { return true; });

    const bool open = facts.projection == ProjectionKind::Pixel && !SamePoint(points[0], points[count - 1]);
    if (!open)
        return;
    const P& last = points[count - 1];
    if (!translucent) {
        EnqueueDot(driver, last, colorOf(count - 1), false, true);
        return;
    }
    // A translucent end is one more one-pixel segment: a dot would blend twice over the line's last pixel.
    if (set->VertexRoom() < 1 || set->IndexRoom() < 2) {
        set->FlushAndRewind(true);
        WritePointVertex(*set, place, last, colorOf(count - 1), false);
    }
    const uint32_t end = set->NextVertexIndex();
    WritePointVertex(*set, place, OnePixelRight(last), colorOf(count - 1), false);
    set->AppendIndex(static_cast<uint16_t>(end - 1));
    set->AppendIndex(static_cast<uint16_t>(end));
}

#define VX_INSTANTIATE_POLYLINE_BATCH(P)                                                                     \
    template void EnqueueDot<P>(BatchDriver&, const P&, const ZT_RGB32&, bool, bool);                        \
    template void EnqueuePolyline<P>(BatchDriver&, uint32_t, const P*, const ZT_RGB32*, int32_t);
VX_INSTANTIATE_POLYLINE_BATCH(ZT_DCI_Point)
VX_INSTANTIATE_POLYLINE_BATCH(ZT_Point)
VX_INSTANTIATE_POLYLINE_BATCH(ZT_Point_D)
#undef VX_INSTANTIATE_POLYLINE_BATCH

}  // namespace Brivant::Graphics
