// Triangle strips of the engine path: their colours in pixels, the render state they leave, and what they hand to
// the host.
#include <gmock/gmock.h>

#include <zarvo/material.h>
#include <zarvo/shadow_map.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "batches/buffer_set.h"
#include "batches/engine_path_fixture.h"
#include "driver/host_interface.h"
#include "effects/material.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using EngineStrips = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(EngineStrips);

/// Four points over x 10..110 and y `bottom`..`bottom` + 20, left edge first.
std::vector<ZT_Point> Strip(float bottom) {
    return {{10, bottom, 0}, {10, bottom + 20, 0}, {110, bottom, 0}, {110, bottom + 20, 0}};
}

TEST_P(EngineStrips, ForceOneColourOpaqueUnlessTheRenditionIsTransparent) {
    Begin();
    VX_Driver& driver = Driver();
    ZT_Rendition pen(driver);
    const ZT_RGB32 faint = ZT_RGB32::from_argb(0x40FF0000);  // Red of alpha 64.
    pen.set_color(faint);
    const std::vector<ZT_Point> opaque = Strip(5);
    driver.DrawPolytriangle(pen, 4, opaque.data(), kStandardDrawDC);
    EXPECT_FALSE(SharedState().blend);  // The one-colour form never switches blending off, nor on without need.
    const std::vector<ZT_Point> colorized = Strip(40);
    driver.DrawColorizedPolytriangle(pen, 4, colorized.data(), &faint, true, kStandardDrawDC);
    pen.set_transparency(true);
    const std::vector<ZT_Point> blended = Strip(70);
    driver.DrawPolytriangle(pen, 4, blended.data(), kStandardDrawDC);
    EXPECT_TRUE(SharedState().blend);

    const Picture picture = EndReadAndKeep("strip_alpha_forcing", 2);
    for (const int x : {11, 60, 109}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.AtDevice(x, 15) & 0xFFFFFF, 0xFF0000u);
        // The one colour handed with a strip blends by its own alpha whatever the pen, as the 2D pipeline draws it,
        // and the pen's own colour under a transparent rendition alike: 255 x (1 - 64/255) = 191 over white.
        for (const int y : {50, 80}) {
            const uint32_t mixed = picture.AtDevice(x, y);
            EXPECT_EQ(Red(mixed), 255) << y;
            EXPECT_NEAR(Green(mixed), 191, 1) << y;
            EXPECT_NEAR(Blue(mixed), 191, 1) << y;
        }
    }
    EXPECT_EQ(picture.AtDevice(5, 15), kWhite);
    EXPECT_EQ(picture.AtDevice(115, 15), kWhite);
}

TEST_P(EngineStrips, ShadeAGouraudStripAndKeepAColourListFlat) {
    Begin();
    VX_Driver& driver = Driver();
    const ZT_Rendition pen(driver);
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kBlue), Rgb(kBlue)};
    const std::vector<ZT_Point> gouraud = Strip(10);
    driver.DrawGouraudPolytriangle(pen, 4, gouraud.data(), colors, &kStandardDrawDC);
    EXPECT_TRUE(SharedState().smoothShading);
    const std::vector<ZT_Point> listed = Strip(50);
    driver.DrawColorizedPolytriangle(pen, 4, listed.data(), colors, false, kStandardDrawDC);
    EXPECT_FALSE(SharedState().smoothShading);
    EXPECT_FALSE(SharedState().blend);  // The colour-list form: no transparency, no smooth lines in order.

    const Picture picture = EndReadAndKeep("strip_gouraud", 2);
    for (int x = 10; x < 110; ++x) {
        SCOPED_TRACE(x);
        for (const int y : {12, 20, 29}) {
            const uint32_t shaded = picture.AtDevice(x, y);
            EXPECT_EQ(Green(shaded), 0);
            EXPECT_NEAR(Red(shaded) + Blue(shaded), 255, 1);
            // Red falls by 255 over the 100 columns.
            if (x + 20 < 110) {
                EXPECT_NEAR(Red(shaded) - Red(picture.AtDevice(x + 20, y)), 51, 2);
            }
        }
        for (const int y : {52, 60, 69}) {
            const uint32_t flat = picture.AtDevice(x, y) & 0xFFFFFF;
            EXPECT_TRUE(flat == 0xFF0000u || flat == 0x0000FFu) << std::hex << flat;
        }
    }
}

