// The pages of distance-field glyphs: where each glyph lands, how pages are packed, given up and made again.
#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "device3d/font_map_pages.h"
#include "device3d/global.h"
#include "device3d/host_textures.h"
#include "effects/surfaces/surface_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Manager = TextFontMapManager;

class FontMapPages : public SurfaceTest {
protected:
    /// A bitmap of `height` rows of `width` bytes, row r holding `value(r)`.
    template <class Value>
    static std::vector<uint8_t> Bitmap(int width, int height, Value value) {
        std::vector<uint8_t> bytes(size_t(width) * height);
        for (int row = 0; row < height; ++row)
            std::memset(bytes.data() + size_t(row) * width, value(row), size_t(width));
        return bytes;
    }
    bool Add(uint32_t code, const std::vector<uint8_t>& bitmap, int width, int height) {
        return Manager::AddGlyph(code, bitmap.data(), height, width, width, Driver());
    }
    Manager& Pages() { return *Manager::Of(Driver()); }
    /// The float at texel (column, row) of the page.
    static float Texel(const FontMapPage& page, int column, int row) {
        GetDrawThreadQueue().FlushDrawThread();
        Devices::ASimpleTexture& texture = *page.Texture();
        const Devices::LockedRect locked = texture.Lock(Devices::ELockMode::Keep);
        float value = -1;
        if (locked.bytes)
            std::memcpy(&value, locked.bytes + size_t(row) * locked.rowPitch + size_t(column) * 4, 4);
        texture.Unlock();
        return value;
    }
};
INSTANTIATE_ON_EVERY_SETUP(FontMapPages);

TEST_P(FontMapPages, TheFirstGlyphLandsInsideItsGapBottomRowFirstAndIsStoredOnce) {
    // Rows of 51 (0.2), but for the last, 102: the page holds it first.
    const std::vector<uint8_t> glyph = Bitmap(10, 20, [](int row) { return row == 19 ? 102 : 51; });
    ASSERT_TRUE(Add('A', glyph, 10, 20));
    const FontMapGlyph* stored = Pages().Find('A');
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->left, 3.0f / 1024);
    EXPECT_EQ(stored->right, 13.0f / 1024);
    EXPECT_EQ(stored->top, 3.0f / 1024);
    EXPECT_EQ(stored->bottom, 23.0f / 1024);
    EXPECT_EQ(stored->width, 10.0f / 1024);
    EXPECT_EQ(stored->height, 20.0f / 1024);
    ASSERT_EQ(Pages().Pages().size(), 1u);
    const FontMapPage& page = *Pages().Pages().front();
    EXPECT_EQ(Texel(page, 3, 3), 0.4f) << "bitmap row 19";
    EXPECT_EQ(Texel(page, 12, 4), 0.2f);
    EXPECT_EQ(Texel(page, 12, 22), 0.2f);
    EXPECT_EQ(Texel(page, 13, 3), 0.0f) << "the gap";
    EXPECT_EQ(Texel(page, 3, 23), 0.0f);

    // The same code again: stored already, nothing written.
    EXPECT_TRUE(Add('A', Bitmap(10, 20, [](int) { return 255; }), 10, 20));
    EXPECT_EQ(Texel(page, 12, 4), 0.2f);
    EXPECT_EQ(Pages().GlyphCount(), 1u);
}

TEST_P(FontMapPages, GlyphsFillARowThenTheNextRowThenANewPage) {
    const std::vector<uint8_t> half = Bitmap(500, 100, [](int) { return 255; });
    ASSERT_TRUE(Add(1, half, 500, 100));
    ASSERT_TRUE(Add(2, half, 500, 100));
    ASSERT_TRUE(Add(3, half, 500, 100));
    // Beside the first: 506 + 3; below both: the row's height, 106, + 3.
    EXPECT_EQ(Pages().Find(2)->left, 509.0f / 1024);
    EXPECT_EQ(Pages().Find(2)->top, 3.0f / 1024);
    EXPECT_EQ(Pages().Find(3)->left, 3.0f / 1024);
    EXPECT_EQ(Pages().Find(3)->top, 109.0f / 1024);
    EXPECT_EQ(Pages().Pages().size(), 1u);
    // 900 more rows fit neither beside the third nor below it.
    const std::vector<uint8_t> tall = Bitmap(600, 900, [](int) { return 255; });
    ASSERT_TRUE(Add(4, tall, 600, 900));
    EXPECT_EQ(Pages().Pages().size(), 2u);
    EXPECT_EQ(Pages().Find(4)->page, Pages().Pages().back().get());
    EXPECT_EQ(Pages().Find(4)->top, 3.0f / 1024);
}

