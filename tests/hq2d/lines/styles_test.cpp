/*
 * Checks how pens, arc angles and line types become the packed words and numbers of a style.
 * Several tests send one pen after another through the same context, so the style left by one call
 * is the starting point of the next and the order of the checks matters. Tests without a pattern
 * use a bare context that has no renderers, while those that fill the pattern table run on a whole
 * scene for each graphics API.
 */
#include "hq2d/styles.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <limits>

#include "line_canvas.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using ::testing::ElementsAre;
using ::testing::FieldsAre;

/// Enough of a driver for renditions without a pattern.
struct BareContext final : HQBuildContext {
    float thickness = 1;

    HQRendererSet& Renderers() override { throw std::logic_error("a solid style needs no renderers"); }
    void SwitchPrimitiveKind(HQPrimitiveKind) override {}
    void FlushForGlyphPage() override {}
    float LineThickness() const override { return thickness; }
};

// Builds into the context's own style without clearing it first, so bits that the builder skips
// survive from the previous call.
uint32_t FlagsOf(HQBuildContext& context, const ZT_Rendition& pen, bool closed = false) {
    EXPECT_TRUE(HQMakeLineStyle(context, pen, 0.5f, closed, context.lineStyle));
    return std::bit_cast<uint32_t>(context.lineStyle.flags);
}

TEST(LineStyle, PacksWeightCapsAndJoins) {
    BareContext context;
    // The weight has the low 16 bits to itself: zero and negative weights become 1, and 70000
    // stops at 0xFFFF instead of spilling into the pattern row above.
    EXPECT_EQ(FlagsOf(context, Pen(0)), 1u);
    EXPECT_EQ(FlagsOf(context, Pen(-3)), 1u);
    EXPECT_EQ(FlagsOf(context, Pen(70000)), 0xFFFFu);

    ZT_Rendition pen = Pen(4, ZT_Line_Cap::Diamond, ZT_Line_Join::Bevel);
    pen.set_integer_coordinates(true);
    // 0xDC is cap 3 in bits 30-31, join 1 in bits 28-29, closed in bit 27 and integer coordinates
    // in bit 26.
    EXPECT_EQ(FlagsOf(context, pen, true), 0xDC000004u);
    EXPECT_EQ(FlagsOf(context, Pen(1)), 0xD0000001u) << "a thin line leaves the cap and join bits alone";

    pen.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Square);
    EXPECT_EQ(FlagsOf(context, pen), 0x14000004u) << "caps that differ";
    context.insideHostArc = true;
    // Inside a host arc, cap and join both become 2 in place of the pen's own.
    EXPECT_EQ(FlagsOf(context, pen), 0xA4000004u);
}

TEST(LineStyle, AHighlightWidensTheLineAndRecoloursOnlyAThickOne) {
    constexpr uint32_t kOwn = 0x80112233, kGlow = 0x40445566, kHighlight = 0xC0778899;
    const auto pen = [&](int weight) {
        ZT_Rendition rendition = WithGlow(Pen(weight, {}, {}, kOwn), kGlow, kHighlight, 2);
        // With transparency off, the alpha of 0x80 becomes 0xFF, but only without a highlight: the
        // thin highlighted line below keeps kOwn unchanged.
        rendition.set_transparency(false);
        return rendition;
    };
    BareContext context;
    const HQLineStyle& style = context.lineStyle;

    EXPECT_EQ(FlagsOf(context, pen(3)), 3u);
    EXPECT_EQ(style.color, 0xFF112233u);
    EXPECT_EQ(style.glowColor, 0u);

    context.highlighting = true;
    // The weight grows by twice the glow width plus 2: 3 + 4 + 2 = 9, and 1 + 4 + 2 = 7 for the
    // thin line.
    EXPECT_EQ(FlagsOf(context, pen(3)), 0xA0000009u);
    EXPECT_EQ(style.color, kHighlight);
    EXPECT_EQ(style.glowColor, kGlow);
    EXPECT_EQ(FlagsOf(context, pen(1)), 0xA0000007u);
    EXPECT_EQ(style.color, kOwn);

    context.thickness = 2.5f;
    // The widening is still 6, so a result of 8 means that weight 1 counts as 2 at this thickness,
    // enough to be recoloured.
    EXPECT_EQ(FlagsOf(context, pen(1)), 0xA0000008u);
    EXPECT_EQ(style.color, kHighlight);
}

TEST(ArcStyle, BringsTheAnglesIntoOrder) {
    constexpr float kTurn = 6.2831855f;
    const float infinity = std::numeric_limits<float>::infinity();
    // Each row holds the given start and end, then the wanted ones. A span of 6.5 exceeds a turn
    // and becomes the full circle from 0; an end before its start moves up one turn; a negative
    // start moves both angles up by whole turns, three of them for -14. Infinite angles must come
    // back unchanged rather than loop forever.
    const float cases[][4] = {
        {0.5f, 7, 0, kTurn},
        {3, 1, 3, 1 + kTurn},
        {-1, 0.5f, kTurn - 1, kTurn + 0.5f},
        {-14, -13, 3 * kTurn - 14, 3 * kTurn - 13},
        {-infinity, -infinity, -infinity, -infinity},
    };
    BareContext context;
    HQArcStyle style;
    for (const auto& [start, end, wantedStart, wantedEnd] : cases) {
        HQMakeArcStyle(context, Pen(), start, end, 0, 0.5f, style);
        EXPECT_FLOAT_EQ(style.startAngle, wantedStart) << start;
        EXPECT_FLOAT_EQ(style.endAngle, wantedEnd) << start;
    }

    // Floats of this size are 16 apart, so adding single turns would never change the angle.
    HQMakeArcStyle(context, Pen(), -2e8f, -2e8f, 0, 0.5f, style);
    EXPECT_GE(style.startAngle, 0);
    EXPECT_LT(style.endAngle, kTurn);
}

