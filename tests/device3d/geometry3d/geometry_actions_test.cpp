// Shells, triangle strips and line strips of the 3D device, drawn from the GPU copies kept on the host's geometry,
// through an orthographic camera of one unit a pixel.
#include <gmock/gmock.h>
#include <qrn/diagnostics.h>
#include <zarvo/camera.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>
#include <zarvo/standard_draw.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <format>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "device3d/cached_geometry.h"
#include "device3d/geometry3d/geometry_fixture.h"
#include "device3d/global.h"
#include "device3d/host_textures.h"
#include "support/four_texels.h"

namespace Brivant::Graphics::Testing {
namespace {

using GeometryActions = GeometryTest;

/// A square of four corners at (x, y) of side `size`, its points in strip order.
std::vector<ZT_Point> SquareAt(float x, float y, float size) {
    return {{x, y, 0}, {x + size, y, 0}, {x, y + size, 0}, {x + size, y + size, 0}};
}

/// A strip of `count` points zig-zagging along x from 10 to 190, rows 30 to 60.
ZT_Tristrip LongStrip(int count) {
    std::vector<ZT_Point> points;
    for (int i = 0; i < count; ++i)
        points.push_back(
            {10 + 180.0f * static_cast<float>(i / 2) / static_cast<float>(count / 2), i % 2 ? 60.0f : 30.0f, 0});
    return ZT_Tristrip(points);
}

TEST_P(GeometryActions, DrawAnUnlitShellInTheRenditionsColourAndKeepItsCopy) {
    Begin();
    ZT_Shell shell = SquareRun();
    // Normals without lights light nothing: the shell is drawn once, flat.
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    const ZT_Rendition view = CameraView(0xFF643219);
    const auto log = Logged([&] { Driver().draw(ZT_Actions::Shell3D, view, shell); });
    const Picture picture = EndAndRead();
    KeepPicture(picture, "unlit shell");

    EXPECT_EQ(CountOf(log, Diagnostics::LogKind::Draw), 1);
    EXPECT_EQ(At(picture, 30, 30), 0xFF643219u);
    EXPECT_EQ(At(picture, 21, 38), 0xFF643219u);
    EXPECT_EQ(At(picture, 10, 10), kWhite);
    EXPECT_EQ(At(picture, 45, 30), kWhite);
    const VX_CachedData* copy = CopyOn(*shell);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsDedicated());
    EXPECT_EQ(copy->UseCount(), 1u);
    EXPECT_TRUE(VX_Driver::Global().caches.cachedGeometry.contains(const_cast<VX_CachedData*>(copy)));
    ASSERT_TRUE(ProgramMisses().empty()) << ProgramMisses().front();
}

TEST_P(GeometryActions, DrawAShellInItsVertexColoursUnlitAndLitWithOrWithoutAListOfThemByCorner) {
    // Colours given one a point need no list by corner: each corner takes the colour of the point it names. Lit by a
    // distant white light from the viewer, a surface that faces it, has no specular colour and no ambient light
    // reflects its diffuse colour unchanged, so lit and unlit alike show the vertices' colour.
    constexpr uint32_t kColour = 0xFF3366CC;
    for (const bool listed : {false, true}) {
        for (const bool lit : {false, true}) {
            const std::string what = std::format("{} {}", listed ? "listed" : "unlisted", lit ? "lit" : "unlit");
            Begin();
            ZT_Shell shell = SquareRun();
            shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
            shell.Detach().set_vertex_colors(std::vector<ZT_RGB32>(4, ZT_RGB32::from_argb(kColour)));
            if (listed)
                shell.Detach().set_corner_list(ZT_Corner_List::Color, std::vector<int32_t>{3, 2, 1, 0});
            ZT_Rendition view = CameraView(0xFF643219);
            if (lit)
                view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
            Driver().draw(ZT_Actions::Shell3D, view, shell);
            const Picture picture = EndAndRead();
            KeepPicture(picture, "vertex-coloured shell " + what);
            EXPECT_EQ(At(picture, 30, 30), kColour) << what;
            EXPECT_EQ(At(picture, 21, 38), kColour) << what;
            EXPECT_EQ(At(picture, 10, 10), kWhite) << what;
        }
    }
    ASSERT_TRUE(ProgramMisses().empty()) << ProgramMisses().front();
}

TEST_P(GeometryActions, GiveAStripTooLargeForAnEmptyBatchBuffersOfItsOwnAndDrawThemWithoutUploads) {
    // A triangle batch holds 16,384 vertices and 32,768 indices: 10,922 triangles fit, 10,923 do not. Lit, both
    // sides are packed, which halves what fits.
    struct Case {
        int points;
        bool lit;
        bool dedicated;
    };
    for (const Case c :
         {Case{10924, false, false}, Case{10925, false, true}, Case{5463, true, false}, Case{5464, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.points << (c.lit ? " lit" : ""));
        Begin();
        ZT_Tristrip strip = LongStrip(c.points);
        ZT_Rendition view = CameraView(0xFF0000FF);
        if (c.lit) {
            strip.Detach().set_vertex_normals(std::vector<ZT_Vector>(static_cast<size_t>(c.points), {0, 0, 1}));
            view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        }
        const auto first = Logged([&] { Driver().draw(ZT_Actions::Tristrip3D, view, strip); });
        const VX_CachedData* copy = CopyOn(*strip);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->IsDedicated(), c.dedicated);
        EXPECT_EQ(CountOf(first, Diagnostics::LogKind::Draw), 1);
        const auto second = Logged([&] { Driver().draw(ZT_Actions::Tristrip3D, view, strip); });
        EXPECT_EQ(CountOf(second, Diagnostics::LogKind::Draw), 1);
        EXPECT_EQ(CountOf(second, Diagnostics::LogKind::Map), c.dedicated ? 0 : 2);
        EXPECT_EQ(CopyOn(*strip), copy);
        const Picture picture = EndAndRead();
        if (!c.lit) {
            EXPECT_EQ(At(picture, 100, 45), 0xFF0000FFu);
        }
        EXPECT_EQ(At(picture, 100, 20), kWhite);
    }
}

/// `count` points: a square at 20..40 from the first four and one at 40..60 from the last four. Those between repeat
/// the corner that both share, so the triangles between have no area.
std::vector<ZT_Point> TwoSquaresApart(int count) {
    std::vector<ZT_Point> points = SquareAt(20, 20, 20);
    points.resize(static_cast<size_t>(count - 4), ZT_Point{40, 40, 0});
    for (const ZT_Point& corner : SquareAt(40, 40, 20))
        points.push_back(corner);
    return points;
}

// A copy with buffers of its own names its last vertex by index 65,535 when it has 65,536 vertices; Direct3D 11 under
// Wine takes that 16-bit index for a strip cut and drops the triangle, so such a copy takes 32-bit indices. The last
// square's two triangles name the last vertices: both must show, once packed and again from the copy's buffers.
TEST_P(GeometryActions, DrawTheLastTriangleOfACopyWhoseOwnBuffersHoldAsManyVerticesAsSixteenBitIndicesCount) {
    constexpr uint32_t kColour = 0xFFFF0000;
    struct Case {
        int points;
        bool shell;
        bool lit;  ///< Both sides: a vertex twice for every point.
    };
    for (const Case c : {Case{65535, false, false}, Case{65536, false, false}, Case{65536, true, false},
                         Case{32768, false, true}, Case{65537, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.points << (c.shell ? " shell" : " strip") << (c.lit ? " lit" : ""));
        const std::vector<ZT_Point> points = TwoSquaresApart(c.points);
        std::optional<ZT_Shell> shell;
        std::optional<ZT_Tristrip> strip;
        ZT_Rendition view = CameraView(kColour);
        if (c.shell) {
            // One run of every point, cut as a strip of its corners.
            std::vector<int32_t> corners(points.size());
            std::iota(corners.begin(), corners.end(), 0);
            shell.emplace(points);
            shell->Detach().set_polygons(std::vector<int32_t>{c.points}, corners);
        } else {
            strip.emplace(points);
        }
        if (c.lit) {
            strip->Detach().set_vertex_normals(std::vector<ZT_Vector>(points.size(), {0, 0, 1}));
            view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        }
        for (const char* draw : {"packed", "from its buffers"}) {
            SCOPED_TRACE(draw);
            Begin();
            if (c.shell)
                Driver().draw(ZT_Actions::Shell3D, view, *shell);
            else
                Driver().draw(ZT_Actions::Tristrip3D, view, *strip);
            const Picture picture = EndAndRead();
            const VX_CachedData* copy = c.shell ? CopyOn(**shell) : CopyOn(**strip);
            ASSERT_NE(copy, nullptr);
            EXPECT_TRUE(copy->IsDedicated());
            EXPECT_EQ(At(picture, 30, 30), kColour);
            EXPECT_EQ(At(picture, 45, 45), kColour);
            EXPECT_EQ(At(picture, 55, 55), kColour);
            EXPECT_EQ(At(picture, 50, 30), kWhite);
            EXPECT_EQ(At(picture, 30, 50), kWhite);
        }
    }
}

TEST_P(GeometryActions, CountShellsStripsAndDedicatedDrawsOnlyInPicturesThatAreShown) {
    const ZT_Rendition view = CameraView(0xFF0000FF);
    const ZT_Shell shell = SquareRun();
    // Too large for an empty batch: dedicated from its first draw.
    const ZT_Tristrip strip = LongStrip(10925);
    const auto drawAll = [&] {
        Driver().draw(ZT_Actions::Shell3D, view, shell);
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
    };
    const DriverStats::FrameCounts& counts = Driver().Stats().counts;

    Begin();
    drawAll();
    EndAndRead();
    EXPECT_EQ(counts.shells.count, 1);
    EXPECT_EQ(counts.shells.points, 4);
    EXPECT_EQ(counts.triangleStrips.count, 2);
    EXPECT_EQ(counts.triangleStrips.points, 2 * 10925);
    EXPECT_EQ(counts.cachedDraws, 2);
    // The shell's shared batch, drawn as the picture ends.
    EXPECT_EQ(counts.sharedDraws, 1);

    // A picture that never clears its window is not shown, and adds nothing to the figures of the last one.
    ZT_Device_Data& device = Driver();
    device.begin_picture_all();
    drawAll();
    device.end_picture_all();
    EXPECT_EQ(counts.shells.count, 1);
    EXPECT_EQ(counts.triangleStrips.count, 2);
    EXPECT_EQ(counts.cachedDraws, 2);
    EXPECT_EQ(counts.sharedDraws, 1);
}

TEST_P(GeometryActions, DedicateAnOftenDrawnLargeCopyOnItsFourthDrawAndReleaseItWithTheDriver) {
    Begin();
    const ZT_Tristrip strip = LongStrip(602);
    const ZT_Rendition view = CameraView(0xFF00FF00);
    for (int draw = 1; draw <= 4; ++draw) {
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        EXPECT_EQ(CopyOn(*strip)->IsDedicated(), draw == 4) << draw;
    }
    VX_CachedData* copy = CopyOn(*strip);
    EXPECT_EQ(copy->Owner(), &Driver());
    EXPECT_TRUE(Driver().OwnedCopies().contains(copy));
    EXPECT_EQ(At(EndAndRead(), 100, 45), 0xFF00FF00u);

    // Its buffers were made for this driver's batches, and go with it; the copy stays on the strip.
    DestroyDriver();
    EXPECT_EQ(CopyOn(*strip), copy);
    EXPECT_FALSE(copy->IsDedicated());
    EXPECT_EQ(copy->Owner(), nullptr);
}

/// A shell over x `x` to `x` + 20 and y 20 to 40, of 18 x 18 cells of two triangles each: 648 in all, more than a
/// shared copy keeps.
ZT_Shell FineSquareAt(float x) {
    constexpr int kCells = 18;
    std::vector<ZT_Point> points;
    for (int row = 0; row <= kCells; ++row)
        for (int column = 0; column <= kCells; ++column)
            points.push_back({x + 20.0f * float(column) / kCells, 20 + 20.0f * float(row) / kCells, 0});
    std::vector<int32_t> sizes;
    std::vector<int32_t> corners;
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column) {
            const int corner = row * (kCells + 1) + column;
            corners.insert(corners.end(), {corner, corner + 1, corner + kCells + 1, corner + 1, corner + kCells + 2,
                                           corner + kCells + 1});
            sizes.insert(sizes.end(), {3, 3});
        }
    ZT_Shell shell(points);
    shell.Detach().set_polygons(sizes, corners);
    return shell;
}

// Without the depth test the host's order decides what covers what. A copy drawn from its own buffers comes after what
// the shared batch holds from before it: a red square drawn just before the fourth draw of a fine green one, which
// that draw dedicates, lies under it where they overlap, as it does under the third.
TEST_P(GeometryActions, DrawADedicatedCopyAfterWhatTheSharedBatchHoldsFromBeforeIt) {
    const ZT_Shell fine = FineSquareAt(30);
    ZT_Shell square = SquareRun();
    const ZT_Rendition green = CameraView(0xFF00FF00);
    ZT_Rendition red = green;
    red.set_color(ZT_RGB32::from_argb(0xFFFF0000));
    for (int draw = 1; draw <= 5; ++draw) {
        SCOPED_TRACE(std::format("draw {}", draw));
        Begin();
        Driver().draw(ZT_Actions::Shell3D, red, square);
        Driver().draw(ZT_Actions::Shell3D, green, fine);
        EXPECT_EQ(CopyOn(*fine)->IsDedicated(), draw >= 4);
        const Picture picture = EndAndRead();
        KeepPicture(picture, std::format("red then green, draw {}", draw));
        EXPECT_EQ(At(picture, 25, 30), 0xFFFF0000u);
        EXPECT_EQ(At(picture, 35, 30), 0xFF00FF00u) << std::hex << At(picture, 35, 30);
        EXPECT_EQ(At(picture, 45, 30), 0xFF00FF00u);
    }
}

TEST_P(GeometryActions, RebuildACopyWhoseGeometryOrColourChanged) {
    Begin();
    ZT_Shell shell = SquareRun();
    ZT_Rendition view = CameraView(0xFFFF0000);
    Driver().draw(ZT_Actions::Shell3D, view, shell);
    const VX_CachedData* first = CopyOn(*shell);
    Driver().draw(ZT_Actions::Shell3D, view, shell);
    EXPECT_EQ(CopyOn(*shell), first);
    EXPECT_EQ(first->UseCount(), 2u);

    // The constant colour is part of the copy's key.
    view.set_color(ZT_RGB32::from_argb(0xFF0000FF));
    Driver().draw(ZT_Actions::Shell3D, view, shell);
    EXPECT_EQ(CopyOn(*shell)->UseCount(), 1u);
    shell.Detach().set_points(std::vector<ZT_Point>{{20, 20, 0}, {40, 20, 0}, {20, 40, 0}, {45, 45, 0}});
    Driver().draw(ZT_Actions::Shell3D, view, shell);
    EXPECT_EQ(CopyOn(*shell)->UseCount(), 1u);
    const Picture picture = EndAndRead();
    EXPECT_EQ(At(picture, 43, 43), 0xFF0000FFu);
}

// A copy in buffers of its own holds its colours with the alpha that the material's opacity gave them: a material
// turned translucent makes it anew, in the pen's colour and in the strip's own alike, and so does one turned opaque.
TEST_P(GeometryActions, RebuildADedicatedCopyWhoseMaterialsOpacityChanged) {
    ZT_Surface_Values glass;
    glass.opacity = 0.5f;
    for (const bool vertexColors : {false, true}) {
        SCOPED_TRACE(vertexColors ? "vertex colours" : "the pen's colour");
        ZT_Tristrip strip = LongStrip(602);
        if (vertexColors)
            strip.Detach().set_vertex_colors(std::vector<ZT_RGB32>(602, ZT_RGB32::from_argb(0xFF00FF00)));
        ZT_Rendition view = CameraView(0xFF00FF00);
        Begin();
        for (int draw = 1; draw <= 4; ++draw)
            Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        ASSERT_TRUE(CopyOn(*strip)->IsDedicated());
        EXPECT_EQ(At(EndAndRead(), 100, 45), 0xFF00FF00u);

        // Half of 255 over white: green stays whole, red and blue take half the window's.
        view.set_surface(ZT_Surface(glass));
        Begin();
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        EXPECT_EQ(CopyOn(*strip)->UseCount(), 1u);
        const uint32_t half = At(EndAndRead(), 100, 45);
        EXPECT_EQ((half >> 8) & 0xFF, 0xFFu) << std::hex << half;
        EXPECT_NEAR(double((half >> 16) & 0xFF), 127.5, 1) << std::hex << half;
        EXPECT_NEAR(double(half & 0xFF), 127.5, 1) << std::hex << half;

        view.set_surface(ZT_Surface());
        Begin();
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        EXPECT_EQ(CopyOn(*strip)->UseCount(), 1u);
        EXPECT_EQ(At(EndAndRead(), 100, 45), 0xFF00FF00u);
    }
}

// A shell whose colours are too few for its corners is drawn in the pen's colour, and a copy in buffers of its own
// holds that colour: drawn with another pen, it is made anew in that pen's colour, as a copy of the pen's colour is.
TEST_P(GeometryActions, RebuildADedicatedCopyOfTooFewColoursWhosePenChanged) {
    for (const bool atFaces : {false, true}) {
        SCOPED_TRACE(atFaces ? "a colour a face" : "a colour a point");
        // 648 faces and 361 points: one colour too few.
        ZT_Shell shell = FineSquareAt(30);
        if (atFaces)
            shell.Detach().set_segment_colors(std::vector<ZT_RGB32>(647, ZT_RGB32::from_argb(0xFFFF0000)));
        else
            shell.Detach().set_vertex_colors(std::vector<ZT_RGB32>(360, ZT_RGB32::from_argb(0xFFFF0000)));
        Begin();
        for (int draw = 1; draw <= 4; ++draw)
            Driver().draw(ZT_Actions::Shell3D, CameraView(0xFF808080), shell);
        ASSERT_TRUE(CopyOn(*shell)->IsDedicated());
        EXPECT_EQ(At(EndAndRead(), 40, 30), 0xFF808080u);

        Begin();
        Driver().draw(ZT_Actions::Shell3D, CameraView(0xFF00FF00), shell);
        EXPECT_EQ(CopyOn(*shell)->UseCount(), 1u);
        EXPECT_EQ(At(EndAndRead(), 40, 30), 0xFF00FF00u);
    }
}

TEST_P(GeometryActions, DrawEveryLightPassOfALitShellAddingEachAfterTheFirst) {
    Begin();
    ZT_Shell shell = SquareRun();
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
    ZT_Rendition lit = CameraView(0xFFFFFFFF);
    std::vector<ZT_Light> lights(10, ZT_Light::distant({1, 1, 1}, {0, 0, -1}));
    lit.set_light_list(ZT_Light_List(lights));
    // "Draw Begin" sees the blending that each draw is posted with.
    static std::vector<std::tuple<bool, Devices::EBlend, Devices::EBlend>> blending;
    blending.clear();
    std::optional<VX_DrawHooks>& hooks = VX_Driver::Global().device.drawHooks;
    ASSERT_TRUE(hooks);
    hooks->drawBegin = reinterpret_cast<void*>(+[](const ZT_Option_Table*) {
        const RenderStateBlock& posted = VX_Driver::Global().device.renderState;
        blending.emplace_back(posted.blend, posted.sourceBlend, posted.destinationBlend);
    });
    const auto log = Logged([&] { Driver().draw(ZT_Actions::Shell3D, lit, shell); });
    hooks->drawBegin = nullptr;
    EXPECT_EQ(CountOf(log, Diagnostics::LogKind::Draw), 2);
    EXPECT_EQ(Driver().LightPasses().Passes().size(), 2u);
    // The second pass adds its light to what the first drew.
    EXPECT_THAT(blending, testing::ElementsAre(
                              std::tuple(false, Devices::EBlend::SourceAlpha, Devices::EBlend::InverseSourceAlpha),
                              std::tuple(true, Devices::EBlend::SourceAlpha, Devices::EBlend::One)));
    const RenderStateBlock& state = VX_Driver::Global().device.renderState;
    EXPECT_EQ(state.sourceBlend, Devices::EBlend::SourceAlpha);
    EXPECT_EQ(state.destinationBlend, Devices::EBlend::InverseSourceAlpha);

    // A shell without lights after it is drawn once, whatever passes the lit one left.
    ZT_Shell unlitShell = SquareRun();
    unlitShell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    const ZT_Rendition unlit = CameraView(0xFF643219);
    const auto unlitLog = Logged([&] { Driver().draw(ZT_Actions::Shell3D, unlit, unlitShell); });
    EXPECT_EQ(CountOf(unlitLog, Diagnostics::LogKind::Draw), 1);
    EXPECT_EQ(At(EndAndRead(), 30, 30), 0xFF643219u);
}

TEST_P(GeometryActions, DrawALargeLitStripIntoAShadowMapOnceAndKeepNoBuffersOfItsOwn) {
    // Nine lights are two passes anywhere else; a depth map takes one, and a strip too large for an empty batch,
    // which would get buffers of its own, draws from them once and gives them back.
    const ZT_Light light = ZT_Light::distant({1, 1, 1}, {0, 0, -1});
    ZT_Shadow_Map map(ZT_Shared_Image(64, 64, ZT_Raster_Format::RGB32), light,
                      ZT_Camera({.position = {100, 50, 20},
                                 .target = {100, 50, 0},
                                 .field_width = 200,
                                 .field_height = 200,
                                 .projection = 1},
                                ZT_Precision::Single));
    Driver().set_option("Render Shadow Map Target", &map);
    ASSERT_EQ(static_cast<ZT_Device_Data&>(Driver()).establish_all(), kEstablished);
    Driver().begin_picture_all();
    ZT_Rendition view(Driver());
    view.set_window_rectangle({0, 63, 0, 63});
    view.set_view_rectangle({0, 63, 0, 63});
    view.set_window_sub_rectangle({0, 63, 0, 63});
    view.set_window_color(ZT_RGB32::from_argb(kWhite));
    view.set_camera(map->camera);
    view.set_light_list(ZT_Light_List(std::vector<ZT_Light>(9, light)));
    Driver().draw(ZT_Actions::Window, view);
    Driver().draw(ZT_Actions::Background, view);
    ZT_Tristrip strip = LongStrip(20'000);
    strip.Detach().set_vertex_normals(std::vector<ZT_Vector>(20'000, {0, 0, 1}));
    static int drawBegins = 0;
    drawBegins = 0;
    std::optional<VX_DrawHooks>& hooks = VX_Driver::Global().device.drawHooks;
    ASSERT_TRUE(hooks);
    hooks->drawBegin = reinterpret_cast<void*>(+[](const ZT_Option_Table*) { ++drawBegins; });
    const auto log = Logged([&] { Driver().draw(ZT_Actions::Tristrip3D, view, strip); });
    // Edges are seen, not cast: a strip drawn with edges alone puts nothing into the map.
    ZT_Rendition edgeView = view;
    edgeView.set_face_flags(ZT_Face_Flag::Edges);
    edgeView.set_line_weight(4);
    const ZT_Tristrip edged(SquareAt(20, 20, 20));
    const auto edgeLog = Logged([&] { Driver().draw(ZT_Actions::Tristrip3D, edgeView, edged); });
    hooks->drawBegin = nullptr;
    Driver().end_picture_all();
    Driver().set_option("Render Shadow Map Target", nullptr);
    ASSERT_EQ(static_cast<ZT_Device_Data&>(Driver()).establish_all(), kEstablished);
    EXPECT_EQ(drawBegins, 1);
    EXPECT_EQ(CountOf(log, Diagnostics::LogKind::Draw), 1);
    ASSERT_NE(CopyOn(*strip), nullptr);
    EXPECT_FALSE(CopyOn(*strip)->IsDedicated());
    EXPECT_EQ(CountOf(edgeLog, Diagnostics::LogKind::Draw), 0);
}

/// A lit grid of 20 x 15 squares, 600 triangles, over (x, y) to (x + size, y + size), facing the camera.
ZT_Shell LitGrid(float x, float y, float size) {
    constexpr int kColumns = 20, kRows = 15;
    std::vector<ZT_Point> points;
    for (int row = 0; row <= kRows; ++row) {
        for (int column = 0; column <= kColumns; ++column)
            points.push_back({x + size * column / kColumns, y + size * row / kRows, 0});
    }
    std::vector<int32_t> counts;
    std::vector<int32_t> corners;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int32_t at = row * (kColumns + 1) + column;
            counts.push_back(4);
            corners.insert(corners.end(), {at, at + 1, at + kColumns + 1, at + kColumns + 2});
        }
    }
    ZT_Shell shell(points);
    shell.Detach().set_polygons(counts, corners);
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(points.size(), {0, 0, 1}));
    return shell;
}

// Ten lights of 0.05 along the view make two passes that add up to half of each surface's diffuse colour, 0.5 x 255
// = 127.5; three make one pass of 0.15 x 255 = 38.25. A copy drawn from buffers of its own takes each draw's material
// values and every pass, as a shared one does.
TEST_P(GeometryActions, DrawADedicatedCopyInEveryLightPassWithEachDrawsOwnMaterial) {
    const ZT_Shell shell = LitGrid(10, 20, 30);
    const auto lights = [](int count) {
        return ZT_Light_List(std::vector<ZT_Light>(count, ZT_Light::distant({0.05f, 0.05f, 0.05f}, {0, 0, -1})));
    };
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        const int count = frame == 6 ? 3 : 10;
        const double expected = frame == 6 ? 38.25 : 127.5;
        Begin();
        ZT_Rendition red = CameraView(0xFF808080);
        red.set_light_list(lights(count));
        red.set_surface(ZT_Surface({.diffuse = {1, 0, 0, 1}}));
        Driver().draw(ZT_Actions::Shell3D, red, shell);
        ZT_Rendition blue = red;
        blue.set_surface(ZT_Surface({.diffuse = {0, 0, 1, 1}}));
        blue.set_modelling_matrix(
            ZT_Matrix(ZT_Matrix_Elements<double>{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {50, 0, 0, 1}}},
                      ZT_Precision::Single));
        Driver().draw(ZT_Actions::Shell3D, blue, shell);
        // Dedicated from the fourth draw, the second of the second picture.
        EXPECT_EQ(CopyOn(*shell)->IsDedicated(), frame >= 2);
        const Picture picture = EndAndRead();
        const uint32_t left = At(picture, 25, 35);
        const uint32_t right = At(picture, 75, 35);
        EXPECT_NEAR(left >> 16 & 0xFF, expected, 1);
        EXPECT_EQ(left & 0xFFFF, 0u);
        EXPECT_EQ(right & 0xFFFF00, 0u);
        EXPECT_NEAR(right & 0xFF, expected, 1);
    }
}

