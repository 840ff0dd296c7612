/*
 * Turns a rendition into the styles of lines, arcs and points, and builds the records of the
 * segments of a line type. Lines and arcs first share StrokeOf, which settles colour, glow and
 * weight, and then add the pattern's row, looked up or entered through the renderer set. A pattern
 * that finds no row falls back to row 0: HQMakeLineStyle reports this in its result, whereas for
 * arcs HQArcPatternHasRow has to be asked. The segment records are written into a buffer owned by
 * the caller, and the returned span points into it.
 */
#include "hq2d/styles.h"

#include <algorithm>
#include <cmath>

#include "hq2d/line_type_manager.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::HQ2D {
namespace {

// The mask doubles as the largest weight the flags can hold; anything more would spill out of its
// bits.
constexpr int32_t kMaxWeight = Shaders::kStyleWeightMask;

/// The floats on either side of 2 pi.
constexpr float kAlmostFullTurn = 6.2831845f;
constexpr float kFullTurn = 6.2831855f;

/// What lines and arcs have in common, apart from the pattern.
struct Stroke {
    ColorWord color = 0;
    // 0 means no halo; the line and arc styles test for it when they choose round ends.
    ColorWord glowColor = 0;
    uint32_t weight = 1;
};

/// A highlighted stroke is widened to hold its halo, and takes the highlight colour unless its core is a hairline.
Stroke StrokeOf(const HQBuildContext& context, const ZT_Rendition& rendition) {
    // A weight of 0 or less is drawn as 1.
    const auto weight = static_cast<uint32_t>(std::clamp(rendition.line_weight(), 1, kMaxWeight));
    if (!context.highlighting)
        return {.color = DrawingColor(rendition), .weight = weight};

    const ZT_Glow glow = rendition.glow();
    const float core = context.LineThickness() * static_cast<float>(weight);
    const bool thick = core > 1;
    // With a line thickness of 1 and a glow width of 4, a weight of 3 gives 2 * (4 + 1) + 3 = 13.
    // A weight of 1 is no thick core and gives 2 * 5 + 1 = 11.
    const float withHalo = 2 * (static_cast<float>(glow.width) + 1) + (thick ? core : 1);
    return {.color = (thick ? glow.highlight_color : rendition.color()).argb(),
            .glowColor = glow.glow_color.argb(),
            .weight = static_cast<uint32_t>(std::min<float>(withHalo, kMaxWeight))};
}

/// A cap or join style as its two bits; one that the programs do not know is the plainest.
template <class Shape>
uint32_t ShapeBits(Shape shape) {
    const auto bits = static_cast<uint32_t>(shape);
    return bits <= Shaders::kStyleShapeMask ? bits : 0;
}

/// A style has one cap for both ends.
uint32_t CapBits(const ZT_Rendition& rendition) {
    // Where the two ends differ, neither is preferred and both become butt.
    return ShapeBits(rendition.start_cap() == rendition.end_cap() ? rendition.start_cap() : ZT_Line_Cap::Butt);
}

uint32_t LinePatternRow(HQRendererSet& renderers, const ZT_Line_Type_Pattern_Data& pattern) {
    LineTypeManager* table = renderers.LineTypes();
    // Without a table the answer is row 0, which callers do not take for a full table.
    return table ? table->FindOrAddPattern(pattern.key, pattern.entries, pattern.length) : 0;
}

// Only hatches depend on `retained`; all other classes share the table of line patterns.
uint32_t PatternRowOf(HQRendererSet& renderers, const ZT_Line_Type_Pattern_Data& pattern, bool retained) {
    if (pattern.pattern_class == ZT_Pattern_Class::Hatch)
        return renderers.AcquireLineTypeIndex(pattern.key, pattern.entries, pattern.length, retained);
    return LinePatternRow(renderers, pattern);
}

/// A row that the flags cannot hold, the answer of a full table included, becomes row 0.
template <class StyleFlags>
void SetPattern(StyleFlags& flags, uint32_t row, const ZT_Line_Type_Pattern_Data& pattern) {
    flags.patternRow = row <= Shaders::kStylePatternRowMask ? row : 0;
    flags.patternMode2 = pattern.end_mode == ZT_End_Mode::Dots;
}

void SetAngles(HQArcStyle& style, float start, float end) {
    // The limit lies just below a full turn, so an arc from 0 to 2 pi counts as a circle despite
    // rounding. A start of 3 and an end of 1 is taken across 0 instead, and the end becomes about
    // 7.283.
    if (std::abs(end - start) > kAlmostFullTurn) {
        start = 0;
        end = kFullTurn;
    } else if (start > end) {
        end += kFullTurn;
    }

    // All the turns are added at once: far from 0, adding one at a time no longer changes a float.
    const double lowest = std::min(start, end);
    // For angles -7 and -6, 7 / 6.283 rounds up to 2 turns, so 12.566 is added and they become
    // about 5.566 and 6.566. Both get the same lift, which keeps the sweep. An infinite angle gets
    // none.
    const double lift = std::isfinite(lowest) && lowest < 0 ? std::ceil(-lowest / kFullTurn) * kFullTurn : 0;
    style.startAngle = static_cast<float>(start + lift);
    style.endAngle = static_cast<float>(end + lift);
}

PatternKind KindOf(const ZT_Line_Type_Pattern_Data& pattern) {
    switch (pattern.pattern_class) {
        case ZT_Pattern_Class::Line: return PatternKind::Line;
        case ZT_Pattern_Class::Hatch: return PatternKind::Hatch;
        default: return PatternKind::Other;
    }
}

/// A ratio as a float, or 0 where the divisor was 0 or as good as.
float FiniteOrZero(double ratio) {
    const auto narrowed = static_cast<float>(ratio);
    return std::isfinite(narrowed) ? narrowed : 0;
}

HQLineTypeSegment PatternProperties(const ZT_Line_Type& type, double scale, double texelsPerUnit, bool startsRun) {
    if (!type)
        return {};

    // With 64 texels per unit, a scale of 2 and a unit length of 0.5, the rate is 64. A unit
    // length or scale of 0 makes the quotient non-finite, and the rate becomes 0.
    const float rate = FiniteOrZero(texelsPerUnit / (scale * type->unit_length));
    return {.startSkip = static_cast<float>(scale * type->start_length),
            .endSkip = static_cast<float>(scale * type->end_length),
            .texelsPerUnit = startsRun ? -rate : rate,
            .phase = FiniteOrZero(type->offset / type->unit_length * texelsPerUnit)};
}

}  // namespace

