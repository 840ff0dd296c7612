// Wide lines and arcs in the host's logical integer coordinates that the 3D device hands to the host's own routines:
// their weight is a count of pixels whatever the coordinates, so a line ten logical units a pixel is as wide as the
// same line drawn in pixels.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <format>
#include <numbers>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// Ten logical units to a pixel: logical (10 x + 5, 10 y + 5) is the centre of device pixel (x, y).
constexpr ZT_Int_Rectangle kFineLogicalWindow{0, 630, 0, 470};

constexpr int kWeight = 3;

class LogicalHostWeights3D : public Actions3DTest {
protected:
    /// Draws `draw` (view, pen) with a red logical pen of weight 3 at Basic, Medium and Advanced, outside Quib mode
    /// and draw order, where the host's pieces of what it is handed go to the engine path, and in them, where they go
    /// to the 2D pipeline; hands each picture and its level to `check`.
    template <class Draw, class Check>
    void DrawAtEachLevel(const std::string& label, const Draw& draw, const Check& check) {
        for (const bool quibMode : {false, true}) {
            SCOPED_TRACE(quibMode ? "in Quib mode with draw order" : "outside Quib mode and draw order");
            drawOrder = quibMode;
            for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
                SCOPED_TRACE(NameOf(level));
                View3D& view = OpenAt(level, quibMode);
                // The driver keeps the logical window only while the retained mode is on.
                view.Get(Options::Enable2DRetainMode)(true);
                const ZT_Rendition pen = LogicalPen(view, kRed, kWeight);
                const Picture picture =
                    DrawnInLogicalWindow(view, kFineLogicalWindow, kMappedWindow, [&] { draw(view, pen); });
                if (level == Level::Medium && !quibMode)
                    KeepPicture(picture, label);
                check(picture, level);
                Close(view);
            }
        }
    }

    /// Draws `draw` (view, pen, unitsY) with a red logical pen of weight 3 and line type {60, -60} in views of ten
    /// logical units a pixel along x and ten or twenty along y, at Advanced and Fallback, the levels at which the 3D
    /// device takes line types, outside Quib mode and in it with draw order; hands each picture, the units along y,
    /// the level and whether Quib mode is on to `check`.
    template <class Draw, class Check>
    void DrawLineTypesInEachView(const Draw& draw, const Check& check) {
        for (const int unitsY : {10, 20}) {
            const ZT_Int_Rectangle logical{0, 630, 0, 47 * unitsY};
            for (const bool quibMode : {false, true}) {
                drawOrder = quibMode;
                for (const Level level : {Level::Advanced, Level::Fallback}) {
                    SCOPED_TRACE(std::format("{} units a pixel along y, {}, {}", unitsY, NameOf(level),
                                             quibMode ? "in Quib mode with draw order" : "outside"));
                    View3D& view = OpenAt(level, quibMode);
                    view.Get(Options::Enable2DRetainMode)(true);
                    ZT_Rendition pen = LogicalPen(view, kRed, kWeight);
                    pen.set_line_type_set(
                        ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(std::vector<double>{60, -60}))}));
                    const Picture picture =
                        DrawnInLogicalWindow(view, logical, kMappedWindow, [&] { draw(view, pen, unitsY); });
                    check(picture, unitsY, level, quibMode);
                    Close(view);
                }
            }
        }
    }

    /// Draws a clipped ring of radius 10 pixels about logical (10 x + intoThePixel, 10 y + intoThePixel) with a red
    /// logical pen of `weight`, and expects the host to have drawn it with its inked pixels' middle on pixel (x, y).
    void ExpectClippedRingAbout(Level level, bool quibMode, int weight, int x, int y, int intoThePixel) {
        View3D& view = OpenAt(level, quibMode);
        view.Get(Options::Enable2DRetainMode)(true);
        ZT_Rendition pen = LogicalPen(view, kRed, weight);
        pen.set_complex_clip(ZT_Contour_Set({{{-10, -10}, {80, -10}, {80, 60}, {-10, 60}}}));
        const Picture picture = DrawnInLogicalWindow(view, kFineLogicalWindow, kMappedWindow, [&] {
            view->draw(ZT_Actions::EllipticalArcDCI, pen, ZT_DCI_Point{10 * x + intoThePixel, 10 * y + intoThePixel, 0},
                       ZT_DCI_Point{100, 100, 0}, 0.0, 2 * std::numbers::pi, 0.0, nullptr);
        });
        EXPECT_THAT(Routines(), ::testing::Contains("ZD_Draw_2D_Elliptical_Arc"));
        const std::optional<ZT_Point_D> middle = InkMiddle(picture, kRed);
        ASSERT_TRUE(middle) << KeepPicture(picture, "ring");
        EXPECT_EQ(middle->x, x) << KeepPicture(picture, "ring");
        EXPECT_EQ(middle->y, y) << KeepPicture(picture, "ring");
        Close(view);
    }
};
INSTANTIATE_ON_EVERY_SETUP(LogicalHostWeights3D);

