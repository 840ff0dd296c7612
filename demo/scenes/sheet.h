#pragma once

#include <cstdint>
#include <numbers>
#include <string_view>
#include <vector>

#include "host/view.h"

namespace Brivant::Demo {

inline constexpr float kPi = std::numbers::pi_v<float>;

inline constexpr uint32_t kPaper = 0xFFFCFBF7;
inline constexpr uint32_t kInk = 0xFF1B2430;
inline constexpr uint32_t kFaintInk = 0xFF6B7686;
inline constexpr uint32_t kRed = 0xFFD03A2F;
inline constexpr uint32_t kAmber = 0xFFF2A516;
inline constexpr uint32_t kGreen = 0xFF1E9E5A;
inline constexpr uint32_t kBlue = 0xFF1F66D0;

constexpr uint32_t WithAlpha(uint32_t color, uint32_t alpha) {
    return (color & 0x00FFFFFF) | alpha << 24;
}

using Points = std::vector<ZT_Point>;

enum class Dashes { Solid, Hidden, Center, Phantom, Dotted };
enum class Align { Left, Center, Right };

/// How a line looks.
struct Stroke {
    uint32_t color = kInk;
    int weight = 1;
    Dashes dashes = Dashes::Solid;
    ZT_Line_Cap cap = ZT_Line_Cap::Butt;
    ZT_Line_Join join = ZT_Line_Join::Miter;
    bool highlighted = false;
};

/// The point at a distance and an angle from `center`.
ZT_Point Polar(ZT_Point center, float radius, float angle);

/// The corners of a star, `tips` at the outer radius and as many between them at the inner one.
Points Star(ZT_Point center, float outerRadius, float innerRadius, int tips);

/// A draughtsman's words for the records of the action table. Coordinates are window pixels, y upward.
class Sheet {
public:
    explicit Sheet(Host::View& view) : m_view(view) {}

    ZT_Rendition Pen(const Stroke& stroke) const;

    void Polyline(const Stroke& stroke, const Points& points);
    void Outline(const Stroke& stroke, Points points);
    void Box(const Stroke& stroke, ZT_Point low, ZT_Point high);
    void Arc(const Stroke& stroke, ZT_Point center, ZT_Point radii, float start = 0, float end = 2 * kPi,
             float rotation = 0);
    void Circle(const Stroke& stroke, ZT_Point center, float radius) { Arc(stroke, center, {radius, radius}); }

    void Fill(const ZT_Rendition& pen, const Points& polygon);
    void Fill(uint32_t color, const Points& polygon) { Fill(m_view.Pen(color), polygon); }
    void FillBox(uint32_t color, ZT_Point low, ZT_Point high);
    /// Lines at 45 degrees, clipped to the polygon by the driver.
    void Hatch(const Stroke& stroke, const Points& polygon, float spacing);

    /// Lettering through the glyph blit, `height` pixels to the em, on the baseline through `at`; none on a device that
    /// does not offer the blit.
    void Label(ZT_Point at, std::wstring_view text, int height = 14, Align align = Align::Left, uint32_t color = kInk);

private:
    Host::View& m_view;
};

}  // namespace Brivant::Demo
