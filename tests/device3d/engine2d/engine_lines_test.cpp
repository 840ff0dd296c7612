// Polylines of the engine path: the render state they leave, their colours in pixels, and what they hand
// to the host.
#include <gmock/gmock.h>

#include <zarvo/material.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using EngineLines = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(EngineLines);

/// A horizontal line through the centres of pixels `first` to `last` of host row `y`.
std::vector<ZT_Point> RowLine(int y, int first, int last) {
    // Host row y spans y - 1 to y, so its centre lies at y - 0.5, while column x has its centre at
    // x + 0.5. RowLine(20, 10, 110) therefore runs from (10.5, 19.5) to (110.5, 19.5), and no
    // pixel on the way is a tie between two rows.
    return {{first + 0.5f, y - 0.5f, 0}, {last + 0.5f, y - 0.5f, 0}};
}

/// The names of the host's routines that the calls enter, outermost first.
class RoutineLog {
public:
    // Declared before the observer, so it exists before the first name can arrive and is destroyed
    // after the observer has gone.
    std::vector<std::string> names;

private:
    // The callback holds this log's address, so a log has to stay where it was made: a copy would
    // go on writing to the first one's names.
    ZT_Routine_Observer m_observer{
        [this](std::string_view routine, const ZT_Rendition&) { names.emplace_back(routine); }};
};

// A blue halo with green as the highlight colour. The tests use it for lines that the engine keeps
// whatever their weight.
ZT_Material GlowMaterial() {
    return ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 4, 0});
}

