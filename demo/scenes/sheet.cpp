/*
 * Turns strokes, fills and labels into draw calls on the view. Shape helpers build a point list,
 * Pen turns a Stroke into a rendition, and both go to a driver action together. Labels take
 * another path: GDI rasterizes each character into a coverage bitmap, which is blitted in the
 * pen's colour. Line type sets and glyphs live in function-local statics, shared by all sheets
 * until the program exits.
 */
#include "scenes/sheet.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ranges>

namespace Brivant::Demo {
namespace {

/// The driver keeps a row of its pattern table for each pattern that it has seen, so each is made once.
const ZT_Line_Type_Set& LineTypes(Dashes dashes) {
    const auto make = [](std::vector<double> pixels) {
        return ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(std::move(pixels)))});
    };
    // Indexed by the numeric value of Dashes, so the order must match that of its enumerators.
    static const ZT_Line_Type_Set sets[] = {ZT_Line_Type_Set::None, make({9, -5}), make({24, -5, 4, -5}),
                                            make({26, -8, 6, -8, 6, -8}), make({0, -9})};
    return sets[static_cast<size_t>(dashes)];
}

// Coverage stays empty for a character without ink, such as a space; its metrics still give the
// advance.
struct Glyph {
    GLYPHMETRICS metrics{};
    int pitch = 0;
    std::vector<uint8_t> coverage;
};

Glyph Rasterize(wchar_t character, int height) {
    constexpr MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    constexpr int kFullCoverage = 64;
    constexpr UINT kFormat = GGO_GRAY8_BITMAP | GGO_UNHINTED;

    // A negative height asks GDI for the character height instead of the cell height.
    const HDC context = CreateCompatibleDC(nullptr);
    const HFONT font =
        CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FF_SWISS, L"DejaVu Sans");
    SelectObject(context, font);

    Glyph glyph;
    // With no buffer the call only returns the size needed and fills in the metrics; the second
    // call fetches the bitmap.
    const DWORD size = GetGlyphOutlineW(context, character, kFormat, &glyph.metrics, 0, nullptr, &kIdentity);
    if (size != GDI_ERROR && size != 0) {
        glyph.coverage.resize(size);
        GetGlyphOutlineW(context, character, kFormat, &glyph.metrics, size, glyph.coverage.data(), &kIdentity);
        // Rows are padded to four bytes, so the pitch can exceed the width: 10 pixels by 12 rows
        // takes 144 bytes, a pitch of 12.
        glyph.pitch = static_cast<int>(size / glyph.metrics.gmBlackBoxY);
        // GDI's grey levels run from 0 to 64; stretched to a byte, 32 becomes 127 and 64 becomes
        // 255.
        for (uint8_t& level : glyph.coverage)
            level = static_cast<uint8_t>(std::min(level * 255 / kFullCoverage, 255));
    }
    // The context goes first, because a font must not be deleted while it is selected into one.
    DeleteDC(context);
    DeleteObject(font);
    return glyph;
}

const Glyph& GlyphOf(wchar_t character, int height) {
    static std::map<std::pair<wchar_t, int>, Glyph> glyphs;
    // Map nodes do not move, so references returned earlier survive later insertions.
    const auto [entry, added] = glyphs.try_emplace({character, height});
    if (added)
        entry->second = Rasterize(character, height);
    return entry->second;
}

Points Corners(ZT_Point low, ZT_Point high) {
    return {low, {high.x, low.y}, high, {low.x, high.y}};
}

}  // namespace

ZT_Point Polar(ZT_Point center, float radius, float angle) {
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

// Alternates outer and inner corners, starting with a tip towards positive y. Five tips give ten
// corners, 36 degrees apart.
Points Star(ZT_Point center, float outerRadius, float innerRadius, int tips) {
    Points corners;
    for (int i = 0; i < 2 * tips; ++i)
        corners.push_back(Polar(center, i % 2 == 0 ? outerRadius : innerRadius, kPi / 2 + i * kPi / tips));
    return corners;
}

ZT_Rendition Sheet::Pen(const Stroke& stroke) const {
    ZT_Rendition pen = m_view.Pen(stroke.color);
    pen.set_line_weight(stroke.weight);
    pen.set_line_caps(stroke.cap, stroke.cap);
    pen.set_line_join(stroke.join);
    pen.set_line_type_set(LineTypes(stroke.dashes));
    if (stroke.highlighted)
        pen.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(0xB04DA3FF), ZT_RGB32::from_argb(kBlue), 5}));
    return pen;
}

