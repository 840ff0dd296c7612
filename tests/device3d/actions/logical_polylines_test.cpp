// Polylines in the host's logical integer coordinates through the 3D device's polyline records on the engine path:
// thin and wide, smooth, dashed and glowing, through the DC, DCI and 2DD records, with and without draw order.
#include <zarvo/material.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <format>
#include <functional>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/aliased_lines.h"

namespace Brivant::Graphics::Testing {
namespace {

/// The colours that a colorized line is drawn with: one for the line, or one for each of its ends.
struct LineColors {
    const ZT_RGB32* colors = nullptr;  ///< None: the plain polyline record.
    bool single = true;
    bool gouraud = false;  ///< The Gouraud record, shaded from each end's colour to the next.
};

class LogicalPolylines3D : public Actions3DTest {
protected:
    /// Draws the mapped line with a red pen that `dress` finishes, at Advanced with Quib mode off and at Fallback,
    /// with draw order off and on (`drawOrder`), through the DC, DCI and 2DD records, and hands each picture to
    /// `check`. The geometry flags hold from the first line, and `prepare` has each view before it; the DCI picture
    /// without draw order at Advanced is kept as `label`.
    void DrawEverywhere(int32_t geometryFlags, const std::function<void(ZT_Rendition&)>& dress,
                        const std::function<void(const Picture&)>& check, const std::string& label,
                        LineColors colors = {}, const std::function<void(View3D&)>& prepare = {});
};
INSTANTIATE_ON_EVERY_SETUP(LogicalPolylines3D);

/// The line runs along device row 20 from the centre of column 10 to that of column 50.
constexpr int kRow = 20;
constexpr int kFirst = 10;
constexpr int kLast = 50;

/// The point records a logical line is drawn through: integers, floats and doubles.
constexpr ZT_Space kPointSpaces[] = {ZT_Space::kDC, ZT_Space::kDCI, ZT_Space::k2DD};
/// Those of device coordinates alone: floats and integers.
constexpr ZT_Space kDeviceSpaces[] = {ZT_Space::kDC, ZT_Space::kDCI};

/// The square of the outline tests: from the centre of pixel (10, 10) to that of (30, 30) in logical units of a
/// hundredth of a pixel, 3 pixels wide, outlined 1 pixel inwards: the band of the pixels from 10 to 30 each way less
/// those from 13 to 27.
struct OutlinedSquare {
    static constexpr int kLow = 10;
    static constexpr int kHigh = 30;
    static constexpr int kWeight = 3;
    static constexpr int kBandPixels = 21 * 21 - 15 * 15;

    static bool InBand(int x, int y) {
        const auto inside = [](int v, int low, int high) { return v >= low && v <= high; };
        return inside(x, kLow, kHigh) && inside(y, kLow, kHigh) &&
               !(inside(x, kLow + kWeight, kHigh - kWeight) && inside(y, kLow + kWeight, kHigh - kWeight));
    }

    static std::array<ZT_DCI_Point, 5> Corners() {
        const auto at = [](int x, int y) { return ZT_DCI_Point{100 * x + 50, 100 * y + 50, 0}; };
        return {at(kLow, kLow), at(kHigh, kLow), at(kHigh, kHigh), at(kLow, kHigh), at(kLow, kLow)};
    }
};

const char* SpaceName(ZT_Space space) {
    return space == ZT_Space::kDCI ? "DCI" : space == ZT_Space::kDC ? "DC" : "2DD";
}

/// Draws one picture of the line from the centre of column `kFirst` to that of `kLast` on row `kRow`, in logical
/// coordinates through the polyline record of `space`, or its colorized record with `colors`, and reads it.
Picture DrawnMappedLine(View3D& view, const ZT_Rendition& pen, ZT_Space space, LineColors colors = {}) {
    view.Begin();
    view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
    constexpr int32_t y = 100 * kRow + 50;
    const auto draw = [&]<ZT_Space Space>(const auto& ends) {
        if (colors.gouraud)
            view->draw(ZT_Actions::GouraudPolyline<Space>, pen, 2, ends, colors.colors);
        else if (colors.colors)
            view->draw(ZT_Actions::ColorizedPolyline<Space>, pen, 2, ends, colors.colors, colors.single);
        else
            view->draw(ZT_Actions::Polyline<Space>, pen, 2, ends);
    };
    if (space == ZT_Space::kDCI) {
        const ZT_DCI_Point ends[] = {{100 * kFirst + 50, y, 0}, {100 * kLast + 50, y, 0}};
        draw.operator()<ZT_Space::kDCI>(ends);
    } else if (space == ZT_Space::k2DD) {
        const ZT_Point_D ends[] = {{100 * kFirst + 50, y, 0}, {100 * kLast + 50, y, 0}};
        draw.operator()<ZT_Space::k2DD>(ends);
    } else {
        const ZT_Point ends[] = {{100 * kFirst + 50, y, 0}, {100 * kLast + 50, y, 0}};
        draw.operator()<ZT_Space::kDC>(ends);
    }
    view.EndAndShow();
    return view.Read();
}

/// Draws the line from the centre of column `kFirst` on row `kRow` to that of column 30, and on `bent` up column 30
/// to row 40 (else on along the row to column 50), through the DCI polyline record: in logical coordinates or in
/// pixels.
Picture DrawnBentLine(View3D& view, const ZT_Rendition& pen, bool logical, bool bent = true) {
    const auto place = [logical](int x, int y) {
        return logical ? ZT_DCI_Point{100 * x + 50, 100 * y + 50, 0} : ZT_DCI_Point{x, y, 0};
    };
    const ZT_DCI_Point points[] = {place(kFirst, kRow), place(30, kRow), bent ? place(30, 40) : place(kLast, kRow)};
    view.Begin();
    view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
    view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 3, points);
    view.EndAndShow();
    return view.Read();
}

void LogicalPolylines3D::DrawEverywhere(int32_t geometryFlags, const std::function<void(ZT_Rendition&)>& dress,
                                        const std::function<void(const Picture&)>& check, const std::string& label,
                                        LineColors colors, const std::function<void(View3D&)>& prepare) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(std::format("{}, draw order {}", NameOf(level), ordered ? "on" : "off"));
            drawOrder = ordered;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            SetGeometryFlags(view, geometryFlags);
            Reestablish(view);
            // The driver keeps the logical window only while the retained mode is on.
            view.Get(Options::Enable2DRetainMode)(true);
            if (prepare)
                prepare(view);
            for (const ZT_Space space : kPointSpaces) {
                SCOPED_TRACE(SpaceName(space));
                ZT_Rendition pen = LogicalPen(view, kRed);
                dress(pen);
                const Picture picture = DrawnMappedLine(view, pen, space, colors);
                if (level == Level::Advanced && !ordered && space == ZT_Space::kDCI)
                    KeepPicture(picture, label);
                check(picture);
            }
            Close(view);
        }
    }
}