// Three lines with the same colour of alpha 64. The opaque one has to come first: once the
// transparent line has switched blending on it stays on, and the first check could no longer see
// it off.
TEST_P(EngineLines, ForceOneColourOpaqueUnlessTheRenditionIsTransparent) {
    Begin();
    ZT_Rendition pen(Driver());
    pen.set_color(ZT_RGB32::from_argb(0x40FF0000));  // Red of alpha 64.
    const std::vector<ZT_Point> opaque = RowLine(20, 10, 110);
    Driver().DrawPolyline(pen, 2, opaque.data(), kStandardDrawDC);
    // The one-colour form switches blending on for a transparent rendition, and never off.
    EXPECT_FALSE(SharedState().blend);
    pen.set_transparency(true);
    const std::vector<ZT_Point> blended = RowLine(40, 10, 110);
    Driver().DrawPolyline(pen, 2, blended.data(), kStandardDrawDC);
    EXPECT_TRUE(SharedState().blend);
    pen.set_transparency(false);
    const std::vector<ZT_Point> after = RowLine(60, 10, 110);
    // With no colour list and the one-colour flag set, this takes the same form as DrawPolyline.
    // Blending is still on from the line before, so row 60 comes out pure red because the alpha is
    // forced to full, not because blending is off.
    Driver().DrawColorizedPolyline(pen, 2, after.data(), nullptr, true, kStandardDrawDC);
    EXPECT_TRUE(SharedState().blend);

    const Picture picture = EndReadAndKeep("alpha_forcing", 3);
    for (int x = 10; x <= 110; ++x) {
        SCOPED_TRACE(x);
        // The mask drops the alpha byte, so that the colour channels alone are compared.
        EXPECT_EQ(picture.AtDevice(x, 20) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(picture.AtDevice(x, 60) & 0xFFFFFF, 0xFF0000u);
        // 255 x (1 - 64/255) = 191 over white.
        const uint32_t mixed = picture.AtDevice(x, 40);
        EXPECT_EQ(Red(mixed), 255);
        EXPECT_NEAR(Green(mixed), 191, 1);
        EXPECT_NEAR(Blue(mixed), 191, 1);
    }
    EXPECT_EQ(picture.AtDevice(50, 30), kWhite);
}

// The Gouraud line goes first and leaves smooth shading on, so the colour-list line has to switch
// it off again to pass.
TEST_P(EngineLines, ShadeAGouraudLineAndKeepAColourListFlat) {
    Begin();
    const ZT_Rendition pen(Driver());
    const ZT_Point gouraud[] = {{10.5f, 19.5f, 0}, {110.5f, 19.5f, 0}};
    const ZT_RGB32 ends[] = {Rgb(kRed), Rgb(kBlue)};
    Driver().DrawGouraudPolyline(pen, 2, gouraud, ends, &kStandardDrawDC);
    EXPECT_TRUE(SharedState().smoothShading);

    const ZT_Point listed[] = {{10.5f, 39.5f, 0}, {60.5f, 39.5f, 0}, {110.5f, 39.5f, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kBlue), Rgb(kRed)};
    Driver().DrawColorizedPolyline(pen, 3, listed, colors, false, kStandardDrawDC);
    EXPECT_FALSE(SharedState().smoothShading);
    EXPECT_FALSE(SharedState().blend);  // The colour-list form: no transparency, no smooth lines in order.

    const Picture picture = EndReadAndKeep("gouraud", 3);
    for (int x = 10; x <= 110; ++x) {
        SCOPED_TRACE(x);
        const uint32_t shaded = picture.AtDevice(x, 20);
        EXPECT_EQ(Green(shaded), 0);
        // Red falls as blue rises, so the two add up to 255 along the whole line, give or take
        // rounding.
        EXPECT_NEAR(Red(shaded) + Blue(shaded), 255, 1);
        if (x + 20 <= 110) {
            // The line is 100 pixels long, so over 20 of them red drops by 255 x 20/100 = 51. This
            // checks that the slope is even, not just the two ends.
            EXPECT_NEAR(Red(shaded) - Red(picture.AtDevice(x + 20, 20)), 51, 2);
        }
        // No mixture is allowed here: a pixel has one of the listed colours in full, wherever the
        // change from one to the next falls.
        const uint32_t flat = picture.AtDevice(x, 40) & 0xFFFFFF;
        EXPECT_TRUE(flat == 0xFF0000u || flat == 0x0000FFu) << std::hex << flat;
    }
    // Two pixels from the red end, red is still about 255 x 98/100 = 250; two pixels from the blue
    // end it is about 5.
    EXPECT_GT(Red(picture.AtDevice(12, 20)), 240);
    EXPECT_LT(Red(picture.AtDevice(108, 20)), 15);
}

// The stored level is a byte, but the comparison uses the rendition's own value. 300 is stored as
// 255 and differs from it again at the second line, so the first is drawn alone: two draws. 255
// matches what was stored, and both lines share one draw. -1 is stored as 0 and differs again,
// like 300.
TEST_P(EngineLines, CompareTheFadingValueRawAndStoreItClamped) {
    struct Case {
        int32_t fading;
        int32_t draws;  // A changed level draws the first line before the second is queued.
        uint8_t stored;
    };
    for (const Case& c : {Case{300, 2, 255}, Case{255, 1, 255}, Case{-1, 2, 0}}) {
        SCOPED_TRACE(c.fading);
        Begin();
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kBlack));
        pen.set_fading(c.fading);
        const std::vector<ZT_Point> first = RowLine(20, 10, 60);
        const std::vector<ZT_Point> second = RowLine(30, 10, 60);
        Driver().DrawPolyline(pen, 2, first.data(), kStandardDrawDC);
        Driver().DrawPolyline(pen, 2, second.data(), kStandardDrawDC);
        EXPECT_EQ(SharedState().fadingLevel, c.stored);
        const Picture picture = EndAndRead();
        // Read after the end of the frame, because the second line is still queued until then and
        // its draw would be missing from the count.
        EXPECT_EQ(Driver().Stats().counts.sharedDraws, c.draws);
        EXPECT_NE(picture.AtDevice(30, 20), kWhite);
        EXPECT_NE(picture.AtDevice(30, 30), kWhite);
    }
}

