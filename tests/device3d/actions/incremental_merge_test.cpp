// What the engine path draws while the host draws incrementally, merged into the picture: each kind of primitive
// comes back where a plain draw puts it, behind what the picture holds nearer.
#include <verascan/point_cloud.h>
#include <zarvo/camera.h>
#include <zarvo/contour_set.h>
#include <zarvo/geometry3d.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <format>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/colors.h"
#include "support/point_clouds.h"

namespace Brivant::Graphics::Testing {
namespace {

class PlanesUnderTheFrontCamera;

class IncrementalMerge : public Actions3DTest {
protected:
    /// Runs `body` at Fallback and Advanced, without draw order and with it, each time on a view of its own outside
    /// Quib mode, with the planes under the front camera and the run's label (level and draw order) traced; then
    /// closes the view.
    void ForEachLevelAndDrawOrder(
        const std::function<void(View3D&, PlanesUnderTheFrontCamera&, const std::string&)>& body);
    /// Runs `body` at Fallback and Advanced, outside Quib mode and in it, and with the layer to be merged outside a
    /// long-term section and within one, each time on a view of its own without draw order, its lists on and its
    /// picture begun on black, with the run's label traced; then closes the view.
    void ForEachLevelModeAndSection(const std::function<void(View3D&, bool inSection, const std::string&)>& body);
    /// Merges the layer of `view` over its window on black, within a long-term section if `inSection`, ends the
    /// picture and reads it, kept as `label`.
    Picture MergedOnBlack(View3D& view, bool inSection, const std::string& label);

    /// One run of `ForEachSectionRun`, and its label.
    struct SectionRun {
        Level level;
        bool lists;
        bool quibMode;
        bool incrementally;
        std::string label;
    };
    /// Runs `check` at each of `levels`, with the per-pixel lists off and on, outside Quib mode and in it, and with
    /// the host drawing incrementally within the section or not, with the run's label traced. `check` is handed the
    /// run and a routine that draws its picture, plainly or with a long-term section about some of its calls, on a view
    /// of its own begun on black: `body` draws the picture's calls, then the layer is merged on black, and the picture
    /// is read and kept, and its view closed.
    void ForEachSectionRun(
        std::initializer_list<Level> levels, const std::function<void(View3D&, const SectionRun&, bool section)>& body,
        const std::function<void(const SectionRun&, const std::function<Picture(bool)>& draw)>& check);
};
INSTANTIATE_ON_EVERY_SETUP(IncrementalMerge);

// The merge writes the layer's colour at the host's opacity, whatever coverage the layer holds at a smooth edge: on
// black an edge blended into the picture and one drawn into the empty layer have the same colour.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRgb = 0x00FFFFFF;

void IncrementalMerge::ForEachLevelModeAndSection(
    const std::function<void(View3D&, bool inSection, const std::string&)>& body) {
    drawOrder = false;
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool quibMode : {false, true})
            for (const bool inSection : {false, true}) {
                const std::string label = std::format("{}{}{}", NameOf(level), quibMode ? ", Quib mode" : "",
                                                      inSection ? ", merged within a section" : "");
                SCOPED_TRACE(label);
                View3D& view = OpenAt(level, quibMode);
                TurnOnLists(view);
                view.Begin(kBlack);
                body(view, inSection, label);
                Close(view);
            }
}

Picture IncrementalMerge::MergedOnBlack(View3D& view, bool inSection, const std::string& label) {
    view.InLongTermDataIf(inSection, [&] { view.MergeIncrementalData(kBlack); });
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), label);
    return picture;
}

void IncrementalMerge::ForEachSectionRun(
    std::initializer_list<Level> levels, const std::function<void(View3D&, const SectionRun&, bool section)>& body,
    const std::function<void(const SectionRun&, const std::function<Picture(bool)>& draw)>& check) {
    for (const Level level : levels)
        for (const bool lists : {false, true})
            for (const bool quibMode : {false, true})
                for (const bool incrementally : {false, true}) {
                    const SectionRun run{
                        level, lists, quibMode, incrementally,
                        std::format("{}{}{}{}", NameOf(level), lists ? ", lists" : "", quibMode ? ", Quib mode" : "",
                                    incrementally ? ", drawing incrementally" : "")};
                    SCOPED_TRACE(run.label);
                    check(run, [&](bool section) {
                        View3D& view = OpenAt(level, quibMode);
                        if (lists)
                            TurnOnLists(view);
                        view.Begin(kBlack);
                        body(view, run, section);
                        view.MergeIncrementalData(kBlack);
                        view.EndAndShow();
                        const Picture picture = view.Read();
                        KeepPicture(picture.Enlarged(4), run.label + (section ? ", in a section" : ", plain"));
                        Close(view);
                        return picture;
                    });
                }
}

/// A 15 x 10 square of the plane z, at window pixels 5..20 and 35..45.
std::vector<ZT_Point> Square(float z = 0) {
    return {{5.5f, 35.5f, z}, {20.5f, 35.5f, z}, {5.5f, 45.5f, z}, {20.5f, 45.5f, z}};
}

ZT_Shell SquareShell(float z = 0) {
    ZT_Shell shell(Square(z));
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    return shell;
}

/// A rectangle of the plane z over window pixels x0..x1 and y0..y1 (y up).
ZT_Shell Plane(float x0, float x1, float y0, float y1, float z) {
    ZT_Shell shell(std::vector<ZT_Point>{{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    return shell;
}

ZT_Rendition SolidPen(View3D& view, uint32_t color) {
    ZT_Rendition pen(view.Device());
    pen.set_color(ZT_RGB32::from_argb(color));
    return pen;
}

ZT_Rendition LitCamera(View3D& view) {
    ZT_Rendition camera = view.FrontCamera(kBlack, 0xFF00A000);
    camera.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    return camera;
}

void DrawBuffer(View3D& view, ZT_RenderBuffer_Data* data) {
    data->set_color(ZT_RGB32::from_argb(0xFF00A000), true);
    data->set_shading(true);
    const ZT_RenderBuffer buffer(data);
    view.Get(Options::DrawRenderBuffer)(&view.Device(), view.FrontCamera(kBlack, 0xFF00A000), buffer);
}

struct Kind {
    std::string name;
    std::function<void(View3D&)> draw;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"thin line",
         [](View3D& view) {
             const ZT_Point line[] = {{5, 10}, {50, 30}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, 0xFF0000FF), 2, line);
         }},
        {"wide line",
         [](View3D& view) {
             ZT_Rendition pen = SolidPen(view, 0xFF0000FF);
             pen.set_line_weight(5);
             const ZT_Point line[] = {{5, 20}, {50, 20}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         }},
        {"triangle strip",
         [](View3D& view) {
             const ZT_Point strip[] = {{30.5f, 30.5f}, {45.5f, 30.5f}, {30.5f, 42.5f}, {45.5f, 42.5f}};
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, SolidPen(view, 0xFFFF0000), 4, strip);
         }},
        {"unlit shell",
         [](View3D& view) { view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, 0xFF00A000), SquareShell()); }},
        {"lit shell",
         [](View3D& view) {
             ZT_Shell shell = SquareShell();
             shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
             view->draw(ZT_Actions::Shell3D, LitCamera(view), shell);
         }},
        {"shell lit per pixel",
         [](View3D& view) {
             ZT_Rendition camera = LitCamera(view);
             camera.set_shading_mode(ZT_Shading_Mode::PerPixel);
             ZT_Shell shell = SquareShell();
             shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
             view->draw(ZT_Actions::Shell3D, camera, shell);
         }},
        {"vertex-coloured shell",
         [](View3D& view) {
             ZT_Shell shell = SquareShell();
             shell.Detach().set_vertex_colors(std::vector<ZT_RGB32>(4, ZT_RGB32::from_argb(0xFF00A0A0)));
             view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, 0xFF00A000), shell);
         }},
        {"lit 3D triangle strip",
         [](View3D& view) {
             ZT_Tristrip strip(Square());
             strip.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
             view->draw(ZT_Actions::Tristrip3D, LitCamera(view), strip);
         }},
        {"render buffer of points",
         [](View3D& view) {
             std::vector<float> points;
             for (int i = 0; i < 20; ++i)
                 points.insert(points.end(), {float(5 + i), 40.0f, 0});
             DrawBuffer(view, new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, 0, points));
         }},
        {"point cloud",
         [](View3D& view) {
             QRN::Devices::IPointCloudModule::Scan scan;
             for (const float x : {10.0f, 20.0f, 30.0f})
                 scan.points.push_back({x, 40, 0, 0xFF00A000});
             const ZT_Point_Cloud cloud = CloudOfScan(scan, 3);
             view.Get(Options::DrawPointCloud)(&view.Device(), view.FrontCamera(kBlack, 0xFF00A000), cloud, 0);
         }},
        {"glow points",
         [](View3D& view) {
             // One opaque and one translucent in core and glow, the second over the first's glow.
             ZT_Rendition opaque = SolidPen(view, 0xFFFF0000);
             opaque.set_material(
                 ZT_Glow_Material(ZT_Glow{ZT_RGB32::from_argb(0xFF0000FF), ZT_RGB32::from_argb(0xFF00FF00), 4, 0}));
             view->draw(ZT_Actions::Dot<ZT_Space::kDC>, opaque, ZT_Point{20.5f, 20.5f, 0}, nullptr);
             ZT_Rendition translucent = SolidPen(view, 0x80FFFF00);
             translucent.set_transparency(true);
             translucent.set_material(
                 ZT_Glow_Material(ZT_Glow{ZT_RGB32::from_argb(0x8000FFFF), ZT_RGB32::from_argb(0xFF00FF00), 3, 0}));
             const ZT_DCI_Point markers[] = {{23, 23, 0}, {40, 30, 0}};
             view->draw(ZT_Actions::Polymarker2DI, translucent, 2, markers);
         }},
        {"render buffer of triangles",
         [](View3D& view) {
             std::vector<float> vertices;
             for (const ZT_Point& corner : Square())
                 vertices.insert(vertices.end(), {corner.x, corner.y, corner.z, 0, 0, 1});
             DrawBuffer(view, new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
                                                       vertices, std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
         }},
    };
    return kinds;
}

/// A solid rectangle from (x0, y0) to (x1, y1) in device coordinates, drawn as a strip of two triangles.
void DrawStrip(View3D& view, uint32_t color, float x0, float x1, float y0, float y1) {
    const ZT_Point corners[] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, SolidPen(view, color), 4, corners);
}

/// Pixels whose colours differ, alpha aside.
int Differences(const Picture& a, const Picture& b) {
    int count = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            count += (a.AtDevice(x, y) & kRgb) != (b.AtDevice(x, y) & kRgb);
    return count;
}

/// Draws `draw` into the incremental layer: drawing incrementally is turned on before it and off after it.
void IntoTheLayer(View3D& view, const std::function<void()>& draw) {
    view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
    draw();
    view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
}

/// Draws `draw` into the incremental layer and merges the layer when `incrementally`, or plainly otherwise: the two
/// ways of drawing the same thing that the tests compare.
void IntoTheLayerIf(View3D& view, bool incrementally, const std::function<void()>& draw) {
    if (!incrementally)
        return draw();
    IntoTheLayer(view, draw);
    view.MergeIncrementalData(kBlack);
}

/// Begins a picture that holds, through the front camera testing depth, a red square nearer than the layer's green one
/// over columns 5..12 and a blue one farther over 13..20, and draws the green square into the layer.
void BeginWithNearerRedAndFartherBlueAboutTheLayersGreen(View3D& view) {
    view.Begin(kBlack);
    ZT_Rendition camera = view.FrontCamera(kBlack, kRed);
    camera.set_depth_test(true);
    view->draw(ZT_Actions::Shell3D, camera, Plane(4.5f, 12.5f, 30.5f, 50.5f, 1));
    camera.set_color(ZT_RGB32::from_argb(kBlue));
    view->draw(ZT_Actions::Shell3D, camera, Plane(12.5f, 20.5f, 30.5f, 50.5f, -1));
    IntoTheLayer(view, [&] { view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), SquareShell()); });
}

/// `kind` drawn plainly over `background` and shown; answers the picture.
Picture DrawnPlainly(View3D& view, uint32_t background, const Kind& kind) {
    view.Begin(background);
    kind.draw(view);
    view.EndAndShow();
    return view.Read();
}

/// `kind` drawn into the incremental layer over `background`, then merged, in the same picture or, when `nextPicture`,
/// in the next, the picture before it checked to show none of it; answers the merged picture.
Picture DrawnIncrementallyAndMerged(View3D& view, uint32_t background, const Kind& kind, bool nextPicture = false) {
    view.Begin(background);
    IntoTheLayer(view, [&] { kind.draw(view); });
    if (nextPicture) {
        view.EndAndShow();
        EXPECT_EQ(InkedPixels(view.Read(), background), 0) << "before the merge";
        view.Begin(background);
    }
    view.MergeIncrementalData(kBlack);
    view.EndAndShow();
    return view.Read();
}

TEST_P(IncrementalMerge, EachKindComesBackWhereAPlainDrawPutsIt) {
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced})
        for (const float scale : {1.0f, 2.0f})
            for (const bool order : {true, false})
                for (const Kind& kind : Kinds())
                    for (const bool nextPicture : {false, true}) {
                        // Without the draw-order byte the host's depth test is off, as the view's is.
                        drawOrder = order;
                        View3D& view = OpenAt(level, /*quibMode=*/false, scale);
                        SCOPED_TRACE(std::string(NameOf(level)) + " scale " + std::to_string(scale) +
                                     (order ? " draw order, " : " no draw order, ") + kind.name +
                                     (nextPicture ? ", merged in the next picture" : ", merged in its picture"));
                        const Picture plain = DrawnPlainly(view, kBlack, kind);
                        ASSERT_GT(InkedPixels(plain, kBlack), 0);
                        EXPECT_EQ(Differences(plain, DrawnIncrementallyAndMerged(view, kBlack, kind, nextPicture)), 0);
                        Close(view);
                    }
}

