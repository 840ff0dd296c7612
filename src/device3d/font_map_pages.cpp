/*
 * Packs glyph bitmaps into large float textures and remembers where each one lies. Every driver
 * that is selected gets a manager of its own in a static directory. Adding a glyph selects the
 * manager, drops pages whose texture has gone, looks the glyph up and, if it is new, places it on
 * the last page or on a fresh one. The number of pages is capped, and past the cap the oldest page
 * is emptied and used again. Glyph entries point at their pages, so they are erased before a page
 * is dropped or reused.
 */
#include "device3d/font_map_pages.h"

#include <algorithm>
#include <cstring>

#include "device3d/driver_3d.h"
#include "device3d/host_textures.h"

namespace Brivant::Graphics {
namespace {

/// Half the gap, before and after each glyph.
constexpr int32_t kMargin = TextFontMapManager::kGap / 2;
// Turns a position in texels into a texture coordinate between 0 and 1.
constexpr float kTexel = 1.0f / TextFontMapManager::kPageSide;

/// The managers of the drivers, and the driver last selected.
struct FontMapDirectory {
    // Keyed by the driver's address, so `Forget` must run before that address can belong to
    // another driver.
    std::map<const VX_Driver*, std::unique_ptr<TextFontMapManager>> managers;
    const VX_Driver* current = nullptr;
};

FontMapDirectory& Directory() {
    static FontMapDirectory directory;
    return directory;
}

/// FNV-1a over the bitmap's own bytes, row by row.
uint64_t DigestOf(const uint8_t* bitmap, int32_t height, int32_t width, int32_t stride) {
    constexpr uint64_t kOffsetBasis = 0xCBF29CE484222325;
    constexpr uint64_t kPrime = 0x100000001B3;
    uint64_t digest = kOffsetBasis;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* texels = bitmap + size_t(row) * size_t(stride);
        // Padding beyond `width` is left out, so the same glyph gives the same digest at any
        // stride.
        for (int32_t column = 0; column < width; ++column)
            digest = (digest ^ texels[column]) * kPrime;
    }
    return digest;
}

bool IsFullPage(const Devices::ASimpleTexture* texture) {
    return texture && texture->Width() >= uint32_t(TextFontMapManager::kPageSide) &&
           texture->Height() >= uint32_t(TextFontMapManager::kPageSide);
}

/// A field read between its texels keeps its outline where it lies, at any size of the glyph: the page is sampled
/// bilinearly, and its edges are clamped.
void SampleBetweenTexels(VX_CachedTexture& page, const VX_Driver& owner) {
    page.sampling = {.u = Devices::EAddressMode::Clamp,
                     .v = Devices::EAddressMode::Clamp,
                     .w = Devices::EAddressMode::Clamp,
                     .filter = Devices::EFilter::Bilinear};
    Devices::AVirtualDevice* device = owner.EngineDevice();
    if (device && page.Instance())
        page.Instance()->SamplerState(
            device->Caches().SamplerStates().Acquire(Devices::EFilter::Bilinear, Devices::EAddressMode::Clamp));
}

}  // namespace

// Defined here, where `VX_CachedTexture` is a complete type, as deleting the page's `cached`
// requires.
FontMapPage::FontMapPage() = default;
FontMapPage::~FontMapPage() = default;

// Also null when the record remains but its raster has gone, which is the case that
// `DropPagesWithoutTexture` looks for.
Devices::ASimpleTexture* FontMapPage::Texture() const {
    return cached ? cached->Raster().Get() : nullptr;
}

TextFontMapManager::~TextFontMapManager() {
    m_glyphs.clear();
    const auto release = [this](std::unique_ptr<FontMapPage>& page) {
        // The owner has to forget the record while it still exists, since the reset below destroys
        // it.
        if (page && page->cached && m_owner)
            m_owner->ForgetTextureRecord(*page->cached);
        page.reset();
    };
    for (std::unique_ptr<FontMapPage>& page : m_pages)
        release(page);
    release(m_spare);
}

void TextFontMapManager::SelectFont(VX_Driver& driver) {
    FontMapDirectory& directory = Directory();
    // Relies on the current driver having a manager, which holds because `Forget` clears `current`
    // along with the entry.
    if (directory.current == &driver)
        return;
    directory.current = &driver;
    std::unique_ptr<TextFontMapManager>& manager = directory.managers[&driver];
    if (!manager)
        manager = std::make_unique<TextFontMapManager>(driver);
}

// Looks up without creating: null for a driver that was not selected or has been forgotten.
TextFontMapManager* TextFontMapManager::Of(const VX_Driver& driver) {
    const auto found = Directory().managers.find(&driver);
    return found == Directory().managers.end() ? nullptr : found->second.get();
}

