// Real glyphs through the module's text action.
#include <pal/settings.h>
#include <windows.h>

#include <cmath>
#include <format>
#include <numbers>
#include <vector>

#include "host/typeface.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::TextStyle;
using Vornhelm::Brivant::PAL::Settings::envVars;

/// Neither it nor any of its letters looks the same mirrored or upside down.
constexpr std::wstring_view kWord = L"Fig 7";

/// `kWord` as GDI draws it, very large: a witness that shares nothing with the renderer but the font.
class ReferenceWord {
public:
    // The word is drawn once, with 1024 pixels to the em, and the pixels are copied out so that no
    // GDI object outlives the constructor.
    ReferenceWord() : m_pixels(kWidth * kHeight) {
        // A positive height makes the bitmap bottom-up: its first row in memory is the lowest,
        // which lets `IsInk` count y upwards.
        const BITMAPINFO format{.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0},
                                .bmiColors = {}};
        void* bits = nullptr;
        const HDC context = CreateCompatibleDC(nullptr);
        const HBITMAP bitmap = CreateDIBSection(context, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        // A negative height asks for the size of the em rather than of the whole line cell.
        // Without antialiasing a pixel is either ink or zero, so `IsInk` need only compare with 0.
        const HFONT font = CreateFontW(-kEm, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY,
                                       0, L"DejaVu Sans");
        SelectObject(context, bitmap);
        SelectObject(context, font);
        SetBkMode(context, TRANSPARENT);
        SetTextColor(context, RGB(255, 255, 255));
        // The y passed to `TextOutW` now means the baseline. It counts from the top, so 1280 - 256
        // = 1024 leaves 256 rows below for the tail of the g.
        SetTextAlign(context, TA_BASELINE);
        TextOutW(context, 0, kHeight - kDescent, kWord.data(), static_cast<int>(kWord.size()));
        // GDI may hold drawing calls back, so the bits are not complete until it has been flushed.
        GdiFlush();
        // Rows of 32-bit pixels have no padding, so the whole bitmap can be copied as one run.
        std::copy_n(static_cast<const uint32_t*>(bits), m_pixels.size(), m_pixels.begin());
        // The context goes first, because GDI does not delete a bitmap or font that is still
        // selected into one.
        DeleteDC(context);
        DeleteObject(font);
        DeleteObject(bitmap);
    }

    /// The covered part of the pixel whose lower left corner is (x, y) from the start of the baseline.
    double Coverage(int x, int y, const TextStyle& style) const {
        // Sixteen samples at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 each
        // way, so the result is a multiple of 1/16.
        constexpr int kSteps = 4;
        const double cosine = std::cos(style.rotation);
        const double sine = std::sin(style.rotation);
        int covered = 0;
        for (int sample = 0; sample < kSteps * kSteps; ++sample) {
            const double sampleX = x + (sample % kSteps + 0.5) / kSteps;
            const double sampleY = y + (sample / kSteps + 0.5) / kSteps;
            // The text is scaled, slanted and then rotated, so a sample is taken back in the
            // opposite order. With a rotation of 90 degrees the sample (0, 5) becomes along = 5,
            // up = 0: five units along the baseline.
            const double along = cosine * sampleX + sine * sampleY;
            // Slanting shortens a stem to its cosine and shifts its top by its sine. Dividing by
            // the cosine restores the height, which the next line needs to take the shift away.
            const double up = (cosine * sampleY - sine * sampleX) / std::cos(style.oblique);
            covered += IsInk((along - up * std::sin(style.oblique)) / style.widthFactor / style.size, up / style.size);
        }
        return double(covered) / (kSteps * kSteps);
    }

private:
    static constexpr int kEm = 1024;
    static constexpr int kWidth = 3 * kEm;
    static constexpr int kHeight = 5 * kEm / 4;
    static constexpr int kDescent = kEm / 4;

    // Takes a position in ems from the start of the baseline. Whatever falls outside the bitmap
    // counts as blank, so callers may ask about pixels far from the word.
    bool IsInk(double emX, double emY) const {
        // Rounding down matters left of the origin: a plain cast would turn -0.3 into 0 and smear
        // the first column outwards.
        const auto x = static_cast<int>(std::floor(emX * kEm));
        const auto y = static_cast<int>(std::floor(emY * kEm)) + kDescent;
        return x >= 0 && x < kWidth && y >= 0 && y < kHeight && m_pixels[y * kWidth + x] != 0;
    }