TEST_P(IncrementalMerge, EachKindComesBackWhereAPlainDrawPutsItUnderFourSamples) {
    // The layer then has four samples a pixel, as the picture has: each sample must come back as its own, or the
    // edges come back by the wrong coverage and the depths of one sample decide for the others.
    fourSamples = true;
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool order : {true, false})
            for (const Kind& kind : Kinds())
                for (const bool nextPicture : {false, true}) {
                    drawOrder = order;
                    View3D& view = OpenAt(level, /*quibMode=*/false);
                    SCOPED_TRACE(std::string(NameOf(level)) + (order ? " draw order, " : " no draw order, ") +
                                 kind.name +
                                 (nextPicture ? ", merged in the next picture" : ", merged in its picture"));
                    const Picture plain = DrawnPlainly(view, kBlack, kind);
                    ASSERT_GT(InkedPixels(plain, kBlack), 0);
                    EXPECT_EQ(Differences(plain, DrawnIncrementallyAndMerged(view, kBlack, kind, nextPicture)), 0);
                    Close(view);
                }
}

TEST_P(IncrementalMerge, EachKindComesBackInAViewOfOtherSamplesThanTheViewEstablishedAfterIt) {
    // The sample count of the process is the one that the last establish asked for; a view established before with
    // the other count keeps its own screen targets, and its layer must have their samples in every slot.
    drawOrder = false;
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool fourFirst : {true, false})
            for (const Kind& kind : Kinds()) {
                fourSamples = fourFirst;
                View3D& first = OpenAt(level, /*quibMode=*/false);
                fourSamples = !fourFirst;
                View3D& second = OpenAt(level, /*quibMode=*/false);
                for (View3D* view : {&first, &second}) {
                    SCOPED_TRACE(std::format("{}, {} view, of {} samples, {}", NameOf(level),
                                             view == &first ? "first" : "second", (view == &first) == fourFirst ? 4 : 1,
                                             kind.name));
                    const Picture plain = DrawnPlainly(*view, kBlack, kind);
                    ASSERT_GT(InkedPixels(plain, kBlack), 0);
                    EXPECT_EQ(Differences(plain, DrawnIncrementallyAndMerged(*view, kBlack, kind)), 0);
                }
                Close(second);
                Close(first);
            }
}

/// The largest difference of one colour channel between two pictures.
int LargestChannelDifference(const Picture& a, const Picture& b) {
    int largest = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (const int shift : {0, 8, 16}) {
                const int one = static_cast<int>(a.AtDevice(x, y) >> shift & 0xFF);
                const int other = static_cast<int>(b.AtDevice(x, y) >> shift & 0xFF);
                largest = std::max(largest, std::abs(one - other));
            }
    return largest;
}

TEST_P(IncrementalMerge, SmoothEdgesComeBackByWhatTheyCoverOverALighterPicture) {
    // The layer holds a smooth edge's colour times its coverage over nothing; merged, the edge must cover the picture
    // by that coverage, as a plain draw blends it, not by the host's opacity: no dark rim, no black just beyond.
    constexpr uint32_t kLighter = 0xFF102030;
    const std::string kinds[] = {"thin line", "wide line"};
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced})
        for (const bool order : {true, false})
            for (const Kind& kind : Kinds()) {
                if (std::find(std::begin(kinds), std::end(kinds), kind.name) == std::end(kinds))
                    continue;
                drawOrder = order;
                View3D& view = OpenAt(level, /*quibMode=*/false);
                SCOPED_TRACE(std::string(NameOf(level)) + (order ? ", draw order, " : ", no draw order, ") + kind.name);
                const Picture plain = DrawnPlainly(view, kLighter, kind);
                ASSERT_GT(InkedPixels(plain, kLighter), 0);
                const Picture merged = DrawnIncrementallyAndMerged(view, kLighter, kind);
                // Bytes round twice on the way through the layer: at most a step or two apart.
                EXPECT_LE(LargestChannelDifference(plain, merged), 2);
                Close(view);
            }
}

TEST_P(IncrementalMerge, WhatFollowsAMergeInDrawOrderCoversWhatCameBeforeIt) {
    // The merge leaves the draw-order depths used up; the next primitive starts them again from the far end, through
    // the 2D pipeline as through the engine path, so it must start them over a depth buffer cleared of the used ones:
    // a strip and a line after the merge, over a strip before it, came out hidden under it in Quib mode.
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const bool quibMode : {true, false}) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), quibMode ? "Quib mode" : "the engine path"));
            drawOrder = true;
            View3D& view = OpenAt(level, quibMode);
            const auto draw = [&](bool incrementally) {
                view.Begin(kBlack);
                DrawStrip(view, 0xFFFF0000, 5, 40, 5, 40);
                IntoTheLayerIf(view, incrementally, [&] { DrawStrip(view, 0xFF0000FF, 50, 60, 5, 10); });
                DrawStrip(view, 0xFF00FF00, 10, 30, 10, 30);
                const ZT_Point line[] = {{5, 20}, {45, 20}};
                view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, 0xFFFFFFFF), 2, line);
                view.EndAndShow();
                return view.Read();
            };
            const Picture plain = draw(false);
            const Picture merged = draw(true);
            KeepPicture(merged, std::format("after_merge_{}_{}", NameOf(level), quibMode ? "quib" : "engine"));
            EXPECT_EQ(plain.AtDevice(20, 25), 0xFF00FF00u);
            EXPECT_EQ(Differences(plain, merged), 0);
            Close(view);
        }
    }
}

TEST_P(IncrementalMerge, WhatThePipelineDrawsWhereItsDepthsStartAgainCoversWhatCameBefore) {
    // The 2D pipeline's ordered depths start again from the back after a 3D surface and where the host clears its
    // draw-order byte and sets it again, as after a merge: a strip over a strip drawn before either lies over it.
    const std::pair<const char*, std::function<void(View3D&)>> betweens[] = {
        {"a 3D surface", [](View3D& view) { view->draw(ZT_Actions::Shell3D, LitCamera(view), SquareShell()); }},
        {"the draw-order byte cleared and set",
         [&](View3D& view) {
             drawOrder = false;
             DrawStrip(view, 0xFF0000FF, 50, 60, 5, 10);
             drawOrder = true;
         }},
    };
    for (const Level level : {Level::Basic, Level::Advanced}) {
        for (const auto& [name, between] : betweens) {
            SCOPED_TRACE(std::format("{}, after {}", NameOf(level), name));
            drawOrder = true;
            View3D& view = OpenAt(level);
            view.Begin(kBlack);
            DrawStrip(view, 0xFFFF0000, 25, 45, 5, 30);
            between(view);
            DrawStrip(view, 0xFF00FF00, 30, 40, 10, 25);
            view.EndAndShow();
            const Picture picture = view.Read();
            EXPECT_EQ(picture.AtDevice(35, 17), 0xFF00FF00u);
            EXPECT_EQ(picture.AtDevice(27, 17), 0xFFFF0000u);
            Close(view);
        }
    }
}

TEST_P(IncrementalMerge, WhereItsDepthsStartAgainInOneViewTheOtherViewsKeepTheirs) {
    // A view of the window's left half, and a camera over the whole window whose surfaces lie in the right half.
    // Where the 2D pipeline's ordered depths start again in the left view, only that view's part loses its depths: a
    // farther surface in the right half drawn after stays hidden behind the nearer one drawn before.
    const ZT_Int_Rectangle left{0, 31, 0, 47};
    const auto strip = [&](View3D& view, uint32_t color, float x0, float x1, float y0, float y1,
                           const ZT_Int_Rectangle& clip = {0, 31, 0, 47}) {
        ZT_Rendition pen = SolidPen(view, color);
        pen.set_window_rectangle(left);
        pen.set_clip_rectangle(clip);
        const ZT_Point corners[] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, corners);
    };
    // A square of the plane z over window pixels 40..56 and 10..30 of the right half, seen from z = 10.
    const auto surface = [&](View3D& view, uint32_t color, float z) {
        ZT_Rendition camera = view.FrontCamera(kBlack, color);
        camera.set_depth_test(true);
        ZT_Shell shell(
            std::vector<ZT_Point>{{40.5f, 10.5f, z}, {56.5f, 10.5f, z}, {40.5f, 30.5f, z}, {56.5f, 30.5f, z}});
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        view->draw(ZT_Actions::Shell3D, camera, shell);
    };
    const std::pair<const char*, std::function<void(View3D&)>> restarts[] = {
        {"the near surface alone", [](View3D&) {}},
        {"a merge", [&](View3D& view) { IntoTheLayerIf(view, true, [&] { strip(view, kBlue, 5, 10, 5, 10); }); }},
        {"the draw-order byte cleared and set",
         [&](View3D& view) {
             drawOrder = false;
             strip(view, kBlue, 5, 10, 5, 10);
             drawOrder = true;
         }},
    };
    for (const Level level : {Level::Basic, Level::Advanced}) {
        for (const auto& [name, restart] : restarts) {
            for (const bool quibMode : {true, false}) {
                SCOPED_TRACE(
                    std::format("{}, {}, after {}", NameOf(level), quibMode ? "Quib mode" : "the engine path", name));
                drawOrder = true;
                View3D& view = OpenAt(level, quibMode);
                view.Begin(kBlack);
                surface(view, kRed, 1);
                strip(view, kBlue, 5, 20, 5, 20);
                restart(view);
                // Cut at column 20 by its clip, which the depth clear of the view's part must leave in force.
                strip(view, kGreen, 10, 25, 10, 25, {0, 19, 0, 47});
                surface(view, kGreen, -1);
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture,
                            std::format("left_view_{}_{}_{}", NameOf(level), quibMode ? "quib" : "engine", name));
                EXPECT_EQ(picture.AtDevice(48, 20), kRed);
                EXPECT_EQ(picture.AtDevice(15, 22), kGreen);
                EXPECT_EQ(picture.AtDevice(22, 22), kBlack);
                Close(view);
            }
        }
    }
}

TEST_P(IncrementalMerge, WhatThePictureHoldsNearerStaysInFront) {
    // The camera looks down from z = 10. The picture holds a red square nearer than the layer's green one over its
    // left columns 5..12 and a blue one farther over its right columns 13..20.
    for (const float scale : {1.0f, 2.0f})
        for (const bool order : {true, false}) {
            drawOrder = order;
            View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, scale);
            SCOPED_TRACE(std::string("scale ") + std::to_string(scale) + (order ? ", draw order" : ", no draw order"));
            BeginWithNearerRedAndFartherBlueAboutTheLayersGreen(view);
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            const Picture merged = view.Read();
            KeepPicture(merged, std::format("scale_{}_{}", scale, order ? "draw_order" : "no_draw_order"));
            const int s = static_cast<int>(scale);
            // Device pixels as many times the window's as the backing scale, their centres clear of every edge.
            const int row = 40 * s;
            EXPECT_EQ(merged.AtDevice(8 * s, row) & kRgb, kRed & kRgb);
            EXPECT_EQ(merged.AtDevice(16 * s, row) & kRgb, kGreen & kRgb);
            // Beyond the layer's square the picture is as drawn.
            EXPECT_EQ(merged.AtDevice(8 * s, 33 * s) & kRgb, kRed & kRgb);
            EXPECT_EQ(merged.AtDevice(16 * s, 33 * s) & kRgb, kBlue & kRgb);
            Close(view);
        }
}

TEST_P(IncrementalMerge, TheLayerIsMergedAgainInLaterPicturesAndKeepsWhatIsAddedToIt) {
    // A host that keeps its layer merges it into each new picture, and adds to it without clearing it: the layer's
    // green square (columns 10..20, z = 0) comes back over the second picture's red one farther off and stays behind
    // its nearer blue one, and with a yellow square added in the third picture both come back.
    constexpr uint32_t kYellow = 0xFFFFFF00;
    const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y) & kRgb; };
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool order : {true, false}) {
            drawOrder = order;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            SCOPED_TRACE(std::string(NameOf(level)) + (order ? ", draw order" : ", no draw order"));
            ZT_Rendition camera = view.FrontCamera(kBlack, kGreen);
            camera.set_depth_test(true);
            const auto drawIncrementally = [&](uint32_t color, const ZT_Shell& shell) {
                IntoTheLayer(view, [&] {
                    camera.set_color(ZT_RGB32::from_argb(color));
                    view->draw(ZT_Actions::Shell3D, camera, shell);
                });
            };

            view.Begin(kBlack);
            drawIncrementally(kGreen, Plane(10.5f, 20.5f, 2.5f, 25.5f, 0));
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            EXPECT_EQ(at(view.Read(), 15, 10), kGreen & kRgb);

            view.Begin(kBlack);
            camera.set_color(ZT_RGB32::from_argb(kRed));
            view->draw(ZT_Actions::Shell3D, camera, Plane(2.5f, 30.5f, 5.5f, 20.5f, -1));
            camera.set_color(ZT_RGB32::from_argb(kBlue));
            view->draw(ZT_Actions::Shell3D, camera, Plane(2.5f, 14.5f, 5.5f, 20.5f, 1));
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            const Picture second = view.Read();
            KeepPicture(second, std::format("{}_{}_second", NameOf(level), order ? "draw_order" : "no_draw_order"));
            EXPECT_EQ(at(second, 12, 10), kBlue & kRgb);
            EXPECT_EQ(at(second, 17, 10), kGreen & kRgb);
            EXPECT_EQ(at(second, 25, 10), kRed & kRgb);

            view.Begin(kBlack);
            drawIncrementally(kYellow, Plane(40.5f, 50.5f, 30.5f, 40.5f, 0));
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            const Picture third = view.Read();
            EXPECT_EQ(at(third, 17, 10), kGreen & kRgb);
            EXPECT_EQ(at(third, 45, 35), kYellow & kRgb);
            EXPECT_EQ(at(third, 25, 10), 0u);
            Close(view);
        }
}

/// Draws `draw` plainly, then into the layer, merged in the same picture; the pixels of the two pictures that differ.
int MergedAgainstPlain(View3D& view, const std::function<void()>& draw) {
    view.Begin(kBlack);
    draw();
    view.EndAndShow();
    const Picture plain = view.Read();
    EXPECT_GT(InkedPixels(plain, kBlack), 0);
    view.Begin(kBlack);
    IntoTheLayer(view, [&] { draw(); });
    view.MergeIncrementalData(kBlack);
    view.EndAndShow();
    return Differences(plain, view.Read());
}

