// Glowing filled ellipses and sectors on the engine path, against the maths: the highlight fills the ellipse once,
// however it is routed (straight into the glow batch, triangulated by the host, clipped by a region through the
// host's polygon routine), and nothing beyond its sweep or its clip.
#include <zarvo/contour_set.h>
#include <zarvo/material.h>

#include <cmath>
#include <format>
#include <numbers>
#include <optional>
#include <string>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

using GlowFillPixels3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(GlowFillPixels3D);

constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kCenterX = 32;
constexpr double kCenterY = 24;

/// Whether device pixel (x, y) lies in the sector of `radius` from `start` to `end` (radians, end above start) about
/// the view's centre: none for pixels within a pixel and a half of the outline or an edge radius, which the fill's
/// pieces and the rasteriser may take either way.
std::optional<bool> InSector(int x, int y, double radius, double start, double end) {
    // Pixel (x, y) has its centre at (x + 0.5, y - 0.5).
    const double dx = x + 0.5 - kCenterX;
    const double dy = y - 0.5 - kCenterY;
    const double r = std::hypot(dx, dy);
    if (std::abs(r - radius) < 2.5)
        return std::nullopt;
    if (r > radius)
        return false;
    if (end - start >= kTurn)
        return true;
    if (r < 2.5)
        return std::nullopt;
    for (const double edge : {start, end}) {
        const double across = -dx * std::sin(edge) + dy * std::cos(edge);
        const double along = dx * std::cos(edge) + dy * std::sin(edge);
        if (along > -1 && std::abs(across) < 1.5)
            return std::nullopt;
    }
    double angle = std::atan2(dy, dx);
    while (angle < start)
        angle += kTurn;
    return angle <= end;
}

TEST_P(GlowFillPixels3D, FillTheirSweepOnceInTheHighlightAndNothingElse) {
    struct Case {
        const char* what;
        int radius;  ///< 18 makes at most 64 outline points, 300 more.
        double start, end;
        bool clipped;  ///< To the window's left half.
    };
    // End below start: the sweep runs from start - 2 pi.
    constexpr Case kCases[] = {
        {"small ellipse", 18, 0, kTurn, false},         {"small sector past half a turn", 18, 0, 4.5, false},
        {"small reversed sector", 18, 4.5, 0, false},   {"small short sector", 18, 0.5, 2, false},
        {"large ellipse", 300, 0, kTurn, false},        {"large sector", 300, 0, 4.5, false},
        {"small clipped ellipse", 18, 0, kTurn, true},  {"small clipped sector", 18, 0, 4.5, true},
        {"large clipped ellipse", 300, 0, kTurn, true},
    };
    for (const Level level : {Level::Advanced, Level::Basic}) {
        for (const bool order : {false, true}) {
            drawOrder = order;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            for (const Case& c : kCases) {
                for (const uint32_t highlight : {kRed, 0x80FF0000u}) {
                    SCOPED_TRACE(std::format("{}{}, {}, highlight {:08X}", NameOf(level), order ? ", draw order" : "",
                                             c.what, highlight));
                    ZT_Rendition pen = Pen(view, highlight);
                    pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(highlight), 0, 0}));
                    if (c.clipped)
                        pen.set_complex_clip(ZT_Contour_Set({{{-2, -2}, {32, -2}, {32, 50}, {-2, 50}}}));
                    const Picture picture =
                        Drawn(view, ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{int32_t(kCenterX), int32_t(kCenterY), 0},
                              ZT_DCI_Point{c.radius, c.radius, 0}, c.start, c.end, 0.0, nullptr);
                    const double start = c.end < c.start ? c.start - kTurn : c.start;
                    const uint32_t filled = BlendOver(highlight, kWindowColor);
                    int inside = 0;
                    const int apart = PixelsApartFrom(picture, [&](int x, int y) {
                        std::optional<bool> in = InSector(x, y, c.radius, start, c.end);
                        if (c.clipped && (x == 31 || x == 32))
                            in.reset();
                        else if (c.clipped && x > 32)
                            in = false;
                        if (!in)
                            return picture.AtDevice(x, y);
                        inside += *in ? 1 : 0;
                        return *in ? filled : kWindowColor;
                    });
                    EXPECT_EQ(apart, 0);
                    EXPECT_GT(inside, 100);
                }
            }
            Close(view);
        }
    }
    drawOrder = true;
}

