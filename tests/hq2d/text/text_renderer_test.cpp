// The text renderer without a driver, on made-up glyphs whose pixels tell which data were sampled.
#include "hq2d/renderers/text_renderer.h"

#include <gmock/gmock.h>

#include <bit>
#include <memory>
#include <numbers>
#include <numeric>
#include <optional>
#include <string>

#include "host/allocation_counter.h"
#include "host/typeface.h"
#include "hq2d/submit_text.h"
#include "support/colors.h"
#include "support/hq2d_scene.h"
#include "support/transparency_sections.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using namespace Vornhelm::Brivant::PAL;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

// Draws strings on a scene with glyph data made up by the fixture and checks which data reach
// which pixels. Each large glyph is one flat grey chosen by its character, each level of a small
// one has a grey of its own, and a question mark gets no data. A string goes from `Draw` through
// `Submit` to the renderer, which uploads glyphs to a page and batches the text until the scene is
// read. Other tests call `Prepare` and look at the page counters without drawing. All of them
// share the fixture's text object, whose parameters and caches carry over from one draw to the
// next.
constexpr wchar_t kUnobtainable = L'?';

/// The grey in which a character comes out when it is large, white on black.
int GreyOf(wchar_t character) {
    // The result runs from 40 to 250, clear of the black background and of full white. 'a' is 97,
    // so it gives 137.
    return 40 + character % 211;
}

/// The grey of each mip level when it is small.
constexpr int kLevelGreys[] = {250, 200, 150, 100, 50};

GlyphData Words(size_t count, float value) {
    // Glyph data are 32-bit words that hold the bits of floats.
    return GlyphData(count, std::bit_cast<uint32_t>(value));
}

/// `count` distinct characters, the first of them number `first`.
std::wstring Distinct(int first, size_t count) {
    // `Distinct(1015, 8)` gives numbers 1015 to 1022, so strings made with overlapping ranges
    // share glyphs.
    std::wstring text(count, 0);
    std::iota(text.begin(), text.end(), static_cast<wchar_t>(0x4E00 + first));
    return text;
}

ZT_Rendition Pen(uint32_t color) {
    ZT_Rendition rendition;
    rendition.set_color(ZT_RGB32::from_argb(color));
    // Without this the alpha in the colour would be ignored.
    rendition.set_transparency(true);
    return rendition;
}

class TextRendererTest : public testing::Test {
protected:
    static constexpr int kSide = 16;

    TextRendererTest() {
        // The text renderer is selected before the scene is built, which is why `scene` is
        // optional and filled in here.
        Host::SelectTextRenderer();
        scene.emplace(kDx12, 64, 48);
        text.source(GlyphKind::DistanceField).provider = [this](GlyphData& out, wchar_t character, uint32_t) {
            ++fieldsMade;
            // Coverage is 2 (median - 0.5) + 0.5, and the median is in a different channel from glyph to glyph.
            const float channels[] = {(GreyOf(character) / 255.0f + 0.5f) / 2, 5, -5};
            // The 64 x 64 texels have four channels each, 16384 words in all. For 'a' the middle
            // value is (137 / 255 + 0.5) / 2 = 0.519, which turns back into a coverage of 0.537,
            // or grey 137. The 5 and -5 lie on either side of it in whatever channel they land.
            // For the unobtainable character the output stays empty.
            for (size_t texel = 0; character != kUnobtainable && texel < 64 * 64; ++texel) {
                for (size_t channel = 0; channel < 4; ++channel)
                    out.push_back(std::bit_cast<uint32_t>(channels[(channel + character) % 3]));
            }
        };
        text.source(GlyphKind::Coverage).provider = [](GlyphData& out, wchar_t, uint32_t) {
            for (size_t level = 0; level < std::size(kLevelGreys); ++level) {
                // The levels are 16, 8, 4, 2 and 1 texels wide with one word to a texel: 256 + 64
                // + 16 + 4 + 1 = 341 words.
                const GlyphData words = Words(256 >> 2 * level, kLevelGreys[level] / 255.0f);
                out.insert(out.end(), words.begin(), words.end());
            }
        };
    }

