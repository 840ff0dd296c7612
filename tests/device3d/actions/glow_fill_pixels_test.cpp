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

}  // namespace
}  // namespace Brivant::Graphics::Testing