    std::vector<uint32_t> m_pixels;  ///< Bottom row first.
};

/// The module reads its settings once, and each test loads it anew.
class TextActionTest : public DriverTest {
protected:
    TextActionTest() { Host::SelectTextRenderer(); }
    // The settings outlive the fixture. Undoing the change here works even when a failed assertion
    // leaves the test early.
    ~TextActionTest() override {
        envVars().setString(L"DYNGEN_GLYPHS", L"");
        Host::SelectTextRenderer();
    }

    // Size 24 with the baseline starting at (2, 14), the placing that the other tests repeat when
    // they draw the word themselves.
    Picture RenderWord(const ZT_Rendition& pen) {
        return Render([&](View& view) { sans.Draw(view, pen, kWord, 2, 14, {.size = 24}); });
    }
    // Counts pixels of any colour but the window's, so other shapes in the picture count as ink
    // too.
    static int Ink(const Picture& picture) { return int(picture.Pixels().size()) - picture.Count(kWindowColor); }

    // One typeface serves the whole test, so what is changed through `ForSize` is still in force
    // for later pictures.
    Host::Typeface sans;
};

/// What needs the text programs.
using TextPixelTest = TextActionTest;

INSTANTIATE_ON_EVERY_API(TextActionTest);
// These tests expect to see text, which the first test below finds on Direct3D 12 alone.
INSTANTIATE_TEST_SUITE_P(, TextPixelTest, testing::Values(kDx12), testing::PrintToStringParamName());

TEST_P(TextActionTest, OnlyTheCompleteLevelsOnDirect3D12DrawTextAndTheRestOfThePictureIsUnharmed) {
    for (const Level level : kLevels) {
        SCOPED_TRACE(NameOf(level));
        CurrentView().SetLevel(level);
        const Picture picture = Render([&](View& view) {
            // The triangle stays below y = 6 and the word's baseline is at 14, so neither hides
            // the other. It is submitted after the text, to show that dropped text does not take
            // later work with it.
            const ZT_Point triangle[] = {{0, 0}, {60, 0}, {0, 6}};
            sans.Draw(view, view.Pen(kWhite), kWord, 2, 14, {.size = 24});
            view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(0xFFFF0000), 3, triangle);
        });
        EXPECT_EQ(picture.AtDevice(10, 2), 0xFFFF0000);
        const bool drawsText = GetParam() == kDx12 && (level == Level::Advanced || level == Level::Fallback);
        // The triangle is ink as well, so text was drawn only if there is more ink than red.
        EXPECT_EQ(Ink(picture) > picture.Count(0xFFFF0000), drawsText);
    }
}

TEST_P(TextPixelTest, AWordHasTheFontsShapeAtEverySizeAngleAndSlant) {
    // The origin leaves room to the left and below, where the word turned by 3.5 radians runs.
    constexpr int kX = 100;
    constexpr int kY = 90;
    const TextStyle styles[] = {
        {.size = 8},
        {.size = 12},
        {.size = 23},
        {.size = 64},
        {.size = 200},
        {.size = 40, .rotation = 0.5},
        {.size = 16, .rotation = std::numbers::pi / 2},
        {.size = 30, .rotation = 3.5, .oblique = -0.2},
        {.size = 90, .oblique = 0.3, .widthFactor = 0.8},
    };
    const ReferenceWord reference;
    Open({.width = 600, .height = 260, .level = Level::Advanced});

    for (const TextStyle& style : styles) {
        const Picture picture = Render([&](View& view) { sans.Draw(view, view.Pen(kWhite), kWord, kX, kY, style); });
        double ink = 0;
        double error = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                // White on the window colour makes the red channel enough: the window's own red
                // maps to 0 and 255 maps to 1, which compares directly with the covered part.
                constexpr int kBackground = Host::Red(kWindowColor);
                const double drawn = (Host::Red(picture.AtDevice(x, y)) - kBackground) / (255.0 - kBackground);
                const double expected = reference.Coverage(x - kX, y - kY, style);
                ink += expected;
                error += std::abs(drawn - expected);
            }
        }
        // The error lies along the outline, so it falls against the ink as the word grows. Half a pixel out of place
        // would cost about 8 / size. What does not fall is the rounding of corners and the reference's own grid.
        EXPECT_LT(error / ink, 3 / style.size + 0.006) << KeepPicture(picture, std::format("size_{}", style.size));
    }
}