constexpr ZT_DCI_Point AtPixel(int x, int y) {
    return {10 * x + 5, 10 * y + 5, 0};
}

// The host took a logical line's weight in logical units: a band of 0.3 pixels, inked only where it crossed a pixel
// centre. A line from the centre of column 10 to that of column 50 on row 20, three pixels wide, fills rows 19 to 21
// between its ends, and nothing two rows or more away.
TEST_P(LogicalHostWeights3D, WideLinesAreTheirWeightInPixels) {
    constexpr int kRow = 20;
    constexpr int kFirst = 10;
    constexpr int kLast = 50;
    DrawAtEachLevel(
        "logical wide host line",
        [](View3D& view, const ZT_Rendition& pen) {
            const ZT_DCI_Point ends[] = {AtPixel(kFirst, kRow), AtPixel(kLast, kRow)};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, ends);
        },
        [](const Picture& picture, Level) {
            ExpectMappedPixels(picture, [](int x, int y) -> std::optional<uint32_t> {
                if (std::abs(y - kRow) <= 1 && x > kFirst && x < kLast)
                    return kRed;
                if (std::abs(y - kRow) >= 3 || x < kFirst - 3 || x > kLast + 3)
                    return kWindowColor;
                return std::nullopt;
            });
        });
}

// The host lays a patterned line's dashes out in the coordinates that it is handed, so a wide logical line ten units a
// pixel got dashes a tenth of their length, or none but a faint edge; and a wide logical line of one colour in Quib
// mode at Basic drew nothing. The host's dashed pattern is 8 pixels on and 4 off from the first point: from the centre
// of column 10 the dashes cover the pixel centres of columns 10 to 17, 22 to 29 and 34 to 41, the gaps 18 to 21, 30
// to 33 and 42 to 45. Each dash is checked a pixel in from its ends and each gap in its middle, clear of the smooth
// edge that the 2D pipeline gives the host's pieces, on three lines: a plain one and a coloured one of that pattern,
// and a solid coloured one; and a line with a colour at each point is three pixels wide where the host draws it,
// outside Quib mode.
TEST_P(LogicalHostWeights3D, PatternedAndColouredWideLinesAreLaidOutInPixels) {
    constexpr int kFirst = 10;
    constexpr int kLast = 50;
    constexpr int kPlainRow = 12;
    constexpr int kColouredRow = 24;
    constexpr int kSolidRow = 36;
    constexpr int kShadedRow = 44;
    const auto inDash = [](int x) { return (x >= 11 && x <= 16) || (x >= 23 && x <= 28) || (x >= 35 && x <= 40); };
    const auto inGap = [](int x) { return x == 20 || x == 32 || x == 44; };
    DrawAtEachLevel(
        "logical wide patterned host lines",
        [](View3D& view, const ZT_Rendition& pen) {
            ZT_Rendition dashed = pen;
            dashed.set_line_pattern(ZT_Line_Pattern::Dashed);
            const ZT_RGB32 red = Rgb(kRed);
            const ZT_DCI_Point plain[] = {AtPixel(kFirst, kPlainRow), AtPixel(kLast, kPlainRow)};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, dashed, 2, plain);
            const ZT_DCI_Point coloured[] = {AtPixel(kFirst, kColouredRow), AtPixel(kLast, kColouredRow)};
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDCI>, dashed, 2, coloured, &red, true);
            const ZT_DCI_Point solid[] = {AtPixel(kFirst, kSolidRow), AtPixel(kLast, kSolidRow)};
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDCI>, pen, 2, solid, &red, true);
            const ZT_DCI_Point shaded[] = {AtPixel(kFirst, kShadedRow), AtPixel(kLast, kShadedRow)};
            const ZT_RGB32 ends[] = {red, red};
            view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDCI>, pen, 2, shaded, ends);
        },
        [&](const Picture& picture, Level) {
            // In Quib mode a line with a colour at each point is the 2D pipeline's, one pixel wide by its rules.
            const bool hostShades = !drawOrder;
            ExpectMappedPixels(picture, [&](int x, int y) -> std::optional<uint32_t> {
                if (y == kPlainRow || y == kColouredRow) {
                    if (inDash(x))
                        return kRed;
                    if (inGap(x))
                        return kWindowColor;
                }
                if (std::abs(y - kSolidRow) <= 1 && x > kFirst && x < kLast)
                    return kRed;
                if (hostShades && std::abs(y - kShadedRow) <= 1 && x > kFirst && x < kLast)
                    return kRed;
                return std::nullopt;
            });
        });
}

