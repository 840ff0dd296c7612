#include <algorithm>
#include <cmath>
#include <format>

#include "line_canvas.h"

namespace Brivant::Graphics::Testing {
namespace {

using Pattern = ZT_Line_Type_Pattern;
using Cap = ZT_Line_Cap;

class PatternedLineTest : public ::testing::TestWithParam<Api> {
protected:
    /// The middle row of a line of 30 pixels, from its first pixel to its last.
    std::string Along(HQ2D::RenderMode mode, const ZT_Rendition& pen, const ZT_Line_Type& type) {
        return RowText(canvas.Shoot(mode, WithLineTypes(pen, {type}), {{10, 20}, {39, 20}}), 20, 10, 39);
    }

    LineCanvas canvas{GetParam()};
};
INSTANTIATE_ON_EVERY_API(PatternedLineTest);

TEST_P(PatternedLineTest, ThinAndWideLinesPutTheirDashesOnTheSamePixels) {
    const Pattern dashed({6, -4});
    const std::pair<ZT_Line_Type, std::string> cases[] = {
        {ZT_Line_Type(dashed), "######....######....######...."},
        {ZT_Line_Type(dashed, 2), "############........##########"},
        {ZT_Line_Type(dashed, 1, 0, 0, 3), "###....######....######....###"},
        {ZT_Line_Type(dashed, 1, 2, 2), "########....######....########"},
        {ZT_Line_Type(Pattern({-4, 6}), 1, 3, 9), "###....######....#############"},
        {ZT_Line_Type(Pattern({6, -0.3})), "##############################"},
        {ZT_Line_Type(dashed, 0), "##############################"},
        {ZT_Line_Type(HatchPattern({6, -4}), 1, 9, 9, 0.4), "######....######....######...."},
    };
    for (const auto mode : {kSmooth, kAliased}) {
        for (const int weight : {1, 5}) {
            for (const auto& [type, expected] : cases)
                EXPECT_EQ(Along(mode, Pen(weight), type), expected) << "mode " << mode.Value() << ", weight " << weight;
        }
    }
}

TEST_P(PatternedLineTest, AWideDashShowsNoSeamAtASolidEnd) {
    const ZT_Rendition pen = WithLineTypes(Pen(5), {ZT_Line_Type(Pattern({10, -10}), 1, 10.2, 10)});
    const Picture picture = canvas.Shoot(kSmooth, pen, {{10, 20}, {70, 20}});
    for (int x = 10; x < 29; ++x)
        EXPECT_EQ(Gray(picture, x, 20), 0) << x;
}

TEST_P(PatternedLineTest, WideDashesEndInTheCapOfASolidLine) {
    for (const Cap cap : {Cap::Square, Cap::Round, Cap::Diamond}) {
        canvas.Start(kSmooth);
        canvas.Draw(Pen(7, cap), {{10, 20}, {20, 20}});
        canvas.Draw(Pen(7, cap), {{40, 20}, {50, 20}});
        const Picture solid = canvas.scene.Read();

        // A line pattern begins a third of a pixel before the line.
        for (const ZT_Line_Type& type :
             {ZT_Line_Type(Pattern({10, -20}), 1, 0, 0, -1.0 / 3), ZT_Line_Type(HatchPattern({10, -20}))}) {
            const Picture dashed = canvas.Shoot(kSmooth, WithLineTypes(Pen(7, cap), {type}), {{10, 20}, {65, 20}});
            EXPECT_EQ(CountDifferences(dashed, solid, 4), 0) << int(cap);
        }
    }
}

TEST_P(PatternedLineTest, DotsAreRound) {
    // The dot lies on the centre of pixel 20.
    const ZT_Line_Type types[] = {ZT_Line_Type(Pattern({-10, 0, -50}), 1, 0, 0, -1.0 / 3),
                                  ZT_Line_Type(HatchPattern({-10, 0, -50}))};
    for (const ZT_Line_Type& type : types) {
        const auto shoot = [&](HQ2D::RenderMode mode, int weight) {
            return canvas.Shoot(mode, WithLineTypes(Pen(weight), {type}), {{10, 20}, {50, 20}});
        };
        const Picture thin = shoot(kSmooth, 1);
        EXPECT_EQ(Gray(thin, 20, 20), 0);
        for (const auto& [x, y] : {std::pair{19, 20}, {21, 20}, {20, 19}, {20, 21}})
            EXPECT_NEAR(Gray(thin, x, y), 173, 2);  // The kernel at 1.2 - 0.375.
        EXPECT_EQ(Gray(thin, 22, 20), 255);

        EXPECT_EQ(RowText(shoot(kAliased, 1), 20, 17, 23), "...#...");
        const Picture wide = shoot(kAliased, 5);
        EXPECT_EQ(RowText(wide, 20, 17, 23), ".#####.");
        EXPECT_EQ(RowText(wide, 22, 17, 23), "..###..");
    }
}

TEST_P(PatternedLineTest, DottedEndsReplaceTheEndLengthsUnlessDeclined) {
    const Pattern pattern({5, -5}, ZT_End_Mode::Dots);
    EXPECT_EQ(Along(kAliased, Pen(), ZT_Line_Type(pattern, 1, 5, 5, 7)), "#.......#####.....#####......#");
    EXPECT_EQ(Along(kAliased, Pen(), ZT_Line_Type(pattern, 1, -0.0, -0.0, 7)), "...#####.....#####.....#####..");
    EXPECT_EQ(Along(kAliased, Pen(3), ZT_Line_Type(pattern, 1, 5, 5, 7)), "##.....########..########...##");
}

TEST_P(PatternedLineTest, OneLineTypeRunsOnAcrossPointsAndSeveralEachStartAfresh) {
    const Pattern dashed({6, -4});
    const Path line{{10, 20}, {23, 20}, {39, 20}};
    const auto along = [&](std::vector<ZT_Line_Type> types) {
        return RowText(canvas.Shoot(kAliased, WithLineTypes(Pen(), types), line), 20, 10, 39);
    };
    // The dashes that the processor cuts cover the pixels of those that the programs draw, gaps as long as dashes.
    EXPECT_EQ(along({ZT_Line_Type(dashed)}), "######....######....######....");
    EXPECT_EQ(along({ZT_Line_Type(dashed), ZT_Line_Type(dashed, 0.5)}), "######....######..###..###..##");
    EXPECT_EQ(along({ZT_Line_Type::None, ZT_Line_Type(dashed, 0.5)}), "################..###..###..##");
}

TEST_P(PatternedLineTest, SegmentsBeyondTheEndOfTheSetAreSolid) {
    const ZT_Line_Type dashed(Pattern({2, -8}));
    Path line{{10, 20}, {20, 20}, {30, 20}};
    line.resize(200, {39, 20});
    const Picture picture = canvas.Shoot(kAliased, WithLineTypes(Pen(), {dashed, dashed}), line);
    EXPECT_EQ(RowText(picture, 20, 10, 39), "##........##........##########");
}

TEST_P(PatternedLineTest, EachSegmentKeepsItsOwnLineTypeAfterAStreamCut) {
    constexpr int kCut = 16383;
    for (const Pattern& pattern : {Pattern({2, -2}), HatchPattern({2, -2})}) {
        Path line;
        std::vector<ZT_Line_Type> types;
        for (int i = 0; i < kCut + 10; ++i) {
            line.push_back({40.f + 20 * (i - kCut), 20});
            types.push_back(ZT_Line_Type(pattern, i < kCut ? 1 : i == kCut ? 2 : 3, 0, 0, 0.25));
        }
        types.pop_back();

        // The first batch is drawn before any flush has uploaded the pattern.
        const Picture picture = canvas.Shoot(kAliased, WithLineTypes(Pen(), types), line);
        EXPECT_EQ(RowText(picture, 20, 20, 79),
                  "##..##..##..##..##.."
                  "####....####....####"
                  "######......######..");
    }
}

TEST_P(PatternedLineTest, DashesStayInPlaceWhenTheStartIsFarAway) {
    const ZT_Line_Type type(Pattern({6, -4}));
    for (const int weight : {1, 5}) {
        const Picture picture = canvas.Shoot(kSmooth, WithLineTypes(Pen(weight), {type}), {{-19990, 20}, {70, 20}});
        EXPECT_EQ(RowText(picture, 20, 10, 29), "######....######....") << weight;
    }
}

// Ten logical units to a pixel; the set's scale doubles the line type's unit and its start length.
TEST_P(PatternedLineTest, LogicalPatternsScaleWithTheView) {
    canvas.scene.MapLogical({0, 800, 0, 480}, {0, 80, 0, 48});
    ZT_Rendition pen = Pen();
    pen.set_integer_coordinates(true);
    pen.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(Pattern({6, -4}), 5, 10, 0)}, 2));
    const Picture picture = canvas.Shoot<ZT_DCI_Point>(kSmooth, pen, {{105, 205}, {705, 205}});
    EXPECT_EQ(RowText(picture, 20, 10, 29), "########....######..");
}