TEST_P(EngineLines, LeaveStateAsTheSyncSetsItAndStepTheDrawOrder) {
    Begin();
    ZT_Rendition pen(Driver());
    pen.set_depth_test(false);
    // Set by hand to a value the sync does not leave, so that the check after the draw proves the
    // sync wrote it.
    SharedState().cullMode = Devices::ECullMode::Back;
    const std::vector<ZT_Point> line = RowLine(20, 10, 60);
    Driver().DrawPolyline(pen, 2, line.data(), kStandardDrawDC);
    EXPECT_EQ(SharedState().cullMode, Devices::ECullMode::None);
    EXPECT_FALSE(SharedState().depthTest);

    // The host switches its draw order on: the depth starts again from 0, steps below it and draws what is queued.
    const bool ordered = true;
    Driver().ExchangeDrawOrderFlag(&ordered);
    Driver().DrawPolyline(pen, 2, line.data(), kStandardDrawDC);
    // The pen still has its depth test off, so it is the draw order that turns the state on here.
    EXPECT_TRUE(SharedState().depthTest);
    // The one draw is the first line, pushed out by the change of depth. The second line is still
    // queued.
    EXPECT_EQ(Driver().Stats().counts.sharedDraws, 1);
    Driver().ExchangeDrawOrderFlag(nullptr);
    EndAndRead();
}