// At Fallback the engine path hands a dashed wide logical line to the host, whose solid pieces come back through the
// dispatchers; in Quib mode with draw order those give them to the 2D pipeline, which draws a point in pixels half a
// pixel further on each way than the engine path does: pieces placed for the engine path lie half a pixel up and to the
// right, a line three pixels wide covering two rows whole and two in part. A line from the centre of column 10 to that
// of column 50 on row r, of the host's dashed pattern (8 pixels on and 4 off from the first point), has its first three
// dashes from the centres of columns 10, 22 and 34 to those of 18, 30 and 42: each is symmetric about the middle of its
// pixel 14, 26 or 38, and the line about the middle of row r. So each dash covers rows r - 1 to r + 1 a pixel in from
// its ends, its gap is empty in its middle, rows r - 2 and r + 2 are alike, and so are the columns on either side of a
// dash's middle; the same with a colour for the line, and outside Quib mode, where the engine path draws the pieces.
TEST_P(LogicalHostWeights3D, DashedWideLinesAtFallbackLieAboutTheirPixels) {
    constexpr int kRows[] = {12, 32};
    constexpr int kMiddles[] = {14, 26, 38};
    for (const bool quibMode : {false, true}) {
        SCOPED_TRACE(quibMode ? "in Quib mode with draw order" : "outside Quib mode and draw order");
        drawOrder = quibMode;
        View3D& view = OpenAt(Level::Fallback, quibMode);
        view.Get(Options::Enable2DRetainMode)(true);
        ZT_Rendition dashed = LogicalPen(view, kRed, kWeight);
        dashed.set_line_pattern(ZT_Line_Pattern::Dashed);
        const Picture picture = DrawnInLogicalWindow(view, kFineLogicalWindow, kMappedWindow, [&] {
            const ZT_RGB32 red = Rgb(kRed);
            const ZT_DCI_Point plain[] = {AtPixel(10, kRows[0]), AtPixel(50, kRows[0])};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, dashed, 2, plain);
            const ZT_DCI_Point coloured[] = {AtPixel(10, kRows[1]), AtPixel(50, kRows[1])};
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDCI>, dashed, 2, coloured, &red, true);
        });
        EXPECT_THAT(Routines(), ::testing::Contains("ZD_Standard_Draw_2D_Colorized_Polyline"));
        for (const int row : kRows) {
            SCOPED_TRACE(std::format("row {}", row));
            for (const int middle : kMiddles) {
                for (int y = row - 1; y <= row + 1; ++y) {
                    for (int x = middle - 3; x <= middle + 3; ++x)
                        EXPECT_EQ(picture.AtDevice(x, y), kRed) << "(" << x << ", " << y << ")";
                    EXPECT_EQ(picture.AtDevice(middle + 6, y), kWindowColor) << "(" << middle + 6 << ", " << y << ")";
                }
                for (int x = middle - 6; x <= middle + 6; ++x)
                    EXPECT_EQ(picture.AtDevice(x, row - 2), picture.AtDevice(x, row + 2)) << "column " << x;
                // Outside Quib mode the engine path's aliased pieces end on pixel centres, four columns from a dash's
                // middle, which the fill rules give to one side alone: there those columns are left out.
                for (int offset = 1; offset <= 6; ++offset) {
                    if (!quibMode && offset == 4)
                        continue;
                    for (int y = row - 2; y <= row + 2; ++y)
                        EXPECT_EQ(picture.AtDevice(middle - offset, y), picture.AtDevice(middle + offset, y))
                            << "(" << middle << " -+ " << offset << ", " << y << ")";
                }
            }
        }
        if (HasFailure())
            KeepPicture(picture, quibMode ? "dashed at Fallback quib" : "dashed at Fallback outside");
        Close(view);
    }
}

