// Wide lines of the 3D device's engine path in a window with a backing scale of 2: a line weight counts the window's
// pixels, so the line is twice as many device pixels wide, as it is through the 2D pipeline and the host.
#include <cmath>
#include <format>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class ScaledLines3D : public Actions3DTest {
protected:
    /// `points`, given in device pixels of a 128 x 96 target, drawn as a smooth polyline of `pen` with a backing
    /// scale of `scale`: in window units of 1 / `scale` of them, on a target that is 128 x 96 at either scale.
    Picture DrawnSmoothAt(float scale, const std::vector<ZT_Point>& points,
                          const std::function<ZT_Rendition(View3D&)>& pen) {
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, scale);
        if (scale == 1) {
            view.SetSize(128, 96);
            Reestablish(view);
        }
        ZT_Rendition smooth = pen(view);
        smooth.set_anti_aliasing(true);
        std::vector<ZT_Point> placed;
        for (const ZT_Point& point : points)
            placed.push_back({point.x / scale, point.y / scale, 0});
        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, smooth,
                                      static_cast<uint32_t>(placed.size()), placed.data());
        Close(view);
        return picture;
    }
};
INSTANTIATE_ON_EVERY_SETUP(ScaledLines3D);

// How many device rows of a column are the line's colour in full.
int FullRows(const Picture& picture, int column, uint32_t color) {
    int rows = 0;
    for (int y = 0; y < picture.Height(); ++y)
        rows += picture.AtDevice(column, y) == color ? 1 : 0;
    return rows;
}

TEST_P(ScaledLines3D, AreTheirWeightInTheWindowsPixelsWide) {
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        // Quib mode off with the host's draw order on takes the wide line to the engine's line-weight writer.
        View3D& view = OpenAt(level, /*quibMode=*/false, /*scale=*/2);
        ZT_Rendition pen = Pen(view, kRed);
        pen.set_line_weight(3);
        const ZT_Point line[] = {{10, 20, 0}, {50, 20, 0}};
        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
        // 3 window pixels are 6 device pixels; the writer widens an even width to the next odd one.
        const int rows = FullRows(picture, 60, kRed);
        EXPECT_GE(rows, 6);
        EXPECT_LE(rows, 7);
        Close(view);
    }
}

// A smooth line that turns sharply is rounded outside the turn by how far its pixels lie past the point on the
// target: at a backing scale of 2 its points are window pixels, half as many as the target's, so the line draws as
// the one through the doubled points does at a scale of 1, whole up to the turn.
TEST_P(ScaledLines3D, TurnSmoothLinesSharplyAsThroughTheirDevicePixels) {
    const auto turning = [](float scale) {
        // About the centre of device pixel (80, 40), 15 window pixels in along x and out at 150 or -140 degrees.
        const ZT_Point vertex{80.5f / scale, 40.5f / scale, 0};
        std::vector<ZT_Point> points{{vertex.x - 30 / scale, vertex.y, 0}, vertex};
        for (const double degrees : {150.0, -140.0}) {
            const double angle = degrees * std::numbers::pi / 180;
            const ZT_Point& from = points.back();
            points.push_back({from.x + static_cast<float>(30 / scale * std::cos(angle)),
                              from.y + static_cast<float>(30 / scale * std::sin(angle)), 0});
        }
        return points;
    };
    const auto drawn = [&](float scale) {
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, scale);
        if (scale == 1) {
            view.SetSize(128, 96);
            Reestablish(view);
        }
        ZT_Rendition pen = Pen(view, 0x80000000);
        pen.set_anti_aliasing(true);
        const std::vector<ZT_Point> points = turning(scale);
        const Picture picture =
            Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, static_cast<uint32_t>(points.size()), points.data());
        KeepPicture(picture, std::format("sharp smooth turns at scale {}", scale));
        Close(view);
        return picture;
    };
    const Picture doubled = drawn(1);
    const Picture scaled = drawn(2);
    ASSERT_EQ(scaled.Width(), doubled.Width());
    EXPECT_TRUE(SamePicture(scaled, doubled, 2));
}

