// Filled ellipses of the engine path: which ones the GPU fills with the glow, and which the host draws.
#include <gmock/gmock.h>

#include <zarvo/material.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using EngineEllipses = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(EngineEllipses);

constexpr ZT_DCI_Point kCenter{60, 50, 0};
constexpr ZT_DCI_Point kRadii{30, 20, 0};
/// A sector of a rotated ellipse, so that a changed angle or rotation moves its edges.
constexpr double kStart = 0.3;
constexpr double kEnd = 2.5;
constexpr double kRotation = 0.4;

TEST_P(EngineEllipses, GiveTheHostEveryEllipseButAGlowingOneOutsideLongTermData) {
    VX_Driver& driver = Driver();
    const ZT_RGB32 green = Rgb(kGreen);
    // What the host's routine draws of the sector, called as the host would.
    const auto hostsOwn = [&](const ZT_Rendition& pen) {
        Begin();
        ZD_Standard_Draw_DCI_Ellipse(driver, pen, kCenter, kRadii, kStart, kEnd, kRotation, &green);
        return EndAndRead();
    };
    // What the ellipse action draws of it, and the host routines it enters.
    const auto drawn = [&](const ZT_Rendition& pen, std::vector<std::string>& entered) {
        Begin();
        {
            const ZT_Routine_Observer observer(
                [&](std::string_view routine, const ZT_Rendition&) { entered.emplace_back(routine); });
            driver.DrawEllipse(pen, kCenter, kRadii, kStart, kEnd, kRotation, &green);
        }
        return EndAndRead();
    };

    ZT_Rendition plain(driver);
    plain.set_color(Rgb(kBlack));
    ZT_Rendition glowing = plain;
    // A blue halo round red fills.
    glowing.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kRed), 3, 0}));
    struct Case {
        const char* what;
        const ZT_Rendition& pen;
        bool longTerm;
    };
    for (const Case c : {Case{"plain", plain, false}, Case{"plain in long-term data", plain, true},
                         Case{"glowing in long-term data", glowing, true}}) {
        SCOPED_TRACE(c.what);
        driver.hostState.longTermMode = c.longTerm;
        std::vector<std::string> entered;
        const Picture picture = drawn(c.pen, entered);
        ASSERT_FALSE(entered.empty());
        EXPECT_EQ(entered.front(), "ZD_Standard_Draw_DCI_Ellipse");
        // The host has every argument as it came: its sector is the one it draws when called directly.
        const Picture expected = hostsOwn(c.pen);
        EXPECT_GT(std::ranges::count_if(expected.Pixels(), [](uint32_t pixel) { return pixel != kWhite; }), 0);
        EXPECT_EQ(picture, expected);
    }
    driver.hostState.longTermMode = false;

    // Any other time a glowing ellipse is the GPU's, in the glow's highlight colour at its centre.
    std::vector<std::string> entered;
    const Picture picture = drawn(glowing, entered);
    EXPECT_THAT(entered, testing::IsEmpty());
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    EXPECT_EQ(picture.AtDevice(60, 60), kRed);
    EXPECT_EQ(std::ranges::count(picture.Pixels(), kGreen), 0);
}

// A glowing circle too small to fill is one glow point, drawn as the glowing dot of its centre in its colour: opaque
// unless the rendition asks for transparency, whatever alpha the host's colour carries.
TEST_P(EngineEllipses, DrawATinyGlowingCircleAsTheGlowDotOfItsCentre) {
    VX_Driver& driver = Driver();
    ZT_Rendition glowing(driver);
    glowing.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 1, 0}));
    ZT_Rendition blended = glowing;
    blended.set_transparency(true);
    const ZT_RGB32 faint = ZT_RGB32::from_argb(0x40FF0000);
    for (const auto& [what, pen, red] : {std::tuple{"opaque", glowing, 1}, std::tuple{"translucent", blended, 0}}) {
        SCOPED_TRACE(what);
        Begin();
        // Grown by the glow, a radius of 1 is 2: less than a fill needs.
        driver.DrawEllipse(pen, {60, 50, 0}, {1, 1, 0}, 0, 2 * std::numbers::pi, 0, &faint);
        const Picture circle = EndAndRead();
        Begin();
        driver.DrawDots(pen, ZT_DCI_Point{60, 50, 0}, &faint);
        const Picture dot = EndAndRead();
        EXPECT_EQ(std::ranges::count(dot.Pixels(), kRed), red);
        EXPECT_EQ(std::ranges::count(dot.Pixels(), kWhite), dot.Width() * dot.Height() - 1);
        EXPECT_EQ(circle, dot);
    }
}

// A glowing circle so large that it reaches into the window from far off, its far side beyond the integers, from each
// side of the window: the fill covers the window's part of it and nothing else. (Its outline is inscribed: each of its
// pieces cuts up to 2.5 pixels inside the circle at this size.)
TEST_P(EngineEllipses, FillTheWindowsPartOfACircleWhoseFarSideLiesBeyondTheIntegers) {
    VX_Driver& driver = Driver();
    constexpr int32_t kRadius = 2'000'000'000;
    struct Case {
        const char* side;
        int64_t cx;
        int64_t cy;
    };
    // Each circle's near edge crosses the middle of the window.
    for (const Case c : {Case{"right", 100 + int64_t{kRadius}, 50}, Case{"left", 100 - int64_t{kRadius}, 50},
                         Case{"above", 100, 50 + int64_t{kRadius}}, Case{"below", 100, 50 - int64_t{kRadius}}}) {
        for (const uint32_t glow : {0u, 3u}) {
            SCOPED_TRACE(std::string(c.side) + ", glow " + std::to_string(glow));
            ZT_Rendition pen(driver);
            pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kRed), glow, 0}));
            const ZT_RGB32 green = Rgb(kGreen);
            Begin();
            driver.DrawEllipse(pen, {int32_t(c.cx), int32_t(c.cy), 0}, {kRadius, kRadius, 0}, 0, 2 * std::numbers::pi,
                               0, &green);
            const Picture picture = EndAndRead();
            int inside = 0;
            int wrong = 0;
            for (int y = 0; y < picture.Height(); ++y) {
                for (int x = 0; x < picture.Width(); ++x) {
                    // Pixel (x, y) has its centre at (x + 0.5, y - 0.5).
                    const double distance = std::hypot(x + 0.5 - double(c.cx), y - 0.5 - double(c.cy));
                    const uint32_t pixel = picture.AtDevice(x, y);
                    if (distance < kRadius - 4) {
                        ++inside;
                        wrong += pixel != kRed;
                    } else if (distance > kRadius + glow + 2) {
                        wrong += pixel != kWhite;
                    }
                }
            }
            if (wrong != 0)
                KeepPicture(picture, std::string(c.side) + std::to_string(glow));
            EXPECT_GT(inside, 4000);
            EXPECT_EQ(wrong, 0);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
