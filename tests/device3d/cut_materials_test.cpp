// One cutting plane over surfaces of many materials in one picture, drawn through the loaded module: each is cut
// where the plane says, whatever program draws it.
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <bit>
#include <cstdint>
#include <format>
#include <string>
#include <vector>

#include "device_3d_fixture.h"
#include "host/view.h"
#include "support/four_texels.h"

namespace Brivant::Graphics::Testing {
namespace {

using CutMaterials = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(CutMaterials);

constexpr uint32_t kWindow = 0xFF202020;

/// The picture's colour at host pixel (x, y), y upwards.
uint32_t At(const Picture& picture, int x, int y) {
    return picture.At(x, 47 - y);
}

/// A band over x 4 to 60 and y `bottom` to `bottom` + 4, facing the viewer, with a normal and texture coordinates at
/// each point.
ZT_Shell Band(float bottom) {
    ZT_Shell shell(std::vector<ZT_Point>{{4, bottom, 0}, {60, bottom, 0}, {4, bottom + 4, 0}, {60, bottom + 4, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_vertex_parameters(std::vector<ZT_Parameter>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1);
    return shell;
}

/// The same band as a render buffer of two lit triangles.
ZT_RenderBuffer BandBuffer(float bottom) {
    std::vector<float> vertices;
    for (const auto& [x, y] : {std::pair{4.0f, bottom}, {60.0f, bottom}, {4.0f, bottom + 4}, {60.0f, bottom + 4}})
        vertices.insert(vertices.end(), {x, y, 0, 0, 0, 1});
    return ZT_RenderBuffer(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
                                                    vertices, std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
}

// A plane x = 32 that cuts away what lies beyond it, on the right: the left half of every band is drawn, and its
// right half shows the window. Pixel x lies at world x: the plane runs through the centres of column 32, which a
// triangle's right edge does not take, so columns up to 31 are kept.
TEST_P(CutMaterials, ACuttingPlaneCutsEveryMaterialOfAPicture) {
    View3D& view = Open();
    ASSERT_TRUE(view.Establish());
    const ZT_Cutting_Plane_Set plane({{.a = 1, .b = 0, .c = 0, .d = -32}});
    const ZT_Light_List light({ZT_Light::distant({1, 1, 1}, {0, 0, -1})});
    const ZT_Simple_Image_Texture texture = FourTexels({kRed, kGreen, kBlue, 0xFFFFFF00});

    struct Case {
        std::string what;
        ZT_Rendition rendition;
        bool renderBuffer = false;
    };
    std::vector<Case> cases;
    const auto add = [&](const std::string& what, auto shape) {
        ZT_Rendition rendition = view.FrontCamera(kWindow, 0xFFC08040);
        rendition.set_cutting_planes(plane);
        shape(rendition);
        cases.push_back({what, rendition});
    };
    add("unlit", [](ZT_Rendition&) {});
    add("lit at the vertices", [&](ZT_Rendition& r) { r.set_light_list(light); });
    add("lit at every pixel", [&](ZT_Rendition& r) {
        r.set_light_list(light);
        r.set_shading_mode(ZT_Shading_Mode::PerPixel);
    });
    add("textured", [&](ZT_Rendition& r) { r.set_surface(ZT_Surface({.texture = texture})); });
    add("textured and lit", [&](ZT_Rendition& r) {
        r.set_light_list(light);
        r.set_surface(ZT_Surface({.texture = texture}));
    });
    add("translucent", [&](ZT_Rendition& r) {
        r.set_light_list(light);
        r.set_surface(ZT_Surface({.opacity = 0.5f}));
    });
    add("zebra", [&](ZT_Rendition& r) {
        r.set_light_list(light);
        r.set_shader(ZT_Shader(ZT_Shader_Kind::Zebra));
    });
    add("render buffer", [&](ZT_Rendition& r) { r.set_light_list(light); });
    cases.back().renderBuffer = true;

    view.Begin(kWindow);
    std::vector<ZT_Shell> shells;
    std::vector<ZT_RenderBuffer> buffers;
    for (size_t i = 0; i < cases.size(); ++i) {
        const float bottom = 2 + 5.5f * float(i);
        if (cases[i].renderBuffer) {
            buffers.push_back(BandBuffer(bottom));
            ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(&view.Device(), cases[i].rendition, buffers.back()));
        } else {
            shells.push_back(Band(bottom));
            view->draw(ZT_Actions::Shell3D, cases[i].rendition, shells.back());
        }
    }
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), "cut materials");

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int y = 4 + static_cast<int>(5.5 * double(i));
        for (const int x : {8, 20, 31})
            EXPECT_NE(At(picture, x, y), kWindow) << std::format("kept at {}, {}", x, y);
        for (const int x : {32, 44, 58})
            EXPECT_EQ(At(picture, x, y), kWindow) << std::format("cut at {}, {}", x, y);
    }
}

// Several planes keep only what lies on the kept side of every one: x at least 8, x below 32 and y at least 8, and,
// with five more planes y at most 40, eight in all, the most the engine takes, y at most 40 too. A 2D line drawn
// through the window after the cut surface, by the same device and with the cut rendition, runs whole: the planes
// cut 3D geometry alone. At every level, since the line takes the 2D pipeline or the engine path by level.
TEST_P(CutMaterials, SeveralPlanesCutTogetherAndLeaveTheTwoDimensionalLinesAfterThemWhole) {
    View3D& view = Open();
    const ZT_Shell square = [] {
        ZT_Shell shell(std::vector<ZT_Point>{{0, 0, 0}, {64, 0, 0}, {0, 48, 0}, {64, 48, 0}});
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        return shell;
    }();
    constexpr uint32_t kSurface = 0xFFC08040;
    constexpr uint32_t kLine = 0xFF00FF00;
    for (const Level level : kLevels) {
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        ASSERT_TRUE(view.Establish());
        for (const size_t count : {3u, 8u}) {
            SCOPED_TRACE(std::format("{}, {} planes", NameOf(level), count));
            std::vector<ZT_Plane> planes = {{.a = 1, .b = 0, .c = 0, .d = -32},
                                            {.a = 0, .b = -1, .c = 0, .d = 8},
                                            {.a = -1, .b = 0, .c = 0, .d = 8}};
            planes.resize(count, {.a = 0, .b = 1, .c = 0, .d = -40});
            ZT_Rendition cut = view.FrontCamera(kWindow, kSurface);
            cut.set_cutting_planes(ZT_Cutting_Plane_Set(planes));
            ZT_Rendition line = cut;
            line.set_color(ZT_RGB32::from_argb(kLine));
            const ZT_Point across[] = {{0.5f, 19.5f, 0}, {63.5f, 19.5f, 0}};

            view.Begin(kWindow);
            view->draw(ZT_Actions::Shell3D, cut, square);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, line, 2, across);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), std::format("{} {} planes", NameOf(level), count));