// A line type is measured in the units of the line's coordinates, and the host lays it out in the coordinates that it
// is handed: a wide logical line handed to it in pixels had dashes ten times their length, and in Quib mode a wide
// shaded one with a line type was handed to it unmapped, a band of 0.3 pixels. Line type {60, -60} at ten logical
// units a pixel along x is 6 pixels on and 6 off from the first point: from the centre of column 10 the dashes cover
// the pixel centres of columns 10 to 15, 22 to 27, 34 to 39 and 46 to the end at 50, the gaps those of 16 to 21, 28 to
// 33 and 40 to 45; the host's dashed pattern, 8 pixels on and 4 off from the same point, covers each of those dashes
// whole. Each dash is checked a pixel in from its ends and each gap two pixels in, clear of the smooth edge that the
// 2D pipeline gives the host's pieces, on the three rows of a line three pixels wide, with nothing three rows off, on
// four lines: one with the line type alone (the 2D pipeline's in Quib mode at Advanced, the host's outside Quib mode),
// a plain and a coloured one of the dashed pattern, and a shaded one. So are they in a view of twenty
// units a pixel along y, whose line types keep the units of x. The 3D device takes line types at Advanced and
// Fallback alone.
TEST_P(LogicalHostWeights3D, LineTypesOfWideLinesAreInLogicalUnits) {
    constexpr int kFirst = 10;
    constexpr int kLast = 50;
    constexpr int kRows[] = {6, 16, 26, 36};
    const auto inDash = [](int x) {
        return (x >= 11 && x <= 14) || (x >= 23 && x <= 26) || (x >= 35 && x <= 38) || (x >= 47 && x <= 48);
    };
    const auto inGap = [](int x) { return (x >= 18 && x <= 20) || (x >= 30 && x <= 32) || (x >= 42 && x <= 44); };
    const auto line = [](int unitsY, int row) {
        return std::array{ZT_DCI_Point{10 * kFirst + 5, unitsY * row + unitsY / 2, 0},
                          ZT_DCI_Point{10 * kLast + 5, unitsY * row + unitsY / 2, 0}};
    };
    DrawLineTypesInEachView(
        [&](View3D& view, const ZT_Rendition& pen, int unitsY) {
            const ZT_RGB32 red[] = {Rgb(kRed), Rgb(kRed)};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, line(unitsY, kRows[0]).data());
            view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDCI>, pen, 2, line(unitsY, kRows[3]).data(), red);
            ZT_Rendition dashed = pen;
            dashed.set_line_pattern(ZT_Line_Pattern::Dashed);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, dashed, 2, line(unitsY, kRows[1]).data());
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDCI>, dashed, 2, line(unitsY, kRows[2]).data(), red,
                       true);
        },
        [&](const Picture& picture, int unitsY, Level level, bool quibMode) {
            // In Quib mode at Fallback the engine path takes the shaded line, whatever its line type.
            const bool engineShades = quibMode && level == Level::Fallback;
            ExpectMappedPixels(picture, [&](int x, int y) -> std::optional<uint32_t> {
                for (const int row : kRows) {
                    if (engineShades && row == kRows[3])
                        continue;
                    if (std::abs(y - row) <= 1 && inDash(x))
                        return kRed;
                    if (std::abs(y - row) <= 1 && inGap(x))
                        return kWindowColor;
                    if (std::abs(y - row) == 3 && x >= kFirst - 2 && x <= kLast + 2)
                        return kWindowColor;
                }
                return std::nullopt;
            });
            if (HasFailure())
                KeepPicture(picture, std::format("logical wide line types {} {} {}", unitsY, NameOf(level),
                                                 quibMode ? "quib" : "outside"));
        });
}