// A thin logical line that the view maps far outside the window, thousands of pixels long: on one rasteriser such a
// line filled a half-plane or drew nothing. Drawn plain in pixels where the view maps it, cut to a band around the
// window, it covers the pixels of its own equation, by each API's rule.
TEST_P(LogicalPolylines3D, ThinLinesMappedFarOffDrawTheirOwnPixels) {
    // In pixels the line is v = 1.94 + 0.75 u, with pixel (i, j)'s centre at (i, j): logical (100 u + 50, 100 v + 50).
    const auto logical = [](double u) {
        return ZT_DCI_Point{static_cast<int32_t>(std::lround(100 * u + 50)),
                            static_cast<int32_t>(std::lround(100 * (1.94 + 0.75 * u) + 50)), 0};
    };
    const auto inPixels = [](int32_t coordinate) { return (coordinate - 50) / 100.0; };
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed)};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        View3D& view = OpenMapped(level);
        for (const double off : {1e4, 1e6}) {
            SCOPED_TRACE(std::format("{}, ends {} pixels off", NameOf(level), off));
            const ZT_DCI_Point ends[] = {logical(-off), logical(off)};
            const ZT_Int_Rectangle bounds = view.Bounds();
            Picture expected(bounds.right + 1, bounds.top + 1, kWindowColor);
            AddAliasedLine(expected, GetParam().api, {}, inPixels(ends[0].x), inPixels(ends[0].y), inPixels(ends[1].x),
                           inPixels(ends[1].y), kRed);
            for (const bool gouraud : {false, true}) {
                view.Begin();
                view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
                if (gouraud)
                    view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDCI>, LogicalPen(view, kRed), 2, ends, colors);
                else
                    view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, LogicalPen(view, kRed), 2, ends);
                view.EndAndShow();
                EXPECT_TRUE(SamePicture(view.Read(), expected)) << (gouraud ? "Gouraud" : "plain");
            }
        }
        Close(view);
    }
}

// A plain engine-path polyline was written in float mode whatever the rendition's coordinates, so a logical line's
// numbers, thousands of them, were taken for pixels and it drew nothing at all.
TEST_P(LogicalPolylines3D, ThinLinesCoverTheirMappedPixelsAndNoOthers) {
    DrawEverywhere(
        0, [](ZT_Rendition&) {},
        [](const Picture& picture) {
            for (int x = kFirst; x <= kLast; ++x)
                EXPECT_EQ(picture.AtDevice(x, kRow), kRed) << "column " << x;
            EXPECT_EQ(InkedPixels(picture), kLast - kFirst + 1) << "the line is one row, its end pixel included";
        },
        "logical polyline without draw order");
}

// A wide line takes the engine path while the host orders its primitives by depth; its writer maps logical
// coordinates itself. Three pixels wide about the centre of row 20, it fills rows 19 to 21 between its ends; its
// smoothed edges may tint only the rows next to those.
TEST_P(LogicalPolylines3D, WideLinesCoverTheirMappedRows) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        drawOrder = true;
        View3D& view = OpenMapped(level);
        for (const ZT_Space space : kDeviceSpaces) {
            SCOPED_TRACE(SpaceName(space));
            const Picture picture = DrawnMappedLine(view, LogicalPen(view, kRed, 3), space);
            for (int row = kRow - 1; row <= kRow + 1; ++row)
                for (int x = kFirst + 1; x < kLast; ++x)
                    EXPECT_EQ(picture.AtDevice(x, row), kRed) << "(" << x << ", " << row << ")";
            int nearRows = 0;
            for (int row = kRow - 2; row <= kRow + 2; ++row)
                for (int x = 0; x <= kMappedWindow.right; ++x)
                    nearRows += picture.AtDevice(x, row) != kWindowColor ? 1 : 0;
            EXPECT_EQ(InkedPixels(picture), nearRows) << "nothing is inked beyond the edge rows 18 and 22";
        }
        Close(view);
    }
}

