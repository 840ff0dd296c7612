// The pages of the 3D device's distance-field glyphs: each driver keeps every glyph it has been handed in textures of
// 1024 x 1024 floats, packed in rows, at most 20 of them, the oldest given up first. The TextDT material samples them.
//
// Packing: each glyph takes its size plus a gap of 3 texels on every side. A glyph goes right of the last one in the
// page's current row, or starts a new row below the row's tallest glyph when it does not fit there, or a new page when
// neither fits. A page holds a bitmap bottom row first, each byte b as the float b / 255.
#pragma once

#include <qrn/resources.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/rect.h"

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;
using QRN::Objects::Ref;

class VX_CachedTexture;
class VX_Driver;

struct FontMapPage {
    FontMapPage();
    ~FontMapPage();

    /// The page's texture, through which the material binds it; without a texture once the device took it back.
    std::unique_ptr<VX_CachedTexture> cached;
    Devices::ASimpleTexture* Texture() const;
    /// The packing cursor, in texels: where the next glyph of the current row goes, and that row's height with the gap.
    int32_t x = 0;
    int32_t y = 0;
    int32_t rowHeight = 0;
};

/// A glyph's place on its page, in texture coordinates (texels / 1024).
struct FontMapGlyph {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
    float width = 0;
    float height = 0;
    const FontMapPage* page = nullptr;
};

/// What tells one glyph from another. The host names a glyph by its character code alone, yet one code has another
/// bitmap in each typeface, size, weight and slant: a glyph is known by its code, its size and a digest of its texels.
/// Two bitmaps of one code and size share a digest by chance once in about 2^64 pairs.
struct FontMapGlyphKey {
    uint32_t code = 0;
    int32_t width = 0;
    int32_t height = 0;
    /// Of the bitmap's rows, each as wide as the bitmap: what lies past it in a row is not its own.
    uint64_t digest = 0;

    auto operator<=>(const FontMapGlyphKey&) const = default;
};

/// One driver's pages and glyphs. Host thread only.
class TextFontMapManager {
public:
    static constexpr int32_t kPageSide = 1024;
    static constexpr size_t kMaxPages = 20;
    /// Around each glyph, half of it on each side.
    static constexpr int32_t kGap = 6;
    /// The largest side a glyph may have: with its gap it stays within a page.
    static constexpr int32_t kMaxGlyphSide = kPageSide - kGap - 1;

    explicit TextFontMapManager(VX_Driver& owner) : m_owner(&owner) {}
    virtual ~TextFontMapManager();
    TextFontMapManager(const TextFontMapManager&) = delete;
    TextFontMapManager& operator=(const TextFontMapManager&) = delete;

    /// Makes the driver current, entering an empty manager for it when it has none.
    static void SelectFont(VX_Driver& driver);
    /// The driver's manager; null before its first glyph.
    static TextFontMapManager* Of(const VX_Driver& driver);
    /// As the driver goes: its manager and its pages go first, while its device is still there.
    static void Forget(const VX_Driver& driver);
    /// The drivers that have a manager.
    static size_t ManagerCount();

    /// The key of a bitmap of `height` rows of `width` bytes, `stride` bytes apart; nothing for one that no page holds:
    /// no bitmap, a side below 1 or above `kMaxGlyphSide`, or rows closer than its width.
    static std::optional<FontMapGlyphKey> KeyOf(uint32_t code, const uint8_t* bitmap, int32_t height, int32_t width,
                                                int32_t stride);
    /// Stores the glyph unless it is stored (see `KeyOf`). True when the glyph is stored afterwards; false for a
    /// bitmap that has no key, or when no page can be had.
    static bool AddGlyph(uint32_t code, const uint8_t* bitmap, int32_t height, int32_t width, int32_t stride,
                         VX_Driver& driver);
    /// The same for a bitmap whose key the caller has made already (`KeyOf`), so that a draw digests it once.
    static bool AddGlyph(const std::optional<FontMapGlyphKey>& key, const uint8_t* bitmap, int32_t stride,
                         VX_Driver& driver);

    /// A new current page, the spare one when there is one; the oldest of 20 gives way. False without a page of the
    /// full size.
    bool AddPage();
    /// Copies the bitmap onto the page at the cursor and answers its texels.
    PixelBox PlaceGlyph(FontMapPage& page, const uint8_t* bitmap, int32_t height, int32_t width, int32_t stride);
    /// Takes the page off the list as the spare one, with every glyph on it.
    void RemovePage(const FontMapPage& page);

    const std::list<std::unique_ptr<FontMapPage>>& Pages() const { return m_pages; }
    bool HoldsPage(const FontMapPage* page) const;
    const FontMapGlyph* Find(const FontMapGlyphKey& key) const;
    size_t GlyphCount() const { return m_glyphs.size(); }

private:
    /// A page whose texture the device took back has lost its glyphs: it goes, with them.
    void DropPagesWithoutTexture();

    VX_Driver* m_owner = nullptr;
    std::list<std::unique_ptr<FontMapPage>> m_pages;
    std::unique_ptr<FontMapPage> m_spare;
    std::map<FontMapGlyphKey, FontMapGlyph> m_glyphs;
    /// A glyph's texels on their way to its page, kept for the next glyph.
    std::vector<float> m_texels;
};

}  // namespace Brivant::Graphics