TEST_P(IncrementalMerge, ADrawWithoutTheDepthTestHidesNothingDrawnAfterItInTheLayer) {
    // A blue line across row 40, drawn without the host's depth test, then a green square over it with the test on:
    // in a plain draw the untested line leaves no depth, so the square covers it over columns 5..20.
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced})
        for (const bool squareTested : {true, false}) {
            drawOrder = false;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            SCOPED_TRACE(std::string(NameOf(level)) + (squareTested ? ", square tested" : ", square untested"));
            const int differences = MergedAgainstPlain(view, [&] {
                const ZT_Point line[] = {{2, 40}, {60, 40}};
                view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, 0xFF0000FF), 2, line);
                ZT_Rendition camera = view.FrontCamera(kBlack, 0xFF00FF00);
                camera.set_depth_test(squareTested);
                view->draw(ZT_Actions::Shell3D, camera, SquareShell());
            });
            EXPECT_EQ(differences, 0);
            Close(view);
        }
}

TEST_P(IncrementalMerge, WhatIsDrawnWithDepthWritesOffComesBackAndHidesNothingDrawnAfterIt) {
    // Under the depth test with the host's depth writes off, a green square at z = 1, then with writes on again a
    // blue one farther off at z = -1 over its right half (columns 13..28): in a plain draw the green square shows
    // where it lies alone, and the blue one covers it where they overlap, since the green left no depth.
    constexpr uint32_t kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced})
        for (const bool order : {true, false}) {
            drawOrder = order;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            SCOPED_TRACE(std::string(NameOf(level)) + (order ? ", draw order" : ", no draw order"));
            const auto draw = [&] {
                ZT_Rendition camera = view.FrontCamera(kBlack, kGreen);
                camera.set_depth_test(true);
                view.Get(Options::ZBufferWrite)(&view.Device(), false);
                view->draw(ZT_Actions::Shell3D, camera, Plane(4.5f, 20.5f, 35.5f, 45.5f, 1));
                view.Get(Options::ZBufferWrite)(&view.Device(), true);
                camera.set_color(ZT_RGB32::from_argb(kBlue));
                view->draw(ZT_Actions::Shell3D, camera, Plane(12.5f, 28.5f, 35.5f, 45.5f, -1));
            };
            EXPECT_EQ(MergedAgainstPlain(view, draw), 0);
            const Picture merged = view.Read();
            EXPECT_EQ(merged.AtDevice(8, 40) & kRgb, kGreen & kRgb);
            EXPECT_EQ(merged.AtDevice(16, 40) & kRgb, kBlue & kRgb);
            Close(view);
        }
}

TEST_P(IncrementalMerge, ASurfaceLitInSeveralPassesKeepsItsOwnDepth) {
    // Ten dim lights, more than one pass holds: the passes after the first add light to the colour only. The picture
    // holds a blue square just behind the layer's green one; merged, the green one stays in front, lit by all ten.
    constexpr uint32_t kBlue = 0xFF0000FF;
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced})
        for (const bool perPixel : {false, true}) {
            drawOrder = false;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            SCOPED_TRACE(std::string(NameOf(level)) + (perPixel ? ", lit per pixel" : ", lit per vertex"));
            const auto draw = [&](bool incrementally) {
                ZT_Rendition camera = view.FrontCamera(kBlack, kBlue);
                camera.set_depth_test(true);
                view->draw(ZT_Actions::Shell3D, camera, SquareShell(-0.01f));
                IntoTheLayerIf(view, incrementally, [&] {
                    camera.set_color(ZT_RGB32::from_argb(0xFF00A000));
                    camera.set_light_list(
                        ZT_Light_List(std::vector<ZT_Light>(10, ZT_Light::distant({0.1, 0.1, 0.1}, {0, 0, -1}))));
                    if (perPixel)
                        camera.set_shading_mode(ZT_Shading_Mode::PerPixel);
                    ZT_Shell shell = SquareShell();
                    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
                    view->draw(ZT_Actions::Shell3D, camera, shell);
                });
            };
            view.Begin(kBlack);
            draw(false);
            view.EndAndShow();
            const Picture plain = view.Read();
            view.Begin(kBlack);
            draw(true);
            view.EndAndShow();
            const Picture merged = view.Read();
            // All ten lights: 0xA0 x 10 x 0.1, whatever the passes round.
            EXPECT_NEAR(static_cast<int>(plain.AtDevice(12, 40) >> 8 & 0xFF), 0xA0, 2);
            EXPECT_EQ(Differences(plain, merged), 0);
            Close(view);
        }
}

// A shell of more than 512 triangles drawn more than three times gets buffers of its own, drawn from then on without a
// shared batch: drawn into the layer, lit at the vertices or at every pixel, it comes back where a plain draw puts it,
// as it does while it still shares a batch.
TEST_P(IncrementalMerge, ALitShellWithBuffersOfItsOwnComesBackWhereAPlainDrawPutsIt) {
    // A grid of 40 x 30 squares over window pixels 5..45 and 5..35: 2,400 triangles.
    constexpr int kColumns = 40;
    constexpr int kRows = 30;
    std::vector<ZT_Point> points;
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x <= kColumns; ++x)
            points.push_back({5.5f + float(x), 5.5f + float(y), 0});
    std::vector<int32_t> counts;
    std::vector<int32_t> corners;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            const int first = y * (kColumns + 1) + x;
            counts.push_back(4);
            corners.insert(corners.end(), {first, first + 1, first + kColumns + 1, first + kColumns + 2});
        }
    ZT_Shell grid(points);
    grid.Detach().set_polygons(counts, corners);
    grid.Detach().set_vertex_normals(std::vector<ZT_Vector>(points.size(), {0, 0, 1}));

    for (const bool perPixel : {false, true}) {
        drawOrder = false;
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
        SCOPED_TRACE(perPixel ? "lit per pixel" : "lit per vertex");
        ZT_Rendition camera = LitCamera(view);
        if (perPixel)
            camera.set_shading_mode(ZT_Shading_Mode::PerPixel);
        Picture plain;
        for (int draw = 0; draw < 5; ++draw) {
            view.Begin(kBlack);
            view->draw(ZT_Actions::Shell3D, camera, grid);
            view.EndAndShow();
            plain = view.Read();
        }
        ASSERT_EQ(plain.AtDevice(25, 27) & kRgb, 0xA000u) << "the grid, lit head on";
        view.Begin(kBlack);
        IntoTheLayer(view, [&] { view->draw(ZT_Actions::Shell3D, camera, grid); });
        view.MergeIncrementalData(kBlack);
        view.EndAndShow();
        const Picture merged = view.Read();
        KeepPicture(merged.Enlarged(4), perPixel ? "grid of its own lit per pixel" : "grid of its own lit per vertex");
        EXPECT_EQ(Differences(plain, merged), 0);
        Close(view);
    }
}

/// What `draw` gives drawn plainly and drawn into the layer and merged; the merged picture kept under `label`.
std::pair<Picture, Picture> PlainAndMerged(const std::function<Picture(bool incrementally)>& draw,
                                           const std::string& label) {
    Picture plain = draw(false);
    Picture merged = draw(true);
    KeepPicture(merged.Enlarged(4), label);
    return {std::move(plain), std::move(merged)};
}

/// The plain picture of the depth-clear scenes below, along row 12 (y up): the green drawn after the clear over columns
/// 10..24 lies over the near blue (columns 2..30) and the red (20..40), and the red shows only beyond the blue.
void ExpectWhatFollowedTheClearInFront(const Picture& plain, uint32_t green, uint32_t blue, uint32_t red) {
    const auto at = [&plain](int x) { return plain.At(x, 47 - 12) & kRgb; };
    EXPECT_EQ(at(17), green & kRgb);
    EXPECT_EQ(at(22), green & kRgb);
    EXPECT_EQ(at(27), blue & kRgb);
    EXPECT_EQ(at(35), red & kRgb);
}

/// Draws planes in colours of their own through a camera from the front that tests depth.
class PlanesUnderTheFrontCamera {
public:
    explicit PlanesUnderTheFrontCamera(View3D& view) : m_view(view), m_camera(view.FrontCamera(kBlack, kBlack)) {
        m_camera.set_depth_test(true);
    }

    void operator()(uint32_t color, const ZT_Shell& plane) {
        m_camera.set_color(ZT_RGB32::from_argb(color));
        m_view->draw(ZT_Actions::Shell3D, m_camera, plane);
    }

private:
    View3D& m_view;
    ZT_Rendition m_camera;
};

TEST_P(IncrementalMerge, WhatFollowsADepthClearOfTheLayerComesBackInFrontAndWhatCameBeforeByDepth) {
    // The picture holds blue squares near the camera (z = 1) over columns 2..30 and 40..60. Into the layer: red at
    // z = 0 over columns 20..40, then a depth clear, then green far off (z = -1) over columns 10..24 and cyan as far
    // over columns 44..50. A plain draw shows the green over blue and red (their depth was cleared), and red only
    // beyond the blue; the cyan lies outside a clear of the left part alone and stays behind its blue there. After the
    // merge, yellow at z = -0.5 over columns 12..14 lies in front of the green, which keeps its own depth.
    constexpr uint32_t kCyan = 0xFF00FFFF;
    constexpr uint32_t kYellow = 0xFFFFFF00;
    const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y) & kRgb; };
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool order : {false, true})
            for (const bool part : {false, true}) {
                drawOrder = order;
                View3D& view = OpenAt(level, /*quibMode=*/false);
                const std::string label = std::format("{}_{}_{}", NameOf(level), order ? "draw_order" : "no_draw_order",
                                                      part ? "part_cleared" : "whole_cleared");
                SCOPED_TRACE(label);
                PlanesUnderTheFrontCamera shell(view);
                const auto draw = [&](bool incrementally) {
                    view.Begin(kBlack);
                    shell(kBlue, Plane(2.5f, 30.5f, 5.5f, 20.5f, 1));
                    shell(kBlue, Plane(40.5f, 60.5f, 30.5f, 40.5f, 1));
                    IntoTheLayerIf(view, incrementally, [&] {
                        shell(kRed, Plane(20.5f, 40.5f, 8.5f, 18.5f, 0));
                        view->draw(ZT_Actions::Background,
                                   view.ViewOf(part ? ZT_Int_Rectangle{0, 31, 0, 47} : view.Bounds(), kBlack));
                        shell(kGreen, Plane(10.5f, 24.5f, 8.5f, 18.5f, -1));
                        shell(kCyan, Plane(44.5f, 50.5f, 32.5f, 38.5f, -1));
                    });
                    shell(kYellow, Plane(12.5f, 14.5f, 8.5f, 18.5f, -0.5f));
                    view.EndAndShow();
                    return view.Read();
                };
                const auto [plain, merged] = PlainAndMerged(draw, label);
                ExpectWhatFollowedTheClearInFront(plain, kGreen, kBlue, kRed);
                EXPECT_EQ(at(plain, 13, 12), kYellow & kRgb);
                EXPECT_EQ(at(plain, 47, 35), part ? kBlue & kRgb : kCyan & kRgb);
                EXPECT_EQ(Differences(plain, merged), 0);
                Close(view);
            }
}

TEST_P(IncrementalMerge, AfterDepthClearsOfTwoPartsOnlyWhatWasDrawnOverAClearedPixelComesBackInFront) {
    // The picture holds blue near the camera (z = 1) over columns 2..45. Into the layer, each across columns 4..58:
    // red at z = 0 (rows 8..12), a depth clear of a first part, cyan far off (z = -1, rows 15..19), a depth clear of
    // a second part, green as far (rows 25..29). Drawn plainly, the red stays behind the blue; the cyan lies over it
    // only in the first part, cleared before it; the green in both parts, and behind the blue outside them; beyond
    // the blue each shows. The parts lie apart (columns 0..15 and 44..63) or overlap (0..31 and 20..63).
    constexpr uint32_t kCyan = 0xFF00FFFF;
    const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y) & kRgb; };
    const int columns[] = {8, 26, 36, 50};
    const struct {
        const char* name;
        ZT_Int_Rectangle first, second;
        uint32_t cyan[4], green[4];
    } scenes[] = {
        {"apart", {0, 15, 0, 47}, {44, 63, 0, 47}, {kCyan, kBlue, kBlue, kCyan}, {kGreen, kBlue, kBlue, kGreen}},
        {"overlapping",
         {0, 31, 0, 47},
         {20, 63, 0, 47},
         {kCyan, kCyan, kBlue, kCyan},
         {kGreen, kGreen, kGreen, kGreen}},
    };
    const uint32_t red[] = {kBlue, kBlue, kBlue, kRed};
    // Under four samples a pixel (on Direct3D 11) the engine copies no part of the layer's targets: the depth values
    // go back to the first slot by a draw.
    for (const bool samples : {false, true})
        for (const auto& scene : scenes) {
            fourSamples = samples;
            SCOPED_TRACE(samples ? "four samples" : "one sample");
            ForEachLevelAndDrawOrder([&](View3D& view, PlanesUnderTheFrontCamera& shell, const std::string& label) {
                SCOPED_TRACE(scene.name);
                const auto draw = [&](bool incrementally) {
                    view.Begin(kBlack);
                    shell(kBlue, Plane(2.5f, 45.5f, 5.5f, 40.5f, 1));
                    IntoTheLayerIf(view, incrementally, [&] {
                        shell(kRed, Plane(4.5f, 58.5f, 8.5f, 12.5f, 0));
                        view->draw(ZT_Actions::Background, view.ViewOf(scene.first, kBlack));
                        shell(kCyan, Plane(4.5f, 58.5f, 15.5f, 19.5f, -1));
                        view->draw(ZT_Actions::Background, view.ViewOf(scene.second, kBlack));
                        shell(kGreen, Plane(4.5f, 58.5f, 25.5f, 29.5f, -1));
                    });
                    view.EndAndShow();
                    return view.Read();
                };
                const auto [plain, merged] = PlainAndMerged(draw, std::format("{}_{}", label, scene.name));
                for (size_t i = 0; i < std::size(columns); ++i) {
                    SCOPED_TRACE(std::format("column {}", columns[i]));
                    EXPECT_EQ(at(plain, columns[i], 10), red[i] & kRgb);
                    EXPECT_EQ(at(plain, columns[i], 17), scene.cyan[i] & kRgb);
                    EXPECT_EQ(at(plain, columns[i], 27), scene.green[i] & kRgb);
                }
                EXPECT_EQ(Differences(plain, merged), 0);
            });
        }
}

