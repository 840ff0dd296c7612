/*
 * Puts a string's glyphs on the GPU so that one page, a pair of texture arrays, serves the whole
 * string. `Prepare` reduces the string to its distinct glyph keys in `m_needed`, looks for a page
 * that holds them all, and otherwise places them on the last page or a new one. Glyph data come
 * through `LookupGlyph` from the text object's cache or provider, and are copied level by level
 * into the next free layer. `AddPage` must have run before `Prepare`, and `BindPage` after it, for
 * passes to sample the chosen page.
 */
#include "hq2d/glyph_pages.h"

#include <pal/settings.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cwctype>

#include "base/fnv1a.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;
namespace PAL = Vornhelm::Brivant::PAL;

namespace {

/// One glyph's square in one of a page's two arrays.
struct LayerShape {
    BGPixelFormat format;
    uint32_t size;
    uint32_t mipLevels;

    // Halving stops at one row, so a level past the last still counts as 1 by 1 and not as empty.
    uint32_t Rows(uint32_t level) const { return std::max(size >> level, 1u); }
    uint32_t RowBytes(uint32_t level) const { return Rows(level) * BytesPerPixel(format); }
    uint32_t LevelBytes(uint32_t level) const { return Rows(level) * RowBytes(level); }
};

constexpr LayerShape kFieldLayer{BGPixelFormat::R32G32B32A32Float, PAL::kDistanceFieldSize, 1};
// The bit width of a power of two counts its halvings down to 1 by 1: a size of 16 would give five
// levels, 16, 8, 4, 2 and 1.
constexpr LayerShape kCoverageLayer{BGPixelFormat::R32Float, PAL::kCoverageSize, std::bit_width(PAL::kCoverageSize)};
// The shaders have their own constant for the field size; the build stops if the two differ.
static_assert(kFieldLayer.size == Shaders::kGlyphFieldSize);

GIName FieldEntry() {
    static const GIName name = InternWString(std::wstring(HQGlyphPages::kFieldEntry));
    return name;
}

GIName CoverageEntry() {
    static const GIName name = InternWString(std::wstring(HQGlyphPages::kCoverageEntry));
    return name;
}

/// With `DYNGEN_GLYPHS` the host makes the glyphs in its own time, and a string is drawn with those it has so far.
bool HostGeneratesGlyphs() {
    // Read once, at the first call, so setting the variable later changes nothing. Its presence
    // decides, not its value.
    static const bool enabled = PAL::Settings::envVars().exists(L"DYNGEN_GLYPHS");
    return enabled;
}

GIAutoPtrT<BGTextureDesc> DescribeArray(const LayerShape& layer) {
    // The slice pitch covers a layer's whole mip chain, not just its largest level.
    uint32_t layerBytes = 0;
    for (uint32_t level = 0; level < layer.mipLevels; ++level)
        layerBytes += layer.LevelBytes(level);
    return MakeRef<BGTextureDesc>(BGTextureFields{.kind = BGTextureKind::Texture2DArray,
                                                  .format = layer.format,
                                                  .width = layer.size,
                                                  .height = layer.size,
                                                  .depth = 1,
                                                  .arraySize = HQGlyphPages::kLayersPerPage,
                                                  .mipLevels = layer.mipLevels,
                                                  .rowPitch = layer.RowBytes(0),
                                                  .slicePitch = layerBytes,
                                                  .usage = BGUsage::Immutable});
}

GIAutoPtrT<BGTexture> RealizeAsZeros(BGResourceTable::ResourceEntry& entry, const LayerShape& layer) {
    // The largest level's worth of zeros serves for all subresources, as smaller levels take a
    // shorter length of the same buffer.
    const std::vector<std::byte> zeros(layer.LevelBytes(0));
    const uint32_t subresources = HQGlyphPages::kLayersPerPage * layer.mipLevels;
    entry.ReserveData(subresources);
    // Subresources run through the levels of one layer before the next layer begins, so the
    // remainder is the level: with five levels, subresource 7 is level 2 of layer 1.
    // `WriteGlyphLevel` counts the same way.
    for (uint32_t subresource = 0; subresource < subresources; ++subresource)
        entry.AddData(zeros.data(), layer.LevelBytes(subresource % layer.mipLevels));
    entry.Realize();
    entry.ClearData();
    return entry.Get<BGTexture>();
}

/// The first array of its kind is made under `name`; later ones stay out of the table until they are bound.
GIAutoPtrT<BGTexture> CreateArray(GIName name, const LayerShape& layer, BGResourceTable& table) {
    const GIAutoPtrT<BGTextureDesc> desc = DescribeArray(layer);
    if (table.Register(name, desc))
        return RealizeAsZeros(*table.Find(name), layer);
    BGResourceTable::ResourceEntry entry(desc, table);
    return RealizeAsZeros(entry, layer);
}

/// Nothing that has been batched samples this layer, so the map need not wait. What `bytes` lacks stays zero.
void WriteGlyphLevel(BGTexture& array, const LayerShape& shape, uint32_t layer, uint32_t level, BGBytes bytes) {
    const auto subresource = static_cast<int32_t>(layer * shape.mipLevels + level);
    BGDeviceInterface& device = *array.Device();
    const BGMappedResource mapped = device.MapResource(&array, subresource, BGMapKind::WriteNoOverwrite);
    if (!mapped)
        return;

    // The mapped rows may lie further apart than their texels need, so the target advances by
    // `rowPitch` while the source is tightly packed. With rows of 64 bytes and 100 bytes given,
    // the second row gets 36 bytes and 28 zeros, and later rows are all zeros.
    for (size_t y = 0; y < shape.Rows(level); ++y) {
        const std::span<std::byte> row(mapped.data + y * mapped.rowPitch, shape.RowBytes(level));
        const BGBytes given = bytes.first(std::min(bytes.size(), row.size()));
        std::ranges::copy(given, row.begin());
        std::ranges::fill(row.subspan(given.size()), std::byte{0});
        bytes = bytes.subspan(given.size());
    }
    device.UnmapResource(&array, subresource);
}

// `data` holds the levels one after another without padding, the largest first. Levels that it
// does not reach are not mapped and keep the zeros the array was made with.
void UploadGlyph(BGTexture& array, const LayerShape& shape, const GlyphData& data, uint32_t layer) {
    BGBytes rest = std::as_bytes(std::span(data));
    for (uint32_t level = 0; level < shape.mipLevels && !rest.empty(); ++level) {
        const BGBytes bytes = rest.first(std::min<size_t>(rest.size(), shape.LevelBytes(level)));
        WriteGlyphLevel(array, shape, layer, level, bytes);
        rest = rest.subspan(bytes.size());
    }
}

}  // namespace