TEST_P(PatternedLineTest, ATranslucentDashedCornerBlendsNoPixelTwice) {
    const ZT_Line_Type type(Pattern({9, -11}));
    for (const Cap cap : {Cap::Butt, Cap::Square, Cap::Round}) {
        for (float x = 36; x < 56; x += 2.5f) {
            const ZT_Rendition pen = WithLineTypes(Pen(7, cap, ZT_Line_Join::Round, 0x80000000), {type, type});
            const Picture picture = canvas.Shoot(kAliased, pen, {{8, 10}, {x, 12}, {45, 42}});
            EXPECT_EQ(picture.Count(picture.AtDevice(10, 10)), InkedPixels(picture)) << int(cap) << ", " << x;
        }
    }
}

TEST_P(PatternedLineTest, AHighlightGlowsAroundEachDash) {
    canvas.scene.SetGlowWidth(6);
    for (const Pattern& pattern : {Pattern({10, -20}), HatchPattern({10, -20})}) {
        const ZT_Rendition pen = WithGlow(Pen(3), 0xFF0000FF, 0xFFFF0000, 2);
        const Picture picture =
            canvas.Shoot(kSmooth, WithLineTypes(pen, {ZT_Line_Type(pattern)}), {{10, 20}, {65, 20}});
        EXPECT_EQ(picture.AtDevice(45, 20), 0xFFFF0000u);
        EXPECT_EQ(picture.AtDevice(45, 23), 0xFF0000FFu);
        EXPECT_EQ(picture.AtDevice(7, 20), 0xFF0000FFu);
        EXPECT_EQ(picture.AtDevice(30, 20), kPaper);
    }
}