TEST_P(IncrementalMerge, ALineAfterACameraViewComesBackOverThePictureThatItCrosses) {
    // With draw ordering, a 2D line of the engine path after a camera's surfaces begins the view's order again with a
    // clear of the depth: drawn plainly it lies over the picture's blue square where it crosses it.
    const ZT_Point line[] = {{1, 3}, {35, 27}};
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        drawOrder = true;
        View3D& view = OpenAt(level, /*quibMode=*/false);
        SCOPED_TRACE(NameOf(level));
        const auto draw = [&](bool incrementally) {
            view.Begin(kBlack);
            ZT_Rendition camera = view.FrontCamera(kBlack, 0xFF0000FF);
            camera.set_depth_test(true);
            view->draw(ZT_Actions::Shell3D, camera, Plane(2.5f, 30.5f, 5.5f, 20.5f, -1));
            IntoTheLayerIf(view, incrementally, [&] {
                view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, 0xFFFFFF00), 2, line);
            });
            view.EndAndShow();
            return view.Read();
        };
        const Picture plain = draw(false);
        // The line crosses the square's columns 10..20 or so: pixels of both colours are there.
        EXPECT_GT(InkedPixels(plain, kBlack), 300);
        EXPECT_EQ(Differences(plain, draw(true)), 0);
        Close(view);
    }
}

void IncrementalMerge::ForEachLevelAndDrawOrder(
    const std::function<void(View3D&, PlanesUnderTheFrontCamera&, const std::string&)>& body) {
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool order : {false, true}) {
            drawOrder = order;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            const std::string label = std::format("{}_{}", NameOf(level), order ? "draw_order" : "no_draw_order");
            SCOPED_TRACE(label);
            PlanesUnderTheFrontCamera shell(view);
            body(view, shell, label);
            Close(view);
        }
}

TEST_P(IncrementalMerge, WhatFollowsAnExchangeOfTheDrawOrderFlagComesBackInFrontAsTheExchangesDepthClearPutsIt) {
    // The status command that exchanges the draw-order flag clears the depth of what is bound. The picture holds blue
    // near the camera (z = 1) over columns 2..30. Into the layer: red at z = 0 over columns 20..40, the exchange (to a
    // flag of the same value, and back after), then green far off (z = -1) over columns 10..24. Drawn plainly, the
    // green lies over the blue and the red, whose depth the exchange cleared, and the red only beyond the blue.
    ForEachLevelAndDrawOrder([&](View3D& view, PlanesUnderTheFrontCamera& shell, const std::string& label) {
        const bool sameFlag = drawOrder;
        const auto exchange = [&](const bool* flag) {
            VX_StatusRequest request{.pointer = flag};
            EXPECT_EQ(view.Status(VX_Status::ExchangeDrawOrderFlag, request), 1);
            return static_cast<const bool*>(request.pointer);
        };
        const auto draw = [&](bool incrementally) {
            view.Begin(kBlack);
            shell(kBlue, Plane(2.5f, 30.5f, 5.5f, 20.5f, 1));
            IntoTheLayerIf(view, incrementally, [&] {
                shell(kRed, Plane(20.5f, 40.5f, 8.5f, 18.5f, 0));
                const bool* host = exchange(&sameFlag);
                shell(kGreen, Plane(10.5f, 24.5f, 8.5f, 18.5f, -1));
                exchange(host);
            });
            view.EndAndShow();
            return view.Read();
        };
        const auto [plain, merged] = PlainAndMerged(draw, label);
        ExpectWhatFollowedTheClearInFront(plain, kGreen, kBlue, kRed);
        EXPECT_EQ(Differences(plain, merged), 0);
    });
}

TEST_P(IncrementalMerge, AKeptLayerBringsWhatFollowedItsDepthClearInFrontOfLaterPicturesUntilItIsEmptied) {
    // Into the layer: red at z = 0 over columns 20..40, a depth clear, green far off (z = -1) over columns 10..24.
    // Merged into a later picture with blue squares nearer (z = 1) over columns 2..30 and 42..60: the green comes back
    // over the blue, the red behind it; yellow as far off added to the layer in a third picture comes back over the
    // blue too. Once a clear of the layer's colour has emptied it, what is drawn into it is merged by depth again.
    constexpr uint32_t kYellow = 0xFFFFFF00;
    const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y) & kRgb; };
    // Kept over pictures under four samples a pixel too (on Direct3D 11), each sample merged as its own.
    for (const bool samples : {false, true}) {
        fourSamples = samples;
        SCOPED_TRACE(samples ? "four samples" : "one sample");
        ForEachLevelAndDrawOrder([&](View3D& view, PlanesUnderTheFrontCamera& shell, const std::string& label) {
            const auto nearer = [&] {
                shell(kBlue, Plane(2.5f, 30.5f, 5.5f, 20.5f, 1));
                shell(kBlue, Plane(42.5f, 60.5f, 30.5f, 40.5f, 1));
            };
            const auto merged = [&] {
                view.MergeIncrementalData(kBlack);
                view.EndAndShow();
                return view.Read();
            };

            view.Begin(kBlack);
            IntoTheLayer(view, [&] {
                shell(kRed, Plane(20.5f, 40.5f, 8.5f, 18.5f, 0));
                view->draw(ZT_Actions::Background, view.ViewOf(view.Bounds(), kBlack));
                shell(kGreen, Plane(10.5f, 24.5f, 8.5f, 18.5f, -1));
            });
            const Picture first = merged();
            EXPECT_EQ(at(first, 17, 12), kGreen & kRgb);
            EXPECT_EQ(at(first, 35, 12), kRed & kRgb);

            view.Begin(kBlack);
            nearer();
            const Picture second = merged();
            KeepPicture(second.Enlarged(4), label + "_second");
            EXPECT_EQ(at(second, 17, 12), kGreen & kRgb);
            EXPECT_EQ(at(second, 27, 12), kBlue & kRgb);
            EXPECT_EQ(at(second, 35, 12), kRed & kRgb);

            view.Begin(kBlack);
            nearer();
            IntoTheLayer(view, [&] { shell(kYellow, Plane(44.5f, 50.5f, 32.5f, 38.5f, -1)); });
            const Picture third = merged();
            EXPECT_EQ(at(third, 17, 12), kGreen & kRgb);
            EXPECT_EQ(at(third, 47, 35), kYellow & kRgb);

            view.Begin(kBlack);
            nearer();
            IntoTheLayer(view, [&] { view->draw(ZT_Actions::Window, view.ViewOf(view.Bounds(), kBlack)); });
            IntoTheLayer(view, [&] {
                shell(kYellow, Plane(44.5f, 50.5f, 32.5f, 38.5f, -1));
                shell(kGreen, Plane(50.5f, 56.5f, 32.5f, 38.5f, 2));
            });
            const Picture emptied = merged();
            KeepPicture(emptied.Enlarged(4), label + "_emptied");
            EXPECT_EQ(at(emptied, 17, 12), kBlue & kRgb);
            EXPECT_EQ(at(emptied, 47, 35), kBlue & kRgb);
            EXPECT_EQ(at(emptied, 53, 35), kGreen & kRgb) << "what the layer holds nearer";
        });
    }
}

TEST_P(IncrementalMerge, ATranslucentDrawIsMergedAsItIsDrawnOverThePicture) {
    // Half opaque over the picture's blue: a surface, a wide line and a glow of the engine path. The layer holds each
    // one's colour times its alpha, and that alpha; merged, each must cover the blue by its own alpha, as a plain draw
    // blends it.
    const ZT_Material glow = ZT_Glow_Material({ZT_RGB32::from_argb(0xB04DA3FF), ZT_RGB32::from_argb(0xFF0000FF), 3});
    const std::pair<const char*, std::function<void(View3D&)>> kinds[] = {
        {"surface",
         [](View3D& view) {
             ZT_Rendition camera = view.FrontCamera(kBlack, 0x8000FF00);
             camera.set_transparency(true);
             camera.set_depth_test(true);
             view->draw(ZT_Actions::Shell3D, camera, Plane(8.5f, 40.5f, 10.5f, 30.5f, 1));
         }},
        {"wide line",
         [](View3D& view) {
             ZT_Rendition pen = SolidPen(view, 0x8000FF00);
             pen.set_transparency(true);
             pen.set_line_weight(6);
             const ZT_Point line[] = {{5, 20}, {50, 20}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         }},
        {"glow",
         [&](View3D& view) {
             ZT_Rendition pen = SolidPen(view, 0xFF00FF00);
             pen.set_material(glow);
             const ZT_Point line[] = {{5, 20}, {50, 20}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         }},
    };
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const auto& [name, drawKind] : kinds) {
            drawOrder = false;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), name));
            const auto draw = [&](bool incrementally) {
                view.Begin(kBlack);
                ZT_Rendition camera = view.FrontCamera(kBlack, 0xFF0000FF);
                camera.set_depth_test(true);
                view->draw(ZT_Actions::Shell3D, camera, Plane(0.5f, 63.5f, 0.5f, 47.5f, -2));
                IntoTheLayerIf(view, incrementally, [&] { drawKind(view); });
                view.EndAndShow();
                return view.Read();
            };
            const Picture plain = draw(false);
            // Half the blue shows through the middle of each.
            EXPECT_NEAR(static_cast<int>(plain.At(20, 27) & 0xFF), 0x80, 0x30);
            EXPECT_LE(LargestChannelDifference(plain, draw(true)), 2);
            Close(view);
        }
}

/// One channel of `over` blended by `alpha` (0 to 255) over `under`, as bytes.
int Over(int over, int under, int alpha) {
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

TEST_P(IncrementalMerge, ATranslucentDrawOverWhatTheLayerHoldsIsMergedAsItIsDrawnOverThePicture) {
    // The picture holds blue far off (z = -2). Into the layer: a red surface over columns 8..40, opaque or of alpha
    // 0x80, then at z = 1 a green surface of alpha a, a wide line, a smooth thin line, a strip of triangles or a glow
    // over columns 20..56 (each through its own batch). Merged, the green must cover the red and the blue by its own
    // alpha, as a plain draw blends it: the layer's alpha is what it covers of each pixel. The host keeps the layer and
    // merges it again into a second picture of grey.
    constexpr uint32_t kBlue = 0xFF0000FF, kGrey = 0xFF808080;
    const ZT_Material glow = ZT_Glow_Material({ZT_RGB32::from_argb(0xB04DA3FF), ZT_RGB32::from_argb(0xFF0000FF), 3});
    const auto surface = [](View3D& view, uint32_t color, const ZT_Shell& plane) {
        ZT_Rendition camera = view.FrontCamera(kBlack, color);
        camera.set_transparency(true);
        camera.set_depth_test(true);
        view->draw(ZT_Actions::Shell3D, camera, plane);
    };
    // Green at alpha `a`, translucent: what each draw over the layer's content lays down.
    const auto translucentGreen = [](View3D& view, uint32_t a) {
        ZT_Rendition pen = SolidPen(view, a << 24 | 0x00FF00);
        pen.set_transparency(true);
        return pen;
    };
    const auto greenSurface = [&](View3D& view, uint32_t a) {
        surface(view, a << 24 | 0x00FF00, Plane(20.5f, 56.5f, 15.5f, 40.5f, 1));
    };
    struct TopDraw {
        std::string name;
        uint32_t alpha;
        std::function<void(View3D&, uint32_t alpha)> draw;
    };
    const TopDraw overs[] = {
        {"surface", 0x40, greenSurface},
        {"surface", 0x80, greenSurface},
        {"surface", 0xC0, greenSurface},
        {"wide line", 0x80,
         [&](View3D& view, uint32_t a) {
             ZT_Rendition pen = translucentGreen(view, a);
             pen.set_line_weight(6);
             const ZT_Point line[] = {{20, 20}, {56, 20}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         }},
        {"smooth line", 0x80,
         [&](View3D& view, uint32_t a) {
             ZT_Rendition pen = translucentGreen(view, a);
             pen.set_anti_aliasing(true);
             const ZT_Point line[] = {{20, 14}, {56, 27}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         }},
        {"triangles", 0x80,
         [&](View3D& view, uint32_t a) {
             ZT_Rendition pen = translucentGreen(view, a);
             const ZT_Point strip[] = {{20.5f, 15.5f}, {56.5f, 15.5f}, {20.5f, 40.5f}, {56.5f, 40.5f}};
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
         }},
        {"glow", 0,
         [&](View3D& view, uint32_t) {
             ZT_Rendition pen = SolidPen(view, 0xFF00FF00);
             pen.set_material(glow);
             const ZT_Point line[] = {{20, 20}, {56, 20}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         }},
    };
    const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y); };
    const auto channel = [](uint32_t color, int shift) { return static_cast<int>(color >> shift & 0xFF); };
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const uint32_t baseAlpha : {0xFFu, 0x80u})
            for (const TopDraw& over : overs) {
                drawOrder = false;
                View3D& view = OpenAt(level, /*quibMode=*/false);
                const std::string label =
                    std::format("{}_base_{:02x}_{}_{:02x}", NameOf(level), baseAlpha, over.name, over.alpha);
                SCOPED_TRACE(label);
                const auto background = [&](uint32_t color) {
                    ZT_Rendition camera = view.FrontCamera(kBlack, color);
                    camera.set_depth_test(true);
                    view->draw(ZT_Actions::Shell3D, camera, Plane(0.5f, 63.5f, 0.5f, 47.5f, -2));
                };
                const auto layer = [&] {
                    surface(view, baseAlpha << 24 | 0xFF0000, Plane(8.5f, 40.5f, 10.5f, 30.5f, 0));
                    over.draw(view, over.alpha);
                };
                const auto picture = [&](uint32_t color, bool incrementally) {
                    view.Begin(kBlack);
                    background(color);
                    IntoTheLayerIf(view, incrementally, layer);
                    view.EndAndShow();
                    return view.Read();
                };
                const Picture plain = picture(kBlue, false);
                const Picture merged = picture(kBlue, true);
                KeepPicture(merged.Enlarged(4), label);
                if (over.name == "surface") {
                    // Red over blue, then green over that, by the maths of the blend.
                    const int red = Over(0xFF, 0, int(baseAlpha)), blue = Over(0, 0xFF, int(baseAlpha));
                    const int a = int(over.alpha);
                    const uint32_t both = at(plain, 30, 20);
                    EXPECT_NEAR(channel(both, 16), Over(0, red, a), 2);
                    EXPECT_NEAR(channel(both, 8), Over(0xFF, 0, a), 2);
                    EXPECT_NEAR(channel(both, 0), Over(0, blue, a), 2);
                }
                EXPECT_LE(LargestChannelDifference(plain, merged), 2);

                // The layer kept into the next picture, merged over grey.
                view.Begin(kBlack);
                background(kGrey);
                view.MergeIncrementalData(kBlack);
                view.EndAndShow();
                const Picture again = view.Read();
                EXPECT_LE(LargestChannelDifference(picture(kGrey, false), again), 2) << "merged into a second picture";
                Close(view);
            }
}

TEST_P(IncrementalMerge, WhatAColourClearTakesOutOfTheLayerIsNotMerged) {
    // The window's colour alone, cleared over a part of the window that holds the layer's square, with no depth clear
    // after it: the merge takes nothing from there, neither the square nor the clear's colour. The same when the
    // square was drawn after a depth clear of the whole layer, which the merge would bring in front of the picture.
    constexpr uint32_t kClearColor = 0xFF4060A0;
    constexpr ZT_Int_Rectangle kPart{0, 39, 0, 47};
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool afterDepthClear : {false, true}) {
            SCOPED_TRACE(std::format("{}{}", NameOf(level), afterDepthClear ? ", after a depth clear" : ""));
            View3D& view = OpenAt(level, /*quibMode=*/false);
            view.Begin(kBlack);
            IntoTheLayer(view, [&] {
                if (afterDepthClear)
                    view->draw(ZT_Actions::Background, view.ViewOf(view.Bounds(), kBlack));
                view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, 0xFF00FF00), SquareShell());
                view->draw(ZT_Actions::Window, view.ViewOf(kPart, kClearColor));
            });
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            EXPECT_EQ(InkedPixels(view.Read(), kBlack), 0);
            Close(view);
        }
}