TEST_P(GeometryActions, PackALitShellRightAfterTheLightPassesOfAnotherIntoBuffersThatNoQueuedDrawReads) {
    std::vector<std::string> hazards;
    Diagnostics::SetListener([&](const Diagnostics::Event& event) {
        if (event.kind == Diagnostics::EventKind::Hazard)
            hazards.push_back(event.detail);
    });
    Begin();
    // Ten lights are two passes; under a tenth of white each, a dark grey surface stays below full white.
    ZT_Rendition lit = CameraView(0xFF202020);
    lit.set_light_list(ZT_Light_List(std::vector<ZT_Light>(10, ZT_Light::distant({0.1, 0.1, 0.1}, {0, 0, -1}))));
    std::vector<ZT_Shell> shells;
    for (const float x : {20.0f, 60.0f}) {
        ZT_Shell& shell = shells.emplace_back(SquareAt(x, 20, 20));
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
        shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
        Driver().draw(ZT_Actions::Shell3D, lit, shell);
    }
    const Picture picture = EndAndRead();
    Diagnostics::SetListener({});
    KeepPicture(picture, "two lit shells");
    EXPECT_THAT(hazards, testing::IsEmpty());
    EXPECT_NE(At(picture, 30, 30), kWhite);
    EXPECT_EQ(At(picture, 70, 30), At(picture, 30, 30));
    EXPECT_EQ(At(picture, 50, 30), kWhite);
}

