// Where the glyphs are on the GPU. A page is two texture arrays with one glyph to a layer: distance fields for large
// text and mip-mapped coverage maps for small. A batch samples one page, so all glyphs of a string must lie on the
// same one, even if that means placing some a second time. Pages are added and never freed.
#pragma once

#include <pal/text_object.h>

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "engine/resource_table.h"

namespace Brivant::Graphics::HQ2D {

using Vornhelm::Brivant::PAL::GlyphData;
using Vornhelm::Brivant::PAL::GlyphKind;
using Vornhelm::Brivant::PAL::TextObject;

/// Names a glyph on the pages and in a text object's caches.
using GlyphKey = uint64_t;

/// The 64-bit FNV-1a hash of the face name, a space and the character, as UTF-16LE.
GlyphKey GlyphCacheKey(wchar_t character, std::wstring_view faceName);

/// Empty unless the font is an outline font; no other kind has glyphs.
std::wstring_view FaceNameOf(const TextObject& text);

/// Takes a glyph's data from the text object's cache or, with `generate`, from its provider. Without `generate` a
/// missing distance field is requested for later. False when there are no data.
bool LookupGlyph(TextObject& text, GlyphData& out, wchar_t character, GlyphKind kind, bool generate);

class HQGlyphPages {
public:
    static constexpr uint32_t kLayersPerPage = 1024;
    static constexpr int32_t kNoPage = -1;
    static constexpr int32_t kNoLayer = -1;

    /// The table entries through which passes sample the bound page.
    static constexpr std::wstring_view kFieldEntry = L"MsdfTexture";
    static constexpr std::wstring_view kCoverageEntry = L"AtlasTexture";

    /// Adds an empty page of 65 MiB. The first one also registers the two entries.
    void AddPage(Engine::BGResourceTable& table);

    /// Makes a page that holds the glyphs of `characters` the draw page, placing those that can be had if there is none
    /// yet. White space needs no glyph, and of more distinct characters than a page holds only the lowest get one.
    void Prepare(TextObject& text, std::span<const wchar_t> characters, Engine::BGResourceTable& table, bool generate);

    /// Puts the draw page's textures into the entries. Until then, passes sample the page bound before.
    void BindPage(Engine::BGResourceTable& table) const;

    /// `kNoLayer` when the glyph is not on that page.
    int32_t GlyphLayer(GlyphKey key, int32_t page) const;

    int32_t DrawPage() const { return m_drawPage; }
    int32_t LastPage() const { return static_cast<int32_t>(m_pages.size()) - 1; }
    uint32_t FillCount(int32_t page) const { return static_cast<uint32_t>(m_pages[page].layers.size()); }

private:
    struct Page {
        /// Null when the device refused them; such a page takes no glyphs.
        Engine::GIAutoPtrT<Engine::BGTexture> fields;
        Engine::GIAutoPtrT<Engine::BGTexture> coverage;
        /// Layers are handed out in order, so the size is the next free one.
        std::map<GlyphKey, uint32_t> layers;
    };

    struct Glyph {
        wchar_t character = 0;
        GlyphKey key = 0;
    };

    void CollectGlyphs(std::span<const wchar_t> characters, std::wstring_view faceName);
    /// The lowest page that holds all of `m_needed`, or `kNoPage`.
    int32_t FindPage() const;
    void PlaceOnLastPage(TextObject& text, Engine::BGResourceTable& table, bool generate);
    void AddGlyph(TextObject& text, Glyph glyph, bool generate);

    std::vector<Page> m_pages;
    int32_t m_drawPage = 0;
    /// The distinct glyphs of the string being prepared; a member so that a known string allocates nothing.
    std::vector<Glyph> m_needed;
};

}  // namespace Brivant::Graphics::HQ2D