            // Pixels clear of the planes, which run through pixels' centres.
            for (const auto& [x, y] : {std::pair{9, 10}, {30, 10}, {9, 38}, {30, 38}, {20, 30}})
                EXPECT_EQ(At(picture, x, y), kSurface) << "kept at " << x << ", " << y;
            for (const auto& [x, y] : {std::pair{6, 30}, {34, 30}, {20, 6}, {50, 44}})
                EXPECT_EQ(At(picture, x, y), kWindow) << "cut at " << x << ", " << y;
            EXPECT_EQ(At(picture, 20, 44), count == 8 ? kWindow : kSurface) << "above y = 40";
            for (const int x : {0, 7, 20, 40, 63})
                EXPECT_EQ(At(picture, x, 20), kLine) << "the line at " << x;
        }
    }
}

// A clip region of columns 12 to 40 and the plane at x = 32 on one rendition: only columns 12 to 31 are drawn, and a
// band drawn after them with neither keeps its whole width. The engine path puts a whole coordinate of the region on a
// pixel's edge, and the plane runs through the centres of column 32, which a triangle's right edge does not take. In
// the host's long-term data with per-pixel transparency, the engine path's 2D primitives go to the lists on Direct3D
// 11 and are cut by the section's mask of the region, which the surfaces' programs do not read: the window's stencil
// cuts them. Drawn incrementally, the bands go into the layer, whose stencil takes the region, also in long-term data,
// and are merged over the window.
TEST_P(CutMaterials, AClipRegionAndACuttingPlaneCutTogether) {
    const struct {
        const char* what;
        bool longTerm;
        bool quibMode;
        bool incrementally = false;
    } modes[] = {
        {"plain", false, false},
        {"in Quib mode", false, true},
        {"in long-term data", true, false},
        {"in long-term data in Quib mode", true, true},
        {"incrementally", false, false, true},
        {"in long-term data incrementally", true, false, true},
        {"in long-term data in Quib mode incrementally", true, true, true},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.what);
        View3D& view = Open();
        view.Get(Options::SetOITEnabled)(true);
        if (mode.quibMode)
            view.Get(Options::SetQuibMode)(true, &view.Device());
        ASSERT_TRUE(view.Establish());
        const ZT_Light_List light({ZT_Light::distant({1, 1, 1}, {0, 0, -1})});
        ZT_Rendition both = view.FrontCamera(kWindow, 0xFFC08040);
        both.set_cutting_planes(ZT_Cutting_Plane_Set({{.a = 1, .b = 0, .c = 0, .d = -32}}));
        both.set_complex_clip(ZT_Contour_Set({{{12, -1}, {41, -1}, {41, 48}, {12, 48}}}));
        ZT_Rendition lit = both;
        lit.set_light_list(light);
        const ZT_Rendition neither = view.FrontCamera(kWindow, 0xFF4080C0);

        view.Begin(kWindow);
        if (mode.incrementally)
            view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
        if (mode.longTerm)
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        const ZT_Shell unlitBand = Band(4);
        const ZT_Shell litBand = Band(12);
        const ZT_Shell plainBand = Band(20);
        view->draw(ZT_Actions::Shell3D, both, unlitBand);
        view->draw(ZT_Actions::Shell3D, lit, litBand);
        view->draw(ZT_Actions::Shell3D, neither, plainBand);
        if (mode.longTerm)
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        if (mode.incrementally) {
            view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
            view.MergeIncrementalData(kWindow);
        }
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::format("clip region and plane, {}", mode.what));

        for (const int y : {6, 14}) {
            for (const int x : {8, 11, 32, 41, 58})
                EXPECT_EQ(At(picture, x, y), kWindow) << std::format("cut at {}, {}", x, y);
            for (const int x : {12, 20, 31})
                EXPECT_NE(At(picture, x, y), kWindow) << std::format("kept at {}, {}", x, y);
        }
        for (const int x : {4, 11, 33, 41, 59})
            EXPECT_EQ(At(picture, x, 22), 0xFF4080C0u) << std::format("uncut at {}", x);
        Close(view);
    }
}