TEST_P(LogicalHostWeights3D, LineTypesOfWideArcsAreInLogicalUnits) {
    constexpr double kRadius = 10;
    DrawLineTypesInEachView(
        [](View3D& view, const ZT_Rendition& pen, int unitsY) {
            view->draw(ZT_Actions::EllipticalArcDCI, pen, ZT_DCI_Point{325, unitsY * 24 + unitsY / 2, 0},
                       ZT_DCI_Point{100, 10 * unitsY, 0}, 0.0, 2 * std::numbers::pi, 0.0, nullptr);
        },
        [&](const Picture& picture, int, Level, bool) {
            for (int along = 3; along < 60; along += 6) {
                const double angle = along / kRadius;
                const int x = static_cast<int>(std::floor(32.5 + kRadius * std::cos(angle)));
                const int y = static_cast<int>(std::floor(24.5 + kRadius * std::sin(angle)));
                const bool dash = along % 12 == 3;
                EXPECT_LT(Host::ColorDistance(picture.AtDevice(x, y), dash ? kRed : kWindowColor), 64)
                    << along << " pixels along, at (" << x << ", " << y
                    << "): " << KeepPicture(picture, "logical wide arc line types");
            }
        });
}

/// Basic and Medium hand a wide logical arc to the host where the view maps it, with its line types in pixels along x,
/// as the other levels do. The host's pieces of it come back to polyline actions that refuse line types below
/// Advanced: nothing is drawn, and the host learns of it from "GetInvalidGeometry". So what is checked of the dashes
/// is what the host is handed: at ten units a pixel along x, a set of scale 2 comes to it with scale 0.2, in a view
/// with twenty units a pixel along y as well, in and out of Quib mode.
TEST_P(LogicalHostWeights3D, BasicAndMediumHandTheHostAWideLogicalArcsLineTypesInPixels) {
    for (const int unitsY : {10, 20}) {
        const ZT_Int_Rectangle logical{0, 630, 0, 47 * unitsY};
        for (const bool quibMode : {false, true})
            for (const Level level : {Level::Basic, Level::Medium}) {
                SCOPED_TRACE(std::format("{} units a pixel along y, {}, {}", unitsY, NameOf(level),
                                         quibMode ? "in Quib mode with draw order" : "outside"));
                drawOrder = quibMode;
                View3D& view = OpenAt(level, quibMode);
                view.Get(Options::Enable2DRetainMode)(true);
                ZT_Rendition pen = LogicalPen(view, kRed, kWeight);
                pen.set_line_type_set(
                    ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(std::vector<double>{60, -60}))}, 2));
                std::vector<double> scales;
                const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition& handed) {
                    if (routine == "ZD_Standard_Draw_2D_Elliptical_Arc")
                        scales.push_back(handed.line_type_set() ? handed.line_type_set()->scale : 0);
                });
                const Picture picture = DrawnInLogicalWindow(view, logical, kMappedWindow, [&] {
                    view->draw(ZT_Actions::EllipticalArcDCI, pen, ZT_DCI_Point{325, unitsY * 24 + unitsY / 2, 0},
                               ZT_DCI_Point{100, 10 * unitsY, 0}, 0.0, 2 * std::numbers::pi, 0.0, nullptr);
                });
                EXPECT_THAT(scales, ::testing::ElementsAre(::testing::DoubleEq(0.2)));
                EXPECT_EQ(InkedPixels(picture), 0) << KeepPicture(picture, "refused logical wide arc line types");
                EXPECT_TRUE(view.Get(Options::GetInvalidGeometry)(&view.Device()));
                Close(view);
            }
    }
}

