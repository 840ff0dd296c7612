/*
 * Turns polylines into the records and index entries that the hatch passes draw, and describes
 * those passes. `WriteTo` has a line cut into pieces that the vertex stream can take, puts points,
 * style, segments and pattern properties into the streams of `lines`, and then pushes segment
 * numbers into the index stream of the thin, wide or caps kind. A glow colour other than zero
 * sends the numbers to the glow index streams instead, while the records go to the same four
 * streams. A line without pattern properties gets records but no index entries.
 */
#include "hq2d/renderers/hatch_line_renderer.h"

#include "hq2d/line_type_manager.h"

namespace Brivant::Graphics::HQ2D {
namespace {

// Bound alike by every pass below, glowing or not; the index texture, which `HatchPass` adds as
// the counted slot, is what differs between them.
constexpr HQSlotDesc kSlots[] = {
    {L"HatchVertexTex", L"gHatchVertexTex", L"HatchLineVertexTex"},
    {L"HatchLineTex", L"gHatchLineTex", L"HatchLinePrimTex"},
    {L"HatchLineSegTex", L"gHatchLineSegTex", L"HatchLineSegTex"},
    {L"HatchLineTypeSegTex", L"gHatchPatternPropTex", L"HatchLine_PatternPropTex"},
    {L"HatchLinePatternTex", L"gHatchPatternTex", L"HatchLinePatternTex"},
};

/// No kind has more entries than its lines have points, so the vertex stream is the only one that can fill.
constexpr HQPassDesc HatchPass(HatchKind kind, std::wstring_view pass, std::wstring_view indices,
                               std::wstring_view variable) {
    // A slot takes the shader variable before the resource name, but this function's parameters
    // have them the other way round.
    const HQSlotDesc counted{L"LineIndexTex", variable, indices};
    return {kind, pass, pass, kQuadPerRecord, counted, HQBaseLineRenderer::kBatchPoints, kSlots, {}};
}

constexpr HQPassDesc kPasses[] = {
    HatchPass(HatchKind::Thin, L"HatchLineType", L"HatchLineTypeIndexTex", L"gHatchLineTypeIndexTex"),
    HatchPass(HatchKind::Wide, L"HatchWideLineType", L"HatchWideLineTypeIndexTex", L"gHatchWideLineTypeIndexTex"),
    HatchPass(HatchKind::Caps, L"HatchCapsLineType", L"HatchCapsLineTypeIndexTex", L"gHatchLineTypeCapsIndexTex"),
};

constexpr HQPassDesc kGlowPasses[] = {
    HatchPass(HatchKind::Thin, L"HatchLineType", L"GlowHatchLineTypeIndexTex", L"gHatchLineTypeIndexTex"),
    HatchPass(HatchKind::Wide, L"HatchWideLineType", L"GlowHatchWideLineTypeIndexTex", L"gHatchWideLineTypeIndexTex"),
    HatchPass(HatchKind::Caps, L"HatchCapsLineType", L"GlowHatchCapsLineTypeIndexTex", L"gHatchLineTypeCapsIndexTex"),
};

// The one entry of `kSlots` that has no stream among the four of `LineStreams`.
constexpr std::wstring_view kExternalTextures[] = {L"HatchLinePatternTex"};

constexpr HQFamilyDesc kHatchLines{.stage = L"HatchLine",
                                   .passes = kPasses,
                                   .glowPasses = kGlowPasses,
                                   .oitOrder = {},
                                   .externalTextures = kExternalTextures,
                                   .lastOpaquePass = {}};

/// `ends` are those of a wide piece: where a full batch cut the line, it has no cap.
void WriteIndexEntries(const HQHatchLineRenderer& renderer, const HQLineStyle& style, uint32_t firstSegment,
                       size_t segmentCount, WideLineEnds ends = {}) {
    const auto indices = [&](HatchKind kind) -> IndexStream& {
        return style.glowColor != 0 ? renderer.GlowIndices(kind) : renderer.Indices(kind);
    };

    // A wide piece of three segments from number 7 on has bodies 7, 8 and 9 and caps 7 and 9. With
    // segment 7 alone, both caps name it, and `EndCapEntry` sets a bit in the second to tell them
    // apart.
    const bool wide = style.flags.IsWide();
    WriteSequentialIndices(indices(wide ? HatchKind::Wide : HatchKind::Thin), firstSegment, segmentCount);
    if (wide && !style.flags.closed && ends.startCap)
        indices(HatchKind::Caps).Push(firstSegment);
    if (wide && !style.flags.closed && ends.endCap)
        indices(HatchKind::Caps).Push(EndCapEntry(firstSegment, segmentCount));
}

}  // namespace

HQHatchLineRenderer::HQHatchLineRenderer(Engine::BGDeviceInterface* device, HQContext* context,
                                         LineTypeManager* patterns)
    : HQBaseLineRenderer(device, context, kHatchLines), lines(AddLineStreams(L"HatchLine")), m_patterns(patterns) {}

// The qualifier is needed: this overload hides the base class's function of the same name.
void HQHatchLineRenderer::RegisterEffects(Table& table) const {
    HQFamilyRenderer::RegisterEffects(kHatchLines, *this, table);
}

void HQHatchLineRenderer::UploadStreams() {
    if (m_patterns)
        m_patterns->UploadPendingPatterns();
    HQBaseLineRenderer::UploadStreams();
}

template <class T>
void HQHatchline<T>::WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const {
    // A single point has no segment, and the code below counts on `count - 1` being at least one.
    if (!renderer || points.size() < 2)
        return;

    auto& target = static_cast<HQHatchLineRenderer&>(*renderer);
    if (style.flags.IsWide()) {
        // No stream of entries fills before the vertex stream.
        const auto entriesFit = [](size_t, bool) { return true; };
        const auto writeEntries = [&](uint32_t firstSegment, size_t segments, bool closed, WideLineEnds ends) {
            if (!patternProperties)
                return;
            // Closure and ends belong to the piece, not to the line, so the values handed in by
            // the cutting code replace the style's own flag.
            HQLineStyle piece = style;
            piece.flags.closed = closed;
            WriteIndexEntries(target, piece, firstSegment, segments, ends);
        };
        WriteWideLineInPieces(target, table, target.lines, points, style, patternProperties,
                              target.lines.vertices.Capacity(), entriesFit, writeEntries);
        return;
    }

    const auto fits = [&](size_t count) { return target.lines.vertices.HasRoom(count); };
    const auto write = [&](size_t first, size_t count) {
        const HQLineStyle piece = PieceStyle(style, count, points.size());
        // Property i belongs to the segment from point i to point i + 1. A piece of 100 points
        // from point 400 on therefore takes the 99 properties 400 to 498.
        const uint32_t segment = target.lines.WritePiece(points.subspan(first, count), piece,
                                                         patternProperties ? patternProperties + first : nullptr);
        if (patternProperties)
            WriteIndexEntries(target, piece, segment, count - 1);
    };
    target.WriteInPieces(table, points.size(), LinePieces(target.lines.vertices.Capacity()), fits, write);
}

template struct HQHatchline<int>;
template struct HQHatchline<float>;
template struct HQHatchline<double>;

}  // namespace Brivant::Graphics::HQ2D