TEST_P(EngineStrips, DrawOnlyTheFlushThatTheGouraudFlagNeeds) {
    Begin();
    VX_Driver& driver = Driver();
    ZT_Rendition pen(driver);
    pen.set_color(Rgb(kBlack));
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kBlue), Rgb(kBlue)};
    const std::vector<ZT_Point> first = Strip(10);
    const std::vector<ZT_Point> second = Strip(40);
    const std::vector<ZT_Point> third = Strip(70);
    driver.DrawGouraudPolytriangle(pen, 4, first.data(), colors, &kStandardDrawDC);
    EXPECT_EQ(driver.Stats().counts.sharedDraws, 0);
    // The plain strip changes the Gouraud-shading flag and so draws the shaded one first; the next plain strip
    // shares its batch.
    driver.DrawPolytriangle(pen, 4, second.data(), kStandardDrawDC);
    EXPECT_EQ(driver.Stats().counts.sharedDraws, 1);
    driver.DrawPolytriangle(pen, 4, third.data(), kStandardDrawDC);
    EXPECT_EQ(driver.Stats().counts.sharedDraws, 1);
    const Picture picture = EndAndRead();
    EXPECT_EQ(driver.Stats().counts.sharedDraws, 2);
    EXPECT_EQ(picture.AtDevice(60, 50), kBlack);
    EXPECT_EQ(picture.AtDevice(60, 80), kBlack);
}

TEST_P(EngineStrips, DrawStripsOfEveryPointType) {
    Begin();
    VX_Driver& driver = Driver();
    ZT_Rendition pen(driver);
    pen.set_color(Rgb(kBlue));
    const ZT_DCI_Point integers[] = {{10, 10, 0}, {10, 30, 0}, {50, 10, 0}, {50, 30, 0}};
    driver.DrawPolytriangle(pen, 4, integers, kStandardDrawDCI);
    const ZT_Point_D doubles[] = {{60, 10, 0}, {60, 30, 0}, {100, 10, 0}, {100, 30, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(kRed)};
    driver.DrawGouraudPolytriangle<ZT_Point_D>(pen, 4, doubles, colors, nullptr);
    // A texture without pixels leaves a plain strip in the rendition's colour, whatever colours come with it.
    ZT_Rendition emptyTexture(driver);
    emptyTexture.set_color(Rgb(kGreen));
    emptyTexture.set_material(
        ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(ZT_Shared_Image(0, 8, ZT_Raster_Format::RGB32))));
    const ZT_Point floats[] = {{10, 50, 0}, {10, 70, 0}, {50, 50, 0}, {50, 70, 0}};
    const ZT_Parameter parameters[4] = {};
    driver.DrawTexturedPolytriangle(emptyTexture, 4, floats, colors, parameters, 1, nullptr, nullptr, kStandardDrawDC);
    const Picture picture = EndAndRead();
    EXPECT_EQ(picture.AtDevice(30, 20), kBlue);
    EXPECT_EQ(picture.AtDevice(80, 20), kRed);
    EXPECT_EQ(picture.AtDevice(55, 20), kWhite);
    EXPECT_EQ(picture.AtDevice(30, 60), kGreen);
}