/// `points` after enough points below the view that the first batch fill ends on the fourth of them: there the writer
/// gives both segments about that point the cut of their mitre, which it works out from the points alone.
std::vector<ZT_Point> SeamedBefore(const std::vector<ZT_Point>& points) {
    constexpr size_t kFill = 32768;
    std::vector<ZT_Point> line;
    for (size_t i = 0; i + 4 < kFill; ++i)
        line.push_back({-200.3f - static_cast<float>(i % 2), -100.4f, 0});
    line.insert(line.end(), points.begin(), points.end());
    return line;
}

// Smooth lines meet on the mitre where their segments are long enough in the target's pixels: at a backing scale of 2
// a segment of the window's pixels is twice as long on the target, so a line that turns back by 172 degrees between
// arms of 40 window pixels, and a shallow zigzag of 1.3 window pixels a segment, draw as the lines through the doubled
// points do at a scale of 1, where each meets on the mitre and is blended once. Measured in window units, the turn
// found its segments too short for the mitre, and blended the hairpin's overlapping arms twice.
TEST_P(ScaledLines3D, MeetSmoothSegmentsOnTheMitreAsThroughTheirDevicePixels) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> points;  ///< In device pixels of a 128 x 96 target.
    };
    std::vector<ZT_Point> zigzag;
    for (int i = 0; i <= 30; ++i)
        zigzag.push_back({20.3f + 2.6f * static_cast<float>(i), 50.4f + (i % 2 == 1 ? 1.3f : 0.0f), 0});
    const double back = 8 * std::numbers::pi / 180;
    const Case cases[] = {
        {"turning back by 172 degrees",
         {{20.3f, 40.4f, 0},
          {100.3f, 40.4f, 0},
          {static_cast<float>(100.3 - 80 * std::cos(back)), static_cast<float>(40.4 + 80 * std::sin(back)), 0}}},
        {"shallow zigzag", zigzag},
        {"shallow zigzag across a full batch's cut", SeamedBefore(zigzag)},
    };
    for (const Case& c : cases) {
        for (const uint32_t color : {0x80000000u, 0xFF000000u}) {
            const std::string label = std::format("{}, colour {:08x}", c.name, color);
            SCOPED_TRACE(label);
            const auto drawn = [&](float scale) {
                return DrawnSmoothAt(scale, c.points, [color](View3D& view) { return Pen(view, color); });
            };
            const Picture doubled = drawn(1);
            const Picture scaled = drawn(2);
            ASSERT_EQ(scaled.Width(), doubled.Width());
            const ::testing::AssertionResult same = SamePicture(scaled, doubled, 2);
            EXPECT_TRUE(same);
            if (!same)
                KeepPicture(scaled, label + " at scale 2");
        }
    }
}