TEST_P(GeometryActions, CullTheLitFacesThatTurnAwayFromTheCamera) {
    Begin();
    ZT_Rendition view = CameraView(0xFF00FF00);
    view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    view.set_single_sided(true);
    for (const auto& [x, normal] : {std::pair{20.0f, ZT_Vector{0, 0, 1}}, std::pair{60.0f, ZT_Vector{0, 0, -1}}}) {
        ZT_Tristrip strip(SquareAt(x, 20, 20));
        strip.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, normal));
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
    }
    EXPECT_EQ(VX_Driver::Global().device.renderState.cullMode, Devices::ECullMode::Back);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "culled");
    // A white light straight onto a green surface leaves it green.
    EXPECT_EQ(At(picture, 30, 30), 0xFF00FF00u);
    EXPECT_EQ(At(picture, 70, 30), kWhite);
}

TEST_P(GeometryActions, DrawALineStripWithoutAListAsOnePolyline) {
    Begin();
    const std::vector<ZT_Point> points = {{10.25f, 70.25f, 0}, {60.25f, 70.25f, 0}, {60.25f, 90.25f, 0}};
    const ZT_Linestrip strip(points);
    const ZT_Rendition view = CameraView(0xFF000000);
    Driver().draw(ZT_Actions::Linestrip3D, view, strip);
    ASSERT_FALSE(strip->connectivity().empty());
    EXPECT_NE(CopyOn(*strip), nullptr);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "line strip");
    // The camera puts whole world units on pixel centres: the row is the one whose centre lies a quarter away.
    EXPECT_EQ(At(picture, 35, 70), 0xFF000000u);
    EXPECT_EQ(At(picture, 35, 69), kWhite);
    EXPECT_EQ(At(picture, 35, 71), kWhite);
    EXPECT_EQ(At(picture, 60, 80), 0xFF000000u);
    EXPECT_EQ(At(picture, 35, 80), kWhite);
}