// A second view's picture opened and closed inside the first one's: the second view's planes cut its own band only,
// and the first view draws on uncut, before and after.
TEST_P(CutMaterials, APlaneOfAPictureNestedInAnotherViewsCutsOnlyItsOwnView) {
    View3D& outer = Open();
    View3D& inner = Open();
    ASSERT_TRUE(outer.Establish());
    ASSERT_TRUE(inner.Establish());
    const ZT_Light_List light({ZT_Light::distant({1, 1, 1}, {0, 0, -1})});
    ZT_Rendition outerView = outer.FrontCamera(kWindow, 0xFF4080C0);
    outerView.set_light_list(light);
    ZT_Rendition innerView = inner.FrontCamera(kWindow, 0xFFC08040);
    innerView.set_light_list(light);
    innerView.set_cutting_planes(ZT_Cutting_Plane_Set({{.a = 1, .b = 0, .c = 0, .d = -32}}));

    const ZT_Shell before = Band(4);
    const ZT_Shell cut = Band(12);
    const ZT_Shell after = Band(20);
    outer.Begin(kWindow);
    outer->draw(ZT_Actions::Shell3D, outerView, before);
    inner.Begin(kWindow);
    inner->draw(ZT_Actions::Shell3D, innerView, cut);
    inner.EndAndShow();
    outer->draw(ZT_Actions::Shell3D, outerView, after);
    outer.EndAndShow();
    const Picture outerPicture = outer.Read();
    const Picture innerPicture = inner.Read();
    KeepPicture(outerPicture.Enlarged(4), "outer");
    KeepPicture(innerPicture.Enlarged(4), "inner");

    const uint32_t lit = At(outerPicture, 8, 6);
    EXPECT_NE(lit, kWindow);
    for (const int x : {8, 31, 34, 58}) {
        EXPECT_EQ(At(outerPicture, x, 6), lit) << "before, at " << x;
        EXPECT_EQ(At(outerPicture, x, 22), lit) << "after, at " << x;
        EXPECT_EQ(At(outerPicture, x, 14), kWindow) << "the inner band is not the outer view's, at " << x;
        EXPECT_EQ(At(innerPicture, x, 6), kWindow) << "the outer bands are not the inner view's, at " << x;
    }
    EXPECT_NE(At(innerPicture, 8, 14), kWindow);
    EXPECT_NE(At(innerPicture, 31, 14), kWindow);
    EXPECT_EQ(At(innerPicture, 34, 14), kWindow);
    EXPECT_EQ(At(innerPicture, 58, 14), kWindow);
}

