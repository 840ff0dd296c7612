// Glow lines of many points, which are thinned before their geometry is built, glow as the lines through their corners
// do, which are too short to be thinned.
#include <zarvo/material.h>

#include <cmath>
#include <format>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using GlowThinning3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(GlowThinning3D);

/// The polyline through `corners` with points every `step` pixels or so along each side.
std::vector<ZT_Point> Dense(const std::vector<ZT_Point>& corners, float step) {
    std::vector<ZT_Point> points;
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const ZT_Point a = corners[i], b = corners[i + 1];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        const int n = std::max(1, int(std::lround(length / step)));
        for (int k = 0; k < n; ++k)
            points.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n, 0});
    }
    points.push_back(corners.back());
    return points;
}

// Closed outlines of half-pixel and two-pixel steps, a diagonal of tenth-pixel steps, a wide zigzag and a line that
// runs out and back on itself: every point between the corners lies on its side, so the thinned line is the line of its
// corners, on the engine path at every backing scale. A thinning that lost a corner, a turn back or the last point, or
// handed the glow a wrong count, would glow elsewhere.
TEST_P(GlowThinning3D, DenseLinesGlowAsTheLinesOfTheirCorners) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> corners;
        float step;
        int weight;
    };
    const Case cases[] = {
        {"closed_rect_half", {{10, 10, 0}, {54, 10, 0}, {54, 38, 0}, {10, 38, 0}, {10, 10, 0}}, 0.5f, 1},
        {"closed_rect_two", {{10, 10, 0}, {54, 10, 0}, {54, 38, 0}, {10, 38, 0}, {10, 10, 0}}, 2.0f, 1},
        {"diagonal_tenth", {{4, 6, 0}, {60, 41, 0}}, 0.1f, 1},
        {"zigzag_wide", {{6, 10, 0}, {30, 38, 0}, {34, 10, 0}, {58, 38, 0}}, 0.7f, 3},
        {"out_and_back", {{6, 20.5f, 0}, {58, 20.5f, 0}, {20, 20.5f, 0}}, 1.0f, 1},
    };
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const int scale : {1, 2}) {
            View3D& view = OpenAt(level, /*quibMode=*/false, float(scale));
            for (const Case& c : cases) {
                SCOPED_TRACE(std::format("{} scale {} {}", NameOf(level), scale, c.name));
                ZT_Rendition glow = Pen(view, kWhite);
                glow.set_line_weight(c.weight);
                glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kWhite), Rgb(kWhite), 3, 0}));
                const std::vector<ZT_Point> dense = Dense(c.corners, c.step);
                ASSERT_GE(dense.size(), 32u);
                const auto draw = [&](const std::vector<ZT_Point>& line) {
                    view.Begin(kBlack);
                    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, glow, int(line.size()), line.data());
                    view.EndAndShow();
                    return view.Read();
                };
                const Picture thinned = draw(dense);
                const Picture plain = draw(c.corners);
                KeepPicture(thinned.Enlarged(4 / scale), std::format("{}_{}_{}_dense", NameOf(level), scale, c.name));
                KeepPicture(plain.Enlarged(4 / scale), std::format("{}_{}_{}_corners", NameOf(level), scale, c.name));
                EXPECT_TRUE(SamePicture(thinned, plain, 2));
            }
            Close(view);
        }
    }
}

// A side of integer points a pixel apart that turns sharply back down: measured from a point kept a few pixels before
// the corner, the corner bent the line by less than the threshold of weight 8, and so did the whole next side, so the
// glow ran from there straight down and left the corner 6.8 pixels outside the line. The corner's pixel is the line's
// own colour, as where the line is drawn through its corners alone.
TEST_P(GlowThinning3D, DenseIntegerLinesKeepTheirSharpCornersInsideTheLine) {
    const ZT_DCI_Point corners[] = {{5, 4, 0}, {31, 42, 0}, {39, 4, 0}};
    std::vector<ZT_DCI_Point> dense;
    for (size_t i = 0; i + 1 < std::size(corners); ++i) {
        const ZT_DCI_Point a = corners[i], b = corners[i + 1];
        const int n = int(std::hypot(b.x - a.x, b.y - a.y));
        for (int k = 0; k < n; ++k)
            dense.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n, 0});
    }
    dense.push_back(corners[2]);
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::format("{} scale {}", NameOf(level), scale));
            View3D& view = OpenAt(level, /*quibMode=*/false, float(scale));
            ZT_Rendition glow = Pen(view, kWhite);
            glow.set_line_weight(8);
            glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kWhite), 3, 0}));
            const auto draw = [&](const ZT_DCI_Point* points, size_t count) {
                view.Begin(kBlack);
                view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, glow, int(count), points);
                view.EndAndShow();
                return view.Read();
            };
            const Picture thinned = draw(dense.data(), dense.size());
            const Picture plain = draw(corners, std::size(corners));
            const uint32_t line = plain.AtDevice(31 * scale, 42 * scale);
            EXPECT_EQ(thinned.AtDevice(31 * scale, 42 * scale), line)
                << KeepPicture(thinned.Enlarged(4 / scale), std::format("{}_{}_corner_dense", NameOf(level), scale))
                << KeepPicture(plain.Enlarged(4 / scale), std::format("{}_{}_corner_plain", NameOf(level), scale));
            EXPECT_EQ(Host::Red(line), 255);
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
