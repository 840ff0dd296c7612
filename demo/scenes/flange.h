// The coupling flange that the drawing sheet and the model scene both show: its dimensions, and the draughtsman's
// marks that annotate it.
#pragma once

#include <string_view>

#include "scenes/sheet.h"

namespace Brivant::Demo {

/// The part, in millimetres. Its axis runs through the plate's face; the hub stands on the plate.
namespace Flange {
inline constexpr float kRimRadius = 80;
inline constexpr float kBoltCircleRadius = 62;
inline constexpr float kBoltHoleRadius = 6;
inline constexpr float kHubRadius = 40;
inline constexpr float kRecessRadius = 32;
inline constexpr float kBoreRadius = 22;
inline constexpr float kKeyHalfWidth = 6;
inline constexpr float kKeyTop = 26;
inline constexpr float kPlateThickness = 18;
inline constexpr float kRecessDepth = 6;
inline constexpr float kLength = 56;
inline constexpr float kChamfer = 2;
inline constexpr float kFillet = 6;
inline constexpr int kBolts = 6;
}  // namespace Flange

inline constexpr Stroke kDimension{.color = 0xFF14734A};

/// A filled arrowhead whose tip points along `pointing`.
void Arrow(Sheet& sheet, uint32_t color, ZT_Point tip, float pointing);

/// Measures from `a` to `b` on a line moved by `shift`, which is horizontal or vertical, and writes the length at
/// `pixelsPerMillimetre`.
void Dimension(Sheet& sheet, ZT_Point a, ZT_Point b, ZT_Point shift, float pixelsPerMillimetre,
               std::wstring_view prefix = L"");

/// A leader from the circle of `radius` about `center`, at `angle`, out by `reach`, to the text.
void Note(Sheet& sheet, ZT_Point center, float radius, float angle, float reach, std::wstring_view text);

/// The border and the title block of the sheet.
void DrawFrame(Sheet& sheet);

}  // namespace Brivant::Demo