TEST(ArcStyle, HasCapsAtEveryWeight) {
    BareContext context;
    ZT_Rendition pen = WithGlow(Pen(1, ZT_Line_Cap::Diamond), 0xFF0000FF, 0xFF00FF00, 0);
    pen.set_arc_from_end(true);
    HQArcStyle style;
    EXPECT_TRUE(HQMakeArcStyle(context, pen, 0, 1, 0, 0.5f, style));
    // Unlike a line, an arc of weight 1 takes the pen's cap: 3 in bits 27-28, with the
    // pattern-from-end flag in bit 29.
    EXPECT_EQ(std::bit_cast<uint32_t>(style.flags), 0x38000001u);

    context.highlighting = true;
    HQMakeArcStyle(context, pen, 0, 1, 0, 0.5f, style);
    EXPECT_EQ(std::bit_cast<uint32_t>(style.flags), 0x30000003u);
}

TEST(LineTypeSegments, PlaceThePatternOnEachSegment) {
    const ZT_Line_Type_Pattern pattern({5, -3});  // 32 texels to the unit.
    const ZT_Line_Type skipped(pattern, 100);
    const ZT_Line_Type_Set set(
        {skipped, ZT_Line_Type(pattern, 2, 3, 4, 1), skipped, ZT_Line_Type::None, ZT_Line_Type(pattern, 4)}, 2, 1, 4,
        {1});
    LineTypeSegmentBuffer buffer;
    PatternKind kind = PatternKind::Other;

    // The set's scale of 2 turns the stretch 3 to 4 into 6 to 8. The third field is 32 / (2 * 2) =
    // 8 texels, negative on the first segment, and the offset of 1 becomes 1 * 2 * 8 = 16.
    EXPECT_THAT(HQBuildLineTypeSegments(set, false, &kind, buffer),
                ElementsAre(FieldsAre(6, 8, -8, 16), FieldsAre(0, 0, 0, 0), FieldsAre(0, 0, 4, 0)));
    EXPECT_EQ(kind, PatternKind::Line);
    EXPECT_THAT(HQBuildLineTypeSegments(set, true, nullptr, buffer),
                ElementsAre(FieldsAre(6, 8, -8, 16), FieldsAre(0, 0, 0, 0), FieldsAre(0, 0, -4, 0)));
    // The range counts from the set's first entry, skipped ones included, so 3 is the last line
    // type; being first in the result, it turns negative.
    EXPECT_THAT(HQBuildLineTypeSegments(set, false, nullptr, buffer, 3, 9), ElementsAre(FieldsAre(0, 0, -4, 0)))
        << "a range that runs past the set";
}

TEST(LineTypeSegments, AreSolidWhereADivisorIsZero) {
    const ZT_Line_Type_Pattern dashed({5, -3});
    // The zero is in turn the pattern's length, the line type's scale and the set's scale.
    for (const ZT_Line_Type_Set& set :
         {ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({0, 0}), 1, 0, 0, 1)}),
          ZT_Line_Type_Set({ZT_Line_Type(dashed, 0, 0, 0, 1)}), ZT_Line_Type_Set({ZT_Line_Type(dashed)}, 0)}) {
        LineTypeSegmentBuffer buffer;
        EXPECT_THAT(HQBuildLineTypeSegments(set, false, nullptr, buffer), ElementsAre(FieldsAre(0, 0, 0, 0)));
    }
}

class PatternStyleTest : public ::testing::TestWithParam<Api> {};
INSTANTIATE_ON_EVERY_API(PatternStyleTest);

TEST_P(PatternStyleTest, AFullTableGivesRowZeroAndAnOtherwiseCompleteStyle) {
    HQScene scene(GetParam(), 8, 8);
    // Each call makes a new pattern, and a new pattern takes a row of its own even though its
    // contents are equal.
    const auto newPen = [] {
        return WithLineTypes(Pen(3), {ZT_Line_Type(ZT_Line_Type_Pattern({0, -2}, ZT_End_Mode::Dots))});
    };
    for (uint32_t row = 0; row < 256; ++row)
        ASSERT_EQ(FlagsOf(scene, newPen(), true), 0xAA000003u | row << 16);

    // A leftover glow colour shows whether the failing call still fills in the rest of the style.
    scene.lineStyle.glowColor = 0xFFFF0000;
    ZT_Rendition pen = newPen();
    pen.set_integer_coordinates(true);
    EXPECT_FALSE(HQMakeLineStyle(scene, pen, 0.5f, false, scene.lineStyle));
    EXPECT_EQ(std::bit_cast<uint32_t>(scene.lineStyle.flags), 0xA6000003u);
    EXPECT_EQ(scene.lineStyle.glowColor, 0u);

    HQArcStyle arc;
    HQMakeArcStyle(scene, pen, 0, 1, 0, 0.5f, arc);
    EXPECT_EQ(std::bit_cast<uint32_t>(arc.flags), 0x06000003u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
