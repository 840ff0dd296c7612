// Fills whose edges lie on the window's outermost pixel centres, or a hundredth of a pixel beside them, and the same
// well inside the window. The rasterisation rules decide each tie: a pixel whose centre lies on a left or a top edge
// is covered, on a right or a bottom edge it is not. Both APIs and every level must decide it alike on the window's
// own border as inside it: a viewport or a scissor a pixel off, or a tie turned over by a flipped target, shows there.
#include <cmath>
#include <format>
#include <string>

#include "support/colors.h"
#include "support/driver_fixture.h"
#include "support/filled_shapes.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

struct Edges {
    bool leftColumn = false;
    bool rightColumn = false;
    bool topRow = false;
    bool bottomRow = false;
    int others = 0;   ///< Pixels that are neither the fill nor the window colour.
    int missing = 0;  ///< Pixels strictly inside the edges that lack the fill.
};

/// Which of the border pixels of rectangle `inner` (device pixels, y upward) the fill covers.
Edges Covered(const Picture& picture, PixelRange inner, uint32_t color) {
    Edges edges;
    int left = 0, right = 0, top = 0, bottom = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t pixel = picture.AtDevice(x, y);
            if (pixel != color && pixel != kWindowColor)
                ++edges.others;
            const bool strictlyInside = x > inner.x0 && x < inner.x1 && y > inner.y0 && y < inner.y1;
            if (strictlyInside && pixel != color)
                ++edges.missing;
            if (pixel != color)
                continue;
            const bool alongX = x > inner.x0 && x < inner.x1;
            const bool alongY = y > inner.y0 && y < inner.y1;
            left += x == inner.x0 && alongY;
            right += x == inner.x1 && alongY;
            bottom += y == inner.y0 && alongX;
            top += y == inner.y1 && alongX;
        }
    }
    const int rows = inner.y1 - inner.y0 - 1;
    const int columns = inner.x1 - inner.x0 - 1;
    edges.leftColumn = left == rows;
    edges.rightColumn = right == rows;
    edges.bottomRow = bottom == columns;
    edges.topRow = top == columns;
    // A half-covered edge is neither in nor out: count its pixels as wrong ones.
    edges.others += (left % rows != 0) + (right % rows != 0) + (bottom % columns != 0) + (top % columns != 0);
    return edges;
}

struct EdgeCase {
    const char* name;
    PixelRange inner;  ///< The pixels whose centres the rectangle's edges pass through.
};

// The window's outermost pixels, and a rectangle well inside the window.
constexpr EdgeCase kEdgeCases[] = {
    {"on the window's border", {0, 0, kWidth - 1, kHeight - 1}},
    {"inside the window", {3, 2, 11, 8}},
};

class FillEdges : public DriverTest {};
INSTANTIATE_ON_EVERY_API(FillEdges);

// The rectangle's edges run through pixel centres and are then moved by `shift` (device pixels, right and up). On the
// 2D device's centres the left and top pixels are covered; moved a hundredth down and left the top row goes and the
// bottom row comes; moved up and right the left column goes and the right one comes. The 3D device takes whole device
// coordinates for pixel corners, as its engine path does, so there the same edges lie half a pixel from the centres:
// no tie, and a hundredth changes nothing. Its rectangle covers columns x0 to x1 - 1 and rows y0 + 1 to y1.
TEST_P(FillEdges, DecideTiesOnEveryEdgeByTheTopLeftRule) {
    struct Shift {
        float by;
        Edges expected;
    };
    constexpr Edges kCorners = {.leftColumn = true, .rightColumn = false, .topRow = true, .bottomRow = false};
    const Shift shifts[] = {
        {0.0f, {.leftColumn = true, .rightColumn = false, .topRow = true, .bottomRow = false}},
        {-0.01f, {.leftColumn = true, .rightColumn = false, .topRow = false, .bottomRow = true}},
        {0.01f, {.leftColumn = false, .rightColumn = true, .topRow = true, .bottomRow = false}},
    };
    for (const bool device3D : {false, true}) {
        Open({.width = kWidth, .height = kHeight, .device3D = device3D});
        ForEachLevel([&] {
            for (const EdgeCase& edge : kEdgeCases) {
                for (const Shift& shift : shifts) {
                    SCOPED_TRACE(
                        std::format("{} device, {}, moved by {}", device3D ? "3D" : "2D", edge.name, shift.by));
                    const float left = static_cast<float>(edge.inner.x0) + shift.by;
                    const float right = static_cast<float>(edge.inner.x1) + shift.by;
                    const float bottom = static_cast<float>(edge.inner.y0) + shift.by;
                    const float top = static_cast<float>(edge.inner.y1) + shift.by;
                    const ZT_Point strip[] = {{left, bottom}, {left, top}, {right, bottom}, {right, top}};
                    const Picture picture = Render([&](View& view) {
                        view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(kRed), 4, strip);
                    });
                    const Edges edges = Covered(picture, edge.inner, kRed);
                    const Edges& expected = device3D ? kCorners : shift.expected;
                    const std::string label =
                        std::format("{}_{}_{}", device3D ? "3d" : "2d", edge.inner.x0 == 0 ? "border" : "inside",
                                    static_cast<int>(shift.by * 100));
                    EXPECT_EQ(edges.leftColumn, expected.leftColumn) << KeepPicture(picture, label);
                    EXPECT_EQ(edges.rightColumn, expected.rightColumn);
                    EXPECT_EQ(edges.topRow, expected.topRow);
                    EXPECT_EQ(edges.bottomRow, expected.bottomRow);
                    EXPECT_EQ(edges.others, 0);
                    EXPECT_EQ(edges.missing, 0);
                }
            }
        });
    }
}