    HQTextRenderer& Renderer() { return *scene->Renderers().Find<HQTextRenderer>(); }
    const HQGlyphPages& Pages() { return Renderer().Pages(); }
    void Prepare(const std::wstring& string, bool generate = true) {
        // The glyphs are looked up for the text object set last, so it has to be set before they
        // are prepared.
        Renderer().SetTextObject(text);
        ASSERT_TRUE(Renderer().PrepareGlyphs(string, scene->Table(), generate));
    }

    /// Squares of `side`, each `advance` to the right of the one before.
    static std::vector<ZT_DCI_Point> Squares(size_t count, int side, int advance) {
        std::vector<ZT_DCI_Point> corners;
        for (int left = 0; corners.size() < 6 * count; left += advance) {
            const int right = left + side;
            // Two triangles to a character: upper right, lower right, lower left, then upper left,
            // upper right, lower left.
            corners.insert(corners.end(),
                           {{right, side}, {right, 0}, {left, 0}, {left, side}, {right, side}, {left, 0}});
        }
        return corners;
    }

    void Submit(const std::wstring& string, std::span<const ZT_DCI_Point> corners, const ZT_Rendition& pen) {
        HQSubmitText(*scene, pen, &text, corners.data(), string.data(), static_cast<int>(string.size()), true,
                     scene->NextDepth());
    }

    /// From the lower left corner of the pixel (x, y).
    void Draw(const std::wstring& string, int x, int y, uint32_t color = kWhite, int side = kSide) {
        // Pixel centres lie on whole numbers, so half a pixel back is the edge: from x = 0 a side
        // of 16 covers pixels 0 to 15.
        text.parameters.setDevicePosition(x - 0.5f, y - 0.5f);
        Submit(string, Squares(string.size(), side, side), Pen(color));
    }

    // One step either way allows for rounding in the distance field arithmetic.
    static auto IsGrey(int grey) { return testing::AllOf(testing::Ge(grey - 1), testing::Le(grey + 1)); }
    static int GreyAt(const Picture& picture, int x, int y) { return Host::Red(picture.AtDevice(x, y)); }

    TextObject text{std::make_shared<Freetype_Font>(L"DejaVu Sans", 16)};
    // Counts the distance fields generated, not the coverage maps.
    int fieldsMade = 0;
    std::optional<HQScene> scene;
};

TEST(TextMathsTest, TheKeyIsTheHashOfFaceNameSpaceAndCharacter) {
    uint64_t expected = 0xcbf29ce484222325;
    // The 64-bit FNV-1a hash, which combines the byte first and multiplies after. The characters
    // go in as UTF-16 with the low byte first, so U+20AC is AC, 20.
    for (const uint8_t byte : {0x41, 0x00, 0x62, 0x00, 0x20, 0x00, 0xAC, 0x20})
        expected = (expected ^ byte) * 0x100000001b3;
    EXPECT_EQ(GlyphCacheKey(L'\u20AC', L"Ab"), expected);
}

TEST(TextMathsTest, TheTransformScalesThenSlantsThenRotates) {
    constexpr double kPi = std::numbers::pi;
    const HQTextTransform transform = HQTextRenderer::BuildTextTransform(
        {.xScale = 2, .yScale = 4, .obliqueAngle = kPi / 6, .rotationAngle = kPi / 2, .position = {1, 0xFFFFFFFF}});
    // (1, 0) -> (2, 0) -> (0, 2), and (0, 1) -> (0, 4) -> (2, 2 sqrt 3) -> (-2 sqrt 3, 2).
    EXPECT_THAT(transform.linear, Pointwise(FloatNear(1e-6f), {0.0f, -2 * std::numbers::sqrt3_v<float>, 2.0f, 2.0f}));
    // The position passes through as whole words. A conversion to float on the way could not keep
    // 0xFFFFFFFF.
    EXPECT_THAT(transform.translation, ElementsAre(1, 0xFFFFFFFF));
}

TEST_F(TextRendererTest, JoinsTheAdvancedSetWithAllItsResources) {
    std::vector<uint32_t> types;
    for (const HQRenderer* renderer : scene->Renderers().List())
        types.push_back(renderer->TypeMask().Value());
    // The text renderer's 2048 stands between the two renderers with an empty mask at the end of
    // the advanced list.
    EXPECT_THAT(types, ElementsAre(32, 1, 64, 8, 2, 16, 0, 2048, 0));
    EXPECT_TRUE(scene->Table().UpdateAll());
}