TEST_P(IncrementalMerge, ADepthClearAfterSomethingIsDrawnIntoTheEmptiedLayerStillBringsWhatFollowsInFront) {
    // The picture holds a blue square near the camera (z = 1) over columns 2..30. Into the layer: the window action
    // empties it, then (or not) a line is drawn, then the background action clears its depth, then green
    // far off (z = -1) over columns 10..24. A depth clear with nothing drawn since the layer was emptied only begins
    // the layer afresh, so the green comes back by depth, behind the blue; after anything drawn, the depth clear
    // counts, and the green comes back in front of the blue as a plain draw puts it.
    constexpr uint32_t kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
    const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y) & kRgb; };
    const ZT_Point line[] = {{40, 40}, {60, 40}};
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool drawn : {false, true}) {
            View3D& view = OpenAt(level, /*quibMode=*/false);
            const std::string label = std::format("{}_{}", NameOf(level), drawn ? "line_drawn" : "nothing_drawn");
            SCOPED_TRACE(label);
            PlanesUnderTheFrontCamera shell(view);
            view.Begin(kBlack);
            shell(kBlue, Plane(2.5f, 30.5f, 5.5f, 20.5f, 1));
            IntoTheLayer(view, [&] { view->draw(ZT_Actions::Window, view.ViewOf(view.Bounds(), kBlack)); });
            // Emptied, the layer is merged again only once incremental drawing starts again.
            IntoTheLayer(view, [&] {
                if (drawn)
                    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, kYellow), 2, line);
                view->draw(ZT_Actions::Background, view.ViewOf(view.Bounds(), kBlack));
                shell(kGreen, Plane(10.5f, 24.5f, 8.5f, 18.5f, -1));
            });
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            const Picture merged = view.Read();
            KeepPicture(merged.Enlarged(4), label);
            EXPECT_EQ(at(merged, 27, 12), kBlue & kRgb);
            EXPECT_EQ(at(merged, 17, 12), drawn ? kGreen & kRgb : kBlue & kRgb);
            if (drawn) {
                EXPECT_EQ(at(merged, 50, 40), kYellow & kRgb);
            }
            Close(view);
        }
}

TEST_P(IncrementalMerge, TranslucentTwoDimensionalDrawsAndMarkersAreMergedAsTheyAreDrawnOverThePicture) {
    // The 2D draws of the engine path and, with the gate open, of the 2D pipeline, half opaque over a lighter picture:
    // the layer's alpha must hold what each covers, so that merged, each covers the picture by its own alpha, as a
    // plain draw blends it. Markers opaque and translucent, which no other kind here draws.
    constexpr uint32_t kLighter = 0xFF304060;
    const auto translucent = [](View3D& view) {
        ZT_Rendition pen = SolidPen(view, 0x8000FF00);
        pen.set_transparency(true);
        return pen;
    };
    const std::pair<const char*, std::function<void(View3D&)>> kinds[] = {
        {"strip",
         [&](View3D& view) {
             const ZT_Point strip[] = {{10.5f, 10.5f}, {45.5f, 10.5f}, {10.5f, 40.5f}, {45.5f, 40.5f}};
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, translucent(view), 4, strip);
         }},
        {"strip in whole pixels",
         [&](View3D& view) {
             const ZT_DCI_Point strip[] = {{10, 10, 0}, {45, 10, 0}, {10, 40, 0}, {45, 40, 0}};
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, translucent(view), 4, strip);
         }},
        {"thin line",
         [&](View3D& view) {
             const ZT_Point line[] = {{5, 10}, {50, 30}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, translucent(view), 2, line);
         }},
        {"markers",
         [&](View3D& view) {
             const ZT_DCI_Point markers[] = {{20, 20, 0}, {40, 30, 0}};
             view->draw(ZT_Actions::Polymarker2DI, translucent(view), 2, markers);
         }},
        {"opaque markers",
         [](View3D& view) {
             const ZT_DCI_Point markers[] = {{20, 20, 0}, {40, 30, 0}};
             view->draw(ZT_Actions::Polymarker2DI, SolidPen(view, 0xFF00FF00), 2, markers);
         }},
    };
    for (const Level level : {Level::Basic, Level::Advanced})
        for (const bool gateOpen : {false, true})
            for (const auto& [name, drawKind] : kinds) {
                drawOrder = false;
                View3D& view = OpenAt(level, gateOpen);
                const std::string label = std::format("{}_{}_{}", NameOf(level), gateOpen ? "gate" : "no_gate", name);
                SCOPED_TRACE(label);
                const auto draw = [&](bool incrementally) {
                    view.Begin(kLighter);
                    IntoTheLayerIf(view, incrementally, [&] { drawKind(view); });
                    view.EndAndShow();
                    return view.Read();
                };
                const Picture plain = draw(false);
                ASSERT_GT(InkedPixels(plain, kLighter), 0);
                const Picture merged = draw(true);
                KeepPicture(merged.Enlarged(4), label);
                EXPECT_LE(LargestChannelDifference(plain, merged), 2);
                Close(view);
            }
}

TEST_P(IncrementalMerge, ImagesAndTranslucentGeometryAreMergedAsTheyAreDrawnOverThePicture) {
    // Images, texels and vertex colours that carry their own alpha, and translucent geometry of the 3D kinds, drawn
    // over a lighter picture: merged in their picture or kept into the next, each covers it as a plain draw does.
    constexpr uint32_t kLighter = 0xFF304060;
    constexpr uint32_t kHalfGreen = 0x8000FF00;
    const std::vector<uint32_t> texels = {kRed, kHalfGreen, kRed, kHalfGreen, kHalfGreen, kRed, kHalfGreen, kRed,
                                          kRed, kHalfGreen, kRed, kHalfGreen, kHalfGreen, kRed, kHalfGreen, kRed};
    const ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32, 0, texels.data());
    const auto translucentCamera = [](View3D& view) {
        ZT_Rendition camera = view.FrontCamera(kBlack, 0x8000A000);
        camera.set_transparency(true);
        return camera;
    };
    const std::pair<const char*, std::function<void(View3D&)>> kinds[] = {
        {"image row",
         [&](View3D& view) {
             view->draw(ZT_Actions::Image, SolidPen(view, kBlack), ZT_DCI_Point{20, 20, 0}, ZT_DCI_Point{35, 20, 0}, 64,
                        texels.data(), nullptr);
         }},
        {"host image",
         [&](View3D& view) {
             view->draw(ZT_Actions::ImageDCI, SolidPen(view, kBlack), ZT_DCI_Point{20, 30, 0}, image);
         }},
        {"strip of the image's texels",
         [&](View3D& view) {
             ZT_Rendition textured = SolidPen(view, 0xFFFFFFFF);
             textured.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(image)));
             const ZT_Point quad[] = {{10.5f, 10.5f}, {42.5f, 10.5f}, {10.5f, 42.5f}, {42.5f, 42.5f}};
             const ZT_Parameter parameters[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
             view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, textured, 4, quad, nullptr, parameters, 2,
                        nullptr, nullptr);
         }},
        {"half-opaque vertex colours",
         [](View3D& view) {
             ZT_Shell shell = SquareShell();
             shell.Detach().set_vertex_colors(std::vector<ZT_RGB32>(4, ZT_RGB32::from_argb(0x8000A0A0)));
             view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, 0xFF00A000), shell);
         }},
        {"strip of a half-opaque pen without transparency",
         [](View3D& view) {
             const ZT_Point strip[] = {{10.5f, 10.5f}, {45.5f, 10.5f}, {10.5f, 40.5f}, {45.5f, 40.5f}};
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, SolidPen(view, 0x8000FF00), 4, strip);
         }},
        {"shell of a half-opaque colour without transparency",
         [](View3D& view) { view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, 0x8000A000), SquareShell()); }},
        {"wide line of a half-opaque pen without transparency",
         [](View3D& view) {
             ZT_Rendition pen = SolidPen(view, 0x800000FF);
             pen.set_line_weight(5);
             const ZT_Point line[] = {{5, 20}, {50, 20}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         }},
        {"translucent shell",
         [&](View3D& view) { view->draw(ZT_Actions::Shell3D, translucentCamera(view), SquareShell()); }},
        {"translucent render buffer",
         [&](View3D& view) {
             std::vector<float> vertices;
             for (const ZT_Point& corner : Square())
                 vertices.insert(vertices.end(), {corner.x, corner.y, corner.z, 0, 0, 1});
             auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
                                                   vertices, std::vector<uint32_t>{0, 1, 2, 1, 3, 2});
             data->set_color(ZT_RGB32::from_argb(0x8000A000), true);
             const ZT_RenderBuffer buffer(data);
             view.Get(Options::DrawRenderBuffer)(&view.Device(), translucentCamera(view), buffer);
         }},
        {"translucent point cloud",
         [&](View3D& view) {
             QRN::Devices::IPointCloudModule::Scan scan;
             for (const float x : {10.0f, 20.0f, 30.0f})
                 scan.points.push_back({x, 40, 0, 0x8000A000});
             const ZT_Point_Cloud cloud = CloudOfScan(scan, 3);
             view.Get(Options::DrawPointCloud)(&view.Device(), translucentCamera(view), cloud, 0);
         }},
    };
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced})
        for (const auto& [name, drawKind] : kinds)
            for (const bool nextPicture : {false, true}) {
                drawOrder = false;
                View3D& view = OpenAt(level, /*quibMode=*/false);
                const std::string label =
                    std::format("{}_{}_{}", NameOf(level), name, nextPicture ? "next_picture" : "same_picture");
                SCOPED_TRACE(label);
                const Kind kind{name, drawKind};
                const Picture plain = DrawnPlainly(view, kLighter, kind);
                ASSERT_GT(InkedPixels(plain, kLighter), 0);
                const Picture merged = DrawnIncrementallyAndMerged(view, kLighter, kind, nextPicture);
                KeepPicture(merged.Enlarged(4), label);
                EXPECT_LE(LargestChannelDifference(plain, merged), 2);
                Close(view);
            }
}

TEST_P(IncrementalMerge, WhatALongTermSectionDrawsAfterDrawingIncrementallyIsSwitchedOffShowsInThePicture) {
    // Outside Quib mode the line takes the engine path, which Direct3D 12 draws without the per-pixel lists: it must
    // land in the picture, as it does without the layer, and not in the layer that the host no longer draws into.
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool layerUsed : {false, true}) {
            SCOPED_TRACE(std::format("{}{}", NameOf(level), layerUsed ? ", after drawing incrementally" : ""));
            View3D& view = OpenAt(level, /*quibMode=*/false);
            TurnOnLists(view);
            view.Begin(kBlack);
            if (layerUsed)
                IntoTheLayer(view, [] {});
            view.InLongTermDataIf(true, [&] {
                const ZT_Point line[] = {{5, 10}, {50, 30}};
                view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, 0xFF0000FF), 2, line);
            });
            view.EndAndShow();
            const Picture picture = view.Read();
            // One pixel a column from x 5 to 50, the last left out.
            EXPECT_GE(InkedPixels(picture, kBlack), 45);
            // Host y upwards: the line's first pixel.
            EXPECT_EQ(picture.At(5, 47 - 10) & kRgb, 0x0000FFu);
            Close(view);
        }
}

TEST_P(IncrementalMerge, AClearOfTheLayerWithinALongTermSectionClearsTheLayerAndLeavesThePicture) {
    // The layer holds the green square (window columns 5..20), the picture a blue line; the host clears columns 0..12
    // of the layer in red, while drawing long-term data or not, and with drawing incrementally on or off, and merges
    // the layer after the section. The line stays, no red lies anywhere, and only the square's right part comes back.
    // With the per-pixel lists on, the layer was bound for the lists alone within the section, and the clear painted
    // the whole picture red.
    const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y) & kRgb; };
    const Kind& square = *std::ranges::find(Kinds(), "unlit shell", &Kind::name);
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool section : {false, true})
            for (const bool incrementally : {false, true}) {
                SCOPED_TRACE(std::format("{}{}{}", NameOf(level), section ? ", in a section" : "",
                                         incrementally ? ", drawing incrementally" : ""));
                View3D& view = OpenAt(level, /*quibMode=*/false);
                TurnOnLists(view);
                view.Begin(kBlack);
                IntoTheLayer(view, [&] { square.draw(view); });
                const ZT_Point line[] = {{5, 10}, {50, 30}};
                view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, kBlue), 2, line);
                view.InLongTermDataIf(section, [&] {
                    if (incrementally)
                        view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
                    view.Get(Options::ClearIncrementalRendering)(&view.Device(), SolidPen(view, kRed),
                                                                 ZT_Int_Rectangle{0, 12, 0, 47});
                    if (incrementally)
                        view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
                });
                view.MergeIncrementalData(kBlack);
                view.EndAndShow();
                const Picture picture = view.Read();
                EXPECT_EQ(std::ranges::count_if(picture.Pixels(),
                                                [](uint32_t pixel) { return (pixel & kRgb) == (kRed & kRgb); }),
                          0);
                EXPECT_EQ(at(picture, 5, 10), kBlue & kRgb);
                EXPECT_EQ(at(picture, 16, 40), 0x00A000u);
                EXPECT_EQ(at(picture, 8, 40), 0u);
                Close(view);
            }
}

