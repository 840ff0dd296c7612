// Shells whose values come one a point or one a face, without lists by corner, drawn through the loaded module: each
// corner takes the texture coordinates of its point, and each face (a run of corners) its own colour and normal.
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <format>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "device_3d_fixture.h"
#include "support/four_texels.h"

namespace Brivant::Graphics::Testing {
namespace {

using ShellValues = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(ShellValues);

constexpr uint32_t kWindow = 0xFF202020;
constexpr uint32_t kYellow = 0xFFFFFF00;

/// Two squares of side 16 on rows 16 to 32, from x = 8 and from x = 36, each a run of its four points in strip order:
/// two faces.
ZT_Shell TwoSquares() {
    std::vector<ZT_Point> points;
    for (const float x : {8.0f, 36.0f})
        points.insert(points.end(), {{x, 16, 0}, {x + 16, 16, 0}, {x, 32, 0}, {x + 16, 32, 0}});
    ZT_Shell shell(points);
    shell.Detach().set_polygons(std::vector<int32_t>{4, 4}, std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7});
    return shell;
}

/// The picture's colour at host pixel (x, y), y upwards.
uint32_t At(const Picture& picture, int x, int y) {
    return picture.At(x, 47 - y);
}

/// Draws the shell in a picture of its own and answers the picture.
Picture Drawn(View3D& view, const ZT_Rendition& rendition, const ZT_Shell& shell, const std::string& label) {
    view.Begin(kWindow);
    view->draw(ZT_Actions::Shell3D, rendition, shell);
    view.EndAndShow();
    Picture picture = view.Read();
    KeepPicture(picture, label);
    return picture;
}

// Unlit, lit, and drawn by the host's own routine when the driver refuses a shell of more cutting planes than its
// programs take (planes that cut nothing here).
TEST_P(ShellValues, EachFaceTakesItsOwnColourUnlitLitAndByTheHost) {
    enum class Way { Unlit, Lit, ByTheHost };
    for (const Way way : {Way::Unlit, Way::Lit, Way::ByTheHost}) {
        const std::string label = way == Way::Unlit ? "unlit" : way == Way::Lit ? "lit" : "by the host";
        SCOPED_TRACE(label);
        View3D& view = Open();
        ASSERT_TRUE(view.Establish());
        ZT_Shell shell = TwoSquares();
        shell.Detach().set_segment_colors(std::vector<ZT_RGB32>{ZT_RGB32::from_argb(kRed), ZT_RGB32::from_argb(kBlue)});
        ZT_Rendition rendition = view.FrontCamera(kWindow, 0xFF808080);
        if (way == Way::ByTheHost)
            rendition.set_cutting_planes(ZT_Cutting_Plane_Set(std::vector<ZT_Plane>(9, ZT_Plane{0, 0, 1, -100})));
        if (way == Way::Lit) {
            // A full white light from the viewer on faces that face it: each reflects its colour unchanged.
            shell.Detach().set_segment_normals(std::vector<ZT_Vector>(2, {0, 0, 1}));
            rendition.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        }
        const Picture picture = Drawn(view, rendition, shell, "face colours " + label);
        for (const auto& [x, y] : {std::pair{9, 17}, std::pair{16, 24}, std::pair{23, 31}})
            EXPECT_EQ(At(picture, x, y), kRed) << "at " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{37, 17}, std::pair{44, 24}, std::pair{51, 31}})
            EXPECT_EQ(At(picture, x, y), kBlue) << "at " << x << ", " << y;
        EXPECT_EQ(At(picture, 30, 24), kWindow);
        Close(view);
    }
}

// Face colours given in the host's other colour form, beside colours at the points that the rendition ignores: the
// faces take their own colours, as they do when given in the 32-bit form. They once took the rendition's grey, the
// face colours never made into the form that the driver reads.
TEST_P(ShellValues, FacesTakeColoursOfTheOtherFormWhereThePointsColoursAreIgnored) {
    for (const bool otherForm : {false, true}) {
        SCOPED_TRACE(otherForm ? "other form" : "32-bit form");
        View3D& view = Open();
        ASSERT_TRUE(view.Establish());
        ZT_Shell shell = TwoSquares();
        shell.Detach().set_vertex_colors(std::vector<ZT_RGB32>(8, ZT_RGB32::from_argb(kGreen)));
        if (otherForm)
            shell.Detach().set_segment_colors(std::vector<ZT_RGBA>{{1, 0, 0, 1}, {0, 0, 1, 1}});
        else
            shell.Detach().set_segment_colors(
                std::vector<ZT_RGB32>{ZT_RGB32::from_argb(kRed), ZT_RGB32::from_argb(kBlue)});
        ZT_Rendition rendition = view.FrontCamera(kWindow, 0xFF808080);
        rendition.set_face_flags(rendition.face_flags() | ZT_Face_Flag::IgnoreVertexColors);
        const Picture picture = Drawn(view, rendition, shell, otherForm ? "other form" : "32-bit form");
        EXPECT_EQ(At(picture, 16, 24), kRed);
        EXPECT_EQ(At(picture, 44, 24), kBlue);
        Close(view);
    }
}

