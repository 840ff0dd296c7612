// A wide polyline of more points than one batch fill holds, drawn by the 3D device: across the seam between two
// fills it shows what the same line in one fill shows, open and closed, in every join, at weights 2, 3 and 6, in one
// colour and shaded between colours, translucent and opaque, in pixels and in the host's logical units, at a backing
// scale of 1 and 2.
#include <format>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"
#include "batches/line_records.h"

namespace Brivant::Graphics::Testing {
namespace {

using WideLineSeams3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(WideLineSeams3D);

/// A point in the window's pixels, rows upward, and its colour.
struct LinePoint {
    double x;
    double y;
    uint32_t color;
};

/// Segments of the first fill of a wide polyline into an empty batch, whose 32,768 point records hold its first point,
/// the 32,734 after it and the records of the 33 points after the last (the next point, and the 32 more that its last
/// segments look on to across the seam): the first fill ends on this point.
constexpr size_t kFirstFillSegments = 32768 - 1 - (1 + kWideLookBackMost + 1);
/// A closed line's first fill leads with the records of the points before its closing point (the one before it, and
/// the 31 that its first segments look back on), and holds as many segments fewer.
constexpr size_t kClosedLead = 1 + kWideLookBackMost;
constexpr size_t kHalf = 10;
constexpr size_t kCount = kFirstFillSegments + kHalf + 40;

/// A line that lies beyond the window's left edge, then crosses it as a square wave of 4-pixel steps for kHalf
/// segments either side of the first fill's end, then lies beyond its right edge. With `collapsed`, each run beyond
/// an edge is one point: the same line in the window, in one fill. A `closed` line starts and ends at a point in the
/// window, where it closes; its first fill holds kClosedLead segments fewer.
std::vector<LinePoint> SquareWave(bool collapsed, const std::vector<uint32_t>& colors, bool closed) {
    const auto colorAt = [&colors](size_t k) { return colors[k % colors.size()]; };
    const LinePoint closing{4, 44, colorAt(1)};
    std::vector<LinePoint> line =
        closed ? std::vector<LinePoint>{closing} : std::vector<LinePoint>{{-40, 2, colorAt(0)}, {-40, 8, colorAt(1)}};
    const auto park = [&](double x, size_t until, bool leftForTheWindow) {
        // To and fro two pixels, so that no point repeats the one before, in steps too long for the wide writer to
        // take as a dense straight run (which it draws as one segment, a record fewer), from and back to the parking
        // point. Where the line goes on into the window, the collapsed run keeps the last step back, so that the
        // segment into the window turns from the same direction as in the full run.
        const double outwards = x < 0 ? -1 : 1;
        const size_t first = line.size();
        if (collapsed && leftForTheWindow)
            line.insert(line.end(), {{x, 20, colorAt(2)}, {x + 2 * outwards, 20, colorAt(2)}, {x, 20, colorAt(2)}});
        else if (collapsed)
            line.push_back({x, 20, colorAt(2)});
        else
            for (size_t k = 0; line.size() < until; ++k)
                line.push_back({k % 2 == 0 ? x : x + 2 * outwards, 20, colorAt(2)});
        const size_t run = line.size() - first;
        if (run >= 3 && run % 2 == 0) {
            line[line.size() - 2].x = x + 4 * outwards;
            line.back().x = x;
        }
    };
    park(-40, kFirstFillSegments - (closed ? kClosedLead : 0) - kHalf, true);
    double x = 10;
    bool low = true;
    for (size_t step = 0; step <= 2 * kHalf; ++step) {
        line.push_back({x, low ? 20.0 : 30.0, colorAt(step)});
        if (step % 2 == 0)
            x += 4;
        else
            low = !low;
    }
    park(104, collapsed ? line.size() + 1 : kCount - (closed ? 2 : 0), closed);
    // Back to the closing point along a row clear of the wave: segments that lie over each other blend once where
    // they are close enough in the line to see each other, in one fill, and twice across two.
    if (closed)
        line.insert(line.end(), {{104, 44, colorAt(1)}, closing});
    return line;
}

/// A hundred logical units to a window pixel (kLogicalWindow).
ZT_DCI_Point Logical(const LinePoint& point) {
    return {int32_t(100 * point.x + 50), int32_t(100 * point.y + 50), 0};
}

ZT_Point Pixels(const LinePoint& point) {
    return {float(point.x + 0.5), float(point.y - 0.5), 0};
}

TEST_P(WideLineSeams3D, DrawAWidePolylineAcrossTheSeamBetweenFillsAsInOneFill) {
    const std::vector<uint32_t> oneColor = {0x80000000};
    const std::vector<uint32_t> translucentList = {0x80FF0000, 0x800000FF, 0x8000A000};
    const std::vector<uint32_t> opaqueList = {0xFFFF0000, 0xFF0000FF, 0xFF00A000};
    for (const bool logical : {false, true}) {
        for (const float scale : {1.0f, 2.0f}) {
            View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, scale);
            view.Get(Options::Enable2DRetainMode)(true);
            for (const ZT_Line_Join join : {ZT_Line_Join::Round, ZT_Line_Join::Miter, ZT_Line_Join::Bevel}) {
                for (const int weight : {2, 3, 6}) {
                    for (const auto* colors : {&oneColor, &translucentList, &opaqueList}) {
                        for (const bool closed : {false, true}) {
                            const std::string label =
                                std::format("{}{}_x{}_join{}_w{}_{}", closed ? "closed_" : "",
                                            logical ? "logical" : "pixels", int(scale), int(join), weight,
                                            colors == &oneColor     ? "one"
                                            : colors == &opaqueList ? "opaque"
                                                                    : "list");
                            SCOPED_TRACE(label);
                            const auto draw = [&](bool collapsed) {
                                const std::vector<LinePoint> line = SquareWave(collapsed, *colors, closed);
                                if (!collapsed) {
                                    EXPECT_EQ(line.size(), kCount);
                                }
                                std::vector<ZT_RGB32> rgb;
                                for (const LinePoint& point : line)
                                    rgb.push_back(ZT_RGB32::from_argb(point.color));
                                ZT_Rendition pen = Pen(view, (*colors)[0]);
                                pen.set_transparency(true);
                                pen.set_line_weight(weight);
                                pen.set_line_join(join);
                                pen.set_anti_aliasing(true);
                                const int n = int(line.size());
                                if (logical) {
                                    pen.set_integer_coordinates(true);
                                    std::vector<ZT_DCI_Point> points;
                                    for (const LinePoint& point : line)
                                        points.push_back(Logical(point));
                                    return DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, [&] {
                                        view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDCI>, pen, n, points.data(),
                                                   rgb.data());
                                    });
                                }
                                std::vector<ZT_Point> points;
                                for (const LinePoint& point : line)
                                    points.push_back(Pixels(point));
                                view.Begin();
                                ForgetEntries();
                                view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, n, points.data(),
                                           rgb.data());
                                view.EndAndShow();
                                return view.Read();
                            };
                            const Picture split = draw(false);
                            const Picture whole = draw(true);
                            KeepPicture(split.Enlarged(8 / int(scale)), label);
                            EXPECT_GT(InkedPixels(whole), 40 * weight * int(scale * scale));
                            EXPECT_TRUE(SamePicture(split, whole, 2));
                        }
                    }
                }
            }
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
