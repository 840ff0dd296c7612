// An engineering sheet: a six-bolt flange seen from the front and in section.
#include <cmath>
#include <format>

#include "scenes/flange.h"
#include "scenes/scenes.h"

namespace Brivant::Demo {
namespace {

// Draws the flange sheet in window pixels, with y running upwards. The part's millimetres are
// multiplied by the scale once, in the constants below, and Dimension divides by it again, so that
// the figures it writes are millimetres. DrawFlange passes one Sheet through the frame, the front
// view, the section and the selection, in that order. Arrow, Dimension, Note and DrawFrame stand
// outside the unnamed namespace because the model scene calls them too.
constexpr float kScale = 2.5f;  // Pixels to the millimetre.

// The part, in pixels.
constexpr float kRimRadius = Flange::kRimRadius * kScale;
constexpr float kBoltCircleRadius = Flange::kBoltCircleRadius * kScale;
constexpr float kBoltHoleRadius = Flange::kBoltHoleRadius * kScale;
constexpr float kHubRadius = Flange::kHubRadius * kScale;
constexpr float kRecessRadius = Flange::kRecessRadius * kScale;
constexpr float kBoreRadius = Flange::kBoreRadius * kScale;
constexpr float kKeyHalfWidth = Flange::kKeyHalfWidth * kScale;
// Measured from the axis, not from the bore: 26 mm against a bore radius of 22, so the keyway is
// cut 4 mm deep at the top of the bore.
constexpr float kKeyTop = Flange::kKeyTop * kScale;
constexpr float kPlateThickness = Flange::kPlateThickness * kScale;
constexpr float kRecessDepth = Flange::kRecessDepth * kScale;
constexpr float kLength = Flange::kLength * kScale;
constexpr float kChamfer = Flange::kChamfer * kScale;
constexpr float kFillet = Flange::kFillet * kScale;
constexpr int kBolts = Flange::kBolts;

constexpr ZT_Point kFront = {290, 410};    // The axis.
// Shares its y with the front view, so that each radius stands at the same height in both.
constexpr ZT_Point kSection = {680, 410};  // Where the axis meets the plate's face.

constexpr Stroke kVisible{.weight = 3, .cap = ZT_Line_Cap::Round, .join = ZT_Line_Join::Round};
constexpr Stroke kThin{};
constexpr Stroke kHidden{.color = kFaintInk, .dashes = Dashes::Hidden};
constexpr Stroke kCenterLine{.color = kRed, .dashes = Dashes::Center};

// Bolt 0 is at the top and the count runs anticlockwise in steps of 60 degrees. Bolts 0 and 3
// therefore lie on the vertical cutting plane, which is why each half of the section shows a hole.
ZT_Point BoltCenter(int bolt) {
    return Polar(kFront, kBoltCircleRadius, kPi / 2 + bolt * 2 * kPi / kBolts);
}

void DrawCuttingPlane(Sheet& sheet) {
    for (const float side : {1.0f, -1.0f}) {
        // The mark stands 42 beyond the rim, and its heavy stroke runs 20 back towards the axis,
        // stopping 4 clear of the centre line, which ends at 18.
        const ZT_Point mark{kFront.x, kFront.y + side * (kRimRadius + 42)};
        sheet.Polyline(kVisible, {{mark.x, mark.y - side * 20}, mark});
        sheet.Polyline(kThin, {mark, {mark.x + 30, mark.y}});
        Arrow(sheet, kInk, {mark.x + 36, mark.y}, 0);
        sheet.Label({mark.x + 42, mark.y - 7}, L"A", 20);
    }
}

void DrawFrontView(Sheet& sheet) {
    const auto [x, y, z] = kFront;
    sheet.Circle(kVisible, kFront, kRimRadius);
    sheet.Circle(kVisible, kFront, kHubRadius);
    sheet.Circle(kThin, kFront, kHubRadius - kChamfer);
    sheet.Circle(kHidden, kFront, kRecessRadius);

    // Half the angle that the keyway takes out of the bore. Its sides meet the circle at 55 *
    // cos(asin(15 / 55)), about 52.9 above the axis; the key must stay narrower than the bore for
    // the arcsine to exist.
    const float keyAngle = std::asin(kKeyHalfWidth / kBoreRadius);
    const float keyFoot = y + kBoreRadius * std::cos(keyAngle);
    // Runs anticlockwise from the keyway's left side to its right, the long way round; 2.5 pi is
    // the top again after one turn. The polyline that follows starts and ends on the ends of this
    // arc.
    sheet.Arc(kVisible, kFront, {kBoreRadius, kBoreRadius}, kPi / 2 + keyAngle, 2.5f * kPi - keyAngle);
    sheet.Polyline(kVisible, {{x - kKeyHalfWidth, keyFoot},
                              {x - kKeyHalfWidth, y + kKeyTop},
                              {x + kKeyHalfWidth, y + kKeyTop},
                              {x + kKeyHalfWidth, keyFoot}});

    sheet.Circle(kCenterLine, kFront, kBoltCircleRadius);
    sheet.Polyline(kCenterLine, {{x - kRimRadius - 18, y}, {x + kRimRadius + 18, y}});
    sheet.Polyline(kCenterLine, {{x, y - kRimRadius - 18}, {x, y + kRimRadius + 18}});
    for (int bolt = 0; bolt < kBolts; ++bolt) {
        const ZT_Point center = BoltCenter(bolt);
        // The angle from the axis makes each tick radial, so it crosses the bolt circle at a right
        // angle.
        const float angle = std::atan2(center.y - y, center.x - x);
        sheet.Circle(kVisible, center, kBoltHoleRadius);
        sheet.Polyline({.color = kRed}, {Polar(center, -24, angle), Polar(center, 24, angle)});
    }

    DrawCuttingPlane(sheet);
    // These texts are fixed, not worked out: 12 and 124 are twice the radii of the bolt hole and
    // the bolt circle, and 6 is the bolt count, so they must be changed along with those
    // constants.
    Note(sheet, BoltCenter(5), kBoltHoleRadius, 1.3f, 130, L"6 \u00D7 \u00D812 THRU");
    Note(sheet, kFront, kBoltCircleRadius, -1.0f, 100, L"\u00D8124 B.C.");
}

/// The half of the section above (`side` 1) or below (-1) the axis. The plane cuts a bolt hole in each.
void DrawHalfSection(Sheet& sheet, float side, float boreRadius) {
    // Turns a distance along the axis from the plate's face and a distance from the axis into a
    // window point. A `side` of -1 mirrors everything built with it.
    const auto at = [&](float along, float radius) { return ZT_Point{kSection.x + along, kSection.y + side * radius}; };
    const float holeInner = kBoltCircleRadius - kBoltHoleRadius;
    const float holeOuter = kBoltCircleRadius + kBoltHoleRadius;

    const Points rim = {at(0, holeOuter), at(0, kRimRadius - kChamfer), at(kChamfer, kRimRadius),
                        at(kPlateThickness, kRimRadius), at(kPlateThickness, holeOuter)};
    // The order matters, because the outline closes from its last point to its first. The list
    // ends on the plate's back face, the fillet points appended below lead from there to the hub,
    // and the closing edge runs along the hub to its chamfer.
    Points hub = {at(kLength - kChamfer, kHubRadius),
                  at(kLength, kHubRadius - kChamfer),
                  at(kLength, boreRadius),
                  at(kRecessDepth, boreRadius),
                  at(kRecessDepth, kRecessRadius),
                  at(0, kRecessRadius),
                  at(0, holeInner),
                  at(kPlateThickness, holeInner)};
    for (int i = 0; i <= 6; ++i) {
        // Worked out in (along, radius) and only then passed through `at`, so the arc is mirrored
        // too. It goes from (45, 115) on the plate to (60, 100) on the hub in six steps of 15
        // degrees.
        const ZT_Point fillet = Polar({kPlateThickness + kFillet, kHubRadius + kFillet}, kFillet, kPi + i * kPi / 12);
        hub.push_back(at(fillet.x, fillet.y));
    }

    for (const Points& cut : {rim, hub}) {
        // Fill, hatching, outline: each would be covered if the fill came later.
        sheet.Fill(0xFFE9ECF0, cut);
        sheet.Hatch({.color = kFaintInk}, cut, 10);
        sheet.Outline(kVisible, cut);
    }
    // Edges seen beyond the cut: the plate's two faces across the bolt hole, then the recess and
    // the bore from the axis outwards, where the two halves meet.
    for (const float along : {0.0f, kPlateThickness})
        sheet.Polyline(kVisible, {at(along, holeInner), at(along, holeOuter)});
    sheet.Polyline(kVisible, {at(0, 0), at(0, kRecessRadius)});
    for (const float along : {kRecessDepth, kLength})
        sheet.Polyline(kVisible, {at(along, 0), at(along, boreRadius)});
    sheet.Polyline(kCenterLine, {at(-12, kBoltCircleRadius), at(kPlateThickness + 14, kBoltCircleRadius)});
}

void DrawSection(Sheet& sheet) {
    const auto [x, y, z] = kSection;
    // The keyway is at the top, so the upper half is cut back to the keyway's floor and the lower
    // half only to the bore.
    DrawHalfSection(sheet, 1, kKeyTop);
    DrawHalfSection(sheet, -1, kBoreRadius);
    // The edge where the keyway's side meets the bore, behind the cut: 53 above the axis, which
    // matches the 52.9 of the front view.
    sheet.Polyline(kThin, {{x + kRecessDepth, y + kBoreRadius - 2}, {x + kLength, y + kBoreRadius - 2}});
    sheet.Polyline(kCenterLine, {{x - 20, y}, {x + kLength + 20, y}});

    Dimension(sheet, {x, y + kRimRadius}, {x + kPlateThickness, y + kRimRadius}, {0, 28}, kScale);
    Dimension(sheet, {x, y - kRimRadius}, {x + kLength, y - kHubRadius}, {0, -32}, kScale);
    Dimension(sheet, {x + kLength, y - kHubRadius}, {x + kLength, y + kHubRadius}, {36, 0}, kScale, L"\u00D8");
    Dimension(sheet, {x, y - kRimRadius}, {x, y + kRimRadius}, {-86, 0}, kScale, L"\u00D8");
    sheet.Label({x + kLength / 2, y - kRimRadius - 62}, L"SECTION A\u2013A", 17, Align::Center);
}

/// The user has dragged a box over one bolt hole.
void DrawSelection(Sheet& sheet) {
    const ZT_Point hole = BoltCenter(2);
    // Rounding puts the box on whole pixels: the hole's x of about 155.8 becomes 156, and the box
    // runs from 72 to 208.
    const ZT_Point low{std::round(hole.x) - 84, std::round(hole.y) - 62};
    const ZT_Point high{low.x + 136, low.y + 104};
    sheet.FillBox(WithAlpha(kBlue, 36), low, high);
    sheet.Box({.color = kBlue}, low, high);
    sheet.Circle({.weight = 3, .highlighted = true}, hole, kBoltHoleRadius);
}

}  // namespace

void Arrow(Sheet& sheet, uint32_t color, ZT_Point tip, float pointing) {
    constexpr float kHalfAngle = 0.24f;
    // The negative distance puts both barbs behind the tip.
    sheet.Fill(color, {tip, Polar(tip, -14, pointing - kHalfAngle), Polar(tip, -14, pointing + kHalfAngle)});
}

void Dimension(Sheet& sheet, ZT_Point a, ZT_Point b, ZT_Point shift, float pixelsPerMillimetre,
               std::wstring_view prefix) {
    const float outward = std::atan2(shift.y, shift.x);
    const ZT_Point from{a.x + shift.x, a.y + shift.y};
    // Takes one coordinate from `from`, so the line stays level or upright even when the ends
    // differ. For the hub's length the ends are 100 apart in y, yet the line is 140 long and reads
    // 56.
    const ZT_Point to = shift.x == 0 ? ZT_Point{b.x, from.y} : ZT_Point{from.x, b.y};
    // The extension lines start 5 clear of the part and pass the dimension line by 6.
    sheet.Polyline(kDimension, {Polar(a, 5, outward), Polar(from, 6, outward)});
    sheet.Polyline(kDimension, {Polar(b, 5, outward), Polar(to, 6, outward)});
    sheet.Polyline(kDimension, {from, to});

    const float direction = std::atan2(to.y - from.y, to.x - from.x);
    Arrow(sheet, kDimension.color, from, direction + kPi);
    Arrow(sheet, kDimension.color, to, direction);

    const std::wstring text =
        std::format(L"{}{:.0f}", prefix, std::hypot(to.x - from.x, to.y - from.y) / pixelsPerMillimetre);
    if (shift.x == 0)
        sheet.Label({(from.x + to.x) / 2, from.y + 5}, text, 15, Align::Center, kDimension.color);
    else
        sheet.Label({from.x + 6, (from.y + to.y) / 2 + 8}, text, 15, Align::Left, kDimension.color);
}

void Note(Sheet& sheet, ZT_Point center, float radius, float angle, float reach, std::wstring_view text) {
    const ZT_Point tip = Polar(center, radius, angle);
    const ZT_Point knee = Polar(tip, reach, angle);
    // The shoulder always runs to the right, because the text is set from its left end.
    sheet.Polyline(kDimension, {tip, knee, {knee.x + 14, knee.y}});
    Arrow(sheet, kDimension.color, tip, angle + kPi);
    sheet.Label({knee.x + 19, knee.y - 5}, text, 15, Align::Left, kDimension.color);
}

void DrawFrame(Sheet& sheet) {
    sheet.Box({.weight = 3}, {20, 20}, {kSceneWidth - 20, kSceneHeight - 20});
    // Only the left side and the top are drawn; the border supplies the other two. The 980 meets
    // it only while kSceneWidth is 1000.
    sheet.Polyline({.weight = 3}, {{580, 20}, {580, 120}, {980, 120}});
    sheet.Polyline(kThin, {{580, 66}, {980, 66}});
    sheet.Label({594, 84}, L"COUPLING FLANGE", 26);

    const std::pair<std::wstring_view, std::wstring_view> cells[] = {
        {L"DRAWING", L"VX-0016"}, {L"MATERIAL", L"C45 STEEL"}, {L"SCALE", L"1 : 1"}, {L"SHEET", L"1 OF 1"}};
    for (float x = 580; const auto& [caption, value] : cells) {
        sheet.Polyline(kThin, {{x, 20}, {x, 66}});
        sheet.Label({x + 10, 51}, caption, 10, Align::Left, kFaintInk);
        sheet.Label({x + 10, 30}, value, 15);
        x += 100;
    }

    const std::wstring_view notes[] = {L"NOTES", L"1.  ALL DIMENSIONS IN MILLIMETRES.",
                                       L"2.  BREAK SHARP EDGES 0.5 \u00D7 45\u00B0.", L"3.  FILLETS R6 UNLESS STATED."};
    // The four lines fall at 104, 83, 62 and 41; a fifth would land on the border at 20.
    for (float y = 104; const std::wstring_view note : notes) {
        sheet.Label({40, y}, note, 13);
        y -= 21;
    }
}

void DrawFlange(Host::View& view) {
    Sheet sheet(view);
    DrawFrame(sheet);
    DrawFrontView(sheet);
    DrawSection(sheet);
    // Comes last, so that its translucent box and highlighted circle lie over the finished front
    // view.
    DrawSelection(sheet);
}

}  // namespace Brivant::Demo