// The underlay of a smooth dashed line is one smooth piece a segment, which meets the next on the mitre as a smooth
// line's segments do, by their length in the target's pixels: at a backing scale of 2 the underlays of the hairpin
// and of the shallow zigzag, and of a line that closes on a turn between short segments, under clear dashes, draw as
// the ones through the doubled points at a scale of 1. Measured in window units, segments shorter than a pixel and a
// half (the zigzag's are 1.45 long, the closing ones 1.3) were too short for the mitre, and the turns between them
// lost pixels.
TEST_P(ScaledLines3D, MeetSmoothUnderlaysOnTheMitreAsThroughTheirDevicePixels) {
    std::vector<ZT_Point> zigzag;
    for (int i = 0; i <= 30; ++i)
        zigzag.push_back({20.3f + 2.6f * static_cast<float>(i), 50.4f + (i % 2 == 1 ? 1.3f : 0.0f), 0});
    const double back = 8 * std::numbers::pi / 180;
    const std::vector<ZT_Point> hairpin = {
        {20.3f, 40.4f, 0},
        {100.3f, 40.4f, 0},
        {static_cast<float>(100.3 - 80 * std::cos(back)), static_cast<float>(40.4 + 80 * std::sin(back)), 0}};
    // Closed, turning by 60 degrees where it closes, between segments of 2.6 device pixels; its other turns, by 30
    // degrees beside those segments and by 110 and 130 degrees between long ones, are on the mitre either way.
    const auto heading = [](double degrees) {
        const double angle = degrees * std::numbers::pi / 180;
        return ZT_Vector_D{std::cos(angle), std::sin(angle), 0};
    };
    const ZT_Point_D start{40.3, 20.4, 0};
    const ZT_Point_D second = start + heading(0) * 2.6;
    const ZT_Point_D third = second + heading(30) * 40.0;
    const ZT_Point_D last = start + heading(300) * -2.6;
    // Along 140 degrees to straight above the last point, then straight down to it.
    const ZT_Point_D fourth = third + heading(140) * ((last.x - third.x) / std::cos(140 * std::numbers::pi / 180));
    std::vector<ZT_Point> closing;
    for (const ZT_Point_D& point : {start, second, third, fourth, last, start})
        closing.push_back({static_cast<float>(point.x), static_cast<float>(point.y), 0});
    for (const auto& [name, points] : {std::pair{"turning back by 172 degrees", hairpin},
                                       {"shallow zigzag", zigzag},
                                       {"closing on a turn of 60 degrees", closing}}) {
        for (const uint32_t underlay : {0x80FF0000u, 0xFFFF0000u}) {
            const std::string label = std::format("{}, underlay {:08x}", name, underlay);
            SCOPED_TRACE(label);
            const auto drawn = [&](float scale) {
                return DrawnSmoothAt(scale, points, [underlay](View3D& view) {
                    // A pattern that the device dashes itself; one that it leaves to the host's routine, as it does
                    // Dashed, takes the colour of its gaps from the pattern mode there, not from the underlay.
                    ZT_Rendition pen = Pen(view, 0x00000000);
                    pen.set_line_pattern(ZT_Line_Pattern::Selection);
                    pen.set_underlay(1);
                    pen.set_color(ZT_RGB32::from_argb(underlay), true);
                    return pen;
                });
            };
            const Picture doubled = drawn(1);
            const Picture scaled = drawn(2);
            const ::testing::AssertionResult same = SamePicture(scaled, doubled, 2);
            EXPECT_TRUE(same);
            if (!same)
                KeepPicture(scaled, label + " at scale 2");
        }
    }
}

// A smooth dash that a point cuts meets its other piece on the mitre by their lengths in the target's pixels: at a
// backing scale of 2, a line of 1 window pixel to the point and 2 on, which is one dash of 3 window pixels, draws as
// the smooth solid line through the same points does. Its piece to the point, 2 device pixels long, is long enough
// for the mitre at turns of up to about 104 degrees; measured in window units (1 pixel, the mitre up to about 32
// degrees), the turns of 45 and 90 degrees lost pixels outside the turn. 20 and 135 degrees lie on either side of both
// bounds.
TEST_P(ScaledLines3D, TurnASmoothDashOnTheMitreAsTheLineThroughItsEnds) {
    for (const int degrees : {20, 45, 90, -90, 135}) {
        for (const uint32_t color : {0x80FF0000u, 0xFFFF0000u}) {
            const std::string label = std::format("turn of {} degrees, colour {:08x}", degrees, color);
            SCOPED_TRACE(label);
            const double angle = degrees * std::numbers::pi / 180;
            // In device pixels, about the centre of (64, 48).
            const ZT_Point vertex{64.6f, 48.8f, 0};
            const std::vector<ZT_Point> points = {{vertex.x - 2, vertex.y, 0},
                                                  vertex,
                                                  {vertex.x + static_cast<float>(4 * std::cos(angle)),
                                                   vertex.y + static_cast<float>(4 * std::sin(angle)), 0}};
            const auto drawn = [&](bool dashed) {
                return DrawnSmoothAt(2, points, [&](View3D& view) {
                    ZT_Rendition pen = Pen(view, color);
                    if (dashed)
                        pen.set_line_pattern(ZT_Line_Pattern::Selection);
                    return pen;
                });
            };
            const Picture solid = drawn(false);
            const Picture dashed = drawn(true);
            const ::testing::AssertionResult same = SamePicture(dashed, solid, 2);
            EXPECT_TRUE(same);
            if (!same)
                KeepPicture(dashed, label + ", dashed");
        }
    }
}

