// Dots, markers and glyph pixels of the engine path.
#include <gmock/gmock.h>

#include <zarvo/material.h>
#include <zarvo/standard_draw.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using EngineDots = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(EngineDots);

struct Inked {
    int x;
    int y;  ///< Device row, upwards.
    uint32_t color;
};

std::vector<Inked> InkedPixels(const Picture& picture) {
    std::vector<Inked> inked;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (const uint32_t color = picture.AtDevice(x, y); color != kWhite)
                inked.push_back({x, y, color});
    return inked;
}

class RoutineLog {
public:
    std::vector<std::string> names;

private:
    ZT_Routine_Observer m_observer{
        [this](std::string_view routine, const ZT_Rendition&) { names.emplace_back(routine); }};
};

/// Whether a pending batch holds translucent primitives, which draw after the opaque ones.
bool HasTransparentBatch(const PendingBufferTable& table) {
    return (table.Transparent() & table.Pending()) != 0;
}

TEST_P(EngineDots, DrawOnePixelInTheOneColourOrTheGlowColour) {
    Begin();
    VX_Driver& driver = Driver();
    const ZT_Rendition pen(driver);
    const ZT_RGB32 faint = ZT_RGB32::from_argb(0x40FF0000);
    driver.DrawDots(pen, ZT_Point{30.5f, 19.5f, 0}, &faint);
    ZT_Rendition glow(driver);
    glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 3, ZT_Glow::kNoGlowPoints}));
    driver.DrawDots(glow, ZT_DCI_Point{60, 40, 0}, nullptr);

    const std::vector<Inked> inked = InkedPixels(EndAndRead());
    ASSERT_EQ(inked.size(), 2u);
    // Without transparency the dot is opaque; a glow dot that asks for no glow points is a plain dot in the glow
    // colour.
    EXPECT_EQ(inked[0].color, kRed);
    EXPECT_EQ(inked[1].color, kBlue);
    // An integer point lies on its pixel's corner, and takes the row above it, as the lines do.
    EXPECT_EQ(inked[1].x - inked[0].x, 30);
    EXPECT_EQ(inked[1].y - inked[0].y, 21);
}

// An image that the host hands back while it draws a triangle primitive is drawn as dots, their depths running from
// the start's to the end's: a row of five pixels from z 0 to z 4 gives dots at z 0, 1, 2, 3 and 4.
TEST_P(EngineDots, DrawTheRowsOfAnImageHandedBackByTheHostAsDotsOfRisingDepth) {
    Begin();
    VX_Driver& driver = Driver();
    const uint32_t pixels[5] = {kRed, kRed, kRed, kRed, kRed};
    ZT_Rendition hatch(driver);
    hatch.set_face_mode(static_cast<ZT_Face_Mode>(0));
    bool handed = false;
    {
        const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
            if (routine == "ZD_Standard_Draw_DC_Polytriangle" && !std::exchange(handed, true))
                driver.draw(ZT_Actions::Image, ZT_Rendition(driver), ZT_DCI_Point{10, 30, 0}, ZT_DCI_Point{14, 30, 4},
                            uint32_t(sizeof pixels), pixels, nullptr);
        });
        const ZT_Point strip[] = {{150, 5}, {160, 5}, {150, 10}};
        driver.DrawPolytriangle(hatch, 3, strip, kStandardDrawDC);
    }
    ASSERT_TRUE(handed);
    // Four words a vertex: x, y, depth and colour; two vertices a dot. The host's own strip lies far to the right.
    std::vector<float> depths;
    for (const auto& [key, batch] : driver.BufferSets().Batches()) {
        const auto words = static_cast<const VX_Buffers*>(batch)->Vertices().Written();
        for (size_t dot = 0; dot + 4 <= words.size(); dot += 4)
            if (std::bit_cast<float>(words[dot]) < 100 && words[dot + 3] == kRed)
                depths.push_back(std::bit_cast<float>(words[dot + 2]));
    }
    // Each depth is z times the driver's depth scale, raised by its draw-order depth.
    const VertexPlacement place = driver.Placement();
    const auto at = [&](int z) { return float(double(z) * place.depthScale + place.drawOrderDepth); };
    EXPECT_THAT(depths, testing::ElementsAre(at(0), at(0), at(1), at(1), at(2), at(2), at(3), at(3), at(4), at(4)));
    EndAndRead();
}

