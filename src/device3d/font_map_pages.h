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

    /// Stores the glyph of `code` unless it is stored: `height` rows of `width` bytes, `stride` bytes apart. True when
    /// the glyph is stored afterwards; false for a side below 1 or above `kMaxGlyphSide`, no bitmap, or no page.
    static bool AddGlyph(uint32_t code, const uint8_t* bitmap, int32_t height, int32_t width, int32_t stride,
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
    const FontMapGlyph* Find(uint32_t code) const;
    size_t GlyphCount() const { return m_glyphs.size(); }

private:
    /// A page whose texture the device took back has lost its glyphs: it goes, with them.
    void DropPagesWithoutTexture();

    VX_Driver* m_owner = nullptr;
    std::list<std::unique_ptr<FontMapPage>> m_pages;
    std::unique_ptr<FontMapPage> m_spare;
    std::map<uint32_t, FontMapGlyph> m_glyphs;
};

}  // namespace Brivant::Graphics
