// From a rendition to the style words that the renderers store with each primitive.
#pragma once

#include <zarvo/rendition.h>

#include <array>
#include <span>
#include <vector>

#include "hq2d/build_context.h"
#include "hq2d/records.h"

namespace Brivant::Graphics::HQ2D {

/// The rendition's colour, made opaque unless the rendition allows transparency.
inline ColorWord DrawingColor(const ZT_Rendition& rendition) {
    return rendition.effective(rendition.color()).argb();
}

/// The colour of a list of dots, or of its only dot. A colour of the host's own for each dot keeps its alpha, as a
/// list of several such colours does; the rendition's transparency governs its own colour and one colour shared by
/// every dot.
inline ColorWord FirstDotColor(const ZT_Rendition& rendition, const ZT_RGB32* colors, int count, bool singleColor) {
    if (!colors || count < 1)
        return DrawingColor(rendition);
    return (singleColor ? rendition.effective(colors[0]) : colors[0]).argb();
}

/// What fills take in place of their own colours while the driver is highlighting.
inline ColorWord HighlightColor(const ZT_Rendition& rendition) {
    return rendition.glow().highlight_color.argb();
}

/// Fills the style of a polyline or hatch line; a thin line keeps the join and cap bits it had. `retained` puts a hatch
/// pattern in the retained mode's table. False when the pattern's table is full: the style is complete all the same,
/// with row 0.
bool HQMakeLineStyle(HQBuildContext& context, const ZT_Rendition& rendition, float depth, bool closed,
                     HQLineStyle& style, bool retained = false);

/// Fills the style of an arc, with its angles (radians) brought to 0 <= start <= end. Answers whether its pattern is
/// measured from the end angle.
bool HQMakeArcStyle(HQBuildContext& context, const ZT_Rendition& rendition, float startAngle, float endAngle,
                    float rotation, float depth, HQArcStyle& style);

/// Whether a line's style can name the row of the rendition's line pattern: the table of line patterns gives a new
/// pattern a row while it has room, and once full it has none, so that the style would name another pattern's row.
/// True without a pattern, and for a hatch pattern, whose table makes room.
bool HQLinePatternHasRow(HQBuildContext& context, const ZT_Rendition& rendition);
/// The same for an arc, which finds every pattern in the table of line patterns.
bool HQArcPatternHasRow(HQBuildContext& context, const ZT_Rendition& rendition);

/// Fills the style of a point. Answers whether its coordinates are stored as integers.
bool HQSetPointStyle(const HQBuildContext& context, const ZT_Rendition& rendition, float depth, bool opaque,
                     HQPointStyle& style);

/// Which renderer draws a pattern.
enum class PatternKind : int32_t { Other = -1, Line = 0, Hatch = 1 };

/// Room for the pattern properties of one primitive, meant for the stack. Only long line-type sets reach the heap.
class LineTypeSegmentBuffer {
public:
    static constexpr size_t kInlineCapacity = 64;

    /// Makes the buffer `count` records long and answers them. Those added are all zero, which draws solid.
    std::span<HQLineTypeSegment> Resize(size_t count);

private:
    std::array<HQLineTypeSegment, kInlineCapacity> m_inline;
    std::vector<HQLineTypeSegment> m_spilled;
    size_t m_count = 0;
};

/// The `end` of a range that takes the rest of a line-type set.
inline constexpr int32_t kToEndOfSet = -1;

/// The pattern properties of the set's entries from `first` up to `end`, less those that the set skips, held in
/// `buffer`. The set's scale multiplies the line types' lengths, in the units of the line's coordinates whether they
/// are pixels or logical units, as the line-type split and the host take it. `restart` marks every record as the first
/// of a run. A set without a pattern gives no records and leaves `kind` alone.
std::span<const HQLineTypeSegment> HQBuildLineTypeSegments(const ZT_Line_Type_Set& set, bool restart, PatternKind* kind,
                                                           LineTypeSegmentBuffer& buffer, uint32_t first = 0,
                                                           int32_t end = kToEndOfSet);

}  // namespace Brivant::Graphics::HQ2D
