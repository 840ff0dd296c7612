// A sheet of every engine-path primitive, drawn at Advanced with Quib mode off and at Fallback, enlarged to look at.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <zarvo/material.h>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using EngineSheet3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(EngineSheet3D);

constexpr int kWidth = 200;
constexpr int kHeight = 120;

/// Draws the sheet; answers the points at which each primitive must have painted, with their names.
struct Probe {
    const char* what;
    int x;
    int y;
};

std::vector<Probe> DrawSheet(View3D& view, const std::function<ZT_Rendition(uint32_t)>& pen) {
    const auto draw = [&](auto action, auto... arguments) { view->draw(action, arguments...); };
    // Lines: thin, wide, a colour list, Gouraud, glowing.
    const ZT_Point thin[] = {{10, 110}, {60, 110}};
    draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen(kBlack), 2, thin);
    ZT_Rendition wide = pen(kBlack);
    wide.set_line_weight(3);
    const ZT_Point thick[] = {{10, 102}, {60, 102}};
    draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 2, thick);
    const ZT_Point listed[] = {{10, 94}, {35, 94}, {60, 94}};
    const ZT_RGB32 listColors[] = {Rgb(kRed), Rgb(kBlue), Rgb(kRed)};
    draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen(kBlack), 3, listed, listColors, false);
    const ZT_Point shaded[] = {{10, 86}, {60, 86}};
    const ZT_RGB32 ends[] = {Rgb(kRed), Rgb(kBlue)};
    draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen(kBlack), 2, shaded, ends);
    ZT_Rendition glow = pen(kBlack);
    glow.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
    const ZT_Point glowing[] = {{10, 76}, {60, 76}};
    draw(ZT_Actions::Polyline<ZT_Space::kDC>, glow, 2, glowing);

    // Strips: one colour, a colour list, Gouraud, stippled in both pattern modes.
    const auto strip = [](float left, float bottom) {
        return std::vector<ZT_Point>{
            {left, bottom}, {left, bottom + 14}, {left + 30, bottom}, {left + 30, bottom + 14}};
    };
    const std::vector<ZT_Point> plain = strip(80, 96);
    draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen(kBlue), 4, plain.data());
    const ZT_RGB32 corners[] = {Rgb(kRed), Rgb(kRed), Rgb(kBlue), Rgb(kBlue)};
    const std::vector<ZT_Point> colorized = strip(120, 96);
    draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen(kBlack), 4, colorized.data(), corners, false);
    const std::vector<ZT_Point> gouraud = strip(160, 96);
    draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen(kBlack), 4, gouraud.data(), corners);
    for (const ZT_Pattern_Mode mode : {ZT_Pattern_Mode::Transparent, ZT_Pattern_Mode::Contrast}) {
        ZT_Rendition stippled = pen(kRed);
        stippled.set_face_mode(ZT_Face_Mode::Stipple);
        stippled.set_pattern_mode(mode);
        stippled.set_color(Rgb(kBlue), true);
        const std::vector<ZT_Point> pattern = strip(mode == ZT_Pattern_Mode::Transparent ? 80 : 120, 76);
        draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, pattern.data());
    }

    // Dots and markers, a translucent convex polygon over an opaque strip, and a glowing ellipse.
    const ZT_RGB32 green = Rgb(kGreen);
    draw(ZT_Actions::Dot<ZT_Space::kDC>, pen(kBlack), ZT_Point{10.5f, 60.5f}, &green);
    const ZT_DCI_Point markers[] = {{20, 60, 0}, {26, 60, 0}, {32, 60, 0}};
    draw(ZT_Actions::Polymarker2DI, pen(kRed), 3, markers);
    const std::vector<ZT_Point> under = strip(10, 10);
    draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen(kBlue), 4, under.data());
    std::vector<ZT_Point> hexagon;
    for (int i = 0; i < 6; ++i) {
        const double angle = std::numbers::pi * i / 3;
        hexagon.push_back({float(45 + 20 * std::cos(angle)), float(30 + 20 * std::sin(angle))});
    }
    const ZT_RGB32 faint = Rgb(0x80FF0000);
    draw(ZT_Actions::Polygon2D, pen(0x80FF0000), 6, hexagon.data(), &faint);
    draw(ZT_Actions::EllipseDCI, glow, ZT_DCI_Point{120, 30, 0}, ZT_DCI_Point{15, 10, 0}, 0.0, 2 * std::numbers::pi,
         0.0, nullptr);
    draw(ZT_Actions::EllipseDCI, glow, ZT_DCI_Point{160, 30, 0}, ZT_DCI_Point{15, 15, 0}, 0.0, std::numbers::pi / 2,
         0.0, nullptr);

    return {{"thin line", 30, 110}, {"wide line", 30, 102},     {"colour list", 30, 94}, {"Gouraud line", 30, 86},
            {"glow line", 30, 76},  {"strip", 95, 103},         {"colorized", 135, 103}, {"Gouraud strip", 175, 103},
            {"stipple 0", 95, 83},  {"stipple 1", 95 + 40, 83}, {"dot", 10, 60},         {"marker", 26, 60},
            {"polygon", 45, 30},    {"ellipse", 120, 30}};
}

/// A pixel within one of (x, y) is painted: which of the pixels round an integer point a dot takes is the space's.
bool InkedNear(const Picture& picture, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (picture.AtDevice(x + dx, y + dy) != kWhite)
                return true;
    return false;
}

TEST_P(EngineSheet3D, DrawsEveryPrimitiveAtBothLevelsAndBlendsThePolygonOnce) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level, /*quibMode=*/false);
        view.SetSize(kWidth, kHeight);
        Reestablish(view);
        view.Begin(kWhite);
        const std::vector<Probe> probes = DrawSheet(view, [&](uint32_t color) { return Pen(view, color); });
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("sheet_") + std::string(NameOf(level)));

        for (const Probe& probe : probes)
            EXPECT_TRUE(InkedNear(picture, probe.x, probe.y)) << probe.what;
        // The polygon blends once over white and once over the blue strip: 255 x (1 - 128/255) = 127 over white.
        const uint32_t overWhite = picture.AtDevice(45, 45);
        EXPECT_NEAR(int(overWhite >> 8 & 0xFF), 127, 2);
        const uint32_t overBlue = picture.AtDevice(36, 18);
        EXPECT_NEAR(int(overBlue >> 16 & 0xFF), 128, 2);
        EXPECT_NEAR(int(overBlue & 0xFF), 127, 2);
        // Between the primitives the sheet stays white.
        for (const auto& [x, y] : {std::pair{70, 110}, {115, 103}, {155, 103}, {5, 60}, {100, 60}})
            EXPECT_EQ(picture.AtDevice(x, y), kWhite) << x << ", " << y;
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
