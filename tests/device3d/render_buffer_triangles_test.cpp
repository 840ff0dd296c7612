// Render buffers of triangles drawn through the loaded module: in their vertices' colours or the rendition's when
// nothing lights them, lit by the rendition's own lights and by no earlier draw's, at the vertices and per pixel.
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <format>
#include <string>
#include <utility>
#include <vector>

#include "device_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using RenderBufferTriangles = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(RenderBufferTriangles);

constexpr uint32_t kWindow = 0xFF202020;
constexpr uint32_t kRenditionColor = 0xFF806040;
constexpr uint32_t kVertexColor = 0xFF3366CC;
constexpr float kLight = 0.25f;

/// The colour that a grey light of `kLight` from the viewer gives a surface facing it whose diffuse colour is
/// `diffuse`, with a white specular colour of shininess 1: each channel c becomes kLight c + kLight.
uint32_t LitByTheLight(uint32_t diffuse) {
    uint32_t color = 0xFF000000;
    for (const int shift : {0, 8, 16}) {
        const float channel = static_cast<float>((diffuse >> shift) & 0xFF) / 255;
        color |= static_cast<uint32_t>(std::lround(255 * std::min(1.0f, kLight * channel + kLight))) << shift;
    }
    return color;
}

/// The front view in the rendition's colour, lit by `lights` per pixel or at the vertices.
ZT_Rendition LitFront(View3D& view, const std::vector<ZT_Light>& lights, bool perPixel) {
    ZT_Rendition lit = view.FrontCamera(kWindow, kRenditionColor);
    lit.set_light_list(ZT_Light_List(lights));
    if (perPixel)
        lit.set_shading_mode(ZT_Shading_Mode::PerPixel);
    return lit;
}

/// A square from `x0` to x0 + 16 on rows 16 to 32, as two indexed triangles facing the viewer, each vertex with the
/// normal (0, 0, 1) and, with `colored`, the colour word `color`.
ZT_RenderBuffer Square(float x0, bool colored, uint32_t color = kVertexColor) {
    const float corners[4][2] = {{x0, 16}, {x0 + 16, 16}, {x0, 32}, {x0 + 16, 32}};
    std::vector<float> vertices;
    for (const auto& corner : corners) {
        vertices.insert(vertices.end(), {corner[0], corner[1], 0, 0, 0, 1});
        if (colored)
            vertices.push_back(std::bit_cast<float>(color));
    }
    const uint32_t flags = ZT_Render_Buffer_Flag::Normal | (colored ? ZT_Render_Buffer_Flag::Color : 0);
    return ZT_RenderBuffer(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, flags, std::move(vertices),
                                                    std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
}

/// The picture's colour at host pixel (x, y), y upwards.
uint32_t At(const Picture& picture, int x, int y) {
    return picture.At(x, 47 - y);
}

/// An opaque colour of three channels.
uint32_t Opaque(long red, long green, long blue) {
    return 0xFF000000 | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(blue);
}

/// The largest difference between the red, green or blue bytes of two colours.
int ChannelDistance(uint32_t a, uint32_t b) {
    int distance = 0;
    for (const int shift : {0, 8, 16})
        distance =
            std::max(distance, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return distance;
}

// A buffer's own copy keeps its indices whole: a triangle of the first vertices and one of the last of more vertices
// than 16-bit indices reach are both drawn, at the first draw and from the copy again; 16-bit indices also draw.
TEST_P(RenderBufferTriangles, IndicesReachEveryVertexOfALargeBuffer) {
    struct Case {
        int count;
        bool sixteenBits;
    };
    for (const Case c : {Case{40, true}, Case{65536 + 30, false}, Case{200000, false}}) {
        const std::string label = std::format("{} vertices, {}-bit indices", c.count, c.sixteenBits ? 16 : 32);
        SCOPED_TRACE(label);
        View3D& view = Open();
        ASSERT_TRUE(view.Establish());
        const ZT_Rendition unlit = view.FrontCamera(kWindow, kRenditionColor);
        // Every vertex faces the viewer at the origin, but for two triangles: one over columns 4 to 20, of the first
        // three vertices, and one over columns 40 to 56, of the last three.
        std::vector<float> vertices(size_t(c.count) * 6, 0.0f);
        const auto place = [&vertices](int vertex, float x, float y) {
            vertices[size_t(vertex) * 6] = x;
            vertices[size_t(vertex) * 6 + 1] = y;
        };
        for (int vertex = 0; vertex < c.count; ++vertex)
            vertices[size_t(vertex) * 6 + 5] = 1;
        const int last = c.count - 1;
        for (const auto& [vertex, x0] : {std::pair{0, 4}, std::pair{last - 2, 40}}) {
            place(vertex, float(x0), 16);
            place(vertex + 1, float(x0 + 16), 16);
            place(vertex + 2, float(x0), 32);
        }
        const std::vector<uint32_t> indices = {0, 1, 2, uint32_t(last - 2), uint32_t(last - 1), uint32_t(last)};
        auto* data =
            c.sixteenBits
                ? new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
                                           std::move(vertices), std::vector<uint16_t>(indices.begin(), indices.end()))
                : new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
                                           std::move(vertices), indices);
        data->set_no_culling(true);
        const ZT_RenderBuffer buffer(data);
        for (const char* draw : {"first", "second"}) {
            view.Begin(kWindow);
            ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(&view.Device(), unlit, buffer));
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::format("{} {}", label, draw));
            EXPECT_EQ(At(picture, 7, 19), kRenditionColor) << draw;
            EXPECT_EQ(At(picture, 43, 19), kRenditionColor) << draw;
            EXPECT_EQ(At(picture, 30, 19), kWindow) << draw;
        }
        Close(view);
    }
}