TEST_F(TextRendererTest, EachCharacterShowsItsOwnGlyphAndAMissingOneNothing) {
    Draw(L"b? a", 0, 4);
    Draw(L"cab", 0, 24);
    const Picture picture = scene->Read();

    // The provider would give a grey for the space too, so the 0 there shows that the renderer
    // draws nothing for it.
    const int greys[2][4] = {{GreyOf('b'), 0, 0, GreyOf('a')}, {GreyOf('c'), GreyOf('a'), GreyOf('b'), 0}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_THAT(GreyAt(picture, 8 + kSide * column, 12 + 20 * row), IsGrey(greys[row][column]))
                << row << column;
    }
    // Five squares are inked, two in the first row and three in the second, which leaves 3072 -
    // 1280 = 1792 black pixels.
    EXPECT_EQ(picture.Count(HQScene::kBlack), 64 * 48 - 5 * kSide * kSide);
}

TEST_F(TextRendererTest, ASmallGlyphReadsTheNearestLevelOfItsCoverageMap) {
    // A side of 11 still uses the distance field and 9 already the map, whose nearest level is 8
    // wide. Sides 4, 2 and 1 match their levels exactly.
    const std::pair<int, int> sidesAndGreys[] = {
        {11, GreyOf('a')}, {9, kLevelGreys[1]}, {4, kLevelGreys[2]}, {2, kLevelGreys[3]}, {1, kLevelGreys[4]}};
    for (const auto& [side, grey] : sidesAndGreys) {
        scene->Clear();
        Draw(L"a", 10, 10, kWhite, side);
        EXPECT_THAT(GreyAt(scene->Read(), 10 + side / 2, 10 + side / 2), IsGrey(grey)) << side;
    }
}

TEST_F(TextRendererTest, DataThatEndEarlyLeaveTheRestOfTheGlyphEmpty) {
    text.source(GlyphKind::DistanceField).provider = [](GlyphData& out, wchar_t, uint32_t) {
        // Half of the 64 rows, and then three words of a texel that needs four.
        out = Words(32 * 64 * 4 + 3, 1);
    };
    Draw(L"a", 0, 0, kWhite, 32);
    const Picture picture = scene->Read();
    // The data start with the top row, so the upper half is full and the lower half is empty.
    EXPECT_EQ(GreyAt(picture, 16, 24), 255);
    EXPECT_EQ(GreyAt(picture, 16, 8), 0);
}

TEST_F(TextRendererTest, AStringDrawnBeforeUploadsAndAllocatesNothing) {
    Draw(L"aab", 0, 0);
    const Picture first = scene->Read();
    // Three characters but two different glyphs: the repeated 'a' is uploaded once.
    EXPECT_EQ(Pages().FillCount(0), 2u);

    // Another upload would now blank the glyphs.
    for (auto& [key, data] : text.source(GlyphKind::DistanceField).cache)
        data = Words(data.size(), 0);
    scene->Clear();
    const std::wstring string = L"aab";
    // String, corners and pen are made before the counter starts, so that only the work of
    // submitting is counted. The position that `Draw` left in the text object is used again.
    const std::vector<ZT_DCI_Point> corners = Squares(3, kSide, kSide);
    const ZT_Rendition pen = Pen(kWhite);
    {
        const Host::AllocationCounter allocations;
        Submit(string, corners, pen);
        EXPECT_EQ(allocations.Count(), 0u);
    }
    EXPECT_EQ(scene->Read(), first);

    Prepare(L"b\ta ");
    // 'a' and 'b' are on the page already, and neither the tab nor the space takes a glyph.
    EXPECT_EQ(Pages().FillCount(0), 2u);
    EXPECT_EQ(fieldsMade, 2);
}