// A line that the engine's writers do not take goes to a host routine chosen by the kind of call,
// the point type and the drawing function passed. The outermost name is the one compared, since a
// host routine may enter others.
TEST_P(EngineLines, HandWhatNoWriterTakesToTheHostRoutineOfItsSpace) {
    Begin();
    ZT_Rendition wide(Driver());
    wide.set_line_weight(3);
    ZT_Rendition dashed(Driver());
    dashed.set_line_pattern(ZT_Line_Pattern::Dashed);
    ZT_Rendition glow(Driver());
    glow.set_material(GlowMaterial());
    const ZT_Point points[] = {{10, 20, 0}, {50, 20, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kBlue)};

    struct Case {
        const char* what;
        std::function<void()> draw;
        const char* routine;
    };
    VX_Driver& driver = Driver();
    const std::vector<Case> cases = {
        {"wide, without draw order", [&] { driver.DrawPolyline(wide, 2, points, kStandardDrawDC); },
         "ZD_Standard_Draw_DC_Colorized_Polyline"},
        {"patterned", [&] { driver.DrawPolyline(dashed, 2, points, kStandardDrawDC); }, "ZD_Standard_Draw_DC_Polyline"},
        {"patterned colours", [&] { driver.DrawColorizedPolyline(dashed, 2, points, colors, false, kStandardDrawDC); },
         "ZD_Standard_Draw_DC_Colorized_Polyline"},
        {"wide Gouraud", [&] { driver.DrawGouraudPolyline(wide, 2, points, colors, &kStandardDrawDC); },
         "ZD_Standard_Draw_DC_Gouraud_Polyline"},
        {"2DD Gouraud",
         [&] {
             const ZT_Point_D wideD[] = {{10, 20, 0}, {50, 20, 0}};
             // Double points with no drawing function lead to the 2DD routine, where the same wide
             // Gouraud line in float points leads to the DC one.
             driver.DrawGouraudPolyline<ZT_Point_D>(wide, 2, wideD, colors, nullptr);
         },
         "ZD_Standard_Draw_2DD_Gouraud_Polyline"},
        {"integer patterned",
         [&] {
             const ZT_DCI_Point pointsI[] = {{10, 20, 0}, {50, 20, 0}};
             driver.DrawPolyline(dashed, 2, pointsI, kStandardDrawDCI);
         },
         "ZD_Standard_Draw_DCI_Polyline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutineLog log;
        c.draw();
        // A patterned line comes back to the routine as its dashes.
        ASSERT_FALSE(log.names.empty());
        EXPECT_EQ(log.names.front(), c.routine);
    }
    // A thin solid line is the engine's, and so is a glowing one of any weight.
    RoutineLog log;
    driver.DrawPolyline(ZT_Rendition(driver), 2, points, kStandardDrawDC);
    driver.DrawPolyline(glow, 2, points, kStandardDrawDC);
    // The same glowing line again at weight 5. The wide pen above goes to the host at weight 3, so
    // it is the glow that keeps this one in the engine.
    glow.set_line_weight(5);
    driver.DrawPolyline(glow, 2, points, kStandardDrawDC);
    EXPECT_THAT(log.names, testing::IsEmpty());
    EndAndRead();
}

// A translucent line blends with what is already on the target, so the queued thin line has to be
// there before the host starts. The order is also suspended while the host draws, and restored
// afterwards.
TEST_P(EngineLines, DrawWhatIsPendingBeforeTheHostDrawsATranslucentWideLine) {
    Begin();
    VX_Driver& driver = Driver();
    const std::vector<ZT_Point> thin = RowLine(20, 10, 60);
    driver.DrawPolyline(ZT_Rendition(driver), 2, thin.data(), kStandardDrawDC);
    ASSERT_NE(driver.BufferSets().Pending(), 0u);

    ZT_Rendition wide(driver);
    wide.set_line_weight(3);
    wide.set_transparency(true);
    wide.set_color(ZT_RGB32::from_argb(0x80FF0000));
    const std::vector<ZT_Point> line = RowLine(40, 10, 60);
    // One entry for each host routine entered, outermost first, so front() is the state at the
    // moment of the handover.
    std::vector<bool> suspended;
    {
        ZT_Routine_Observer observer([&](std::string_view, const ZT_Rendition&) {
            suspended.push_back(driver.Facts().orderSuspended);
            // Checked inside the callback, because after the call the test could not tell whether
            // the batches were emptied before the host drew or after.
            EXPECT_EQ(driver.BufferSets().Pending(), 0u);
        });
        driver.DrawPolyline(wide, 2, line.data(), kStandardDrawDC);
    }
    ASSERT_FALSE(suspended.empty());
    EXPECT_TRUE(suspended.front());
    EXPECT_FALSE(driver.Facts().orderSuspended);

    // An opaque wide line leaves the batches as they are.
    driver.DrawPolyline(ZT_Rendition(driver), 2, thin.data(), kStandardDrawDC);
    // Transparency stays on in the rendition: it is the new colour's full alpha that makes this
    // line opaque.
    wide.set_color(Rgb(kRed));
    // Drops the entries of the translucent line, so that front() below belongs to the opaque one.
    suspended.clear();
    {
        ZT_Routine_Observer observer(
            [&](std::string_view, const ZT_Rendition&) { suspended.push_back(driver.Facts().orderSuspended); });
        driver.DrawPolyline(wide, 2, line.data(), kStandardDrawDC);
    }
    ASSERT_FALSE(suspended.empty());
    EXPECT_FALSE(suspended.front());
    EXPECT_NE(driver.BufferSets().Pending(), 0u);
    EndAndRead();
}

TEST_P(EngineLines, LetTheHostDrawAWideLineThatComesBackAsStrips) {
    Begin();
    VX_Driver& driver = Driver();
    ZT_Rendition wide(driver);
    wide.set_line_weight(3);
    // Square caps carry the line past its ends by half its weight. Column 50 has its centre at
    // 50.5, beyond the end point at 50, and the loop below still expects paint there.
    wide.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Square);
    wide.set_color(Rgb(kBlack));
    const ZT_Point line[] = {{10, 20, 0}, {50, 20, 0}};
    const ZT_Point lower[] = {{10, 60, 0}, {50, 60, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kBlue)};
    RoutineLog log;
    driver.DrawPolyline(wide, 2, line, kStandardDrawDC);
    driver.DrawGouraudPolyline(wide, 2, lower, colors, &kStandardDrawDC);
    // Exactly one entry for each line: what comes back from the host's routine must not be sent to
    // it again, which could go round without end.
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "ZD_Standard_Draw_DC_Colorized_Polyline"), 1);
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "ZD_Standard_Draw_DC_Gouraud_Polyline"), 1);

    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(3), "wide_to_host");
    // The Gouraud line's blended pieces come back from the host's routine as strips a pixel long, whose rows reach
    // the engine as dots.
    const auto paintedRows = [&](int x, int from, int to) {
        // Counts the painted pixels of column x in a range of rows. The lines lie at 20 and 60, so
        // splitting the ranges at 40 keeps one line out of the other's count.
        int rows = 0;
        for (int y = from; y <= to; ++y)
            rows += picture.AtDevice(x, y) != kWhite ? 1 : 0;
        return rows;
    };
    // At weight 3 the line reaches from 18.5 to 21.5 and covers the centres of rows 20 and 21 and
    // one row beside them, three in all.
    EXPECT_EQ(paintedRows(30, 0, 40), 3);
    for (int x = 10; x <= 50; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(paintedRows(x, 41, 80), 3);
        const uint32_t shaded = picture.AtDevice(x, 60);
        EXPECT_EQ(Green(shaded), 0);
        EXPECT_NEAR(Red(shaded) + Blue(shaded), 255, 1);
        // Blue rises by 255/40, about 6.4, for each pixel: 0 at column 10, 127.5 at 30, 255 at 50.
        // The tolerance of 8 allows the colour to be a little over one pixel off.
        EXPECT_NEAR(Blue(shaded), 255.0 * (x - 10) / 40, 8);
    }
}

