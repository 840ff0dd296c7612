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