TEST_P(TextPixelTest, TextTooSmallForItsDistanceFieldIsStillTheRightWayUp) {
    // A cut for large sizes has tight cells: this L's is 8 pixels square, so it reads the coverage map.
    Host::Typeface::TextObject& object = sans.ForSize(512);
    const Host::TextLayout layout = Host::Typeface::LayOut(object, L"L");
    // Corner 2 is the lower left and corner 0 lies on the right edge, so their distance in x is
    // the width of the cell.
    const ZT_DCI_Point lowerLeft = layout.corners[2];
    const double scale = 8.0 / (layout.corners[0].x - lowerLeft.x);
    object.parameters = {.xScale = scale, .yScale = scale};
    // Set after `parameters` is assigned, which would overwrite it. Pixel centres lie on whole
    // numbers, so 9.5 puts the cell's corner on the edge of pixel 10, and the cell covers pixels
    // 10 to 17 each way.
    object.parameters.setDevicePosition(9.5f - float(scale * lowerLeft.x), 9.5f - float(scale * lowerLeft.y));

    Open({.level = Level::Advanced});
    const Picture picture = Render([&](View& view) {
        view.Draw(ZT_Actions::Text, view.Pen(kWhite), &object, layout.corners.data(), L"L", 1, true);
    });
    EXPECT_GT(Host::Red(picture.AtDevice(14, 10)), 100) << "the foot";
    EXPECT_GT(Host::Red(picture.AtDevice(11, 16)) + Host::Red(picture.AtDevice(12, 16)), 200)
        << "the stem, one pixel wide and across two columns";
    // Upside down, the foot would be at the top of the cell. This pixel lies right of the stem and
    // must stay empty.
    EXPECT_EQ(picture.AtDevice(15, 16), kWindowColor);
}

TEST_P(TextPixelTest, HighlightAndTransparencyChangeOnlyTheColour) {
    View& view = Open({.level = Level::Advanced});
    constexpr uint32_t kHighlight = 0xFFFFC000;
    const Picture expected = RenderWord(view.Pen(kHighlight));
    // The loop at the end looks only at pixels of exactly this colour, so there have to be some.
    ASSERT_GT(expected.Count(kHighlight), 20);

    ZT_Rendition highlighted = view.Pen(kWhite);
    // The word must come out in the second colour, with neither the pen's white nor the material's
    // green showing.
    highlighted.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(0xFF00FF00), ZT_RGB32::from_argb(kHighlight), 4}));
    // Keeps the colour and lowers alpha to 0x40, giving 0x40FFC000. With transparency off the word
    // must still be opaque.
    ZT_Rendition alphaIgnored = view.Pen(kHighlight & 0x40FFFFFF);
    alphaIgnored.set_transparency(false);
    for (const ZT_Rendition& pen : {highlighted, alphaIgnored}) {
        EXPECT_TRUE(SamePicture(RenderWord(pen), expected));
        const Picture sorted = RenderLongTerm([&](View&) { sans.Draw(view, pen, kWord, 2, 14, {.size = 24}); });
        EXPECT_TRUE(SamePicture(sorted, expected, 3));
    }

    const Picture translucent = RenderWord(view.Pen(0x80FFFFFF));
    for (size_t i = 0; i < expected.Pixels().size(); ++i) {
        // A pixel with the full highlight colour is wholly covered, so only the pen's alpha mixes
        // it with the window. Of the expected red 0x88 = 136, white gives 128 and the window the
        // other 8. Pixels on the outline would mix in their coverage too.
        if (expected.Pixels()[i] == kHighlight) {
            ASSERT_LE(Host::ColorDistance(translucent.Pixels()[i], 0xFF889098), 1);
        }
    }
}

TEST_P(TextPixelTest, TextKeepsItsPlaceAmongFills) {
    View& view = Open({.level = Level::Advanced});
    // Far larger than the word and in the window's colour, so the cover shows only by what it
    // hides.
    const ZT_Point cover[] = {{-10, -10}, {200, -10}, {-10, 200}};
    const auto drawCover = [&] {
        view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(kWindowColor), 3, cover);
    };
    const auto drawWord = [&] { sans.Draw(view, view.Pen(kWhite), kWord, 2, 14, {.size = 24}); };

    EXPECT_TRUE(SamePicture(Render([&](View&) { drawCover(), drawWord(); }), RenderWord(view.Pen(kWhite))));
    EXPECT_EQ(Ink(Render([&](View&) { drawWord(), drawCover(); })), 0);
}

