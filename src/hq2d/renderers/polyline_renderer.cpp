/*
 * Turns two-point lines, polylines and lines with a colour per point into records of the batch
 * streams, and declares the passes that draw them. The pass tables name their textures by string
 * and the constructor adds streams by string, so the two must agree. A thin polyline first writes
 * its points, style and segments, then index entries that refer to those segments; the index
 * stream picked by `IndicesFor` decides which pass draws it. When a batch has no room it is drawn
 * and writing goes on, so a long line may be cut into pieces.
 */
#include "hq2d/renderers/polyline_renderer.h"

#include <algorithm>

namespace Brivant::Graphics::HQ2D {
namespace {

using enum Engine::BGPixelFormat;
using enum LineKind;

// Counted in texels, not in records, so the number of two-point lines that fit depends on the
// record's size.
constexpr uint32_t kSingleSegmentTexels = 32768;
constexpr uint32_t kThinEntries = HQBaseLineRenderer::kBatchPoints;
// Wide lines write more entries per segment than thin ones, hence three times the room.
constexpr uint32_t kWideEntries = 3 * HQBaseLineRenderer::kBatchPoints;
constexpr uint32_t kGlowEntries = HQBaseLineRenderer::kBatchPoints;

constexpr HQSlotDesc kLineTypeSlots[] = {
    {L"VertexTex", L"gVertexTex", L"LineVertexTex"},
    {L"LineTex", L"gLineTex", L"LinePrimTex"},
    {L"LineSegTex", L"gLineSegTex", L"LineSegTex"},
    {L"LineTypeSegTex", L"gPatternPropTex", L"Line_PatternPropTex"},
    {L"LinePatternTex", L"gPatternTex", L"LinePatternTex"},
};
// Takes the vertex, style and segment slots, which must therefore stay the first three rows above;
// the two pattern slots follow them.
constexpr auto kSolidSlots = std::span(kLineTypeSlots).first<3>();

constexpr HQSlotDesc kGradientSlots[] = {
    {L"GradVertexTex", L"gGradientVertexTex", L"GradLineVertexTex"},
    {L"GradLineTex", L"gGradientLineTex", L"GradLinePrimTex"},
    {L"GradLineSegTex", L"gGradientLineSegTex", L"GradLineSegTex"},
};

/// A pass over the records of a single-segment stream.
constexpr HQPassDesc SegmentPass(LineKind kind, std::wstring_view pass, std::wstring_view effect, HQPassShape shape,
                                 std::wstring_view stream, Flags<HQPassTrait> traits) {
    // The record stream itself stands where other passes have their index stream, so its records
    // give the instance count. No index entries are reserved and no further slots are needed.
    return {kind, pass, effect, shape, {L"VertexTex", L"gSingleSegmentTex", stream}, 0, {}, traits};
}

/// A pass that draws a quad for each entry of an index stream.
constexpr HQPassDesc QuadPass(LineKind kind, std::wstring_view pass, std::wstring_view indices,
                              std::wstring_view variable, uint32_t entries, std::span<const HQSlotDesc> slots) {
    // The pass name serves as the effect name too, which lets a glow row reuse the normal effect
    // with another index stream.
    return {kind, pass, pass, kQuadPerRecord, {L"LineIndexTex", variable, indices}, entries, slots, {}};
}

/// A pass that draws a plain line for each entry.
constexpr HQPassDesc BasicLinePass(LineKind kind, std::wstring_view pass, std::wstring_view indices,
                                   Flags<HQPassTrait> traits) {
    const HQSlotDesc counted{L"LineIndexTex", L"gBasicLineIndexTex", indices};
    // Both basic line passes share one effect and differ in index stream and traits. They need no
    // `AliasedOnly` trait, because `IndicesFor` picks their streams only when anti-aliasing is
    // off.
    return {kind, pass, L"BasicLine", kLinePerRecord, counted, kThinEntries, kSolidSlots, traits};
}

// The rows do not follow the order of `LineKind`, so a row's position says nothing about its kind.
// The segment rows without `Opaque` read the same `SingleSegmentTex`, and their traits let one of
// them draw it in either anti-aliasing mode.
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

// There are no basic kinds here, so a highlighted thin line is drawn as quads even when
// anti-aliasing is off. The wide streams have a third of the normal wide room, which
// `HQPolyline::WriteTo` allows for when it sizes its pieces.
constexpr HQPassDesc kGlowPasses[] = {
    QuadPass(SimpleLine, L"SingleLine", L"GlowLineIndexTex", L"gLineIndexTex", kGlowEntries, kSolidSlots),
    QuadPass(WideLine, L"WideLine", L"GlowWideLineIndexTex", L"gWideLineIndexTex", kGlowEntries, kSolidSlots),
    QuadPass(LineType, L"LineType", L"GlowLineTypeIndexTex", L"gLineTypeIndexTex", kGlowEntries, kLineTypeSlots),
    QuadPass(WideLineType, L"WideLineType", L"GlowWideLineTypeIndexTex", L"gWideLineTypeIndexTex", kGlowEntries,
             kLineTypeSlots),
};

// Names all ten kinds, with the basic ones last; a new kind needs a place here as well as in
// `kPasses`.
constexpr HQPassKind kOITOrder[] = {Segment,      SimpleLine,   GradientLine,       WideLine,  LineType,
                                    WideLineType, BasicSegment, BasicSegmentOpaque, BasicLine, BasicLineOpaque};

constexpr std::wstring_view kExternalTextures[] = {L"LinePatternTex"};

constexpr HQFamilyDesc kPolylines{.stage = L"Line",
                                  .passes = kPasses,
                                  .glowPasses = kGlowPasses,
                                  .oitOrder = kOITOrder,
                                  .externalTextures = kExternalTextures,
                                  .lastOpaquePass = {}};

}  // namespace

// The gradient streams are kept apart from `lines`, because gradient vertices carry a colour and
// their program reads textures of its own.
HQPolylineRenderer::HQPolylineRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQBaseLineRenderer(device, context, kPolylines),
      singleSegments(AddDataStream<HQSingleSegmentRecord>(L"SingleSegmentTex", R32G32B32Float, kSingleSegmentTexels)),
      opaqueSingleSegments(
          AddDataStream<HQSingleSegmentRecord>(L"SingleSegmentOpaqueTex", R32G32B32Float, kSingleSegmentTexels)),
      lines(AddLineStreams(L"Line")),
      gradientVertices(AddDataStream<HQGradLineVertex>(L"GradLineVertexTex", R32G32B32Float, kBatchPoints)),
      gradientStyles(AddDataStream<HQGradLineStyle>(L"GradLinePrimTex", R32G32Float, kBatchPoints)),
      gradientSegments(AddDataStream<HQSegmentRecord>(L"GradLineSegTex", R32G32Uint, kBatchPoints)) {}

// Hides the base function of the same name and supplies this family's table, so a caller needs no
// `HQPolylineRenderer` of its own.
void HQPolylineRenderer::RegisterEffects(const HQBaseLineRenderer& renderer, Table& table) {
    HQFamilyRenderer::RegisterEffects(kPolylines, renderer, table);
}

IndexStream& HQPolylineRenderer::IndicesFor(const HQLineStyle& style, bool patterned) const {
    const bool wide = style.flags.IsWide();
    const LineKind kind = patterned ? (wide ? WideLineType : LineType) : (wide ? WideLine : SimpleLine);
    // Highlighting is tested before the anti-aliasing mode, since the glow table has no basic
    // kinds to fall back on.
    if (style.glowColor != 0)
        return GlowIndices(kind);
    // Only thin solid lines have a rasteriser variant. With anti-aliasing off an opaque one goes
    // to `BasicLineOpaque`, while a wide or patterned one keeps its quad pass in both modes.
    if (kind == SimpleLine && !Mode().IsAntiAliased())
        return Indices(IsOpaque(style.color) ? BasicLineOpaque : BasicLine);
    return Indices(kind);
}

template <class T>
void HQLineSegment<T>::WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const {
    if (!renderer)
        return;

    // The cast is unchecked, so the caller must pass a polyline renderer. The stream is the same
    // in both anti-aliasing modes.
    auto& stream = static_cast<HQPolylineRenderer*>(renderer)->singleSegments;
    if (!stream.HasRoom(1)) [[unlikely]]
        renderer->Render(table);

    // The key decides how both end points are stored and travels in the same record, so the
    // coordinates can be read back the same way.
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
        // Wide lines test their entries separately, as these can run out before the vertices do.
        const auto entriesFit = [&](size_t segments, bool closed) {
            return indices.HasRoom(WideLineIndexCount(segments, closed));
        };
        const auto writeEntries = [&](uint32_t firstSegment, size_t segments, bool closed, WideLineEnds ends) {
            WriteWideLineIndices(indices, firstSegment, segments, closed, ends);
        };
        // A piece has at most half as many points as the index stream has entries. The normal wide
        // streams allow 1.5 times `kBatchPoints`, the glow ones only half of `kBatchPoints`.
        WriteWideLineInPieces(target, table, target.lines, points, style, patternProperties,
                              std::min(target.lines.vertices.Capacity(), indices.Capacity() / 2), entriesFit,
                              writeEntries);
        return;
    }