// Nothing lights an unlit buffer: it shows its vertices' colours, or the rendition's without them, and a lit draw
// before it in the same picture lends it none of its lights.
TEST_P(RenderBufferTriangles, UnlitShowTheirOwnColoursWhateverWasLitBefore) {
    for (const bool colored : {true, false}) {
        for (const bool litBefore : {false, true}) {
            const std::string label = std::format("{}, {}", colored ? "vertex colours" : "rendition colour",
                                                  litBefore ? "lit before" : "alone");
            SCOPED_TRACE(label);
            View3D& view = Open();
            ASSERT_TRUE(view.Establish());
            ZT_Device_Data* device = &view.Device();
            const ZT_Rendition unlit = view.FrontCamera(kWindow, kRenditionColor);
            view.Begin(kWindow);
            if (litBefore) {
                // A red light from the viewer on a white square to the left.
                ZT_Rendition lit = unlit;
                lit.set_light_list(ZT_Light_List({ZT_Light::distant({1, 0, 0}, {0, 0, -1})}));
                ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, lit, Square(4, true, 0xFFFFFFFF)));
            }
            ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, unlit, Square(40, colored)));
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, "unlit triangles " + label);
            const uint32_t expected = colored ? kVertexColor : kRenditionColor;
            for (const auto& [x, y] : {std::pair{48, 24}, std::pair{41, 17}, std::pair{55, 31}})
                EXPECT_EQ(At(picture, x, y), expected) << "at " << x << ", " << y;
            EXPECT_EQ(At(picture, 36, 24), kWindow);
            if (litBefore) {
                EXPECT_EQ(At(picture, 12, 24) & 0x00FFFF, 0u) << "the lit square is red";
            }
            Close(view);
        }
    }
}