// A circle of radius 10 pixels about the centre of a pixel, three pixels wide, covers the pixel centres from 8.5 to
// 11.5 pixels out, and its pixels lie evenly about that pixel. Where the host draws it as it is handed, it lands where
// the view maps it; at Advanced the host's arcs are first fitted to the centres of the pixels that draw their pieces,
// which keeps a ring about a pixel's centre where it is. So every centre within three quarters of a pixel of the
// radius is inside the band, none two and a half pixels or more from it is (but for the faint edge of a ring drawn
// smooth), and the pixels nearer red than the window average out within a quarter of a pixel of the centre pixel. The
// two centres differ in the parity of both of their coordinates, which a fit that takes halves to the even pixel
// would round apart.
TEST_P(LogicalHostWeights3D, WideCirclesAreRingsOfTheirWeightInPixelsAboutTheMappedCentre) {
    constexpr double kRadius = 10;
    constexpr int kFaintEdge = 16;
    for (const auto& [centerX, centerY] : {std::pair{32, 24}, std::pair{33, 25}}) {
        SCOPED_TRACE(std::format("about pixel ({}, {})", centerX, centerY));
        DrawAtEachLevel(
            std::format("logical wide host circle about {} {}", centerX, centerY),
            [&](View3D& view, const ZT_Rendition& pen) {
                const ZT_DCI_Point radii{10 * static_cast<int>(kRadius), 10 * static_cast<int>(kRadius), 0};
                view->draw(ZT_Actions::EllipticalArcDCI, pen, AtPixel(centerX, centerY), radii, 0.0,
                           2 * std::numbers::pi, 0.0, nullptr);
            },
            [&](const Picture& picture, Level) {
                int middle = 0;
                int inked = 0;
                double sumX = 0;
                double sumY = 0;
                for (int y = 0; y <= kMappedWindow.top; ++y) {
                    for (int x = 0; x <= kMappedWindow.right; ++x) {
                        const double off = std::abs(std::hypot(x - centerX, y - centerY) - kRadius);
                        if (off <= 0.75) {
                            EXPECT_EQ(picture.AtDevice(x, y), kRed) << "(" << x << ", " << y << ")";
                            ++middle;
                        } else if (off >= 2.5) {
                            EXPECT_LE(Host::ColorDistance(picture.AtDevice(x, y), kWindowColor), kFaintEdge)
                                << "(" << x << ", " << y << ")";
                        }
                        const uint32_t color = picture.AtDevice(x, y);
                        if (Host::ColorDistance(color, kRed) < Host::ColorDistance(color, kWindowColor)) {
                            ++inked;
                            sumX += x;
                            sumY += y;
                        }
                    }
                }
                EXPECT_GT(middle, 60) << "the ring's middle goes all the way round";
                ASSERT_GT(inked, 0);
                constexpr double kSpread = 0.25;
                EXPECT_NEAR(sumX / inked, centerX, kSpread);
                EXPECT_NEAR(sumY / inked, centerY, kSpread);
            });
    }
}

// In Quib mode the 2D pipeline draws the host's pieces of an arc under a clip region at Advanced and Fallback. The
// host's arcs are fitted to whole pixels, whose halves go to the even pixel: a ring of a whole radius about a pixel's
// corner lies about the pixel above and to the right of it, as a dot there does, whatever the parity of the corner;
// about a pixel's centre it lies about that pixel.
TEST_P(LogicalHostWeights3D, ClippedArcsInQuibModeLieAboutTheMappedPixelOfTheirCentre) {
    drawOrder = true;
    for (const Level level : {Level::Advanced, Level::Fallback})
        for (const int weight : {1, kWeight})
            for (const int intoThePixel : {0, 5})
                for (const auto& [x, y] : {std::pair{32, 24}, std::pair{33, 25}}) {
                    SCOPED_TRACE(std::format("{}, weight {}, about ({}, {}) + {} tenths", NameOf(level), weight, x, y,
                                             intoThePixel));
                    ExpectClippedRingAbout(level, /*quibMode=*/true, weight, x, y, intoThePixel);
                }
}