// The wide-line program maps logical points in single precision: a wide line with a point that the view maps
// millions of pixels beyond the window was turned by it, or lost. With one logical unit a pixel, lines with slopes of
// one half, and so the same pixels of the window whatever their reach, reaching 2^21 to 2^30 pixels off are drawn as
// when they reach 400 pixels off: one across the window, one with a join inside between two far segments.
TEST_P(LogicalPolylines3D, WideLinesMappedFarOffAreDrawnAsNearOnes) {
    const auto shapes = [](int32_t reach) {
        return std::vector<std::vector<ZT_DCI_Point>>{
            {{-reach, 20 - reach / 2, 0}, {reach, 20 + reach / 2, 0}},
            {{-reach, 30 - (reach + 40) / 2, 0}, {40, 30, 0}, {40, -reach, 0}},
        };
    };
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        drawOrder = true;
        View3D& view = OpenMapped(level);
        const auto drawn = [&](int32_t reach) {
            return DrawnInLogicalWindow(view, {0, 63, 0, 47}, kMappedWindow, [&] {
                for (const std::vector<ZT_DCI_Point>& shape : shapes(reach))
                    view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, LogicalPen(view, kRed, 5),
                               static_cast<int>(shape.size()), shape.data());
            });
        };
        const Picture nearby = drawn(400);
        ASSERT_GT(InkedPixels(nearby), 600) << NameOf(level);
        for (const int32_t reach : {1 << 21, 1 << 26, 1 << 30}) {
            SCOPED_TRACE(std::format("{}, ends {} pixels off", NameOf(level), reach));
            EXPECT_TRUE(SamePicture(drawn(reach), nearby, 2));
        }
        Close(view);
    }
}

// A translucent wide logical line is blended once inside a turn between segments far shorter than its width, as in
// pixels: from the centre of pixel (10, 20) to that of (30, 20) and up to (30, 40), a point every half pixel, 5 pixels
// wide with round joins. Every pixel within 2.2 pixels of the turning line is half red over the window once; none
// beyond 2.8 is touched.
TEST_P(LogicalPolylines3D, TranslucentWideLinesBlendOnceInsideATurnBetweenShortSegments) {
    drawOrder = true;
    View3D& view = OpenMapped(Level::Advanced);
    // Hard edges.
    view->set_option("AAType", 0);
    Reestablish(view);
    std::vector<ZT_DCI_Point> points;
    for (int step = 0; step <= 40; ++step)
        points.push_back({1050 + 50 * step, 2050, 0});
    for (int step = 1; step <= 40; ++step)
        points.push_back({3050, 2050 + 50 * step, 0});
    ZT_Rendition pen = LogicalPen(view, 0x80FF0000, 5);
    pen.set_transparency(true);
    pen.set_line_join(ZT_Line_Join::Round);
    pen.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Round);
    view.Begin();
    view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
    view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, static_cast<int>(points.size()), points.data());
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), "translucent logical turn");
    const uint32_t once = picture.AtDevice(20, 20);
    EXPECT_NE(once, kWindowColor);
    EXPECT_NE(once, kRed);
    int wrong = 0;
    for (int y = 0; y <= kMappedWindow.top; ++y) {
        for (int x = 0; x <= kMappedWindow.right; ++x) {
            const double distance = std::min(std::hypot(std::max({0, 10 - x, x - 30}), y - 20),
                                             std::hypot(x - 30, std::max({0, 20 - y, y - 40})));
            if (distance > 2.2 && distance < 2.8)
                continue;
            const uint32_t expected = distance <= 2.2 ? once : kWindowColor;
            if (picture.AtDevice(x, y) != expected && ++wrong <= 8)
                ADD_FAILURE() << std::format("pixel ({}, {}) at {:.2f} is {:08X}", x, y, distance,
                                             picture.AtDevice(x, y));
        }
    }
    EXPECT_EQ(wrong, 0);
    Close(view);
}

