#include "hq2d/renderers/polyline_renderer.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Brivant::Graphics::HQ2D {
namespace {

using enum Engine::BGPixelFormat;
using enum LineKind;

constexpr uint32_t kSingleSegmentTexels = 32768;
constexpr uint32_t kThinEntries = HQBaseLineRenderer::kBatchPoints;
constexpr uint32_t kWideEntries = 3 * HQBaseLineRenderer::kBatchPoints;
constexpr uint32_t kGlowEntries = HQBaseLineRenderer::kBatchPoints;

constexpr HQSlotDesc kLineTypeSlots[] = {
    {L"VertexTex", L"gVertexTex", L"LineVertexTex"},
    {L"LineTex", L"gLineTex", L"LinePrimTex"},
    {L"LineSegTex", L"gLineSegTex", L"LineSegTex"},
    {L"LineTypeSegTex", L"gPatternPropTex", L"Line_PatternPropTex"},
    {L"LinePatternTex", L"gPatternTex", L"LinePatternTex"},
};
constexpr auto kSolidSlots = std::span(kLineTypeSlots).first<3>();

constexpr HQSlotDesc kGradientSlots[] = {
    {L"GradVertexTex", L"gGradientVertexTex", L"GradLineVertexTex"},
    {L"GradLineTex", L"gGradientLineTex", L"GradLinePrimTex"},
    {L"GradLineSegTex", L"gGradientLineSegTex", L"GradLineSegTex"},
};

/// A pass over the records of a single-segment stream.
constexpr HQPassDesc SegmentPass(LineKind kind, std::wstring_view pass, std::wstring_view effect, HQPassShape shape,
                                 std::wstring_view stream, Flags<HQPassTrait> traits) {
    return {kind, pass, effect, shape, {L"VertexTex", L"gSingleSegmentTex", stream}, 0, {}, traits};
}

/// A pass that draws a quad for each entry of an index stream.
constexpr HQPassDesc QuadPass(LineKind kind, std::wstring_view pass, std::wstring_view indices,
                              std::wstring_view variable, uint32_t entries, std::span<const HQSlotDesc> slots) {
    return {kind, pass, pass, kQuadPerRecord, {L"LineIndexTex", variable, indices}, entries, slots, {}};
}

/// A pass that draws a plain line for each entry.
constexpr HQPassDesc BasicLinePass(LineKind kind, std::wstring_view pass, std::wstring_view indices,
                                   Flags<HQPassTrait> traits) {
    const HQSlotDesc counted{L"LineIndexTex", L"gBasicLineIndexTex", indices};
    return {kind, pass, L"BasicLine", kLinePerRecord, counted, kThinEntries, kSolidSlots, traits};
}

constexpr HQPassDesc kPasses[] = {
    QuadPass(WideLine, L"WideLine", L"WideLineIndexTex", L"gWideLineIndexTex", kWideEntries, kSolidSlots),
    QuadPass(WideLineType, L"WideLineType", L"WideLineTypeIndexTex", L"gWideLineTypeIndexTex", kWideEntries,
             kLineTypeSlots),
    QuadPass(SimpleLine, L"SingleLine", L"LineIndexTex", L"gLineIndexTex", kThinEntries, kSolidSlots),
    QuadPass(GradientLine, L"GradLine", L"GradLineIndexTex", L"gGradientLineIndexTex", kThinEntries, kGradientSlots),
    SegmentPass(Segment, L"LineSegment", L"LineSegment", kQuadPerRecord, L"SingleSegmentTex",
                HQPassTrait::AntiAliasedOnly),
    BasicLinePass(BasicLineOpaque, L"BasicLineOpaque", L"BasicLineOpaqueIndexTex", HQPassTrait::Opaque),
    BasicLinePass(BasicLine, L"BasicLine", L"BasicLineIndexTex", {}),
    SegmentPass(BasicSegmentOpaque, L"BasicSegmentOpaque", L"BasicSegment", kLinePerRecord, L"SingleSegmentOpaqueTex",
                HQPassTrait::AliasedOnly | HQPassTrait::Opaque),
    SegmentPass(BasicSegment, L"BasicSegment", L"BasicSegment", kLinePerRecord, L"SingleSegmentTex",
                HQPassTrait::AliasedOnly),
    QuadPass(LineType, L"LineType", L"LineTypeIndexTex", L"gLineTypeIndexTex", kThinEntries, kLineTypeSlots),
};

constexpr HQPassDesc kGlowPasses[] = {
    QuadPass(SimpleLine, L"SingleLine", L"GlowLineIndexTex", L"gLineIndexTex", kGlowEntries, kSolidSlots),
    QuadPass(WideLine, L"WideLine", L"GlowWideLineIndexTex", L"gWideLineIndexTex", kGlowEntries, kSolidSlots),
    QuadPass(LineType, L"LineType", L"GlowLineTypeIndexTex", L"gLineTypeIndexTex", kGlowEntries, kLineTypeSlots),
    QuadPass(WideLineType, L"WideLineType", L"GlowWideLineTypeIndexTex", L"gWideLineTypeIndexTex", kGlowEntries,
             kLineTypeSlots),
};

constexpr HQPassKind kOITOrder[] = {Segment,      SimpleLine,   GradientLine,       WideLine,  LineType,
                                    WideLineType, BasicSegment, BasicSegmentOpaque, BasicLine, BasicLineOpaque};

constexpr std::wstring_view kExternalTextures[] = {L"LinePatternTex"};

constexpr HQFamilyDesc kPolylines{.stage = L"Line",
                                  .passes = kPasses,
                                  .glowPasses = kGlowPasses,
                                  .oitOrder = kOITOrder,
                                  .externalTextures = kExternalTextures,
                                  .lastOpaquePass = {}};

/// The points that a piece keeps beyond its cut: as far as the first that differs from the point at the cut.
constexpr size_t kMaxContextPoints = 4;

/// Writes a wide line in pieces of at most `maxPoints` points.
template <class T>
void WriteWideLine(const HQPolyline<T>& line, HQPolylineRenderer& target, Engine::BGResourceTable& table,
                   IndexStream& indices, size_t maxPoints) {
    const HostPoints<T> points = line.points;
    const HQLineStyle& style = line.style;
    // The bodies, joins and caps of a wide line share their pixels out with their neighbours, which they find in the
    // records. A piece that a full batch cuts off therefore also keeps, undrawn, the segment on each side of the cut
    // (and any repeated points on the way to it): the shapes at the cut see across it as they would in one piece,
    // and the join there is drawn, where two caps over each other would otherwise blend twice. A closed line cut so
    // goes on across its closing point likewise: its first piece keeps the segments before that point, which end the
    // line's points, and its last piece those after it, which begin them.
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
        const bool closed = PieceStyle(style, count, pointCount).flags.closed;
        return target.lines.vertices.HasRoom(before + count + after) &&
               indices.HasRoom(WideLineIndexCount(count - 1, closed));
    };

