// Filled shapes in the host's logical integer coordinates through the 3D device's engine path (Quib mode off, the
// host's ordinary state): a strip in one given colour, a convex polygon with a colour, which becomes such a strip, and
// the glowing strip and ellipse, whose writers place device pixels. Each must land where the view maps its points, as
// it does through the 2D pipeline in Quib mode.
#include <zarvo/material.h>

#include <format>
#include <functional>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LogicalFills3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LogicalFills3D);

constexpr ZT_Glow kGlow{.glow_color = {0, 0, 255, 255}, .highlight_color = {0, 255, 0, 255}, .width = 3, .flags = 0};

struct LogicalFill {
    const char* what;
    bool glow;
    /// Draws the shape with its numbers in `unit`s of a pixel.
    std::function<void(View3D&, const ZT_Rendition&, int32_t unit)> draw;
    uint32_t inside;  ///< The colour at the shape's middle.
    int x;            ///< A pixel at its middle; upwards.
    int y;
    int fewest;  ///< Inked pixels, from the shape's area in pixels less and more its border.
    int most;
};

// The logical window is 100 units a pixel: x and y of 1000 to 3000 and 1000 to 2000 are the pixels 10 to 30 and 10
// to 20, whose 20 x 10 pixel centres lie inside; a circle of radius 10 pixels about (20, 20) covers about 314.
const std::vector<LogicalFill>& Fills() {
    static const std::vector<LogicalFill> fills = {
        {"one-colour strip", false,
         [](View3D& view, const ZT_Rendition& pen, int32_t u) {
             const ZT_DCI_Point strip[] = {
                 {10 * u, 10 * u, 0}, {10 * u, 20 * u, 0}, {30 * u, 10 * u, 0}, {30 * u, 20 * u, 0}};
             const ZT_RGB32 blue = Rgb(kBlue);
             view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDCI>, pen, 4, strip, &blue, true);
         },
         kBlue, 20, 15, 200, 200},
        {"convex polygon with a colour", false,
         [](View3D& view, const ZT_Rendition& pen, int32_t u) {
             const auto f = static_cast<float>(u);
             const ZT_Point outline[] = {
                 {10 * f, 10 * f, 0}, {30 * f, 10 * f, 0}, {30 * f, 20 * f, 0}, {10 * f, 20 * f, 0}};
             const ZT_RGB32 blue = Rgb(kBlue);
             view->draw(ZT_Actions::Polygon2D, pen, 4, outline, &blue);
         },
         kBlue, 20, 15, 200, 200},
        {"glowing strip", true,
         [](View3D& view, const ZT_Rendition& pen, int32_t u) {
             const ZT_DCI_Point strip[] = {
                 {10 * u, 10 * u, 0}, {10 * u, 20 * u, 0}, {30 * u, 10 * u, 0}, {30 * u, 20 * u, 0}};
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, strip);
         },
         kGreen, 20, 15, 200, 200},
        // The fill grows by the glow's width of 3 pixels and fades out over it.
        {"glowing ellipse", true,
         [](View3D& view, const ZT_Rendition& pen, int32_t u) {
             view->draw(ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{20 * u, 20 * u, 0}, ZT_DCI_Point{10 * u, 10 * u, 0},
                        0.0, 6.283185307179586, 0.0, nullptr);
         },
         kGreen, 20, 20, 250, 560},
    };
    return fills;
}

TEST_P(LogicalFills3D, LandWhereTheViewMapsTheirPointsOnTheEnginePath) {
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool quibMode : {false, true}) {
            View3D& view = OpenAt(level, quibMode);
            // The driver keeps the logical window only while the retained mode is on.
            view.Get(Options::Enable2DRetainMode)(true);
            for (const LogicalFill& fill : Fills()) {
                SCOPED_TRACE(std::format("{}, Quib mode {}, {}", NameOf(level), quibMode ? "on" : "off", fill.what));
                ZT_Rendition pen = Pen(view, kRed);
                if (fill.glow)
                    pen.set_material(ZT_Glow_Material(kGlow));
                pen.set_integer_coordinates(true);
                view.Begin();
                view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
                fill.draw(view, pen, 100);
                view.EndAndShow();
                const Picture picture = view.Read();
                EXPECT_EQ(picture.AtDevice(fill.x, fill.y), fill.inside);
                const int inked = InkedPixels(picture);
                EXPECT_GE(inked, fill.fewest);
                EXPECT_LE(inked, fill.most);

                // ...and on the engine path takes the very pixels of the same shape given in pixels.
                if (quibMode)
                    continue;
                pen.set_integer_coordinates(false);
                view.Begin();
                fill.draw(view, pen, 1);
                view.EndAndShow();
                EXPECT_TRUE(SamePicture(view.Read(), picture));
            }
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