// Strips that share their points, as the rows of a mesh do, make more pieces than there are points; each piece is
// drawn all the same. The triangle strips are the ten rows of a grid of 20 by 10 pixels, 400 triangles over 231 points;
// the polylines go twice over each of ten rows of 20 segments, the second time in its own colour at each segment.
TEST_P(GeometryActions, DrawStripsThatShareTheirPointsWithMorePiecesThanPoints) {
    constexpr uint32_t kGrid = 0xFF205080;
    constexpr int kColumns = 20;
    constexpr int kRows = 10;
    const auto gridPoint = [](int column, int row) { return (kColumns + 1) * row + column; };
    std::vector<ZT_Point> points;
    for (int row = 0; row <= kRows; ++row) {
        for (int column = 0; column <= kColumns; ++column)
            points.push_back({20.5f + float(column), 20.5f + float(row), 0});
    }
    std::vector<int32_t> triangles;
    int32_t face = 0;
    for (int row = 0; row < kRows; ++row) {
        triangles.insert(triangles.end(), {gridPoint(0, row), gridPoint(0, row + 1)});
        for (int column = 1; column <= kColumns; ++column) {
            for (const int up : {0, 1}) {
                const int32_t point = gridPoint(column, row + up);
                triangles.insert(triangles.end(), {column == kColumns && up == 1 ? ~point : point, face++});
            }
        }
    }
    triangles.back() = ~triangles.back();
    ZT_Tristrip grid(points);
    grid.Detach().set_connectivity(triangles);

    // Segment k of a row ends a tenth of a pixel into the next pixel: it lights pixel 61 + k of its row alone.
    constexpr uint32_t kColours[] = {0xFFFF0000, 0xFF00C000, 0xFF0000FF};
    std::vector<ZT_Point> rowPoints;
    for (int row = 0; row < kRows; ++row) {
        for (int k = 0; k <= kColumns; ++k)
            rowPoints.push_back({60.6f + float(k), 60.0f + float(row), 0});
    }
    std::vector<int32_t> segments;
    std::vector<ZT_RGB32> segmentColours;
    int32_t segment = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int pass = 0; pass < 2; ++pass) {
            segments.push_back((kColumns + 1) * row);
            for (int k = 1; k <= kColumns; ++k) {
                const int32_t point = (kColumns + 1) * row + k;
                segments.insert(segments.end(), {k == kColumns ? ~point : point, segment++});
                segmentColours.push_back(ZT_RGB32::from_argb(pass == 0 ? kWhite : kColours[(k + row) % 3]));
            }
        }
    }
    segments.back() = ~segments.back();
    ZT_Linestrip rows(rowPoints);
    rows.Detach().set_connectivity(segments);
    rows.Detach().set_segment_colors(segmentColours);

    Begin();
    Driver().draw(ZT_Actions::Tristrip3D, CameraView(kGrid), grid);
    Driver().draw(ZT_Actions::Linestrip3D, CameraView(0xFF000000), rows);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "shared points");
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint32_t expected = kWhite;
            if (x >= 21 && x <= 40 && y >= 21 && y <= 30)
                expected = kGrid;
            else if (x >= 61 && x <= 80 && y >= 60 && y <= 69)
                expected = kColours[(x - 60 + y - 60) % 3];
            if (At(picture, x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << At(picture, x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(GeometryActions, DrawAShellWhoseColoursAreTooFewForItsFacesOrPointsInTheRenditionsColour) {
    // Two squares as two faces, 20..40 and 50..70 across.
    const std::vector<ZT_Point> points = {{20, 20, 0}, {40, 20, 0}, {40, 40, 0}, {20, 40, 0},
                                          {50, 20, 0}, {70, 20, 0}, {70, 40, 0}, {50, 40, 0}};
    constexpr uint32_t kRed = 0xFFFF0000;
    constexpr uint32_t kBlue = 0xFF0000FF;
    constexpr uint32_t kGrey = 0xFF808080;
    for (const bool atFaces : {true, false}) {
        // A colour a face, or a colour a point, each face's points of one colour; then one colour too few.
        const size_t enough = atFaces ? 2 : 8;
        for (const size_t given : {enough, enough - 1}) {
            const std::string what = std::format("{} {}", given, atFaces ? "at the faces" : "at the points");
            Begin();
            ZT_Shell shell(points);
            shell.Detach().set_polygons(std::vector<int32_t>{4, 4}, std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7});
            std::vector<ZT_RGB32> colours;
            for (size_t i = 0; i < enough; ++i)
                colours.push_back(ZT_RGB32::from_argb(i < enough / 2 ? kRed : kBlue));
            const std::span<const ZT_RGB32> handed = std::span(colours).first(given);
            if (atFaces)
                shell.Detach().set_segment_colors(handed);
            else
                shell.Detach().set_vertex_colors(handed);
            Driver().draw(ZT_Actions::Shell3D, CameraView(kGrey), shell);
            const Picture picture = EndAndRead();
            // With a colour for each each face takes its own; with fewer, none has one, and the shell is drawn in
            // the rendition's colour rather than in black.
            EXPECT_EQ(At(picture, 30, 30), given == enough ? kRed : kGrey) << what;
            EXPECT_EQ(At(picture, 60, 30), given == enough ? kBlue : kGrey) << what;
        }
    }
}

TEST_P(GeometryActions, DrawNoSurfaceOrStripWhoseValuesFallShortOfWhatItsPointsAndListsName) {
    // The packers read a strip's values by its points and a shell's by its corner lists; a set that hands fewer than
    // they name is drawn by neither path, so nothing past the host's arrays is read.
    const ZT_Light_List light({ZT_Light::distant({1, 1, 1}, {0, 0, -1})});
    enum class Set : uint8_t { Shell, Strip, Lines };
    struct ShortCase {
        const char* name;
        Set set;
        std::function<void(ZT_Vertex_Set_Data&)> give;
    };
    const ShortCase cases[] = {
        {"a lit strip with one normal", Set::Strip,
         [](ZT_Vertex_Set_Data& d) { d.set_vertex_normals(std::vector<ZT_Vector>(1, {0, 0, 1})); }},
        {"a strip with colours for half its points", Set::Strip,
         [](ZT_Vertex_Set_Data& d) { d.set_vertex_colors(std::vector<ZT_RGB32>(2)); }},
        {"a strip with parameters for one point", Set::Strip,
         [](ZT_Vertex_Set_Data& d) { d.set_vertex_parameters(std::vector<ZT_Parameter>(4), 4); }},
        {"a line strip with one colour", Set::Lines,
         [](ZT_Vertex_Set_Data& d) { d.set_vertex_colors(std::vector<ZT_RGB32>(1)); }},
        {"a shell whose texture list names a fifth parameter", Set::Shell,
         [](ZT_Vertex_Set_Data& d) {
             d.set_vertex_parameters(std::vector<ZT_Parameter>(4), 1);
             static_cast<ZT_Complex_Segment_Set_Data&>(d).set_corner_list(ZT_Corner_List::Texture0,
                                                                          std::vector<int32_t>{0, 1, 2, 200000000});
         }},
    };
    for (const ShortCase& test : cases) {
        Begin();
        ZT_Rendition view = CameraView(0xFF00FF00);
        view.set_light_list(light);
        if (test.set == Set::Shell) {
            ZT_Shell shell = SquareRun();
            test.give(shell.Detach());
            Driver().draw(ZT_Actions::Shell3D, view, shell);
        } else if (test.set == Set::Strip) {
            ZT_Tristrip strip(SquareAt(20, 20, 20));
            test.give(strip.Detach());
            Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        } else {
            ZT_Linestrip strip(std::vector<ZT_Point>{{10.25f, 30.25f, 0}, {50.25f, 30.25f, 0}});
            test.give(strip.Detach());
            Driver().draw(ZT_Actions::Linestrip3D, view, strip);
        }
        const Picture picture = EndAndRead();
        EXPECT_EQ(At(picture, 30, 30), kWhite) << test.name;
        EXPECT_EQ(At(picture, 35, 25), kWhite) << test.name;
    }
}

TEST_P(GeometryActions, LeaveProgrammableAndUnshadedSurfacesAndTooManyCuttingPlanesToTheHost) {
    Begin();
    const ZT_Shell shell = SquareRun();
    ZT_Rendition view = CameraView(0xFF00FF00);
    view.set_cutting_planes(ZT_Cutting_Plane_Set(std::vector<ZT_Plane>(9, ZT_Plane{0, 0, 1, 100})));
    Driver().draw(ZT_Actions::Shell3D, view, shell);
    EXPECT_EQ(CopyOn(*shell), nullptr);
    view.set_cutting_planes({});
    view.set_shader(ZT_Shader(ZT_Shader_Kind::Programmable));
    Driver().draw(ZT_Actions::Shell3D, view, shell);
    EXPECT_EQ(CopyOn(*shell), nullptr);
    // The host's routine draws them all the same.
    EXPECT_EQ(At(EndAndRead(), 30, 30), 0xFF00FF00u);
}

TEST_P(GeometryActions, DrawGoochShadedSurfacesInTheirTones) {
    // A light across the eye's view: a square facing the camera gets the cool and warm tones half each, whatever the
    // sign of its normal in the eye's frame. No specular colour, so no highlight.
    Driver().Gooch().lightDirection = {1, 0, 0};
    Begin();
    ZT_Shell lit = SquareRun();
    lit.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    ZT_Rendition view = CameraView(0xFF00FF00);
    view.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch));
    view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    Driver().draw(ZT_Actions::Shell3D, view, lit);
    EXPECT_NE(CopyOn(*lit), nullptr);
    // Green picks the tones' corner entry 2: cool (0.1, 0.1, 0.7) + 0.2 green, warm (0.45, 0.45, 0.2) + 0.6 green.
    const uint32_t pixel = At(EndAndRead(), 30, 30);
    EXPECT_NEAR(Red(pixel), 255 * (0.1 + 0.45) / 2, 1);
    EXPECT_NEAR(Green(pixel), 255 * (0.3 + 1.0) / 2, 1);
    EXPECT_NEAR(Blue(pixel), 255 * (0.7 + 0.2) / 2, 1);
}

TEST_P(GeometryActions, DrawASheetOfFlatLitZebraEdgedConsolidatedAndMirroredSurfaces) {
    Begin();
    const std::vector<ZT_Vector> up(4, {0, 0, 1});
    const ZT_Light_List lights(
        {ZT_Light::distant({1, 1, 1}, {0, 0, -1}), ZT_Light::distant({0.3, 0.3, 0.3}, {1, 0, -1})});

    // Flat, unlit.
    ZT_Shell flat(SquareAt(10, 60, 30));
    flat.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    Driver().draw(ZT_Actions::Shell3D, CameraView(0xFF3060C0), flat);

    // Lit at the vertices, by two lights in one pass.
    ZT_Shell lit(SquareAt(50, 60, 30));
    lit.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    lit.Detach().set_vertex_normals(up);
    lit.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
    ZT_Rendition litView = CameraView(0xFFC06030);
    litView.set_light_list(lights);
    Driver().draw(ZT_Actions::Shell3D, litView, lit);

    // Zebra stripes along x, five units black and five white.
    Driver().Zebra().density = 0.1f;
    ZT_Tristrip zebra(SquareAt(90, 60, 30));
    zebra.Detach().set_vertex_normals(up);
    ZT_Rendition zebraView = litView;
    zebraView.set_shader(ZT_Shader(ZT_Shader_Kind::Zebra));
    Driver().draw(ZT_Actions::Tristrip3D, zebraView, zebra);

    // A strip with edges alone, four pixels wide.
    ZT_Tristrip edged(SquareAt(135, 65, 20));
    ZT_Rendition edgeView = CameraView(0xFF000000);
    edgeView.set_face_flags(ZT_Face_Flag::Edges);
    edgeView.set_line_weight(4);
    Driver().draw(ZT_Actions::Tristrip3D, edgeView, edged);

    // Consolidated strips, and a mirrored one beside them.
    Driver().Consolidation().Begin();
    std::vector<ZT_Tristrip> small;
    for (int i = 0; i < 4; ++i) {
        small.emplace_back(SquareAt(10 + 15 * static_cast<float>(i), 15, 10));
        Driver().draw(ZT_Actions::Tristrip3D, CameraView(0xFF20A040), small.back());
    }
    ZT_Rendition mirrored = CameraView(0xFF20A040);
    mirrored.set_modelling_matrix(ZT_Matrix(
        ZT_Matrix_Elements<double>{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {200, 0, 0, 1}}}, ZT_Precision::Single));
    const ZT_Tristrip mirroredStrip(SquareAt(10, 15, 10));
    Driver().draw(ZT_Actions::Tristrip3D, mirrored, mirroredStrip);
    Driver().Consolidation().End();

    // Textured and lit, both sides.
    ZT_Shell textured(SquareAt(110, 15, 20));
    textured.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    textured.Detach().set_vertex_normals(up);
    textured.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
    textured.Detach().set_vertex_parameters(std::vector<ZT_Parameter>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1);
    textured.Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
    ZT_Rendition texturedView = CameraView(0xFFFFFFFF);
    texturedView.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    texturedView.set_surface(ZT_Surface({.texture = FourTexels({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00})}));
    Driver().draw(ZT_Actions::Shell3D, texturedView, textured);

    const Picture picture = EndAndRead();
    KeepPicture(picture, "sheet");
    EXPECT_EQ(At(picture, 115, 30), 0xFFFF0000u);
    EXPECT_EQ(At(picture, 125, 20), 0xFFFFFF00u);
    EXPECT_EQ(At(picture, 25, 75), 0xFF3060C0u);
    // The faces that turn to the camera are drawn, lit: the rendition's colour under a full white light and a dim one
    // at 45 degrees, which no side of the shell hides.
    EXPECT_NE(At(picture, 65, 75), kWhite);
    EXPECT_NE(At(picture, 65, 75), 0xFF000000u);
    EXPECT_EQ(At(picture, 92, 75), 0xFF000000u);  // The stripes of the zebra.
    EXPECT_EQ(At(picture, 97, 75), kWhite);
    // Edge quads lie outside the strip's triangles, whose inside stays white.
    EXPECT_EQ(At(picture, 133, 75), 0xFF000000u);
    EXPECT_EQ(At(picture, 145, 75), kWhite);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(picture, 15 + 15 * i, 20), 0xFF20A040u) << i;
    EXPECT_EQ(At(picture, 185, 20), 0xFF20A040u);  // Mirrored about x = 100.
}

