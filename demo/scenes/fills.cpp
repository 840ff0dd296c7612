// Specimen sheets of filled shapes, opaque and translucent.
#include <zarvo/image.h>

#include <cmath>

#include "scenes/scenes.h"
#include "scenes/sheet.h"

namespace Brivant::Demo {
namespace {

// Draws two sheets of filled shapes through the view's draw actions and the Sheet helper.
// DrawFills sets out six kinds of fill in three columns and two rows, with y running upwards;
// DrawTransparency piles translucent shapes on one another. Ring supplies the triangle strip for
// both the colour wheel and the discs, and Chequerboard the picture for both the texture and the
// plain image. The palette is cycled by index, so its length also decides how colours repeat.
constexpr uint32_t kPalette[] = {kRed, kAmber, kGreen, kBlue};

/// A chequerboard that is red towards its top and green towards its right, so that it shows which way up it is.
ZT_Shared_Image Chequerboard(int size) {
    std::vector<ZT_RGB32> pixels;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            // Integer division gives a cell number from 0 to 7 each way, and an odd sum takes the
            // tint. At size 256, row 40 and column 10 give 1 + 0, so that pixel is tinted.
            const bool light = (row * 8 / size + column * 8 / size) % 2 == 0;
            const ZT_RGB32 tint{.b = 140,
                                .g = static_cast<uint8_t>(column * 255 / size),
                                .r = static_cast<uint8_t>(255 - row * 255 / size)};
            pixels.push_back(light ? ZT_RGB32::from_argb(0xFFF4F4F4) : tint);
        }
    }
    return {size, size, ZT_Raster_Format::RGB32, 0, pixels.data()};
}

/// A triangle strip that goes once round a ring.
Points Ring(ZT_Point center, float innerRadius, float outerRadius) {
    constexpr int kSteps = 72;
    Points strip;
    // The extra step closes the ring: step 72 wraps to angle 0 and repeats the first pair exactly,
    // so rounding cannot leave a gap. The strip has 73 pairs, 146 points.
    for (int i = 0; i <= kSteps; ++i) {
        for (const float radius : {innerRadius, outerRadius})
            strip.push_back(Polar(center, radius, i % kSteps * 2 * kPi / kSteps));
    }
    return strip;
}

void DrawColorWheel(Host::View& view, ZT_Point center) {
    const Points strip = Ring(center, 45, 125);
    std::vector<ZT_RGB32> colors;
    for (const ZT_Point& point : strip) {
        const float hue = std::atan2(point.y - center.y, point.x - center.x);
        const float depth = std::hypot(point.x - center.x, point.y - center.y);
        const auto channel = [&](int i) {
            // At the outer radius of 125 the product reaches 250, so a channel stays between 5 and
            // 255. A radius above 127.5 would take it below zero.
            return static_cast<uint8_t>(255 - depth * (1 + std::cos(hue + i * 2 * kPi / 3)));
        };
        colors.push_back({channel(0), channel(1), channel(2)});
    }
    view.Draw(ZT_Actions::GouraudPolytriangle<ZT_Space::k2D>, view.Pen(kInk), std::ssize(strip), strip.data(),
              colors.data());
}

void DrawTexturedSquare(Host::View& view, ZT_Point center) {
    ZT_Rendition pen = view.Pen(0xFFFFFFFF);
    pen.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(Chequerboard(256))));
    const auto corner = [&](int quarter) { return Polar(center, 135, 0.3f + kPi / 4 + quarter * kPi / 2); };
    // A strip needs its corners in zigzag order; taken in turn round the square, the two triangles
    // would overlap and leave part of it bare. Each entry of `parameters` belongs to the corner at
    // the same index.
    const ZT_Point strip[] = {corner(2), corner(3), corner(1), corner(0)};
    const ZT_Parameter parameters[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    view.Draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, pen, 4, strip, nullptr, parameters, 2, nullptr, nullptr);
}

