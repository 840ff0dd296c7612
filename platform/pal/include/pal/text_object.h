#pragma once

#include <pal/export.h>
#include <pal/fonts.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>

namespace Vornhelm::Brivant::PAL {

enum class GlyphKind : uint32_t { DistanceField = 0, Coverage = 1 };

/// Places a string: its corners are scaled, slanted and rotated, in this order, and then moved to the position.
struct TextParameters {
    double xScale = 1;
    double yScale = 1;
    double obliqueAngle = 0;   ///< Radians by which uprights lean to the right.
    double rotationAngle = 0;  ///< Radians, anticlockwise.
    /// Float bits, or integers for a rendition with integer coordinates.
    std::array<uint32_t, 2> position{};

    void setDevicePosition(float x, float y) { position = {std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y)}; }
    void setLogicalPosition(int32_t x, int32_t y) { position = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)}; }
};

/// Where one kind of glyph data comes from.
struct GlyphSource {
    /// By glyph key: the 64-bit FNV-1a hash of the face name, a space and the character, as UTF-16LE.
    std::map<uint64_t, GlyphData> cache;
    std::function<void(GlyphData& out, wchar_t character, uint32_t parameter)> provider;
};

/// What a host hands to a driver with a string: the font, its glyphs and the string's placement. The driver keeps the
/// pointer for later strings that come without one. There is no lock.
class PAL_API TextObject {
public:
    /// The providers are those of `font` if it is a `Freetype_Font`, and otherwise make nothing.
    explicit TextObject(std::shared_ptr<const Font_Handle> font);

    const Font_Handle* font() const { return m_font.get(); }
    GlyphSource& source(GlyphKind kind) { return m_sources[static_cast<size_t>(kind)]; }
    /// What the providers are to be called with: the font's optical size.
    uint32_t providerParameter() const { return m_providerParameter; }

    /// Notes a distance field that a driver wanted and was not allowed to wait for.
    void request(uint64_t key) { m_requestedKeys.insert(key); }
    const std::set<uint64_t>& requestedKeys() const { return m_requestedKeys; }
    bool requestsPending() const { return !m_requestedKeys.empty(); }

    /// Fills both caches for these characters ahead of drawing, and settles the requests for them.
    void cacheGlyphs(std::wstring_view characters);

    TextParameters parameters;

private:
    std::shared_ptr<const Font_Handle> m_font;
    std::array<GlyphSource, 2> m_sources;
    uint32_t m_providerParameter = 0;
    std::set<uint64_t> m_requestedKeys;
};

}  // namespace Vornhelm::Brivant::PAL