TEST_P(IncrementalMerge, WhatALongTermSectionDrawsAfterAClearOfTheLayerShowsAsWithoutTheSection) {
    // The layer holds the green square; within the section the host clears columns 0..12 of the layer, drawing
    // incrementally or not, and then draws a blue strip, switches drawing incrementally off and draws a yellow one
    // apart from it, and merges the layer at the end. Each picture must be that of the same calls with no section
    // about them. The clear binds the layer on its own for a moment, which must leave the section's targets bound for
    // what the section draws next.
    constexpr uint32_t kYellow = 0xFFFFFF00;
    ForEachSectionRun(
        {Level::Fallback, Level::Advanced},
        [&](View3D& view, const SectionRun& run, bool section) {
            IntoTheLayer(view,
                         [&] { view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), SquareShell()); });
            view.InLongTermDataIf(section, [&] {
                if (run.incrementally)
                    view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
                view.Get(Options::ClearIncrementalRendering)(&view.Device(), SolidPen(view, kRed),
                                                             ZT_Int_Rectangle{0, 12, 0, 47});
                DrawStrip(view, kBlue, 30.5f, 45.5f, 5.5f, 15.5f);
                if (run.incrementally)
                    view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
                DrawStrip(view, kYellow, 50.5f, 60.5f, 5.5f, 15.5f);
            });
        },
        [&](const SectionRun&, const std::function<Picture(bool)>& draw) {
            const Picture plain = draw(false);
            const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y) & kRgb; };
            EXPECT_EQ(at(plain, 38, 10), kBlue & kRgb);
            EXPECT_EQ(at(plain, 55, 10), kYellow & kRgb);
            EXPECT_EQ(at(plain, 16, 40), kGreen & kRgb);
            EXPECT_EQ(at(plain, 8, 40), 0u);
            EXPECT_EQ(Differences(plain, draw(true)), 0);
        });
}

TEST_P(IncrementalMerge, ACameraViewAppliedBeforeAMergeWithinALongTermSectionDrawsAfterItAsOutsideTheSection) {
    // A blue plane seen through a camera, before the section or within it; within it, a translucent red strip where
    // the same camera's second plane goes, the merge of the layer's green square (the strip before or after it), and
    // the second plane through the same camera, its view unchanged since the first. Each picture must be that of the
    // same calls with no section about them: the second plane lies over the strip, and the layer comes back.
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool quibMode : {false, true})
            for (const bool order : {false, true})
                for (const bool firstBefore : {false, true})
                    for (const bool stripAfter : {false, true}) {
                        const std::string label = std::format(
                            "{}{}{}{}{}", NameOf(level), quibMode ? ", Quib mode" : "", order ? ", draw order" : "",
                            firstBefore ? ", first before" : "", stripAfter ? ", strip after" : "");
                        SCOPED_TRACE(label);
                        drawOrder = order;
                        const auto draw = [&](bool section) {
                            View3D& view = OpenAt(level, quibMode);
                            TurnOnLists(view);
                            view.Begin(kBlack);
                            IntoTheLayer(view, [&] {
                                view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), SquareShell());
                            });
                            const ZT_Rendition camera = view.FrontCamera(kBlack, kBlue);
                            ZT_Rendition pen = SolidPen(view, 0x80FF0000);
                            pen.set_transparency(true);
                            const ZT_Point strip[] = {{38.5f, 8.5f}, {62.5f, 8.5f}, {38.5f, 18.5f}, {62.5f, 18.5f}};
                            if (firstBefore)
                                view->draw(ZT_Actions::Shell3D, camera, Plane(25.5f, 35.5f, 5.5f, 20.5f, 0));
                            view.InLongTermDataIf(section, [&] {
                                if (!firstBefore)
                                    view->draw(ZT_Actions::Shell3D, camera, Plane(25.5f, 35.5f, 5.5f, 20.5f, 0));
                                if (!stripAfter)
                                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
                                view.MergeIncrementalData(kBlack);
                                if (stripAfter)
                                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
                                view->draw(ZT_Actions::Shell3D, camera, Plane(45.5f, 55.5f, 5.5f, 20.5f, 0));
                            });
                            view.EndAndShow();
                            const Picture picture = view.Read();
                            KeepPicture(picture.Enlarged(4), label + (section ? ", in a section" : ", plain"));
                            Close(view);
                            return picture;
                        };
                        const Picture plain = draw(false);
                        const auto at = [](const Picture& picture, int x, int y) {
                            return picture.At(x, 47 - y) & kRgb;
                        };
                        EXPECT_EQ(at(plain, 50, 12), kBlue & kRgb);
                        EXPECT_EQ(at(plain, 16, 40), kGreen & kRgb);
                        EXPECT_LE(LargestChannelDifference(plain, draw(true)), 2);
                    }
}

TEST_P(IncrementalMerge, ARenderBufferDrawnIntoTheLayerThroughTheSharedBatchIsMerged) {
    // A render buffer of points drawn incrementally, refused a copy of its own (as on a device short of memory) so
    // that its points wait in the shared batch of its material while the host switches drawing incrementally off; the
    // merge draws them into the layer, where they must write their depth as every draw into it does, or the merge
    // leaves them out. One of each kind drawn plainly before makes the shared batches and their buffers.
    struct BufferKind {
        const char* name;
        bool shaded;
        bool colorEach;
    };
    const auto row = [](View3D& view, const BufferKind& kind, float y) {
        std::vector<float> points;
        for (int i = 0; i < 20; ++i) {
            points.insert(points.end(), {float(5 + i), y, 0});
            if (kind.colorEach)
                points.push_back(std::bit_cast<float>(0xFF00A000u));
        }
        auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points,
                                              kind.colorEach ? ZT_Render_Buffer_Flag::Color : 0, points);
        if (!kind.colorEach)
            data->set_color(ZT_RGB32::from_argb(0xFF00A000), true);
        data->set_shading(kind.shaded);
        const ZT_RenderBuffer buffer(data);
        view.Get(Options::DrawRenderBuffer)(&view.Device(), view.FrontCamera(kBlack, 0xFF00A000), buffer);
    };
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const BufferKind& kind :
             {BufferKind{"shaded, one colour", true, false}, BufferKind{"shaded, a colour each", true, true},
              BufferKind{"unshaded, one colour", false, false}, BufferKind{"unshaded, a colour each", false, true}})
            for (const bool shared : {false, true}) {
                const std::string label =
                    std::format("{}, {}{}", NameOf(level), kind.name, shared ? ", through the shared batch" : "");
                SCOPED_TRACE(label);
                View3D& view = OpenAt(level, /*quibMode=*/false);
                view.Begin(kBlack);
                row(view, kind, 10);
                IntoTheLayer(view, [&] {
                    if (shared)
                        QRN::Diagnostics::SetFaults({.refusedBuffers = 2});
                    row(view, kind, 40);
                    QRN::Diagnostics::SetFaults({});
                });
                view.MergeIncrementalData(kBlack);
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4), label);
                for (const int x : {5, 14, 24}) {
                    EXPECT_EQ(picture.At(x, 47 - 10) & kRgb, 0x00A000u) << "drawn plainly, column " << x;
                    EXPECT_EQ(picture.At(x, 47 - 40) & kRgb, 0x00A000u) << "merged, column " << x;
                }
                Close(view);
            }
}

TEST_P(IncrementalMerge, AMergeWithinALongTermSectionBringsTheLayerBackAsOneOutsideItDoes) {
    // Into the layer before the section: an opaque red strip over columns 4..28 and a half-opaque green one over
    // columns 34..58. The layer is merged whole within the section, or first up to column 45 outside it: where that
    // merge wrote the layer's depth, the one within the section must not blend the green again. Each picture must be
    // that of the same merges with no section about them. The layer outlives a picture, so each is drawn on a view of
    // its own.
    const ZT_Int_Rectangle firstPart{0, 45, 0, 47};
    const auto merge = [](View3D& view, const ZT_Int_Rectangle& part) {
        const float noBlend[4] = {};
        view.Get(Options::SetIncrementalOpacity)(&view.Device(), 1.0f);
        view.Get(Options::SetIncrementalBlendColor)(&view.Device(), noBlend);
        view.Get(Options::DrawIncrementalData)(&view.Device(), view.ViewOf(part, kBlack));
    };
    drawOrder = false;
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool partFirst : {false, true}) {
            const std::string label = std::format("{}{}", NameOf(level), partFirst ? ", a part merged first" : "");
            SCOPED_TRACE(label);
            const auto draw = [&](bool inSection) {
                View3D& view = OpenAt(level, /*quibMode=*/false);
                TurnOnLists(view);
                view.Begin(kBlack);
                IntoTheLayer(view, [&] {
                    const ZT_Point red[] = {{4.5f, 10.5f}, {28.5f, 10.5f}, {4.5f, 38.5f}, {28.5f, 38.5f}};
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, SolidPen(view, kRed), 4, red);
                    ZT_Rendition pen = SolidPen(view, 0x8000FF00);
                    pen.set_transparency(true);
                    const ZT_Point green[] = {{34.5f, 10.5f}, {58.5f, 10.5f}, {34.5f, 38.5f}, {58.5f, 38.5f}};
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, green);
                });
                if (partFirst)
                    merge(view, firstPart);
                view.InLongTermDataIf(inSection, [&] { merge(view, view.Bounds()); });
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4),
                            label + (inSection ? ", merged within a section" : ", merged outside"));
                Close(view);
                return picture;
            };
            const Picture plain = draw(false);
            EXPECT_EQ(plain.At(16, 24) & kRgb, kRed & kRgb);
            // Half the green over black, blended once on either side of column 45.
            for (const int x : {40, 50})
                EXPECT_NEAR(static_cast<int>((plain.At(x, 24) >> 8) & 0xFF), 0x80, 2) << "column " << x;
            EXPECT_LE(LargestChannelDifference(plain, draw(true)), 2);
        }
}

TEST_P(IncrementalMerge, AMergeWithinALongTermSectionLiesOverWhatTheSectionDrewBeforeIt) {
    // In Quib mode with the draw-order byte set, a blue strip of the 2D pipeline within the section, over the
    // columns of a green square that the engine path drew into the layer before it, and then the merge: the layer
    // comes back over the strip, as it does with no section about them.
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool inSection : {false, true}) {
            SCOPED_TRACE(std::format("{}{}", NameOf(level), inSection ? ", within a section" : ""));
            View3D& view = OpenAt(level);
            TurnOnLists(view);
            view.Begin(kBlack);
            IntoTheLayer(view,
                         [&] { view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), SquareShell()); });
            view.InLongTermDataIf(inSection, [&] {
                const ZT_Point strip[] = {{2.5f, 30.5f}, {40.5f, 30.5f}, {2.5f, 40.5f}, {40.5f, 40.5f}};
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, SolidPen(view, kBlue), 4, strip);
                view.MergeIncrementalData(kBlack);
            });
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), inSection ? "within a section" : "outside");
            // Host y upwards: the square over x 5..20 and y 35..45, the strip over x 2..40 and y 30..40.
            EXPECT_EQ(picture.At(10, 47 - 37) & kRgb, kGreen & kRgb) << "the layer over the strip";
            EXPECT_EQ(picture.At(30, 47 - 37) & kRgb, kBlue & kRgb) << "the strip beside it";
            Close(view);
        }
}

TEST_P(IncrementalMerge, WhatIsDrawnIncrementallyWithinALongTermSectionIsMergedAndNotDrawnIntoThePicture) {
    // Outside Quib mode a thin line and a shell take the engine path. Within a section of the per-pixel lists the
    // host draws one of them incrementally, having switched drawing incrementally on within the section or before it,
    // then switches it off and draws the other, which lies apart from it. At the section's end the picture holds the
    // other alone, as a plain draw puts it, or both where the host merged the layer at the section's end; the merge of
    // the next picture brings the first back where a plain draw puts it.
    const std::vector<std::string> names = {"thin line", "unlit shell"};
    const auto kind = [](const std::string& name) -> const Kind& {
        return *std::ranges::find(Kinds(), name, &Kind::name);
    };
    const auto incrementally = [](View3D& view, bool on) {
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), on);
    };
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool reversed : {false, true})
            for (const bool onBefore : {false, true})
                for (const bool mergedWithin : {false, true}) {
                    const Kind& incremental = kind(names[reversed ? 1 : 0]);
                    const Kind& plainly = kind(names[reversed ? 0 : 1]);
                    SCOPED_TRACE(std::format("{}, {} drawn incrementally, switched on {} the section{}", NameOf(level),
                                             incremental.name, onBefore ? "before" : "within",
                                             mergedWithin ? ", merged within it" : ""));
                    View3D& view = OpenAt(level, /*quibMode=*/false);
                    TurnOnLists(view);
                    const Picture incrementalAlone = DrawnPlainly(view, kBlack, incremental);
                    const Picture plainAlone = DrawnPlainly(view, kBlack, plainly);
                    ASSERT_GT(InkedPixels(incrementalAlone, kBlack), 0);
                    ASSERT_GT(InkedPixels(plainAlone, kBlack), 0);
                    view.Begin(kBlack);
                    incremental.draw(view);
                    plainly.draw(view);
                    view.EndAndShow();
                    const Picture both = view.Read();

                    view.Begin(kBlack);
                    if (onBefore)
                        incrementally(view, true);
                    view.InLongTermDataIf(true, [&] {
                        incrementally(view, true);
                        incremental.draw(view);
                        incrementally(view, false);
                        plainly.draw(view);
                        if (mergedWithin)
                            view.MergeIncrementalData(kBlack);
                    });
                    view.EndAndShow();
                    EXPECT_EQ(Differences(mergedWithin ? both : plainAlone, view.Read()), 0) << "the section's picture";
                    view.Begin(kBlack);
                    view.MergeIncrementalData(kBlack);
                    view.EndAndShow();
                    EXPECT_EQ(Differences(incrementalAlone, view.Read()), 0) << "merged";
                    Close(view);
                }
}