// A translucent open line on the engine path ends in a piece of its own from its last point along x, which covers that
// point's pixel once and reaches no further: a one-pixel segment of the plain lines (Basic takes no smoothing on the
// engine path), the short tail of the textured smooth ones (which the geometry flags choose in place of the
// instanced ones). At a backing scale of 2 too, where the point is a window pixel, two of the target's: both pieces
// reached a window unit along x (the tail 0.95 of one), and drew the pixel past the end of a line along x, and beside
// the end of one along y.
TEST_P(ScaledLines3D, EndATranslucentThinLineInItsLastDevicePixel) {
    const auto drawn = [&](Level level, int32_t geometry, float scale) {
        View3D& view = OpenAt(level, /*quibMode=*/false, scale);
        if (scale == 1)
            view.SetSize(128, 96);
        if (geometry != 0) {
            ZT_Option_Table parameters;
            parameters.add({"HQGEOM", geometry});
            view.Get(Options::DebuggingParameters)(parameters);
        }
        Reestablish(view);
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_color(Rgb(kBlack).with_alpha(128));
        pen.set_transparency(true);
        pen.set_anti_aliasing(true);
        // From and to the centres of device pixels (20, 40) and (100, 40), (60, 50) and (60, 80).
        const ZT_Point across[] = {{20.5f / scale, 40.5f / scale, 0}, {100.5f / scale, 40.5f / scale, 0}};
        const ZT_Point down[] = {{60.5f / scale, 50.5f / scale, 0}, {60.5f / scale, 80.5f / scale, 0}};
        view.Begin();
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, across);
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, down);
        view.EndAndShow();
        Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::format("translucent_end_{}_{}_{}", NameOf(level), geometry, scale));
        Close(view);
        return picture;
    };
    for (const auto& [level, geometry] : {std::pair{Level::Basic, 0}, std::pair{Level::Advanced, 8}}) {
        SCOPED_TRACE(std::format("{} {}", NameOf(level), geometry));
        const Picture one = drawn(level, geometry, 1);
        const Picture two = drawn(level, geometry, 2);
        for (const Picture* picture : {&one, &two}) {
            EXPECT_NE(picture->AtDevice(100, 40), kWindowColor);
            EXPECT_EQ(picture->AtDevice(101, 40), kWindowColor);
            EXPECT_NE(picture->AtDevice(60, 80), kWindowColor);
            EXPECT_EQ(picture->AtDevice(61, 80), kWindowColor);
        }
        EXPECT_TRUE(SamePicture(two, one, 4));
    }
}

// Outside draw order the host's y of 40.5 lies on the centre of window row 41. An opaque thin line that ends at window
// x 60.5 ends in window column 60, device columns 120 and 121 at a scale of 2: its last pixel, which the line list
// leaves out, is put back there and not past it into window column 61. A line along y that ends at window (10.5, 31.5),
// the corner of four device pixels at a scale of 2, takes its last pixel in device row 63, no farther along x than
// the device column of that corner.
TEST_P(ScaledLines3D, EndAnOpaqueThinLineInItsLastDevicePixel) {
    drawOrder = false;
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::format("{} at {} device pixels a unit", NameOf(level), scale));
            View3D& view = OpenAt(level, /*quibMode=*/false, float(scale));
            const ZT_Point across[] = {{20.5f, 40.5f, 0}, {60.5f, 40.5f, 0}};
            const ZT_Point down[] = {{10.5f, 10.5f, 0}, {10.5f, 30.5f, 0}};
            view.Begin();
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 2, across);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 2, down);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::format("opaque_end_{}_{}", NameOf(level), scale));
            const int row = 42 * scale - 1;
            EXPECT_EQ(picture.AtDevice(61 * scale - 1, row), kBlack);
            EXPECT_EQ(picture.AtDevice(61 * scale, row), kWindowColor);
            EXPECT_EQ(picture.AtDevice(61 * scale + 1, row), kWindowColor);
            const int lastRow = 32 * scale - 1;
            const int corner = 21 * scale / 2;
            EXPECT_TRUE(picture.AtDevice(corner, lastRow) == kBlack || picture.AtDevice(corner - 1, lastRow) == kBlack);
            EXPECT_EQ(picture.AtDevice(corner + 1, lastRow), kWindowColor);
            Close(view);
        }
    }
    drawOrder = true;
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
