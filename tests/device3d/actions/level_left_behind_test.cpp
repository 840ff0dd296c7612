// What a view still draws when another view takes the process to a lower drawing level before this view is
// established again.
#include <zarvo/material.h>

#include <cstdlib>
#include <numbers>
#include <string>

#include "actions_3d_fixture.h"
#include "text_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LevelLeftBehind3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LevelLeftBehind3D);

/// A view's level, and the lower one that another view then takes the process to.
struct LeftBehind {
    Level view;
    Level other;
};
constexpr LeftBehind kLowered[] = {
    {Level::Medium, Level::Basic}, {Level::Advanced, Level::Basic}, {Level::Advanced, Level::Medium}};

std::string CaseName(const LeftBehind& c) {
    return std::string(NameOf(c.view)) + ".beside." + NameOf(c.other);
}

/// A point list drawn by a view whose level the process no longer runs still shows its points, each on its own pixel
/// in its own colour, in a plain picture and in a long-term section: the renderers serve only the lower level now,
/// but the view's next establish is the host's to choose.
TEST_P(LevelLeftBehind3D, APointListStaysDrawnWhenAnotherViewLowersTheLevel) {
    const ZT_Point points[] = {{20, 20}, {40, 30}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kBlue)};
    for (const LeftBehind& c : kLowered) {
        for (const bool longTerm : {false, true}) {
            SCOPED_TRACE(CaseName(c) + (longTerm ? ", long-term" : ""));
            View3D& view = OpenAt(c.view);
            // The lists of long-term sections are the view's until its next establish.
            if (c.view == Level::Advanced)
                TurnOnLists(view);
            View3D& other = OpenAt(c.view);
            other.Get(Options::SetConfigLevel)(static_cast<int32_t>(c.other));
            Reestablish(other);

            view.Begin();
            view.InLongTermDataIf(
                longTerm, [&] { view->draw(ZT_Actions::Polydot, Pen(view, kBlack), 2, points, colors, false); });
            view.EndAndShow();
            const Picture picture = view.Read();
            EXPECT_EQ(picture.AtDevice(20, 20), kRed);
            EXPECT_EQ(picture.AtDevice(40, 30), kBlue);
            EXPECT_EQ(InkedPixels(picture), 2);
            KeepPicture(picture.Enlarged(4), "point_list." + CaseName(c) + (longTerm ? ".long_term" : ""));
            Close(other);
            Close(view);
        }
    }
}

/// A glowing arc too small to see is a glowing dot that only the 2D pipeline draws: the point on its pixel in the
/// arc's colour, in one view and in a view left at Advanced by another view's establish at a lower level. What glows
/// round it is the level's that draws it, and stays within the pixels next to it.
TEST_P(LevelLeftBehind3D, ATinyGlowingArcStaysDrawnWhenAnotherViewLowersTheLevel) {
    const auto drawnDot = [&](View3D& view) {
        ZT_Rendition glowing = Pen(view, kRed);
        glowing.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
        return Drawn(view, ZT_Actions::EllipticalArcDC, glowing, ZT_Point{30, 24}, ZT_Point{0.3f, 0.2f}, 0.0,
                     2 * std::numbers::pi, 0.0, nullptr);
    };
    const auto expectDot = [](const Picture& picture) {
        EXPECT_EQ(picture.AtDevice(30, 24), kRed);
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                if (std::abs(x - 30) > 1 || std::abs(y - 24) > 1) {
                    EXPECT_EQ(picture.AtDevice(x, y), kWindowColor) << x << ", " << y;
                }
            }
        }
    };
    {
        SCOPED_TRACE("alone");
        View3D& view = OpenAt(Level::Advanced);
        expectDot(drawnDot(view));
        Close(view);
    }
    for (const Level lower : {Level::Basic, Level::Medium}) {
        SCOPED_TRACE(std::string("beside ") + NameOf(lower));
        View3D& view = OpenAt(Level::Advanced);
        View3D& other = OpenAt(Level::Advanced);
        other.Get(Options::SetConfigLevel)(static_cast<int32_t>(lower));
        Reestablish(other);
        const Picture picture = drawnDot(view);
        expectDot(picture);
        KeepPicture(picture.Enlarged(4), std::string("glow_dot.beside.") + NameOf(lower));
        Close(other);
        Close(view);
    }
}