// Without draw order a wide line is the host's, and a closed one whose join asks for it the outline of its area, moved
// inwards by half its weight. That was measured in logical units, and the host drew the outline thin. A square from
// the centre of pixel (10, 10) to that of (30, 30), 3 pixels wide, is outlined 1 pixel inwards: a band of the pixels
// from 10 to 30 each way less those from 13 to 27, 21 x 21 - 15 x 15 = 216 of them.
TEST_P(LogicalPolylines3D, WideClosedLinesAreTheOutlineOfTheirMappedArea) {
    const std::array corners = OutlinedSquare::Corners();
    const auto drawOutline = [&](View3D& view, const ZT_Rendition& pen, ZT_Space space) {
        if (space == ZT_Space::kDCI) {
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, int(corners.size()), corners.data());
            return;
        }
        ZT_Point floats[std::tuple_size_v<decltype(corners)>];
        for (size_t i = 0; i < std::size(corners); ++i)
            floats[i] = {float(corners[i].x), float(corners[i].y), 0};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, int(std::size(floats)), floats);
    };
    drawOrder = false;
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenMapped(level);
        for (const ZT_Space space : kDeviceSpaces) {
            SCOPED_TRACE(SpaceName(space));
            ZT_Rendition pen = LogicalPen(view, kRed, OutlinedSquare::kWeight);
            pen.set_line_join(ZT_Line_Join::Outline);
            view.Begin();
            view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
            drawOutline(view, pen, space);
            view.EndAndShow();
            const Picture picture = view.Read();
            if (level == Level::Advanced && space == ZT_Space::kDCI)
                KeepPicture(picture, "logical wide outline");
            const int band = ExpectMappedPixels(picture, [&](int x, int y) -> std::optional<uint32_t> {
                return OutlinedSquare::InBand(x, y) ? kRed : kWindowColor;
            });
            EXPECT_EQ(band, OutlinedSquare::kBandPixels);
        }
        Close(view);
    }
}

// In Quib mode, with wide lines kept off the 2D pipeline, the host draws them; a closed one whose join asks for it,
// the outline of its area, was handed to the host in logical coordinates, moved inwards by a hundredth of a pixel, and
// came out a thin square missing a side. It is moved inwards and drawn where the view maps it, as without Quib mode:
// the square from the centre of pixel (10, 10) to that of (30, 30), 3 pixels wide, is the band of the pixels from 10
// to 30 each way less those from 13 to 27, 21 x 21 - 15 x 15 = 216 of them.
TEST_P(LogicalPolylines3D, WideClosedLinesInQuibModeAreTheOutlineOfTheirMappedArea) {
    const std::array corners = OutlinedSquare::Corners();
    drawOrder = true;
    for (const Level level : {Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        SetGeometryFlags(view, static_cast<int32_t>(HQGeom::NoWideLines));
        Reestablish(view);
        view.Get(Options::Enable2DRetainMode)(true);
        ZT_Rendition pen = LogicalPen(view, kRed, OutlinedSquare::kWeight);
        pen.set_line_join(ZT_Line_Join::Outline);
        const Picture picture = DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, [&] {
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, int(corners.size()), corners.data());
        });
        EXPECT_THAT(Routines(), ::testing::Contains("ZD_Standard_Draw_2D_Colorized_Polyline"));
        const int band = ExpectMappedPixels(picture, [&](int x, int y) -> std::optional<uint32_t> {
            return OutlinedSquare::InBand(x, y) ? kRed : kWindowColor;
        });
        EXPECT_EQ(band, OutlinedSquare::kBandPixels) << KeepPicture(picture, "logical wide outline in Quib mode");
        Close(view);
    }
}

// A translucent line's last pixel is blended once, as every other pixel of the line is: neither left out nor doubled.
TEST_P(LogicalPolylines3D, TranslucentThinLinesBlendEachMappedPixelOnce) {
    for (const bool ordered : {false, true}) {
        SCOPED_TRACE(ordered ? "draw order on" : "draw order off");
        drawOrder = ordered;
        View3D& view = OpenMapped(Level::Advanced);
        const Picture picture = DrawnMappedLine(view, LogicalPen(view, 0x80FF0000), ZT_Space::kDCI);
        const uint32_t blended = picture.AtDevice(kFirst, kRow);
        EXPECT_NE(blended, kWindowColor);
        EXPECT_NE(blended, kRed);
        for (int x = kFirst; x <= kLast; ++x)
            EXPECT_EQ(picture.AtDevice(x, kRow), blended) << "column " << x;
        EXPECT_EQ(InkedPixels(picture), kLast - kFirst + 1);
        Close(view);
    }
}

// While smooth lines are textured their writer places device pixels alone, so a smooth logical line drew nothing. It
// is drawn as the plain logical line, as a logical dot is: one row, blended once when translucent.
TEST_P(LogicalPolylines3D, SmoothLinesWhileTexturedCoverTheirMappedPixelsAndNoOthers) {
    for (const uint32_t color : {kRed, 0x80FF0000u}) {
        SCOPED_TRACE(std::format("colour {:08X}", color));
        DrawEverywhere(
            static_cast<int32_t>(HQGeom::TexturedLines),
            [color](ZT_Rendition& pen) {
                pen.set_color(ZT_RGB32::from_argb(color));
                pen.set_transparency(color != kRed);
                pen.set_anti_aliasing(true);
            },
            [](const Picture& picture) {
                const uint32_t drawn = picture.AtDevice(kFirst, kRow);
                EXPECT_NE(drawn, kWindowColor);
                for (int x = kFirst; x <= kLast; ++x)
                    EXPECT_EQ(picture.AtDevice(x, kRow), drawn) << "column " << x;
                EXPECT_EQ(InkedPixels(picture), kLast - kFirst + 1);
            },
            "logical smooth line while smooth lines are textured");
    }
}

