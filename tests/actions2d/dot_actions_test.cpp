#include <format>
#include <tuple>

#include "action_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace Record = ZT_Actions;

class DotActions : public ActionTest {
protected:
    Picture Blitted(const ZT_Rendition& rendition, ZT_Int_XY position, uint32_t color, ZT_Int_XY size, int pitch,
                    const uint8_t* coverage) {
        return Render([&](View& view) {
            const ZT_RGB32 ink = Rgb(color);
            view.Get(Options::BlitGlyph)(view.Device(), rendition, position, &ink, size.x, size.y, pitch, coverage);
        });
    }
};
INSTANTIATE_ON_EVERY_API(DotActions);

TEST_P(DotActions, ADotIsOnePixel) {
    AtEveryLevelAndSpace([&]<ZT_Space S>(Level) {
        if constexpr (S != ZT_Space::k2DD) {
            ZT_Rendition pen = Pen(kRed);
            pen.set_marker_symbol(ZT_Marker_Symbol::Plus);
            const ZT_RGB32 green = Rgb(0x8000FF00);
            EXPECT_TRUE(SamePicture(Drawn(Record::Dot<S>, pen, {5, 7}, nullptr), WithRectangle({5, 5, 7, 7}, kRed)));
            EXPECT_TRUE(SamePicture(Drawn(Record::Dot<S>, pen, {5, 7}, &green), WithRectangle({5, 5, 7, 7}, kGreen)));
        }
    });
}

// With a logical unit a pixel wide and an even sum of the logical rectangle's edges, the logical points fall on the
// pixels' corners, where the two APIs' rasterisers settle a point's pixel each by a rule of its own.
TEST_P(DotActions, ALogicalDotOnAPixelsCornerIsThePixelAboveAndToTheRight) {
    AtEveryLevel([&](Level) {
        constexpr ZT_Int_Rectangle kLogical{0, 62, 0, 46};
        const ZT_DCI_Point points[] = {{0, 0}, {62, 46}, {31, 0}, {0, 23}, {62, 0}, {17, 46}, {40, 9}};
        const Picture picture = Render([&](View& view) {
            view.Get(Options::Enable2DRetainMode)(true);
            view.Get(Options::SetLogicalBound)(&view.Device(), kLogical, kLogical);
            ZT_Rendition pen = view.Pen(kRed);
            pen.set_integer_coordinates(true);
            for (const ZT_DCI_Point& point : points)
                view.Draw(Record::Dot<ZT_Space::kDCI>, pen, point, nullptr);
        });
        Picture expected = Blank();
        for (const ZT_DCI_Point& point : points)
            Fill(expected, {point.x, point.x, point.y, point.y}, kRed);
        EXPECT_TRUE(SamePicture(picture, expected));
    });
}

TEST_P(DotActions, MarkersAreDotsUnlessTheyHaveASymbol) {
    AtEveryLevel([&](Level) {
        const ZT_DCI_Point points[] = {{4, 10}, {14, 10}};
        const ZT_RGB32 colors[] = {Rgb(kGreen), Rgb(kBlue)};
        ZT_Rendition pen = Pen(kRed);
        const auto colorized = [&](const ZT_RGB32* list, bool single, int count = 2) {
            return Drawn(Record::ColorizedPolymarker2DI, pen, count, points, list, single);
        };

        EXPECT_TRUE(RowIs(Drawn(Record::Polymarker2DI, pen, 2, points), 10, "....r.........r...."));
        EXPECT_TRUE(RowIs(colorized(colors, true), 10, "....g.........g...."));
        EXPECT_TRUE(RowIs(colorized(colors, false), 10, "....g.........b...."));
        EXPECT_TRUE(RowIs(colorized(nullptr, false), 10, "....r.........r...."));
        EXPECT_TRUE(SamePicture(colorized(colors, false, -1), Blank()));
        EXPECT_THAT(HostRoutines(), IsEmpty());

        pen.set_marker_symbol(ZT_Marker_Symbol::Plus);
        EXPECT_TRUE(RowIs(Drawn(Record::Polymarker2DI, pen, 2, points), 10, "  rrrrr  .  rrrrr  "));
        EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Standard_Draw_2DI_Polymarker"));
        EXPECT_TRUE(RowIs(colorized(colors, false), 10, "  ggggg  .  bbbbb  "));
        EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Standard_Draw_2DI_Colorized_Polymarker"));
    });
}

TEST_P(DotActions, GlyphCoverageIsAThresholdOrAnAlpha) {
    AtEveryLevel([&](Level) {
        const uint8_t coverage[] = {127, 128, 255, 99, 255, 0, 64};
        ZT_Rendition pen = Pen(kBlue);

        Picture expected = WithRectangle({11, 12, 20, 20}, kRed);
        Fill(expected, {10, 10, 19, 19}, kRed);
        EXPECT_TRUE(SamePicture(Blitted(pen, {10, 20}, 0x40FF0000, {3, 2}, 4, coverage), expected));

        // Bottom-up rows, blended.
        pen.set_transparency(true);
        expected = Blank();
        for (int i = 0; i < 6; ++i) {
            const uint32_t alpha = coverage[4 - i / 3 * 4 + i % 3] * 0xC0 / 255;
            Fill(expected, {10 + i % 3, 10 + i % 3, 20 - i / 3, 20 - i / 3}, OverWindow(alpha << 24 | 0xFF0000));
        }
        EXPECT_TRUE(SamePicture(Blitted(pen, {10, 20}, 0xC0FF0000, {3, 2}, -4, coverage + 4), expected, 1));

        EXPECT_TRUE(SamePicture(Blitted(pen, {10, 20}, 0x00FF0000, {3, 2}, 4, coverage), Blank()));
        EXPECT_TRUE(SamePicture(Blitted(pen, {10, 20}, kRed, {-3, 2}, 4, coverage), Blank()));
    });
}