void TextFontMapManager::Forget(const VX_Driver& driver) {
    FontMapDirectory& directory = Directory();
    // Left set, it would make a new driver at the same address pass for the selected one, and
    // `SelectFont` would not create its manager.
    if (directory.current == &driver)
        directory.current = nullptr;
    // Destroys the manager, whose destructor may call its owner, so the driver must still be able
    // to answer.
    directory.managers.erase(&driver);
}

size_t TextFontMapManager::ManagerCount() {
    return Directory().managers.size();
}

std::optional<FontMapGlyphKey> TextFontMapManager::KeyOf(uint32_t code, const uint8_t* bitmap, int32_t height,
                                                         int32_t width, int32_t stride) {
    // A stride below the width would make the rows overlap. A refused bitmap gets no key, and
    // `AddGlyph` then answers false.
    if (!bitmap || height < 1 || width < 1 || height > kMaxGlyphSide || width > kMaxGlyphSide || stride < width)
        return std::nullopt;
    return FontMapGlyphKey{
        .code = code, .width = width, .height = height, .digest = DigestOf(bitmap, height, width, stride)};
}

bool TextFontMapManager::AddGlyph(uint32_t code, const uint8_t* bitmap, int32_t height, int32_t width, int32_t stride,
                                  VX_Driver& driver) {
    return AddGlyph(KeyOf(code, bitmap, height, width, stride), bitmap, stride, driver);
}

bool TextFontMapManager::AddGlyph(const std::optional<FontMapGlyphKey>& key, const uint8_t* bitmap, int32_t stride,
                                  VX_Driver& driver) {
    SelectFont(driver);
    TextFontMapManager* manager = Of(driver);
    if (!manager)
        return false;
    // Comes before the lookup, or a glyph on a lost page would be reported as present. It also
    // ensures that the last page has the texture that `PlaceGlyph` dereferences.
    manager->DropPagesWithoutTexture();
    if (!key)
        return false;
    const int32_t height = key->height;
    const int32_t width = key->width;
    if (manager->m_glyphs.contains(*key))
        return true;

    const FontMapPage* last = manager->m_pages.empty() ? nullptr : manager->m_pages.back().get();
    // The glyph must fit below `y` in the current row or, if that row is too full, in the next.
    // Suppose a side of 1024, a gap of 2, and a 30 by 30 glyph at x 1000 with a row height of 40.
    // The width test gives 1032, so a new row is needed. At y 900 that row reaches 972 and the
    // page is kept; at y 960 it reaches 1032 and a new page is made.
    const bool newPage =
        !last || height + kGap + last->y >= kPageSide ||
        (width + kGap + last->x >= kPageSide && last->rowHeight + kGap + height + last->y >= kPageSide);
    if (newPage && !manager->AddPage())
        return false;

    FontMapPage& page = *manager->m_pages.back();
    const PixelBox box = manager->PlaceGlyph(page, bitmap, height, width, stride);
    const float left = float(box.left) * kTexel;
    const float right = float(box.right) * kTexel;
    const float top = float(box.top) * kTexel;
    const float bottom = float(box.bottom) * kTexel;
    // `top` is the edge of the box's first row, where `PlaceGlyph` puts the last row of the
    // bitmap. `m_pages` holds its pages by pointer, so `&page` stays valid when the vector grows.
    manager->m_glyphs[*key] = {.left = left,
                               .right = right,
                               .top = top,
                               .bottom = bottom,
                               .width = right - left,
                               .height = bottom - top,
                               .page = &page};
    return true;
}

bool TextFontMapManager::AddPage() {
    if (!m_owner)
        return false;
    // Pages are appended at the back, so the front one is the oldest. `RemovePage` moves it to
    // `m_spare`, from where it is taken up just below; its glyphs have to be added again when they
    // are next needed.
    if (m_pages.size() >= kMaxPages)
        RemovePage(*m_pages.front());

    std::unique_ptr<FontMapPage> page = std::move(m_spare);
    if (page) {
        // Quads drawn with the page sample it as it was: they are drawn, and done, before it is cleared.
        m_owner->FinishSampling(*page->cached);
    } else {
        Ref<Devices::ASimpleTexture> texture =
            m_owner->AcquireTexture(Devices::ETextureKind::Texture2D, kPageSide, kPageSide, Devices::EFormat::R32Float,
                                    false, Devices::EUsage::Dynamic, Devices::EAccess::None);
        // A smaller texture, on a device of smaller textures, would hold glyphs in the wrong places.
        if (!IsFullPage(texture.Get()))
            return false;
        page = std::make_unique<FontMapPage>();
        page->cached = std::make_unique<VX_CachedTexture>(VX_Driver::Global().caches, m_owner);
        page->cached->SetRaster(std::move(texture), TextureRecordState::HostTexture);
        SampleBetweenTexels(*page->cached, *m_owner);
    }

    Devices::ASimpleTexture& texture = *page->Texture();
    const Devices::LockedRect locked = texture.Lock(Devices::ELockMode::Keep);
    if (!locked.bytes)
        return false;
    // Goes row by row because a locked row may be longer than the page is wide. The gaps need the
    // zeros too: `PlaceGlyph` writes only the glyph's texels, and bilinear sampling at a glyph's
    // edge also reads the texels beside it.
    for (int32_t row = 0; row < kPageSide; ++row)
        std::memset(locked.bytes + size_t(row) * locked.rowPitch, 0, size_t{kPageSide} * sizeof(float));
    texture.Unlock();
    page->x = 0;
    page->y = 0;
    page->rowHeight = 0;
    m_pages.push_back(std::move(page));
    return true;
}