TEST_P(GeometryActions, DrawAStripsEdgesOnTheBorderOfTheFacesThatTheCameraDraws) {
    // A square face from (10 + f, 20 + f) to (30 + f, 40 + f), then its strip's edges, a band of half the weight
    // outside it, and of one pixel at least: one of half a pixel would take a pixel beyond one side and none beyond
    // the other. World units lie on pixel centres, so the face holds the pixels 11 to 30 across and 21 to 40 up, and
    // a band of h pixels takes the h pixels beyond each side: no pixel between the two, none of the face's covered.
    // The face is still batched when the edges put the window's viewport in place of the camera's. The outline of
    // the faces that face the viewer alone is the same band, and a perspective camera whose target plane holds the
    // square lays it on the same pixels, as does a modelling matrix that mirrors the square onto itself.
    constexpr uint32_t kFace = 0xFFFF0000;
    constexpr uint32_t kEdge = 0xFF0000FF;
    struct Case {
        float f;
        int32_t weight;
        bool culled = false;
        bool perspective = false;
        bool mirrored = false;
    };
    for (const Case c : {Case{0.3f, 2}, Case{0.7f, 2}, Case{0.3f, 4}, Case{0.7f, 4}, Case{0.3f, 1}, Case{0.7f, 1},
                         Case{0.3f, 0}, Case{0.3f, 2, true}, Case{0.7f, 4, true}, Case{0.3f, 4, false, true},
                         Case{0.3f, 2, true, true}, Case{0.7f, 4, true, true}, Case{0.3f, 4, false, false, true},
                         Case{0.3f, 2, true, false, true}, Case{0.7f, 4, true, true, true}}) {
        const std::string what = std::format("f {} weight {}{}{}{}", c.f, c.weight, c.culled ? " culled" : "",
                                             c.perspective ? " perspective" : "", c.mirrored ? " mirrored" : "");
        SCOPED_TRACE(what);
        const auto view = [&](uint32_t color) {
            ZT_Rendition rendition = CameraView(color);
            if (c.perspective) {
                ZT_Camera_Setup setup = rendition.camera().setup();
                setup.projection = 0;
                rendition.set_camera(ZT_Camera(setup, ZT_Precision::Single));
            }
            // x to 40 + 2 f - x takes the square's columns 10 + f to 30 + f onto themselves.
            if (c.mirrored) {
                rendition.set_modelling_matrix(ZT_Matrix(
                    ZT_Matrix_Elements<double>{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {40 + 2.0 * c.f, 0, 0, 1}}},
                    ZT_Precision::Double));
            }
            return rendition;
        };
        Begin();
        const std::vector<ZT_Point> corners = SquareAt(10 + c.f, 20 + c.f, 20);
        ZT_Shell face(corners);
        face.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        Driver().draw(ZT_Actions::Shell3D, view(kFace), face);
        const ZT_Tristrip strip(corners);
        ZT_Rendition edges = view(kEdge);
        edges.set_face_flags(ZT_Face_Flag::Edges | (c.culled ? ZT_Face_Flag::ReverseCulling : 0));
        edges.set_line_weight(c.weight);
        Driver().draw(ZT_Actions::Tristrip3D, edges, strip);
        const Picture picture = EndAndRead();
        KeepPicture(picture, "edges " + what);

        const int h = std::max(c.weight, 2) / 2;
        const auto expected = [h](int low, int high) {
            std::string pixels;
            for (int i = low - 5; i <= high + 5; ++i)
                pixels += i >= low && i <= high ? 'F' : i >= low - h && i <= high + h ? 'E' : '.';
            return pixels;
        };
        const auto name = [](uint32_t color) { return color == kFace ? 'F' : color == kEdge ? 'E' : '.'; };
        std::string across;
        std::string up;
        for (int i = 6; i <= 35; ++i)
            across += name(At(picture, i, 30));
        for (int i = 16; i <= 45; ++i)
            up += name(At(picture, 20, i));
        EXPECT_EQ(across, expected(11, 30));
        EXPECT_EQ(up, expected(21, 40));
    }
}

TEST_P(GeometryActions, DrawAStripsFoldAsACreaseOnTheWindowsPixels) {
    // Two triangles of a square that fold along the diagonal (50, 10)-(10, 50), seen straight on: a fold of more than
    // the crease limit (a dot product of the face normals below 0.99) draws the shared edge, four pixels wide, on the
    // side away from the second triangle, whose turn (-1600) sets the side: x + y from 60 - 2 sqrt(2) to 60.
    constexpr uint32_t kEdge = 0xFF20C040;
    struct Case {
        ZT_Vector second;
        bool crease;
    };
    for (const Case c : {Case{{0, 0.198997f, 0.98f}, true}, Case{{0, 0.141067f, 0.99f}, false}}) {
        SCOPED_TRACE(c.second.y);
        Begin();
        ZT_Tristrip strip(SquareAt(10, 10, 40));
        strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
        strip.Detach().set_segment_normals(std::vector<ZT_Vector>{{0, 0, 1}, c.second});
        ZT_Rendition view = CameraView(kEdge);
        view.set_face_flags(ZT_Face_Flag::Edges);
        view.set_line_weight(4);
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        const Picture picture = EndAndRead();
        KeepPicture(picture, c.crease ? "crease" : "no crease");
        EXPECT_EQ(At(picture, 29, 29), c.crease ? kEdge : kWhite);
        EXPECT_EQ(At(picture, 31, 30), kWhite);
        // The outline's band below the strip, y from 8 to 10, and the inside of the faces.
        EXPECT_EQ(At(picture, 30, 9), kEdge);
        EXPECT_EQ(At(picture, 30, 7), kWhite);
        EXPECT_EQ(At(picture, 20, 20), kWhite);
    }
}

TEST_P(GeometryActions, CoverAStripsEdgesByWhatIsDrawnAfterThemInDrawOrder) {
    // In draw order each primitive lies one depth step before the one drawn before it: a square's edges, then a
    // window-wide 2D triangle pair drawn right after them, which must cover them wholly.
    constexpr uint32_t kEdge = 0xFF0000FF;
    constexpr uint32_t kCover = 0xFF00FF00;
    Begin();
    const bool ordered = true;
    Driver().ExchangeDrawOrderFlag(&ordered);
    ZT_Rendition edges = CameraView(kEdge);
    edges.set_face_flags(ZT_Face_Flag::Edges);
    edges.set_line_weight(4);
    Driver().draw(ZT_Actions::Tristrip3D, edges, ZT_Tristrip(SquareAt(60, 20, 40)));
    ZT_Rendition pen(Driver());
    pen.set_color(ZT_RGB32::from_argb(kCover));
    const std::vector<ZT_Point> window = {{0, 0, 0}, {kWidth, 0, 0}, {0, kHeight, 0}, {kWidth, kHeight, 0}};
    Driver().draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, window.data());
    Driver().ExchangeDrawOrderFlag(nullptr);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "covered");
    EXPECT_EQ(picture.Count(kEdge), 0);
    EXPECT_GT(picture.Count(kCover), 0);
}

/// A square of two triangles folded along the diagonal from its second corner to its third, in strip order.
ZT_Tristrip FoldedSquare(std::vector<ZT_Point> corners) {
    ZT_Tristrip strip(std::move(corners));
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
    return strip;
}

TEST_P(GeometryActions, DrawAStripsCreaseOverItsOwnFaceWithTheDepthTestAsWithoutIt) {
    // The crease band lies on the first triangle, beside the fold (its second corner to its third), at the depths of
    // that face: drawn after the faces with the depth test, it must come out as it does without one, in either
    // projection. The second triangle runs 10 units away from the camera. "flat" keeps the first triangle square to
    // the line of sight; "steep" lifts its first corner 4 units toward the camera, so that in perspective it rises by
    // about 2,400 of the 2^24 depth steps a pixel away from the fold, and a band at the fold's own depth would lie
    // behind it.
    constexpr uint32_t kFace = 0xFFFF0000;
    constexpr uint32_t kEdge = 0xFF0000FF;
    struct Case {
        const char* name;
        std::vector<ZT_Point> corners;
        ZT_Point_D middle;  ///< The middle of the fold, in window pixels; the band lies on the side of lower x + y.
    };
    const Case cases[] = {
        {"flat", {{60, 20, 0}, {100, 20, 0}, {60, 60, 0}, {100, 60, -10}}, {80, 40, 0}},
        {"steep", {{80, 30, 4}, {120, 30, 0}, {80, 70, 0}, {120, 70, -10}}, {100, 50, 0}},
    };
    for (const Case& c : cases) {
        for (const bool perspective : {false, true}) {
            const std::string what = std::format("{} {}", c.name, perspective ? "perspective" : "orthographic");
            SCOPED_TRACE(what);
            std::array<Picture, 2> pictures;
            std::array<std::string, 2> across;
            for (const bool depth : {false, true}) {
                Begin();
                DrawFacesThenEdges(FoldedSquare(c.corners), kFace, kEdge, perspective, depth);
                pictures[depth] = EndAndRead();
                KeepPicture(pictures[depth], what + (depth ? ", depth" : ""));
                // Across the fold's middle, square to it: the band, then the first face.
                for (int i = -6; i <= 6; ++i) {
                    const uint32_t pixel =
                        At(pictures[depth], static_cast<int>(c.middle.x) + i, static_cast<int>(c.middle.y) + i);
                    across[depth] += pixel == kFace ? 'F' : pixel == kEdge ? 'E' : '.';
                }
            }
            EXPECT_THAT(across[0], testing::MatchesRegex("F+E+F+"));
            EXPECT_EQ(across[1], across[0]);
            EXPECT_TRUE(SamePicture(pictures[1], pictures[0]));
        }
    }
}

