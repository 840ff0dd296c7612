// The runs of draw-order depths of the 3D device: each ordered primitive takes a depth a step nearer than the one
// before, and where the run starts again from the far end, what is drawn next must still lie over what came before,
// in the primitive's own view and in the other views of the window.
#include <format>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

class DrawOrderRuns : public Actions3DTest {
protected:
    /// A view at `level` with the per-pixel lists on, under the host's draw order, as each section below begins.
    View3D& OpenInOrderWithLists(Level level, bool quibMode) {
        drawOrder = true;
        View3D& view = OpenAt(level, quibMode);
        TurnOnLists(view);
        return view;
    }
};
INSTANTIATE_ON_EVERY_SETUP(DrawOrderRuns);

constexpr ZT_Int_Rectangle kLeft{0, 31, 0, 47};
constexpr ZT_Int_Rectangle kRight{32, 63, 0, 47};
constexpr ZT_Int_Rectangle kMiddle{16, 47, 0, 47};
constexpr uint32_t kYellow = 0xFFFFFF00;

/// The pen of the view `within`, one a view as the host keeps it: the primitives drawn with copies of it in other
/// colours share its view and its clip, and so its serials.
ZT_Rendition PenOf(View3D& view, const ZT_Int_Rectangle& within) {
    ZT_Rendition pen(view.Device());
    pen.set_window_rectangle(within);
    pen.set_clip_rectangle(within);
    return pen;
}

/// A solid rectangle from (x0, y0) to (x1, y1) in device coordinates, drawn with `pen` in `color` as a strip of two
/// triangles.
void DrawStrip(View3D& view, const ZT_Rendition& pen, uint32_t color, float x0, float x1, float y0, float y1) {
    ZT_Rendition colored = pen;
    colored.set_color(ZT_RGB32::from_argb(color));
    colored.set_transparency(color >> 24 != 0xFF);
    const ZT_Point corners[] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, colored, 4, corners);
}

/// A square of the plane z = 0 over window pixels 40..56 and 10..30 of the right view, seen from the front.
void DrawSurfaceOnTheRight(View3D& view) {
    ZT_Shell shell(std::vector<ZT_Point>{{40.5f, 10.5f, 0}, {56.5f, 10.5f, 0}, {40.5f, 30.5f, 0}, {56.5f, 30.5f, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kRed), shell);
}

TEST_P(DrawOrderRuns, WhatAViewDrawsAfterTheDepthsStartAgainInAnotherLiesOverWhatItDrewBefore) {
    // The left view draws six red strips, one over the other, so its depths lie six steps down the run. The right
    // view then starts the run again at the far end; a yellow strip of a middle view over the red and the green strip
    // the left view draws next are only a few steps down, behind the red ones, unless the depths under them were
    // cleared.
    std::optional<ZT_Rendition> left;
    std::optional<ZT_Rendition> right;
    std::optional<ZT_Rendition> middle;
    const auto onTheRight = [&](View3D& view) { DrawStrip(view, *right, kBlue, 34, 38, 5, 40); };
    const std::pair<const char*, std::function<void(View3D&)>> restarts[] = {
        {"the right view's background", [](View3D& view) { view.Clear(kRight, kBlack); }},
        {"a 3D surface and a strip after it",
         [&](View3D& view) {
             DrawSurfaceOnTheRight(view);
             onTheRight(view);
         }},
        {"the draw-order byte cleared and set",
         [&](View3D& view) {
             drawOrder = false;
             onTheRight(view);
             drawOrder = true;
             onTheRight(view);
         }},
        {"a merge of the incremental layer and a strip after it",
         [&](View3D& view) {
             view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
             DrawStrip(view, *right, kBlue, 58, 62, 5, 10);
             view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
             view.MergeIncrementalData(kBlack);
             onTheRight(view);
         }},
    };
    const std::pair<Level, bool> setups[] = {
        {Level::Basic, true}, {Level::Advanced, true}, {Level::Advanced, false}, {Level::Fallback, true}};
    for (const auto& [level, quibMode] : setups) {
        drawOrder = true;
        View3D& view = OpenAt(level, quibMode);
        left = PenOf(view, kLeft);
        right = PenOf(view, kRight);
        middle = PenOf(view, kMiddle);
        for (const auto& [name, restart] : restarts) {
            SCOPED_TRACE(std::format("{}, {}, after {}", NameOf(level), quibMode ? "Quib mode" : "no Quib mode", name));
            view.Begin(kBlack);
            for (int i = 0; i < 6; ++i)
                DrawStrip(view, *left, kRed, 5, 25, 5, 40);
            restart(view);
            // A view that has not drawn before, across the left one's red and the right one's, first.
            DrawStrip(view, *middle, kYellow, 22, 28, 10, 35);
            DrawStrip(view, *left, kGreen, 10, 20, 10, 35);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::format("two_views_{}_{}_{}", NameOf(level), quibMode ? "quib" : "plain", name));
            EXPECT_EQ(picture.AtDevice(15, 24), kGreen);
            EXPECT_EQ(picture.AtDevice(7, 24), kRed);
            EXPECT_EQ(picture.AtDevice(24, 24), kYellow);
            EXPECT_EQ(picture.AtDevice(36, 24), name == restarts[0].first ? kBlack : kBlue);
        }
        left.reset();
        right.reset();
        middle.reset();
        Close(view);
    }
}