void Sheet::Polyline(const Stroke& stroke, const Points& points) {
    m_view.Draw(ZT_Actions::Polyline<ZT_Space::k2D>, Pen(stroke), std::ssize(points), points.data());
}

// Takes its points by value to append the first one again, which closes the line. The list must
// not be empty.
void Sheet::Outline(const Stroke& stroke, Points points) {
    points.push_back(points.front());
    Polyline(stroke, points);
}

void Sheet::Box(const Stroke& stroke, ZT_Point low, ZT_Point high) {
    Outline(stroke, Corners(low, high));
}

void Sheet::Arc(const Stroke& stroke, ZT_Point center, ZT_Point radii, float start, float end, float rotation) {
    m_view.Draw(ZT_Actions::EllipticalArcDC, Pen(stroke), center, radii, start, end, rotation, nullptr);
}

void Sheet::Fill(const ZT_Rendition& pen, const Points& polygon) {
    m_view.Draw(ZT_Actions::Polygon2D, pen, std::ssize(polygon), polygon.data(), nullptr);
}

void Sheet::FillBox(uint32_t color, ZT_Point low, ZT_Point high) {
    Fill(color, Corners(low, high));
}

void Sheet::Hatch(const Stroke& stroke, const Points& polygon, float spacing) {
    ZT_Rendition pen = Pen(stroke);
    // The lines below span the polygon's whole bounding box; this clip cuts them to its shape.
    pen.set_complex_clip(ZT_Contour_Set({polygon}));

    const auto [left, right] = std::ranges::minmax(polygon | std::views::transform(&ZT_Point::x));
    const auto [bottom, top] = std::ranges::minmax(polygon | std::views::transform(&ZT_Point::y));
    // Each line satisfies x - y = i * spacing, so it rises at 45 degrees. For a box from 0 to 100
    // and a spacing of 30, i runs from -3 to 3. Spacing must be positive for the loop to end.
    for (int i = static_cast<int>((left - top) / spacing); i * spacing < right - bottom; ++i) {
        const ZT_Point line[] = {{i * spacing + bottom, bottom}, {i * spacing + top, top}};
        m_view.Draw(ZT_Actions::Polyline<ZT_Space::k2D>, pen, 2, line);
    }
}

void Sheet::Label(ZT_Point at, std::wstring_view text, int height, Align align, uint32_t color) {
    ZT_Blit_Glyph* blit = m_view.Find(Graphics::Options::BlitGlyph);
    if (!blit)
        return;
    // The width must be known before the first glyph is placed; this pass also fills the cache for
    // the next.
    int width = 0;
    for (const wchar_t character : text)
        width += GlyphOf(character, height).metrics.gmCellIncX;

    // Without transparency the driver would round the coverage to all or nothing.
    ZT_Rendition pen = m_view.Pen(color);
    pen.set_transparency(true);
    const ZT_RGB32 ink = pen.color();

    int x = static_cast<int>(at.x) - (align == Align::Left ? 0 : align == Align::Center ? width / 2 : width);
    for (const wchar_t character : text) {
        const auto& [metrics, pitch, coverage] = GlyphOf(character, height);
        // The glyph origin is measured upwards from the baseline. With an origin of 12 and a
        // baseline at 100, the top row is 111, so twelve rows end exactly at 100.
        const ZT_Int_XY topLeft{x + metrics.gmptGlyphOrigin.x, static_cast<int>(at.y) + metrics.gmptGlyphOrigin.y - 1};
        if (!coverage.empty())
            (*blit)(m_view.Device(), pen, topLeft, &ink, metrics.gmBlackBoxX, metrics.gmBlackBoxY, pitch,
                    coverage.data());
        x += metrics.gmCellIncX;
    }
}

}  // namespace Brivant::Demo