GlyphKey GlyphCacheKey(wchar_t character, std::wstring_view faceName) {
    const wchar_t tail[] = {L' ', character};
    // The face name's hash is the starting value for the tail's, which equals hashing the joined
    // string without building it.
    return Fnv1a(std::as_bytes(std::span(tail)), Fnv1a(std::as_bytes(std::span(faceName))));
}

std::wstring_view FaceNameOf(const TextObject& text) {
    const auto* font = dynamic_cast<const PAL::Freetype_Font*>(text.font());
    return font ? font->faceName() : std::wstring_view();
}

// `out` is cleared first, so it is empty whenever the result is false. Empty data from the
// provider are not cached, so the provider is asked again next time.
bool LookupGlyph(TextObject& text, GlyphData& out, wchar_t character, GlyphKind kind, bool generate) {
    out.clear();
    const auto* font = dynamic_cast<const PAL::Freetype_Font*>(text.font());
    if (!font)
        return false;

    const GlyphKey key = GlyphCacheKey(character, font->faceName());
    PAL::GlyphSource& source = text.source(kind);
    if (const auto cached = source.cache.find(key); cached != source.cache.end()) {
        out = cached->second;
    } else if (generate) {
        source.provider(out, character, text.providerParameter());
        if (!out.empty())
            source.cache.emplace(key, out);
    } else if (kind == GlyphKind::DistanceField) {
        text.request(key);
    }
    return !out.empty();
}

void HQGlyphPages::AddPage(BGResourceTable& table) {
    m_pages.push_back({.fields = CreateArray(FieldEntry(), kFieldLayer, table),
                       .coverage = CreateArray(CoverageEntry(), kCoverageLayer, table),
                       .layers = {}});
}

void HQGlyphPages::BindPage(BGResourceTable& table) const {
    // A pass holds the entry and asks it for its resource at each draw, so the passes need no word of this.
    table.AssignResource(FieldEntry(), m_pages[m_drawPage].fields);
    table.AssignResource(CoverageEntry(), m_pages[m_drawPage].coverage);
}