TEST_P(EngineStrips, HandWhatNoWriterTakesToTheHostWithTheFallbackFlagRaised) {
    Begin();
    VX_Driver& driver = Driver();
    const std::vector<ZT_Point> strip = Strip(10);
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kBlue), Rgb(kBlue)};
    const ZT_Parameter parameters[4] = {};
    ZT_Rendition hatched(driver);
    hatched.set_face_mode(static_cast<ZT_Face_Mode>(3));
    ZT_Rendition stippledByHost(driver);
    stippledByHost.set_face_mode(ZT_Face_Mode::Stipple);
    stippledByHost.set_pattern_mode(static_cast<ZT_Pattern_Mode>(2));
    ZT_Rendition emptyTexture(driver);
    emptyTexture.set_material(
        ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(ZT_Shared_Image(0, 8, ZT_Raster_Format::RGB32))));
    emptyTexture.set_face_mode(static_cast<ZT_Face_Mode>(3));

    struct Case {
        const char* what;
        std::function<void()> draw;
        const char* routine;
    };
    const std::vector<Case> cases = {
        {"hatched", [&] { driver.DrawPolytriangle(hatched, 4, strip.data(), kStandardDrawDC); },
         "ZD_Standard_Draw_DC_Polytriangle"},
        {"stipple of pattern mode 2",
         [&] { driver.DrawColorizedPolytriangle(stippledByHost, 4, strip.data(), colors, false, kStandardDrawDC); },
         "ZD_Standard_Draw_DC_Colorized_Polytriangle"},
        {"2DD Gouraud, hatched",
         [&] {
             const ZT_Point_D stripD[] = {{10, 10, 0}, {10, 30, 0}, {110, 10, 0}, {110, 30, 0}};
             driver.DrawGouraudPolytriangle<ZT_Point_D>(hatched, 4, stripD, colors, nullptr);
         },
         "ZD_Standard_Draw_2DD_Gouraud_Polytriangle"},
        // Without pixels the strip is a plain one, which its face pattern gives to the host.
        {"texture without pixels",
         [&] {
             driver.DrawTexturedPolytriangle(emptyTexture, 4, strip.data(), colors, parameters, 1, nullptr, nullptr,
                                             kStandardDrawDC);
         },
         "ZD_Standard_Draw_DC_Polytriangle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, bool>> entered;
        {
            ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
                entered.emplace_back(routine, driver.IsHostFallbackRunning());
            });
            c.draw();
        }
        ASSERT_FALSE(entered.empty());
        EXPECT_EQ(entered.front().first, c.routine);
        EXPECT_TRUE(entered.front().second);
        EXPECT_FALSE(driver.IsHostFallbackRunning());
    }

    // Solid faces are the engine's.
    std::vector<std::string> entered;
    {
        ZT_Routine_Observer observer(
            [&](std::string_view routine, const ZT_Rendition&) { entered.emplace_back(routine); });
        driver.DrawPolytriangle(ZT_Rendition(driver), 4, strip.data(), kStandardDrawDC);
        driver.DrawColorizedPolytriangle(ZT_Rendition(driver), 4, strip.data(), colors, false, kStandardDrawDC);
        driver.DrawGouraudPolytriangle(ZT_Rendition(driver), 4, strip.data(), colors, &kStandardDrawDC);
    }
    EXPECT_THAT(entered, testing::IsEmpty());
    EndAndRead();
}

TEST_P(EngineStrips, DrawNothingAndCallNothingWhileAShadowMapIsApplied) {
    // The host applies the first map of its set; no strip may reach the picture or the host meanwhile.
    ZT_Shadow_Map_Set shadows;
    shadows.index = 0;
    VX_Driver& driver = Driver();
    driver.set_option("Shadow Map Set", static_cast<const void*>(&shadows));
    ASSERT_EQ(static_cast<ZT_Device_Data&>(driver).establish_all(), kEstablished);
    Begin();
    const std::vector<ZT_Point> strip = Strip(10);
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kBlue), Rgb(kBlue)};
    const ZT_Parameter parameters[4] = {};
    ZT_Rendition pen(driver);
    pen.set_color(Rgb(kBlack));
    ZT_Rendition hatched(driver);
    hatched.set_face_mode(static_cast<ZT_Face_Mode>(3));
    ZT_Rendition glow(driver);
    glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 4, 0}));
    const std::vector<std::function<void()>> draws = {
        [&] { driver.DrawPolytriangle(pen, 4, strip.data(), kStandardDrawDC); },
        [&] { driver.DrawPolytriangle(hatched, 4, strip.data(), kStandardDrawDC); },
        [&] { driver.DrawColorizedPolytriangle(pen, 4, strip.data(), colors, false, kStandardDrawDC); },
        [&] { driver.DrawColorizedPolytriangle(glow, 4, strip.data(), colors, true, kStandardDrawDC); },
        [&] { driver.DrawGouraudPolytriangle(hatched, 4, strip.data(), colors, &kStandardDrawDC); },
        [&] {
            driver.DrawTexturedPolytriangle(hatched, 4, strip.data(), colors, parameters, 1, nullptr, nullptr,
                                            kStandardDrawDC);
        },
    };
    std::vector<std::string> entered;
    {
        ZT_Routine_Observer observer(
            [&](std::string_view routine, const ZT_Rendition&) { entered.emplace_back(routine); });
        for (const auto& draw : draws)
            draw();
    }
    EXPECT_THAT(entered, testing::IsEmpty());
    EXPECT_EQ(driver.BufferSets().Pending(), 0u);
    // Once the set is idle again, the same strip draws.
    shadows.index = ZT_Shadow_Map_Set::kIdle;
    draws.front()();
    EXPECT_NE(driver.BufferSets().Pending(), 0u);
    const Picture picture = EndAndRead();
    EXPECT_EQ(picture.AtDevice(60, 20), kBlack);
    // The driver must not keep pointing at the set once it is gone.
    driver.set_option("Shadow Map Set", static_cast<const void*>(nullptr));
    EXPECT_EQ(static_cast<ZT_Device_Data&>(driver).establish_all(), kEstablished);
}