// Lit, the surface's diffuse and specular colours are white and its shininess 1; the vertices' colours, where given,
// are the diffuse colour. A grey light of 0.25 from the viewer on a surface facing it gives each channel c of the
// diffuse colour 0.25 c + 0.25 (the highlight's half vector is the normal): the same at the vertices (the smooth
// shading of the basic material), per pixel, and in the lit family that the buffer's shading flag asks for.
TEST_P(RenderBufferTriangles, LitByTheRenditionsLightAtTheVerticesAndPerPixel) {
    enum class Shading { Vertices, FlaggedBuffer, PerPixel };
    for (const Shading shading : {Shading::Vertices, Shading::FlaggedBuffer, Shading::PerPixel}) {
        for (const bool colored : {true, false}) {
            const std::string label = std::format("{}, {}",
                                                  shading == Shading::Vertices        ? "at the vertices"
                                                  : shading == Shading::FlaggedBuffer ? "shading flag"
                                                                                      : "per pixel",
                                                  colored ? "vertex colours" : "no colours");
            SCOPED_TRACE(label);
            View3D& view = Open();
            ASSERT_TRUE(view.Establish());
            ZT_Device_Data* device = &view.Device();
            const ZT_Rendition lit =
                LitFront(view, {ZT_Light::distant({kLight, kLight, kLight}, {0, 0, -1})}, shading == Shading::PerPixel);
            ZT_RenderBuffer buffer = Square(24, colored);
            if (shading == Shading::FlaggedBuffer)
                buffer.Detach().set_shading(true);
            view.Begin(kWindow);
            ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, lit, buffer));
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, "lit triangles " + label);
            const uint32_t want = LitByTheLight(colored ? kVertexColor : 0xFFFFFFFF);
            for (const auto& [x, y] : {std::pair{32, 24}, std::pair{25, 17}, std::pair{39, 31}})
                EXPECT_LE(ChannelDistance(At(picture, x, y), want), 1)
                    << std::format("{:08X} for {:08X} at {}, {}", At(picture, x, y), want, x, y);
            EXPECT_EQ(At(picture, 20, 24), kWindow);
            Close(view);
        }
    }
}

// Gooch shading tones a buffer from cool to warm by its colours, as it does a shell, and adds a highlight only where
// the rendition's surface has one; that highlight is white, as the other shadings light a buffer. With the default
// light (-1, 1, -1) of the eye's frame and a face turned to the viewer, whose eye normal is (0, 0, -1), the warm tone
// weighs t = (1 / sqrt 3 + 1) / 2. Green vertices take the cube's corner entry 2: cool (0.1, 0.1, 0.7) + 0.2 green,
// warm (0.45, 0.45, 0.2) + 0.6 green; a blue rendition without vertex colours entry 1: cool (0.1, 0.5, 0.15) + 0.2
// blue, warm (0.35, 0.4, 0.1) + 0.6 blue. The light reflected about that normal is (1, -1, -1) / sqrt 3, which meets
// the view vector (0, 0, 1) at -1 / sqrt 3: a surface of shininess 1.25, a power of 5, adds 3^-2.5 of its highlight
// colour to every channel.
TEST_P(RenderBufferTriangles, GoochShadedTakeTheirTonesAndAWhiteHighlightOnlyWhereTheSurfaceHasOne) {
    const double t = (1 / std::sqrt(3.0) + 1) / 2;
    const double highlight = std::pow(3.0, -2.5);
    const struct {
        const char* what;
        bool colored;
        bool shiny;
    } cases[] = {
        {"green vertices", true, false},
        {"a blue rendition", false, false},
        {"green vertices under a red highlight", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double added = c.shiny ? highlight : 0;
        const auto tone = [&](double cool, double warm) {
            return std::lround(255 * std::min(cool + (warm - cool) * t + added, 1.0));
        };
        View3D& view = Open();
        ASSERT_TRUE(view.Establish());
        ZT_Rendition gooch = view.FrontCamera(kWindow, 0xFF0000FF);
        gooch.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch));
        if (c.shiny)
            gooch.set_surface(ZT_Surface({.specular = {1, 0, 0, 1}, .shininess = 1.25f}));
        view.Begin(kWindow);
        ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(&view.Device(), gooch, Square(24, c.colored, 0xFF00FF00)));
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::string("Gooch, ") + c.what);
        const uint32_t want = c.colored ? Opaque(tone(0.1, 0.45), tone(0.3, 1.0), tone(0.7, 0.2))
                                        : Opaque(tone(0.1, 0.35), tone(0.5, 0.4), tone(0.35, 0.7));
        for (const auto& [x, y] : {std::pair{32, 24}, std::pair{25, 17}, std::pair{39, 31}})
            EXPECT_LE(ChannelDistance(At(picture, x, y), want), 1)
                << std::format("{:08X} for {:08X} at {}, {}", At(picture, x, y), want, x, y);
        Close(view);
    }
}