TEST_P(ShellValues, EachFaceIsLitByItsOwnNormal) {
    // A white surface under a grey light of 0.5 from the viewer, with no specular colour nor ambient light: a face
    // whose normal makes the angle a with the light reflects 0.5 cos a. The second face's normal (0, 0.6, 0.8) makes
    // cos a = 0.8.
    View3D& view = Open();
    ASSERT_TRUE(view.Establish());
    ZT_Shell shell = TwoSquares();
    shell.Detach().set_segment_normals(std::vector<ZT_Vector>{{0, 0, 1}, {0, 0.6f, 0.8f}});
    ZT_Rendition rendition = view.FrontCamera(kWindow, 0xFFFFFFFF);
    rendition.set_light_list(ZT_Light_List({ZT_Light::distant({0.5, 0.5, 0.5}, {0, 0, -1})}));
    const Picture picture = Drawn(view, rendition, shell, "face normals");
    const auto grey = [](double level) {
        const auto byte = static_cast<uint32_t>(std::lround(255 * level));
        return 0xFF000000 | byte << 16 | byte << 8 | byte;
    };
    for (const auto& [x, y, level] : {std::tuple{16, 24, 0.5}, std::tuple{44, 24, 0.4}}) {
        const uint32_t color = At(picture, x, y);
        const int want = static_cast<int>(grey(level) & 0xFF);
        for (const int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((color >> shift) & 0xFF), want, 1)
                << std::format("{:08X} at {}, {}", color, x, y);
    }
    Close(view);
}

// The lit surfaces' material takes its vertex layout and where its diffuse colour comes from as it is readied for a
// batch: a shell with colours drawn after one without under the same rendition, or the other way round, takes its own.
TEST_P(ShellValues, ALitShellWithColoursAndOneWithoutEachTakeTheirOwnInOnePicture) {
    // One square of side 16 on rows 16 to 32 from `x`, facing the viewer; with `color`, that is its face's colour.
    const auto square = [](float x, std::optional<uint32_t> color) {
        ZT_Shell shell(std::vector<ZT_Point>{{x, 16, 0}, {x + 16, 16, 0}, {x, 32, 0}, {x + 16, 32, 0}});
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        shell.Detach().set_segment_normals(std::vector<ZT_Vector>{{0, 0, 1}});
        if (color)
            shell.Detach().set_segment_colors(std::vector<ZT_RGB32>{ZT_RGB32::from_argb(*color)});
        return shell;
    };
    constexpr uint32_t kGrey = 0xFF808080;
    for (const bool colouredFirst : {false, true}) {
        SCOPED_TRACE(colouredFirst ? "coloured first" : "plain first");
        View3D& view = Open();
        ASSERT_TRUE(view.Establish());
        // A full white light from the viewer: each face reflects its colour, or the rendition's, unchanged.
        ZT_Rendition rendition = view.FrontCamera(kWindow, kGrey);
        rendition.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        const ZT_Shell plain = square(8, std::nullopt);
        const ZT_Shell coloured = square(36, kRed);
        view.Begin(kWindow);
        for (const ZT_Shell* shell : colouredFirst ? std::array{&coloured, &plain} : std::array{&plain, &coloured})
            view->draw(ZT_Actions::Shell3D, rendition, *shell);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, colouredFirst ? "coloured then plain" : "plain then coloured");
        for (const auto& [x, y] : {std::pair{9, 17}, std::pair{16, 24}, std::pair{23, 31}}) {
            EXPECT_EQ(At(picture, x, y), kGrey) << "at " << x << ", " << y;
            EXPECT_EQ(At(picture, x + 28, y), kRed) << "at " << x + 28 << ", " << y;
        }
        Close(view);
    }
}

TEST_P(ShellValues, EachCornerTakesTheTextureCoordinatesOfItsPoint) {
    // (u, v) at each square's corners in strip order; v runs up, and the image's top row lies at v = 1. Point sampling
    // gives each quarter of a square one texel, unlit and modulated by white, so exactly.
    View3D& view = Open();
    ASSERT_TRUE(view.Establish());
    ZT_Shell shell = TwoSquares();
    const std::vector<ZT_Parameter> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    std::vector<ZT_Parameter> parameters = square;
    parameters.insert(parameters.end(), square.begin(), square.end());
    shell.Detach().set_vertex_parameters(parameters, 1);
    ZT_Rendition rendition = view.FrontCamera(kWindow, 0xFFFFFFFF);
    const ZT_Simple_Image_Texture texture = FourTexels({kRed, kGreen, kBlue, kYellow});
    rendition.set_surface(ZT_Surface({.texture = texture}));
    const Picture picture = Drawn(view, rendition, shell, "texture coordinates");
    for (const int x0 : {8, 36}) {
        EXPECT_EQ(At(picture, x0 + 4, 28), kRed) << x0;
        EXPECT_EQ(At(picture, x0 + 12, 28), kGreen) << x0;
        EXPECT_EQ(At(picture, x0 + 4, 20), kBlue) << x0;
        EXPECT_EQ(At(picture, x0 + 12, 20), kYellow) << x0;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
