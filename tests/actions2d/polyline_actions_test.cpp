#include <algorithm>
#include <array>
#include <cmath>
#include <format>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "action_fixture.h"
#include "hq2d/renderer_set.h"
#include "hq2d/renderers/basic_prim_renderer.h"
#include "hq2d/renderers/polyline_renderer.h"

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace Record = ZT_Actions;

using PolylineActions = ActionTest;
INSTANTIATE_ON_EVERY_API(PolylineActions);

ZT_Line_Type_Set LineTypes(std::vector<double> pattern, size_t entries = 1) {
    return ZT_Line_Type_Set(std::vector(entries, ZT_Line_Type(ZT_Line_Type_Pattern(std::move(pattern)))));
}

TEST_P(PolylineActions, PlainLinesStayOnTheGpu) {
    AtEveryLevelAndSpace([&]<ZT_Space S>(Level level) {
        // The corner turns downward: the software rasteriser of Direct3D 12 leaves out the lower end of an upward line,
        // where the others leave out its last pixel.
        const ZT_Point_Of<S> points[] = {{2, 30}, {12, 30}, {12, 10}};
        const ZT_RGB32 colors[] = {Rgb(kGreen), Rgb(kBlue), Rgb(kBlue)};
        const ZT_Rendition pen = Pen(kRed);

        const Picture plain = Drawn(Record::Polyline<S>, pen, 3, points);
        EXPECT_THAT(HostRoutines(), IsEmpty());
        EXPECT_TRUE(RowIs(plain, 30, ".  rrrrrrrrr  ."));
        EXPECT_TRUE(RowIs(plain, 20, "........... r ."));
        if (level == Level::Basic) {
            EXPECT_EQ(plain.Count(kRed), 31);
        }

        const Picture oneColor = Drawn(Record::ColorizedPolyline<S>, pen, 3, points, colors, true);
        EXPECT_THAT(HostRoutines(), IsEmpty());
        EXPECT_TRUE(SamePicture(oneColor, Drawn(Record::Polyline<S>, Pen(kGreen), 3, points)));
        EXPECT_EQ(pen.color(), Rgb(kRed));
        EXPECT_EQ(pen->reference_count(), 1);

        const Picture gouraud = Drawn(Record::GouraudPolyline<S>, pen, 3, points, colors);
        EXPECT_THAT(HostRoutines(), IsEmpty());
        EXPECT_LE(Host::ColorDistance(gouraud.AtDevice(7, 30), 0xFF008080), 16);
        EXPECT_TRUE(RowIs(gouraud, 20, "........... b ."));
    });
}

// A line whose ends lie far beyond the window on either side crosses it where its own equation says: points a billion
// pixels off, given exactly in integers or doubles, were narrowed to single precision before the line was cut to the
// window, which moved the whole line by some 8 pixels. Line y = x / 2 + 8 is drawn from its points at x = -1e9 and
// 1e9, and from two points on it near the window, plain and shaded; every pixel inked lies within a pixel of the line,
// each column shows it, and the pictures from far and near agree.
TEST_P(PolylineActions, ALineFromFarOffCrossesTheWindowOnItsCourse) {
    constexpr auto OnLine = [](double x) { return x / 2 + 8; };
    const auto expectOnCourse = [&](const Picture& picture) {
        int offCourse = 0;
        int missing = 0;
        for (int x = 1; x + 1 < picture.Width(); ++x) {
            int inked = 0;
            for (int y = 0; y < picture.Height(); ++y) {
                if (Host::ColorDistance(picture.AtDevice(x, y), kWindowColor) < 64)
                    continue;
                ++inked;
                offCourse += std::abs(y + 0.5 - OnLine(x + 0.5)) > 1.5;
            }
            missing += inked == 0 && OnLine(x + 0.5) < picture.Height() - 1;
        }
        EXPECT_EQ(offCourse, 0) << "pixels off the line: " << KeepPicture(picture, "off course");
        EXPECT_EQ(missing, 0) << "columns without the line";
    };
    AtEveryLevel([&](Level) {
        for (const uint32_t color : {kRed, 0x80FF0000u}) {
            ZT_Rendition pen = Pen(color);
            pen.set_transparency(color != kRed);
            SCOPED_TRACE(std::format("colour {:08X}", color));
            const ZT_DCI_Point nearInts[] = {{-100, -42, 0}, {200, 108, 0}};
            const Picture expected = Drawn(Record::Polyline<ZT_Space::kDCI>, pen, 2, nearInts);
            expectOnCourse(expected);
            // With a colour for each point, all the same, the line is drawn shaded, on paths of its own.
            const ZT_RGB32 colors[] = {Rgb(color), Rgb(color), Rgb(color)};
            const Picture shaded = Drawn(Record::GouraudPolyline<ZT_Space::kDCI>, pen, 2, nearInts, colors);
            expectOnCourse(shaded);

            // Two points, and three with the middle one far off too, each in integers and in doubles.
            const auto fromFarOff = [&]<ZT_Space S>(const char* name) {
                using P = ZT_Point_Of<S>;
                const P ends[] = {{-1'000'000'000, -499'999'992, 0}, {1'000'000'000, 500'000'008, 0}};
                const P bent[] = {ends[0], {-500'000'000, -249'999'992, 0}, ends[1]};
                for (const std::span<const P> points : {std::span<const P>(ends), std::span<const P>(bent)}) {
                    SCOPED_TRACE(std::format("{}, {} points", name, points.size()));
                    const Picture picture =
                        Drawn(Record::Polyline<S>, pen, static_cast<int>(points.size()), points.data());
                    expectOnCourse(picture);
                    EXPECT_TRUE(SamePicture(picture, expected, 2));
                    const Picture shadedPicture =
                        Drawn(Record::GouraudPolyline<S>, pen, static_cast<int>(points.size()), points.data(), colors);
                    expectOnCourse(shadedPicture);
                    EXPECT_TRUE(SamePicture(shadedPicture, shaded, 2));
                }
            };
            fromFarOff.template operator()<ZT_Space::kDCI>("integers");
            fromFarOff.template operator()<ZT_Space::k2DD>("doubles");
        }
    });
}