TEST_P(IncrementalMerge, AMergeWithinALongTermSectionMeetsThePictureDepthAsOutsideIt) {
    // The picture's red square nearer than the layer's green one over columns 5..12, a blue one farther over 13..20,
    // and the layer merged in long-term data beside a line of the 2D pipeline elsewhere, drawn before or after the
    // merge. In draw order, a 2D primitive after a camera's surfaces starts a new run of depths, which clears the
    // picture's depth: a merge after it comes back over all of the picture, as a plain draw would. Before it, and
    // without draw order, the nearer red stays in front. Within a section as outside one, whatever the layer held
    // when the host drew into it last.
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool quib : {true, false})
            for (const bool order : {true, false})
                for (const bool lineFirst : {true, false})
                    for (const bool inSection : {false, true}) {
                        drawOrder = order;
                        View3D& view = OpenAt(level, quib);
                        TurnOnLists(view);
                        SCOPED_TRACE(std::format("{}{}{}, the line {} the merge{}", NameOf(level),
                                                 quib ? ", Quib mode" : "", order ? ", draw order" : "",
                                                 lineFirst ? "before" : "after",
                                                 inSection ? ", within a section" : ""));
                        BeginWithNearerRedAndFartherBlueAboutTheLayersGreen(view);
                        const auto line = [&] {
                            const ZT_Point points[] = {{40, 5}, {60, 5}};
                            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, kBlue), 2, points);
                        };
                        view.InLongTermDataIf(inSection, [&] {
                            if (lineFirst)
                                line();
                            view.MergeIncrementalData(kBlack);
                            if (!lineFirst)
                                line();
                        });
                        view.EndAndShow();
                        const Picture merged = view.Read();
                        const uint32_t nearer = order && lineFirst ? kGreen : kRed;
                        EXPECT_EQ(merged.AtDevice(8, 40) & kRgb, nearer & kRgb);
                        EXPECT_EQ(merged.AtDevice(16, 40) & kRgb, kGreen & kRgb);
                        // Beyond the layer's square the picture is as drawn.
                        EXPECT_EQ(merged.AtDevice(8, 33) & kRgb, kRed & kRgb);
                        Close(view);
                    }
}

TEST_P(IncrementalMerge, ASurfaceAfterALongTermSectionThatFollowsAMergeMeetsThePictureDepthAndNotTheSections) {
    // The picture's red square nearer than the layer's green one over columns 5..12, a blue one farther over 13..20,
    // the layer merged, then a long-term section of one depth-tested yellow strip of the engine path over columns
    // 29..46, perhaps the background action, and a camera's magenta plane at z = 1 over columns 22..27; after the
    // section a cyan plane across them all at z = 0.5. The strip's depths are the section's own: the plane lies over
    // the strip and the merged green. The picture's depth keeps what it held before the section, what the section's
    // clear took out of it and what the camera drew into it within the section: the magenta stays in front, and so
    // does the red, unless the background action or draw order (which starts a new run of depths at the strip)
    // cleared the picture's depth.
    constexpr uint32_t kYellow = 0xFFFFFF00;
    constexpr uint32_t kCyan = 0xFF00FFFF;
    constexpr uint32_t kMagenta = 0xFFFF00FF;
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool order : {false, true})
            for (const bool cleared : {false, true}) {
                drawOrder = order;
                View3D& view = OpenAt(level, /*quibMode=*/false);
                TurnOnLists(view);
                const std::string label =
                    std::format("{}{}{}", NameOf(level), order ? ", draw order" : "", cleared ? ", cleared" : "");
                SCOPED_TRACE(label);
                BeginWithNearerRedAndFartherBlueAboutTheLayersGreen(view);
                view.MergeIncrementalData(kBlack);
                view.InLongTermDataIf(true, [&] {
                    ZT_Rendition pen = SolidPen(view, kYellow);
                    pen.set_depth_test(true);
                    const ZT_Point strip[] = {{28.5f, 33.5f}, {46.5f, 33.5f}, {28.5f, 45.5f}, {46.5f, 45.5f}};
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
                    if (cleared)
                        view->draw(ZT_Actions::Background, view.ViewOf(view.Bounds(), kBlack));
                    ZT_Rendition camera = view.FrontCamera(kBlack, kMagenta);
                    camera.set_depth_test(true);
                    view->draw(ZT_Actions::Shell3D, camera, Plane(21.5f, 27.5f, 34.5f, 46.5f, 1));
                });
                ZT_Rendition camera = view.FrontCamera(kBlack, kCyan);
                camera.set_depth_test(true);
                view->draw(ZT_Actions::Shell3D, camera, Plane(4.5f, 47.5f, 34.5f, 46.5f, 0.5f));
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4), label);
                EXPECT_EQ(picture.AtDevice(38, 40) & kRgb, kCyan & kRgb) << "over the section's strip";
                EXPECT_EQ(picture.AtDevice(16, 40) & kRgb, kCyan & kRgb) << "over the merged layer";
                EXPECT_EQ(picture.AtDevice(25, 40) & kRgb, kMagenta & kRgb) << "where the section's surface is nearer";
                EXPECT_EQ(picture.AtDevice(8, 40) & kRgb, (order || cleared ? kCyan : kRed) & kRgb)
                    << "where the picture was nearer";
                Close(view);
            }
}

TEST_P(IncrementalMerge, AMergeWithinALongTermSectionLiesOverADepthTestedStripThatTheSectionDrewBeforeIt) {
    // Outside Quib mode a depth-tested yellow strip of the engine path within the section, over the columns of a
    // green square that the engine path drew into the layer before it, and then the merge: the strip's depths are the
    // section's own, and the layer comes back over it by the picture's depth.
    constexpr uint32_t kYellow = 0xFFFFFF00;
    drawOrder = false;
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level, /*quibMode=*/false);
        TurnOnLists(view);
        view.Begin(kBlack);
        IntoTheLayer(view, [&] { view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), SquareShell()); });
        view.InLongTermDataIf(true, [&] {
            ZT_Rendition pen = SolidPen(view, kYellow);
            pen.set_depth_test(true);
            const ZT_Point strip[] = {{2.5f, 30.5f}, {40.5f, 30.5f}, {2.5f, 40.5f}, {40.5f, 40.5f}};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
            view.MergeIncrementalData(kBlack);
        });
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string(NameOf(level)));
        // Host y upwards: the square over x 5..20 and y 35..45, the strip over x 2..40 and y 30..40.
        EXPECT_EQ(picture.At(10, 47 - 37) & kRgb, kGreen & kRgb) << "the layer over the strip";
        EXPECT_EQ(picture.At(30, 47 - 37) & kRgb, kYellow & kRgb) << "the strip beside it";
        Close(view);
    }
}

TEST_P(IncrementalMerge, WhatIsDrawnIntoTheLayerAfterTheWindowIsResizedIsMerged) {
    // The resize releases the layer with the screen's targets; the next picture makes it again at the new size, and
    // the host, still drawing incrementally, draws into it and merges it. In Quib mode the window action keeps the
    // layer, and without draw order the line takes the engine path, into the layer.
    drawOrder = false;
    const ZT_Point line[] = {{5, 10}, {50, 30}};
    for (const bool resized : {false, true}) {
        SCOPED_TRACE(resized ? "resized" : "as it was");
        View3D& view = OpenAt(Level::Advanced);
        view.Begin(kBlack);
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
        view.EndAndShow();
        if (resized) {
            view.SetSize(60, 40);
            uint8_t changes = 0;
            view->resize(changes);
            view.Get(Options::SetViewport)(&view.Device(), {.size = {60, 40}, .hostOrigin = {}, .driverOrigin = {}});
        }
        view.Begin(kBlack);
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, SolidPen(view, 0xFF0000FF), 2, line);
        view.MergeIncrementalData(kBlack);
        view.EndAndShow();
        const Picture picture = view.Read();
        ASSERT_EQ(picture.Width(), resized ? 60 : 64);
        // One blue pixel a column from x 5 to 50.
        EXPECT_GE(std::ranges::count_if(picture.Pixels(), [](uint32_t pixel) { return (pixel & kRgb) == 0x0000FF; }),
                  45);
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
        Close(view);
    }
}

TEST_P(IncrementalMerge, AClearOfTheLayerBetweenThePicturesOwnSurfacesLeavesThePicturesDepth) {
    // A blue square near the camera (z = 1), the layer cleared elsewhere while the host draws no layer, then a red one
    // farther off (z = -1) across it: the blue one stays in front, as without the clear.
    const auto at = [](const Picture& picture, int x, int y) { return picture.At(x, 47 - y) & kRgb; };
    for (const bool quibMode : {false, true})
        for (const bool cleared : {false, true}) {
            SCOPED_TRACE(std::format("{}{}", quibMode ? "Quib mode" : "plain", cleared ? ", layer cleared" : ""));
            View3D& view = OpenAt(Level::Advanced, quibMode);
            ZT_Rendition camera = view.FrontCamera(kBlack, kGreen);
            camera.set_depth_test(true);
            view.Begin(kBlack);
            camera.set_color(ZT_RGB32::from_argb(kBlue));
            view->draw(ZT_Actions::Shell3D, camera, Plane(2.5f, 14.5f, 5.5f, 20.5f, 1));
            if (cleared)
                view.Get(Options::ClearIncrementalRendering)(&view.Device(), SolidPen(view, kBlack),
                                                             ZT_Int_Rectangle{40, 50, 30, 40});
            camera.set_color(ZT_RGB32::from_argb(kRed));
            view->draw(ZT_Actions::Shell3D, camera, Plane(2.5f, 30.5f, 5.5f, 20.5f, -1));
            view.EndAndShow();
            const Picture picture = view.Read();
            EXPECT_EQ(at(picture, 10, 10), kBlue & kRgb);
            EXPECT_EQ(at(picture, 25, 10), kRed & kRgb);
            Close(view);
        }
}

/// A view whose window is a part of the target: 30 x 20 pixels whose top left corner lies at (20, 10) of the 64 x 48
/// target. A window pixel (x, y) of the host lies at the target's device pixel (20 + x, 18 + y).
constexpr VX_Viewport kWindowPart{.size = {30, 20}, .hostOrigin = {}, .driverOrigin = {20, 10}};
constexpr ZT_Int_Rectangle kWindowPartBounds{0, 29, 0, 19};

TEST_P(IncrementalMerge, WhatFollowsAMergeInAWindowThatIsAPartOfTheTargetKeepsTheWindowsViewport) {
    // The merge leaves the draw-order depths used up, so the first primitive after it clears the view's depth, which
    // is a part of the target: on Direct3D 11 that clear bound the screen's targets again, which made the whole target
    // the engine's viewport, and on Direct3D 12 the device layer's clear left the whole target as the 2D pipeline's
    // viewport. The strip was drawn under it: stretched over the window, or at the target's own coordinates, where
    // the window's scissor cut all but a row of it.
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool quibMode : {false, true}) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), quibMode ? "Quib mode" : "the engine path"));
            View3D& view = OpenAt(level, quibMode);
            const auto draw = [&](bool incrementally) {
                view->begin_picture_all();
                view.Get(Options::SetViewport)(&view.Device(), kWindowPart);
                view.Clear(kWindowPartBounds, kBlack);
                DrawStrip(view, 0xFFFF0000, 1, 12, 1, 12);
                const auto layer = [&] { DrawStrip(view, 0xFF0000FF, 15, 20, 2, 6); };
                if (incrementally) {
                    IntoTheLayer(view, layer);
                    const float noBlend[4] = {};
                    view.Get(Options::SetIncrementalOpacity)(&view.Device(), 1.0f);
                    view.Get(Options::SetIncrementalBlendColor)(&view.Device(), noBlend);
                    view.Get(Options::DrawIncrementalData)(&view.Device(), view.ViewOf(kWindowPartBounds, kBlack));
                } else {
                    layer();
                }
                DrawStrip(view, 0xFF00FF00, 5, 25, 10, 18);
                view.Get(Options::SetViewport)(&view.Device(),
                                               {.size = {64, 48}, .hostOrigin = {}, .driverOrigin = {}});
                view.EndAndShow();
                return view.Read();
            };
            const Picture plain = draw(false);
            const Picture merged = draw(true);
            for (const Picture* picture : {&plain, &merged}) {
                // Inside the green strip, and beside it, left of its left edge, within the window.
                EXPECT_EQ(picture->AtDevice(20 + 15, 18 + 14) & kRgb, 0x00FF00u);
                EXPECT_EQ(picture->AtDevice(20 + 2, 18 + 17) & kRgb, 0u);
            }
            EXPECT_EQ(Differences(plain, merged), 0);
            if (Differences(plain, merged) != 0)
                KeepPicture(merged.Enlarged(4), std::format("merged in a window part, {}", NameOf(level)));
            Close(view);
        }
}

TEST_P(IncrementalMerge, TheLayerComesBackWholeWhateverClipRegionTheStencilLastHeld) {
    // A red strip under a clip region over columns 0..19 puts that region into the picture's stencil; a green strip
    // under a region over columns 32..63 then goes into the layer, and the layer is merged over the whole window,
    // within a long-term section or outside one. The layer was clipped as it was drawn: the merge brings back all it
    // holds, the green over columns 32..50, whatever region the picture's stencil holds from an earlier draw.
    const auto columns = [](float left, float right) {
        return ZT_Contour_Set({{{left, -0.5f}, {right, -0.5f}, {right, 47.5f}, {left, 47.5f}}});
    };
    ForEachLevelModeAndSection([&](View3D& view, bool inSection, const std::string& label) {
        ZT_Rendition left = SolidPen(view, kRed);
        left.set_complex_clip(columns(-0.5f, 19.5f));
        const ZT_Point red[] = {{2.5f, 10.5f}, {40.5f, 10.5f}, {2.5f, 20.5f}, {40.5f, 20.5f}};
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, left, 4, red);
        IntoTheLayer(view, [&] {
            ZT_Rendition right = SolidPen(view, kGreen);
            right.set_complex_clip(columns(31.5f, 63.5f));
            const ZT_Point green[] = {{2.5f, 25.5f}, {50.5f, 25.5f}, {2.5f, 35.5f}, {50.5f, 35.5f}};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, right, 4, green);
        });
        const Picture picture = MergedOnBlack(view, inSection, label);
        // Host y upwards: the red strip over y 10..20, the green one over y 25..35.
        EXPECT_EQ(picture.At(10, 47 - 15) & kRgb, kRed & kRgb) << "the red strip in its region";
        EXPECT_EQ(picture.At(30, 47 - 15) & kRgb, kBlack & kRgb) << "the red strip past its region";
        for (const int x : {34, 40, 48})
            EXPECT_EQ(picture.At(x, 47 - 30) & kRgb, kGreen & kRgb) << "the merged green, column " << x;
        EXPECT_EQ(picture.At(20, 47 - 30) & kRgb, kBlack & kRgb) << "the green strip past its region";
    });
}