// A hostile host's integer dots at the coordinate limits lie far outside the window: they draw nothing, and the dot
// beside them draws as it would alone.
TEST_P(EngineDots, DrawNothingOfDotsAtTheIntegerLimits) {
    Begin();
    VX_Driver& driver = Driver();
    const ZT_Rendition pen(driver);
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    const ZT_RGB32 red = ZT_RGB32::from_argb(kRed);
    for (const ZT_DCI_Point outside : {ZT_DCI_Point{kMost, 40, 0}, ZT_DCI_Point{kLeast, 40, 0},
                                       ZT_DCI_Point{60, kMost, 0}, ZT_DCI_Point{kMost, kLeast, 0}})
        driver.DrawDots(pen, outside, &red);
    driver.DrawDots(pen, ZT_DCI_Point{60, 40, 0}, &red);

    const std::vector<Inked> inked = InkedPixels(EndAndRead());
    ASSERT_EQ(inked.size(), 1u);
    EXPECT_EQ(inked[0].x, 60);
    EXPECT_EQ(inked[0].color, kRed);
}

TEST_P(EngineDots, GiveMarkersWithASymbolToTheHostAndTheRestToTheDotDispatcher) {
    Begin();
    VX_Driver& driver = Driver();
    const ZT_DCI_Point markers[] = {{20, 20, 0}, {40, 20, 0}, {60, 20, 0}};
    ZT_Rendition crosses(driver);
    crosses.set_marker_symbol(ZT_Marker_Symbol::Cross);
    {
        RoutineLog log;
        driver.DrawPolymarker(crosses, 3, markers);
        ASSERT_FALSE(log.names.empty());
        EXPECT_EQ(log.names.front(), "ZD_Standard_Draw_2DI_Polymarker");
    }
    // While the 2D pipeline can draw them, plain markers go to the dot dispatcher, whose gate the host's Quib mode
    // keeps closed here: one engine dot each.
    std::vector<std::string> entered;
    driver.engineBodyProbe = [&](std::string_view body, std::string_view, const void*) { entered.emplace_back(body); };
    {
        RoutineLog log;
        const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kBlue)};
        driver.DrawColorizedPolymarker(ZT_Rendition(driver), 3, markers, colors, false);
        EXPECT_THAT(log.names, testing::IsEmpty());
    }
    driver.engineBodyProbe = {};
    EXPECT_THAT(entered,
                testing::ElementsAre("DrawColorizedPolymarker", "DispatchDot", "DrawDots", "DrawDots", "DrawDots"));
    const std::vector<Inked> inked = InkedPixels(EndAndRead());
    ASSERT_EQ(inked.size(), 3u);
    EXPECT_EQ(inked[0].color, kRed);
    EXPECT_EQ(inked[1].color, kGreen);
    EXPECT_EQ(inked[2].color, kBlue);
    EXPECT_EQ(inked[1].x - inked[0].x, 20);
    EXPECT_EQ(inked[2].x - inked[1].x, 20);
}