TEST_P(GeometryActions, LeaveAStripsOutlinePartlyHiddenByANeighbourThatRisesTowardTheEye) {
    // A flat square's right edge meets a neighbour drawn before it. The square's outline band, 2 pixels wide, lies
    // beside the square, over the neighbour, at the edge's own depth. Where the neighbour stays flat the depth test
    // changes nothing; where it rises 4 units toward the camera over its 40 pixels, the band's outer column lies
    // 1.5 pixels into it, 0.15 units nearer than the band, far more than the edges' lead of a few depth steps, so the
    // neighbour hides at least that column of the band's 31 rows.
    constexpr uint32_t kFace = 0xFFFF0000;
    constexpr uint32_t kNeighbour = 0xFF00FF00;
    constexpr uint32_t kEdge = 0xFF0000FF;
    constexpr int kRows = 31;
    const ZT_Tristrip square(std::vector<ZT_Point>{{60, 20, 0}, {100, 20, 0}, {60, 60, 0}, {100, 60, 0}});
    for (const float rise : {0.0f, 4.0f}) {
        const ZT_Tristrip neighbour(
            std::vector<ZT_Point>{{100, 20, 0}, {140, 20, rise}, {100, 60, 0}, {140, 60, rise}});
        for (const bool perspective : {false, true}) {
            const std::string what = std::format("rise {} {}", rise, perspective ? "perspective" : "orthographic");
            SCOPED_TRACE(what);
            std::array<int, 2> bandPixels{};
            for (const bool depth : {false, true}) {
                Begin();
                Driver().draw(ZT_Actions::Tristrip3D, EdgeTestView(kNeighbour, perspective, depth), neighbour);
                DrawFacesThenEdges(square, kFace, kEdge, perspective, depth);
                const Picture picture = EndAndRead();
                KeepPicture(picture, what + (depth ? ", depth" : ""));
                for (int y = 60 - 5 - kRows + 1; y <= 55; ++y) {
                    for (int x = 98; x <= 106; ++x)
                        bandPixels[depth] += At(picture, x, y) == kEdge;
                }
            }
            EXPECT_EQ(bandPixels[0], 2 * kRows);
            if (rise == 0)
                EXPECT_EQ(bandPixels[1], bandPixels[0]);
            else
                EXPECT_LE(bandPixels[1], kRows);
        }
    }
}

TEST_P(GeometryActions, HideAStripsEdgesBehindANearerFaceWithTheDepthTest) {
    // A green square half a unit in front of everything behind it, drawn first, then the faces and edges of two
    // folded strips behind it, one of whose faces rises steeply toward the camera: the edges are drawn a little
    // toward the viewer, never as far as that, so the square hides them with the faces. Without the square they show.
    constexpr uint32_t kNear = 0xFF00FF00;
    constexpr uint32_t kFace = 0xFFFF0000;
    constexpr uint32_t kEdge = 0xFF0000FF;
    const std::array strips = {
        FoldedSquare({{30, 20, -1}, {70, 20, -1}, {30, 60, -1}, {70, 60, -11}}),
        FoldedSquare({{110, 30, 3}, {150, 30, -1}, {110, 70, -1}, {150, 70, -11}}),
    };
    std::vector<ZT_Point> coverCorners = SquareAt(-100, -100, 400);
    for (ZT_Point& point : coverCorners)
        point.z = 3.5f;
    const ZT_Tristrip cover(coverCorners);
    for (const bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        for (const bool covered : {false, true}) {
            Begin();
            if (covered)
                Driver().draw(ZT_Actions::Tristrip3D, EdgeTestView(kNear, perspective, true), cover);
            for (const ZT_Tristrip& strip : strips)
                DrawFacesThenEdges(strip, kFace, kEdge, perspective, true);
            const Picture picture = EndAndRead();
            KeepPicture(picture,
                        std::format("{}{}", perspective ? "perspective" : "orthographic", covered ? ", covered" : ""));
            if (covered) {
                EXPECT_EQ(picture.Count(kEdge), 0);
                EXPECT_EQ(picture.Count(kFace), 0);
                EXPECT_GT(picture.Count(kNear), 0);
            } else {
                EXPECT_GT(picture.Count(kEdge), 200);
            }
        }
    }
}

TEST_P(GeometryActions, DrawA2DGlowWithoutTheDepthLeadOfEdgesQueuedAfterIt) {
    // A glowing line whose depth runs from 10^6 to 1.1 x 10^7 units across 180 pixels crosses a 2D face at 6 x 10^6
    // units with the depth test, so that the line shows where it is nearer: up to x = 100, where its depth, a glow
    // step of 1,678 units before its z, reaches the face's. A strip's faces come first; its edges, drawn in window
    // pixels as the line is, come after the line, far from it, and take their lead, a few units and one pixel of the
    // depth slope toward the viewer. The line, still waiting to be drawn as they are queued, must not take the lead
    // too, or it would show a pixel further on: it shows as it does with the edges drawn before it.
    constexpr uint32_t kFace = 0xFF00FF00;
    constexpr uint32_t kGlow = 0xFF0000FF;
    constexpr uint32_t kCore = 0xFF000000;
    const ZT_Tristrip strip(SquareAt(20, 80, 10));
    const auto draw = [&](bool edgesLast) {
        ZT_Rendition edgeView = EdgeTestView(0xFFFF0000, false, true);
        edgeView.set_face_flags(ZT_Face_Flag::Edges);
        edgeView.set_line_weight(4);
        const auto edges = [&] { Driver().draw(ZT_Actions::Tristrip3D, edgeView, strip); };
        Begin();
        Driver().draw(ZT_Actions::Tristrip3D, EdgeTestView(kFace, false, true), strip);
        if (!edgesLast)
            edges();
        ZT_Rendition face(Driver());
        face.set_color(ZT_RGB32::from_argb(kFace));
        face.set_depth_test(true);
        const std::vector<ZT_Point> band = {{0, 40, 6e6f}, {kWidth, 40, 6e6f}, {0, 60, 6e6f}, {kWidth, 60, 6e6f}};
        Driver().draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, face, 4, band.data());
        ZT_Rendition glow(Driver());
        glow.set_color(ZT_RGB32::from_argb(kCore));
        glow.set_depth_test(true);
        glow.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(kGlow), ZT_RGB32::from_argb(kGlow), 3}));
        const ZT_Point line[] = {{10, 49.5f, 1e6f}, {190, 49.5f, 1.1e7f}};
        Driver().DrawPolyline(glow, 2, line, kStandardDrawDC);
        if (edgesLast)
            edges();
        return EndAndRead();
    };
    const Picture before = draw(false);
    const Picture after = draw(true);
    KeepPicture(after.Enlarged(2), "edges last");
    // Row 50 holds the line's core; the last column of it in front of the face is 99, whose centre lies at z 5.97e6.
    std::string core;
    for (int x = 95; x <= 104; ++x)
        core += (after.AtDevice(x, 50) | 0xFF000000) == kCore   ? '#'
                : (after.AtDevice(x, 50) | 0xFF000000) == kFace ? 'F'
                                                                : '?';
    EXPECT_EQ(core, "#####FFFFF");
    EXPECT_TRUE(SamePicture(after, before));
}

TEST_P(GeometryActions, DrawShellsAndStripsWithTheirHostTexturesTexelForTexel) {
    constexpr uint32_t kRed = 0xFFFF0000;
    constexpr uint32_t kGreen = 0xFF00FF00;
    constexpr uint32_t kBlue = 0xFF0000FF;
    constexpr uint32_t kYellow = 0xFFFFFF00;
    const ZT_Simple_Image_Texture texture = FourTexels({kRed, kGreen, kBlue, kYellow});
    // (u, v) at the square's corners, in strip order: v runs up the square, and the image's top row lies at v = 1.
    const std::vector<ZT_Parameter> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<ZT_Vector> up(4, {0, 0, 1});

    struct Case {
        const char* name;
        bool shell;
        bool lit;
        bool consolidated = false;
    };
    for (const Case c :
         {Case{"unlit shell", true, false}, Case{"lit shell", true, true}, Case{"unlit strip", false, false},
          Case{"lit strip", false, true}, Case{"consolidated strip", false, true, true}}) {
        SCOPED_TRACE(c.name);
        ZT_Rendition view = CameraView(0xFFFFFFFF);
        view.set_surface(ZT_Surface({.texture = texture}));
        if (c.lit)
            view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        Begin();
        std::optional<ZT_Shell> shell;
        std::optional<ZT_Tristrip> strip;
        if (c.shell) {
            shell = SquareRun();
            shell->Detach().set_vertex_parameters(corners, 1);
            shell->Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
            if (c.lit) {
                shell->Detach().set_vertex_normals(up);
                shell->Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
            }
            Driver().draw(ZT_Actions::Shell3D, view, *shell);
        } else {
            strip = ZT_Tristrip(SquareAt(20, 20, 20));
            strip->Detach().set_vertex_parameters(corners, 1);
            if (c.lit)
                strip->Detach().set_vertex_normals(up);
            if (c.consolidated)
                Driver().Consolidation().Begin();
            Driver().draw(ZT_Actions::Tristrip3D, view, *strip);
            if (c.consolidated)
                Driver().Consolidation().End();
        }
        // The GPU path took it, and left the texture's record current for what follows.
        const VX_CachedTexture* record = VX_CachedTexture::Of(texture->cached_data());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Driver().CurrentTextureRecord(), record);
        const Picture picture = EndAndRead();
        KeepPicture(picture, std::string("textured ") + c.name);
        // A consolidated strip is drawn from the copy on its batch.
        if (!c.consolidated) {
            EXPECT_NE(c.shell ? CopyOn(**shell) : CopyOn(**strip), nullptr);
        }

        // Point sampling: each quarter of the square shows one texel, modulated by white (unlit) or by a full white
        // light straight onto the surface (lit), so exactly.
        EXPECT_EQ(At(picture, 25, 35), kRed);
        EXPECT_EQ(At(picture, 35, 35), kGreen);
        EXPECT_EQ(At(picture, 25, 25), kBlue);
        EXPECT_EQ(At(picture, 35, 25), kYellow);
        EXPECT_EQ(At(picture, 30, 45), kWhite);
        EXPECT_EQ(At(picture, 45, 30), kWhite);
        ASSERT_TRUE(ProgramMisses().empty()) << ProgramMisses().front();
    }
}

TEST_P(GeometryActions, SampleTheHostTextureInEveryLightPass) {
    // Nine dim lights: eight in the first pass, one in the second, added to it. Straight onto the surface, each
    // gives a tenth of the texel.
    const std::vector<ZT_Light> dim(9, ZT_Light::distant({0.1, 0.1, 0.1}, {0, 0, -1}));
    ZT_Rendition view = CameraView(0xFFFFFFFF);
    view.set_light_list(ZT_Light_List(dim));
    view.set_surface(ZT_Surface({.texture = FourTexels({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00})}));
    Begin();
    ZT_Shell shell = SquareRun();
    shell.Detach().set_vertex_parameters(std::vector<ZT_Parameter>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1);
    shell.Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
    const auto log = Logged([&] { Driver().draw(ZT_Actions::Shell3D, view, shell); });
    const Picture picture = EndAndRead();
    KeepPicture(picture, "textured in two passes");
    EXPECT_EQ(CountOf(log, Diagnostics::LogKind::Draw), 2);
    const double lit = 0.9 * 255;
    const uint32_t red = At(picture, 25, 35);
    EXPECT_NEAR(Red(red), lit, 2);
    EXPECT_EQ(Green(red), 0);
    EXPECT_EQ(Blue(red), 0);
    const uint32_t yellow = At(picture, 35, 25);
    EXPECT_NEAR(Red(yellow), lit, 2);
    EXPECT_NEAR(Green(yellow), lit, 2);
    EXPECT_EQ(Blue(yellow), 0);
}

