// A picture drawn offscreen holds the window sub-rectangle alone, from the target's corner: what the 2D pipeline draws
// goes there as the engine path's primitives do.
#include <zarvo/line_type.h>

#include <format>
#include <functional>
#include <string>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class OffscreenTiles3D : public Actions3DTest {
protected:
    Picture DrawTileScene(View3D& view, Level level);
};
INSTANTIATE_ON_EVERY_SETUP(OffscreenTiles3D);

constexpr ZT_Int_Rectangle kTile{16, 47, 12, 35};
constexpr int kTileWidth = 32;
constexpr int kTileHeight = 24;

/// A strip and a glowing line in pixels (the 2D pipeline in Quib mode, the engine path otherwise) and dots of a point
/// list (the 2D pipeline whatever the mode), all seen through the tile.
Picture OffscreenTiles3D::DrawTileScene(View3D& view, Level level) {
    view.Begin(0xFF000000);
    ZT_Rendition pen = Pen(view, 0xFF00FF00);
    pen.set_window_sub_rectangle(kTile);
    const ZT_Point box[] = {{26, 20, 0}, {50, 20, 0}, {26, 26, 0}, {50, 26, 0}};
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, box);
    ZT_Rendition glow = pen;
    glow.set_color(ZT_RGB32::from_argb(0xFF0000FF));
    glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(0xFFFFFF00), Rgb(0xFF0000FF), 2, 0}));
    const ZT_Point line[] = {{14, 33.5f, 0}, {44, 15.5f, 0}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, glow, 2, line);
    if (level != Level::Fallback) {
        ZT_Rendition dots = pen;
        dots.set_color(ZT_RGB32::from_argb(0xFFFFFFFF));
        const ZT_Point points[] = {{46, 34, 0}, {40, 30, 0}};
        view->draw(ZT_Actions::Polydot, dots, 2, points, nullptr, true);
    }
    view.EndAndShow();
    return view.Read();
}

TEST_P(OffscreenTiles3D, DrawWhatBothPathsDrawFromTheTilesCorner) {
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        for (const bool quib : {false, true}) {
            const std::string label = std::format("{}{}", NameOf(level), quib ? "_quib" : "");
            SCOPED_TRACE(label);
            View3D& screen = OpenAt(level, quib);
            const Picture shown = DrawTileScene(screen, level);
            Close(screen);
            View3D& view = OpenAt(level, quib);
            view->device_options().window_id = nullptr;
            view->set_option("Render Offscreen", true);
            Reestablish(view);
            const Picture tile = DrawTileScene(view, level);
            Close(view);

            // The tile's top left pixel is the sub-rectangle's: window column 16 and row 35 (y upwards), which is
            // row 47 - 35 = 12 of the window's picture.
            const int top = shown.Height() - 1 - kTile.top;
            int differ = 0;
            std::string first;
            for (int y = 0; y < kTileHeight; ++y)
                for (int x = 0; x < kTileWidth; ++x) {
                    const uint32_t want = shown.At(kTile.left + x, top + y) & 0xFFFFFF;
                    const uint32_t got = tile.At(x, y) & 0xFFFFFF;
                    if (want != got && differ++ == 0)
                        first = std::format("({}, {}) {:06X} where {:06X}", x, y, got, want);
                }
            EXPECT_EQ(differ, 0) << first;
            if (level != Level::Fallback) {
                // The dots at window (46, 34) and (40, 30) are tile pixels (30, 1) and (24, 5).
                EXPECT_EQ(tile.At(30, 1) & 0xFFFFFF, 0xFFFFFFu);
                EXPECT_EQ(tile.At(24, 5) & 0xFFFFFF, 0xFFFFFFu);
            }
            if (differ != 0) {
                KeepPicture(shown, label + "_shown");
                KeepPicture(tile, label + "_tile");
            }
        }
    }
}

/// The engine path's emulated dashes, plain and smooth, and line types over them are cut to the tile as they are to
/// the window: an offscreen tile holds the same dashes as the window holds in the tile's place, as a wide line and a
/// wide closed outline do.
TEST_P(OffscreenTiles3D, DashTheEnginePathsLinesFromTheTilesCorner) {
    struct Kind {
        const char* name;
        std::function<void(ZT_Rendition&)> style;
        bool closed = false;
    };
    const Kind kinds[] = {
        {"dashed", [](ZT_Rendition& pen) { pen.set_line_pattern(ZT_Line_Pattern::Selection); }},
        {"smooth dashed",
         [](ZT_Rendition& pen) {
             pen.set_line_pattern(ZT_Line_Pattern::Selection);
             pen.set_anti_aliasing(true);
         }},
        {"line type",
         [](ZT_Rendition& pen) {
             pen.set_line_pattern(ZT_Line_Pattern::Selection);
             pen.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({8, -2, 0, -2}))}));
         }},
        {"wide", [](ZT_Rendition& pen) { pen.set_line_weight(3); }},
        {"wide outline",
         [](ZT_Rendition& pen) {
             pen.set_line_weight(4);
             pen.set_line_join(ZT_Line_Join::Outline);
         },
         true},
    };
    const auto scene = [](View3D& view, const Kind& kind) {
        view.Begin(0xFF000000);
        ZT_Rendition pen = Pen(view, 0xFF00FF00);
        pen.set_window_sub_rectangle(kTile);
        kind.style(pen);
        // Out of the tile and back in, across its corners.
        const ZT_Point line[] = {{10.5f, 30.5f, 0}, {40.5f, 30.5f, 0}, {40.5f, 14.5f, 0}, {10.5f, 14.5f, 0}};
        const ZT_Point closed[] = {{20, 15, 0}, {44, 15, 0}, {44, 32, 0}, {20, 32, 0}, {20, 15, 0}};
        if (kind.closed)
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 5, closed);
        else
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 4, line);
        view.EndAndShow();
        return view.Read();
    };
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const bool order : {false, true}) {
            drawOrder = order;
            for (const Kind& kind : kinds) {
                const std::string label = std::format("{}{}_{}", NameOf(level), order ? "_draw_order" : "", kind.name);
                SCOPED_TRACE(label);
                View3D& screen = OpenAt(level, /*quibMode=*/false);
                const Picture shown = scene(screen, kind);
                Close(screen);
                View3D& view = OpenAt(level, /*quibMode=*/false);
                view->device_options().window_id = nullptr;
                view->set_option("Render Offscreen", true);
                Reestablish(view);
                const Picture tile = scene(view, kind);
                Close(view);

                const int top = shown.Height() - 1 - kTile.top;
                int differ = 0;
                int inked = 0;
                std::string first;
                for (int y = 0; y < kTileHeight; ++y)
                    for (int x = 0; x < kTileWidth; ++x) {
                        const uint32_t want = shown.At(kTile.left + x, top + y) & 0xFFFFFF;
                        const uint32_t got = tile.At(x, y) & 0xFFFFFF;
                        inked += want != 0;
                        if (want != got && differ++ == 0)
                            first = std::format("({}, {}) {:06X} where {:06X}", x, y, got, want);
                    }
                EXPECT_EQ(differ, 0) << first;
                EXPECT_GT(inked, 20);
                if (differ != 0) {
                    KeepPicture(shown, label + "_shown");
                    KeepPicture(tile, label + "_tile");
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
