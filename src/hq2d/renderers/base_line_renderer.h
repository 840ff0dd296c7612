#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "hq2d/family_renderer.h"
#include "hq2d/renderers/line_records.h"

namespace Brivant::Graphics::HQ2D {

/// Consecutive pieces of a polyline share a point, so that no segment is lost at a cut.
constexpr HQPieceRule LinePieces(size_t maxPoints) {
    return {.maxPoints = maxPoints, .sharedPoints = 1};
}

/// The points that a piece of a wide line keeps beyond its cut: as far as the first that differs from the point at
/// the cut.
inline constexpr size_t kMaxContextPoints = 4;

/// Writes a wide line into `lines` in pieces of at most `maxPoints` points, drawing what `renderer` holds first where
/// a piece does not fit. `entriesFit(segments, closed)` tells whether a piece's index entries fit, and
/// `writeEntries(first segment, segments, closed, ends)` writes them for the segments that the piece draws.
///
/// The bodies, joins and caps of a wide line share their pixels out with their neighbours, which they find in the
/// records. A piece that a full batch cuts off therefore also keeps, undrawn, the segment on each side of the cut (and
/// any repeated points on the way to it): the shapes at the cut see across it as they would in one piece, and the
/// join there is drawn, where two caps over each other would otherwise blend twice. A closed line cut so goes on
/// across its closing point likewise: its first piece keeps the segments before that point, which end the line's
/// points, and its last piece those after it, which begin them.
template <class T, class EntriesFit, class WriteEntries>
void WriteWideLineInPieces(HQRenderer& renderer, Engine::BGResourceTable& table, const LineStreams& lines,
                           HostPoints<T> points, const HQLineStyle& style, const HQLineTypeSegment* properties,
                           size_t maxPoints, EntriesFit entriesFit, WriteEntries writeEntries) {
    const size_t pointCount = points.size();
    const size_t lastPoint = pointCount - 1;
    const auto beyond = [&](size_t point, bool forward) -> size_t {
        size_t extra = 0;
        for (size_t i = point; forward ? i + 1 < pointCount : i > 0; forward ? ++i : --i) {
            ++extra;
            const HostPoint<T>& next = points[forward ? i + 1 : i - 1];
            if (extra == kMaxContextPoints || next.x != points[point].x || next.y != points[point].y)
                break;
        }
        return extra;
    };
    // The points that the piece of `count` from `first` keeps before and after it.
    const auto context = [&](size_t first, size_t count) {
        const bool acrossClosure = style.flags.closed && count < pointCount;
        std::pair<size_t, size_t> kept{0, 0};
        if (first > 0)
            kept.first = beyond(first, false);
        else if (acrossClosure)
            kept.first = beyond(lastPoint, false);
        if (first + count < pointCount)
            kept.second = beyond(first + count - 1, true);
        else if (acrossClosure)
            kept.second = beyond(0, true);
        return kept;
    };
    const auto fits = [&](size_t first, size_t count) {
        const auto [before, after] = context(first, count);
        return lines.vertices.HasRoom(before + count + after) &&
               entriesFit(count - 1, PieceStyle(style, count, pointCount).flags.closed);
    };

    for (size_t first = 0;;) {
        size_t count = pointCount - first;
        if (!fits(first, count)) {
            renderer.Render(table);
            count = std::min(count, maxPoints - 2 * kMaxContextPoints);
        }
        const auto [before, after] = context(first, count);
        const HQLineStyle piece = PieceStyle(style, count, pointCount);

        // The piece's points in the line's order; where it reaches across the closing point, that point is written
        // once, the line's last points lying before the first and its first after the last.
        const size_t wrappedBefore = first == 0 ? before : 0;
        const size_t wrappedAfter = first + count == pointCount ? after : 0;
        const size_t from = first - (before - wrappedBefore);
        const HostPoints<T> runs[] = {points.subspan(lastPoint - wrappedBefore, wrappedBefore),
                                      points.subspan(from, before - wrappedBefore + count + after - wrappedAfter),
                                      points.subspan(1, wrappedAfter)};
        const uint32_t firstVertex = lines.vertices.Size();
        for (const HostPoints<T> run : runs)
            HQWritePoints(lines.vertices, run, piece.flags.integerCoordinates);

        // The segments' properties in the same order: those of the segments that end and begin the line.
        std::array<std::span<const HQLineTypeSegment>, 3> propertyRuns;
        if (properties) {
            propertyRuns = {std::span(properties + lastPoint - wrappedBefore, wrappedBefore),
                            std::span(properties + from, runs[1].size() - 1), std::span(properties, wrappedAfter)};
        }
        const uint32_t segment =
            lines.WriteSegments(firstVertex, before + count + after, piece,
                                std::span(propertyRuns.data(), properties ? propertyRuns.size() : 0), false);
        writeEntries(segment + static_cast<uint32_t>(before), count - 1, piece.flags.closed,
                     WideLineEnds{.startCap = before == 0, .endCap = after == 0});
        if (first + count == pointCount)
            break;
        first += count - 1;
    }
}

/// What the renderers of polylines and of hatch lines have in common, immediate and retained.
class HQBaseLineRenderer : public HQFamilyRenderer {
public:
    /// The points in one batch. Records name points and segments in 16 bits.
    static constexpr uint32_t kBatchPoints = 16384;

    void SetVertexShaderName(RenderMode mode, HQPassKind kind, bool glow, Name name) {
        Programs().At(mode, kind, glow).vertex = name;
    }
    void SetPixelShaderName(RenderMode mode, HQPassKind kind, bool glow, Name name) {
        Programs().At(mode, kind, glow).pixel = name;
    }

protected:
    using HQFamilyRenderer::HQFamilyRenderer;

    /// Adds the streams `stem` + "VertexTex", "PrimTex", "SegTex" and "_PatternPropTex".
    LineStreams AddLineStreams(std::wstring_view stem);
};

}  // namespace Brivant::Graphics::HQ2D