// Lights beyond one pass are drawn in further passes that add to the first: ten lights of a tenth of 0.25 at the
// vertices, whose passes hold eight each, and two of half of it per pixel, whose passes hold one each, light a
// buffer as the one light of 0.25 above does, at its first draw and from its own copy at the second. Each pass rounds
// its share, so two passes may land a step further from the sum than one.
TEST_P(RenderBufferTriangles, LightsBeyondOnePassAddUpAsOneLightOfTheirSum) {
    for (const bool perPixel : {false, true}) {
        for (const bool colored : {true, false}) {
            const int count = perPixel ? 2 : 10;
            const float each = kLight / float(count);
            const std::string label = std::format("{} lights {}, {}", count, perPixel ? "per pixel" : "at the vertices",
                                                  colored ? "vertex colours" : "no colours");
            SCOPED_TRACE(label);
            View3D& view = Open();
            ASSERT_TRUE(view.Establish());
            ZT_Device_Data* device = &view.Device();
            const ZT_Rendition lit =
                LitFront(view, std::vector<ZT_Light>(size_t(count), ZT_Light::distant({each, each, each}, {0, 0, -1})),
                         perPixel);
            const ZT_RenderBuffer buffer = Square(24, colored);
            for (int draw = 0; draw < 2; ++draw) {
                view.Begin(kWindow);
                ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, lit, buffer));
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture, std::format("{}, draw {}", label, draw + 1));
                const uint32_t want = LitByTheLight(colored ? kVertexColor : 0xFFFFFFFF);
                for (const auto& [x, y] : {std::pair{32, 24}, std::pair{25, 17}, std::pair{39, 31}})
                    EXPECT_LE(ChannelDistance(At(picture, x, y), want), 2)
                        << std::format("draw {}: {:08X} for {:08X} at {}, {}", draw, At(picture, x, y), want, x, y);
            }
            Close(view);
        }
    }
}