// Where a fill leaves the window, Direct3D 11's rasteriser here cuts it at the window's edge and puts the corners that
// the cut makes on its grid of 1/256 pixel; Direct3D 12's rasterises the whole triangle. Both put a triangle's own
// corners on that grid and break an exact tie by the top-left rule. So a pixel centre that lies on an edge leaving the
// window, or within half a step of the grid of it, can go either way between the two APIs: the compared streams'
// one-pixel differences of fills at such edges. Each triangle has its left edge A-B exactly through the centre of
// pixel (8, 6), DC (8.5, 5.5) on the 3D device, and its interior to the right; a corner A below the window puts the
// edge's cut on the window's bottom edge, y = 0.
TEST_P(FillEdges, BreakATieOnAnEdgeThatLeavesTheWindowAsEachApiCutsIt) {
    struct Point {
        double x;
        double y;
    };
    struct Case {
        const char* name;
        Point a, b, c;
    };
    const Case cases[] = {
        // A-B meets y = 0 at x = 4.1, which the grid takes to 1050/256: the cut edge passes right of the centre.
        {"cut off the grid", {2.5, -2}, {10.5, 8}, {16.5, -2}},
        // A-B meets y = 0 at x = 4.375, on the grid: the tie stays.
        {"cut on the grid", {2.5, -2.5}, {11.5, 9.5}, {16.5, -0.5}},
        {"within the window", {5.5, 1.5}, {11.5, 9.5}, {13.5, 1.5}},
    };
    constexpr Point kCentre{8.5, 5.5};
    // Twice the signed area of (from, to, at): positive where `at` lies left of the edge from `from` to `to`. The
    // coordinates here are multiples of 1/1024, so it is exact in doubles.
    const auto side = [](Point from, Point to, Point at) {
        return (to.x - from.x) * (at.y - from.y) - (to.y - from.y) * (at.x - from.x);
    };
    // Whether the centre is covered with A-B running from `start`: on the edge, a left edge covers it.
    const auto covers = [&](const Case& test, Point start) {
        const double centre = side(start, test.b, kCentre);
        const double interior = side(start, test.b, test.c);
        return centre == 0 || (centre > 0) == (interior > 0);
    };
    Open({.width = kWidth, .height = kHeight, .device3D = true});
    ForEachLevel([&] {
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            Point start = test.a;
            if (GetParam() == kDx11 && test.a.y < 0) {
                const double cut = test.a.x + (test.b.x - test.a.x) * (0 - test.a.y) / (test.b.y - test.a.y);
                start = {std::round(cut * 256) / 256, 0};
            }
            ASSERT_EQ(side(test.a, test.b, kCentre), 0) << "A-B passes through the centre";
            const ZT_Point corners[] = {{float(test.a.x), float(test.a.y)},
                                        {float(test.b.x), float(test.b.y)},
                                        {float(test.c.x), float(test.c.y)}};
            const Picture picture = Render(
                [&](View& view) { view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(kRed), 3, corners); });
            EXPECT_EQ(picture.AtDevice(8, 6) == kRed, covers(test, start)) << KeepPicture(picture, test.name);
        }
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
