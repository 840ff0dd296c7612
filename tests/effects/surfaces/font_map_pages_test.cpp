// The pages of distance-field glyphs: where each glyph lands, how pages are packed, given up and made again.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <qrn/diagnostics.h>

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
    const FontMapGlyph* Find(uint32_t code, const std::vector<uint8_t>& bitmap, int width, int height) {
        return Pages().Find(*Manager::KeyOf(code, bitmap.data(), height, width, width));
    }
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
    const FontMapGlyph* stored = Find('A', glyph, 10, 20);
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

    // The same glyph again, in a bitmap whose rows lie further apart: stored already, nothing written.
    std::vector<uint8_t> padded(size_t{16} * 20, 255);
    for (int row = 0; row < 20; ++row)
        std::memcpy(padded.data() + size_t(row) * 16, glyph.data() + size_t(row) * 10, 10);
    EXPECT_TRUE(Manager::AddGlyph('A', padded.data(), 20, 10, 16, Driver()));
    EXPECT_EQ(Pages().GlyphCount(), 1u);
    EXPECT_EQ(Texel(page, 12, 4), 0.2f);
}

// A glyph sends the GPU its own texels alone, not its page: a view that meets hundreds of glyphs at once, as a drawing
// of text opens, would otherwise send 4 MiB for each, and on Direct3D 12 hold as much in upload memory until the frame
// is done.
TEST_P(FontMapPages, AGlyphSendsOnlyItsOwnTexels) {
    ASSERT_TRUE(Add('A', Bitmap(10, 20, [](int) { return 51; }), 10, 20));
    const struct {
        uint32_t code;
        int width, height;
    } glyphs[] = {{'B', 10, 20}, {'C', 1, 1}, {'D', 1000, 7}, {'E', 30, 40}};
    for (const auto& glyph : glyphs) {
        const uint64_t before = QRN::Diagnostics::TexelsSent();
        ASSERT_TRUE(
            Add(glyph.code, Bitmap(glyph.width, glyph.height, [](int) { return 200; }), glyph.width, glyph.height));
        EXPECT_EQ(QRN::Diagnostics::TexelsSent() - before, uint64_t(glyph.width) * glyph.height) << char(glyph.code);
    }
    // 'D' began the second row and 'E' the third: all on the first page, whose texels are where they were sent.
    ASSERT_EQ(Pages().Pages().size(), 1u);
    const FontMapPage& page = *Pages().Pages().front();
    EXPECT_EQ(Texel(page, 3, 3), 0.2f) << "A";
    const FontMapGlyph* last = Find('E', Bitmap(30, 40, [](int) { return 200; }), 30, 40);
    ASSERT_NE(last, nullptr);
    const int left = int(std::lround(last->left * 1024)), top = int(std::lround(last->top * 1024));
    EXPECT_EQ(top, 3 + 26 + 13);
    EXPECT_FLOAT_EQ(Texel(page, left, top), 200.0f / 255);
    EXPECT_FLOAT_EQ(Texel(page, left + 29, top + 39), 200.0f / 255);
    EXPECT_EQ(Texel(page, left + 30, top), 0.0f);
}

// The host names a glyph by its code alone: the code's bitmap of another typeface or size is another glyph, stored
// beside the first, which keeps its own place and texels.
TEST_P(FontMapPages, AnotherBitmapOfACodeIsAnotherGlyph) {
    const std::vector<uint8_t> sans = Bitmap(10, 20, [](int) { return 51; });
    const std::vector<uint8_t> serif = Bitmap(10, 20, [](int row) { return row == 0 ? 51 : 102; });
    const std::vector<uint8_t> larger = Bitmap(12, 20, [](int) { return 51; });
    ASSERT_TRUE(Add('A', sans, 10, 20));
    ASSERT_TRUE(Add('A', serif, 10, 20));
    ASSERT_TRUE(Add('A', larger, 12, 20));
    EXPECT_EQ(Pages().GlyphCount(), 3u);
    // Each beside the one before: 10 + 6 and 10 + 6 more texels on.
    const struct {
        const std::vector<uint8_t>& bitmap;
        int width;
        int left;
    } kGlyphs[] = {{sans, 10, 3}, {serif, 10, 19}, {larger, 12, 35}};
    const FontMapPage& page = *Pages().Pages().front();
    for (const auto& [bitmap, width, left] : kGlyphs) {
        const FontMapGlyph* stored = Find('A', bitmap, width, 20);
        ASSERT_NE(stored, nullptr) << left;
        EXPECT_EQ(stored->left, float(left) / 1024);
        EXPECT_EQ(stored->right, float(left + width) / 1024);
        // The page's row 3 holds bitmap row 19: 0.2 for all but the second, whose rows but its first hold 0.4.
        EXPECT_EQ(Texel(page, left, 3), left == 19 ? 0.4f : 0.2f) << left;
    }
    FontMapGlyphKey otherCode = *Manager::KeyOf('A', sans.data(), 20, 10, 10);
    otherCode.code = 'B';
    EXPECT_EQ(Pages().Find(otherCode), nullptr) << "the same bitmap under another code";
}

TEST_P(FontMapPages, GlyphsFillARowThenTheNextRowThenANewPage) {
    const std::vector<uint8_t> half = Bitmap(500, 100, [](int) { return 255; });
    ASSERT_TRUE(Add(1, half, 500, 100));
    ASSERT_TRUE(Add(2, half, 500, 100));
    ASSERT_TRUE(Add(3, half, 500, 100));
    // Beside the first: 506 + 3; below both: the row's height, 106, + 3.
    EXPECT_EQ(Find(2, half, 500, 100)->left, 509.0f / 1024);
    EXPECT_EQ(Find(2, half, 500, 100)->top, 3.0f / 1024);
    EXPECT_EQ(Find(3, half, 500, 100)->left, 3.0f / 1024);
    EXPECT_EQ(Find(3, half, 500, 100)->top, 109.0f / 1024);
    EXPECT_EQ(Pages().Pages().size(), 1u);
    // 900 more rows fit neither beside the third nor below it.
    const std::vector<uint8_t> tall = Bitmap(600, 900, [](int) { return 255; });
    ASSERT_TRUE(Add(4, tall, 600, 900));
    EXPECT_EQ(Pages().Pages().size(), 2u);
    EXPECT_EQ(Find(4, tall, 600, 900)->page, Pages().Pages().back().get());
    EXPECT_EQ(Find(4, tall, 600, 900)->top, 3.0f / 1024);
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
    EXPECT_EQ(Find(100, small, 20, 10), nullptr);
    EXPECT_EQ(Find(0, large, 1000, 1000), nullptr);
    EXPECT_NE(Find(1, large, 1000, 1000), nullptr);
    // The oldest page is the newest now, cleared before the glyph went in at its top.
    const FontMapGlyph* newest = Find(Manager::kMaxPages, large, 1000, 1000);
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
    EXPECT_EQ(Find('A', glyph, 10, 20), nullptr) << "stored again when it is drawn next";
    EXPECT_EQ(Pages().Pages().size(), 1u);
    ASSERT_TRUE(Add('A', glyph, 10, 20));
    EXPECT_EQ(Texel(*Find('A', glyph, 10, 20)->page, 20, 4), 0.2f);

    const size_t managers = Manager::ManagerCount();
    DestroyDriver();
    EXPECT_EQ(Manager::ManagerCount(), managers - 1);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