// A line from far off of a weight that made the band to which it is cut reach a billion pixels beyond the window:
// the band reached beyond the distance within which points are narrowed without moving the line, so a plain line's
// pieces were drawn off its course, and a shaded line's pieces were cut again, and again, until the stack ran out.
// Plain and shaded, such a line is drawn as the same line from two points near the window is.
TEST_P(PolylineActions, ALineOfHugeWeightFromFarOffIsDrawnAsFromNearBy) {
    AtEveryLevel([&](Level) {
        ZT_Rendition pen = Pen(kRed);
        pen.set_line_weight(1 << 30);
        const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed)};
        const ZT_Point_Of<ZT_Space::k2DD> farEnds[] = {{-1e9, -499'999'992, 0}, {1e9, 500'000'008, 0}};
        const ZT_Point_Of<ZT_Space::k2DD> nearEnds[] = {{-100, -42, 0}, {200, 108, 0}};
        const Picture plainFromFar = Drawn(Record::Polyline<ZT_Space::k2DD>, pen, 2, farEnds);
        const Picture plainFromNear = Drawn(Record::Polyline<ZT_Space::k2DD>, pen, 2, nearEnds);
        EXPECT_TRUE(SamePicture(plainFromFar, plainFromNear, 2)) << "plain";
        const Picture shadedFromFar = Drawn(Record::GouraudPolyline<ZT_Space::k2DD>, pen, 2, farEnds, colors);
        const Picture shadedFromNear = Drawn(Record::GouraudPolyline<ZT_Space::k2DD>, pen, 2, nearEnds, colors);
        EXPECT_TRUE(SamePicture(shadedFromFar, shadedFromNear, 2)) << "shaded";
    });
}

