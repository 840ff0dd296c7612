/*
 * Lays a string out as glyph squares in font units and passes them to the view's text action,
 * along with a text object that holds scale, slant, rotation and position. Text objects are kept
 * by optical size, a power of two, so nearby sizes share one. Width uses the same layout as Draw,
 * so the two agree on a string's length.
 */
#include "host/typeface.h"

#include <pal/settings.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Brivant::Host {

using namespace Vornhelm::Brivant::PAL;

void SelectTextRenderer() {
    Settings::envVars().setString(L"FONTENGINETYPE", L"2");
}

TextObject& Typeface::ForSize(double size) {
    // One cut to an octave keeps an edge between 0.7 and 1.4 pixels wide.
    const uint32_t opticalSize = 1u << std::lround(std::log2(std::clamp(size, 4.0, 512.0)));
    auto cut = m_cuts.find(opticalSize);
    if (cut == m_cuts.end())
        cut = m_cuts.try_emplace(opticalSize, std::make_shared<Freetype_Font>(m_family, opticalSize)).first;
    return cut->second;
}

// Throws std::bad_cast when the object's font is not a Freetype_Font. A character without metrics
// gets a value-initialised GlyphMetrics, so it does not stop the rest of the string.
TextLayout Typeface::LayOut(const TextObject& object, std::wstring_view text) {
    const auto& font = dynamic_cast<const Freetype_Font&>(*object.font());
    TextLayout layout;
    for (const wchar_t character : text) {
        const auto [cell, advance] = font.metrics(character, object.providerParameter()).value_or(GlyphMetrics{});
        const int32_t left = layout.advance + cell.left;
        const int32_t right = left + cell.side;
        const int32_t bottom = cell.bottom;
        const int32_t top = bottom + cell.side;
        // Two triangles that share the diagonal from the upper right to the lower left corner.
        layout.corners.insert(
            layout.corners.end(),
            {{right, top}, {right, bottom}, {left, bottom}, {left, top}, {right, top}, {left, bottom}});
        layout.advance += advance;
    }
    return layout;
}

void Typeface::Draw(View& view, const ZT_Rendition& rendition, std::wstring_view text, float x, float y,
                    const TextStyle& style) {
    // The object is shared by all text of its cut, so every parameter is set anew on each call.
    TextObject& object = ForSize(style.size);
    const double scale = style.size / Freetype_Font::kUnitsPerEm;
    object.parameters = {.xScale = scale * style.widthFactor,
                         .yScale = scale,
                         .obliqueAngle = style.oblique,
                         .rotationAngle = style.rotation};
    // Whole coordinates name pixel centres, and a baseline is sharpest between two rows.
    object.parameters.setDevicePosition(x - 0.5f, y - 0.5f);

    constexpr bool kGenerateNow = true;
    // The layout is a temporary that lives until this statement ends, so its corners are valid for
    // the duration of the call.
    view.Draw(ZT_Actions::Text, rendition, &object, LayOut(object, text).corners.data(), text.data(),
              static_cast<int>(text.size()), kGenerateNow);
}

// An advance of half an em at size 16 and width factor 1 gives 8 pixels. Rotation and slant do not
// enter.
double Typeface::Width(std::wstring_view text, const TextStyle& style) {
    return LayOut(ForSize(style.size), text).advance * style.widthFactor * style.size / Freetype_Font::kUnitsPerEm;
}

}  // namespace Brivant::Host