// A 2D view's picture around a 3D view's picture whose rendition carries the plane: the 2D view's lines, before and
// after the 3D picture, run across the whole window.
TEST_P(CutMaterials, APlaneOfAPictureNestedInATwoDimensionalViewsLeavesThatViewUncut) {
    View3D& view3D = Open();
    const std::string api = GetParam().api.name;
    Host::View view2D(Module(), {.level = Level::Advanced, .virtualDevice = std::wstring(api.begin(), api.end())});
    ZT_Rendition cut = view3D.FrontCamera(kWindow, 0xFFC08040);
    cut.set_cutting_planes(ZT_Cutting_Plane_Set({{.a = 1, .b = 0, .c = 0, .d = -32}}));
    const ZT_Shell band = Band(12);

    constexpr uint32_t kLine = 0xFF20C040;
    const ZT_Rendition pen = view2D.Pen(kLine);
    const auto drawLine = [&](float y) {
        const ZT_Point line[] = {{0, y, 0}, {63, y, 0}};
        view2D.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
    };
    view2D.BeginPicture(kWindow);
    drawLine(10);
    view3D.Begin(kWindow);
    view3D->draw(ZT_Actions::Shell3D, cut, band);
    view3D.EndAndShow();
    drawLine(30);
    const Picture picture = view2D.ReadPicture();
    view2D.EndPicture();
    const Picture picture3D = view3D.Read();
    KeepPicture(picture.Enlarged(4), "2D around");
    KeepPicture(picture3D.Enlarged(4), "3D inside");

    // Each line is of one colour all along, that of its coverage of its row.
    for (const int y : {10, 30}) {
        const uint32_t drawn = picture.AtDevice(8, y);
        EXPECT_LE(ChannelDistance(drawn, kLine), 0x20) << "row " << y;
        for (const int x : {2, 31, 40, 60})
            EXPECT_EQ(picture.AtDevice(x, y), drawn) << "row " << y << ", at " << x;
    }
    EXPECT_NE(At(picture3D, 20, 14), kWindow);
    EXPECT_EQ(At(picture3D, 40, 14), kWindow);
}