/// The emulated dashes are 3 pixels long at a backing scale of 1, with gaps as long.
constexpr int kDash = 3;

// The dash runs were measured, clipped to the window and written in device pixels, so a patterned logical line drew
// nothing. From the centre of column 10 its dashes cover the pixel centres of columns 10 to 12, 16 to 18, and so on:
// seven dashes to the centre of column 50.
TEST_P(LogicalPolylines3D, EmulatedDashesCoverTheirMappedPixels) {
    const auto inDash = [](int x) { return x >= kFirst && x <= kLast && (x - kFirst) % (2 * kDash) < kDash; };
    DrawEverywhere(
        0, [](ZT_Rendition& pen) { pen.set_line_pattern(ZT_Line_Pattern::Selection); },
        [&](const Picture& picture) {
            int dashed = 0;
            for (int x = 0; x <= kMappedWindow.right; ++x) {
                EXPECT_EQ(picture.AtDevice(x, kRow), inDash(x) ? kRed : kWindowColor) << "column " << x;
                dashed += inDash(x) ? 1 : 0;
            }
            EXPECT_EQ(dashed, 7 * kDash);
            EXPECT_EQ(InkedPixels(picture), dashed) << "the dashes are one row";
        },
        "logical dashes");
}

// A line type is measured in the units of the line's coordinates, while the engine path cut a logical line into the
// runs of its line type only once it had placed it in pixels: a line type of 600 logical units on and 600 off, 6
// pixels each at a hundred units a pixel, ran 60 pixels, and the line was dashed along its whole length. Each run
// restarts the dashes: from the centre of column 10 the runs cover the pixel centres of columns 10 to 15, 22 to 27, 34
// to 39 and 46 to 50, and the first dash of each of them those of its first three columns.
TEST_P(LogicalPolylines3D, EmulatedDashesRestartAtEachRunOfTheLineTypeInLogicalUnits) {
    const auto inDash = [](int x) { return x >= kFirst && x <= kLast && (x - kFirst) % 12 < kDash; };
    DrawEverywhere(
        0,
        [](ZT_Rendition& pen) {
            pen.set_line_pattern(ZT_Line_Pattern::Selection);
            pen.set_line_type_set(
                ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(std::vector<double>{600, -600}))}));
        },
        [&](const Picture& picture) {
            for (int x = 0; x <= kMappedWindow.right; ++x)
                EXPECT_EQ(picture.AtDevice(x, kRow), inDash(x) ? kRed : kWindowColor) << "column " << x;
            EXPECT_EQ(InkedPixels(picture), 4 * kDash) << "the dashes are one row";
        },
        "logical dashes of a line type");
}

// On the engine path translucent dashes blend each of their pixels once, on the straight line and where a dash runs
// on round a corner of a bent one: every inked pixel is half red over the window, which a second blend would take
// further towards red.
TEST_P(LogicalPolylines3D, TranslucentEmulatedDashesBlendEachPixelOnce) {
    constexpr uint32_t kHalfRed = 0x80FF0000;
    const uint32_t once = BlendOver(kHalfRed, kWindowColor);
    const auto blendedOnce = [once](const Picture& picture) {
        int inked = 0;
        for (int y = 0; y <= kMappedWindow.top; ++y) {
            for (int x = 0; x <= kMappedWindow.right; ++x) {
                const uint32_t pixel = picture.AtDevice(x, y);
                if (pixel == kWindowColor)
                    continue;
                ++inked;
                EXPECT_LE(ChannelDistance(pixel, once), 1) << "pixel " << x << ", " << y;
            }
        }
        return inked;
    };
    const auto dress = [](ZT_Rendition& pen) {
        pen.set_color(ZT_RGB32::from_argb(kHalfRed));
        pen.set_transparency(true);
        pen.set_line_pattern(ZT_Line_Pattern::Selection);
    };
    DrawEverywhere(
        0, dress, [&](const Picture& picture) { EXPECT_EQ(blendedOnce(picture), 7 * kDash); },
        "translucent logical dashes");

    // Along row 20 from column 10 to 30, then up column 30 to row 40: 40 pixels of dashes and gaps of 3, the fourth
    // dash turning the corner in two pieces that meet at its pixel.
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(std::format("bent, {}, draw order {}", NameOf(level), ordered ? "on" : "off"));
            drawOrder = ordered;
            View3D& view = OpenMapped(level);
            ZT_Rendition pen = LogicalPen(view, kRed);
            dress(pen);
            const Picture picture = DrawnBentLine(view, pen, true);
            if (level == Level::Advanced && !ordered)
                KeepPicture(picture.Enlarged(8), "translucent logical dashes round a corner");
            EXPECT_EQ(blendedOnce(picture), 7 * kDash);
            Close(view);
        }
    }
}