TEST_F(TextRendererTest, AStringThatDoesNotFitMovesWholeToANewPage) {
    Prepare(Distinct(0, 1020));
    // Numbers 1015 to 1019 are there already, so only three are added: 1020 + 3 = 1023, one short
    // of a full page.
    Prepare(Distinct(1015, 8));
    EXPECT_EQ(Pages().LastPage(), 0);
    EXPECT_EQ(Pages().FillCount(0), 1023u);

    // Each string stays in the batch until the next one turns the page.
    const std::wstring early = Distinct(0, 2);
    // Number 1022 is on page 0, but the other two need two places and one is left. The whole
    // string moves, so 1022 is uploaded a second time and page 1 holds three glyphs.
    const std::wstring straddling = Distinct(1022, 3);
    Draw(early, 0, 0);
    Draw(straddling, 0, 16);
    EXPECT_EQ(Pages().DrawPage(), 1);
    EXPECT_EQ(Pages().FillCount(1), 3u);
    Draw(early, 0, 32);
    // The glyphs are still on page 0, so the renderer turns back to it instead of filling another.
    EXPECT_EQ(Pages().DrawPage(), 0);

    const Picture picture = scene->Read();
    for (int column = 0; column < 2; ++column) {
        EXPECT_THAT(GreyAt(picture, 8 + kSide * column, 8), IsGrey(GreyOf(early[column])));
        EXPECT_THAT(GreyAt(picture, 8 + kSide * column, 24), IsGrey(GreyOf(straddling[column])));
        EXPECT_THAT(GreyAt(picture, 8 + kSide * column, 40), IsGrey(GreyOf(early[column])));
    }
}

TEST_F(TextRendererTest, AStringOfMoreGlyphsThanAPageHoldsTakesOnePageOnce) {
    const std::wstring string = Distinct(0, 1030);
    Prepare(string);
    // Six glyphs are still missing the second time, and that must not start another page at each
    // draw.
    Prepare(string);
    EXPECT_EQ(Pages().LastPage(), 0);
    const std::span<const int32_t> layers = Renderer().LayoutGlyphs(string, scene->Table());
    // The first 1024 characters get layers 0 to 1023, and those after them get -1.
    EXPECT_THAT(layers.subspan(1022, 3), ElementsAre(1022, 1023, -1));
}

TEST_F(TextRendererTest, WithoutGenerationOnlyAMissingDistanceFieldIsRequested) {
    Prepare(L"a", false);
    EXPECT_EQ(Pages().FillCount(0), 0u);
    // The coverage map is missing as well, and in that case not even the distance field is asked
    // for.
    EXPECT_FALSE(text.requestsPending());

    const GlyphKey key = GlyphCacheKey(L'a', L"DejaVu Sans 16");
    // A complete map of 341 words, after which the distance field is the one thing missing.
    text.source(GlyphKind::Coverage).cache[key] = Words(341, 1);
    Prepare(L"a", false);
    EXPECT_EQ(Pages().FillCount(0), 0u);
    EXPECT_THAT(text.requestedKeys(), ElementsAre(key));
    EXPECT_EQ(fieldsMade, 0);

    // Supplying the glyph also clears the request, and the next preparation uploads it.
    text.cacheGlyphs(L"a");
    EXPECT_FALSE(text.requestsPending());
    Prepare(L"a", false);
    EXPECT_EQ(Pages().GlyphLayer(key, 0), 0);
}

TEST_F(TextRendererTest, NothingIsDrawnWithoutATextObjectAnOutlineFontOrACount) {
    const std::vector<ZT_DCI_Point> corners = Squares(1, kSide, kSide);
    TextObject otherFont(std::make_shared<Font_Handle>());
    const std::pair<TextObject*, int> objectsAndCounts[] = {{nullptr, 1}, {&otherFont, 1}, {&text, 0}, {&text, -3}};
    for (const auto& [object, count] : objectsAndCounts) {
        HQSubmitText(*scene, Pen(kWhite), object, corners.data(), L"a", count, true, scene->NextDepth());
        // The calls that draw nothing still put the text renderer among the pending ones.
        EXPECT_TRUE(scene->Renderers().Pending().Has(RendererBit::Text));
        EXPECT_EQ(scene->Read().Count(HQScene::kBlack), 64 * 48);
    }
    EXPECT_EQ(scene->announced, std::vector(4, HQPrimitiveKind::Text));

    // The last text object stays.
    HQSubmitText(*scene, Pen(kWhite), nullptr, corners.data(), L"a", 1, true, scene->NextDepth());
    // Null does not replace the object set before it, so this draws with `text`, the object of the
    // last case above.
    EXPECT_THAT(GreyAt(scene->Read(), 8, 8), IsGrey(GreyOf('a')));
}