TEST_P(FontMapPages, TheTwentyFirstPageTakesTheOldestsPlaceAndItsGlyphsGoWithIt) {
    const std::vector<uint8_t> small = Bitmap(20, 10, [](int) { return 255; });
    const std::vector<uint8_t> large = Bitmap(1000, 1000, [](int) { return 51; });
    // The first page: a small glyph, and a large one in the row below it, over rows 19 to 1018.
    ASSERT_TRUE(Add(100, small, 20, 10));
    ASSERT_TRUE(Add(0, large, 1000, 1000));
    const FontMapPage* first = Pages().Pages().front().get();
    EXPECT_EQ(Texel(*first, 500, 1010), 0.2f);
    // Each large glyph after it takes a page of its own.
    for (uint32_t code = 1; code < Manager::kMaxPages; ++code)
        ASSERT_TRUE(Add(code, large, 1000, 1000)) << code;
    EXPECT_EQ(Pages().Pages().size(), Manager::kMaxPages);
    ASSERT_TRUE(Add(Manager::kMaxPages, large, 1000, 1000));

    EXPECT_EQ(Pages().Pages().size(), Manager::kMaxPages);
    EXPECT_EQ(Pages().Find(100), nullptr);
    EXPECT_EQ(Pages().Find(0), nullptr);
    EXPECT_NE(Pages().Find(1), nullptr);
    // The oldest page is the newest now, cleared before the glyph went in at its top.
    const FontMapGlyph* newest = Pages().Find(Manager::kMaxPages);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->page, first);
    EXPECT_EQ(Pages().Pages().back().get(), first);
    EXPECT_EQ(Texel(*first, 500, 1010), 0.0f);
    EXPECT_EQ(Texel(*first, 500, 500), 0.2f);
}

TEST_P(FontMapPages, AGlyphThatCannotFitAPageOrHasNoBitmapIsRefused) {
    const std::vector<uint8_t> tall = Bitmap(4, 1020, [](int) { return 255; });
    EXPECT_FALSE(Add(1, tall, 4, 1020));
    EXPECT_FALSE(Manager::AddGlyph(2, nullptr, 10, 10, 10, Driver()));
    EXPECT_FALSE(Add(3, tall, 0, 10));
    ASSERT_NE(Manager::Of(Driver()), nullptr);
    EXPECT_TRUE(Pages().Pages().empty());
    EXPECT_EQ(Pages().GlyphCount(), 0u);
    // The largest that fits.
    const std::vector<uint8_t> largest = Bitmap(4, Manager::kMaxGlyphSide, [](int) { return 255; });
    EXPECT_TRUE(Add(4, largest, 4, Manager::kMaxGlyphSide));
}

TEST_P(FontMapPages, PagesWhoseTexturesTheDeviceTookBackAreMadeAgainAndGoWithTheirDriver) {
    const std::vector<uint8_t> glyph = Bitmap(10, 20, [](int) { return 51; });
    ASSERT_TRUE(Add('A', glyph, 10, 20));
    // As a change of "Compress Textures" does: every cached texture goes.
    VX_Driver::Global().caches.ReleaseCachedTextures();
    ASSERT_TRUE(Add('B', glyph, 10, 20));
    EXPECT_EQ(Pages().Find('A'), nullptr) << "stored again when it is drawn next";
    EXPECT_EQ(Pages().Pages().size(), 1u);
    ASSERT_TRUE(Add('A', glyph, 10, 20));
    EXPECT_EQ(Texel(*Pages().Find('A')->page, 20, 4), 0.2f);

    const size_t managers = Manager::ManagerCount();
    DestroyDriver();
    EXPECT_EQ(Manager::ManagerCount(), managers - 1);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