TEST_P(EngineStrips, QueueLogicalStripsForTheLogicalMaterial) {
    Begin();
    VX_Driver& driver = Driver();
    ZT_Rendition logical(driver);
    logical.set_integer_coordinates(true);
    const ZT_DCI_Point strip[] = {{10, 10, 0}, {10, 30, 0}, {110, 10, 0}, {110, 30, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kBlue), Rgb(kBlue)};
    // A batch of the material's kind waits to be drawn.
    const auto queued = [&](uint32_t kind) {
        const PendingBufferTable& table = driver.BufferSets();
        return std::ranges::any_of(table.Batches(), [&](const auto& entry) {
            const auto* set = static_cast<const VX_Buffers*>(entry.second);
            return set->MaterialKind() == kind && (table.Pending() & set->BatchBit()) != 0;
        });
    };
    // The plain strip, one given colour, a colour list and a Gouraud strip map their points through the logical
    // matrix.
    const std::vector<std::pair<const char*, std::function<void()>>> logicalDraws = {
        {"plain", [&] { driver.DrawPolytriangle(logical, 4, strip, kStandardDrawDCI); }},
        {"one colour", [&] { driver.DrawColorizedPolytriangle(logical, 4, strip, colors, true, kStandardDrawDCI); }},
        {"colour list", [&] { driver.DrawColorizedPolytriangle(logical, 4, strip, colors, false, kStandardDrawDCI); }},
        {"Gouraud", [&] { driver.DrawGouraudPolytriangle(logical, 4, strip, colors, &kStandardDrawDCI); }},
    };
    for (const auto& [what, draw] : logicalDraws) {
        SCOPED_TRACE(what);
        draw();
        EXPECT_TRUE(queued(MaterialKind::kVertexColorLogical));
        EXPECT_FALSE(queued(MaterialKind::kVertexColor));
        driver.flush(true);
    }
    EndAndRead();
}

TEST_P(EngineStrips, DrawAGlowingOrStippledGouraudStripWithoutColours) {
    Begin();
    VX_Driver& driver = Driver();
    // Only a shaded strip draws with the colours: a glowing strip is the glow's fill whatever comes with it, and a
    // stippled one the host's stipple in the rendition's colours.
    ZT_Rendition glowing(driver);
    glowing.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 4, 0}));
    ZT_Rendition stippled(driver);
    stippled.set_color(Rgb(kRed));
    stippled.set_color(Rgb(kBlue), /*contrast=*/true);
    stippled.set_face_mode(ZT_Face_Mode::Stipple);
    stippled.set_pattern_mode(ZT_Pattern_Mode::Contrast);
    const std::vector<ZT_Point> glowStrip = Strip(10);
    const std::vector<ZT_Point> stippleStrip = Strip(40);
    std::vector<std::string> entered;
    {
        ZT_Routine_Observer observer(
            [&](std::string_view routine, const ZT_Rendition&) { entered.emplace_back(routine); });
        driver.DrawGouraudPolytriangle(glowing, 4, glowStrip.data(), nullptr, &kStandardDrawDC);
        driver.DrawGouraudPolytriangle(stippled, 4, stippleStrip.data(), nullptr, &kStandardDrawDC);
    }
    EXPECT_THAT(entered, testing::IsEmpty());

    const Picture picture = EndAndRead();
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    EXPECT_EQ(picture.AtDevice(60, 20), kGreen);
    // The host's stipple is a checkerboard: neighbours in a row take the two colours.
    const uint32_t left = picture.AtDevice(60, 50);
    const uint32_t right = picture.AtDevice(61, 50);
    EXPECT_TRUE(left == kRed || left == kBlue) << std::hex << left;
    EXPECT_TRUE(right == kRed || right == kBlue) << std::hex << right;
    EXPECT_NE(left, right);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
