/*
 * Writes host-laid text as one glyph record and one index entry per character, and declares the
 * passes and samplers that draw them. A caller sets the text object, calls `PrepareGlyphs` to
 * choose a glyph page, and then writes the string. `WriteTo` picks streams by style, builds one
 * transform for the whole string, and has `LayoutGlyphs` bind the page and look up the layers. The
 * glyph pages, the current text object and the layout buffer are shared between these calls, so
 * their order matters.
 */
#include "hq2d/renderers/text_renderer.h"

#include <pal/settings.h>

#include <cmath>
#include <cwchar>
#include <limits>

#include "hq2d/geometry.h"
#include "hq2d/record_writers.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;
using Shaders::kGlyphCorners;
using Shaders::kGlyphTexels;
namespace PAL = Vornhelm::Brivant::PAL;

namespace {

using Kind = HQTextPassKind;

// The opaque and transparent streams feed the same shader variable, so both passes can use one
// program; the glow stream has a variable of its own.
constexpr HQSlotDesc kOpaqueStream{L"VertexTex", L"gTextVertexTex", L"TextOpaqueVertexTex"};
constexpr HQSlotDesc kTransparentStream{L"VertexTex", L"gTextVertexTex", L"TextTransVertexTex"};
constexpr HQSlotDesc kGlowStream{L"VertexTex", L"gGlowTextVertexTex", L"GlowTextVertexTex"};

// The two texture entries take their names from `HQGlyphPages`, which keeps the passes tied to the
// textures that the pages supply.
constexpr HQSlotDesc kFields{L"MsdfTexture", L"gMsdfTexture", HQGlyphPages::kFieldEntry};
constexpr HQSlotDesc kFieldSampler{L"MsdfSampler", L"gMsdfSampler", L"MsdfSampler", BGResourceSlotKind::Sampler};
constexpr HQSlotDesc kCoverage{L"AtlasTexture", L"gAtlasTexture", HQGlyphPages::kCoverageEntry};
constexpr HQSlotDesc kCoverageSampler{L"AtlasSampler", L"gAtlasSampler", L"AtlasSampler", BGResourceSlotKind::Sampler};

// The stream is a template argument by reference, which needs an object with static storage; the
// slot constants above qualify.
template <const HQSlotDesc& Stream>
constexpr HQSlotDesc kSlots[] = {Stream, kFields, kFieldSampler, kCoverage, kCoverageSampler};

// Reserves one index entry per glyph of a batch, matching the size of the record streams.
constexpr HQPassDesc Row(Kind kind, std::wstring_view pass, std::wstring_view indexVariable,
                         std::wstring_view indexStream, std::span<const HQSlotDesc> slots,
                         Flags<HQPassTrait> traits = {}) {
    return {.kind = kind,
            .pass = pass,
            .effect = L"Text",
            .shape = {BGTopology::TriangleList, kGlyphCorners},
            .counted = {L"TextIndexTex", indexVariable, indexStream},
            .indexEntries = HQTextRenderer::kBatchSize,
            .slots = slots,
            .traits = traits};
}

constexpr HQPassDesc kPasses[] = {
    Row(Kind::Opaque, L"TextOpaque", L"gTextIndexTex", L"TextOpaqueIndexTex", kSlots<kOpaqueStream>,
        HQPassTrait::Opaque),
    Row(Kind::Transparent, L"TextTrans", L"gTextIndexTex", L"TextTransIndexTex", kSlots<kTransparentStream>),
};
// Highlighted text is filed under the transparent kind, and `StreamsFor` must ask for it by that
// kind.
constexpr HQPassDesc kGlowPasses[] = {
    Row(Kind::Transparent, L"Text", L"gGlowTextIndexTex", L"GlowTextIndexTex", kSlots<kGlowStream>),
};

// The kind's value is used as a row position here, so `Opaque` has to stay both the first
// enumerator and the first row of `kPasses`.
constexpr HQFamilyDesc kText{.stage = L"Text",
                             .passes = kPasses,
                             .glowPasses = kGlowPasses,
                             .oitOrder = {},
                             .externalTextures = {},
                             .lastOpaquePass = static_cast<size_t>(Kind::Opaque)};

/// Unfiltered, and empty outside the glyph's square. Small text needs every mip level of its coverage map.
constexpr BGSamplerStateFields kGlyphSampler{.addressU = BGAddressMode::Border,
                                             .addressV = BGAddressMode::Border,
                                             .addressW = BGAddressMode::Border,
                                             .comparison = BGComparison::Never,
                                             .maxLod = std::numeric_limits<float>::max()};

struct GlyphUV {
    float u;
    float v;
};
// Two triangles that share the corners (1, 1) and (0, 0), which is why entries 0 and 4 agree, as
// do 2 and 5. The host's corners must come in this same order or the glyph is distorted.
constexpr GlyphUV kCornerUVs[kGlyphCorners] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {0, 0}};
/// Samples the border, which has no ink.
constexpr GlyphUV kOutsideUV{-1, -1};