TEST_P(GeometryActions, DrawASurfaceTexturedByThreeCoordinatesWithTheTextureAsItsEnvironment) {
    // A texture looked up by three coordinates, a cube map or a two-dimensional texture of dimension 2, takes the lit
    // untextured slot, whose basic material makes it the environment: the lit colour is multiplied by the texel that
    // the view, reflected about the normal, meets. The camera looks down on a square facing it under a white light
    // straight onto it, so the reflected view runs up +z: the cube's face 4, and the middle of a sphere map.
    constexpr int32_t kFace = 2;
    constexpr uint32_t kReflected = 0xFF4080C0;
    std::vector<uint32_t> sheet(2 * kFace * 3 * kFace, 0xFFFF0000);
    const ZT_Int_XY up = ZT_Cube_Map_Texture::face_origin(4, kFace);
    for (int32_t y = 0; y < kFace; ++y)
        for (int32_t x = 0; x < kFace; ++x)
            sheet[size_t(up.y + y) * 2 * kFace + size_t(up.x + x)] = kReflected;
    ZT_Cube_Map_Texture cube(ZT_Shared_Image(2 * kFace, 3 * kFace, ZT_Raster_Format::RGB32, 0, sheet.data()));
    // A filter of its own kind is admitted by its sampling.
    cube->filter.sampling = 4;
    std::vector<uint32_t> plain(4, kReflected);
    ZT_Simple_Image_Texture volume(ZT_Shared_Image(2, 2, ZT_Raster_Format::RGB32, 0, plain.data()));
    volume->filter.kind = ZT_Filter_Kind::Mipmapped;
    volume->dimension = 2;
    for (const ZT_Texture& texture : {ZT_Texture(cube), ZT_Texture(volume)}) {
        ZT_Rendition view = CameraView(0xFFFFFFFF);
        view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        view.set_surface(ZT_Surface({.diffuse = {1, 1, 1, 1}, .texture = texture}));
        Begin();
        ZT_Shell shell = SquareRun();
        shell.Detach().set_vertex_parameters(std::vector<ZT_Parameter>(4), 1);
        shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
        shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
        Driver().draw(ZT_Actions::Shell3D, view, shell);
        const VX_CachedTexture* record = Driver().CurrentTextureRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->coordinateCount, 3u);
        EXPECT_EQ(Driver().CurrentTextureCoordinateSource(), 3u);
        const VX_CachedData* copy = CopyOn(*shell);
        ASSERT_NE(copy, nullptr);
        const Picture picture = EndAndRead();
        KeepPicture(picture, texture->kind() == ZT_Texture_Kind::CubeMap ? "cube environment" : "sphere environment");
        EXPECT_TRUE(ProgramMisses().empty()) << ProgramMisses().front();
        const uint32_t pixel = At(picture, 30, 30);
        EXPECT_NEAR(Red(pixel), 0x40, 1);
        EXPECT_NEAR(Green(pixel), 0x80, 1);
        EXPECT_NEAR(Blue(pixel), 0xC0, 1);
        EXPECT_EQ(At(picture, 45, 30), kWhite);
    }
}

// The basic lit material takes the current texture as its environment when it is readied for a batch: a square
// without a texture and one with a cube map as its environment, drawn in one picture in either order, each show their
// own under a grey light of 0.5, the first that grey and the second, as the lit colour multiplied by the texel, the
// cube's face that the reflected view meets at half its level.
TEST_P(GeometryActions, DrawASurfaceWithATextureAsItsEnvironmentBesideOneWithout) {
    constexpr int32_t kFace = 2;
    constexpr uint32_t kReflected = 0xFF4080C0;
    std::vector<uint32_t> sheet(2 * kFace * 3 * kFace, kReflected);
    ZT_Cube_Map_Texture cube(ZT_Shared_Image(2 * kFace, 3 * kFace, ZT_Raster_Format::RGB32, 0, sheet.data()));
    cube->filter.sampling = 4;
    // A square of side 16 on rows 16 to 32 from `x`, facing the viewer, with texture coordinates where it reflects.
    const auto square = [](float x, bool reflects) {
        ZT_Shell shell(std::vector<ZT_Point>{{x, 16, 0}, {x + 16, 16, 0}, {x, 32, 0}, {x + 16, 32, 0}});
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        if (reflects)
            shell.Detach().set_vertex_parameters(std::vector<ZT_Parameter>(4), 1);
        shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
        shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
        return shell;
    };
    const ZT_Shell plain = square(4, false);
    const ZT_Shell reflecting = square(36, true);
    for (const bool reflectingFirst : {false, true}) {
        SCOPED_TRACE(reflectingFirst ? "reflecting first" : "plain first");
        ZT_Rendition plainView = CameraView(0xFFFFFFFF);
        plainView.set_light_list(ZT_Light_List({ZT_Light::distant({0.5, 0.5, 0.5}, {0, 0, -1})}));
        ZT_Rendition reflectingView = plainView;
        plainView.set_surface(ZT_Surface({.diffuse = {1, 1, 1, 1}}));
        reflectingView.set_surface(ZT_Surface({.diffuse = {1, 1, 1, 1}, .texture = cube}));
        Begin();
        if (reflectingFirst) {
            Driver().draw(ZT_Actions::Shell3D, reflectingView, reflecting);
            Driver().draw(ZT_Actions::Shell3D, plainView, plain);
        } else {
            Driver().draw(ZT_Actions::Shell3D, plainView, plain);
            Driver().draw(ZT_Actions::Shell3D, reflectingView, reflecting);
        }
        const Picture picture = EndAndRead();
        KeepPicture(picture, reflectingFirst ? "reflecting first" : "plain first");
        for (const auto& [x, y] : {std::pair{5, 17}, std::pair{12, 24}, std::pair{19, 31}}) {
            const uint32_t grey = At(picture, x, y);
            for (const int shift : {0, 8, 16})
                EXPECT_NEAR(static_cast<int>((grey >> shift) & 0xFF), 0x80, 1) << "at " << x << ", " << y;
            const uint32_t pixel = At(picture, x + 32, y);
            EXPECT_NEAR(Red(pixel), 0x20, 1) << "at " << x + 32 << ", " << y;
            EXPECT_NEAR(Green(pixel), 0x40, 1) << "at " << x + 32 << ", " << y;
            EXPECT_NEAR(Blue(pixel), 0x60, 1) << "at " << x + 32 << ", " << y;
        }
    }
}

TEST_P(GeometryActions, ModulateAHostTextureByTheSurfaceColourUnlessItIsADecal) {
    const std::vector<ZT_Parameter> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (const bool decal : {false, true}) {
        SCOPED_TRACE(decal ? "decal" : "modulated");
        // Red and yellow on top, blue and white below.
        const ZT_Simple_Image_Texture texture = FourTexels({0xFFFF0000, 0xFFFFFF00, 0xFF0000FF, 0xFFFFFFFF});
        texture->decal = decal;
        ZT_Rendition view = CameraView(0xFF804020);
        view.set_surface(ZT_Surface({.texture = texture}));
        Begin();
        ZT_Shell shell = SquareRun();
        shell.Detach().set_vertex_parameters(corners, 1);
        shell.Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
        Driver().draw(ZT_Actions::Shell3D, view, shell);
        const Picture picture = EndAndRead();
        // Modulated, each channel is the texel's times the colour's, over 255: (128, 64, 32) times 1 or 0.
        const auto expect = [&](int x, int y, uint32_t texel) {
            const uint32_t pixel = At(picture, x, y);
            const auto channel = [&](int shift) {
                const uint32_t t = (texel >> shift) & 0xFF;
                return decal ? t : t * ((0xFF804020u >> shift) & 0xFF) / 255;
            };
            EXPECT_NEAR(Red(pixel), channel(16), 1) << x << ", " << y;
            EXPECT_NEAR(Green(pixel), channel(8), 1) << x << ", " << y;
            EXPECT_NEAR(Blue(pixel), channel(0), 1) << x << ", " << y;
        };
        expect(25, 35, 0xFFFF0000);
        expect(35, 35, 0xFFFFFF00);
        expect(25, 25, 0xFF0000FF);
        expect(35, 25, 0xFFFFFFFF);
    }
}

TEST_P(GeometryActions, BlendTheCurrentTextureByItsDecalFlagAsItIsWhenDrawn) {
    // One red texture stays current while the host makes it a decal between two squares: the left one is modulated
    // by (128, 64, 32), the right one shows the texels as they are.
    const ZT_Simple_Image_Texture texture = FourTexels({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    const std::vector<ZT_Parameter> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const auto textured = [&](float x) {
        ZT_Shell shell(SquareAt(x, 20, 20));
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        shell.Detach().set_vertex_parameters(corners, 1);
        shell.Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
        return shell;
    };
    ZT_Rendition view = CameraView(0xFF804020);
    view.set_surface(ZT_Surface({.texture = texture}));
    Begin();
    texture->decal = false;
    const ZT_Shell modulated = textured(20);
    Driver().draw(ZT_Actions::Shell3D, view, modulated);
    const VX_CachedTexture* record = Driver().CurrentTextureRecord();
    ASSERT_NE(record, nullptr);
    texture->decal = true;
    const ZT_Shell decal = textured(60);
    Driver().draw(ZT_Actions::Shell3D, view, decal);
    EXPECT_EQ(Driver().CurrentTextureRecord(), record);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "decal flipped");
    const uint32_t left = At(picture, 30, 30);
    EXPECT_NEAR(Red(left), 128, 1);
    EXPECT_EQ(Green(left), 0u);
    EXPECT_EQ(Blue(left), 0u);
    EXPECT_EQ(At(picture, 70, 30), 0xFFFF0000u);
}

TEST_P(GeometryActions, LeaveATextureTheEngineCannotSampleToTheHostAndDropTheCurrentRecord) {
    const std::array<uint32_t, 4> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    const ZT_Simple_Image_Texture sampled = FourTexels(texels);
    // An address mode that the engine does not know.
    const ZT_Simple_Image_Texture refused = FourTexels(texels);
    refused->u_mode = static_cast<ZT_Address_Mode>(9);
    const std::vector<ZT_Parameter> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const auto textured = [&](float x) {
        ZT_Shell shell(SquareAt(x, 20, 20));
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        shell.Detach().set_vertex_parameters(corners, 1);
        shell.Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
        return shell;
    };
    ZT_Rendition view = CameraView(0xFF123456);
    ZT_Rendition refusedView = view;
    view.set_surface(ZT_Surface({.texture = sampled}));
    refusedView.set_surface(ZT_Surface({.texture = refused}));
    Begin();
    const ZT_Shell first = textured(20);
    Driver().draw(ZT_Actions::Shell3D, view, first);
    ASSERT_NE(Driver().CurrentTextureRecord(), nullptr);

    const ZT_Shell second = textured(60);
    Driver().draw(ZT_Actions::Shell3D, refusedView, second);
    EXPECT_EQ(CopyOn(*second), nullptr);
    EXPECT_EQ(Driver().CurrentTextureRecord(), nullptr);

    // A surface without coordinates is not textured: it is drawn in its colour, and no record stays current.
    Driver().draw(ZT_Actions::Shell3D, view, first);
    ASSERT_NE(Driver().CurrentTextureRecord(), nullptr);
    ZT_Shell plain(SquareAt(100, 20, 20));
    plain.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    Driver().draw(ZT_Actions::Shell3D, view, plain);
    EXPECT_NE(CopyOn(*plain), nullptr);
    EXPECT_EQ(Driver().CurrentTextureRecord(), nullptr);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "textures refused");
    EXPECT_EQ(At(picture, 110, 30), 0xFF123456u);
}