// Radii of two lengths, of either sign (an axis the view mirrors) and turned by the third angle: the fill covers the
// ellipse that the host's outline points trace, grown by the glow width, in the turned frame.
TEST_P(GlowFillPixels3D, UnevenMirroredAndTurnedEllipsesFillTheirOutline) {
    struct Case {
        const char* what;
        int rx, ry;
        double start, end;
        int half;  ///< 0 the whole ellipse; 1 the half on the positive side of its own x axis, -1 the other.
        double turn = 0;
        int glowWidth = 0;
    };
    constexpr double kPi = std::numbers::pi;
    constexpr Case kCases[] = {
        {"wide", 26, 10, 0, kTurn, 0},
        {"tall", 8, 20, 0, kTurn, 0},
        {"large and wide", 200, 30, 0, kTurn, 0},
        {"wide upper half", 26, 10, 0, kPi, 1},
        {"reversed lower half", 26, 10, kPi, 0, -1},
        {"mirrored in y, upper half", 26, -10, 0, kPi, -1},
        {"mirrored in x, upper half", -26, 10, 0, kPi, 1},
        {"mirrored in both", -26, -10, 0, kTurn, 0},
        {"a quarter turn", 26, 10, 0, kTurn, 0, kPi / 2},
        {"an eighth turn", 26, 10, 0, kTurn, 0, kPi / 4},
        {"an eighth turn, upper half", 26, 10, 0, kPi, 1, kPi / 4},
        {"an eighth turn mirrored in y, upper half", 26, -10, 0, kPi, -1, kPi / 4},
        {"grown by its glow", 20, 8, 0, kTurn, 0, 0, 4},
    };
    for (const Level level : {Level::Advanced, Level::Basic}) {
        View3D& view = OpenAt(level, /*quibMode=*/false);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), c.what));
            ZT_Rendition pen = Pen(view, kRed);
            pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kRed), uint32_t(c.glowWidth), 0}));
            const Picture picture =
                Drawn(view, ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{int32_t(kCenterX), int32_t(kCenterY), 0},
                      ZT_DCI_Point{c.rx, c.ry, 0}, c.start, c.end, c.turn, nullptr);
            const double ax = std::abs(c.rx) + c.glowWidth;
            const double ay = std::abs(c.ry) + c.glowWidth;
            // The glow fades out beyond the longer radius, measured from the centre.
            const double fadesFrom = std::max(std::abs(c.rx), std::abs(c.ry)) - 1.5;
            int inside = 0;
            const int apart = PixelsApartFrom(picture, [&](int x, int y) {
                const double px = x + 0.5 - kCenterX;
                const double py = y - 0.5 - kCenterY;
                const double along = px * std::cos(c.turn) + py * std::sin(c.turn);
                const double across = -px * std::sin(c.turn) + py * std::cos(c.turn);
                // Of the outline, in units of the ellipse: within two pixels of it either way, any colour.
                const double e = std::hypot(along / ax, across / ay);
                if (std::abs(e - 1) < 2.4 / std::min(ax, ay) || (c.glowWidth > 0 && std::hypot(px, py) > fadesFrom))
                    return picture.AtDevice(x, y);
                bool in = e < 1;
                if (c.half != 0) {
                    if (std::abs(across) < 1.5)
                        return picture.AtDevice(x, y);
                    in = in && (c.half > 0 ? across > 0 : across < 0);
                }
                inside += in ? 1 : 0;
                return in ? kRed : kWindowColor;
            });
            EXPECT_EQ(apart, 0);
            EXPECT_GT(inside, 50);
        }
        Close(view);
    }
}

// A region with a hole clips the fill out of the hole, through the host's polygon routine, whether the fill goes
// straight to the glow batch or is triangulated by the host.
TEST_P(GlowFillPixels3D, ARegionWithAHoleLeavesTheHoleEmpty) {
    const ZT_Contour_Set holed({{{9.5f, 9.5f}, {50.5f, 9.5f}, {50.5f, 40.5f}, {9.5f, 40.5f}},
                                {{24.5f, 19.5f}, {40.5f, 19.5f}, {40.5f, 30.5f}, {24.5f, 30.5f}}});
    // Within a pixel of a region's edge either colour may show.
    const auto onEdge = [](int v, int edge) { return v == edge || v == edge + 1; };
    for (const Level level : {Level::Advanced, Level::Basic}) {
        View3D& view = OpenAt(level, /*quibMode=*/false);
        for (const int radius : {18, 300}) {
            SCOPED_TRACE(std::format("{}, radius {}", NameOf(level), radius));
            ZT_Rendition pen = Pen(view, kRed);
            pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kRed), 0, 0}));
            pen.set_complex_clip(holed);
            const Picture picture =
                Drawn(view, ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{int32_t(kCenterX), int32_t(kCenterY), 0},
                      ZT_DCI_Point{radius, radius, 0}, 0.0, kTurn, 0.0, nullptr);
            int inside = 0;
            const int apart = PixelsApartFrom(picture, [&](int x, int y) {
                const double r = std::hypot(x + 0.5 - kCenterX, y - 0.5 - kCenterY);
                const bool besideHole = (x >= 24 && x <= 41 && y >= 19 && y <= 31) &&
                                        (onEdge(x, 24) || onEdge(x, 40) || onEdge(y, 19) || onEdge(y, 30));
                if (std::abs(r - radius) < 2.5 || onEdge(x, 9) || onEdge(x, 50) || onEdge(y, 9) || onEdge(y, 40) ||
                    besideHole)
                    return picture.AtDevice(x, y);
                const bool inRegion = x > 10 && x < 50 && y > 10 && y < 40 && !(x > 25 && x < 40 && y > 20 && y < 30);
                const bool in = inRegion && r < radius;
                inside += in ? 1 : 0;
                return in ? kRed : kWindowColor;
            });
            EXPECT_EQ(apart, 0);
            EXPECT_GT(inside, 300);
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
