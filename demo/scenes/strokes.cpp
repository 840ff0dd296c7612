// Specimen sheets of lines and arcs.
#include <cmath>
#include <string>

#include "scenes/scenes.h"
#include "scenes/sheet.h"

namespace Brivant::Demo {
namespace {

// DrawCapsAndJoins and DrawArcs both walk this table in order, so a fifth row would show up twice:
// as a line at y 454 on one sheet and as a ring of radius 156 on the other.
constexpr std::pair<ZT_Line_Cap, const wchar_t*> kCaps[] = {{ZT_Line_Cap::Butt, L"butt"},
                                                            {ZT_Line_Cap::Square, L"square"},
                                                            {ZT_Line_Cap::Round, L"round"},
                                                            {ZT_Line_Cap::Diamond, L"diamond"}};
constexpr std::pair<ZT_Line_Join, const wchar_t*> kJoins[] = {{ZT_Line_Join::Miter, L"mitre"},
                                                              {ZT_Line_Join::Bevel, L"bevel"},
                                                              {ZT_Line_Join::Round, L"round"},
                                                              {ZT_Line_Join::Diamond, L"diamond"}};
// Solid is left out because Stroke has it by default, so strokes that name no pattern show it
// already.
constexpr Dashes kPatterns[] = {Dashes::Hidden, Dashes::Center, Dashes::Phantom, Dashes::Dotted};

/// The path of a wide line, drawn over it to show where caps and joins begin. It lets the line through, since a level
/// that draws every line thin draws both on the same pixels.
constexpr Stroke kPath{.color = WithAlpha(kPaper, 0x99)};

void DrawWeights(Sheet& sheet) {
    sheet.Label({40, 660}, L"Weights", 18);
    float y = 630;
    for (const int weight : {1, 3, 5, 7, 11, 15}) {
        sheet.Label({60, y - 5}, std::to_wstring(weight), 13, Align::Right, kFaintInk);
        sheet.Polyline({.weight = weight}, {{76, y}, {300, y - 8}});
        // The step grows with the weight so that thick lines do not crowd the next one: y runs
        // 630, 609, 586, 561, 534, 503.
        y -= 20 + weight;
    }
}

void DrawCapsAndJoins(Sheet& sheet) {
    sheet.Label({360, 660}, L"Caps", 18);
    for (float y = 622; const auto& [cap, name] : kCaps) {
        const Points line = {{450, y}, {600, y}};
        sheet.Label({360, y - 5}, name, 13, Align::Left, kFaintInk);
        // The wide line has to be drawn before its path, or it would cover the path. With rows 42
        // apart and a weight of 23, 19 pixels stay free between neighbours.
        sheet.Polyline({.color = kBlue, .weight = 23, .cap = cap}, line);
        sheet.Polyline(kPath, line);
        y -= 42;
    }

    sheet.Label({670, 660}, L"Joins", 18);
    for (float x = 680; const auto& [join, name] : kJoins) {
        // The legs go 24 pixels across for 85 up, so they meet at roughly 32 degrees, sharp enough
        // for the joins to look different. The corners start at x 680, 756, 832 and 908.
        const Points corner = {{x, 520}, {x + 24, 605}, {x + 48, 520}};
        sheet.Label({x + 24, 490}, name, 13, Align::Center, kFaintInk);
        sheet.Polyline({.color = kGreen, .weight = 17, .join = join}, corner);
        sheet.Polyline(kPath, corner);
        x += 76;
    }
}

void DrawDashes(Sheet& sheet) {
    sheet.Label({40, 430}, L"Line types", 18);
    for (float y = 400; const Dashes dashes : kPatterns) {
        sheet.Polyline({.dashes = dashes}, {{40, y}, {320, y}});
        sheet.Polyline({.weight = 3, .dashes = dashes, .cap = ZT_Line_Cap::Round}, {{360, y}, {630, y}});
        // The zigzag puts four legs and three corners under one pattern, which shows how the
        // dashes carry on round a bend.
        sheet.Polyline({.color = kRed, .dashes = dashes},
                       {{670, y - 8}, {740, y + 12}, {810, y - 8}, {880, y + 12}, {960, y - 8}});
        y -= 30;
    }
}

void DrawAnglesAndGlow(Host::View& view, Sheet& sheet) {
    sheet.Label({40, 250}, L"Shallow angles", 18);
    // Starts are 4 pixels apart while the rise grows with the square of i: none at i = 0, 0.5 at i
    // = 1 and 112.5 over the 280 pixels at i = 15, about 22 degrees. Most lines are therefore
    // nearly level, where stepping shows best.
    for (int i = 0; i < 16; ++i)
        sheet.Polyline({}, {{40, 40.0f + 4 * i}, {320, 40 + 4 * i + 0.5f * i * i}});

    sheet.Label({360, 250}, L"Highlight", 18);
    for (float y = 190; const int weight : {1, 3, 7}) {
        sheet.Polyline({.weight = weight, .highlighted = true},
                       {{370, y - 14}, {450, y + 18}, {540, y - 14}, {620, y + 18}});
        y -= 60;
    }

    sheet.Label({670, 250}, L"A colour at every point", 18);
    Points spiral;
    std::vector<ZT_RGB32> colors;
    // The radius grows by a quarter pixel and the angle by 0.11 radians a point, giving just under
    // seven turns that lie about 14 pixels apart and end at radius 99.75.
    for (int i = 0; i < 400; ++i) {
        // The sine swings the value between 0 and 220, so it fits a byte. Phases 0, 2 and 4 lie
        // about a third of a circle apart, which keeps the three channels out of step.
        const auto wave = [&](float phase) { return static_cast<uint8_t>(110 + 110 * std::sin(i * 0.03f + phase)); };
        spiral.push_back(Polar({810, 130}, i / 4.0f, i * 0.11f));
        colors.push_back({wave(0), wave(2), wave(4)});
    }
    // One count serves both arrays, so the loop must push exactly one colour for each point.
    view.Draw(ZT_Actions::GouraudPolyline<ZT_Space::k2D>, view.Pen(kInk), std::ssize(spiral), spiral.data(),
              colors.data());
}

}  // namespace

void DrawLines(Host::View& view) {
    Sheet sheet(view);
    DrawWeights(sheet);
    DrawCapsAndJoins(sheet);
    DrawDashes(sheet);
    DrawAnglesAndGlow(view, sheet);
}

void DrawArcs(Host::View& view) {
    Sheet sheet(view);
    sheet.Label({40, 660}, L"Circles", 18);
    for (int i = 1; i <= 11; ++i)
        sheet.Circle({.weight = i % 4 == 0 ? 5 : 1}, {180, 500}, 1.1f * i * i + 1);

    sheet.Label({360, 660}, L"Ellipses", 18);
    // Steps of 20 degrees stop at 160, because an ellipse turned by 180 degrees would fall on the
    // first one again.
    for (int i = 0; i < 9; ++i)
        sheet.Arc({.color = kBlue}, {500, 500}, {135, 40}, 0, 2 * kPi, i * kPi / 9);

    sheet.Label({680, 660}, L"Caps", 18);
    // The arcs sweep 4.3 radians, about 246 degrees, and so leave a gap where both caps can be
    // seen. Radii 36, 66, 96 and 126 keep 13 pixels between rings of weight 17.
    for (float radius = 36; const auto& [cap, name] : kCaps) {
        sheet.Arc({.color = kGreen, .weight = 17, .cap = cap}, {820, 500}, {radius, radius}, -0.7f, 3.6f);
        radius += 30;
    }

    sheet.Label({40, 320}, L"Line types", 18);
    // Circle and red arc share the radius, which runs 130, 106, 82, 58; the arc is flattened to
    // 0.7 of it, tilted and left open.
    for (float radius = 130; const Dashes dashes : kPatterns) {
        sheet.Circle({.dashes = dashes}, {180, 165}, radius);
        sheet.Arc({.color = kRed, .weight = 3, .dashes = dashes, .cap = ZT_Line_Cap::Round}, {500, 165},
                  {radius, 0.7f * radius}, 0.4f, 5.6f, 0.3f);
        radius -= 24;
    }

    sheet.Label({680, 320}, L"Highlight", 18);
    sheet.Circle({.highlighted = true}, {820, 165}, 120);
    sheet.Arc({.weight = 5, .highlighted = true}, {820, 165}, {85, 85}, 1, 5);
    sheet.Arc({.dashes = Dashes::Phantom, .highlighted = true}, {820, 165}, {55, 35});
}

}  // namespace Brivant::Demo