// A highlighted wide stroke's colour follows the distance from its ink: the highlight colour within the core, then
// a blend into the glow colour over one pixel. Around a dot between two dashes the ink is the nearer of the dot's
// centre and the dashes' centre lines, wherever the pixels lie against the dashes.
TEST_P(PatternedLineTest, AHighlightedDotBetweenDashesGlowsByItsDistance) {
    constexpr uint32_t kHighlight = 0xFFFF0000;
    constexpr uint32_t kGlow = 0xFF0000FF;
    canvas.scene.SetGlowWidth(2);
    // Weight 3 with a glow of 2 makes a stroke of 9 pixels with a core of 7, whose glow is too narrow to fade: it
    // ends 1.5 pixels beyond the core.
    const ZT_Rendition pen = WithGlow(Pen(3), kGlow, kHighlight, 2);
    constexpr double kCoreRadius = 3.5;
    constexpr double kGlowEnd = kCoreRadius + 1.5;

    // Dashes of 8 with gaps of 6 about a dot. The pattern begins a third of a pixel before the line, so that its
    // positions are measured from the centre of the pixel that the first point names.
    const ZT_Line_Type type(Pattern({8, -6, 0, -6}), 1, 0, 0, -1.0 / 3);
    const Path lines[] = {{{10, 20}, {70, 20}},         {{10, 20.25f}, {70, 20.25f}}, {{10, 20.5f}, {70, 20.5f}},
                          {{10, 20.75f}, {70, 20.75f}}, {{10, 12}, {70, 33}},         {{12, 40}, {66, 5.5f}}};
    for (const Path& line : lines) {
        const double startX = line[0].x + 0.5;
        const double startY = line[0].y + 0.5;
        const double length = std::hypot(line[1].x - line[0].x, line[1].y - line[0].y);
        const double ux = (line[1].x - line[0].x) / length;
        const double uy = (line[1].y - line[0].y) / length;
        const Picture picture = canvas.Shoot(kSmooth, WithLineTypes(pen, {type}), line);

        int checked = 0;
        for (int py = 0; py < picture.Height(); ++py) {
            for (int px = 0; px < picture.Width(); ++px) {
                const double along = (px + 0.5 - startX) * ux + (py + 0.5 - startY) * uy;
                const double across = (py + 0.5 - startY) * ux - (px + 0.5 - startX) * uy;
                if (along < 6 || along > length - 6)
                    continue;
                // Within a period of 20, positions 0 to 8 are a dash and 14 a dot.
                const double phase = std::fmod(along, 20.0);
                const double toDash = std::min(std::max(phase - 8, 0.0), 20 - phase);
                const double ink = std::hypot(std::min(toDash, std::abs(phase - 14)), across);
                if (ink > kGlowEnd - 0.1)
                    continue;
                const double blend = std::clamp(ink - kCoreRadius, 0.0, 1.0);
                const uint32_t color = picture.AtDevice(px, py);
                const auto where = std::format("pixel {}, {} of the line from {}, {}", px, py, line[0].x, line[0].y);
                EXPECT_NEAR(Host::Red(color), 255 * (1 - blend), 3) << where;
                EXPECT_NEAR(Host::Blue(color), 255 * blend, 3) << where;
                ++checked;
            }
        }
        EXPECT_GT(checked, 300) << line[0].y;
    }
}