// `page` must be the index of an existing page; `kNoPage` is not accepted.
int32_t HQGlyphPages::GlyphLayer(GlyphKey key, int32_t page) const {
    const auto& layers = m_pages[page].layers;
    const auto found = layers.find(key);
    return found != layers.end() ? static_cast<int32_t>(found->second) : kNoLayer;
}

// A string without glyphs, empty or all white space, is satisfied by the first page. Glyphs that
// could not be had leave the string incomplete on its page, so the next call tries them again.
void HQGlyphPages::Prepare(TextObject& text, std::span<const wchar_t> characters, BGResourceTable& table,
                           bool generate) {
    CollectGlyphs(characters, FaceNameOf(text));
    if (const int32_t page = FindPage(); page != kNoPage) {
        m_drawPage = page;
    } else {
        PlaceOnLastPage(text, table, generate);
        m_drawPage = LastPage();
    }
}

void HQGlyphPages::CollectGlyphs(std::span<const wchar_t> characters, std::wstring_view faceName) {
    m_needed.clear();
    for (const wchar_t character : characters) {
        if (!std::iswspace(character))
            m_needed.push_back({.character = character});
    }
    // Sorting brings repeats together for `unique`, and makes the cut below keep the lowest
    // character codes.
    std::ranges::sort(m_needed, {}, &Glyph::character);
    m_needed.erase(std::ranges::unique(m_needed, {}, &Glyph::character).begin(), m_needed.end());

    // No page could hold more, so searching for more would fail, and add a page, at every draw of the string.
    if (m_needed.size() > kLayersPerPage)
        m_needed.resize(kLayersPerPage);
    // Keys come last, so repeats are not hashed: "hello" needs four.
    for (Glyph& glyph : m_needed)
        glyph.key = GlyphCacheKey(glyph.character, faceName);
}

int32_t HQGlyphPages::FindPage() const {
    const auto found = std::ranges::find_if(m_pages, [this](const Page& page) {
        return std::ranges::all_of(m_needed, [&](const Glyph& glyph) { return page.layers.contains(glyph.key); });
    });
    return found != m_pages.end() ? static_cast<int32_t>(found - m_pages.begin()) : kNoPage;
}

void HQGlyphPages::PlaceOnLastPage(TextObject& text, BGResourceTable& table, bool generate) {
    std::vector<Glyph> placed;
    std::vector<Glyph> missing;
    // Glyphs the host has not made yet are left out here, or they would count against the page's
    // room and could open a new page without being placed.
    for (const Glyph& glyph : m_needed) {
        if (m_pages.back().layers.contains(glyph.key))
            placed.push_back(glyph);
        else if (!HostGeneratesGlyphs() || text.source(GlyphKind::DistanceField).cache.contains(glyph.key))
            missing.push_back(glyph);
    }

    // Exactly 1024 layers still fit. With 1020 taken and 5 missing, a new page is opened, and the
    // string's glyphs already on the old page are placed again so that all lie together.
    if (FillCount(LastPage()) + missing.size() > kLayersPerPage) {
        AddPage(table);
        missing.insert(missing.begin(), placed.begin(), placed.end());
    }
    for (const Glyph& glyph : missing)
        AddGlyph(text, glyph, generate);
}

// A layer is taken only once both kinds of data are there, since the two arrays share the layer
// number. A glyph that fails leaves the page unchanged.
void HQGlyphPages::AddGlyph(TextObject& text, Glyph glyph, bool generate) {
    Page& page = m_pages.back();
    GlyphData coverage;
    GlyphData field;
    if (!page.fields || !page.coverage ||
        !LookupGlyph(text, coverage, glyph.character, GlyphKind::Coverage, generate) ||
        !LookupGlyph(text, field, glyph.character, GlyphKind::DistanceField, generate))
        return;

    // Must be read before the key is entered, which raises the count: the first glyph gets layer
    // 0.
    const uint32_t layer = FillCount(LastPage());
    page.layers.emplace(glyph.key, layer);
    UploadGlyph(*page.fields, kFieldLayer, field, layer);
    UploadGlyph(*page.coverage, kCoverageLayer, coverage, layer);
}

}  // namespace Brivant::Graphics::HQ2D