TEST_P(TextPixelTest, TurningToAnotherGlyphPageDrawsThePendingTextFirst) {
    View& view = Open({.level = Level::Advanced});
    const Picture expected = RenderWord(view.Pen(kWhite));

    // Blank glyphs, enough to need a page of their own.
    Host::Typeface::TextObject& filler = sans.ForSize(4);
    using Vornhelm::Brivant::PAL::GlyphKind;
    // Both kinds are made blank, so the filler leaves no mark whichever of them is sampled at this
    // size.
    for (const GlyphKind kind : {GlyphKind::DistanceField, GlyphKind::Coverage})
        filler.source(kind).provider = [](auto& out, wchar_t, uint32_t) { out = {0}; };
    std::wstring page;
    // The characters have to differ, as a repeated one would share its glyph. With 1024 of them
    // there is no room beside the word's own glyphs on a page of 1024.
    for (wchar_t character = 0x4E00; page.size() < 1024; ++character)
        page += character;

    const auto draw = [&](View&) {
        // The word is still waiting in the batch when the filler turns the page. Drawn after that,
        // it would sample the filler's blank glyphs.
        sans.Draw(view, view.Pen(kWhite), kWord, 2, 14, {.size = 24});
        sans.Draw(view, view.Pen(kWhite), page, 0, 0, {.size = 4});
    };
    EXPECT_TRUE(SamePicture(Render(draw), expected));
    EXPECT_TRUE(SamePicture(RenderLongTerm(draw), expected, 3));
}

/// Translucent or opaque, one word or two over each other, text blends as often in a long-term section as outside it,
/// at both levels that draw it. An empty string, or a negative count, without a font draws nothing and leaves the text
/// after it as it was.
TEST_P(TextPixelTest, TextBlendsInALongTermSectionAsOutsideAndAnEmptyStringDrawsNothing) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        View& view = Open({.level = level});
        for (const uint32_t color : {0x80FFFFFFu, 0x40FF0000u, kWhite}) {
            SCOPED_TRACE(std::format("{:08X}", color));
            const auto word = [&](View&) { sans.Draw(view, view.Pen(color), kWord, 2, 14, {.size = 24}); };
            // The second word blends over the first: at alpha 0x80 the two together cover about
            // 0.75 of the window, so a section that blended only one of them would differ.
            const auto twice = [&](View& drawn) { word(drawn), word(drawn); };
            const Picture once = Render(word);
            // Two empty pictures would also be the same, so the word has to be visible first.
            ASSERT_GT(Ink(once), 20);
            EXPECT_TRUE(SamePicture(RenderLongTerm(word), once, 3));
            EXPECT_TRUE(SamePicture(RenderLongTerm(twice), Render(twice), 3));

            const ZT_DCI_Point none[6] = {};
            EXPECT_TRUE(SamePicture(Render([&](View& drawn) {
                                        view.Draw(ZT_Actions::Text, view.Pen(color), nullptr, none, L"", 0, true);
                                        view.Draw(ZT_Actions::Text, view.Pen(color), nullptr, none, L"A", -3, true);
                                        word(drawn);
                                    }),
                                    once));
        }
    }
}

TEST_P(TextPixelTest, AnotherFontEngineDrawsNoText) {
    // Set before `Open`, because the module reads its settings only once.
    envVars().setString(L"FONTENGINETYPE", L"two");
    EXPECT_EQ(Ink(RenderWord(Open({.level = Level::Advanced}).Pen(kWhite))), 0);
}

TEST_P(TextPixelTest, AHostThatGeneratesGlyphsItselfSeesThemAsTheyArrive) {
    envVars().setString(L"DYNGEN_GLYPHS", L"0");
    const ZT_Rendition pen = Open({.level = Level::Advanced}).Pen(kWhite);
    EXPECT_EQ(Ink(RenderWord(pen)), 0);

    // The module stays open, so a glyph found missing in the first picture must not be remembered
    // as blank.
    sans.ForSize(24).cacheGlyphs(L"F");
    const int firstLetter = Ink(RenderWord(pen));
    EXPECT_GT(firstLetter, 0);

    sans.ForSize(24).cacheGlyphs(kWord);
    // The F alone would give the same ink as before; more than double shows that the other letters
    // have arrived too.
    EXPECT_GT(Ink(RenderWord(pen)), 2 * firstLetter);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
