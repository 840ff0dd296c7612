// The host's half of text: it lays strings out and hands them to the driver's text action.
//
//     SelectTextRenderer();
//     DriverModule module;
//     View view(module, {.level = Level::Advanced, .virtualDevice = L"Dx12"});
//     Typeface sans;
//     ...
//     sans.Draw(view, view.Pen(0xFFFFFFFF), L"Section A-A", 20, 40, {.size = 24, .oblique = 0.26});
#pragma once

#include <pal/text_object.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/view.h"

namespace Brivant::Host {

/// The driver draws text only when this was called before the module first started a level, and only at the Advanced
/// and Fallback levels on Direct3D 12.
void SelectTextRenderer();

struct TextStyle {
    double size = 16;     ///< Pixels to the em.
    double rotation = 0;  ///< Radians, anticlockwise about the start of the baseline.
    double oblique = 0;   ///< Radians by which uprights lean to the right.
    double widthFactor = 1;
};

/// A string's glyph squares in font units, six corners each, from the start of the baseline.
struct TextLayout {
    std::vector<ZT_DCI_Point> corners;
    int32_t advance = 0;
};

class Typeface {
public:
    using TextObject = Vornhelm::Brivant::PAL::TextObject;

    explicit Typeface(std::wstring family = L"DejaVu Sans") : m_family(std::move(family)) {}

    /// One line in the rendition's colour, starting at the lower left corner of the device pixel (x, y).
    void Draw(View& view, const ZT_Rendition& rendition, std::wstring_view text, float x, float y,
              const TextStyle& style = {});

    /// The length of the baseline, in pixels.
    double Width(std::wstring_view text, const TextStyle& style = {});

    // What `Draw` is made of, for a caller that places a string in logical coordinates or lays it out only once.

    /// The text object whose font is cut for about `size` pixels to the em. It lives as long as the typeface.
    TextObject& ForSize(double size);
    static TextLayout LayOut(const TextObject& object, std::wstring_view text);

private:
    std::wstring m_family;
    std::map<uint32_t, TextObject> m_cuts;  ///< By optical size.
};

}  // namespace Brivant::Host