PixelBox TextFontMapManager::PlaceGlyph(FontMapPage& page, const uint8_t* bitmap, int32_t height, int32_t width,
                                        int32_t stride) {
    // The same width test as in `AddGlyph`. The two must stay alike, or a glyph could start a row
    // that was not checked against the page's bottom edge.
    if (width + kGap + page.x >= kPageSide) {
        page.y += page.rowHeight;
        page.x = 0;
        page.rowHeight = 0;
    }
    // With a gap of 2, a glyph 10 wide and 12 high on an empty page gets the box 1, 1, 11, 13. The
    // next one starts from x 12, and the row height becomes 14, so neighbours keep both their
    // margins.
    const PixelBox box{page.x + kMargin, page.y + kMargin, page.x + kMargin + width, page.y + kMargin + height};
    // Only the glyph's own texels go to the GPU: the rest of the page is as it was, and sending the whole page for
    // each new glyph costs 4 MiB a glyph, held in upload memory on Direct3D 12 until the frame is done.
    m_texels.resize(size_t(width) * size_t(height));
    // The page holds the bitmap bottom row first.
    for (int32_t row = 0; row < height; ++row) {
        // Upload row 0 comes from bitmap row `height - 1`. A byte of 255 becomes 1.0, and 51
        // becomes 0.2.
        const uint8_t* source = bitmap + size_t(height - 1 - row) * stride;
        float* texels = m_texels.data() + size_t(row) * size_t(width);
        for (int32_t column = 0; column < width; ++column)
            texels[column] = float(source[column]) / 255.0f;
    }
    // Right and bottom lie one past the last texel, so the region matches the tightly packed rows
    // of `m_texels`.
    const Devices::TexelBox region{uint32_t(box.left), uint32_t(box.top), uint32_t(box.right), uint32_t(box.bottom)};
    page.Texture()->Write(0, 0, &region, m_texels.data(), uint32_t(width) * sizeof(float),
                          m_texels.size() * sizeof(float));
    page.x += width + kGap;
    page.rowHeight = std::max(page.rowHeight, height + kGap);
    return box;
}

void TextFontMapManager::RemovePage(const FontMapPage& page) {
    std::erase_if(m_glyphs, [&page](const auto& entry) { return entry.second.page == &page; });
    const auto found = std::ranges::find_if(m_pages, [&page](const auto& held) { return held.get() == &page; });
    if (found == m_pages.end())
        return;
    // The pointer moves but the page does not, so the reference `page` stays valid even when it
    // came from `m_pages`.
    m_spare = std::move(*found);
    m_pages.erase(found);
}

// Compares addresses without following the pointer, so the page asked about need not be held any
// more. The spare does not count.
bool TextFontMapManager::HoldsPage(const FontMapPage* page) const {
    return std::ranges::any_of(m_pages, [page](const auto& held) { return held.get() == page; });
}

// The answer points into the manager's own table and is gone once the glyph's page is removed or
// dropped.
const FontMapGlyph* TextFontMapManager::Find(const FontMapGlyphKey& key) const {
    const auto found = m_glyphs.find(key);
    return found == m_glyphs.end() ? nullptr : &found->second;
}

void TextFontMapManager::DropPagesWithoutTexture() {
    // Steps forward only past pages that stay, as `erase` already answers the page after the one
    // it removed.
    for (auto page = m_pages.begin(); page != m_pages.end();) {
        if ((*page)->Texture()) {
            ++page;
            continue;
        }
        const FontMapPage* gone = page->get();
        std::erase_if(m_glyphs, [gone](const auto& entry) { return entry.second.page == gone; });
        page = m_pages.erase(page);
    }
    // `AddPage` dereferences the spare's texture to clear it, so a spare without one cannot be
    // kept.
    if (m_spare && !m_spare->Texture())
        m_spare.reset();
}

}  // namespace Brivant::Graphics
