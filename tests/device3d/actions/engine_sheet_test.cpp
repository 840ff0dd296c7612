// A sheet of every engine-path primitive, drawn at Advanced with Quib mode off and at Fallback, enlarged to look at.
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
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
    // A sweep of 0.5 at radius 20 grown by 3 is 0.5 x 4 sqrt(23) / 2 pi = 1.53 pieces: three arc points and the centre.
    draw(ZT_Actions::EllipseDCI, glow, ZT_DCI_Point{72, 20, 0}, ZT_DCI_Point{20, 20, 0}, 0.0, 0.5, 0.0, nullptr);

    // A strip textured by a host image, green on its left half and red on its right, and glyph pixels.
    const uint32_t halves[] = {kGreen, kRed};
    ZT_Rendition imaged = pen(kBlack);
    imaged.set_material(
        ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(ZT_Shared_Image(2, 1, ZT_Raster_Format::RGB32, 0, halves))));
    const std::vector<ZT_Point> textured = strip(160, 76);
    const ZT_Parameter across[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, textured.data(), nullptr, across, 1, nullptr,
         nullptr);
    const std::vector<uint8_t> covered(6, 255);
    view.Get(Options::BlitGlyph)(view.Device(), pen(kBlack), {50, 62}, &green, 3, 2, 3, covered.data());

    return {{"thin line", 30, 110}, {"wide line", 30, 102},     {"colour list", 30, 94},  {"Gouraud line", 30, 86},
            {"glow line", 30, 76},  {"strip", 95, 103},         {"colorized", 135, 103},  {"Gouraud strip", 175, 103},
            {"stipple 0", 95, 83},  {"stipple 1", 95 + 40, 83}, {"dot", 10, 60},          {"marker", 26, 60},
            {"polygon", 45, 30},    {"ellipse", 120, 30},       {"short sector", 83, 21}, {"textured", 175, 83},
            {"glyph", 51, 61}};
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
    std::optional<Picture> advanced;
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
        // The short sector is filled from its centre across its first two arc points, and nothing beyond its sweep.
        EXPECT_EQ(picture.AtDevice(83, 21), kBlue);
        EXPECT_EQ(picture.AtDevice(80, 28), kWhite);
        // The textured strip samples its image by its own coordinates.
        EXPECT_EQ(picture.AtDevice(165, 83), kGreen);
        EXPECT_EQ(picture.AtDevice(185, 83), kRed);
        // The glyph's six pixels, each drawn once in its ink.
        int glyph = 0;
        for (int y = 55; y <= 68; ++y)
            for (int x = 45; x <= 60; ++x)
                glyph += picture.AtDevice(x, y) == kGreen;
        EXPECT_EQ(glyph, 6);
        // Between the primitives the sheet stays white.
        for (const auto& [x, y] : {std::pair{70, 110}, {115, 103}, {155, 103}, {5, 60}, {100, 60}})
            EXPECT_EQ(picture.AtDevice(x, y), kWhite) << x << ", " << y;
        // With the gate closed both levels hand every primitive of the sheet to the same engine bodies.
        if (advanced) {
            EXPECT_TRUE(SamePicture(picture, *advanced));
        } else {
            advanced = picture;
        }
        Close(view);
    }
}

/// A glowing polyline of 40 points that runs out along a row and back a hair beside it, as a narrow slot's outline seen
/// from afar, is thinned before it is drawn; thinned, it must still reach its far end and cover every pixel before its
/// turn (at x = 46, the left edge of column 46) that its way out alone covers (20 points, too few to be thinned), on
/// each level whose engine path thins glow lines. Beyond the turn the two differ by their shape: the way out alone ends
/// in a cap, the slot in the join of a turn back.
TEST_P(EngineSheet3D, KeepsTheFarEndOfAGlowingLineThatTurnsBackBesideItself) {
    std::vector<ZT_Point> out;
    for (int i = 0; i < 20; ++i)
        out.push_back({float(8 + 2 * i), 8.5f});
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        View3D& view = OpenAt(level, /*quibMode=*/false);
        ZT_Rendition glow = Pen(view, kBlack);
        glow.set_line_weight(3);
        glow.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
        const Picture outOnly = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, glow, 20, out.data());
        ASSERT_NE(outOnly.AtDevice(45, 8), kWindowColor) << NameOf(level);
        for (const float apart : {0.001f, 0.005f}) {
            SCOPED_TRACE(std::string(NameOf(level)) + " " + std::to_string(apart));
            std::vector<ZT_Point> slot = out;
            for (int i = 18; i >= -1; --i)
                slot.push_back({float(8 + 2 * i), 8.5f + apart});
            const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, glow, 40, slot.data());
            KeepPicture(picture.Enlarged(4), std::string("glow_slot_") + std::string(NameOf(level)));
            int missing = 0;
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < 46; ++x)
                    missing += outOnly.AtDevice(x, y) != kWindowColor && picture.AtDevice(x, y) == kWindowColor;
            EXPECT_EQ(missing, 0);
            EXPECT_NE(picture.AtDevice(45, 8), kWindowColor);
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