/// A line with a colour for each segment is the engine path's at Medium, between primitives of the 2D pipeline. A
/// Medium view that has drawn a picture, and that another view's establish has since taken to Advanced, draws such a
/// line in a long-term section in its colours, as it does alone.
TEST_P(LevelLeftBehind3D, AColourListLineStaysDrawnInASectionWhenAnotherViewRaisesTheLevel) {
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kBlue), Rgb(kBlue)};
    const ZT_Point line[] = {{3.5f, 24.5f}, {30.5f, 24.5f}, {60.5f, 24.5f}};
    const ZT_Point thin[] = {{3.5f, 8.5f}, {60.5f, 8.5f}};
    const ZT_Point strip[] = {{5, 40}, {25, 40}, {5, 44}, {25, 44}};
    const ZT_Point outline[] = {{35, 39}, {55, 39}, {58, 44}, {38, 45}};
    const ZT_RGB32 teal = Rgb(0xFF008080);
    for (const bool raised : {false, true}) {
        SCOPED_TRACE(raised ? "raised by another view" : "alone");
        View3D& view = OpenAt(Level::Medium);
        ZT_Rendition smooth = Pen(view, kBlack);
        smooth.set_anti_aliasing(true);
        const auto draw = [&] {
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 2, thin);
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, smooth, 3, line, colors, false);
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, 0x80FF00FF), 4, strip);
            view->draw(ZT_Actions::Polygon2D, Pen(view, kBlack), 4, outline, &teal);
        };
        view.Begin();
        draw();
        view.EndAndShow();
        View3D& other = OpenAt(Level::Medium);
        if (raised) {
            other.Get(Options::SetConfigLevel)(static_cast<int32_t>(Level::Advanced));
            Reestablish(other);
        }
        view.Begin();
        view.InLongTermDataIf(true, draw);
        view.EndAndShow();
        const Picture picture = view.Read();
        // The smoothed line covers the row of its centre all but its rounded ends.
        for (const auto& [x, color] : {std::pair{15, kRed}, std::pair{45, kBlue}}) {
            EXPECT_LE(Host::ColorDistance(picture.AtDevice(x, 24), color), 0x30) << std::hex << picture.AtDevice(x, 24);
        }
        KeepPicture(picture.Enlarged(4), std::string("colour_list_in_section.") + (raised ? "raised" : "alone"));
        Close(other);
        Close(view);
    }
}

using TextLeftBehind3D = Text3DTest;
INSTANTIATE_ON_TEXT_SETUPS(TextLeftBehind3D);

/// Text is the 2D pipeline's alone, and only Advanced has a text renderer: another view's establish at a lower level
/// leaves the process without one, and a view left at Advanced draws no text, as its own establish at that level would
/// leave it. It draws text again once the process runs Advanced's renderers again.
TEST_P(TextLeftBehind3D, TextIsDrawnWhereTheProcessRunsATextRenderer) {
    const auto inkOf = [&](View3D& view) {
        view.Begin();
        DrawWord(view, Pen(view, 0xFFFF0000), L"Fig 7", 16, 19.5f, 19.5f);
        view.EndAndShow();
        return InkedPixels(view.Read());
    };
    View3D& view = OpenAt(Level::Advanced);
    const int alone = inkOf(view);
    ASSERT_GT(alone, 40);
    View3D& other = OpenAt(Level::Advanced);
    for (const Level lower : {Level::Basic, Level::Medium}) {
        SCOPED_TRACE(NameOf(lower));
        other.Get(Options::SetConfigLevel)(static_cast<int32_t>(lower));
        Reestablish(other);
        EXPECT_EQ(inkOf(view), 0);
        EXPECT_EQ(inkOf(other), 0);
        other.Get(Options::SetConfigLevel)(static_cast<int32_t>(Level::Advanced));
        Reestablish(other);
        EXPECT_EQ(inkOf(view), alone);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