// A record must fill a whole number of four-float texels, or every glyph after the first would be
// read from the wrong place.
static_assert(sizeof(HQGlyphRecord) == kGlyphTexels * 4 * sizeof(float));

HQGlyphRecord MakeGlyphRecord(HostPoints<int> corners, int32_t layer, HQDrawKey key, ColorWord color,
                              const HQTextTransform& transform) {
    HQGlyphRecord record{.corners = {},
                         .layer = static_cast<float>(layer),
                         .key = key,
                         .color = color,
                         .linear = transform.linear,
                         .translation = transform.translation};
    for (size_t i = 0; i < kGlyphCorners; ++i) {
        // A character without a layer still gets a record, but all its corners sample the border,
        // so it draws no ink.
        const GlyphUV uv = layer != HQGlyphPages::kNoLayer ? kCornerUVs[i] : kOutsideUV;
        record.corners[i] = {StorePoint(corners[i], key.HasIntegerCoordinates()), uv.u, uv.v};
    }
    return record;
}

void WriteRecords(HQTextRenderer& renderer, const HQText<int>& text, BGResourceTable& table) {
    const auto [records, indices] = renderer.StreamsFor(text.style);
    // Built once, as all glyphs of a string share the same placement.
    const HQTextTransform transform = HQTextRenderer::BuildTextTransform(renderer.CurrentTextObject()->parameters);
    const std::span<const int32_t> layers = renderer.LayoutGlyphs(text.characters, table);

    for (size_t i = 0; i < layers.size(); ++i) {
        // One check covers both streams: each record brings one index entry, and both are sized
        // for `kBatchSize` glyphs.
        if (!records.HasRoom(1))
            renderer.Render(table);
        // Each character owns `kGlyphCorners` points in a row, so `text.corners` must hold that
        // many for each character.
        const HostPoints<int> corners = text.corners.subspan(i * kGlyphCorners, kGlyphCorners);
        indices.Push(records.Push(MakeGlyphRecord(corners, layers[i], text.style.key, text.color, transform)));
    }
}

}  // namespace

bool HQTextRenderer::IsSelected() {
    constexpr long kDistanceFieldEngine = 2;
    // The static local reads the setting on the first call only, so later changes have no effect.
    // Text that does not start with a number parses as 0 and leaves the renderer unselected.
    static const long engine = std::wcstol(PAL::Settings::envVars().getString(L"FONTENGINETYPE").c_str(), nullptr, 10);
    return engine == kDistanceFieldEngine;
}