TEST_P(EngineDots, QueueMarkersAsDotsOnTheEnginePathInTheirOwnTransparencyClass) {
    Begin();
    VX_Driver& driver = Driver();
    // Long-term mode keeps markers off the 2D pipeline outside the long-term data.
    driver.hostState.longTermMode = true;
    const ZT_DCI_Point markers[] = {{20, 20, 0}, {40, 20, 0}, {60, 20, 0}};
    ZT_Rendition pen(driver);
    pen.set_transparency(true);
    pen.set_color(ZT_RGB32::from_argb(0x80FF0000));
    // With draw order a dot is a point, and without logical coordinates the plain body queues translucent markers
    // with the opaque dots...
    bool drawOrder = true;
    const bool* hostDrawOrder = driver.ExchangeDrawOrderFlag(&drawOrder);
    {
        RoutineLog log;
        driver.DrawPolymarker(pen, 3, markers);
        EXPECT_THAT(log.names, testing::IsEmpty());
    }
    EXPECT_FALSE(HasTransparentBatch(driver.BufferSets()));
    const ZT_RGB32 faint = ZT_RGB32::from_argb(0x80FF0000);
    driver.DrawColorizedPolymarker(pen, 3, markers, &faint, true);
    // ...and the colorized one with the translucent.
    EXPECT_TRUE(HasTransparentBatch(driver.BufferSets()));
    driver.flush(true);
    driver.ExchangeDrawOrderFlag(hostDrawOrder);
    // Without draw order a dot is a one-pixel line, which its colour alone keys: the plain body's translucent
    // markers are translucent too.
    driver.DrawPolymarker(pen, 3, markers);
    EXPECT_TRUE(HasTransparentBatch(driver.BufferSets()));

    const std::vector<Inked> inked = InkedPixels(EndAndRead());
    ASSERT_EQ(inked.size(), 3u);
    EXPECT_EQ(inked[1].x - inked[0].x, 20);
    EXPECT_EQ(inked[2].x - inked[1].x, 20);
    driver.hostState.longTermMode = false;
}

TEST_P(EngineDots, DrawGlyphPixelsAboveTheThresholdInTheStippleOfTheFacePattern) {
    Begin();
    VX_Driver& driver = Driver();
    ZT_Rendition pen(driver);
    pen.set_face_mode(ZT_Face_Mode::Stipple);
    pen.set_color(Rgb(kBlue), /*contrast=*/true);
    const ZT_RGB32 red = Rgb(kRed);
    const std::vector<uint8_t> full(16, 255);
    // The glyph's top left pixel at (40, 43): row r lies at y = 43 - r, on mask row (43 - r) mod 4.
    driver.BlitGlyphDots(pen, {40, 43}, &red, 4, 4, 4, full.data());

    // Half covered is not drawn without transparency; just over half is.
    const ZT_Rendition solid(driver);
    const uint8_t edge[] = {127, 128, 0, 0};
    driver.BlitGlyphDots(solid, {100, 60}, &red, 2, 1, 4, edge);
    // With transparency and an opaque colour any coverage is drawn, its alpha the coverage.
    ZT_Rendition blended(driver);
    blended.set_transparency(true);
    const uint8_t faint[] = {1, 0};
    driver.BlitGlyphDots(blended, {120, 60}, &red, 2, 1, 2, faint);
    const ZT_RGB32 none = ZT_RGB32::from_argb(0x00FF0000);
    driver.BlitGlyphDots(solid, {140, 60}, &none, 2, 1, 4, edge);

    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "glyph_dots");
    const std::vector<Inked> inked = InkedPixels(picture);
    ASSERT_EQ(inked.size(), 16u + 1u + 1u);

    int left = picture.Width();
    int top = 0;
    for (const Inked& pixel : inked) {
        if (pixel.y > 50)
            continue;
        left = std::min(left, pixel.x);
        top = std::max(top, pixel.y);
    }
    constexpr bool kMask[4][4] = {{1, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 1, 0}, {0, 1, 0, 1}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << "column " << column << ", row " << row);
            const bool second = kMask[(43 - row) % 4][(40 + column) % 4];
            EXPECT_EQ(picture.AtDevice(left + column, top - row), second ? kBlue : kRed);
        }
    }
    // The half-covered pixel's neighbour, 60 units on from the glyph, and the faint one, blended to nearly white.
    EXPECT_EQ(picture.AtDevice(left + 61, top + 17), kRed);
    EXPECT_EQ(picture.AtDevice(left + 60, top + 17), kWhite);
    EXPECT_NE(picture.AtDevice(left + 80, top + 17), kWhite);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
