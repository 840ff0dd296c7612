// Clip regions of two pens taken by turns by primitives that reach the stencil by different paths: each primitive is
// cut by its own pen's region, whichever path drew a region into the stencil last.
#include <zarvo/contour_set.h>
#include <zarvo/geometry3d.h>

#include <algorithm>
#include <format>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

class ClipRegionsAcrossPaths : public Actions3DTest {};
INSTANTIATE_ON_EVERY_SETUP(ClipRegionsAcrossPaths);

constexpr uint32_t kYellow = 0xFFFFFF00;

/// A pen of the whole view whose clip region is the band of columns from `x0` to `x1`.
ZT_Rendition RegionPen(View3D& view, float x0, float x1) {
    ZT_Rendition pen(view.Device());
    pen.set_window_rectangle(view.Bounds());
    pen.set_clip_rectangle(view.Bounds());
    pen.set_complex_clip(ZT_Contour_Set({{{x0, -0.5f}, {x1, -0.5f}, {x1, 47.5f}, {x0, 47.5f}}}));
    return pen;
}

/// A strip across the whole view, rows `y0` to `y1`.
void Strip(View3D& view, const ZT_Rendition& pen, uint32_t color, float y0, float y1) {
    ZT_Rendition colored = pen;
    colored.set_color(ZT_RGB32::from_argb(color));
    const ZT_Point corners[] = {{2, y0}, {62, y0}, {2, y1}, {62, y1}};
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, colored, 4, corners);
}

/// A thin line across the whole view at row `y`.
void Line(View3D& view, const ZT_Rendition& pen, uint32_t color, float y) {
    ZT_Rendition colored = pen;
    colored.set_color(ZT_RGB32::from_argb(color));
    const ZT_Point points[] = {{2, y}, {62, y}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, colored, 2, points);
}

TEST_P(ClipRegionsAcrossPaths, EachPrimitiveIsCutByItsOwnPensRegion) {
    // The draw-order byte opens the 2D pipeline's gate: with it cleared before each strip (or each line), the strips
    // (or the lines) take the engine path, which draws its own pass of the region into the same stencil as the 2D
    // pipeline's.
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const int onTheEnginePath : {0, 1, 2}) {
            const bool stripsOnTheEnginePath = onTheEnginePath == 1;
            const bool linesOnTheEnginePath = onTheEnginePath == 2;
            SCOPED_TRACE(std::format("{}, {}", NameOf(level),
                                     stripsOnTheEnginePath  ? "strips on the engine path"
                                     : linesOnTheEnginePath ? "lines on the engine path"
                                                            : "one path for all"));
            drawOrder = true;
            View3D& view = OpenAt(level);
            std::optional<ZT_Rendition> left = RegionPen(view, -0.5f, 31.5f);
            std::optional<ZT_Rendition> right = RegionPen(view, 31.5f, 63.5f);
            const auto strip = [&](const ZT_Rendition& pen, uint32_t color, float y0, float y1) {
                drawOrder = !stripsOnTheEnginePath;
                Strip(view, pen, color, y0, y1);
                drawOrder = true;
            };
            const auto line = [&](const ZT_Rendition& pen, uint32_t color, float y) {
                drawOrder = !linesOnTheEnginePath;
                Line(view, pen, color, y);
                drawOrder = true;
            };
            view.Begin(kBlack);
            strip(*left, kRed, 4.5f, 10.5f);
            line(*right, kGreen, 14);
            strip(*left, kBlue, 18.5f, 24.5f);
            line(*right, kYellow, 28);
            line(*left, kGreen, 32);
            strip(*right, kRed, 36.5f, 42.5f);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::format("{}_{}", NameOf(level), onTheEnginePath));
            // Each pair: inside the pen's region, then outside it. The smoothed thin lines cover most of a row: the
            // 2D pipeline's that of their coordinate, the engine path's, which puts a whole coordinate on a pixel's
            // edge, the row above it.
            const auto lineAt = [&](int x, int y) {
                const int row = linesOnTheEnginePath ? y + 1 : y;
                return picture.AtDevice(x, row);
            };
            EXPECT_EQ(picture.AtDevice(10, 7), kRed);
            EXPECT_EQ(picture.AtDevice(50, 7), kBlack);
            EXPECT_LE(ChannelDistance(lineAt(50, 14), kGreen), 40);
            EXPECT_EQ(lineAt(10, 14), kBlack);
            EXPECT_EQ(picture.AtDevice(10, 21), kBlue);
            EXPECT_EQ(picture.AtDevice(50, 21), kBlack);
            EXPECT_LE(ChannelDistance(lineAt(50, 28), kYellow), 40);
            EXPECT_EQ(lineAt(10, 28), kBlack);
            EXPECT_LE(ChannelDistance(lineAt(10, 32), kGreen), 40);
            EXPECT_EQ(lineAt(50, 32), kBlack);
            EXPECT_EQ(picture.AtDevice(50, 39), kRed);
            EXPECT_EQ(picture.AtDevice(10, 39), kBlack);
            left.reset();
            right.reset();
            Close(view);
        }
    }
}