// Planes taken on and off between pictures and between shells of one picture: each shell is cut by its own
// rendition's planes alone, whether the set comes back, is replaced by one of six planes, or leaves.
TEST_P(CutMaterials, PlanesTakenOnAndOffBetweenPicturesAndShellsCutOnlyTheShellsThatCarryThem) {
    View3D& view = Open();
    const auto rectangle = [](float bottom, float top) {
        ZT_Shell shell(std::vector<ZT_Point>{{0, bottom, 0}, {64, bottom, 0}, {0, top, 0}, {64, top, 0}});
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        return shell;
    };
    const ZT_Shell lower = rectangle(0, 24);
    const ZT_Shell upper = rectangle(24, 48);
    constexpr uint32_t kSurface = 0xFFC08040;
    // x below 32.
    const ZT_Cutting_Plane_Set half({{.a = 1, .b = 0, .c = 0, .d = -32}});
    // x from 12 to 32 and y from 8 to 36.
    const ZT_Cutting_Plane_Set six({{.a = 1, .b = 0, .c = 0, .d = -32},
                                    {.a = -1, .b = 0, .c = 0, .d = 12},
                                    {.a = 0, .b = -1, .c = 0, .d = 8},
                                    {.a = 0, .b = 1, .c = 0, .d = -36},
                                    {.a = 0, .b = 1, .c = 0, .d = -40},
                                    {.a = -1, .b = 0, .c = 0, .d = 4}});
    enum class Cut { None, Half, Six };
    const auto kept = [](Cut cut, int x, int y) {
        switch (cut) {
            case Cut::None: return true;
            case Cut::Half: return x < 32;
            case Cut::Six: return x >= 12 && x < 32 && y >= 8 && y <= 36;
        }
        return false;
    };
    const struct {
        Cut lower, upper;
    } pictures[] = {{Cut::Half, Cut::Half}, {Cut::None, Cut::None}, {Cut::Half, Cut::Half}, {Cut::Six, Cut::Six},
                    {Cut::Half, Cut::None}, {Cut::None, Cut::Half}, {Cut::Half, Cut::Six},  {Cut::None, Cut::None}};
    for (const Level level : kLevels) {
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        ASSERT_TRUE(view.Establish());
        for (size_t i = 0; i < std::size(pictures); ++i) {
            SCOPED_TRACE(std::format("{}, picture {}", NameOf(level), i));
            view.Begin(kWindow);
            for (const auto& [shell, cut] : {std::pair{&lower, pictures[i].lower}, {&upper, pictures[i].upper}}) {
                ZT_Rendition rendition = view.FrontCamera(kWindow, kSurface);
                if (cut == Cut::Half)
                    rendition.set_cutting_planes(half);
                else if (cut == Cut::Six)
                    rendition.set_cutting_planes(six);
                view->draw(ZT_Actions::Shell3D, rendition, *shell);
            }
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), std::format("{} on and off {}", NameOf(level), i));
            for (const int y : {5, 20, 30, 38, 44}) {
                const Cut cut = y < 24 ? pictures[i].lower : pictures[i].upper;
                for (const int x : {2, 10, 20, 30, 34, 50, 62})
                    EXPECT_EQ(At(picture, x, y), kept(cut, x, y) ? kSurface : kWindow) << "at " << x << ", " << y;
            }
        }
    }
}

/// A pen of `view`'s front camera in `color`, clipped to the pixel columns `x0` to `x1`.
ZT_Rendition ColumnsPen(View3D& view, uint32_t color, int x0, int x1) {
    ZT_Rendition pen = view.FrontCamera(kWindow, color);
    const float left = float(x0) - 0.5f;
    const float right = float(x1) + 0.5f;
    pen.set_complex_clip(ZT_Contour_Set({{{left, -1}, {right, -1}, {right, 48}, {left, 48}}}));
    return pen;
}