bool HQMakeLineStyle(HQBuildContext& context, const ZT_Rendition& rendition, float depth, bool closed,
                     HQLineStyle& style, bool retained) {
    const Stroke stroke = StrokeOf(context, rendition);
    // Join and cap are read from the incoming style and survive for strokes that are not wide, so
    // the caller must pass an initialised style.
    HQLineFlags flags{.weight = stroke.weight,
                      .integerCoordinates = rendition.integer_coordinates(),
                      .closed = closed,
                      .join = style.flags.join,
                      .cap = style.flags.cap};

    uint32_t row = 0;
    if (const ZT_Line_Type_Pattern& pattern = rendition.line_type_set().pattern()) {
        row = PatternRowOf(context.Renderers(), *pattern, retained);
        SetPattern(flags, row, *pattern);
    }

    if (flags.IsWide()) {
        // End dots and halos are round, and so are the joints between the chords of an arc.
        const bool round = flags.patternMode2 || stroke.glowColor != 0 || context.insideHostArc;
        flags.join = ShapeBits(round ? ZT_Line_Join::Round : rendition.line_join());
        flags.cap = round ? ShapeBits(ZT_Line_Cap::Round) : CapBits(rendition);
    }

    style = {.color = stroke.color, .flags = flags, .depth = depth, .glowColor = stroke.glowColor};
    // False means that the table was full; the style is complete all the same and uses row 0.
    return row != LineTypeManager::kTableFull;
}

bool HQMakeArcStyle(HQBuildContext& context, const ZT_Rendition& rendition, float startAngle, float endAngle,
                    float rotation, float depth, HQArcStyle& style) {
    const Stroke stroke = StrokeOf(context, rendition);
    style = {.rotation = rotation,
             .color = stroke.color,
             .flags = {.weight = stroke.weight,
                       .integerCoordinates = rendition.integer_coordinates(),
                       .cap = stroke.glowColor != 0 ? ShapeBits(ZT_Line_Cap::Round) : CapBits(rendition),
                       .patternFromEnd = rendition.arc_from_end()},
             .depth = depth,
             .glowColor = stroke.glowColor};
    // The angles follow the assignment above, which would otherwise reset them.
    SetAngles(style, startAngle, endAngle);
    // Arcs look up every pattern class, hatches included, in the table of line patterns.
    if (const ZT_Line_Type_Pattern& pattern = rendition.line_type_set().pattern())
        SetPattern(style.flags, LinePatternRow(context.Renderers(), *pattern), *pattern);
    // The result tells whether the pattern runs from the end, not whether a row was found.
    return rendition.arc_from_end();
}