// Out of memory, the batch of a textured shell's first draw is refused and the shell lost; the next shell, in another
// texture, makes the batch and must show its own texture.
TEST_P(GeometryActions, DrawAShellInItsOwnTextureAfterTheBatchOfAnotherWasRefused) {
    const auto texturedSquare = [](float x) {
        ZT_Shell shell(SquareAt(x, 15, 20));
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        shell.Detach().set_vertex_parameters(std::vector<ZT_Parameter>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1);
        shell.Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
        return shell;
    };
    const auto viewIn = [this](uint32_t color) {
        ZT_Rendition view = CameraView(0xFFFFFFFF);
        view.set_surface(ZT_Surface({.texture = FourTexels({color, color, color, color})}));
        return view;
    };
    Begin();
    Diagnostics::SetFaults({.refusedBuffers = 1});
    Driver().draw(ZT_Actions::Shell3D, viewIn(kRed), texturedSquare(10));
    Diagnostics::SetFaults({});
    Driver().draw(ZT_Actions::Shell3D, viewIn(kGreen), texturedSquare(110));
    const Picture picture = EndAndRead();
    KeepPicture(picture, "after_refused");
    EXPECT_EQ(picture.Count(kRed), 0);
    EXPECT_EQ(At(picture, 120, 25), kGreen);
}

TEST_P(GeometryActions, HideAFaceEntirelyUnderItselfDrawnAgainInAnotherShadingInPerspective) {
    // Two strips over a wavy surface, seen in perspective, depth-tested: one whose first triangle winds as its normals
    // face, one wound the other way. Unlit, a strip is oriented without a reference; lit, by its normals; so the two
    // draws pack some triangles with opposite windings. The second draw passes the depth test where its depth equals
    // the first's, so it must cover the first wholly, whichever shading comes first (a highlight is an unlit draw over
    // a lit one). A white light along the view lights a grey surface whose normals face the camera in its own grey.
    constexpr uint32_t kUnlit = 0xFFC02020;
    constexpr uint32_t kLit = 0xFF808080;
    const auto wavy = [](bool topFirst) {
        std::vector<ZT_Point> points;
        for (int column = 0; column <= 16; ++column) {
            const float x = 20 + 10.0f * static_cast<float>(column);
            for (const float y : topFirst ? std::array{85.0f, 50.0f} : std::array{45.0f, 15.0f})
                points.push_back({x, y, 1.5f * std::sin(x * 0.11f) + 0.02f * y - 1});
        }
        ZT_Tristrip strip(points);
        strip.Detach().set_vertex_normals(std::vector<ZT_Vector>(points.size(), {0, 0, 1}));
        return strip;
    };
    const auto view = [this](bool lit) {
        ZT_Rendition rendition = CameraView(lit ? kLit : kUnlit);
        ZT_Camera_Setup camera = rendition.camera().setup();
        camera.projection = 0;
        rendition.set_camera(ZT_Camera(camera, ZT_Precision::Single));
        rendition.set_depth_test(true);
        if (lit)
            rendition.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        return rendition;
    };
    for (const bool litFirst : {false, true}) {
        const char* order = litFirst ? "unlit over lit" : "lit over unlit";
        SCOPED_TRACE(order);
        std::array strips = {wavy(true), wavy(false)};
        // The first draw alone: what it covers.
        Begin();
        for (const ZT_Tristrip& strip : strips)
            Driver().draw(ZT_Actions::Tristrip3D, view(litFirst), strip);
        const Picture first = EndAndRead();
        const uint32_t firstColour = litFirst ? kLit : kUnlit;
        const uint32_t secondColour = litFirst ? kUnlit : kLit;
        const int covered = first.Count(firstColour);
        EXPECT_EQ(covered + first.Count(kWhite), kWidth * kHeight);
        EXPECT_GT(covered, 8000);

        Begin();
        for (const bool lit : {litFirst, !litFirst})
            for (const ZT_Tristrip& strip : strips)
                Driver().draw(ZT_Actions::Tristrip3D, view(lit), strip);
        const Picture both = EndAndRead();
        KeepPicture(both, litFirst ? "unlit over lit" : "lit over unlit");
        EXPECT_EQ(both.Count(firstColour), 0);
        EXPECT_EQ(both.Count(secondColour), covered);
    }
    ASSERT_TRUE(ProgramMisses().empty()) << ProgramMisses().front();
}

TEST_P(GeometryActions, DrawAViewThatReachesPastTheWindowAtItsOwnScaleCutAtTheWindow) {
    // Views of 100 x 50 pixels whose camera sees world 0..100 x 0..50, half of each past the window's left or right
    // edge; the half of the world that shows is drawn, filling the view's part of the window.
    struct Case {
        const char* what;
        ZT_Int_Rectangle view;
        ZT_Int_Rectangle shown;
        float worldLeft;
    };
    const Case cases[] = {
        {"past the left edge", {-50, 49, 20, 69}, {0, 49, 20, 69}, 50},
        {"past the right edge", {kWidth - 50, kWidth + 49, 20, 69}, {kWidth - 50, kWidth - 1, 20, 69}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        ZT_Rendition view = CameraView(0xFF0000FF);
        view.set_view_rectangle(c.view);
        view.set_window_sub_rectangle(c.shown);
        view.set_camera(ZT_Camera(
            {.position = {50, 25, 10}, .target = {50, 25, 0}, .field_width = 100, .field_height = 50, .projection = 1},
            ZT_Precision::Single));
        const float left = c.worldLeft;
        ZT_Shell shell(std::vector<ZT_Point>{{left, 0, 0}, {left + 50, 0, 0}, {left, 50, 0}, {left + 50, 50, 0}});
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        Driver().draw(ZT_Actions::Shell3D, view, shell);
        const Picture picture = EndAndRead();
        Picture expected(kWidth, kHeight, 0xFFFFFFFF);
        Fill(expected, c.shown, 0xFF0000FF);
        EXPECT_TRUE(SamePicture(picture, expected));
    }
}

/// A stippled strip is drawn by the host's routine, which colours its faces by the vertices, by the pieces or in the
/// rendition's colour, as the strip's colours and the rendition's face flags say; the pattern's own colour, between its
/// blue columns, is the one the host gives the faces. It once took the first vertex colour whenever the strip had
/// vertex colours, also where the rendition ignores them.
TEST_P(GeometryActions, FillAStippledStripInTheColourTheHostGivesItsFaces) {
    Zarvo_Global::Face_Pattern& stipple = ZARVO.face_patterns[size_t(ZT_Face_Mode::Stipple)];
    const Zarvo_Global::Face_Pattern saved = stipple;
    stipple = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    constexpr uint32_t kYellow = 0xFFFFFF00;
    struct Case {
        const char* name;
        bool ignoreVertexColors;
        bool pieceColors;
        uint32_t face;
    };
    for (const Case c : {Case{"by_vertex", false, false, kGreen}, Case{"vertices_ignored", true, false, kRed},
                         Case{"by_piece", true, true, kYellow}}) {
        SCOPED_TRACE(c.name);
        Begin();
        ZT_Tristrip strip(std::vector<ZT_Point>{{8, 8, 0}, {40, 8, 0}, {8, 24, 0}, {40, 24, 0}});
        strip.Detach().set_vertex_colors(std::vector<ZT_RGB32>(4, ZT_RGB32::from_argb(kGreen)));
        if (c.pieceColors)
            strip.Detach().set_segment_colors(std::vector<ZT_RGB32>(2, ZT_RGB32::from_argb(kYellow)));
        ZT_Rendition view = CameraView(kRed);
        view.set_color(ZT_RGB32::from_argb(kBlue), /*contrast=*/true);
        view.set_face_mode(ZT_Face_Mode::Stipple);
        view.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        if (c.ignoreVertexColors)
            view.set_face_flags(view.face_flags() | ZT_Face_Flag::IgnoreVertexColors);
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        const Picture picture = EndAndRead();
        KeepPicture(picture, std::string("stippled strip ") + c.name);
        for (int y = 10; y < 22; ++y) {
            for (int x = 10; x < 38; ++x)
                EXPECT_EQ(At(picture, x, y), x % 8 == 0 ? kBlue : c.face) << x << ", " << y;
        }
    }
    stipple = saved;
}

/// While the host draws a stippled 3D strip, the strip lends the pattern its vertices' colour; a host routine that
/// throws must not leave it lent, or a 2D stippled strip drawn after it takes that colour (or reads it from a strip
/// that is gone) in place of its own.
TEST_P(GeometryActions, LendNoColourToLaterStipplesWhenTheHostsStripRoutineThrows) {
    Zarvo_Global::Face_Pattern& stipple = ZARVO.face_patterns[size_t(ZT_Face_Mode::Stipple)];
    const Zarvo_Global::Face_Pattern saved = stipple;
    stipple = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    ZT_Tristrip strip(std::vector<ZT_Point>{{8, 8, 0}, {40, 8, 0}, {8, 24, 0}, {40, 24, 0}});
    strip.Detach().set_vertex_colors(std::vector<ZT_RGB32>(4, ZT_RGB32::from_argb(kGreen)));
    const auto stippled = [](ZT_Rendition rendition) {
        rendition.set_color(ZT_RGB32::from_argb(kBlue), /*contrast=*/true);
        rendition.set_face_mode(ZT_Face_Mode::Stipple);
        rendition.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        return rendition;
    };
    ZT_Rendition pen(Driver());
    pen.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
    pen.set_clip_rectangle({0, kWidth - 1, 0, kHeight - 1});
    pen.set_color(ZT_RGB32::from_argb(kRed));

    Begin();
    {
        const ZT_Routine_Observer observer([](std::string_view routine, const ZT_Rendition&) {
            if (routine == "ZD_Standard_Draw_3D_Tristrip")
                throw std::runtime_error("the host's strip failed");
        });
        EXPECT_THROW(Driver().draw(ZT_Actions::Tristrip3D, stippled(CameraView(kRed)), strip), std::runtime_error);
    }
    const ZT_Point later[] = {{60, 40}, {100, 40}, {60, 60}, {100, 60}};
    Driver().draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled(pen), 4, later);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "stipple after a throw");
    for (int y = 44; y < 56; ++y) {
        for (int x = 62; x < 98; ++x)
            EXPECT_EQ(At(picture, x, y), x % 8 == 0 ? kBlue : kRed) << x << ", " << y;
    }
    stipple = saved;
}

INSTANTIATE_ON_EVERY_SETUP(GeometryActions);

}  // namespace
}  // namespace Brivant::Graphics::Testing