TEST_P(PatternedLineTest, HatchDashesFadeAndShortOnesTakeOnePixel) {
    const auto shoot = [&](std::vector<double> entries, double offset) {
        const ZT_Line_Type type(HatchPattern(entries), 1, 0, 0, offset);
        return canvas.Shoot(kSmooth, WithLineTypes(Pen(), {type}), {{10, 20}, {60, 20}});
    };

    // A quarter of a pixel into the gap, the line's 0.88 is scaled by 2.6596 exp(-32.06 / 16).
    EXPECT_NEAR(Gray(shoot({6, -4}, 0.25), 16, 20), 175, 2);
    EXPECT_NEAR(Gray(shoot({6, -4}, 0.75), 19, 20), 175, 2);

    // Dashes of 0.2 that lie 0.2 before a pixel's centre, and 0.2 after one.
    for (const double offset : {0.4, 4.8}) {
        const Picture picture = shoot({0.2, -4.8}, offset);
        EXPECT_EQ(RowText(picture, 20, 13, 22), "..#....#..") << offset;
        EXPECT_NEAR(Gray(picture, 15, 20), 31, 2) << offset;
    }
}

TEST_P(PatternedLineTest, AStippleIsWholePixels) {
    const ZT_Line_Type type(HatchPattern({0, -4}, ZT_End_Mode::Dots), 1, 0, 0, 0.2);
    const Picture picture = canvas.Shoot(kSmooth, WithLineTypes(Pen(), {type}), {{10, 20}, {28, 20}});
    EXPECT_EQ(RowText(picture, 20, 9, 29), ".#...#...#...#...#...");
    EXPECT_EQ(InkedPixels(picture), 5);
    EXPECT_EQ(picture.Count(0xFF000000), 5);
}

TEST_P(PatternedLineTest, MoreHatchPatternsThanTheTableHoldsEachShowTheirOwn) {
    constexpr int kPatterns = 600;
    const auto dash = [](int y) { return 1 + y % 7; };
    const auto period = [&](int y) { return dash(y) + 2 + y % 5; };

    LineCanvas tall(GetParam(), 40, kPatterns);
    tall.Start(kAliased);
    for (int y = 0; y < kPatterns; ++y) {
        const ZT_Line_Type type(HatchPattern({1.0 * dash(y), 1.0 * (dash(y) - period(y))}), 1, 0, 0, 0.5);
        tall.Draw(WithLineTypes(Pen(), {type}), {{0, float(y)}, {45, float(y)}});
    }

    const Picture picture = tall.scene.Read();
    for (int y = 0; y < kPatterns; ++y) {
        std::string expected;
        for (int x = 0; x < 40; ++x)
            expected += x % period(y) < dash(y) ? '#' : '.';
        ASSERT_EQ(RowText(picture, y, 0, 39), expected) << "row " << y;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
