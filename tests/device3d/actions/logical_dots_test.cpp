// Dots in the host's logical integer coordinates through the 3D device's dot records, on every way a dot can take:
// the 2D pipeline while the gate is open, and otherwise the engine path as a point, a one-pixel line or a smooth dot.
#include <zarvo/material.h>

#include <cstdlib>
#include <format>
#include <string>
#include <utility>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LogicalDots3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LogicalDots3D);

constexpr uint32_t kFaintRed = 0x80FF0000;

struct LogicalDot {
    bool integerPoint;  ///< The DCI record, else the DC one.
    uint32_t color;
    int x;  ///< The device pixel it must take.
    int y;  ///< Upwards.
};
constexpr LogicalDot kDots[] = {
    {false, kRed, 20, 20}, {true, kRed, 30, 20}, {false, kFaintRed, 20, 30}, {true, kFaintRed, 30, 30}};

// Without draw order an engine-path dot was a one-pixel line, and a translucent one, while smooth lines are textured,
// a smooth dot: both take device pixels, so a logical dot's numbers, thousands of them, put it far outside the window
// and it drew nothing. Retained dots and the 2D pipeline's draw the same points on their pixels.
TEST_P(LogicalDots3D, LandOnThePixelOfTheirLogicalPointOnEveryPath) {
    for (const Level level : kLevels) {
        for (const bool quibMode : {false, true}) {
            for (const bool ordered : {false, true}) {
                for (const bool texturedLines : {false, true}) {
                    const std::string setting = std::format(
                        "{}, Quib mode {}, draw order {}, smooth lines {}", NameOf(level), quibMode ? "on" : "off",
                        ordered ? "on" : "off", texturedLines ? "textured" : "instanced");
                    SCOPED_TRACE(setting);
                    drawOrder = ordered;
                    View3D& view = OpenAt(level, quibMode);
                    view.Get(Options::SetOITEnabled)(true);
                    if (texturedLines)
                        SetGeometryFlags(view, static_cast<int32_t>(HQGeom::TexturedLines));
                    Reestablish(view);
                    // The driver keeps the logical window only while the retained mode is on.
                    view.Get(Options::Enable2DRetainMode)(true);
                    for (const bool longTerm : {false, true}) {
                        SCOPED_TRACE(longTerm ? "in long-term data" : "outside long-term data");
                        view.Begin();
                        view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
                        view.InLongTermDataIf(longTerm, [&] {
                            for (const LogicalDot& dot : kDots) {
                                ZT_Rendition pen = Pen(view, dot.color);
                                pen.set_integer_coordinates(true);
                                const int32_t x = 100 * dot.x + 50;
                                const int32_t y = 100 * dot.y + 50;
                                if (dot.integerPoint)
                                    view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, pen, ZT_DCI_Point{x, y, 0}, nullptr);
                                else
                                    view->draw(ZT_Actions::Dot<ZT_Space::kDC>, pen, ZT_Point{float(x), float(y), 0},
                                               nullptr);
                            }
                        });
                        view.EndAndShow();
                        const Picture picture = view.Read();
                        if (level == Level::Advanced && !quibMode && !ordered && longTerm && !texturedLines)
                            KeepPicture(picture, "logical dots in long-term data without draw order");

                        for (const LogicalDot& dot : kDots) {
                            const uint32_t expected = BlendOver(dot.color, kWindowColor);
                            EXPECT_LE(ChannelDistance(picture.AtDevice(dot.x, dot.y), expected), 1)
                                << std::format("({}, {}) is {:08X}, not {:08X}", dot.x, dot.y,
                                               picture.AtDevice(dot.x, dot.y), expected);
                        }
                        EXPECT_EQ(InkedPixels(picture), int(std::size(kDots))) << "a dot is its one pixel";
                    }
                    Close(view);
                }
            }
        }
    }
}

// The window pixels that the glow dots below take: a DC dot, a DCI dot and a one-point marker, in a row.
constexpr int kGlowRow = 20;
constexpr int kGlowColumns[] = {20, 30, 40};