// On the 2D pipeline's path (Quib mode, draw order) the dashes were measured in logical units and kept to the window
// in pixels, so a dashed logical line drew nothing; and a thin line in a pattern that the host lays out was handed to
// it in logical units, in which its dashes and gaps fell far below a pixel, and showed solid. It is dashed where the
// view maps it: the picture of the line given in pixels, straight or bent, opaque or translucent, in the emulated
// pattern and in the host's.
TEST_P(LogicalPolylines3D, DashesOnThePipelinesPathAreThoseOfTheLineInPixels) {
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        View3D& view = OpenAt(level);
        view.Get(Options::Enable2DRetainMode)(true);
        for (const int32_t pattern : {ZT_Line_Pattern::Selection, ZT_Line_Pattern::Dashed, ZT_Line_Pattern::DashDot}) {
            for (const uint32_t color : {kRed, 0x80FF0000u}) {
                for (const bool bent : {false, true}) {
                    SCOPED_TRACE(std::format("{}, pattern {}, colour {:08X}, {}", NameOf(level), pattern, color,
                                             bent ? "bent" : "straight"));
                    ZT_Rendition pen = Pen(view, color);
                    pen.set_transparency(color != kRed);
                    pen.set_line_pattern(pattern);
                    const Picture inPixels = DrawnBentLine(view, pen, false, bent);
                    pen.set_integer_coordinates(true);
                    const Picture logical = DrawnBentLine(view, pen, true, bent);
                    EXPECT_GT(InkedPixels(inPixels), 6 * kDash);
                    EXPECT_TRUE(SamePicture(logical, inPixels));
                }
            }
        }
        Close(view);
    }
}

// Off the 2D pipeline's path the host lays out a thin logical line's own pattern in pixels too. Its dashed pattern is
// 8 pixels on and 4 off from the first point: along row 20 from the centre of column 10 the dashes cover the centres
// of columns 10 to 17, 22 to 29, 34 to 41 and 46 to 50 (a pixel that a dash's end halves may go either way), and
// nothing lies off the row. Handed over in logical units, it was one solid run of 41 pixels.
TEST_P(LogicalPolylines3D, HostPatternsOfThinLinesAreLaidOutInPixels) {
    const auto inDash = [](int x) { return x >= kFirst && x <= kLast && (x - kFirst) % 12 < 8; };
    const auto onAnEnd = [](int x) {
        return x >= kFirst && x <= kLast && ((x - kFirst) % 12 == 8 || (x - kFirst) % 12 == 11);
    };
    DrawEverywhere(
        0, [](ZT_Rendition& pen) { pen.set_line_pattern(ZT_Line_Pattern::Dashed); },
        [&](const Picture& picture) {
            for (int x = 0; x <= kMappedWindow.right; ++x) {
                if (onAnEnd(x))
                    continue;
                EXPECT_EQ(picture.AtDevice(x, kRow), inDash(x) ? kRed : kWindowColor) << "column " << x;
            }
            int offTheRow = 0;
            for (int y = 0; y <= kMappedWindow.top; ++y)
                for (int x = 0; x <= kMappedWindow.right; ++x)
                    offTheRow += y != kRow && picture.AtDevice(x, y) != kWindowColor ? 1 : 0;
            EXPECT_EQ(offTheRow, 0);
        },
        "host dashes of a logical line");
}

// Smooth dashes, instanced or textured, take their smoothed rows about the mapped row: each dash inked at its middle,
// and nothing in the gaps a pixel past a dash's end, nor beyond the rows next to the line.
TEST_P(LogicalPolylines3D, SmoothDashesLieAlongTheirMappedRow) {
    for (const int32_t flags : {0, static_cast<int32_t>(HQGeom::TexturedLines)}) {
        SCOPED_TRACE(flags ? "smooth lines textured" : "smooth lines instanced");
        DrawEverywhere(
            flags,
            [](ZT_Rendition& pen) {
                pen.set_line_pattern(ZT_Line_Pattern::Selection);
                pen.set_anti_aliasing(true);
            },
            [](const Picture& picture) {
                for (int dash = 0; dash < 7; ++dash) {
                    const int start = kFirst + 2 * kDash * dash;
                    EXPECT_NE(picture.AtDevice(start + 1, kRow), kWindowColor) << "the middle of dash " << dash;
                    if (dash == 6)
                        continue;
                    for (int row = kRow - 1; row <= kRow + 1; ++row) {
                        EXPECT_EQ(picture.AtDevice(start + kDash + 1, row), kWindowColor)
                            << "the gap after dash " << dash << ", row " << row;
                    }
                }
                int nearRows = 0;
                for (int row = kRow - 1; row <= kRow + 1; ++row)
                    for (int x = kFirst; x <= kLast; ++x)
                        nearRows += picture.AtDevice(x, row) != kWindowColor ? 1 : 0;
                EXPECT_EQ(InkedPixels(picture), nearRows) << "nothing beyond rows 19 to 21 and the line's ends";
            },
            "logical smooth dashes");
    }
}