// Many points a fraction of a pixel apart along a level line draw the line of its two ends: each segment of a line is
// a quad that blends its own coverage, and a pixel under many short segments' quads took that coverage many times.
TEST_P(PolylineActions, DenseRunsOfPointsAreDrawnAsTheLineOfTheirEnds) {
    Open({.width = 160, .height = 80});
    AtEveryLevel([&](Level) {
        ZT_Rendition wide = Pen(0x800000FF);
        wide.set_line_weight(4);
        ZT_Rendition glowing = Pen(0xFF00A000);
        glowing.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
        const std::pair<const char*, ZT_Rendition> pens[] = {
            {"thin", Pen(kRed)}, {"translucent", Pen(0x800000FF)}, {"wide", wide}, {"glowing", glowing}};
        for (const auto& [name, pen] : pens) {
            const ZT_Point ends[] = {{10.5f, 40.25f, 0}, {150.5f, 40.25f, 0}};
            const Picture expected = Drawn(Record::Polyline<ZT_Space::kDC>, pen, 2, ends);
            for (const int count : {561, 100'000}) {
                SCOPED_TRACE(std::format("{}, {} points", name, count));
                std::vector<ZT_Point> points;
                for (int i = 0; i < count; ++i)
                    points.push_back({static_cast<float>(10.5 + 140.0 * i / (count - 1)), 40.25f, 0});
                EXPECT_TRUE(
                    SamePicture(Drawn(Record::Polyline<ZT_Space::kDC>, pen, count, points.data()), expected, 2));
            }
        }
    });
}

TEST_P(PolylineActions, DeclinedLinesGoToTheRoutineOfTheirSpace) {
    AtEveryLevelAndSpace([&]<ZT_Space S>(Level level) {
        const ZT_Point_Of<S> points[] = {{0, 10}, {10, 10}, {20, 10}};
        const ZT_RGB32 colors[] = {Rgb(kGreen), Rgb(kBlue), Rgb(kBlue)};
        ZT_Rendition pen = Pen(kRed);

        EXPECT_TRUE(
            RowIs(Drawn(Record::ColorizedPolyline<S>, pen, 3, points, colors, false), 10, " ggggggggg bbbbbbbbb  ."));
        EXPECT_THAT(HostRoutines(), ElementsAre(Standard("Colorized_Polyline")));

        pen.set_line_pattern(ZT_Line_Pattern::Dashed);
        EXPECT_TRUE(RowIs(Drawn(Record::Polyline<S>, pen, 3, points), 10, " rrrrrrr ... rrrrrrr  ."));
        EXPECT_THAT(HostRoutines(), ElementsAre(Standard("Polyline")));

        EXPECT_TRUE(
            RowIs(Drawn(Record::ColorizedPolyline<S>, pen, 3, points, colors, true), 10, " ggggggg ... ggggggg  ."));
        EXPECT_THAT(HostRoutines(), ElementsAre(Standard("Colorized_Polyline")));

        // A Gouraud line ignores the pattern; Basic ignores its line type too.
        const ZT_RGB32 blue[] = {Rgb(kBlue), Rgb(kBlue), Rgb(kBlue)};
        EXPECT_TRUE(RowIs(Drawn(Record::GouraudPolyline<S>, pen, 3, points, blue), 10, " bbbbbbbbbbbbbbbbbbb  ."));
        EXPECT_THAT(HostRoutines(), IsEmpty());
        pen.use_plain_form();
        pen.set_line_type_set(LineTypes({6, -6}));
        const Picture typed = Drawn(Record::GouraudPolyline<S>, pen, 3, points, blue);
        EXPECT_TRUE(RowIs(typed, 10, level == Level::Basic ? " bbbbbbbbbbbbbbbbbbb " : " bbbbb ..... bbbbb .."));
        EXPECT_EQ(HostRoutines(), std::vector(level == Level::Basic ? 0 : 1, Standard("Gouraud_Polyline")));
    });
}

TEST_P(PolylineActions, OnlySomePatternsAreEmulated) {
    const struct {
        int code;
        std::vector<uint16_t> dashes;
        bool extraPatterns;
        bool emulated;
    } cases[] = {
        {18, {}, false, true},
        {2, {}, false, false},
        {2, {}, true, true},
        {17, {}, false, false},
        {17, {}, true, true},
        {3, {}, true, false},
        {35, {12, 2, 6, 6, 4}, false, true},
        {35, {12, 2, 6, 5}, false, false},
        {35, {12, 2, 6}, false, false},
    };
    const ZT_Point points[] = {{0, 10}, {20, 10}};
    for (const auto& [code, dashes, extraPatterns, emulated] : cases) {
        SCOPED_TRACE(code);
        CurrentView().Get(Options::PrivateInterface).EnableExtraLinePatterns(extraPatterns);
        ZT_Rendition pen = Pen(kRed);
        pen.set_custom_line_pattern(dashes);
        pen.set_line_pattern(code);
        const Picture picture = Drawn(Record::Polyline<ZT_Space::kDC>, pen, 2, points);
        EXPECT_EQ(HostRoutines().empty(), emulated);
        EXPECT_EQ(bool(RowIs(picture, 10, "rrr...rrr...rrr...rr.")), emulated);
    }
}

TEST_P(PolylineActions, EmulatedDashesRunOnAcrossVertices) {
    AtEveryLevelAndSpace([&]<ZT_Space S>(Level) {
        // One vertex in a dash, one in a gap, and a whole segment within that gap.
        const ZT_Point_Of<S> points[] = {{0, 10}, {2, 10}, {10, 10}, {11, 10}, {22, 10}};
        ZT_Rendition pen = Pen(kRed);
        pen.set_line_pattern(ZT_Line_Pattern::Selection);
        EXPECT_TRUE(RowIs(Drawn(Record::Polyline<S>, pen, 5, points), 10, " r  .. rr .. rr .. rr .."));

        pen.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        pen.set_color(Rgb(0x000000FF), true);
        const ZT_Point_Of<S> line[] = {{0, 10}, {22, 10}};
        const ZT_RGB32 green = Rgb(kGreen);
        EXPECT_TRUE(
            RowIs(Drawn(Record::ColorizedPolyline<S>, pen, 2, line, &green, true), 10, " gg bb gg bb gg bb gg  ."));

        // Each run of a line type starts with a dash.
        pen.set_pattern_mode(ZT_Pattern_Mode::Transparent);
        pen.set_line_type_set(LineTypes({10, -5}));
        EXPECT_TRUE(RowIs(Drawn(Record::Polyline<S>, pen, 2, line), 10, " rr .. rr ..... rr ..  ."));
        EXPECT_THAT(HostRoutines(), IsEmpty());

        // A dot of a line type has no length to dash: it stays a dot.
        pen.set_line_type_set(LineTypes({0, -4}));
        EXPECT_TRUE(RowIs(Drawn(Record::Polyline<S>, pen, 2, line), 10, "r...r...r...r...r...r.."));
    });
}

// The dashes were measured in logical units and kept to the window in pixels, so a dashed line in logical coordinates
// drew nothing; and a thin line in a pattern that the host lays out was handed to it in logical units, in which its
// dashes and gaps fell far below a pixel, and showed solid. It is dashed where the view maps it: the picture of the
// line given in pixels, straight or bent, opaque or translucent, in the emulated pattern and in the host's.
TEST_P(PolylineActions, DashesOfALogicalLineAreThoseOfTheLineInPixels) {
    // A hundred logical units to a pixel: logical (100 x + 50, 100 y + 50) is the centre of pixel (x, y).
    constexpr ZT_Int_Rectangle kLogical{0, 6200, 0, 4600};
    constexpr ZT_Int_Rectangle kMapped{0, 62, 0, 46};
    constexpr int32_t kPatterns[] = {ZT_Line_Pattern::Selection, ZT_Line_Pattern::Dashed, ZT_Line_Pattern::Dotted,
                                     ZT_Line_Pattern::DashDot};
    AtEveryLevel([&](Level) {
        for (const int32_t pattern : kPatterns) {
            for (const uint32_t color : {kRed, 0x80FF0000u}) {
                for (const bool bent : {false, true}) {
                    SCOPED_TRACE(
                        std::format("pattern {}, colour {:08X}, {}", pattern, color, bent ? "bent" : "straight"));
                    const auto drawn = [&](bool logical) {
                        const auto place = [logical](int x, int y) {
                            return logical ? ZT_DCI_Point{100 * x + 50, 100 * y + 50, 0} : ZT_DCI_Point{x, y, 0};
                        };
                        const ZT_DCI_Point points[] = {place(4, 10), place(24, 10),
                                                       bent ? place(24, 30) : place(44, 10)};
                        return Render([&](View& view) {
                            view.Get(Options::Enable2DRetainMode)(true);
                            view.Get(Options::SetLogicalBound)(&view.Device(), kLogical, kMapped);
                            ZT_Rendition pen = view.Pen(color);
                            pen.set_transparency(color != kRed);
                            pen.set_line_pattern(pattern);
                            pen.set_integer_coordinates(logical);
                            view.Draw(Record::Polyline<ZT_Space::kDCI>, pen, 3, points);
                        });
                    };
                    const Picture inPixels = drawn(false);
                    EXPECT_FALSE(SamePicture(inPixels, Blank()));
                    EXPECT_TRUE(SamePicture(drawn(true), inPixels));
                }
            }
        }
    });
}

// The host lays a wide line's weight and dashes out in the coordinates that it is handed, so a wide logical line ten
// units a pixel that it drew was a band of 0.3 pixels, inked only where it crossed a pixel centre, and its dashes a
// tenth of their length. It is handed the line in pixels, where the view maps it. The host's dashed pattern is 8 pixels
// on and 4 off from the first point: from the middle of column 10 the dashes run to 18, from 22 to 30, 34 to 42 and 46
// to the end at 50, so the pixels of columns 11 to 17, 23 to 29, 35 to 41 and 47 to 49 are inked and those of 19 to
// 21, 31 to 33 and 43 to 45 are not (a pixel that a dash's end halves may go either way). Three pixels wide about the
// middle of row y, a dash covers rows y - 1 to y + 1, and nothing reaches row y + 3; at Basic, which draws every line
// thin, the host's dashes come back as lines and take row y alone. A line with a colour for each segment, which the
// host draws as strips, is as wide at every level.
TEST_P(PolylineActions, WideLogicalLinesThatTheHostDrawsAreLaidOutInPixels) {
    // Ten logical units to a pixel: logical (10 x + 5, 10 y + 5) is the middle of pixel (x, y).
    constexpr ZT_Int_Rectangle kLogical{0, 630, 0, 470};
    constexpr ZT_Int_Rectangle kMapped{0, 63, 0, 47};
    constexpr auto AtPixel = [](int x, int y) { return ZT_DCI_Point{10 * x + 5, 10 * y + 5, 0}; };
    constexpr std::string_view kDashes = ".......... rrrrrrr ... rrrrrrr ... rrrrrrr ... rrr .....";
    constexpr std::string_view kClear = "..........................................................";
    constexpr std::string_view kSegments = ".......... ggggggggggggggggggg bbbbbbbbbbbbbbbbbbb .....";
    constexpr int kPlainRow = 8;
    constexpr int kOneColourRow = 20;
    constexpr int kSegmentsRow = 32;
    AtEveryLevel([&](Level level) {
        const ZT_RGB32 colors[] = {Rgb(kGreen), Rgb(kBlue), Rgb(kBlue)};
        const Picture picture = Render([&](View& view) {
            view.Get(Options::Enable2DRetainMode)(true);
            view.Get(Options::SetLogicalBound)(&view.Device(), kLogical, kMapped);
            ZT_Rendition pen = view.Pen(kRed);
            pen.set_integer_coordinates(true);
            pen.set_line_weight(3);
            const ZT_DCI_Point segments[] = {AtPixel(10, kSegmentsRow), AtPixel(30, kSegmentsRow),
                                             AtPixel(50, kSegmentsRow)};
            view.Draw(Record::ColorizedPolyline<ZT_Space::kDCI>, pen, 3, segments, colors, false);
            pen.set_line_pattern(ZT_Line_Pattern::Dashed);
            const ZT_DCI_Point plain[] = {AtPixel(10, kPlainRow), AtPixel(50, kPlainRow)};
            view.Draw(Record::Polyline<ZT_Space::kDCI>, pen, 2, plain);
            const ZT_RGB32 red = Rgb(kRed);
            const ZT_DCI_Point oneColour[] = {AtPixel(10, kOneColourRow), AtPixel(50, kOneColourRow)};
            view.Draw(Record::ColorizedPolyline<ZT_Space::kDCI>, pen, 2, oneColour, &red, true);
        });
        for (const int row : {kPlainRow, kOneColourRow}) {
            EXPECT_TRUE(RowIs(picture, row, kDashes));
            for (const int y : {row - 1, row + 1})
                EXPECT_TRUE(RowIs(picture, y, level == Level::Basic ? kClear : kDashes));
            EXPECT_TRUE(RowIs(picture, row - 3, kClear));
            EXPECT_TRUE(RowIs(picture, row + 3, kClear));
        }
        for (const int y : {kSegmentsRow - 1, kSegmentsRow, kSegmentsRow + 1})
            EXPECT_TRUE(RowIs(picture, y, kSegments));
        EXPECT_TRUE(RowIs(picture, kSegmentsRow - 3, kClear));
        EXPECT_TRUE(RowIs(picture, kSegmentsRow + 3, kClear));
    });
}

// A line type is measured in the units of the line's coordinates, logical ones here, and the host lays it out in the
// coordinates that it is handed: a wide logical line handed to it in pixels had dashes ten times their length, and a
// wide shaded one with a line type was handed to it unmapped, a band of 0.3 pixels. Line type {60, -60} at ten logical
// units a pixel along x is 6 pixels on and 6 off from the first point, as the 2D pipeline draws the same line: from the
// middle of column 10 the dashes run to 16, 22 to 28, 34 to 40 and 46 to the end at 50, so columns 11 to 15, 23 to 27,
// 35 to 39 and 47 to 49 are inked and 17 to 21, 29 to 33 and 41 to 45 are not. The host's dashed pattern, 8 pixels on
// and 4 off from the same point, covers each of those dashes whole. So are the lines in a view of twenty units a pixel
// along y, whose line types keep the units of x. At Basic the 2D pipeline draws the line type solid and thin, and the
// host's dashes come back as thin lines.
TEST_P(PolylineActions, LineTypesOfWideLogicalLinesThatTheHostDrawsAreInLogicalUnits) {
    constexpr std::string_view kDashes = ".......... rrrrr ..... rrrrr ..... rrrrr ..... rrr .....";
    constexpr std::string_view kClear = "........................................................";
    constexpr int kPipelineRow = 6;
    constexpr int kPatternedRow = 16;
    constexpr int kOneColourRow = 26;
    constexpr int kShadedRow = 36;
    const struct {
        const char* view;
        int unitsAPixelY;
    } views[] = {{"ten units a pixel", 10}, {"ten units a pixel along x, twenty along y", 20}};
    for (const auto& [name, unitsY] : views) {
        SCOPED_TRACE(name);
        const ZT_Int_Rectangle logical{0, 630, 0, 47 * unitsY};
        const auto atPixel = [unitsY](int x, int y) { return ZT_DCI_Point{10 * x + 5, unitsY * y + unitsY / 2, 0}; };
        AtEveryLevel([&](Level level) {
            const Picture picture = Render([&](View& view) {
                view.Get(Options::Enable2DRetainMode)(true);
                view.Get(Options::SetLogicalBound)(&view.Device(), logical, ZT_Int_Rectangle{0, 63, 0, 47});
                ZT_Rendition pen = view.Pen(kRed);
                pen.set_integer_coordinates(true);
                pen.set_line_weight(3);
                pen.set_line_type_set(LineTypes({60, -60}));
                const auto line = [&](int row) { return std::array{atPixel(10, row), atPixel(50, row)}; };
                view.Draw(Record::Polyline<ZT_Space::kDCI>, pen, 2, line(kPipelineRow).data());
                const ZT_RGB32 red[] = {Rgb(kRed), Rgb(kRed)};
                view.Draw(Record::GouraudPolyline<ZT_Space::kDCI>, pen, 2, line(kShadedRow).data(), red);
                pen.set_line_pattern(ZT_Line_Pattern::Dashed);
                view.Draw(Record::Polyline<ZT_Space::kDCI>, pen, 2, line(kPatternedRow).data());
                view.Draw(Record::ColorizedPolyline<ZT_Space::kDCI>, pen, 2, line(kOneColourRow).data(), red, true);
            });
            const bool basic = level == Level::Basic;
            for (const int row : {kPipelineRow, kPatternedRow, kOneColourRow, kShadedRow}) {
                SCOPED_TRACE(std::format("line on row {}", row));
                // At Basic the 2D pipeline draws the line types solid, the shaded line's too.
                const bool solid = basic && (row == kPipelineRow || row == kShadedRow);
                if (solid) {
                    EXPECT_TRUE(RowIs(picture, row, ".......... rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr ....."));
                    continue;
                }
                EXPECT_TRUE(RowIs(picture, row, kDashes));
                for (const int y : {row - 1, row + 1})
                    EXPECT_TRUE(RowIs(picture, y, basic ? kClear : kDashes));
                EXPECT_TRUE(RowIs(picture, row - 3, kClear));
                EXPECT_TRUE(RowIs(picture, row + 3, kClear));
            }
        });
    }
}

/// The pieces of thin lines that wait to be drawn.
size_t PendingPieces(DrawingDevice& device, Level level) {
    const HQ2D::HQRendererSet& renderers = device.Renderers();
    if (level == Level::Basic)
        return renderers.Find<HQ2D::HQBasicPrimRenderer>()->vertices.Size() / 2;
    const auto* lines = renderers.Find<HQ2D::HQPolylineRenderer>();
    return lines->singleSegments.Size() + lines->opaqueSingleSegments.Size();
}

/// Passes when row `y` is `pattern` repeated, from one of its places.
::testing::AssertionResult RowRepeats(const Picture& picture, int y, std::string_view pattern) {
    std::string row;
    for (size_t shift = 0; shift < pattern.size(); ++shift) {
        row.clear();
        while (int(row.size()) < picture.Width())
            row += pattern;
        if (RowIs(picture, y, std::string_view(row).substr(shift, picture.Width())))
            return ::testing::AssertionSuccess();
    }
    return RowIs(picture, y, std::string_view(row).substr(0, picture.Width()));
}

TEST_P(PolylineActions, AHugeDashedSegmentCostsOneScreenAndKeepsItsPhase) {
    AtEveryLevel([&](Level level) {
        ZT_Rendition pen = Pen(kRed);
        pen.set_line_pattern(ZT_Line_Pattern::Selection);
        const Picture picture = Render([&](View& view) {
            // An even and an odd number of steps before the window, and an end that is nowhere.
            const ZT_Point_D even[] = {{-3'000'002, 10}, {2'999'998, 10}};
            const ZT_Point_D odd[] = {{3'000'005, 20}, {-2'999'995, 20}};
            const ZT_Point_D endless[] = {{0, 30}, {INFINITY, 30}};
            for (const ZT_Point_D* line : {even, odd, endless})
                view.Draw(Record::Polyline<ZT_Space::k2DD>, pen, 2, line);
            // One piece for each dash that touches the 64 pixels, of which each line has 11 or 12.
            EXPECT_THAT(PendingPieces(Device(), level), ::testing::AllOf(::testing::Ge(22u), ::testing::Le(24u)));

            // Starts more steps away than a walk can count: 1e15 is 4 more than a multiple of 6, so its dashes cover
            // [1, 4] and [7, 10], and so on. At 1e19 a double no longer holds the phase, but the dashes are drawn.
            const ZT_Point_D farther[] = {{1e15, 36}, {-10, 36}};
            const ZT_Point_D farthest[] = {{-1e19, 42}, {70, 42}};
            const ZT_Point_D away[] = {{-10, 46}, {1e19, 46}};
            for (const ZT_Point_D* line : {farther, farthest, away})
                view.Draw(Record::Polyline<ZT_Space::k2DD>, pen, 2, line);
            // Ends 10^30 pixels off, where one rounding is some 10^15 pixels, and 10^200 off, where the square of
            // the length overflows: each is dashed across the window too.
            const ZT_Point_D remote[] = {{-1e30, 3}, {1e30, 3}};
            const ZT_Point_D vast[] = {{-1e200, 26}, {1e200, 26}};
            for (const ZT_Point_D* line : {remote, vast})
                view.Draw(Record::Polyline<ZT_Space::k2DD>, pen, 2, line);
        });
        EXPECT_TRUE(RowIs(picture, 10, "r .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .."));
        EXPECT_TRUE(RowIs(picture, 20, ".. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. r"));
        EXPECT_TRUE(RowIs(picture, 30, "........"));
        EXPECT_TRUE(RowIs(picture, 36, ". rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. r"));
        EXPECT_TRUE(RowRepeats(picture, 42, " rr .."));
        EXPECT_TRUE(RowIs(picture, 46, ".. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. rr .. r"));
        EXPECT_TRUE(RowRepeats(picture, 3, " rr .."));
        EXPECT_TRUE(RowRepeats(picture, 26, " rr .."));
    });
}

TEST_P(PolylineActions, TheDashLengthIsThatOfTheFirstUse) {
    ZT_Rendition pen = Pen(kRed);
    pen.set_line_pattern(ZT_Line_Pattern::Selection);
    const ZT_Point points[] = {{0, 10}, {20, 10}};
    for (const float dpiScale : {2.0f, 1.0f}) {
        CurrentView().Device().set_option("Dpi_Scale", dpiScale);
        CurrentView().Establish();
        EXPECT_TRUE(RowIs(Drawn(Record::Polyline<ZT_Space::kDC>, pen, 2, points), 10, "rrrrrr......rrrrrr..."));
    }
}

// A scale whose dash would be shorter than a pixel is taken as 1, as one of 0 or less is: the least positive float
// made dashes so short that one 20-pixel segment took billions of pieces, and the frame never ended.
TEST_P(PolylineActions, ADpiScaleTooSmallForAPixelOfDashDrawsTheDashesOfScaleOne) {
    ZT_Rendition pen = Pen(kRed);
    pen.set_line_pattern(ZT_Line_Pattern::Selection);
    const ZT_Point points[] = {{0, 10}, {20, 10}};
    CurrentView().Device().set_option("Dpi_Scale", std::numeric_limits<float>::denorm_min());
    CurrentView().Establish();
    EXPECT_TRUE(RowIs(Drawn(Record::Polyline<ZT_Space::kDC>, pen, 2, points), 10, "rrr...rrr...rrr...rr."));
}

TEST_P(PolylineActions, LineTypesAreDrawnAboveBasic) {
    AtEveryLevel([&](Level level) {
        const ZT_DCI_Point points[] = {{0, 10}, {14, 10}, {34, 10}};
        const auto row = [&](int count, size_t entries, const char* pattern) {
            ZT_Rendition pen = Pen(kRed);
            pen.set_line_type_set(LineTypes({6, -6}, entries));
            const Picture picture = Drawn(Record::Polyline<ZT_Space::kDCI>, pen, count, points);
            EXPECT_THAT(HostRoutines(), IsEmpty());
            return RowIs(picture, 10, level == Level::Basic ? "rrrrrrrrrrrrrrr" : pattern);
        };
        EXPECT_TRUE(row(3, 1, "  rrr   ...     r   ...   rrr   .."));
        EXPECT_TRUE(row(3, 2, "  rrr   ...     rrr   ...   rrr   "));
        EXPECT_TRUE(row(2, 1, "  rrr   ...     ."));
    });
}

TEST_P(PolylineActions, EachPathTakesItsOwnNumberOfDepthSteps) {
    const ZT_Point points[] = {{0, 10}, {20, 10}};
    Render([&](View& view) {
        const auto steps = [&](int pattern, const ZT_Line_Type_Set& types, int count) {
            ZT_Rendition pen = Pen(kRed);
            pen.set_line_pattern(pattern);
            pen.set_line_type_set(types);
            const float before = Device().StepDrawOrder(pen);
            view.Draw(Record::Polyline<ZT_Space::kDC>, pen, count, points);
            return std::lround((before - Device().StepDrawOrder(pen)) / DrawOrder::kStep) - 1;
        };
        EXPECT_EQ(steps(-1, {}, 2), 1);
        EXPECT_EQ(steps(18, {}, 2), 2);
        EXPECT_EQ(steps(18, {}, 0), 2);
        EXPECT_EQ(steps(18, LineTypes({4, -4}), 2), 1 + 3);
        EXPECT_EQ(steps(1, {}, 1), 0) << "declined, and too short for the host to send anything back";
    });
}

// Colour lists of alpha 128 under an opaque pen that the device leaves to the host's routines (a colour for each
// segment, and, but at Basic, a shaded line with a line type), thin and wide: laid in pieces of one colour, they must
// still blend by their colours' own alpha, at every level. Over the red band no pixel may be more than half blue:
// 128/255 of blue over red is (127, 0, 128), and a smoothed edge covers less. Their pieces were drawn opaque, pure
// blue.
TEST_P(PolylineActions, ColourListsThatTheHostLaysBlendByTheirOwnAlpha) {
    const ZT_Point band[] = {{0, 14, 0}, {64, 14, 0}, {0, 34, 0}, {64, 34, 0}};
    const ZT_Point line[] = {{4, 24, 0}, {32, 24, 0}, {60, 24, 0}};
    const ZT_RGB32 halfBlue[] = {ZT_RGB32::from_argb(0x800000FF), ZT_RGB32::from_argb(0x800000FF),
                                 ZT_RGB32::from_argb(0x800000FF)};
    AtEveryLevel([&](Level level) {
        for (const int weight : {1, 3}) {
            for (const bool shaded : {false, true}) {
                // Basic draws a shaded line with a line type itself.
                if (shaded && level == Level::Basic)
                    continue;
                const std::string label =
                    std::format("weight {}, {}", weight, shaded ? "shaded with a line type" : "a colour a segment");
                SCOPED_TRACE(label);
                const auto entered = static_cast<std::ptrdiff_t>(HostRoutines().size());
                const Picture picture = Render([&](View& view) {
                    view.Draw(Record::Polytriangle<ZT_Space::kDC>, Pen(kRed), 4, band);
                    ZT_Rendition pen = Pen(0xFF000000);
                    pen.set_line_weight(weight);
                    if (shaded) {
                        pen.set_line_type_set(LineTypes({200, 4}));
                        view.Draw(Record::GouraudPolyline<ZT_Space::kDC>, pen, 3, line, halfBlue);
                    } else {
                        view.Draw(Record::ColorizedPolyline<ZT_Space::kDC>, pen, 3, line, halfBlue, false);
                    }
                });
                const std::string routine =
                    shaded ? "ZD_Standard_Draw_DC_Gouraud_Polyline" : "ZD_Standard_Draw_DC_Colorized_Polyline";
                EXPECT_EQ(std::count(HostRoutines().begin() + entered, HostRoutines().end(), routine), 1);
                // Blue over red by some coverage: red and blue sum to 255, and green stays 0.
                int blended = 0;
                int wrong = 0;
                for (const int x : {18, 46}) {
                    for (int y = 20; y <= 28; ++y) {
                        const uint32_t pixel = picture.At(x, picture.Height() - 1 - y);
                        if ((pixel & 0xFFFFFF) == (kRed & 0xFFFFFF))
                            continue;
                        const int blue = Host::Blue(pixel);
                        const bool over =
                            blue <= 131 && Host::Green(pixel) <= 3 && std::abs(Host::Red(pixel) + blue - 255) <= 4;
                        blended += over && blue >= 100 ? 1 : 0;
                        if (!over && wrong++ < 4)
                            ADD_FAILURE() << x << ", " << y << ": " << std::hex << pixel;
                    }
                }
                EXPECT_EQ(wrong, 0);
                // Each column crosses the line: wide, each of its rows is the whole blend.
                EXPECT_GE(blended, 2 * weight);
                if (wrong != 0)
                    KeepPicture(picture.Enlarged(4), label);
            }
        }
    });
}

// A shaded or one-colour line whose points are all one point, given two, three or five times, is one dot in the first
// colour, at every level and in every space, in long-term data as outside it, thin or of weight 3. A shaded line's
// colours are its points' own and keep their alpha under any pen, as a shaded line one pixel long does; a one-colour
// line's colour counts only under a pen with transparency on. Half-alpha blue over red is 128/255 of blue: (127, 0,
// 128); the opaque one-colour dot is blue. Nothing else is inked. The shaded dot of two points was opaque under an
// opaque pen; at Basic the shaded line of three or more points was lost, and at the other levels a line of three or
// more points took the point's pixel once for each segment and inked the pixels beside it.
TEST_P(PolylineActions, EqualPointsAreOneDotInTheFirstColour) {
    const ZT_Point band[] = {{0, 14, 0}, {64, 14, 0}, {0, 34, 0}, {64, 34, 0}};
    const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0x800000FF), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen)};
    AtEveryLevelAndSpace([&]<ZT_Space S>(Level) {
        const ZT_Point_Of<S> same[] = {{20, 24}, {20, 24}, {20, 24}, {20, 24}, {20, 24}};
        for (const int count : {2, 3, 5}) {
            for (const bool longTerm : {false, true}) {
                for (const bool transparent : {false, true}) {
                    for (const auto& [shaded, weight] : {std::pair{false, 0}, {false, 3}, {true, 0}}) {
                        SCOPED_TRACE(std::format("{} points, {}, transparency {}, {} of weight {}", count,
                                                 longTerm ? "long-term" : "immediate", transparent ? "on" : "off",
                                                 shaded ? "shaded" : "one colour", weight));
                        const auto draw = [&](View& view) {
                            view.Draw(Record::Polytriangle<ZT_Space::kDC>, Pen(kRed), 4, band);
                            ZT_Rendition pen = Pen(kGreen);
                            pen.set_transparency(transparent);
                            pen.set_line_weight(weight);
                            if (shaded)
                                view.Draw(Record::GouraudPolyline<S>, pen, count, same, colors);
                            else
                                view.Draw(Record::ColorizedPolyline<S>, pen, count, same, colors, true);
                        };
                        const Picture picture = longTerm ? RenderLongTerm(draw) : Render(draw);
                        const uint32_t due = shaded || transparent ? 0xFF7F0080 : kBlue;
                        EXPECT_LE(Host::ColorDistance(picture.AtDevice(20, 24), due), 6)
                            << std::hex << picture.AtDevice(20, 24);
                        int inked = 0;
                        for (int y = 16; y <= 32; ++y) {
                            for (int x = 12; x <= 28; ++x)
                                inked += picture.AtDevice(x, y) != kRed ? 1 : 0;
                        }
                        EXPECT_EQ(inked, 1);
                    }
                }
            }
        }
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