// Angles are in radians. With scales 2 and 3, no slant and a quarter turn, the matrix is about {0,
// -3, 2, 0}: the x axis turns to (0, 2) and the y axis to (-3, 0).
HQTextTransform HQTextRenderer::BuildTextTransform(const PAL::TextParameters& parameters) {
    const auto narrow = [](double value) { return static_cast<float>(value); };
    const float xScale = narrow(parameters.xScale);
    const float yScale = narrow(parameters.yScale);
    const float cosine = narrow(std::cos(parameters.rotationAngle));
    const float sine = narrow(std::sin(parameters.rotationAngle));
    // Where the slant takes the unit upright: it leans over and keeps its length.
    const float uprightX = narrow(std::sin(parameters.obliqueAngle));
    // A slant of 30 degrees takes the upright from (0, 1) to about (0.5, 0.87).
    const float uprightY = narrow(std::cos(parameters.obliqueAngle));

    return {.linear = {cosine * xScale, (cosine * uprightX - sine * uprightY) * yScale,  //
                       sine * xScale, (sine * uprightX + cosine * uprightY) * yScale},
            .translation = parameters.position};
}

HQTextRenderer::HQTextRenderer(BGDeviceInterface* device, HQContext* context)
    : HQFamilyRenderer(device, context, kText),
      m_opaqueGlyphs(AddGlyphStream(kOpaqueStream)),
      m_transparentGlyphs(AddGlyphStream(kTransparentStream)),
      m_glowGlyphs(AddGlyphStream(kGlowStream)) {}

RecordStream<HQGlyphRecord>& HQTextRenderer::AddGlyphStream(const HQSlotDesc& slot) {
    // The stream is sized in texels, so the glyph count is multiplied by the texels of one record.
    return AddDataStream<HQGlyphRecord>(slot.entry, BGPixelFormat::R32G32B32A32Float, kBatchSize * kGlyphTexels);
}

void HQTextRenderer::CreateResources(Table& table) {
    HQFamilyRenderer::CreateResources(table);
    m_pages.AddPage(table);
    // The samplers are registered under the names used in the pass slots, so those passes can find
    // them.
    for (const HQSlotDesc& sampler : {kFieldSampler, kCoverageSampler})
        table.Register<BGSamplerStateDesc>(Intern(sampler.entry), kGlyphSampler);
}

bool HQTextRenderer::PrepareGlyphs(std::span<const wchar_t> characters, Table& table, bool generate) {
    if (!m_text)
        return false;
    m_pages.Prepare(*m_text, characters, table, generate);
    return true;
}

std::span<const int32_t> HQTextRenderer::LayoutGlyphs(std::span<const wchar_t> characters, Table& table) {
    // Binding comes first, so that the layers looked up below belong to the page the records will
    // sample.
    m_pages.BindPage(table);

    const std::wstring_view faceName = FaceNameOf(*m_text);
    // The buffer is reused from string to string, and this is what invalidates the span returned
    // before.
    m_layout.clear();
    for (const wchar_t character : characters)
        m_layout.push_back(m_pages.GlyphLayer(GlyphCacheKey(character, faceName), m_pages.DrawPage()));
    return m_layout;
}

HQTextRenderer::Streams HQTextRenderer::StreamsFor(const HQTriangleStyle& style) const {
    // Highlighting wins over opacity, so highlighted opaque text also goes to the glow stream.
    if (style.highlighted)
        return {m_glowGlyphs, GlowIndices(Kind::Transparent)};
    if (style.opaque)
        return {m_opaqueGlyphs, Indices(Kind::Opaque)};
    return {m_transparentGlyphs, Indices(Kind::Transparent)};
}

template <class T>
void HQText<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    auto* target = static_cast<HQTextRenderer*>(renderer);
    // A null renderer or a missing text object writes nothing; past this check `LayoutGlyphs` may
    // dereference the text object.
    if (target && target->CurrentTextObject())
        WriteRecords(*target, *this, table);
}

// `WriteRecords` accepts integer corners only, so this is the one instantiation.
template struct HQText<int>;

}  // namespace Brivant::Graphics::HQ2D