TEST_P(DotActions, APatternedGlyphIsStippledByDevicePixel) {
    const std::vector<uint8_t> coverage(16, 255);
    const auto stippled = [&](ZT_Int_XY position) {
        ZT_Rendition pen = Pen(kRed);
        pen.set_color(Rgb(kBlue), true);
        pen.set_face_mode(ZT_Face_Mode::Stipple);
        return Blitted(pen, position, kRed, {4, 4}, 4, coverage.data());
    };

    const Picture picture = stippled({-1, 7});
    EXPECT_TRUE(RowIs(picture, 7, "rbr."));
    EXPECT_TRUE(RowIs(picture, 6, "bbb."));
    EXPECT_TRUE(RowIs(picture, 4, "brb."));

    // At twice the scale the bitmap still has one dot for each device pixel.
    Open({.backingScale = 2});
    const Picture fine = stippled({4, 8});
    EXPECT_EQ(fine.Count(kBlue), 10);
    EXPECT_EQ(fine.Count(kRed), 6);
}

/// Fallback keeps the glyph blit of the level that ran before it, which draws there as well as at its own level.
TEST_P(DotActions, AtFallbackTheGlyphBlitOfTheLevelBeforeStillDraws) {
    const uint8_t coverage[] = {255, 255, 0, 255};
    Picture expected = WithRectangle({10, 11, 20, 20}, kGreen);
    Fill(expected, {11, 11, 19, 19}, kGreen);
    for (const Level before : {Level::Basic, Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(before));
        Open({.level = before}).SetLevel(Level::Fallback);
        EXPECT_TRUE(SamePicture(Blitted(Pen(kRed), {10, 20}, kGreen, {2, 2}, 2, coverage), expected));
    }
}

// Markers with a symbol go to the host's routine, which draws their strokes in each marker's colour. Colours of alpha
// 128 in a list, under an opaque pen, must blend by their own alpha over the window, as markers without a symbol do,
// at every level. The strokes were drawn opaque.
TEST_P(DotActions, MarkersWithASymbolInTranslucentColoursOfAListBlendByTheirAlpha) {
    AtEveryLevel([&](Level) {
        const ZT_DCI_Point points[] = {{4, 10}, {14, 10}};
        const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0x800000FF), ZT_RGB32::from_argb(0x80FF0000)};
        ZT_Rendition pen = Pen(kGreen);
        pen.set_marker_symbol(ZT_Marker_Symbol::Plus);
        const Picture picture = Drawn(Record::ColorizedPolymarker2DI, pen, 2, points, colors, false);
        EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Standard_Draw_2DI_Colorized_Polymarker"));
        // A pixel of each marker's horizontal arm, beside its centre, where one stroke lies: smoothed edges take a
        // few steps off.
        const int row = picture.Height() - 1 - 10;
        EXPECT_LE(Host::ColorDistance(picture.At(3, row), OverWindow(0x800000FF)), 8) << std::hex << picture.At(3, row);
        EXPECT_LE(Host::ColorDistance(picture.At(13, row), OverWindow(0x80FF0000)), 8)
            << std::hex << picture.At(13, row);
    });
}

// A list of a colour a dot blends by each colour's own alpha under an opaque pen, and so does a list of one dot; a
// colour that the list shares among its dots is the pen's, opaque. 128/255 of green over the window's (16, 32, 48) is
// (8, 144, 24). The one dot was drawn opaque green.
TEST_P(DotActions, TheOnlyDotOfAColourListBlendsByItsOwnAlpha) {
    AtEveryLevel([&](Level) {
        const ZT_DCI_Point points[] = {{4, 10}, {14, 10}};
        const ZT_RGB32 colors[] = {Rgb(0x8000FF00), Rgb(0x8000FF00)};
        const ZT_Rendition pen = Pen(kRed);
        ASSERT_FALSE(pen.transparency());
        for (const auto& [count, single, expected] :
             {std::tuple{2, false, 0xFF089018u}, {1, false, 0xFF089018u}, {1, true, kGreen}, {2, true, kGreen}}) {
            SCOPED_TRACE(std::format("{} dots, {}", count, single ? "one shared colour" : "a colour each"));
            const Picture picture = Drawn(Record::ColorizedPolymarker2DI, pen, count, points, colors, single);
            EXPECT_LT(Host::ColorDistance(picture.AtDevice(4, 10), expected), 4) << std::hex << picture.AtDevice(4, 10);
        }
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
