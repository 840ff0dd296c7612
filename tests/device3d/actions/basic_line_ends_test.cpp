// The ends of Basic's thin lines through either device: the 2D pipeline draws them as the rasteriser's own lines, and
// whichever way a line runs it covers the pixel of each of its points and those between, each once, on every API.
#include <algorithm>
#include <cmath>
#include <format>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kTranslucentRed = 0x80FF0000;
/// Half red over white, once: a second blend would take green and blue to 63.
constexpr uint32_t kBlendedOnce = 0xFFFF7F7F;
constexpr int kWidth = 64, kHeight = 48;

/// Each pixel of `line`, whose segments run along an axis or a diagonal, blended once on white: each segment's from its
/// first point up to its last, and the pixel of the line's last point when `withLastPixel` is set or the line never
/// leaves its first point.
Picture Traced(const std::vector<ZT_Point>& line, bool withLastPixel = true) {
    Picture expected(kWidth, kHeight, kPaper);
    const auto paint = [&](double x, double y) {
        expected.At(std::lround(x), kHeight - 1 - std::lround(y)) = kBlendedOnce;
    };
    bool moves = false;
    for (size_t k = 1; k < line.size(); ++k) {
        const float length = std::max(std::abs(line[k].x - line[k - 1].x), std::abs(line[k].y - line[k - 1].y));
        moves = moves || length > 0;
        for (int step = 0; step < length; ++step) {
            paint(line[k - 1].x + (line[k].x - line[k - 1].x) * step / length,
                  line[k - 1].y + (line[k].y - line[k - 1].y) * step / length);
        }
    }
    if (withLastPixel || !moves)
        paint(line.back().x, line.back().y);
    return expected;
}

/// A way of drawing a thin line at Basic: in one colour or shaded, in pixels or in the host's logical units.
struct LineWay {
    const char* name;
    bool shaded;
    bool logical;
};
constexpr LineWay kLineWays[] = {
    {"plain", false, false},
    {"shaded", true, false},
    {"logical plain", false, true},
    {"logical shaded", true, true},
};

/// How many pixels of `line` drawn on `view` in the translucent red at once, as `way` draws it, differ from the line
/// `Traced` gives, without its last pixel when shaded. A logical line is drawn at a hundred units a pixel on the
/// centres of the same pixels; the view keeps the logical window only while the retained mode is on.
int PixelsApartFromTraced(Host::View& view, bool device3D, const std::vector<ZT_Point>& line,
                          const LineWay& way = kLineWays[0]) {
    // A shaded line has no end point.
    const Picture expected = Traced(line, !way.shaded);
    ZT_Rendition pen = view.Pen(kTranslucentRed);
    pen.set_integer_coordinates(way.logical);
    const int count = static_cast<int>(line.size());
    const std::vector<ZT_RGB32> colors(line.size(), Rgb(kTranslucentRed));
    std::vector<ZT_DCI_Point> logical;
    for (const ZT_Point& point : line)
        logical.push_back({static_cast<int32_t>(point.x * 100 + 50), static_cast<int32_t>(point.y * 100 + 50), 0});
    PictureSection section;
    if (way.logical)
        section.logicalWindow = {kLogicalWindow, kMappedWindow};
    const Picture picture = PictureOnEither(view, device3D, kPaper, section, [&] {
        if (way.logical && way.shaded)
            view.Draw(ZT_Actions::GouraudPolyline<ZT_Space::kDCI>, pen, count, logical.data(), colors.data());
        else if (way.logical)
            view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, count, logical.data());
        else if (way.shaded)
            view.Draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, count, line.data(), colors.data());
        else
            view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, count, line.data());
    });
    return PixelsApartFrom(picture, [&](int x, int y) { return expected.AtDevice(x, y); });
}

class BasicLineEnds : public Actions3DTest {
protected:
    /// A view at Basic on either device, in which the retained mode is on so that it keeps the logical window.
    std::unique_ptr<Host::View> OpenAtBasic(bool device3D) {
        std::unique_ptr<Host::View> view =
            OpenGatedView(Module(), GetParam(), Level::Basic, device3D, kWidth, kHeight, 1);
        view->Get(Options::Enable2DRetainMode)(true);
        return view;
    }

    /// Expects each of `lines`, drawn every way on either device, to ink the pixels that `Traced` gives.
    void ExpectEachAsTraced(std::span<const std::vector<ZT_Point>> lines) {
        for (const bool device3D : {true, false}) {
            const std::unique_ptr<Host::View> view = OpenAtBasic(device3D);
            for (const LineWay& way : kLineWays) {
                for (const std::vector<ZT_Point>& line : lines) {
                    SCOPED_TRACE(std::format("{} device, {}, {} points from ({}, {})", device3D ? "3D" : "2D", way.name,
                                             line.size(), line[0].x, line[0].y));
                    EXPECT_EQ(PixelsApartFromTraced(*view, device3D, line, way), 0);
                }
            }
        }
    }
};
INSTANTIATE_ON_EVERY_SETUP(BasicLineEnds);