bool HQLinePatternHasRow(HQBuildContext& context, const ZT_Rendition& rendition) {
    const ZT_Line_Type_Pattern& pattern = rendition.line_type_set().pattern();
    // A hatch counts as having a row without being looked up. For other patterns the question
    // itself enters the pattern into the table if it is new.
    return !pattern || pattern->pattern_class == ZT_Pattern_Class::Hatch ||
           LinePatternRow(context.Renderers(), *pattern) != LineTypeManager::kTableFull;
}

bool HQArcPatternHasRow(HQBuildContext& context, const ZT_Rendition& rendition) {
    const ZT_Line_Type_Pattern& pattern = rendition.line_type_set().pattern();
    return !pattern || LinePatternRow(context.Renderers(), *pattern) != LineTypeManager::kTableFull;
}

// Returns whether the coordinates are integers, not success.
bool HQSetPointStyle(const HQBuildContext& context, const ZT_Rendition& rendition, float depth, bool opaque,
                     HQPointStyle& style) {
    style = {.key = HQDrawKey::Of(depth, rendition.integer_coordinates()),
             .glowColor = context.highlighting ? rendition.glow().glow_color.argb() : 0,
             .opaque = opaque};
    return rendition.integer_coordinates();
}

std::span<HQLineTypeSegment> LineTypeSegmentBuffer::Resize(size_t count) {
    // Records up to the smaller of the old and new counts keep their values. Shrinking from 5 to 2
    // and then growing to 4 clears records 2 and 3, which would otherwise show stale contents.
    const size_t kept = std::min(count, m_count);
    if (count > kInlineCapacity && m_spilled.empty())
        m_spilled.assign(m_inline.begin(), m_inline.end());
    // Once spilled, the storage only grows and is never moved back inline. Growing may move it, so
    // spans from earlier calls must not be used afterwards.
    if (!m_spilled.empty())
        m_spilled.resize(std::max(count, m_spilled.size()));

    m_count = count;
    const std::span records = (m_spilled.empty() ? std::span<HQLineTypeSegment>(m_inline) : m_spilled).first(count);
    std::ranges::fill(records.subspan(kept), HQLineTypeSegment{});
    return records;
}

std::span<const HQLineTypeSegment> HQBuildLineTypeSegments(const ZT_Line_Type_Set& set, bool restart, PatternKind* kind,
                                                           LineTypeSegmentBuffer& buffer, uint32_t first, int32_t end) {
    const ZT_Line_Type_Pattern& pattern = set.pattern();
    if (!pattern)
        return {};
    if (kind)
        *kind = KindOf(*pattern);

    // The range is cut to the entries that exist.
    const std::span<const ZT_Line_Type> all = set->line_types;
    const auto rest = all.subspan(std::min(static_cast<size_t>(set->first_index) + first, all.size()));
    // The subtraction is done in 64 bits, so an end before `first` goes negative and is clamped to
    // no entries instead of wrapping around.
    const int64_t wanted = end == kToEndOfSet ? set->count : int64_t{end} - first;
    const auto types = rest.first(std::clamp<int64_t>(wanted, 0, std::ssize(rest)));

    const double scale = set->scale;
    const double texelsPerUnit = pattern->length > 0 ? Shaders::kPatternRowTexels / pattern->length : 0;
    // Skipped indices count from the start of the cut range and must ascend without repeats, since
    // the loop passes each one once. With 5 types and skipped 1, 3 and 7, the 7 is out of range
    // and three records remain, for types 0, 2 and 4.
    const auto skippedEnd = std::ranges::lower_bound(set->skipped, types.size());
    auto skipped = set->skipped.begin();

    const auto records = buffer.Resize(types.size() - (skippedEnd - skipped));
    size_t written = 0;
    for (size_t i = 0; i < types.size(); ++i) {
        if (skipped != skippedEnd && *skipped == i) {
            ++skipped;
            continue;
        }
        // Testing `written` instead of `i` marks the first record that is kept, even when type 0
        // is skipped.
        records[written] = PatternProperties(types[i], scale, texelsPerUnit, restart || written == 0);
        ++written;
    }
    return records;
}

}  // namespace Brivant::Graphics::HQ2D