    for (size_t first = 0;;) {
        size_t count = pointCount - first;
        if (!fits(first, count)) {
            target.Render(table);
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
        const uint32_t firstVertex = target.lines.vertices.Size();
        for (const HostPoints<T> run : runs)
            HQWritePoints(target.lines.vertices, run, piece.flags.integerCoordinates);

        // The segments' properties in the same order: those of the segments that end and begin the line.
        std::array<std::span<const HQLineTypeSegment>, 3> propertyRuns;
        if (const HQLineTypeSegment* properties = line.patternProperties) {
            propertyRuns = {std::span(properties + lastPoint - wrappedBefore, wrappedBefore),
                            std::span(properties + from, runs[1].size() - 1), std::span(properties, wrappedAfter)};
        }
        const size_t vertexCount = before + count + after;
        const uint32_t segment = target.lines.WriteSegments(
            firstVertex, vertexCount, piece, std::span(propertyRuns.data(), line.patternProperties ? 3 : 0), false);
        WriteWideLineIndices(indices, segment + static_cast<uint32_t>(before), count - 1, piece.flags.closed,
                             {.startCap = before == 0, .endCap = after == 0});
        if (first + count == pointCount)
            break;
        first += count - 1;
    }
}

}  // namespace

HQPolylineRenderer::HQPolylineRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQBaseLineRenderer(device, context, kPolylines),
      singleSegments(AddDataStream<HQSingleSegmentRecord>(L"SingleSegmentTex", R32G32B32Float, kSingleSegmentTexels)),
      opaqueSingleSegments(
          AddDataStream<HQSingleSegmentRecord>(L"SingleSegmentOpaqueTex", R32G32B32Float, kSingleSegmentTexels)),
      lines(AddLineStreams(L"Line")),
      gradientVertices(AddDataStream<HQGradLineVertex>(L"GradLineVertexTex", R32G32B32Float, kBatchPoints)),
      gradientStyles(AddDataStream<HQGradLineStyle>(L"GradLinePrimTex", R32G32Float, kBatchPoints)),
      gradientSegments(AddDataStream<HQSegmentRecord>(L"GradLineSegTex", R32G32Uint, kBatchPoints)) {}