/// Draws the three glow dots with `pen`, each at its window pixel's centre in logical units of 100 a pixel.
void DrawGlowDots(View3D& view, ZT_Rendition& pen) {
    const auto logical = [](int pixel) { return 100 * pixel + 50; };
    view->draw(ZT_Actions::Dot<ZT_Space::kDC>, pen,
               ZT_Point{float(logical(kGlowColumns[0])), float(logical(kGlowRow)), 0}, nullptr);
    view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, pen, ZT_DCI_Point{logical(kGlowColumns[1]), logical(kGlowRow), 0},
               nullptr);
    const ZT_DCI_Point marker[] = {{logical(kGlowColumns[2]), logical(kGlowRow), 0}};
    view->draw(ZT_Actions::Polymarker2DI, pen, 1, marker);
}

// The glow writers place device pixels, so on the engine path a glow dot in logical coordinates drew nothing, and
// then only its mapped pixel in the glow colour. It is placed where the view maps it, as a glowing line is, and drawn
// there as a dot in pixels is: glow size 3 gives a glow point of half size 3.5, whose instanced quad reaches 2.5
// pixels to either side of the pixel centre, 5 by 5 pixels, the core 1 / 6 of the way out, the centre pixel alone.
// Without glow points it is the plain dot in the glow colour on that pixel; in a long-term section, whose per-pixel
// lists the glow effects cannot write, the glow point goes straight into the window, as outside one.
TEST_P(LogicalDots3D, OfTheGlowKindAreTheGlowPointsOfTheirMappedPixels) {
    for (const Level level : kLevels) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(std::format("{}, draw order {}", NameOf(level), ordered ? "on" : "off"));
            drawOrder = ordered;
            View3D& view = OpenMapped(level);
            struct Case {
                const char* name;
                bool glowPoints;  ///< Asked for.
                bool longTerm;
            };
            for (const Case& glowCase : {Case{"glow points", true, false}, Case{"no glow points", false, false},
                                         Case{"glow points in long-term data", true, true}}) {
                SCOPED_TRACE(glowCase.name);
                const bool glowPoints = glowCase.glowPoints;
                ZT_Rendition pen = LogicalPen(view, kRed);
                const uint32_t flags = glowCase.glowPoints ? 0u : uint32_t(ZT_Glow::kNoGlowPoints);
                pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 3, flags}));
                const Picture picture = DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, [&] {
                    if (glowCase.longTerm)
                        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
                    DrawGlowDots(view, pen);
                    if (glowCase.longTerm)
                        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
                });
                if (level == Level::Fallback && ordered && glowPoints)
                    KeepPicture(picture.Enlarged(4), "logical glow dots");
                const int reach = glowPoints ? 2 : 0;
                ExpectMappedPixels(picture, [&](int x, int y) -> std::optional<uint32_t> {
                    for (const int column : kGlowColumns) {
                        if (std::abs(x - column) > reach || std::abs(y - kGlowRow) > reach)
                            continue;
                        return glowPoints && x == column && y == kGlowRow ? kRed : kBlue;
                    }
                    return kWindowColor;
                });
                EXPECT_EQ(InkedPixels(picture), glowPoints ? 3 * 25 : 3);
            }
            Close(view);
        }
    }
}

// On a window of two device pixels a unit the logical window still maps onto window pixels: a glow dot, a DCI glow dot
// and a glow marker take the square of their glow width about their mapped window pixel, the core that whole pixel.
TEST_P(LogicalDots3D, OfTheGlowKindTakeTheirMappedWindowPixelsAtABackingScaleOfTwo) {
    constexpr int kScale = 2;
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const bool ordered : {false, true}) {
            for (const uint32_t width : {1u, 3u}) {
                SCOPED_TRACE(
                    std::format("{}, draw order {}, glow of {}", NameOf(level), ordered ? "on" : "off", width));
                drawOrder = ordered;
                View3D& view = OpenAt(level, /*quibMode=*/false, float(kScale));
                view.Get(Options::Enable2DRetainMode)(true);
                ZT_Rendition pen = LogicalPen(view, kRed);
                pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), width, 0}));
                const Picture picture =
                    DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, [&] { DrawGlowDots(view, pen); });
                const int reach = int(width) - 1;
                const std::pair<int, int> cores[] = {
                    {kGlowColumns[0], kGlowRow}, {kGlowColumns[1], kGlowRow}, {kGlowColumns[2], kGlowRow}};
                EXPECT_EQ(MisplacedDevicePixels(picture, kScale, GlowSquares(cores, reach)), 0);
                Close(view);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