/// Bands of colour, seen through a star with a hole.
void DrawClippedBands(Host::View& view, Sheet& sheet, ZT_Point center) {
    const ZT_Contour_Set region({Star(center, 130, 80, 8), Star(center, 45, 45, 16)});
    for (int i = 0; i < 16; ++i) {
        ZT_Rendition pen = view.Pen(kPalette[i % std::size(kPalette)]);
        pen.set_complex_clip(region);
        // Each band starts where the last one ended and leans 60 to the right. The sixteen run
        // from -200 to 152 at the bottom and from -140 to 212 at the top, enough to cover the
        // star.
        const float x = center.x - 200 + 22 * i;
        sheet.Fill(pen,
                   {{x, center.y - 135}, {x + 22, center.y - 135}, {x + 82, center.y + 135}, {x + 60, center.y + 135}});
    }
}

// With an inner radius of 0 every other strip point is the centre, so half the triangles have no
// area and the rest form a fan.
void DrawDisc(Host::View& view, uint32_t color, ZT_Point center, float radius) {
    const Points strip = Ring(center, 0, radius);
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, view.Pen(color), std::ssize(strip), strip.data());
}

}  // namespace

void DrawFills(Host::View& view) {
    Sheet sheet(view);
    sheet.Label({40, 660}, L"Flat", 18);
    sheet.Fill(kAmber, Star({180, 500}, 135, 55, 5));
    sheet.Fill(kRed, Star({180, 500}, 40, 40, 3));

    sheet.Label({360, 660}, L"Gouraud", 18);
    DrawColorWheel(view, {500, 505});

    sheet.Label({680, 660}, L"Textured", 18);
    DrawTexturedSquare(view, {820, 505});

    sheet.Label({40, 320}, L"Image", 18);
    view.Draw(ZT_Actions::ImageDCI, view.Pen(kInk), {60, 285}, Chequerboard(240));

    sheet.Label({360, 320}, L"Complex clip", 18);
    DrawClippedBands(view, sheet, {500, 165});

    sheet.Label({680, 320}, L"Sectors", 18);
    for (double start = 0; const uint32_t color : kPalette) {
        // Each sector begins where the last ended and is 1.35 times as wide: the ends are 0.9,
        // 2.115, 3.755 and 5.970. That stays short of a full turn, 6.283; a fifth colour would
        // overrun it.
        const double end = 1.35 * start + 0.9;
        view.Draw(ZT_Actions::EllipseDCI, view.Pen(color), {820, 165}, {130, 100}, start, end, 0, nullptr);
        start = end;
    }
}

/// The renderers draw family by family, yet each pixel blends its fragments in the order the host gave them.
void DrawTransparency(Host::View& view) {
    Sheet sheet(view);
    view.BeginLongTermData();
    for (float x = 40; x <= 960; x += 40)
        sheet.Polyline({.color = 0xFFC8CCD2}, {{x, 40}, {x, 620}});

    for (float angle = kPi / 2; const uint32_t color : {kRed, kGreen, kBlue}) {
        // The centres lie 80 from a common point and the radius is 140, so all three discs cover
        // the middle.
        DrawDisc(view, WithAlpha(color, 128), Polar({260, 320}, 80, angle), 140);
        angle += 2 * kPi / 3;
    }

    for (int i = 0; i < 12; ++i) {
        const ZT_Point center = Polar({730, 330}, 120, i * kPi / 6);
        // The colour repeats every four shapes and the kind every three, so the twelve shapes show
        // each pairing once.
        const uint32_t color = WithAlpha(kPalette[i % std::size(kPalette)], 150);
        if (i % 3 == 0)
            sheet.Fill(color, Star(center, 100, 55, 5));
        else if (i % 3 == 1)
            sheet.Circle({.color = color, .weight = 25}, center, 70);
        else
            sheet.Outline({.color = color, .weight = 21, .join = ZT_Line_Join::Round}, Star(center, 80, 80, 2));
    }
    view.EndLongTermData();
    sheet.Label({40, 655}, L"Per-pixel transparency: triangles, wide lines and arcs, sorted at every pixel", 18);
}

}  // namespace Brivant::Demo