/// Row `y` of `picture`: '#' where it shows `color`, '.' where the window, '?' elsewhere.
std::string RowOf(const Picture& picture, int y, uint32_t color) {
    std::string row;
    for (int x = 0; x < 64; ++x)
        row += At(picture, x, y) == color ? '#' : At(picture, x, y) == kWindow ? '.' : '?';
    return row;
}

// Two views, each a window of its own, drawn by turns picture after picture, each cutting a surface over the whole
// window by a region of its own, then by one region that both pens share: each picture shows its own view's region,
// never the one that the other view drew last. (The camera's viewport leaves the window's last column.)
TEST_P(CutMaterials, RegionsOfTwoViewsDrawnByTurnsCutEachViewByItsOwn) {
    View3D& first = Open();
    View3D& second = Open();
    ZT_Shell cover(std::vector<ZT_Point>{{-2, -2, 0}, {66, -2, 0}, {-2, 50, 0}, {66, 50, 0}});
    cover.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    const ZT_Rendition left = ColumnsPen(first, kRed, 0, 20);
    ZT_Rendition shared = ColumnsPen(second, kRed, 0, 20);
    shared.set_complex_clip(left.complex_clip());
    const struct {
        View3D& view;
        ZT_Rendition pen;
        int x0;
        int x1;
    } turns[] = {{first, left, 0, 20}, {second, ColumnsPen(second, kRed, 41, 63), 41, 62},
                 {first, left, 0, 20}, {second, ColumnsPen(second, kRed, 41, 63), 41, 62},
                 {first, left, 0, 20}, {second, shared, 0, 20},
                 {first, left, 0, 20}};
    for (size_t i = 0; i < std::size(turns); ++i) {
        SCOPED_TRACE(i);
        View3D& view = turns[i].view;
        view.Begin(kWindow);
        view->draw(ZT_Actions::Shell3D, turns[i].pen, cover);
        view.EndAndShow();
        std::string expected(64, '.');
        expected.replace(size_t(turns[i].x0), size_t(turns[i].x1 - turns[i].x0 + 1),
                         size_t(turns[i].x1 - turns[i].x0 + 1), '#');
        EXPECT_EQ(RowOf(view.Read(), 10, kRed), expected);
    }
}

// A strip's edges, of weight 4, under a region over the columns 0 to 30: in window pixels beside the faces, and
// through the host's outlines, which a cutting plane that cuts nothing away asks for. Either way the bands that reach 2
// pixels beyond the strip's edges x = 10 and y = 10 hold column 9 and row 9, whose centres lie well inside them, up to
// column 30, and nothing lies beyond.
TEST_P(CutMaterials, AStripsEdgesAreClippedByTheirPensRegionInEitherWay) {
    View3D& view = Open();
    const ZT_Tristrip strip(std::vector<ZT_Point>{{10, 10, 0}, {50, 10, 0}, {10, 40, 0}, {50, 40, 0}});
    for (const bool outlines : {false, true}) {
        SCOPED_TRACE(outlines ? "outlines" : "screen edges");
        ZT_Rendition pen = ColumnsPen(view, kBlue, 0, 30);
        pen.set_face_flags(ZT_Face_Flag::Edges);
        pen.set_line_weight(4);
        if (outlines)
            pen.set_cutting_planes(ZT_Cutting_Plane_Set({{.a = 0, .b = 1, .c = 0, .d = -100}}));
        view.Begin(kWindow);
        view->draw(ZT_Actions::Tristrip3D, pen, strip);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::format("edges in a region, {}", outlines ? "outlines" : "screen"));
        int beyond = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 31; x < 64; ++x)
                beyond += At(picture, x, y) != kWindow;
        }
        EXPECT_EQ(beyond, 0);
        for (const auto& [x, y] : {std::pair{9, 25}, {9, 40}, {20, 9}, {30, 9}})
            EXPECT_EQ(At(picture, x, y), kBlue) << std::format("at {}, {}", x, y);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