TEST_P(DrawOrderRuns, WhatFollowsTheDrawOrderByteSetAgainInTheSameViewLiesOverWhatCameBefore) {
    // One pen throughout, as a host keeps it for its view: nothing changes the view, so nothing applies it anew. The
    // byte set again takes the depth to 0; the next primitive's step takes it past 0, and it must start the run again
    // rather than be drawn beyond the far end, where nothing shows.
    const std::pair<Level, bool> setups[] = {
        {Level::Basic, true}, {Level::Advanced, true}, {Level::Advanced, false}, {Level::Fallback, true}};
    for (const auto& [level, quibMode] : setups) {
        for (const bool pendingOutsideOrder : {true, false}) {
            SCOPED_TRACE(std::format("{}, {}, {}", NameOf(level), quibMode ? "Quib mode" : "no Quib mode",
                                     pendingOutsideOrder ? "a strip drawn outside the order" : "nothing between"));
            drawOrder = true;
            View3D& view = OpenAt(level, quibMode);
            std::optional<ZT_Rendition> pen = PenOf(view, view.Bounds());
            view.Begin(kBlack);
            DrawStrip(view, *pen, kRed, 5, 40, 5, 40);
            drawOrder = false;
            if (pendingOutsideOrder)
                DrawStrip(view, *pen, kBlue, 50, 60, 5, 40);
            drawOrder = true;
            DrawStrip(view, *pen, kGreen, 10, 20, 10, 35);
            DrawStrip(view, *pen, kGreen, 25, 35, 10, 35);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::format("byte_set_again_{}_{}_{}", NameOf(level), quibMode ? "quib" : "plain",
                                             pendingOutsideOrder ? "pending" : "nothing"));
            EXPECT_EQ(picture.AtDevice(15, 24), kGreen);
            EXPECT_EQ(picture.AtDevice(30, 24), kGreen);
            EXPECT_EQ(picture.AtDevice(22, 24), kRed);
            pen.reset();
            Close(view);
        }
    }
}