/// The core of a glow line on the mapped pixels, and its glow inked alike about the line's centre.
void ExpectGlowAboutTheMappedLine(const Picture& picture) {
    for (int x = kFirst; x <= kLast; ++x)
        EXPECT_EQ(picture.AtDevice(x, kRow), kRed) << "column " << x;
    EXPECT_NE(picture.AtDevice((kFirst + kLast) / 2, kRow + 1), kWindowColor) << "the line glows";
    int asymmetric = 0;
    for (int y = 0; y <= 2 * kRow; ++y)
        for (int x = 0; x <= kFirst + kLast; ++x)
            asymmetric += (picture.AtDevice(x, y) != kWindowColor) !=
                                  (picture.AtDevice(kFirst + kLast - x, 2 * kRow - y) != kWindowColor)
                              ? 1
                              : 0;
    EXPECT_EQ(asymmetric, 0) << "the glow is inked alike about the centre of the line";
    int mirrored = 0;
    for (int y = 0; y <= 2 * kRow; ++y)
        for (int x = 0; x <= kFirst + kLast; ++x)
            mirrored += picture.AtDevice(x, y) != kWindowColor ? 1 : 0;
    EXPECT_EQ(InkedPixels(picture), mirrored) << "nothing is inked beyond the mirror of the glow";
}

// The glow pieces are cut on the CPU in device pixels, so a glowing logical line drew nothing, in one colour or in
// colours of its own. Its core is the line on its mapped pixels, and its glow lies about it alike on both sides and at
// both ends.
TEST_P(LogicalPolylines3D, GlowLinesGlowAboutTheirMappedPixels) {
    const ZT_RGB32 ends[] = {Rgb(kRed), Rgb(kRed)};
    for (const auto& [record, colors] :
         {std::pair{"one colour", LineColors{}}, std::pair{"colorized, one colour", LineColors{ends, true}},
          std::pair{"colorized, a colour list", LineColors{ends, false}}}) {
        SCOPED_TRACE(record);
        DrawEverywhere(
            0, [](ZT_Rendition& pen) { pen.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3})); },
            ExpectGlowAboutTheMappedLine, std::string("logical glow line, ") + record, colors);
    }
}

// Colour lists and Gouraud lines take the writers of thin lines: plain, smooth, or, while smooth lines are textured,
// plain through the logical material. Each lies on its mapped pixels: a colour list flat in its one segment's colour
// (red), the last pixel that a plain line adds too, since it completes that segment; a Gouraud line from red to blue,
// so that its middle, column 30, has both.
TEST_P(LogicalPolylines3D, ColourListsAndGouraudLinesCoverTheirMappedPixels) {
    const ZT_RGB32 ends[] = {Rgb(kRed), Rgb(kBlue)};
    const auto red = [](uint32_t pixel) { return (pixel >> 16) & 0xFF; };
    const auto blue = [](uint32_t pixel) { return pixel & 0xFF; };
    for (const bool gouraud : {false, true}) {
        for (const int32_t flags : {0, static_cast<int32_t>(HQGeom::TexturedLines)}) {
            for (const bool smooth : {false, true}) {
                const bool instanced = smooth && flags == 0;
                const std::string line = std::format("{}, {}", gouraud ? "Gouraud line" : "colour list",
                                                     instanced ? "smooth"
                                                     : smooth  ? "smooth while textured"
                                                               : "plain");
                SCOPED_TRACE(line);
                DrawEverywhere(
                    flags, [smooth](ZT_Rendition& pen) { pen.set_anti_aliasing(smooth); },
                    [&](const Picture& picture) {
                        for (int x = kFirst; x <= kLast; ++x)
                            EXPECT_NE(picture.AtDevice(x, kRow), kWindowColor) << "column " << x;
                        EXPECT_GT(red(picture.AtDevice(kFirst, kRow)), blue(picture.AtDevice(kFirst, kRow)));
                        if (gouraud) {
                            EXPECT_GT(blue(picture.AtDevice(kLast, kRow)), red(picture.AtDevice(kLast, kRow)));
                        } else if (!instanced) {
                            EXPECT_EQ(picture.AtDevice(kLast, kRow), kRed) << "the last pixel";
                        }
                        const uint32_t middle = picture.AtDevice((kFirst + kLast) / 2, kRow);
                        if (gouraud) {
                            EXPECT_GT(red(middle), 0u);
                            EXPECT_GT(blue(middle), 0u);
                        } else if (!instanced) {
                            EXPECT_EQ(middle, kRed);
                        }
                        if (!instanced) {
                            EXPECT_EQ(InkedPixels(picture), kLast - kFirst + 1) << "one row";
                        } else {
                            int nearRows = 0;
                            for (int row = kRow - 1; row <= kRow + 1; ++row)
                                for (int x = kFirst; x <= kLast; ++x)
                                    nearRows += picture.AtDevice(x, row) != kWindowColor ? 1 : 0;
                            EXPECT_EQ(InkedPixels(picture), nearRows) << "nothing beyond rows 19 to 21";
                        }
                    },
                    "logical " + line, LineColors{ends, false, gouraud});
            }
        }
    }
}

using LogicalPreview3D = LogicalPolylines3D;
// "Preview Effect" acts on Direct3D 11 only.
INSTANTIATE_ON_SETUP(LogicalPreview3D, kDx11);

