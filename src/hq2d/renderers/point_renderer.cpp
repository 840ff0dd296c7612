/*
 * Writes points into one of three streams and describes the pass that draws each of them. Single
 * points, lists of one colour and lists with a colour for each point all go through `WriteDots`,
 * which picks the stream from the style and has the points cut into pieces that fit. The records
 * are drawn straight from their stream, with no index stream between, so a point's stream alone
 * decides its pass.
 */
#include "hq2d/renderers/point_renderer.h"

#include "hq2d/geometry.h"
#include "hq2d/record_writers.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

using Engine::BGPixelFormat;
using Engine::BGResourceTable;

namespace {

using Kind = HQPointPassKind;

// The streams have the same entry names as these slots, so a pass counts and reads the very stream
// its points were written to.
constexpr HQSlotDesc kOpaqueStream{L"VertexTex", L"gDotTex", L"PointOpaqueVertexTex"};
constexpr HQSlotDesc kTransparentStream{L"VertexTex", L"gDotTex", L"PointTransVertexTex"};
constexpr HQSlotDesc kGlowStream{L"VertexTex", L"gGlowDotTex", L"GlowPointVertexTex"};

// The vertex stream is itself the counted slot, which leaves no further slots to bind. Every row
// uses the one effect name, and kind and shape tell the programs apart.
constexpr HQPassDesc Row(Kind kind, std::wstring_view pass, HQPassShape shape, const HQSlotDesc& stream,
                         Flags<HQPassTrait> traits = {}) {
    return {.kind = kind,
            .pass = pass,
            .effect = L"SinglePoint",
            .shape = shape,
            .counted = stream,
            .slots = {},
            .traits = traits};
}

constexpr HQPassDesc kPasses[] = {
    Row(Kind::Opaque, L"SinglePointOpaque", kPointPerRecord, kOpaqueStream, HQPassTrait::Opaque),
    Row(Kind::Transparent, L"SinglePointTrans", kPointPerRecord, kTransparentStream),
};
// Glowing points are drawn as quads, and opaque ones have no row of their own: with a glow colour
// set, `opaque` is not looked at.
constexpr HQPassDesc kGlowPasses[] = {
    Row(Kind::Transparent, L"SinglePoint", kQuadPerRecord, kGlowStream),
};

constexpr HQFamilyDesc kPoints{.stage = L"Point",
                               .passes = kPasses,
                               .glowPasses = kGlowPasses,
                               .oitOrder = {},
                               .externalTextures = {},
                               .lastOpaquePass = static_cast<size_t>(Kind::Opaque)};

/// Calls `write(stream, first, count)` for as many pieces as the stream that `style` selects needs for `pointCount`.
void WriteDots(HQRenderer* renderer, BGResourceTable& table, const HQPointStyle& style, size_t pointCount, auto write) {
    // A null renderer is skipped, but any other has to be an `HQPointRenderer`, because the cast
    // does not check.
    if (!renderer)
        return;
    auto& target = static_cast<HQPointRenderer&>(*renderer);

    // Generic because the glow stream holds another record type than the other two. The capacity
    // and the room are asked of the chosen stream, so a full glow stream does not cut a list of
    // plain points.
    const auto fill = [&](auto& stream) {
        target.WriteInPieces(
            table, pointCount, {.maxPoints = stream.Capacity()}, [&](size_t count) { return stream.HasRoom(count); },
            [&](size_t first, size_t count) { write(stream, first, count); });
    };
    if (style.glowColor != 0)
        fill(target.glowPoints);
    else
        fill(style.opaque ? target.opaquePoints : target.transparentPoints);
}

}  // namespace

// The glow stream is made `kGlowPointTexels` times as large as the others, and its texels have
// three floats where theirs have four.
HQPointRenderer::HQPointRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQFamilyRenderer(device, context, kPoints),
      opaquePoints(AddDataStream<HQPointRecord>(kOpaqueStream.entry, BGPixelFormat::R32G32B32A32Float, kBatchSize)),
      transparentPoints(
          AddDataStream<HQPointRecord>(kTransparentStream.entry, BGPixelFormat::R32G32B32A32Float, kBatchSize)),
      glowPoints(AddDataStream<HQGlowPointRecord>(kGlowStream.entry, BGPixelFormat::R32G32B32Float,
                                                  kBatchSize * Shaders::kGlowPointTexels)) {}

template <class T>
void HQSinglePoint<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    // The list only views the member `point`, which outlives the call, so nothing is copied to
    // make it.
    HQPointList<T>({&point, 1}, color, style).WriteTo(renderer, table);
}

template <class T>
void HQPointList<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    WriteDots(renderer, table, style, points.size(), [this](auto& stream, size_t first, size_t count) {
        HQWritePointRecords(stream, points.subspan(first, count), color, style);
    });
}

template <class T>
void HQColorizedPointList<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    WriteDots(renderer, table, style, points.size(), [this](auto& stream, size_t first, size_t count) {
        // Colours are cut at the same places as points, so `colors` needs an entry for each point.
        // A piece of 50 from point 200 on takes colours 200 to 249.
        HQWriteColoredPointRecords(stream, points.subspan(first, count), colors.subspan(first, count), style);
    });
}

// The templates are defined in this source file, so these are the coordinate types that other
// sources can link against.
template struct HQSinglePoint<int>;
template struct HQSinglePoint<float>;
template struct HQSinglePoint<double>;
template struct HQPointList<int>;
template struct HQPointList<float>;
template struct HQPointList<double>;
template struct HQColorizedPointList<int>;
template struct HQColorizedPointList<float>;
template struct HQColorizedPointList<double>;

}  // namespace Brivant::Graphics::HQ2D
