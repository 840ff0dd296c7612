/*
 * Connects a font's rasterizers to the two glyph sources and fills their caches ahead of drawing.
 * With any other font the providers answer empty data and `cacheGlyphs` does nothing.
 */
#include <pal/text_object.h>

#include <span>
#include <utility>

namespace Vornhelm::Brivant::PAL {
namespace {

uint64_t keyOf(const std::wstring& faceName, wchar_t character) {
    // For the face `Serif 12` and `A` this hashes the 20 bytes of `Serif 12 A`. Whoever looks up
    // the cache must form the same text.
    const std::wstring text = faceName + L' ' + character;
    uint64_t hash = 0xcbf29ce484222325;
    for (const std::byte byte : std::as_bytes(std::span(text)))
        hash = (hash ^ std::to_integer<uint64_t>(byte)) * 0x100000001b3;
    return hash;
}

}  // namespace

TextObject::TextObject(std::shared_ptr<const Font_Handle> font) : m_font(std::move(font)) {
    const auto* outlineFont = dynamic_cast<const Freetype_Font*>(m_font.get());
    const auto providerOf = [outlineFont](auto make) {
        // Holds a bare pointer to the font, so a copied provider must not outlive the font.
        return [outlineFont, make](GlyphData& out, wchar_t character, uint32_t pixelsPerEm) {
            out = outlineFont ? (outlineFont->*make)(character, pixelsPerEm) : GlyphData();
        };
    };
    source(GlyphKind::DistanceField).provider = providerOf(&Freetype_Font::distanceField);
    source(GlyphKind::Coverage).provider = providerOf(&Freetype_Font::coverage);
    if (outlineFont)
        m_providerParameter = outlineFont->opticalSize();
}

void TextObject::cacheGlyphs(std::wstring_view characters) {
    const auto* outlineFont = dynamic_cast<const Freetype_Font*>(font());
    if (!outlineFont)
        return;

    for (const wchar_t character : characters) {
        const uint64_t key = keyOf(outlineFont->faceName(), character);
        for (GlyphSource& source : m_sources) {
            GlyphData data;
            if (!source.cache.contains(key))
                source.provider(data, character, m_providerParameter);
            // Characters without ink yield no data and are not stored, yet their requests are
            // settled below, so they do not stay pending.
            if (!data.empty())
                source.cache.emplace(key, std::move(data));
        }
        m_requestedKeys.erase(key);
    }
}

}  // namespace Vornhelm::Brivant::PAL