// The preview effects place device pixels, so while one was chosen a logical line drew nothing. The wiggled line runs
// along its mapped row, and in draw order, where the device's pixel centres and the mapped ones agree, it is the
// wiggled line of the same pixel centres in device coordinates.
TEST_P(LogicalPreview3D, WiggledLinesRunAlongTheirMappedRow) {
    constexpr int32_t kWiggle = 2;
    Picture device;
    const auto prepare = [&](View3D& view) {
        ASSERT_TRUE(view.Get(Options::PreviewEffect)(&view.Device(), kWiggle));
        const ZT_Point centres[] = {{kFirst + 0.5f, kRow + 0.5f, 0}, {kLast + 0.5f, kRow + 0.5f, 0}};
        device = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kRed), 2, centres);
    };
    const auto check = [&](const Picture& picture) {
        int alongTheRow = 0;
        for (int x = kFirst; x <= kLast; ++x) {
            int inColumn = 0;
            for (int row = kRow - 2; row <= kRow + 2; ++row)
                inColumn += picture.AtDevice(x, row) != kWindowColor ? 1 : 0;
            if (x < kLast) {
                EXPECT_GT(inColumn, 0) << "the line crosses column " << x;
            }
            alongTheRow += inColumn;
        }
        EXPECT_EQ(InkedPixels(picture), alongTheRow) << "within two rows of row 20, between its ends";
        if (drawOrder) {
            EXPECT_TRUE(SamePicture(picture, device));
        }
    };
    DrawEverywhere(0, [](ZT_Rendition&) {}, check, "logical wiggled line", {}, prepare);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// The host may change its logical window between two lines of one picture: each line is drawn where its own window
// maps it, thin or wide. At a hundred logical units a pixel, logical (100 x + 50, 100 y + 50) is pixel (x, y); at two
// hundred, (200 x + 100, 200 y + 100) is.
TEST_P(LogicalPolylines3D, TwoLogicalWindowsOfOnePictureEachPlaceTheirOwnLine) {
    constexpr ZT_Int_Rectangle kHalfScaleWindow{0, 12600, 0, 9400};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const int weight : {0, 3}) {
            SCOPED_TRACE(std::format("{}, weight {}", NameOf(level), weight));
            View3D& view = OpenMapped(level);
            view.Begin();
            const ZT_Rendition pen = LogicalPen(view, kRed, weight);
            view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
            const ZT_DCI_Point first[] = {{1050, 1050, 0}, {5050, 1050, 0}};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, first);
            view.Get(Options::SetLogicalBound)(&view.Device(), kHalfScaleWindow, kMappedWindow);
            const ZT_DCI_Point second[] = {{2100, 6100, 0}, {10100, 6100, 0}};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, second);
            view.EndAndShow();
            const Picture picture = view.Read();
            // Rows 10 and 30 from column 10 to 50, and within the weight of them nothing else.
            const int reach = weight > 1 ? 2 : 1;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const bool onALine =
                        (std::abs(y - 10) <= reach || std::abs(y - 30) <= reach) && x >= 10 - reach && x <= 50 + reach;
                    if (!onALine) {
                        EXPECT_EQ(picture.AtDevice(x, y), kWindowColor) << x << ", " << y;
                    }
                }
            }
            for (const int x : {10, 30, 50}) {
                EXPECT_EQ(picture.AtDevice(x, 10), kRed) << x;
                EXPECT_EQ(picture.AtDevice(x, 30), kRed) << x;
            }
            Close(view);
        }
    }
}

// In the per-pixel lists of a long-term section, whose resolve orders fragments by depth alone, a colour list in
// logical coordinates whose second segment, in half blue, runs back over its first, in red, blends over it there as
// it does outside the section: 128/255 of blue over red where the two lie, red alone where only the first does.
TEST_P(LogicalPolylines3D, ATranslucentSegmentBlendsOverAnOpaqueOneOfTheSameLineInLongTermData) {
    const ZT_RGB32 colors[] = {Rgb(kRed), ZT_RGB32::from_argb(0x800000FF), ZT_RGB32::from_argb(0x800000FF)};
    const auto at = [](int x) { return ZT_DCI_Point{100 * x + 50, 100 * kRow + 50, 0}; };
    const ZT_DCI_Point line[] = {at(kFirst), at(kLast), at(30)};
    drawOrder = false;
    for (const bool longTerm : {false, true}) {
        SCOPED_TRACE(longTerm ? "in long-term data" : "outside it");
        View3D& view = OpenAt(Level::Advanced);
        SetGeometryFlags(view, static_cast<int32_t>(HQGeom::TexturedLines));
        view.Get(Options::Enable2DRetainMode)(true);
        TurnOnLists(view);
        const ZT_Rendition pen = LogicalPen(view, kBlack);
        const Picture picture = DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, [&] {
            view.InLongTermDataIf(longTerm, [&] {
                view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDCI>, pen, 3, line, colors, false);
            });
        });
        KeepPicture(picture.Enlarged(4), longTerm ? "logical colour list, lists" : "logical colour list, plain");
        for (int x = 32; x <= kLast - 2; x += 2) {
            const uint32_t pixel = picture.AtDevice(x, kRow);
            EXPECT_LE(std::abs(Host::Red(pixel) - 0x7F) + Host::Green(pixel) + std::abs(Host::Blue(pixel) - 0x80), 2)
                << std::hex << pixel << " at " << std::dec << x;
        }
        EXPECT_EQ(picture.AtDevice(20, kRow), kRed);
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
