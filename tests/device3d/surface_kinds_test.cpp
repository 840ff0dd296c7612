// Every kind of surface material through the loaded module: the colour and the opacity that its values give it,
// lit and unlit, under an opaque and a translucent pen, whichever way the surface reaches the engine: drawn alone,
// gathered by consolidation, in a long-term section, or from buffers of its own; and when the material of each
// surface changes from one picture to the next.
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "device_3d_fixture.h"
#include "host/view.h"
#include "support/four_texels.h"

namespace Brivant::Graphics::Testing {
namespace {

using SurfaceKinds = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(SurfaceKinds);

constexpr uint32_t kWindow = 0xFF202020;
constexpr int kBandHeight = 3;
constexpr int kBandPitch = 4;

/// The bottom row of band `slot`; the window's first row is left out, where a camera view as large as the window
/// does not reach.
int BottomOf(int slot) {
    return 1 + kBandPitch * slot;
}

/// Columns 4 to 59 of the rows `bottom` up to `bottom` + 2, facing the camera, in `quads` quads side by side, with a
/// normal and texture coordinates at each point.
ZT_Shell BandShell(int bottom, int quads) {
    const float y0 = static_cast<float>(bottom) - 0.5f;
    const float y1 = y0 + kBandHeight;
    std::vector<ZT_Point> points;
    std::vector<ZT_Parameter> coordinates;
    for (int i = 0; i <= quads; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(quads);
        points.insert(points.end(), {{4 + 56 * u, y0, 0}, {4 + 56 * u, y1, 0}});
        coordinates.insert(coordinates.end(), {{u, 0, 0}, {u, 1, 0}});
    }
    // Each quad's corners go lower left, lower right, upper left, upper right.
    std::vector<int32_t> list;
    for (int i = 0; i < quads; ++i)
        list.insert(list.end(), {2 * i, 2 * i + 2, 2 * i + 1, 2 * i + 3});
    ZT_Shell shell(points);
    shell.Detach().set_polygons(std::vector<int32_t>(static_cast<size_t>(quads), 4), list);
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(points.size(), {0, 0, 1}));
    shell.Detach().set_vertex_parameters(coordinates, 1);
    return shell;
}

/// The same band as one small strip of two triangles, which consolidation gathers.
ZT_Tristrip BandStrip(int bottom) {
    const float y0 = static_cast<float>(bottom) - 0.5f;
    const float y1 = y0 + kBandHeight;
    ZT_Tristrip strip(std::vector<ZT_Point>{{4, y0, 0}, {60, y0, 0}, {4, y1, 0}, {60, y1, 0}});
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
    strip.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    strip.Detach().set_vertex_parameters(std::vector<ZT_Parameter>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1);
    return strip;
}

struct Rgb {
    double r, g, b;
};

enum class Lighting { None, AtTheVertices, AtEveryPixel };

/// A surface, and what its values make of it: the diffuse colour that the light scales (the pen's where it has
/// none), and the opacity lit and unlit (the pen's alpha where it has none; unlit, the pen's colour is weakened by
/// the material's opacity).
struct Kind {
    std::string what;
    std::optional<ZT_Surface_Values> surface;
    std::optional<Rgb> diffuse;
    /// The one texel of its texture, 0 to 1, where it has one.
    std::optional<double> texel;
    std::optional<double> litOpacity;
    double unlitOpacity = 1;
};

/// What a band shows: lit by a white distant light at N . L = 0.8, or unlit, over the window's 32.
Rgb Expected(const Kind& kind, uint32_t pen, Lighting lighting) {
    const Rgb penColor{((pen >> 16) & 0xFF) / 255.0, ((pen >> 8) & 0xFF) / 255.0, (pen & 0xFF) / 255.0};
    const double penAlpha = (pen >> 24) / 255.0;
    Rgb color = penColor;
    double alpha = penAlpha * kind.unlitOpacity;
    const double texel = kind.texel.value_or(1);
    if (lighting == Lighting::None) {
        color = {color.r * texel, color.g * texel, color.b * texel};
    } else {
        // Lit at the vertices a texel tints the diffuse colour; lit per pixel it takes its place.
        color = kind.diffuse.value_or(penColor);
        if (kind.texel && lighting == Lighting::AtEveryPixel)
            color = {texel, texel, texel};
        else
            color = {color.r * texel, color.g * texel, color.b * texel};
        color = {0.8 * color.r, 0.8 * color.g, 0.8 * color.b};
        alpha = kind.litOpacity.value_or(penAlpha);
    }
    const auto over = [&](double value) { return alpha * 255 * value + (1 - alpha) * 32; };
    return {over(color.r), over(color.g), over(color.b)};
}

testing::AssertionResult Shows(uint32_t pixel, const Rgb& expected) {
    const auto within = [](uint32_t value, double wanted) { return std::abs(double(value & 0xFF) - wanted) <= 1.5; };
    if (within(pixel >> 16, expected.r) && within(pixel >> 8, expected.g) && within(pixel, expected.b))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << pixel << std::dec << " is not " << expected.r << ", "
                                       << expected.g << ", " << expected.b;
}

enum class Path { Alone, Consolidated, LongTerm, OwnBuffers };

// Each kind takes the colours and the opacity that its values name, and no other: the pen's alpha reaches only the
// kinds without an opacity of their own, and never a procedural surface, lit. Unlit, each shows the pen's colour
// weakened by its material's opacity. The same holds wherever the surface is drawn from, at every level, and when
// the materials move one band down between pictures, the same shells drawn again.
TEST_P(SurfaceKinds, ShowTheColourAndOpacityOfTheirValuesOnEveryPathAtEveryLevel) {
    View3D& view = Open();
    ZT_Surface_Values base;
    base.color = {0.1f, 0.2f, 0.3f, 1};
    base.second_color = {0.4f, 0.5f, 0.6f, 1};
    base.ambient = {0.5f, 0.5f, 0.5f, 1};
    base.diffuse = {0.8f, 0.6f, 0.4f, 1};
    base.parameters = {1, 2, 3, 4};
    const auto of = [&](ZT_Surface_Kind kind, float opacity, ZT_Texture texture = {}) {
        ZT_Surface_Values values = base;
        values.kind = kind;
        values.opacity = opacity;
        values.texture = std::move(texture);
        return values;
    };
    const Rgb diffuse{0.8, 0.6, 0.4};
    const ZT_Texture white = FourTexels({kWhite, kWhite, kWhite, kWhite});
    const ZT_Texture grey = FourTexels({0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080});
    // The lights meet no ambient colour of a material: only the distant light's diffuse part shows.
    const std::vector<Kind> kinds = {
        {"no material", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"coloured, its opacity unread", of(ZT_Surface_Kind::Colored, 0.5f), Rgb{0.1, 0.2, 0.3}, std::nullopt,
         std::nullopt},
        {"standard", of(ZT_Surface_Kind::Standard, 1), diffuse, std::nullopt, 1},
        {"standard of opacity 0.5", of(ZT_Surface_Kind::Standard, 0.5f), diffuse, std::nullopt, 0.5, 0.5},
        {"two-tone, its opacity unread", of(ZT_Surface_Kind::TwoTone, 0.5f), Rgb{0.4, 0.5, 0.6}, std::nullopt,
         std::nullopt},
        {"untextured, of opacity 0.5", of(ZT_Surface_Kind::Textured, 0.5f), diffuse, std::nullopt, 0.5, 0.5},
        {"white texture, its opacity unread", of(ZT_Surface_Kind::Textured, 0.5f, white), std::nullopt, 1.0,
         std::nullopt},
        {"grey texture", of(ZT_Surface_Kind::Textured, 1, grey), std::nullopt, 128 / 255.0, std::nullopt},
        {"reflective", of(ZT_Surface_Kind::Reflective, 1), std::nullopt, std::nullopt, 1},
        {"procedural, its opacity unread", of(ZT_Surface_Kind::Procedural, 0.5f), std::nullopt, std::nullopt, 1},
    };
    const int bands = static_cast<int>(kinds.size());
    ASSERT_LE(BottomOf(bands), 48);

    // Shells drawn in every picture, small ones and ones of 600 triangles, which get buffers of their own from
    // their fourth draw on.
    std::vector<ZT_Shell> small;
    std::vector<ZT_Shell> large;
    for (int slot = 0; slot < bands; ++slot) {
        small.push_back(BandShell(BottomOf(slot), 1));
        large.push_back(BandShell(BottomOf(slot), 300));
    }
    const ZT_Light_List light({ZT_Light::distant({1, 1, 1}, {0, 0.6, -0.8})});

    for (const Level level : kLevels) {
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        ASSERT_TRUE(view.Establish());
        for (const Path path : {Path::Alone, Path::Consolidated, Path::LongTerm, Path::OwnBuffers})
            for (const uint32_t pen : {0xFFC08040u, 0x80C08040u})
                for (const Lighting lighting : {Lighting::None, Lighting::AtTheVertices, Lighting::AtEveryPixel})
                    for (int shift = 0; shift < 2; ++shift) {
                        SCOPED_TRACE(testing::Message()
                                     << NameOf(level) << ", path " << int(path) << ", pen " << std::hex << pen
                                     << std::dec << ", lighting " << int(lighting) << ", shift " << shift);
                        const auto kindAt = [&](int slot) -> const Kind& { return kinds[(slot + shift) % bands]; };
                        const auto draw = [&] {
                            std::vector<ZT_Tristrip> strips;
                            if (path == Path::Consolidated)
                                view.Get(Options::BeginConsolidation)(&view.Device());
                            for (int slot = 0; slot < bands; ++slot) {
                                ZT_Rendition rendition = view.FrontCamera(kWindow, pen);
                                if (kindAt(slot).surface)
                                    rendition.set_surface(ZT_Surface(*kindAt(slot).surface));
                                if (lighting != Lighting::None) {
                                    rendition.set_light_list(light);
                                    rendition.set_shading_mode(lighting == Lighting::AtEveryPixel
                                                                   ? ZT_Shading_Mode::PerPixel
                                                                   : ZT_Shading_Mode::Smooth);
                                }
                                if (path == Path::Consolidated) {
                                    strips.push_back(BandStrip(BottomOf(slot)));
                                    view->draw(ZT_Actions::Tristrip3D, rendition, strips.back());
                                } else {
                                    view->draw(ZT_Actions::Shell3D, rendition,
                                               path == Path::OwnBuffers ? large[size_t(slot)] : small[size_t(slot)]);
                                }
                            }
                            if (path == Path::Consolidated)
                                view.Get(Options::EndConsolidation)(&view.Device());
                        };
                        // Buffers of their own need three draws before.
                        for (int frame = 0; frame < (path == Path::OwnBuffers ? 4 : 1); ++frame) {
                            view.Begin(kWindow);
                            view.InLongTermDataIf(path == Path::LongTerm, draw);
                            view.EndAndShow();
                        }
                        const Picture picture = view.Read();
                        for (int slot = 0; slot < bands; ++slot) {
                            SCOPED_TRACE(kindAt(slot).what);
                            const Rgb expected = Expected(kindAt(slot), pen, lighting);
                            for (const int x : {8, 32, 56})
                                EXPECT_TRUE(Shows(picture.At(x, 47 - (BottomOf(slot) + 1)), expected)) << x;
                        }
                    }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