// A marker's radius is a count of pixels whatever the coordinates, as a line's weight is: the host took a logical
// marker's radius in logical units, a tenth of a pixel each here, and drew a plus of radius 5 as a dot or two. Told
// where its logical points land, it draws the plus about the centre of pixel (30, 20) with arms reaching five pixels
// each way, to columns 25 and 35 of row 20 and rows 15 and 25 of column 30, on every path: on the engine path and in
// the 2D pipeline at Basic in red, in the smooth lines of the 2D pipeline above Basic as a band about them. Where an
// API leaves out a thin line's last pixel, an arm may end a pixel short.
TEST_P(LogicalHostWeights3D, MarkersWithASymbolAreTheirRadiusInPixels) {
    const auto onArms = [](int x, int y, int reach, int halfWidth) {
        return (std::abs(y - 20) <= halfWidth && std::abs(x - 30) <= reach) ||
               (std::abs(x - 30) <= halfWidth && std::abs(y - 20) <= reach);
    };
    for (const bool quibMode : {false, true}) {
        drawOrder = quibMode;
        for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), quibMode ? "in Quib mode with draw order" : "outside"));
            View3D& view = OpenAt(level, quibMode);
            view.Get(Options::Enable2DRetainMode)(true);
            ZT_Rendition pen = LogicalPen(view, kRed);
            pen.set_marker_symbol(ZT_Marker_Symbol::Plus);
            pen.set_marker_radius(5);
            view.Device().current_renderer_options().set_logical_mapping({kFineLogicalWindow, kMappedWindow});
            const ZT_DCI_Point center = AtPixel(30, 20);
            const Picture picture = DrawnInLogicalWindow(view, kFineLogicalWindow, kMappedWindow, [&] {
                view->draw(ZT_Actions::Polymarker2DI, pen, 1, &center);
            });
            EXPECT_THAT(Routines(), ::testing::Contains("ZD_Standard_Draw_2DI_Polymarker"));
            const bool smooth = quibMode && level != Level::Basic;
            int inkedOnArms = 0;
            ExpectMappedPixels(picture, [&](int x, int y) -> std::optional<uint32_t> {
                if (onArms(x, y, 4, 0)) {
                    inkedOnArms += picture.AtDevice(x, y) != kWindowColor ? 1 : 0;
                    return smooth ? std::nullopt : std::optional(kRed);
                }
                if (onArms(x, y, 5, smooth ? 1 : 0))
                    return std::nullopt;
                return kWindowColor;
            });
            EXPECT_EQ(inkedOnArms, 17) << KeepPicture(picture, "marker");
            Close(view);
        }
    }
}

// Outside Quib mode the engine path draws the host's pieces of an arc at Advanced, and under a clip region at Fallback.
// Its writers put whole coordinates on pixel corners, so the arc is fitted to the centres of the pixels that they
// draw: a ring of a whole radius about a pixel's centre lies about that pixel whatever the parity of the pixel, with
// draw order and without, and one about a pixel's corner lies about the pixel above and to the right of it, as in the
// 2D pipeline. Fitted to whole numbers, the ring about a centre went half a pixel towards the even neighbours.
TEST_P(LogicalHostWeights3D, ArcsOnTheEnginePathLieAboutTheMappedPixelOfTheirCentre) {
    for (const bool ordered : {false, true})
        for (const Level level : {Level::Advanced, Level::Fallback})
            for (const int weight : {1, kWeight})
                for (const int intoThePixel : {0, 5})
                    for (const auto& [x, y] : {std::pair{32, 24}, std::pair{33, 25}}) {
                        SCOPED_TRACE(std::format("{}, draw order {}, weight {}, about ({}, {}) + {} tenths",
                                                 NameOf(level), ordered ? "on" : "off", weight, x, y, intoThePixel));
                        drawOrder = ordered;
                        ExpectClippedRingAbout(level, /*quibMode=*/false, weight, x, y, intoThePixel);
                    }
}