// A clip region cuts the line drawn under it, not the merge: the merge's quad is drawn into the picture, whose stencil
// holds whichever region was last drawn there, which may be one of an earlier picture. Once the layer has been bound
// the picture keeps its depth and stencil from one picture to the next for the merge, and on Direct3D 11 a long-term
// section draws its clip regions into that stencil too: a line drawn incrementally under a region of its own and
// merged in the next picture came back only where the two regions met.
TEST_P(IncrementalMerge, ALineDrawnUnderAClipRegionIsMergedWholeWhereverAnEarlierRegionLay) {
    const auto region = [](float x0, float x1) {
        return ZT_Contour_Set({{{x0, -0.5f}, {x1, -0.5f}, {x1, 47.5f}, {x0, 47.5f}}});
    };
    const ZT_Point across[] = {{2, 24}, {61, 24}};
    Picture merged[2];
    for (const bool sectionBefore : {false, true}) {
        SCOPED_TRACE(sectionBefore ? "after a section" : "alone");
        View3D& view = OpenAt(Level::Fallback, /*quibMode=*/false);
        // The layer made and emptied, as a host starts one.
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
        view.Get(Options::ClearIncrementalRendering)(&view.Device(), Pen(view, 0), view.Bounds());
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
        if (sectionBefore) {
            // A line under a region of the window's left third, in a long-term section.
            ZT_Rendition pen = Pen(view, kRed);
            pen.set_line_weight(8);
            pen.set_complex_clip(region(-0.5f, 20.5f));
            view.Begin();
            view.InLongTermDataIf(true, [&] { view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, across); });
            view.EndAndShow();
        }
        // A line under a region of columns 10 to 50, drawn incrementally and merged.
        ZT_Rendition pen = Pen(view, kBlue);
        pen.set_line_weight(5);
        pen.set_complex_clip(region(9.5f, 50.5f));
        view.Begin();
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, across);
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
        view.MergeIncrementalData(kWindowColor);
        view.EndAndShow();
        merged[sectionBefore] = view.Read();
        Close(view);
        // Row 23 from the top holds the line; columns 30 and 40 lie in its region, past the earlier one, and column
        // 55 past both.
        const Picture& picture = merged[sectionBefore];
        EXPECT_EQ(picture.At(30, 23), kBlue);
        EXPECT_EQ(picture.At(40, 23), kBlue);
        EXPECT_EQ(picture.At(55, 23), kWindowColor);
    }
    EXPECT_EQ(Differences(merged[false], merged[true]), 0);
    if (Differences(merged[false], merged[true]) != 0)
        KeepPicture(merged[true].Enlarged(4), "merged after a section");
}

TEST_P(IncrementalMerge, ComesBackOverWhatASectionDrewAfterARetainedAdd) {
    // Within a long-term section the host adds a red strip over the window to the retained mode, which draws it with
    // the section, covers the window with a blue strip on the engine path, draws a green square into the layer and
    // merges the layer: the square comes back over the blue, which covers the red. On Direct3D 12 the added strip,
    // queued for the 2D pipeline, was drawn at a later flush, after the engine path had bound the window for the blue
    // strip; the blue strip then went into the section's targets, and the section's end laid it over the merged square
    // (compared seed 405661, from the second view of a process on). So each of three views one after another.
    const RMPoint window[] = {{0, 0}, {63, 0}, {0, 47}, {63, 47}};
    const ZT_Point cover[] = {{-1, -1}, {65, -1}, {-1, 49}, {65, 49}};
    for (const bool order : {false, true})
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(std::format("view {}{}", round, order ? ", draw order" : ""));
            drawOrder = order;
            View3D& view = OpenMapped(Level::Advanced);
            RetainModeInterface& retained = view.Get(Options::RetainMode);
            ZT_Rendition kept = SolidPen(view, kRed);
            kept.set_integer_coordinates(true);
            view.Begin(kBlack);
            view.InLongTermDataIf(true, [&] {
                ASSERT_TRUE(retained.UpdateLogicalCoordinates({0, 63, 0, 47}, {0, 63, 0, 47}));
                ASSERT_TRUE(retained.AddTriangleStrip(kept, 4, window, nullptr));
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, SolidPen(view, kBlue), 4, cover);
                IntoTheLayer(view, [&] {
                    const std::vector<ZT_Point> square = Square();
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, SolidPen(view, kGreen), 4, square.data());
                });
                view.MergeIncrementalData(kBlack);
            });
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), std::format("view_{}{}", round, order ? "_draw_order" : ""));
            // The square's pixel centres: columns 6..20, host rows 36..45.
            const auto count = [&](uint32_t color) {
                return std::ranges::count_if(picture.Pixels(),
                                             [&](uint32_t pixel) { return (pixel & kRgb) == (color & kRgb); });
            };
            EXPECT_EQ(count(kGreen), 15 * 10);
            EXPECT_EQ(count(kBlue), 64 * 48 - 15 * 10);
            EXPECT_EQ(picture.At(12, 47 - 40) & kRgb, kGreen & kRgb);
            Close(view);
        }
}

TEST_P(IncrementalMerge, TheLayerComesBackWholeWhateverClipRectangleTheLastDrawSet) {
    // Into the layer: a red strip under a clip rectangle over columns 0..29 and then a green one under a rectangle over
    // columns 32..63; the layer is merged over the whole window, within a long-term section or outside one. Each strip
    // was clipped as it was drawn: the merge brings both back, the red too, which the rectangle last set leaves out.
    ForEachLevelModeAndSection([&](View3D& view, bool inSection, const std::string& label) {
        IntoTheLayer(view, [&] {
            ZT_Rendition left = SolidPen(view, kRed);
            left.set_clip_rectangle({0, 29, 0, 47});
            const ZT_Point red[] = {{2.5f, 10.5f}, {50.5f, 10.5f}, {2.5f, 20.5f}, {50.5f, 20.5f}};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, left, 4, red);
            ZT_Rendition right = SolidPen(view, kGreen);
            right.set_clip_rectangle({32, 63, 0, 47});
            const ZT_Point green[] = {{2.5f, 25.5f}, {50.5f, 25.5f}, {2.5f, 35.5f}, {50.5f, 35.5f}};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, right, 4, green);
        });
        const Picture picture = MergedOnBlack(view, inSection, label);
        // Host y upwards: the red strip over y 10..20, the green one over y 25..35.
        for (const int x : {5, 15, 25})
            EXPECT_EQ(picture.At(x, 47 - 15) & kRgb, kRed & kRgb) << "the merged red, column " << x;
        EXPECT_EQ(picture.At(40, 47 - 15) & kRgb, kBlack & kRgb) << "the red strip past its rectangle";
        EXPECT_EQ(picture.At(40, 47 - 30) & kRgb, kGreen & kRgb) << "the merged green";
        EXPECT_EQ(picture.At(20, 47 - 30) & kRgb, kBlack & kRgb) << "the green strip past its rectangle";
    });
}

// Within a long-term section of the per-pixel lists, a translucent polygon that the host draws incrementally after a
// retained add goes into the layer, as it does without the add: the section's picture leaves it out, and the next
// picture's merge brings it back. On Direct3D 11, after the add of a translucent circle, the polygon went into the
// picture, and the merge brought nothing back (compared seed 407913).
TEST_P(IncrementalMerge, WhatIsDrawnIncrementallyAfterARetainedAddWithinALongTermSectionGoesIntoTheLayer) {
    constexpr uint32_t kTranslucent = 0x80FF00FF;
    // The polygon over host columns 0 to 31, the kept circle within columns 48 to 63.
    const ZT_Point polygon[] = {{-0.5f, -0.5f}, {31.5f, -0.5f}, {31.5f, 47.5f}, {-0.5f, 47.5f}};
    const RMPoint center{56, 24};
    const RMPoint radii{6, 6};
    const auto incrementally = [](View3D& view, bool on) {
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), on);
    };
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool added : {false, true}) {
            SCOPED_TRACE(std::format("{}{}", NameOf(level), added ? ", after a retained add" : ""));
            View3D& view = OpenMapped(level);
            TurnOnLists(view);
            view.Get(Options::Enable2DRetainMode)(true);
            RetainModeInterface& retained = view.Get(Options::RetainMode);
            ZT_Rendition kept = SolidPen(view, kTranslucent);
            kept.set_transparency(true);
            kept.set_integer_coordinates(true);
            ZT_Rendition translucent = SolidPen(view, kTranslucent);
            translucent.set_transparency(true);
            view.Begin(kBlack);
            view.InLongTermDataIf(true, [&] {
                ASSERT_TRUE(retained.UpdateLogicalCoordinates({0, 63, 0, 47}, {0, 63, 0, 47}));
                incrementally(view, true);
                if (added) {
                    EXPECT_TRUE(retained.AddEllipticalArc(kept, &center, &radii, 0, 2 * std::numbers::pi_v<float>, 0));
                }
                view->draw(ZT_Actions::Polygon2D, translucent, 4, polygon, nullptr);
                incrementally(view, false);
            });
            view.EndAndShow();
            const Picture section = view.Read();
            int64_t drawnInThePicture = 0;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 32; ++x)
                    drawnInThePicture += (section.At(x, y) & kRgb) != (kBlack & kRgb);
            }
            EXPECT_EQ(drawnInThePicture, 0) << KeepPicture(section.Enlarged(4), "section");
            view.Begin(kBlack);
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            const Picture merged = view.Read();
            EXPECT_EQ(merged.At(16, 24) & kRgb, BlendOver(kTranslucent, kBlack) & kRgb) << "merged";
            Close(view);
        }
}

// The window action under a clip region, drawn incrementally, paints the region in the layer: at the merge the
// window's colour lies there over what the layer held before (a green square) and over what the picture holds (a red
// face nearer the camera than anything), and both stay as they were outside the region. The paint went through the
// 2D pipeline into the picture beneath the layer, and the square came back over it.
TEST_P(IncrementalMerge, AWindowPaintedUnderAClipRegionComesBackInTheRegionOverWhatTheLayerAndThePictureHold) {
    constexpr uint32_t kPaint = 0xFF4060A0;
    // Window pixels 10 to 40 and 30 to 47.
    const ZT_Contour_Set region({{{9.5f, 29.5f}, {40.5f, 29.5f}, {40.5f, 47.5f}, {9.5f, 47.5f}}});
    for (const Level level : {Level::Basic, Level::Medium, Level::Fallback, Level::Advanced})
        for (const bool quibMode : {false, true}) {
            SCOPED_TRACE(std::format("{}{}", NameOf(level), quibMode ? ", Quib mode" : ""));
            View3D& view = OpenAt(level, quibMode);
            view.Begin(kBlack);
            ZT_Rendition camera = view.FrontCamera(kBlack, kRed);
            camera.set_depth_test(true);
            view->draw(ZT_Actions::Shell3D, camera, Plane(24.5f, 35.5f, 4.5f, 40.5f, 2));
            IntoTheLayer(view, [&] {
                view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), SquareShell());
                ZT_Rendition clipped = view.ViewOf(view.Bounds(), kPaint);
                clipped.set_complex_clip(region);
                view->draw(ZT_Actions::Window, clipped);
            });
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            // The square's pixel centres: columns 6 to 20 and rows 36 to 45.
            Picture expected(64, 48, kBlack);
            Fill(expected, {25, 35, 5, 40}, kRed);
            Fill(expected, {6, 20, 36, 45}, kGreen);
            Fill(expected, {10, 40, 30, 47}, kPaint);
            EXPECT_TRUE(SamePicture(view.Read(), expected));
            Close(view);
        }
}

// The same window action within a long-term section, drawn incrementally or not, the per-pixel lists on or off: the
// picture is the one drawn with no section about the calls. On Direct3D 12 in Quib mode at Fallback and Advanced,
// drawing incrementally, the region went through the 2D pipeline's stencil pass into the window's stencil alone, and
// the paint, which goes into the layer through the engine path, covered the whole window (2,514 pixels past the
// region).
TEST_P(IncrementalMerge, AWindowPaintedUnderAClipRegionWithinALongTermSectionIsPaintedAsOutsideIt) {
    constexpr uint32_t kPaint = 0xFF4060A0;
    const ZT_Contour_Set region({{{9.5f, 29.5f}, {40.5f, 29.5f}, {40.5f, 47.5f}, {9.5f, 47.5f}}});
    ForEachSectionRun(
        {Level::Basic, Level::Medium, Level::Fallback, Level::Advanced},
        [&](View3D& view, const SectionRun& run, bool section) {
            ZT_Rendition camera = view.FrontCamera(kBlack, kRed);
            camera.set_depth_test(true);
            view->draw(ZT_Actions::Shell3D, camera, Plane(24.5f, 35.5f, 4.5f, 40.5f, 2));
            IntoTheLayer(view,
                         [&] { view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), SquareShell()); });
            view.InLongTermDataIf(section, [&] {
                if (run.incrementally)
                    view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
                ZT_Rendition clipped = view.ViewOf(view.Bounds(), kPaint);
                clipped.set_complex_clip(region);
                view->draw(ZT_Actions::Window, clipped);
                if (run.incrementally)
                    view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
            });
        },
        [&](const SectionRun& run, const std::function<Picture(bool)>& draw) {
            const Picture plain = draw(false);
            Picture expected(64, 48, kBlack);
            Fill(expected, {25, 35, 5, 40}, kRed);
            // Drawn incrementally the paint lies in the layer over its square; drawn into the picture, it lies
            // under the square that the merge brings back.
            if (run.incrementally) {
                Fill(expected, {6, 20, 36, 45}, kGreen);
                Fill(expected, {10, 40, 30, 47}, kPaint);
            } else {
                Fill(expected, {10, 40, 30, 47}, kPaint);
                Fill(expected, {6, 20, 36, 45}, kGreen);
            }
            EXPECT_TRUE(SamePicture(plain, expected)) << "plain";
            EXPECT_TRUE(SamePicture(draw(true), plain)) << "in a section";
        });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