void HQPolylineRenderer::RegisterEffects(const HQBaseLineRenderer& renderer, Table& table) {
    HQFamilyRenderer::RegisterEffects(kPolylines, renderer, table);
}

IndexStream& HQPolylineRenderer::IndicesFor(const HQLineStyle& style, bool patterned) const {
    const bool wide = style.flags.IsWide();
    const LineKind kind = patterned ? (wide ? WideLineType : LineType) : (wide ? WideLine : SimpleLine);
    if (style.glowColor != 0)
        return GlowIndices(kind);
    if (kind == SimpleLine && !Mode().IsAntiAliased())
        return Indices(IsOpaque(style.color) ? BasicLineOpaque : BasicLine);
    return Indices(kind);
}

template <class T>
void HQLineSegment<T>::WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const {
    if (!renderer)
        return;

    auto& stream = static_cast<HQPolylineRenderer*>(renderer)->singleSegments;
    if (!stream.HasRoom(1)) [[unlikely]]
        renderer->Render(table);

    const bool asIntegers = key.HasIntegerCoordinates();
    stream.Push({StorePoint(points[0], asIntegers), StorePoint(points[1], asIntegers), key, color});
}

template <class T>
void HQPolyline<T>::WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const {
    if (!renderer || points.size() < 2)
        return;

    auto& target = static_cast<HQPolylineRenderer&>(*renderer);
    IndexStream& indices = target.IndicesFor(style, patternProperties != nullptr);
    if (style.flags.IsWide()) {
        WriteWideLine(*this, target, table, indices,
                      std::min(target.lines.vertices.Capacity(), indices.Capacity() / 2));
        return;
    }

    // A thin line has fewer entries than points, and its index stream is as long as the vertex stream.
    const auto fits = [&](size_t count) { return target.lines.vertices.HasRoom(count); };
    const auto write = [&](size_t first, size_t count) {
        const HQLineStyle piece = PieceStyle(style, count, points.size());
        // A line cut by a full batch goes on from the point at the cut, and a closed one drawn in pieces ends where
        // its first piece began: neither piece adds a last pixel there.
        const bool runsOn = first + count < points.size() || style.flags.closed;
        const uint32_t segment = target.lines.WritePiece(
            points.subspan(first, count), piece, patternProperties ? patternProperties + first : nullptr, runsOn);
        WriteSequentialIndices(indices, segment, count - 1);
    };
    const uint32_t maxPoints = std::min(target.lines.vertices.Capacity(), indices.Capacity());
    target.WriteInPieces(table, points.size(), LinePieces(maxPoints), fits, write);
}

template <class T>
void HQGradPolyline<T>::WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const {
    if (!renderer || points.size() < 2)
        return;

    auto& target = static_cast<HQPolylineRenderer&>(*renderer);
    const auto fits = [&](size_t count) { return target.gradientVertices.HasRoom(count); };
    const auto write = [&](size_t first, size_t count) {
        const HQGradLineStyle piece = PieceStyle(style, count, points.size());
        const bool asIntegers = piece.flags.integerCoordinates;
        const uint32_t vertex = HQWriteColoredPoints(target.gradientVertices, points.subspan(first, count),
                                                     colors.subspan(first, count), asIntegers);
        const uint32_t segment = WriteSegmentIndices(target.gradientSegments, target.gradientStyles.Push(piece), vertex,
                                                     count, piece.flags.closed, false, asIntegers);

        // There is no aliased gradient program here: the builder gives such lines to the Basic renderer.
        if (target.Mode().IsAntiAliased())
            WriteSequentialIndices(target.Indices(GradientLine), segment, count - 1);
    };
    target.WriteInPieces(table, points.size(), LinePieces(target.gradientVertices.Capacity()), fits, write);
}

template struct HQLineSegment<int>;
template struct HQLineSegment<float>;
template struct HQLineSegment<double>;
template struct HQPolyline<int>;
template struct HQPolyline<float>;
template struct HQPolyline<double>;
template struct HQGradPolyline<int>;
template struct HQGradPolyline<float>;
template struct HQGradPolyline<double>;

}  // namespace Brivant::Graphics::HQ2D