TEST_F(TextRendererTest, AStringLongerThanABatchLosesNothing) {
    // One character more than a batch holds: 1 + (kBatchSize - 2) + 2. The spaces take up places
    // too, so the 'c' is left for a second batch.
    const std::wstring string = L'a' + std::wstring(HQTextRenderer::kBatchSize - 2, L' ') + L"bc";
    std::vector<ZT_DCI_Point> corners = Squares(3, kSide, kSide);
    // The spaces get empty corners between the first square and the second, so that 'b' and 'c'
    // keep the squares meant for them.
    corners.insert(corners.begin() + 6, 6 * (string.size() - 3), {});
    Submit(string, corners, Pen(kWhite));
    // The full batch has been drawn by now and the 'c' waits alone.
    EXPECT_EQ(Renderer().StreamsFor(scene->textStyle).records.Size(), 1u);

    const Picture picture = scene->Read();
    for (int i = 0; i < 3; ++i)
        EXPECT_THAT(GreyAt(picture, 8 + kSide * i, 8), IsGrey(GreyOf('a' + i)));
}

TEST_F(TextRendererTest, LogicalTextNearABillionLandsOnItsPixels) {
    Draw(L"ab", 20, 10);
    const Picture expected = scene->Read();

    // Ten units to the pixel, with the string turned upside down so that the offsets are negative.
    for (const int origin : {1'000'000'000, -1'000'000'000}) {
        scene->Clear();
        // A float near a billion moves in steps of 64 units, more than six pixels here, so the
        // origin has to be taken off before the position becomes a float.
        scene->MapLogical({origin, origin + 640, origin, origin + 480}, {0, 64, 0, 48});
        ZT_Rendition pen = Pen(kWhite);
        pen.set_integer_coordinates(true);
        text.parameters = {.xScale = 0.5, .yScale = 0.5, .rotationAngle = std::numbers::pi};
        // That is pixel (52, 26). Squares of 320 units at half scale are 16 pixels wide and,
        // turned half round, run left and down to (20, 10). The first character ends up on the
        // right, hence "ba" for "ab".
        text.parameters.setLogicalPosition(origin + 520, origin + 260);
        Submit(L"ba", Squares(2, 20 * kSide, 20 * kSide), pen);
        EXPECT_EQ(Host::CountDifferences(scene->Read(), expected, 1), 0) << origin;
    }
}

TEST_F(TextRendererTest, TranslucentTextIsSortedByDepthAndClippedInATransparencySection) {
    // Every texel is full, so only depth, alpha and clipping decide the colour.
    text.source(GlyphKind::DistanceField).provider = [](GlyphData& out, wchar_t, uint32_t) { out = Words(16384, 1); };
    const std::vector<ZT_DCI_Point> corners = Squares(1, 40, 40);
    const ZT_Point clip[] = {{0, 0}, {40, 0}, {0, 40}};

    TransparencySections sections(*scene);
    sections.Begin(RenderMode(RenderMode::kClipped));
    sections.SetClipRegion(clip);
    // The greatest depth is farthest away. Over white, red gives (255, 127, 127), green then (127,
    // 191, 63) and blue last (63, 95, 159), close to the 3F5FA0 expected. In the order submitted,
    // green would end on top instead.
    const std::pair<uint32_t, float> colorsAndDepths[] = {{0x800000FF, 0.7f}, {0x80FF0000, 0.9f}, {0x8000FF00, 0.8f}};
    for (const auto& [color, depth] : colorsAndDepths)
        HQSubmitText(*scene, Pen(color), &text, corners.data(), L"a", 1, true, depth);
    const Picture picture = sections.End();

    EXPECT_LE(Host::ColorDistance(picture.AtDevice(10, 10), 0xFF3F5FA0), 2);
    // Here 30 + 30 lies beyond the slanted edge of the clip triangle, where x + y = 40, so the
    // white behind the text stays although the glyph covers the pixel.
    EXPECT_EQ(Host::ColorDistance(picture.AtDevice(30, 30), kWhite), 0);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