/// At Fallback a colorized line is the engine path's alone. In a long-term section with the per-pixel lists its clip
/// region is cut the same in the first picture after an establish as in one after other pictures have drawn.
TEST_P(ClipRegionsAcrossPaths, AnEnginePathLineInASectionIsCutAlikeInTheFirstPictureAsLater) {
    View3D& view = OpenAt(Level::Fallback);
    TurnOnLists(view);
    ZT_Rendition line(view.Device());
    line.set_window_rectangle(view.Bounds());
    line.set_clip_rectangle(view.Bounds());
    line.set_color(ZT_RGB32::from_argb(kRed));
    line.set_line_weight(5);
    line.set_complex_clip(ZT_Contour_Set({{{3, 3}, {61, 8}, {11, 46}}}));
    const auto drawLine = [&] {
        const ZT_Point points[] = {{8, 10}, {31, 40}, {50, 44}, {12, 42}};
        // An entry for every point, as the host's colour lists have.
        const ZT_RGB32 colors[] = {Rgb(0x80FF0000), Rgb(kGreen), Rgb(0xC00000FF), Rgb(0xC00000FF)};
        view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, line, 4, points, colors, false);
    };
    const auto picture = [&](const std::function<void()>& draw) {
        view.Begin(kWhite);
        view.InLongTermDataIf(true, draw);
        view.EndAndShow();
        return view.Read();
    };
    const Picture first = picture(drawLine);
    // Any primitive of the 2D pipeline, elsewhere and in another picture.
    picture([&] { Strip(view, Pen(view, kBlue), kBlue, 40, 44); });
    const Picture later = picture(drawLine);
    KeepPicture(first, "first");
    KeepPicture(later, "later");
    EXPECT_GT(InkedPixels(first, kWhite), 20);
    EXPECT_TRUE(std::ranges::equal(first.Pixels(), later.Pixels()));
}

// A clip region keeps the pixels whose centres it holds, as the host's whole coordinates name them, whichever path
// draws it into the stencil: the 2D pipeline's for its strips, the engine path's for its strips and for the surfaces
// seen through a camera, with draw order (whose offsets put a point elsewhere) and without it, at any backing scale.
// The engine path put the region's whole coordinates on pixels' corners: it kept a column of pixels left of the region
// and a row above it, and lost its right column and its bottom row (72 pixels here at one device pixel a unit, 146 at
// two).
TEST_P(ClipRegionsAcrossPaths, ARegionKeepsThePixelsWhoseCentresItHoldsOnEveryPath) {
    const ZT_Contour_Set region({{{19.5f, 4.5f}, {40.5f, 4.5f}, {40.5f, 20.5f}, {19.5f, 20.5f}}});
    enum class Path { PipelineStrip, EngineStrip, SurfaceWithoutDrawOrder, SurfaceInDrawOrder };
    const struct {
        const char* name;
        Path path;
    } paths[] = {{"a strip of the 2D pipeline", Path::PipelineStrip},
                 {"a strip of the engine path", Path::EngineStrip},
                 {"a surface without draw order", Path::SurfaceWithoutDrawOrder},
                 {"a surface in draw order", Path::SurfaceInDrawOrder}};
    // Far beyond the window on every side.
    const ZT_Point corners[] = {{-10, -10}, {80, -10}, {-10, 60}, {80, 60}};
    for (const int scale : {1, 2})
        for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback})
            for (const auto& [name, path] : paths) {
                SCOPED_TRACE(std::format("{}, {}, at {} device pixels a unit", NameOf(level), name, scale));
                drawOrder = path == Path::PipelineStrip || path == Path::SurfaceInDrawOrder;
                View3D& view = OpenAt(level, /*quibMode=*/true, float(scale));
                view.Begin(kBlack);
                if (path == Path::PipelineStrip || path == Path::EngineStrip) {
                    ZT_Rendition pen = Pen(view, kRed);
                    pen.set_complex_clip(region);
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, corners);
                } else {
                    ZT_Rendition camera = view.FrontCamera(kBlack, kRed);
                    camera.set_complex_clip(region);
                    ZT_Shell shell(std::vector<ZT_Point>(std::begin(corners), std::end(corners)));
                    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
                    view->draw(ZT_Actions::Shell3D, camera, shell);
                }
                view.EndAndShow();
                Picture expected(64, 48, kBlack);
                Fill(expected, {20, 40, 5, 20}, kRed);
                EXPECT_TRUE(SamePicture(view.Read(), expected.Enlarged(scale)));
                Close(view);
            }
}

