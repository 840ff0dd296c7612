// A specimen sheet of distance-field text: sizes, angles, slants, widths and colours, all from one set of glyphs.
#include <string>

#include "host/typeface.h"
#include "scenes/scenes.h"
#include "scenes/sheet.h"

namespace Brivant::Demo {
namespace {

using Host::TextStyle;

void DrawSizes(Host::View& view, Host::Typeface& sans) {
    float y = 600;
    for (const double size : {8, 11, 14, 20, 28, 40, 56}) {
        sans.Draw(view, view.Pen(kFaintInk), std::to_wstring(static_cast<int>(size)), 40, y, {.size = 12});
        sans.Draw(view, view.Pen(kInk), L"Flange DN 150", 80, y, {.size = size});
        y -= static_cast<float>(size) + 16;
    }
}

/// A fan of labels round a point, as on a bolt circle.
void DrawAngles(Host::View& view, Host::Typeface& sans, ZT_Point center) {
    for (int i = 0; i < 12; ++i) {
        const double angle = i * kPi / 6;
        const ZT_Point at = Polar(center, 40, static_cast<float>(angle));
        sans.Draw(view, view.Pen(i % 3 == 0 ? kRed : kInk), L"M16 x 2 - " + std::to_wstring(i * 30) + L"\u00B0", at.x,
                  at.y, {.size = 15, .rotation = angle});
    }
}

void DrawStyles(Host::View& view, Host::Typeface& sans) {
    const TextStyle styles[] = {{.size = 26},
                                {.size = 26, .oblique = 0.26},
                                {.size = 26, .widthFactor = 0.7},
                                {.size = 26, .widthFactor = 1.4}};
    const wchar_t* names[] = {L"Upright", L"Oblique 15\u00B0", L"Condensed 0.7", L"Extended 1.4"};
    for (size_t i = 0; i < std::size(styles); ++i)
        sans.Draw(view, view.Pen(kBlue), names[i], 40, 210 - 40.0f * i, styles[i]);
}

/// Translucent lettering over bands of colour, and light lettering on a dark title block.
void DrawColors(Host::View& view, Sheet& sheet, Host::Typeface& sans) {
    for (int i = 0; i < 4; ++i)
        sheet.FillBox(WithAlpha(kRed, 0x30 + 0x30 * i), {560.0f + 100 * i, 150}, {660.0f + 100 * i, 210});
    sans.Draw(view, view.Pen(WithAlpha(kInk, 150)), L"Translucent over colour", 580, 170, {.size = 30});

    sheet.FillBox(kInk, {560, 40}, {960, 120});
    sans.Draw(view, view.Pen(kPaper), L"DRAWING No. 4711-02", 580, 88, {.size = 24});
    sans.Draw(view, view.Pen(kAmber), L"Scale 1:2   Sheet 1 of 1", 580, 58, {.size = 16});
}

}  // namespace

void DrawLettering(Host::View& view) {
    Sheet sheet(view);
    Host::Typeface sans;
    sans.Draw(view, view.Pen(kInk), L"Distance-field text", 40, 650, {.size = 30});
    DrawSizes(view, sans);
    DrawAngles(view, sans, {760, 450});
    DrawStyles(view, sans);
    DrawColors(view, sheet, sans);
}

}  // namespace Brivant::Demo