TEST_P(DrawOrderRuns, WhatFollowsARestartInASectionOfThePerPixelListsLiesOverWhatCameBefore) {
    // The lists order a section's fragments by depth alone, which no depth clear reaches: where the depths start again
    // within the section, the green strip drawn next, far down the new run, sorted behind the red ones of the run
    // before, on the engine path of Direct3D 11, which draws long-term data into the lists. The glass drawn last
    // must blend over the red, not over the window beneath it; and the right view's window, cleared within the
    // section, must not show what the section drew there before.
    constexpr uint32_t kGlass = 0x800000FF;
    const char* const restarts[] = {"the draw-order byte cleared and set", "a 3D surface and a strip after it",
                                    "the right view's background"};
    const std::pair<Level, bool> setups[] = {
        {Level::Advanced, true}, {Level::Fallback, true}, {Level::Advanced, false}};
    for (const auto& [level, quibMode] : setups) {
        for (const int restartKind : {0, 1, 2}) {
            SCOPED_TRACE(std::format("{}, {}, after {}", NameOf(level), quibMode ? "Quib mode" : "no Quib mode",
                                     restarts[restartKind]));
            View3D& view = OpenInOrderWithLists(level, quibMode);
            std::optional<ZT_Rendition> pen = PenOf(view, view.Bounds());
            view.Begin(kBlack);
            view.InLongTermDataIf(true, [&] {
                for (int i = 0; i < 6; ++i)
                    DrawStrip(view, *pen, kRed, 5, 25, 5, 40);
                if (restartKind == 0) {
                    drawOrder = false;
                    DrawStrip(view, *pen, kBlue, 34, 38, 5, 40);
                    drawOrder = true;
                    DrawStrip(view, *pen, kBlue, 40, 44, 5, 40);
                } else if (restartKind == 1) {
                    DrawSurfaceOnTheRight(view);
                    DrawStrip(view, *pen, kBlue, 34, 38, 5, 40);
                } else {
                    DrawStrip(view, *pen, kBlue, 34, 38, 5, 40);
                    view.Clear(kRight, kBlack);
                }
                DrawStrip(view, *pen, kGreen, 10, 20, 10, 35);
                DrawStrip(view, *pen, kGlass, 3, 9, 15, 30);
            });
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::format("section_{}_{}_{}", NameOf(level), quibMode ? "quib" : "plain",
                                             restarts[restartKind]));
            EXPECT_EQ(picture.AtDevice(15, 24), kGreen);
            EXPECT_EQ(picture.AtDevice(22, 24), kRed);
            EXPECT_LE(ChannelDistance(picture.AtDevice(7, 24), BlendOver(kGlass, kRed)), 2) << "the glass over the red";
            EXPECT_EQ(picture.AtDevice(7, 36), kRed);
            EXPECT_EQ(picture.AtDevice(36, 24), restartKind == 2 ? kBlack : kBlue) << "the right view";
            pen.reset();
            Close(view);
        }
    }
}

TEST_P(DrawOrderRuns, WhatASectionOfThePerPixelListsDrawsOutsideTheOrderLiesOverWhatCameBeforeInIt) {
    // Outside the order the section's primitives take depths of a run of their own, nearer than those of the order.
    // The lists sort by a key that orders the depths of the order's range alone: a run below that range sorted behind
    // all of it, so that on the engine path of Direct3D 11 glass drawn outside the order was hidden by an opaque strip
    // drawn in the order before it, and lay under glass drawn so.
    constexpr uint32_t kGlass = 0x800000FF;
    constexpr uint32_t kGreenGlass = 0x8000FF00;
    const std::pair<Level, bool> setups[] = {
        {Level::Advanced, true}, {Level::Fallback, true}, {Level::Advanced, false}};
    for (const auto& [level, quibMode] : setups) {
        for (const uint32_t beneath : {kRed, kGreenGlass}) {
            SCOPED_TRACE(
                std::format("{}, {}, over {:08x}", NameOf(level), quibMode ? "Quib mode" : "no Quib mode", beneath));
            View3D& view = OpenInOrderWithLists(level, quibMode);
            std::optional<ZT_Rendition> pen = PenOf(view, view.Bounds());
            view.Begin(kBlack);
            view.InLongTermDataIf(true, [&] {
                DrawStrip(view, *pen, beneath, 5, 25, 5, 40);
                drawOrder = false;
                DrawStrip(view, *pen, kGlass, 15, 35, 10, 35);
                drawOrder = true;
            });
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture,
                        std::format("outside_order_{}_{}_{:08x}", NameOf(level), quibMode ? "quib" : "plain", beneath));
            const uint32_t under = BlendOver(beneath, kBlack);
            EXPECT_LE(ChannelDistance(picture.AtDevice(20, 24), BlendOver(kGlass, under)), 2) << "the glass over it";
            EXPECT_LE(ChannelDistance(picture.AtDevice(10, 24), under), 2);
            EXPECT_LE(ChannelDistance(picture.AtDevice(30, 24), BlendOver(kGlass, kBlack)), 2);
            pen.reset();
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
