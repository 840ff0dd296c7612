#include "batches/textured_edge_batch.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "base/guard_band.h"
#include "base/straight_run.h"
#include "batches/batch_acquisition.h"
#include "batches/line_records.h"
#include "batches/polyline_batch.h"
#include "effects/textured_edge_effect.h"

namespace Brivant::Graphics {

namespace {

/// Whether the band of a segment between the two points has a length, in x and y.
template <class P, class Q>
bool LieApart(const P& a, const Q& b) {
    return Plane::Vec{double(b.x) - double(a.x), double(b.y) - double(a.y)}.Length() >= kTexturedEdgeDegenerate;
}

/// The effect widens each segment in single precision from its ends: where an end lies further from the window than
/// this, the band of a line crossing it loses its width, and the line is not drawn.
constexpr double kEdgeFarReach = 0x1p20;
/// How far beyond the window such a line is cut: near enough for single precision, far enough that the square ends
/// of the cut pieces lie well outside the window.
constexpr double kEdgeCutMargin = 0x1p16;

/// The points beyond a piece's ends that its end segments meet edge to edge, as they meet those within it: a closed
/// line's own other end. None: the end is square.
struct EdgeNeighbours {
    std::optional<ZT_Point_D> before;
    std::optional<ZT_Point_D> after;
};

/// The start of the last segment of `points` that draws; none where no segment does.
template <class P>
std::optional<ZT_Point_D> StartOfLastDrawing(std::span<const P> points) {
    for (size_t k = points.size(); k > 1; --k)
        if (LieApart(points[k - 2], points[k - 1]))
            return ZD_Widen(points[k - 2]);
    return std::nullopt;
}

/// The end of the first segment of `points` that draws; none where no segment does.
template <class P>
std::optional<ZT_Point_D> EndOfFirstDrawing(std::span<const P> points) {
    for (size_t k = 0; k + 1 < points.size(); ++k)
        if (LieApart(points[k], points[k + 1]))
            return ZD_Widen(points[k + 1]);
    return std::nullopt;
}

/// Whether a line of `points` closes: its last point lies on its first, after two more at least.
template <class P>
bool Closes(std::span<const P> points) {
    return points.size() > 3 && !LieApart(points.front(), points.back());
}

/// Writes one piece of `count` points, point i at `pointAt(i)` in `colorAt(i)` with its index `indexAt(i)` along the
/// whole line of `lineCount` points; `sign` is -1 for the wide stroke. Where the piece does not fit, it stops, and goes
/// on in the emptied batch from the point where it stopped; the point on either side of that fill is asked for once
/// more, as the neighbour of the segment beside it, and so are the `neighbours` beyond the piece's ends, in the fill
/// of each end.
template <class PointAt, class ColorAt, class IndexAt>
void WriteEdgePiece(BatchDriver& driver, VX_Buffers& set, const VertexPlacement& place, uint32_t count,
                    uint32_t lineCount, float sign, PointAt pointAt, ColorAt colorAt, IndexAt indexAt,
                    const EdgeNeighbours& neighbours = {}) {
    const auto vertex = [&](uint32_t i, uint32_t pointsCounted) {
        WritePointVertex(set, place, pointAt(i), colorAt(i), false);
        set.AppendFloat(static_cast<float>(indexAt(i)));
        set.AppendFloat(sign * static_cast<float>(pointsCounted));
    };
    // Seen only as a neighbour, whose position alone the effect reads.
    const auto neighbour = [&](const ZT_Point_D& point) {
        WritePointVertex(set, place, point, colorAt(0), false);
        set.AppendFloat(0);
        set.AppendFloat(sign * static_cast<float>(lineCount));
    };
    // The point nearest point `i` before it (or after it, `onward`) that lies apart from it: the far end of the nearest
    // segment that way that draws, seen where the piece goes on across a fill; the piece's end where none does.
    const auto nearestApart = [&](uint32_t i, bool onward) {
        uint32_t k = onward ? i + 1 : i - 1;
        while ((onward ? k + 1 < count : k > 0) && !LieApart(pointAt(k), pointAt(i)))
            k = onward ? k + 1 : k - 1;
        return k;
    };
    // A segment takes one vertex and four indices; the piece's last point one more vertex.
    if (set.VertexRoom() < 2 || set.IndexRoom() < 4)
        driver.FlushBuffers(set, true);
    uint32_t first = 0;
    for (;;) {
        const uint32_t remaining = count - first;
        // A piece that goes on from a fill starts with the point before it, as does one with a neighbour before its
        // first point; one with a neighbour after its last ends with it.
        const int32_t lead = first > 0 || neighbours.before ? 1 : 0;
        const int32_t trail = neighbours.after ? 1 : 0;
        uint32_t segments = TexturedEdgePieceSegments(remaining, set.VertexRoom() - lead - trail, set.IndexRoom());
        if (segments == 0 && remaining > 1) {
            driver.FlushBuffers(set, true);
            segments = TexturedEdgePieceSegments(remaining, set.VertexRoom() - lead - trail, set.IndexRoom());
            if (segments == 0)
                return;
        }
        const bool stops = segments + 1 < remaining;
        const uint32_t before = set.NextVertexIndex();
        if (first > 0)
            vertex(nearestApart(first, false), lineCount);
        else if (neighbours.before)
            neighbour(*neighbours.before);
        const uint32_t base = set.NextVertexIndex();
        // After the closing vertex: the point after it where the piece stops, else the neighbour after the piece.
        const uint32_t after = base + segments + 1;
        const bool seesAfter = stops || trail;
        // A segment whose ends lie on one spot draws no band, so a segment beside it meets the band beyond it: the
        // point before the last segment that draws, and the point after the next one, in the piece or just outside
        // it. A turn at a point given more than once then joins as at the point given once; with none, the end is
        // square.
        const auto draws = [&](uint32_t k) { return LieApart(pointAt(first + k), pointAt(first + k + 1)); };
        const uint32_t reach = segments + (stops ? 1 : 0);
        std::optional<uint32_t> lastDrawn;
        uint32_t nextDrawn = 0;
        for (uint32_t i = 0; i < segments; ++i) {
            vertex(first + i, lineCount);
            nextDrawn = std::max(nextDrawn, i + 1);
            while (nextDrawn < reach && !draws(nextDrawn))
                ++nextDrawn;
            const uint32_t behind = lastDrawn ? base + *lastDrawn : (lead ? before : base + i);
            const uint32_t ahead = nextDrawn < reach ? base + nextDrawn + 1 : (seesAfter ? after : base + i + 1);
            set.AppendIndex(behind);
            set.AppendIndex(base + i);
            set.AppendIndex(base + i + 1);
            set.AppendIndex(ahead);
            if (draws(i))
                lastDrawn = i;
        }
        vertex(first + segments, remaining - segments);
        if (!stops) {
            if (neighbours.after)
                neighbour(*neighbours.after);
            return;
        }
        vertex(nearestApart(first + segments, true), lineCount);
        first += segments;
        driver.FlushBuffers(set, true);
    }
}

}  // namespace

template <class P>
void EnqueueTexturedEdgePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                                 bool wide, int32_t colorStride) {
    if (count == 0)
        return;
    // A stroke whose image could not be loaded is absent: its lines are not drawn, rather than drawn as solid bands.
    const auto* material = dynamic_cast<const VX_TexturedEdgeMaterial*>(driver.Material(MaterialKind::kTexturedEdge));
    if (!material || !(wide ? material->StrokeWidthTexture() : material->StrokeTexture()))
        return;
    // The stroke blends its texels over what lies beneath it, so the batch is a translucent one of the host's order:
    // what was queued before it is drawn first. Taken as opaque under draw order, it drew first, and its band's
    // depth kept out what lay beneath it wherever its faint texels lay.
    BufferSet*& cache = driver.BufferSets().Cached(BatchCacheEntry::TexturedEdgeLines);
    VX_Buffers* set = AcquireSlotBatch(driver, cache, BatchType::TexturedEdges, MaterialKind::kTexturedEdge,
                                       /*transparent=*/true, /*ordered=*/true);
    if (!set)
        return;
    const VertexPlacement place = driver.Placement();
    const float sign = wide ? -1.0f : 1.0f;

    // A line that reaches far beyond the window is cut to the band around it, each piece a line of its own whose
    // points keep their places along the whole line, and so the stroke.
    const std::span<const P> line(points, count);
    const IntSize device = driver.DeviceSize();
    if (driver.Facts().projection == ProjectionKind::Pixel &&
        !GuardBand::AroundWindow(device.width, device.height, kEdgeFarReach).HoldsAll(line)) {
        const GuardBand band = GuardBand::AroundWindow(device.width, device.height, kEdgeCutMargin);
        // A cut end between points i and i + 1 lies at i and the part of the segment before it.
        const auto index = [](size_t i, double t) { return static_cast<double>(i) + t; };
        const std::vector<PieceAlong> pieces = BandPiecesAlong(band, line, colors, colorStride, index);
        // A closed line whose closing point lies in the band closes there: its first piece starts at that point and
        // its last ends there, and each sees the other beyond that end.
        EdgeNeighbours closing;
        if (Closes(line) && !pieces.empty() && pieces.front().along.front() == 0 &&
            pieces.back().along.back() == static_cast<double>(count - 1)) {
            closing.before = StartOfLastDrawing(std::span<const ZT_Point_D>(pieces.back().points));
            closing.after = EndOfFirstDrawing(std::span<const ZT_Point_D>(pieces.front().points));
        }
        for (size_t k = 0; k < pieces.size(); ++k) {
            const PieceAlong& piece = pieces[k];
            WriteEdgePiece(
                driver, *set, place, static_cast<uint32_t>(piece.points.size()), count, sign,
                [&](uint32_t i) -> const ZT_Point_D& { return piece.points[i]; },
                [&](uint32_t i) -> const ZT_RGB32& { return piece.colors[i]; },
                [&](uint32_t i) { return piece.along[i]; },
                {.before = k == 0 ? closing.before : std::nullopt,
                 .after = k + 1 == pieces.size() ? closing.after : std::nullopt});
        }
        return;
    }
    // A closed line meets its own band where it closes, as at any other turn.
    WriteEdgePiece(
        driver, *set, place, count, count, sign, [&](uint32_t i) -> const P& { return points[i]; },
        [&](uint32_t i) -> const ZT_RGB32& { return colors[i * static_cast<uint32_t>(colorStride)]; },
        [](uint32_t i) { return static_cast<double>(i); },
        Closes(line) ? EdgeNeighbours{StartOfLastDrawing(line), EndOfFirstDrawing(line)} : EdgeNeighbours{});
}

template void EnqueueTexturedEdgePolyline<ZT_DCI_Point>(BatchDriver&, uint32_t, const ZT_DCI_Point*, const ZT_RGB32*,
                                                        bool, int32_t);
template void EnqueueTexturedEdgePolyline<ZT_Point>(BatchDriver&, uint32_t, const ZT_Point*, const ZT_RGB32*, bool,
                                                    int32_t);
template void EnqueueTexturedEdgePolyline<ZT_Point_D>(BatchDriver&, uint32_t, const ZT_Point_D*, const ZT_RGB32*, bool,
                                                      int32_t);

}  // namespace Brivant::Graphics
