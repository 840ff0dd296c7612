// Which pixels the engine path's dots take, alone and as the last pixel of a line, with and without draw order, in
// windows of one and of two device pixels a unit.
#include <cmath>
#include <format>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using DotRows3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(DotRows3D);

using Pixels = std::set<std::pair<int, int>>;

Pixels InkedAt(const Picture& picture) {
    Pixels inked;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.AtDevice(x, y) != kWindowColor)
                inked.emplace(x, y);
    return inked;
}

/// The device pixels of a row from `first` to `last` (inclusive) of device row `row`.
Pixels Row(int first, int last, int row) {
    Pixels pixels;
    for (int x = first; x <= last; ++x)
        pixels.emplace(x, row);
    return pixels;
}

struct DotCase {
    const char* name;
    bool integerPoint;  ///< The DCI record, else the DC one.
    double x;
    double y;
};

// At the centre of a pixel, on its corner, inside it, and the host's integers.
constexpr DotCase kDots[] = {{"centre", false, 10.5, 10.5},
                             {"corner", false, 10, 10},
                             {"inside", false, 10.25, 10.75},
                             {"integer", true, 10, 10}};

// A dot is the one-pixel line from its point to x + 1 without draw order, and a point with it. The pixel projection
// takes window x to device column s x and window y to device row s (y + 1) without draw order, s y with it, a row
// holding the device rows from its own number up to the next: the line paints the s device pixels from column
// floor(s x) on that row, the point the first of them. A line's last pixel, which its line list leaves out, is the
// first of those pixels alone, as it is of a translucent line: a row's ink ends on the row itself, in the device pixel
// that holds the line's last point.
TEST_P(DotRows3D, TakeTheFirstPixelsOfTheirOneUnitLineOnTheLinesRow) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool ordered : {false, true}) {
            for (const int scale : {1, 2}) {
                SCOPED_TRACE(std::format("{}, draw order {}, scale {}", NameOf(level), ordered ? "on" : "off", scale));
                drawOrder = ordered;
                View3D& view = OpenAt(level, /*quibMode=*/false, float(scale));
                const ZT_RGB32 red = Rgb(kRed);
                const int width = ordered ? 1 : scale;
                const auto deviceRow = [&](double y) { return int(std::floor(scale * (y + (ordered ? 0 : 1)))); };
                for (const DotCase& dot : kDots) {
                    SCOPED_TRACE(dot.name);
                    const ZT_Rendition pen = Pen(view, kRed);
                    const Picture picture = dot.integerPoint
                                                ? Drawn(view, ZT_Actions::Dot<ZT_Space::kDCI>, pen,
                                                        ZT_DCI_Point{int32_t(dot.x), int32_t(dot.y), 0}, &red)
                                                : Drawn(view, ZT_Actions::Dot<ZT_Space::kDC>, pen,
                                                        ZT_Point{float(dot.x), float(dot.y), 0}, &red);
                    const int first = int(std::floor(scale * dot.x));
                    EXPECT_EQ(InkedAt(picture), Row(first, first + width - 1, deviceRow(dot.y)));
                }
                // Lines of five units through pixel centres and along whole coordinates.
                const ZT_Point centres[] = {{10.5f, 10.5f, 0}, {15.5f, 10.5f, 0}};
                const ZT_DCI_Point integers[] = {{10, 10, 0}, {15, 10, 0}};
                for (const DotCase& start : {kDots[0], kDots[3]}) {
                    SCOPED_TRACE(std::string("line from the ") + start.name);
                    const ZT_Rendition pen = Pen(view, kRed);
                    const Picture picture = start.integerPoint
                                                ? Drawn(view, ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, integers)
                                                : Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, centres);
                    const int first = int(std::floor(scale * start.x));
                    const int last = int(std::floor(scale * (start.x + 5)));
                    EXPECT_EQ(InkedAt(picture), Row(first, last, deviceRow(start.y)));
                }
                Close(view);
            }
        }
    }
}

using FarDots3D = Actions3DTest;
// Direct3D 12 here runs on a software rasteriser that puts a point into 32-bit fixed point with 8 bits of fraction
// before it drops what lies off the window: a dot 2^24 pixels or more off it lands on its pixel modulo 2^24, on the
// window's left or top edge for the coordinate limits. A point whose position lies outside the clip volume is dropped
// by a conformant rasteriser, as Direct3D 11 here does; so this suite shows what the module hands the rasteriser on
// Direct3D 11 alone (README).
INSTANTIATE_ON_SETUP(FarDots3D, kDx11);

// Dots of the 2D pipeline far outside the window, at the host's integer limits and past the float's whole numbers, draw
// nothing, and the dot beside them draws as it would alone.
TEST_P(FarDots3D, FarOutsideTheWindowDrawNothingThroughTheTwoDimensionalPipeline) {
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    // The float nearest is 2^24, which a wrap of the fixed point would put on column 0; 2^24 + 10 on column 10.
    constexpr int32_t kPastWholeFloats = 16777217;
    constexpr int32_t kWrapsOntoTheWindow = 16777226;
    const ZT_DCI_Point outside[] = {{kMost, 40, 0},
                                    {kLeast, 40, 0},
                                    {kPastWholeFloats, 40, 0},
                                    {-kPastWholeFloats, 40, 0},
                                    {kWrapsOntoTheWindow, 40, 0},
                                    {60, kMost, 0},
                                    {60, kLeast, 0},
                                    {60, kPastWholeFloats, 0}};
    const ZT_RGB32 red = Rgb(kRed);
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        View3D& view = OpenAt(level);
        for (const ZT_DCI_Point& point : outside) {
            SCOPED_TRACE(std::format("{}, ({}, {})", NameOf(level), point.x, point.y));
            view.Begin();
            view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, Pen(view, kRed), point, &red);
            view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, Pen(view, kRed), ZT_DCI_Point{30, 20, 0}, &red);
            view.EndAndShow();
            // With the draw order on, a dot takes the pixel of its own row.
            EXPECT_EQ(InkedAt(view.Read()), Pixels({{30, 20}}));
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
