// Fonts, and the two pictures of a glyph that a renderer can ask of them.
//
// Both pictures show the glyph's cell: a square around its ink, with u running to the right and v upward.
#pragma once

#include <pal/export.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vornhelm::Brivant::PAL {

/// The bits of 32-bit floats; empty for a glyph that cannot be had.
using GlyphData = std::vector<uint32_t>;

/// Rows of four-channel texels. Texel (column, row) holds the field at u = column / 64, v = 1 - row / 64: 0.5 on the
/// outline, more inside, and changing by 0.5 across the width of an edge.
inline constexpr uint32_t kDistanceFieldSize = 64;
inline constexpr uint32_t kDistanceFieldChannels = 4;
/// The covered part of each texel, from 0 to 1, row 0 at v = 0; then the smaller mip levels down to one texel.
inline constexpr uint32_t kCoverageSize = 16;

/// In font units, from the glyph's origin on the baseline.
struct GlyphCell {
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t side = 0;  ///< 0 for a glyph without ink.
};

struct GlyphMetrics {
    GlyphCell cell;
    int32_t advance = 0;
};

class PAL_API Font_Handle {
public:
    virtual ~Font_Handle();
};

/// An installed outline font, cut for one size on screen.
///
/// The width of an edge is part of a distance field, so a field that is crisp at one size is blurred when much larger
/// and jagged when much smaller. A cut has edges one pixel wide at its optical size, and is good from about 0.7 to 1.4
/// times that.
class PAL_API Freetype_Font final : public Font_Handle {
public:
    static constexpr int32_t kUnitsPerEm = 2048;

    /// `opticalSize` is in pixels to the em. A family that is not installed gives the system's nearest match.
    Freetype_Font(const std::wstring& family, uint32_t opticalSize);
    ~Freetype_Font() override;

    /// The family and the optical size, "DejaVu Sans 16", since the glyphs of two cuts differ.
    const std::wstring& faceName() const { return m_faceName; }
    uint32_t opticalSize() const { return m_opticalSize; }

    /// Nothing for a character that the font lacks.
    std::optional<GlyphMetrics> metrics(wchar_t character, uint32_t pixelsPerEm) const;
    GlyphData distanceField(wchar_t character, uint32_t pixelsPerEm) const;
    GlyphData coverage(wchar_t character, uint32_t pixelsPerEm) const;

private:
    class Outlines;

    std::wstring m_faceName;
    uint32_t m_opticalSize;
    std::unique_ptr<Outlines> m_outlines;
};

}  // namespace Vornhelm::Brivant::PAL
