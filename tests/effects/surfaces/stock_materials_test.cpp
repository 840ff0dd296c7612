// What the materials of the engine's stock effects copy from the driver into their instances, and what that draws.
#include <gmock/gmock.h>
#include <qrn/graphic_scheme.h>
#include <qrn/stock_effects.h>

#include <memory>
#include <string>

#include "effects/stock_materials.h"
#include "effects/surfaces/surface_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

// Draws rectangles with the stock vertex, basic and zebra materials and compares both the pixels
// read back and the parameters that the materials wrote into their effect instances. The drawing
// tests set the driver's surface or zebra values first, then draw between Begin and EndAndRead.
// Parameters are looked up by name through helpers that flush the draw thread before reading,
// because the writes are posted to it. The last two tests build materials directly on a
// ChosenDriver instead, so that they can pick the texture flags or take the engine device away.
class StockMaterials : public SurfaceTest {};
INSTANTIATE_ON_EVERY_SETUP(StockMaterials);

TEST_P(StockMaterials, VertexMaterialsTakeTheDiffuseColourOrTheVertexColours) {
    Driver().Surface().diffuse = {0.2f, 0.4f, 0.6f};
    Begin();
    // The green must not show. DrawRectangle appends a colour only if the batch's format asks for
    // one, and this kind's format holds positions alone.
    DrawRectangle(MaterialKind::kVertexOneColor, 10, 49, 10, 39, ZT_RGB32::from_argb(0xFF00FF00));
    DrawRectangle(MaterialKind::kVertex, 60, 99, 10, 39, ZT_RGB32::from_argb(0xFF336699));
    // No texture is bound in this test, so the textured kind is expected to show its vertex colour
    // unchanged.
    DrawRectangle(MaterialKind::kVertexTexture, 110, 149, 10, 39, ZT_RGB32::from_argb(0xFF996633));
    const Picture picture = EndAndRead();
    KeepPicture(picture, "vertex");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // Kind 2 draws from positions alone, in the diffuse colour: 0.2, 0.4, 0.6 of 255.
    EXPECT_EQ(Driver().Material(MaterialKind::kVertexOneColor)->VertexFlags(), VertexFlag::kPosition);
    // 0.2 x 255 = 51 = 0x33, 0.4 x 255 = 102 = 0x66 and 0.6 x 255 = 153 = 0x99, which is also the
    // vertex colour given to the second rectangle.
    EXPECT_EQ(At(picture, 30, 25), 0xFF336699u);
    EXPECT_EQ(At(picture, 80, 25), 0xFF336699u);
    EXPECT_EQ(At(picture, 130, 25), 0xFF996633u);
    // Pixel 55 lies in the gap between the first two rectangles (10..49 and 60..99), so the
    // background must be untouched.
    EXPECT_EQ(At(picture, 55, 25), kWhite);

    const VX_Material& one = *Driver().Material(MaterialKind::kVertexOneColor);
    EXPECT_EQ(IntOf(one, L"ColorSource"), Devices::ColorSource::kMaterial);
    // The surface's diffuse colour has three components; the fourth is expected to be filled with
    // 1.
    EXPECT_THAT(Float4Of(one, L"Color"), testing::ElementsAre(0.2f, 0.4f, 0.6f, 1.0f));
    const VX_Material& perVertex = *Driver().Material(MaterialKind::kVertex);
    EXPECT_EQ(IntOf(perVertex, L"ColorSource"), Devices::ColorSource::kVertex);
    EXPECT_TRUE(BoolOf(perVertex, L"VertexColorAlphaFlag"));
    // The colour stays as the effect made it: only kind 2 writes one.
    EXPECT_THAT(Float4Of(perVertex, L"Color"), testing::ElementsAre(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_P(StockMaterials, BasicMaterialsWriteTheSurfaceOrTakeDiffuseAndOpacityFromTheVertices) {
    // No lights: what shows is the emissive colour, at the opacity.
    VX_Driver::SurfaceValues& surface = Driver().Surface();
    surface.diffuse = {0.9f, 0.8f, 0.7f};
    surface.ambient = {0.1f, 0.2f, 0.3f};
    surface.specular = {0.5f, 0.5f, 0.5f};
    surface.emissive = {0.2f, 0.4f, 0.6f};
    surface.glossiness = 8;
    surface.opacity = 0.25f;
    Begin();
    DrawRectangle(MaterialKind::kBasic, 10, 49, 10, 39);
    DrawRectangle(MaterialKind::kBasicTexture, 60, 99, 10, 39);
    Picture picture = EndAndRead();
    KeepPicture(picture, "basic");
    // Red is 51 x 0.25 + 255 x 0.75 = 204, green 216.75 and blue 229.5. Near allows each channel
    // to be off by 1, which covers the rounding.
    EXPECT_TRUE(Near(At(picture, 30, 25), OverWhite(51, 0.25), OverWhite(102, 0.25), OverWhite(153, 0.25)));
    EXPECT_TRUE(Near(At(picture, 80, 25), OverWhite(51, 0.25), OverWhite(102, 0.25), OverWhite(153, 0.25)));

    const VX_Material& basic = *Driver().Material(MaterialKind::kBasic);
    EXPECT_EQ(IntOf(basic, L"DiffuseColorSource"), Devices::ColorSource::kMaterial);
    // The alpha stays 1 although the surface is a quarter opaque: the opacity travels in its own
    // parameter, checked below.
    EXPECT_THAT(Float4Of(basic, L"DiffuseColor"), testing::ElementsAre(0.9f, 0.8f, 0.7f, 1.0f));
    EXPECT_THAT(Float4Of(basic, L"AmbientColor"), testing::ElementsAre(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_THAT(Float4Of(basic, L"SpecularColor"), testing::ElementsAre(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(FloatOf(basic, L"Glossiness"), 8.0f);
    EXPECT_EQ(FloatOf(basic, L"Opacity"), 0.25f);
    EXPECT_EQ(FloatOf(basic, L"ReflectionBlend"), 1.0f);

    // With colours per vertex the vertex alpha is the opacity, and the material's own diffuse colour and opacity stay
    // as they were.
    Driver().SetPerVertexColors(true);
    surface.opacity = 1;
    // A new material is made after the switch to vertex colours, since the driver's own basic
    // material was already used with material colours above. It draws nothing here, so Prepare is
    // called by hand to make it write its values.
    const std::unique_ptr<VX_Material> perVertex = Driver().CreateMaterial(MaterialKind::kBasic);
    perVertex->Prepare();
    EXPECT_EQ(perVertex->VertexFlags(), VertexFlag::kPosition | VertexFlag::kNormal | VertexFlag::kColor);
    EXPECT_EQ(IntOf(*perVertex, L"DiffuseColorSource"), Devices::ColorSource::kVertex);
    EXPECT_THAT(Float4Of(*perVertex, L"EmissiveColor"), testing::ElementsAre(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(FloatOf(*perVertex, L"Opacity"), 1.0f);
    Driver().SetPerVertexColors(false);
}

TEST_P(StockMaterials, BasicMaterialsAreLitWithTheirTextureModulatingOrLaidOverTheDiffuseColour) {
    VX_Driver::SurfaceValues& surface = Driver().Surface();
    surface.diffuse = {0.5f, 0.25f, 0.75f};
    surface.ambient = {0.5f, 0.5f, 0.5f};
    surface.specular = {0.2f, 0.2f, 0.2f};
    surface.emissive = {0.1f, 0.0f, 0.0f};
    surface.glossiness = 2;
    surface.opacity = 1;
    // Work already queued is run first, because the scheme is then set on the draw thread's
    // context directly from the test.
    GetDrawThreadQueue().FlushDrawThread();
    auto scheme = MakeRef<Devices::GraphicScheme>();
    scheme->AddInstance(new Devices::LightInstance({.kind = Devices::LightKind::kDistant,
                                                    .color = {1, 1, 1},
                                                    .ambientColor = {0.1f, 0.1f, 0.1f},
                                                    .specularColor = {1, 1, 1},
                                                    .direction = {0.0f, 0.6f, -0.8f}}));
    Driver().DrawThreadContext()->GlobalGraphicScheme(scheme);
    // Against the light's direction this gives (-1) x (-0.8) = 0.8. Halfway between the light and
    // a view along the normal, the cosine is sqrt((1 + 0.8) / 2) = 0.9487.
    normal = {0.0f, 0.0f, -1.0f};
    // The default corners all name one texel; these spread the four texels over the rectangle, one
    // to each quarter.
    textureCorners = kWholeTexture;
    // The third texel is half transparent: a decal texture lets half of the surface's colour through there.
    const std::array<uint32_t, 4> texels = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0xFF808080};

    // N . L = 0.8, and the camera along z gives H . N = 0.9487 as for the Phong materials, so the highlight is
    // 0.9487^2 x 0.2 = 0.18; the ambient term 0.1 x 0.5 = 0.05 and the emissive colour come on top.
    const auto shade = [](double emissive, double diffuse) {
        // The clamp matters for the decal pass: the opaque red texel gives 0.1 + 0.8 x 1 + 0.18 +
        // 0.05 = 1.13, which a colour channel can only show as 255.
        return std::min(255.0, 255 * (emissive + 0.8 * diffuse + 0.18 + 0.05));
    };
    for (const bool decal : {false, true}) {
        SCOPED_TRACE(decal ? "decal" : "modulated");
        Begin();
        const ZT_Simple_Image_Texture texture = BindQuadrants(texels, decal);
        DrawRectangle(MaterialKind::kBasic, 10, 49, 10, 49);
        DrawRectangle(MaterialKind::kBasicTexture, 60, 99, 10, 49);
        const Picture picture = EndAndRead();
        KeepPicture(picture, decal ? "basic_lit_decal" : "basic_lit");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

        // Without a texture of its own: (0.73, 0.43, 0.83).
        EXPECT_TRUE(Near(At(picture, 30, 30), shade(0.1, 0.5), shade(0, 0.25), shade(0, 0.75)));
        struct Quadrant {
            int x, y;
            uint32_t texel;
        };
        // At counts rows from the bottom while the texture's first row is at the top, so texels 0
        // and 1 are read at y = 40 and texels 2 and 3 at y = 18. The quarters meet near x = 80, y
        // = 30, well away from the sampled pixels.
        for (const Quadrant& q : {Quadrant{70, 40, texels[0]}, Quadrant{90, 40, texels[1]}, Quadrant{70, 18, texels[2]},
                                  Quadrant{90, 18, texels[3]}}) {
            const double alpha = (q.texel >> 24) / 255.0;
            const auto diffuse = [&](double own, int shift) {
                const double texel = ((q.texel >> shift) & 0xFF) / 255.0;
                // For the half transparent blue texel, alpha is 128 / 255 = 0.502. As a decal it
                // gives blue 0.75 + 0.25 x 0.502 = 0.875 and red 0.5 - 0.5 x 0.502 = 0.249;
                // modulating ignores alpha and gives 0.75 and 0.
                return decal ? own + (texel - own) * alpha : own * texel;
            };
            EXPECT_TRUE(Near(At(picture, q.x, q.y), shade(0.1, diffuse(0.5, 16)), shade(0, diffuse(0.25, 8)),
                             shade(0, diffuse(0.75, 0))))
                << q.x << ", " << q.y;
        }
    }
}

TEST_P(StockMaterials, ZebraStripesRunByTheNormalOnlyForKindsOneToFive) {
    ZebraValues& zebra = Driver().Zebra();
    zebra.color0 = {1, 0, 0};
    zebra.color1 = {0, 0, 1};
    zebra.direction = {1, 0, 0};
    zebra.density = 0.05f;
    // By the position, pixel x lies in the first colour while frac(0.05 (x + 0.5)) < 0.5: x mod 20 < 10.
    for (const int32_t kind : {0, 7, 1}) {
        SCOPED_TRACE(kind);
        zebra.kind = kind;
        const std::unique_ptr<VX_Material> material = Driver().CreateMaterial(MaterialKind::kZebra);
        material->Prepare();
        // 0 and 7 both lie outside 1..5 and must arrive as 0, which selects stripes by position; 1
        // is passed through.
        EXPECT_EQ(IntOf(*material, L"ZebraEffectType"), kind == 1 ? 1 : 0);
        EXPECT_EQ(FloatOf(*material, L"StripeDensity"), 0.05f);
        EXPECT_THAT(Float4Of(*material, L"StripeColor1"), testing::ElementsAre(0.0f, 0.0f, 1.0f, 1.0f));

        // The driver's own zebra material is drawn with on every pass. Unless its prepared state
        // is dropped, it could go on drawing with the kind of the pass before.
        Driver().Material(MaterialKind::kZebra)->ClearPrepared();
        Begin();
        DrawRectangle(MaterialKind::kZebra, 0, 79, 10, 39);
        const Picture picture = EndAndRead();
        KeepPicture(picture, "zebra" + std::to_string(kind));
        for (int x = 0; x < 80; ++x) {
            // By the normal, (0, 0, 1) . (1, 0, 0) = 0 for every pixel: the first colour.
            const bool first = kind == 1 || x % 20 < 10;
            // Pixel 9 gives 0.05 x 9.5 = 0.475 and is red, pixel 10 gives 0.525 and is blue, and
            // pixel 20 gives 1.025, whose fraction 0.025 is red again. The 80 pixels cover four
            // whole periods.
            EXPECT_EQ(At(picture, x, 25), first ? 0xFFFF0000u : 0xFF0000FFu) << x;
        }
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

TEST_P(StockMaterials, TexturesTakeTheirAlphaAndBlendingFromTheRecordAndTheBlendFlag) {
    ChosenDriver record(Driver());
    const auto texture = MakeRef<Devices::TextureInstance>();
    struct Case {
        bool decal, blend;
        bool vertexAlpha, baseAlpha;
        int32_t blending;
    };
    // In these four combinations the vertex material's alpha flag follows blending alone, the
    // basic material's needs blending without a decal, and the blend mode is 1 exactly for a
    // decal.
    for (const Case& c : {Case{false, false, false, false, 0}, Case{false, true, true, true, 0},
                          Case{true, true, true, false, 1}, Case{true, false, false, false, 1}}) {
        SCOPED_TRACE(testing::Message() << "decal " << c.decal << ", blend " << c.blend);
        record.decal = c.decal;
        record.blend = c.blend;
        VX_VertexTextureMaterial vertex(record);
        vertex.SetTexture(texture.Get());
        EXPECT_EQ(TextureOf(vertex, L"Texture"), texture.Get());
        EXPECT_EQ(BoolOf(vertex, L"TextureAlphaFlag"), c.vertexAlpha);
        EXPECT_EQ(IntOf(vertex, L"TextureBlendMode"), c.blending);
        VX_BasicTextureMaterial basic(record);
        basic.SetTexture(texture.Get());
        EXPECT_EQ(TextureOf(basic, L"BaseTexture"), texture.Get());
        EXPECT_EQ(BoolOf(basic, L"BaseTextureAlphaFlag"), c.baseAlpha);
        EXPECT_EQ(IntOf(basic, L"BaseTextureBlendMode"), c.blending);
        // No texture takes the previous one away.
        vertex.SetTexture(nullptr);
        basic.SetTexture(nullptr);
        EXPECT_EQ(TextureOf(vertex, L"Texture"), nullptr);
        EXPECT_EQ(TextureOf(basic, L"BaseTexture"), nullptr);
    }

    // The basic material reflects a texture only when its record maps the environment.
    VX_BasicMaterial basic(record);
    // One material goes through all three sources, so the record has to be consulted at each
    // SetTexture and not just at construction. With the environment source in the middle, the last
    // pass also checks that the texture bound before it is removed.
    for (const uint32_t source : {0u, kEnvironmentMapping, 1u}) {
        record.coordinateSource = source;
        basic.SetTexture(texture.Get());
        EXPECT_EQ(TextureOf(basic, L"EnvironmentTexture"), source == kEnvironmentMapping ? texture.Get() : nullptr)
            << source;
    }
}

TEST_P(StockMaterials, WithoutAnEngineDeviceTheMaterialsHaveNoInstanceAndWriteNothing) {
    ChosenDriver record(Driver());
    // Set before any material is built, because the instance is expected to be null straight after
    // construction.
    record.engine = false;
    const auto texture = MakeRef<Devices::TextureInstance>();
    // Declared after the record and the texture, so the materials are destroyed before the objects
    // they were given.
    std::unique_ptr<VX_Material> materials[] = {
        std::make_unique<VX_VertexMaterial>(record, 0),    std::make_unique<VX_VertexTextureMaterial>(record),
        std::make_unique<VX_VertexMaterial>(record, 1),    std::make_unique<VX_BasicMaterial>(record),
        std::make_unique<VX_BasicTextureMaterial>(record), std::make_unique<VX_ZebraMaterial>(record),
    };
    for (const std::unique_ptr<VX_Material>& material : materials) {
        SCOPED_TRACE(material->Kind());
        EXPECT_EQ(material->Instance(), nullptr);
        EXPECT_TRUE(material->IsUnusable());
        // These calls have no expectation of their own: the point is that each returns normally
        // with no instance to write to.
        material->Prepare();
        material->SetParameters();
        material->SetTexture(texture.Get());
    }
    // Anything the calls might have posted runs here, while the materials and the texture still
    // exist, so a stray write would surface within this test.
    GetDrawThreadQueue().FlushDrawThread();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