// A wide logical ring whose pieces the engine path draws leaves none of its band out: every pixel centre whose distance
// from the ring's centre lies inside the band is inked. Basic and Medium hand such a ring to the host as the view maps
// it; Advanced and Fallback do under a clip region, fitted to the pixel centres that draw it, which takes a centre on a
// pixel's corner to the pixel above and to the right. The host flattens a ring into chords that stay within a tenth of
// a pixel inside it, so the band is checked a sixth of a pixel in from each side. The host lays the band out as the
// union of its segments and joins, which abut along the joins' sides: the union cut the two sides of such a line into
// trapezoids at different heights, whose corners rounded apart, and the rasteriser left a pixel centre on the line
// to neither. The rings about centres between pixels (in tenths of a pixel beyond pixel (32, 24)) each had such a
// hole at backing scale 1 or 2 or both; in the last two of them a join's side and the segment's beside it end a
// float's step apart. The others lie about a pixel's centre and about its corner.
TEST_P(LogicalHostWeights3D, WideRingsOnTheEnginePathLeaveNoPixelOfTheirBandOut) {
    constexpr double kInside = 1.0 / 6;
    struct Ring {
        int radius;
        int weight;
        int tenthsX;
        int tenthsY;
    };
    constexpr Ring kRings[] = {{8, 3, 3, 9},  {8, 3, 9, 3},  {20, 3, 5, 6}, {13, 4, 7, 0}, {17, 5, 2, 6},
                               {16, 2, 3, 6}, {20, 4, 4, 3}, {12, 5, 0, 9}, {20, 5, 9, 0}, {14, 5, 4, 0},
                               {20, 3, 5, 5}, {20, 3, 0, 0}, {11, 2, 5, 5}, {5, 3, 0, 0}};
    for (const int scale : {1, 2})
        for (const bool ordered : {false, true})
            for (const Level level : kLevels) {
                drawOrder = ordered;
                View3D& view = OpenAt(level, /*quibMode=*/false, static_cast<float>(scale));
                view.Get(Options::Enable2DRetainMode)(true);
                const bool fitted = level == Level::Advanced || level == Level::Fallback;
                for (const auto& [radius, weight, tenthsX, tenthsY] : kRings) {
                    SCOPED_TRACE(std::format("{}, scale {}, draw order {}, radius {}, weight {}, {} and {} tenths in",
                                             NameOf(level), scale, ordered ? "on" : "off", radius, weight, tenthsX,
                                             tenthsY));
                    ZT_Rendition pen = LogicalPen(view, kRed, weight);
                    // Only under a clip region does Advanced hand a ring to the host.
                    if (fitted)
                        pen.set_complex_clip(ZT_Contour_Set({{{-10, -10}, {200, -10}, {200, 200}, {-10, 200}}}));
                    const ZT_DCI_Point center{320 + tenthsX, 240 + tenthsY, 0};
                    const Picture picture = DrawnInLogicalWindow(view, kFineLogicalWindow, kMappedWindow, [&] {
                        view->draw(ZT_Actions::EllipticalArcDCI, pen, center, ZT_DCI_Point{10 * radius, 10 * radius, 0},
                                   0.0, 2 * std::numbers::pi, 0.0, nullptr);
                    });
                    EXPECT_THAT(Routines(), ::testing::Contains(::testing::HasSubstr("Elliptical_Arc")));
                    // The ring's centre in the window's pixels, whose centres lie at halves; the band in device
                    // pixels, `scale` to a window pixel each way.
                    double centerX = center.x / 10.0;
                    double centerY = center.y / 10.0;
                    if (fitted) {
                        centerX = std::floor(centerX) + 0.5;
                        centerY = std::floor(centerY) + 0.5;
                    }
                    const double inner = radius - weight / 2.0 + kInside;
                    const double outer = radius + weight / 2.0 - kInside;
                    int left = 0;
                    for (int y = 0; y < picture.Height(); ++y)
                        for (int x = 0; x < picture.Width(); ++x) {
                            const double distance =
                                std::hypot((x + 0.5) / scale - centerX, (y + 0.5) / scale - centerY);
                            const uint32_t color = picture.AtDevice(x, y);
                            // Draw order smooths the engine path's edges, which blends the band's border.
                            const bool inked =
                                Host::ColorDistance(color, kRed) < Host::ColorDistance(color, kWindowColor);
                            if (distance >= inner && distance <= outer && !inked) {
                                if (++left <= 4)
                                    ADD_FAILURE() << "device pixel (" << x << ", " << y << ") at " << distance
                                                  << " from the centre is left out";
                            }
                        }
                    EXPECT_EQ(left, 0) << KeepPicture(picture.Enlarged(4), "ring band");
                }
                Close(view);
            }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