TEST_P(EngineLines, DrawAWideClosedOutlineInsideItsShape) {
    Begin();
    VX_Driver& driver = Driver();
    ZT_Rendition pen(driver);
    pen.set_line_weight(4);
    pen.set_line_join(ZT_Line_Join::Outline);
    pen.set_color(Rgb(kBlack));
    // The first point is repeated at the end, which closes the outline and gives it an inside to
    // move into.
    const ZT_Point square[] = {{10, 10, 0}, {50, 10, 0}, {50, 40, 0}, {10, 40, 0}, {10, 10, 0}};
    RoutineLog log;
    driver.DrawPolyline(pen, 5, square, kStandardDrawDC);
    ASSERT_FALSE(log.names.empty());
    EXPECT_EQ(log.names.front(), "ZD_Standard_Draw_2D_Colorized_Polyline");
    // The moved outline is drawn by the 2D routine alone; entering the DC one as well would draw
    // the band on the original edges.
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "ZD_Standard_Draw_DC_Colorized_Polyline"), 0);

    // An outline without area is not an outline: the line goes to the space's coloured routine.
    const ZT_Point flat[] = {{60, 20, 0}, {80, 20, 0}, {100, 20, 0}, {60, 20, 0}};
    // The log is still observing, so the square's names have to go before the next line's first
    // name can be read with front().
    log.names.clear();
    driver.DrawPolyline(pen, 4, flat, kStandardDrawDC);
    ASSERT_FALSE(log.names.empty());
    EXPECT_EQ(log.names.front(), "ZD_Standard_Draw_DC_Colorized_Polyline");

    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(3), "wide_outline");
    // Moved in by half the weight, the band of 4 pixels lies along the inside of the square, and nothing outside.
    for (int x = 8; x <= 52; ++x) {
        SCOPED_TRACE(x);
        // The square spans rows 11 to 40 and columns 10 to 49. The checks stand one pixel further
        // out than its direct neighbours, which leaves room for rounding at the edge. The flat
        // line starts at column 60, clear of them.
        EXPECT_EQ(picture.AtDevice(x, 9), kWhite);
        EXPECT_EQ(picture.AtDevice(x, 42), kWhite);
    }
    for (int y = 8; y <= 42; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(picture.AtDevice(8, y), kWhite);
        EXPECT_EQ(picture.AtDevice(51, y), kWhite);
    }
    for (const int x : {20, 30, 40}) {
        // Moved in by 2, the lower side is centred on 12 and covers 10 to 14, rows 11 to 14; the
        // upper one covers 36 to 40, rows 37 to 40. Rows 12 and 39 lie inside those bands.
        EXPECT_EQ(picture.AtDevice(x, 12), kBlack);
        EXPECT_EQ(picture.AtDevice(x, 39), kBlack);
    }
    for (const int y : {20, 25, 30}) {
        // The left band covers columns 10 to 13 and the right one 46 to 49.
        EXPECT_EQ(picture.AtDevice(11, y), kBlack);
        EXPECT_EQ(picture.AtDevice(48, y), kBlack);
    }
    // The middle stays empty: the outline is stroked, not filled.
    EXPECT_EQ(picture.AtDevice(30, 25), kWhite);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