// A rasteriser that draws lines as rectangles takes the end of a segment that lies at its top or left, so there a
// line that runs up or to the left would lose its first pixel and blend its end pixel twice, with its end dot. A
// shaded line in logical units, placed on pixel centres, lost its first pixel there running left or down.
TEST_P(BasicLineEnds, CoverTheSamePixelsWhicheverWayTheLineRuns) {
    const int directions[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (const bool device3D : {true, false}) {
        const std::unique_ptr<Host::View> view = OpenAtBasic(device3D);
        for (const LineWay& way : kLineWays) {
            for (const auto& [dx, dy] : directions) {
                for (const int length : {1, 6}) {
                    const ZT_Point start{30, 24, 0};
                    const ZT_Point end{start.x + dx * length, start.y + dy * length, 0};
                    // The polyline turns a right angle at the segment's end and runs as far again.
                    const ZT_Point turn{end.x - dy * length, end.y + dx * length, 0};
                    for (const std::vector<ZT_Point>& line : {std::vector{start, end}, std::vector{start, end, turn}}) {
                        SCOPED_TRACE(std::format("{} device, {}, {} points running ({}, {}) for {} pixels",
                                                 device3D ? "3D" : "2D", way.name, line.size(), dx, dy, length));
                        EXPECT_EQ(PixelsApartFromTraced(*view, device3D, line, way), 0);
                    }
                }
            }
        }
    }
}

// A closed line's last point is its first, whose pixel the first segment covers: the end dot blended the corner of a
// translucent outline twice (0xFFFF3F3F where 0xFFFF7F7F is due).
TEST_P(BasicLineEnds, AClosedLineBlendsTheCornerWhereItBeganOnce) {
    const std::vector<ZT_Point> closedLines[] = {
        {{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}, {10, 10, 0}},
        {{30, 30, 0}, {30, 10, 0}, {10, 10, 0}, {10, 30, 0}, {30, 30, 0}},
        {{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 10, 0}},
        {{20, 20, 0}, {20, 20, 0}, {20, 20, 0}},
    };
    ExpectEachAsTraced(closedLines);
}

// A line closes where its last point lands in the pixel of its first: at a depth of its own, or in logical units a few
// units off the first point. Its end pixel blended the corner twice there (0xFFFF3F3F where 0xFFFF7F7F is due).
TEST_P(BasicLineEnds, ALineEndingInThePixelWhereItBeganClosesThere) {
    const std::vector<ZT_Point> outline{{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 10, 0}};
    const std::vector<ZT_Point> atAnotherDepth{{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 10, 0.5f}};
    const std::vector<ZT_DCI_Point> logical{{1050, 1050, 0}, {3050, 1050, 0}, {3050, 3050, 0}, {1080, 1020, 0}};
    const Picture expected = Traced(outline);
    for (const bool device3D : {true, false}) {
        const std::unique_ptr<Host::View> view = OpenAtBasic(device3D);
        ZT_Rendition pen = view->Pen(kTranslucentRed);
        ZT_Rendition logicalPen = pen;
        logicalPen.set_integer_coordinates(true);
        for (const bool inLogicalUnits : {false, true}) {
            SCOPED_TRACE(std::format("{} device, {}", device3D ? "3D" : "2D",
                                     inLogicalUnits ? "in logical units" : "at another depth"));
            const Picture picture = PictureOnEither(
                *view, device3D, kPaper, {.logicalWindow = std::pair{kLogicalWindow, kMappedWindow}}, [&] {
                    if (inLogicalUnits)
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, logicalPen, 4, logical.data());
                    else
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 4, atAnotherDepth.data());
                });
            EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return expected.AtDevice(x, y); }), 0);
        }
    }
}

// A point given again in a row is one point of the line. Where the line turns there, its copies were moved back along
// segments of their own, and the sliver between them took the pixel of the turn, which the next segment took again,
// on a rasteriser that draws lines as rectangles (0xFFFF3F3F where 0xFFFF7F7F is due).
TEST_P(BasicLineEnds, APointGivenAgainInARowInksItsPixelOnce) {
    const std::vector<ZT_Point> lines[] = {
        {{10, 10, 0}, {20, 10, 0}, {20, 10, 0}, {20, 20, 0}},
        {{30, 30, 0}, {20, 30, 0}, {20, 30, 0}, {20, 30, 0}, {20, 20, 0}},
        {{40, 10, 0}, {30, 20, 0}, {30, 20, 0}, {40, 30, 0}},
        {{30, 20, 0}, {30, 20, 0}, {20, 20, 0}, {20, 10, 0}},
        {{10, 30, 0}, {10, 40, 0}, {20, 40, 0}, {20, 40, 0}},
    };
    ExpectEachAsTraced(lines);
}

// A logical line that the view maps into one pixel, as a short one is where the view shows much, inks that pixel once.
TEST_P(BasicLineEnds, ALogicalLineWithinOnePixelInksItOnce) {
    // Ten logical units a pixel.
    const std::pair<ZT_Int_Rectangle, ZT_Int_Rectangle> tenUnitsAPixel{{0, 10 * kWidth - 1, 0, 10 * kHeight - 1},
                                                                       {0, kWidth - 1, 0, kHeight - 1}};
    const std::vector<ZT_DCI_Point> lines[] = {
        {{305, 105, 0}, {308, 105, 0}},
        {{305, 105, 0}, {308, 106, 0}, {306, 107, 0}},
    };
    for (const bool device3D : {true, false}) {
        const std::unique_ptr<Host::View> view = OpenAtBasic(device3D);
        ZT_Rendition pen = view->Pen(kTranslucentRed);
        pen.set_integer_coordinates(true);
        for (const std::vector<ZT_DCI_Point>& line : lines) {
            SCOPED_TRACE(std::format("{} device, {} points", device3D ? "3D" : "2D", line.size()));
            const Picture picture = PictureOnEither(*view, device3D, kPaper, {.logicalWindow = tenUnitsAPixel}, [&] {
                view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, static_cast<int>(line.size()), line.data());
            });
            EXPECT_EQ(PixelsApartFrom(picture, [](int x, int y) { return x == 30 && y == 10 ? kBlendedOnce : kPaper; }),
                      0);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