    // A thin line has fewer entries than points, and its index stream is as long as the vertex stream.
    const auto fits = [&](size_t count) { return target.lines.vertices.HasRoom(count); };
    const auto write = [&](size_t first, size_t count) {
        const HQLineStyle piece = PieceStyle(style, count, points.size());
        // A line cut by a full batch goes on from the point at the cut, and a closed one drawn in pieces ends where
        // its first piece began: neither piece adds a last pixel there.
        const bool runsOn = first + count < points.size() || style.flags.closed;
        // The pattern properties run parallel to the points, so their pointer moves on by `first`
        // with each piece.
        const uint32_t segment = target.lines.WritePiece(
            points.subspan(first, count), piece, patternProperties ? patternProperties + first : nullptr, runsOn);
        // A piece of 5 points has 4 segments; if the first is segment 10, the entries cover 10 to
        // 13.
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
    // Testing the vertices is enough: styles and segments have streams declared with the same
    // texel count, and a piece pushes a single style.
    const auto fits = [&](size_t count) { return target.gradientVertices.HasRoom(count); };
    const auto write = [&](size_t first, size_t count) {
        const HQGradLineStyle piece = PieceStyle(style, count, points.size());
        const bool asIntegers = piece.flags.integerCoordinates;
        // Points and colours are cut at the same places, so `colors` must hold at least as many
        // elements as `points`.
        const uint32_t vertex = HQWriteColoredPoints(target.gradientVertices, points.subspan(first, count),
                                                     colors.subspan(first, count), asIntegers);
        // The segments refer to the vertices and the style by position, so both are pushed before
        // them.
        const uint32_t segment = WriteSegmentIndices(target.gradientSegments, target.gradientStyles.Push(piece), vertex,
                                                     count, piece.flags.closed, false, asIntegers);

        // There is no aliased gradient program here: the builder gives such lines to the Basic renderer.
        if (target.Mode().IsAntiAliased())
            WriteSequentialIndices(target.Indices(GradientLine), segment, count - 1);
    };
    target.WriteInPieces(table, points.size(), LinePieces(target.gradientVertices.Capacity()), fits, write);
}

// The template bodies live in this source file, so other files can link only against the
// coordinate types listed here.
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