// A camera's surface under a clip region within a long-term section is cut by the region as outside the section, the
// per-pixel lists on or off, in Quib mode or not, after a camera's surface drawn elsewhere before the section. On
// Direct3D 11 at Fallback and Advanced the surface was lost whole (336 pixels): the earlier camera left the draw-order
// depth at 0, and the region's triangles, tested against the depths as they were drawn into the section's mask, left
// it empty.
TEST_P(ClipRegionsAcrossPaths, ASurfaceInASectionIsCutByItsRegionAsOutsideIt) {
    const ZT_Contour_Set region({{{19.5f, 4.5f}, {40.5f, 4.5f}, {40.5f, 20.5f}, {19.5f, 20.5f}}});
    const auto shellOf = [](std::vector<ZT_Point> corners) {
        ZT_Shell shell(std::move(corners));
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        return shell;
    };
    // Far beyond the window on every side, and a square right of the region.
    const ZT_Shell cut = shellOf({{-10, -10}, {80, -10}, {-10, 60}, {80, 60}});
    const ZT_Shell aside = shellOf({{50, 30}, {60, 30}, {50, 40}, {60, 40}});
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback})
        for (const bool quibMode : {false, true})
            for (const bool lists : {false, true}) {
                SCOPED_TRACE(
                    std::format("{}{}{}", NameOf(level), quibMode ? ", Quib mode" : "", lists ? ", lists" : ""));
                View3D& view = OpenAt(level, quibMode);
                if (lists)
                    TurnOnLists(view);
                const auto drawn = [&](bool section) {
                    view.Begin(kBlack);
                    if (getenv("PROBE_STRIPASIDE")) {
                        const ZT_Point st[] = {{50, 30}, {60, 30}, {50, 40}, {60, 40}};
                        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGreen), 4, st);
                    } else if (getenv("PROBE_CLIPASIDE")) {
                        ZT_Rendition c = view.FrontCamera(kBlack, kGreen);
                        c.set_complex_clip(region);
                        view->draw(ZT_Actions::Shell3D, c, aside);
                    } else if (getenv("PROBE_NODEPTH")) {
                        ZT_Rendition c = view.FrontCamera(kBlack, kGreen);
                        c.set_depth_test(false);
                        view->draw(ZT_Actions::Shell3D, c, aside);
                    } else if (!getenv("PROBE_NOASIDE"))
                        view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), aside);
                    fprintf(stderr, "PROBE picture %s\n", section ? "section" : "plain");
                    view.InLongTermDataIf(section, [&] {
                        ZT_Rendition camera = view.FrontCamera(kBlack, kRed);
                        camera.set_complex_clip(region);
                        view->draw(ZT_Actions::Shell3D, camera, cut);
                    });
                    view.EndAndShow();
                    return view.Read();
                };
                const Picture plain = drawn(false);
                EXPECT_EQ(plain.Count(kRed), 21 * 16);
                EXPECT_EQ(plain.AtDevice(30, 12), kRed);
                EXPECT_EQ(plain.AtDevice(55, 35), kGreen);
                EXPECT_TRUE(SamePicture(drawn(true), plain));
                Close(view);
            }
}

// The window action under a region of several contours paints the window inside them alone, a contour within another
// being a hole, at every level, whether the 2D pipeline or the engine path paints it.
TEST_P(ClipRegionsAcrossPaths, TheWindowUnderARegionOfSeveralContoursIsPaintedInsideThemAlone) {
    const struct {
        const char* name;
        ZT_Contour_Set region;
        std::function<bool(int x, int y)> inside;
    } regions[] = {
        {"a hole",
         ZT_Contour_Set({{{9.5f, 9.5f}, {50.5f, 9.5f}, {50.5f, 40.5f}, {9.5f, 40.5f}},
                         {{19.5f, 19.5f}, {40.5f, 19.5f}, {40.5f, 30.5f}, {19.5f, 30.5f}}}),
         [](int x, int y) {
             return x >= 10 && x <= 50 && y >= 10 && y <= 40 && !(x >= 20 && x <= 40 && y >= 20 && y <= 30);
         }},
        {"two apart",
         ZT_Contour_Set({{{1.5f, 1.5f}, {10.5f, 1.5f}, {10.5f, 10.5f}, {1.5f, 10.5f}},
                         {{40.5f, 30.5f}, {60.5f, 30.5f}, {60.5f, 45.5f}, {40.5f, 45.5f}}}),
         [](int x, int y) {
             return (x >= 2 && x <= 10 && y >= 2 && y <= 10) || (x >= 41 && x <= 60 && y >= 31 && y <= 45);
         }},
    };
    for (const Level level : {Level::Advanced, Level::Medium, Level::Basic, Level::Fallback}) {
        for (const bool quibMode : {false, true}) {
            View3D& view = OpenAt(level, quibMode);
            for (const auto& [name, region, inside] : regions) {
                SCOPED_TRACE(std::format("{}{}, {}", NameOf(level), quibMode ? ", Quib mode" : "", name));
                ZT_Rendition clipped = view.ViewOf({0, 63, 0, 47}, kRed);
                clipped.set_complex_clip(region);
                view.Begin();
                view->draw(ZT_Actions::Window, clipped);
                view.EndAndShow();
                const Picture picture = view.Read();
                EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return inside(x, y) ? kRed : kWindowColor; }),
                          0);
            }
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