// A translucent material lets the window through a buffer whatever its colours come from: the rendition's or its
// vertices', unlit, lit at the vertices and per pixel. Half of each colour lies over half of the window's 32; a grey
// light of 0.25 from the viewer gives each channel c of a white or vertex-coloured surface 0.25 c + 0.25. Two lights
// of 1 saturate every channel, and the sum is blended, not each light's share by itself. Each buffer is drawn at its
// first draw and from its own copy, then under an opaque material, which makes the copy anew: at every level.
TEST_P(RenderBufferTriangles, TranslucentMaterialsLetTheWindowThroughWhateverTheColoursAndLights) {
    const ZT_Light quarter = ZT_Light::distant({kLight, kLight, kLight}, {0, 0, -1});
    const ZT_Light whole = ZT_Light::distant({1, 1, 1}, {0, 0, -1});
    // The colour that 0.25 of light gives a surface of diffuse colour `diffuse`, before any blend.
    const auto litQuarter = [&](uint32_t diffuse) {
        const auto channel = [&](int shift) { return 255 * (kLight * ((diffuse >> shift) & 0xFF) / 255 + kLight); };
        return std::array<double, 3>{channel(16), channel(8), channel(0)};
    };
    const struct {
        const char* what;
        bool colored;
        std::vector<ZT_Light> lights;
        bool perPixel;
        std::array<double, 3> opaque;  ///< What the surface shows drawn opaque.
        bool flagged = false;          ///< The buffer's shading flag asks for the lit family.
    } cases[] = {
        {"unlit, the rendition's colour", false, {}, false, {128, 96, 64}},
        {"unlit, vertex colours", true, {}, false, {51, 102, 204}},
        {"lit at the vertices", false, {quarter}, false, litQuarter(0xFFFFFFFF)},
        {"lit at the vertices, vertex colours", true, {quarter}, false, litQuarter(kVertexColor)},
        {"per pixel", false, {quarter}, true, litQuarter(0xFFFFFFFF)},
        {"per pixel, vertex colours", true, {quarter}, true, litQuarter(kVertexColor)},
        {"the shading flag", false, {quarter}, false, litQuarter(0xFFFFFFFF), true},
        {"the shading flag, vertex colours", true, {quarter}, false, litQuarter(kVertexColor), true},
        {"per pixel, two whole lights", false, {whole, whole}, true, {255, 255, 255}},
        {"per pixel, two whole lights, vertex colours", true, {whole, whole}, true, {255, 255, 255}},
    };
    ZT_Surface_Values glass;
    glass.opacity = 0.5f;
    View3D& view = Open();
    for (const Level level : kLevels) {
        SCOPED_TRACE(NameOf(level));
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        ASSERT_TRUE(view.Establish());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ZT_RenderBuffer buffer = Square(24, c.colored);
            buffer.Detach().set_shading(c.flagged);
            for (const char* draw : {"first", "from its copy", "opaque"}) {
                const bool translucent = draw[0] != 'o';
                ZT_Rendition rendition = LitFront(view, c.lights, c.perPixel);
                rendition.set_surface(ZT_Surface(translucent ? glass : ZT_Surface_Values{}));
                view.Begin(kWindow);
                ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(&view.Device(), rendition, buffer));
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture, std::format("{} {}, {}", draw, c.what, NameOf(level)));
                const auto shown = [&](int channel) {
                    return std::lround(translucent ? c.opaque[channel] / 2 + 16 : c.opaque[channel]);
                };
                const uint32_t want = Opaque(shown(0), shown(1), shown(2));
                for (const auto& [x, y] : {std::pair{32, 24}, std::pair{25, 17}, std::pair{39, 31}})
                    EXPECT_LE(ChannelDistance(At(picture, x, y), want), 1)
                        << std::format("{}: {:08X} for {:08X} at {}, {}", draw, At(picture, x, y), want, x, y);
                EXPECT_EQ(At(picture, 20, 24), kWindow);
            }
        }
    }
}

// Gooch tones keep the alpha of their colours: translucent vertex colours, or a translucent material over vertex
// colours or the rendition's, blend the tones of the same buffer drawn opaque over the window by that alpha, 128 of
// 255 here.
TEST_P(RenderBufferTriangles, GoochTonesBlendByTheirColoursAlpha) {
    ZT_Surface_Values glass;
    glass.opacity = 0.5f;
    const struct {
        const char* what;
        bool colored;
        uint32_t color;  ///< Of the vertices.
        bool glass;
    } cases[] = {
        {"translucent vertex colours", true, 0x8000FF00, false},
        {"vertex colours under a translucent material", true, 0xFF00FF00, true},
        {"the rendition's colour under a translucent material", false, 0, true},
    };
    View3D& view = Open();
    ASSERT_TRUE(view.Establish());
    const auto draw = [&](bool colored, uint32_t color, bool translucent, const std::string& label) {
        ZT_Rendition gooch = view.FrontCamera(kWindow, 0xFF0000FF);
        gooch.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch));
        if (translucent)
            gooch.set_surface(ZT_Surface(glass));
        view.Begin(kWindow);
        EXPECT_TRUE(view.Get(Options::DrawRenderBuffer)(&view.Device(), gooch, Square(24, colored, color)));
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, "Gooch " + label);
        return At(picture, 32, 24);
    };
    constexpr double kAlpha = 128.0 / 255;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t opaque = draw(c.colored, c.color | 0xFF000000, false, std::string(c.what) + ", opaque");
        EXPECT_NE(opaque, kWindow);
        const auto blended = [&](int shift) {
            return std::lround(kAlpha * ((opaque >> shift) & 0xFF) + (1 - kAlpha) * ((kWindow >> shift) & 0xFF));
        };
        const uint32_t want = Opaque(blended(16), blended(8), blended(0));
        const uint32_t shown = draw(c.colored, c.color, c.glass, c.what);
        EXPECT_LE(ChannelDistance(shown, want), 1) << std::format("{:08X} for {:08X} over {:08X}", shown, want, opaque);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
