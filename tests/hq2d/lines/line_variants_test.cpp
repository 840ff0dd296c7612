// Every kind of line, in the circumstances that must not change how it looks.
#include "hq2d/styles.h"
#include "hq2d/submit.h"
#include "line_canvas.h"
#include "support/transparency_sections.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;

// Both colours are translucent, with alpha 0xA0 and 0x90, so a pixel blended twice comes out
// different from one blended once.
constexpr uint32_t kInk = 0xA0204000;
constexpr uint32_t kGlow = 0x900000FF;

/// A highlight of weight 1. No builder makes one, since each widens the line to hold its halo.
HQLineStyle ThinGlowStyle(HQScene& scene, const ZT_Rendition& pen) {
    HQLineStyle style;
    // The style is built as a plain line and gets its glow afterwards. The flag stays off in the
    // scene on return, so the gradient that ends DrawEveryKind is built with it off too.
    scene.highlighting = false;
    HQMakeLineStyle(scene, pen, scene.NextDepth(), false, style);
    style.glowColor = kGlow;
    return style;
}

class LineVariantsTest : public ::testing::TestWithParam<Api> {
protected:
    static constexpr int kRowHeight = 16;
    // Must equal the calls of nextRow in DrawEveryKind: 2 plain lines, 3 pens times 3 kinds, 3
    // direct submissions and 1 gradient make 15. The canvas height and the row probes follow from
    // it.
    static constexpr int kRows = 15;
    static constexpr int kHeight = kRows * kRowHeight;

    LineVariantsTest() { scene.SetGlowWidth(6); }

    /// One row for each pass of the two renderers that the mode draws with.
    void DrawEveryKind() {
        const ZT_Line_Type dashed(m_linePattern), hatch(m_hatchPattern);
        const ZT_Rendition thin = Pen(1, {}, {}, kInk), wide = Pen(5, ZT_Line_Cap::Round, ZT_Line_Join::Round, kInk);
        const ZT_Rendition glowing = WithGlow(wide, kGlow, kInk, 2);

        // Starts at -8, so the first call yields 8 and row r lies at 16r + 8, where the
        // transparency test probes it.
        float y = -kRowHeight / 2;
        const auto nextRow = [&](bool twoPoints) {
            y += kRowHeight;
            return twoPoints ? Path{{10, y}, {68, y + 1}} : Path{{10, y}, {40.5f, y + 1}, {68, y}};
        };

        canvas.Draw(thin, nextRow(true));
        canvas.Draw(Pen(), nextRow(false));
        for (const ZT_Rendition& pen : {thin, wide, glowing}) {
            canvas.Draw(pen, nextRow(false));
            canvas.Draw(WithLineTypes(pen, {dashed, dashed}), nextRow(false));
            canvas.Draw(WithLineTypes(pen, {hatch}), nextRow(true));
        }

        // The patterns' period of 11 + 9 = 20 units is spread over 256 texels, 12.8 to a unit, so
        // this has to change along with them.
        const HQLineTypeSegment properties{.texelsPerUnit = 256 / 20.f};
        HQRendererSet& set = scene.Renderers();
        HQSubmitPolyline(set, 2, nextRow(true).data(), ThinGlowStyle(scene, thin));
        HQSubmitPatternedPolyline(set, 2, nextRow(true).data(), &properties,
                                  ThinGlowStyle(scene, WithLineTypes(thin, {dashed})));
        HQSubmitHatchline(set, 2, nextRow(true).data(), &properties,
                          ThinGlowStyle(scene, WithLineTypes(thin, {hatch})));

        const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(kInk), ZT_RGB32::from_argb(kGlow), {}};
        HQBuildGradientPolyline(scene, thin, 3, nextRow(false).data(), colors, scene.NextDepth());
    }

    LineCanvas canvas{GetParam(), 80, kHeight};
    HQScene& scene = canvas.scene;

private:
    ZT_Line_Type_Pattern m_linePattern{{11, -9}};
    ZT_Line_Type_Pattern m_hatchPattern = HatchPattern({11, -9});
};
INSTANTIATE_ON_EVERY_API(LineVariantsTest);

TEST_P(LineVariantsTest, PerPixelTransparencyGivesThePictureThatBlendingGives) {
    TransparencySections sections(scene);
    for (const RenderMode mode : {kSmooth, kAliased}) {
        canvas.Start(mode);
        DrawEveryKind();
        const Picture blended = scene.Read();
        // Two blank pictures would agree as well, so each row must first show ink. Column 15 is 5
        // pixels into the line, inside the first dash of 11.
        for (int row = 0; row < kRows; ++row)
            EXPECT_NE(blended.AtDevice(15, row * kRowHeight + kRowHeight / 2), kPaper) << "row " << row;

        sections.Begin(mode);
        DrawEveryKind();
        EXPECT_EQ(CountDifferences(sections.End(), blended, 4), 0) << "mode " << mode.Value();
    }
}

TEST_P(LineVariantsTest, AViewportElsewhereMovesThePictureAndNothingElse) {
    constexpr int kShift = 7;
    DrawEveryKind();
    const Picture whole = scene.Read();

    canvas.Start(kSmooth);
    // The box keeps its size. Its y runs against the device rows, so -7 here shows up as 7 rows
    // further on in AtDevice.
    scene.Context().tracked.viewport.Set(PixelBox{kShift, -kShift, 80 + kShift, scene.Height() - kShift}.ToRect4f());
    scene.Context().CommitChanges();
    DrawEveryKind();
    const Picture moved = scene.Read();

    for (int y = 0; y + kShift < scene.Height(); ++y) {
        for (int x = 0; x + kShift < 80; ++x)
            ASSERT_LE(Host::ColorDistance(moved.AtDevice(x + kShift, y + kShift), whole.AtDevice(x, y)), 2)
                << x << ", " << y;
    }
}

TEST_P(LineVariantsTest, AtBackingScaleTwoAWideLineCoversTwiceThePixelsEachWay) {
    scene.Context().values.screenSize = {40, scene.Height() / 2.f};
    scene.Context().values.inverseScreenSize = {1 / 40.f, 2.f / scene.Height()};
    const Picture picture = canvas.Shoot(kAliased, Pen(5, ZT_Line_Cap::Square), {{10, 20}, {30, 20}});
    // The 20 units of length make 40 pixels and the square caps add 5 at each end, hence 50 by 10.
    // The first point's centre, 10.5 units, falls at 21, so ink begins at column 21 - 5 = 16.
    EXPECT_EQ(InkedPixels(picture), 50 * 10);
    EXPECT_EQ(RowText(picture, 36, 14, 17), "..##");
}

TEST_P(LineVariantsTest, AThinGlowBlendsIntoItsHaloAndFades) {
    const ZT_Point line[] = {{10, 20}, {60, 20}};
    HQLineStyle style = ThinGlowStyle(scene, Pen(1, {}, {}, 0xFFFF0000));
    style.glowColor = 0xFF0000FF;
    HQSubmitPolyline(scene.Renderers(), 2, line, style);
    const Picture picture = scene.Read();

    EXPECT_LE(Host::ColorDistance(picture.AtDevice(35, 20), 0xFFFF0000), 1);
    EXPECT_EQ(picture.AtDevice(35, 21), 0xFF0000FFu);
    // Neither colour has green, so green shows how much paper comes through. A distance of 2
    // counts as 2 * 1.2 = 2.4, which gives 255 * 0.9 / 2.075, about 111. One row nearer it counts
    // as 1.2, short of the 1.5 where fading starts.
    EXPECT_NEAR(Gray(picture, 35, 22), 255 * (2.4 - 1.5) / (3 - 0.925), 2);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
