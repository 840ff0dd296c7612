// The Phong materials: the driver's surface values lit by the engine's lights, colours per vertex, textures and the
// variants that write depth.
#include <gmock/gmock.h>
#include <qrn/draw_context.h>
#include <qrn/graphic_scheme.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "device3d/geometry3d/geometry_fixture.h"
#include "effects/phong_effect.h"
#include "effects/surface_materials.h"
#include "effects/surfaces/surface_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class PhongMaterials : public SurfaceTest {
protected:
    static PhongEffect& EffectOf(const VX_Material& material) {
        return dynamic_cast<PhongEffect&>(material.Instance()->Effect());
    }
    static uint64_t KeyOf(const VX_Material& material) {
        GetDrawThreadQueue().FlushDrawThread();
        return EffectOf(material).ComputeSpecializationKey(dynamic_cast<PhongEffectInstance&>(*material.Instance()));
    }
    /// Gives the driver's surface these colours, a specular power of 2 and full opacity.
    void SurfaceOf(const std::array<float, 3>& diffuse, const std::array<float, 3>& ambient,
                   const std::array<float, 3>& specular, const std::array<float, 3>& emissive) {
        VX_Driver::SurfaceValues& surface = Driver().Surface();
        surface.diffuse = diffuse;
        surface.ambient = ambient;
        surface.specular = specular;
        surface.emissive = emissive;
        surface.glossiness = 2;
        surface.opacity = 1;
    }
    /// Gives the draws of the driver's engine path these lights.
    void Lights(const std::vector<Devices::BasicLightValues>& lights) {
        GetDrawThreadQueue().FlushDrawThread();
        auto scheme = MakeRef<Devices::GraphicScheme>();
        for (const Devices::BasicLightValues& values : lights)
            scheme->AddInstance(new Devices::LightInstance(values));
        Driver().DrawThreadContext()->GlobalGraphicScheme(scheme);
    }
    void Light(const Devices::BasicLightValues& values) { Lights({values}); }
};
INSTANTIATE_ON_EVERY_SETUP(PhongMaterials);

TEST_P(PhongMaterials, ADistantLightShadesDiffuselyAndSpecularlyOverTheAmbientPart) {
    SurfaceOf({0.5f, 0.25f, 1.0f}, {0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f});
    Light({.kind = Devices::LightKind::kDistant,
           .color = {1, 1, 1},
           .ambientColor = {0.1f, 0.1f, 0.1f},
           .specularColor = {1, 1, 1},
           .direction = {0.0f, 0.6f, -0.8f}});
    normal = {0.0f, 0.0f, -1.0f};
    Begin();
    DrawRectangle(MaterialKind::kPhong, 10, 49, 10, 39);
    DrawRectangle(MaterialKind::kPhongColor, 60, 99, 10, 39, ZT_RGB32::from_argb(0xFF00FF00));
    const Picture picture = EndAndRead();
    KeepPicture(picture, "phong");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // N . L = 0.8. The camera looks along z, V = (0, 0, -1): H = (0, 0.6, -1.8) / 1.897 and H . N = 0.9487, so the
    // highlight is 0.9487^2 x 0.5 = 0.45. The ambient term is 0.1 x 0.2 = 0.02; the emissive colour adds nothing.
    const auto shade = [](double diffuse) { return std::min(255.0, 255 * (0.8 * diffuse + 0.45 + 0.02)); };
    EXPECT_TRUE(Near(At(picture, 30, 25), shade(0.5), shade(0.25), shade(1.0)));
    // The vertices' green is the diffuse colour, their alpha the opacity.
    EXPECT_TRUE(Near(At(picture, 80, 25), shade(0), shade(1), shade(0)));

    const VX_Material& phong = *Driver().Material(MaterialKind::kPhong);
    const VX_Material& perVertex = *Driver().Material(MaterialKind::kPhongColor);
    EXPECT_NE(&EffectOf(phong), &EffectOf(perVertex));
    EXPECT_FALSE(phong.Instance()->IsTransparent());
    EXPECT_TRUE(perVertex.Instance()->IsTransparent());
    EXPECT_EQ(KeyOf(phong), 0u);
    EXPECT_EQ(KeyOf(perVertex), PhongKey::kPerVertexColor);
    EXPECT_EQ(FloatOf(phong, L"Shininess"), 2.0f);
    EXPECT_EQ(FloatOf(perVertex, L"DiffuseMapFactor"), 1.0f);
}

TEST_P(PhongMaterials, PointAndSpotLightsWeakenWithDistanceAndTheConeAndTheAmbientLightAddsOnlyItsAmbientPart) {
    SurfaceOf({0.4f, 0.2f, 0.6f}, {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f},
              {0, 0, 0});  // Emissive, which only the basic material adds.
    // Both lights hang 4 units in front of the surface (towards the camera), over the centres of the pixels that the
    // picture shows at (30, 25) and (130, 25): (30.5, 25.5) and (130.5, 25.5). The scene's ambient light, as the driver
    // makes it, is a directional light of no direction and no colour; it comes last here, and the engine still puts it
    // first among the lights.
    constexpr float kLift = -4;
    const float innerAngle = 2 * std::acos(0.9f);
    const float outerAngle = 2 * std::acos(0.7f);
    Lights({{.kind = Devices::LightKind::kPoint,
             .color = {1, 1, 1},
             .specularColor = {1, 1, 1},
             .position = {30.5f, 25.5f, kLift},
             .attenuation = {0, 0.25f, 0},
             .range = 5.5f},
            {.kind = Devices::LightKind::kSpot,
             .color = {1, 1, 1},
             .specularColor = {1, 1, 1},
             .position = {130.5f, 25.5f, kLift},
             .direction = {0, 0, 1},
             .innerAngle = innerAngle,
             .outerAngle = outerAngle},
            {.kind = Devices::LightKind::kDistant, .color = {}, .ambientColor = {0.3f, 0.3f, 0.3f}, .direction = {}}});
    normal = {0.0f, 0.0f, -1.0f};

    // Every pixel has the ambient term 0.3 x 0.2 = 0.06. Straight under a light L = V = H = N: the whole diffuse
    // colour and the whole highlight 0.2. Three pixels aside the light is 5 away at L = (-3, 0, -4) / 5: N . L = 0.8,
    // H . N = 0.9487 and the highlight 0.9 x 0.2 = 0.18.
    //   point: 1 / (0.25 d), 1 at d = 4, 0.8 at d = 5; at four pixels aside d = 5.66 lies beyond the range 5.5.
    //   spot: -L . (0, 0, 1) is 1 under it, inside the inner cosine 0.9; 0.8 three pixels aside, half way to the
    //   outer cosine 0.7; at five pixels aside 0.62, outside the cone.
    struct Case {
        int x;
        double weight;  ///< The attenuation and the cone together.
        double facing, highlight;
    };
    const Case cases[] = {{30, 1, 1, 0.2},       {33, 0.8, 0.8, 0.18}, {34, 0, 0, 0}, {130, 1, 1, 0.2},
                          {133, 0.5, 0.8, 0.18}, {135, 0, 0, 0},       {80, 0, 0, 0}};
    // The engine's basic material lights by the same rules.
    for (const uint32_t kind : {MaterialKind::kPhong, MaterialKind::kBasic}) {
        SCOPED_TRACE(kind);
        Begin();
        DrawRectangle(kind, 10, 189, 10, 39);
        const Picture picture = EndAndRead();
        KeepPicture(picture, kind == MaterialKind::kPhong ? "phong_point_spot" : "basic_point_spot");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
        for (const Case& c : cases) {
            const auto shade = [&](double diffuse) {
                return std::min(255.0, 255 * (c.weight * (c.facing * diffuse + c.highlight) + 0.06));
            };
            EXPECT_TRUE(Near(At(picture, c.x, 25), shade(0.4), shade(0.2), shade(0.6))) << c.x;
        }
    }
}

TEST_P(PhongMaterials, WithoutLightsASurfaceIsBlackAndOfMoreThanEightTheDistantOnesComeFirst) {
    SurfaceOf({1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {1, 1, 0});  // Emissive, which only the basic material adds.
    normal = {0.0f, 0.0f, -1.0f};

    Lights({});
    Begin();
    DrawRectangle(MaterialKind::kPhong, 10, 49, 10, 39);
    const Picture dark = EndAndRead();
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    EXPECT_EQ(At(dark, 30, 25), 0xFF000000u);
    EXPECT_EQ(At(dark, 60, 25), kWhite);

    // A bright point light straight in front, given first, then eight distant lights of a tenth each, facing the
    // surface: the programs take eight lights, the distant ones first, so the point light is left out and each
    // pixel gets 8 x 0.1 of the white diffuse colour.
    std::vector<Devices::BasicLightValues> lights = {{.kind = Devices::LightKind::kPoint,
                                                      .color = {1, 1, 1},
                                                      .position = {30.5f, 25.5f, -4},
                                                      .attenuation = {1, 0, 0},
                                                      .range = 100}};
    for (int i = 0; i < 8; ++i)
        lights.push_back({.kind = Devices::LightKind::kDistant, .color = {0.1f, 0.1f, 0.1f}, .direction = {0, 0, -1}});
    Lights(lights);
    Begin();
    DrawRectangle(MaterialKind::kPhong, 10, 49, 10, 39);
    const Picture lit = EndAndRead();
    KeepPicture(lit, "phong_nine_lights");
    EXPECT_TRUE(Near(At(lit, 30, 25), 204, 204, 204));
    EXPECT_TRUE(Near(At(lit, 12, 12), 204, 204, 204));
}

/// Shells of the host drawn lit at every pixel, through a camera that puts world (x, y) on the centre of pixel (x, y).
using PhongShells = GeometryTest;
INSTANTIATE_ON_EVERY_SETUP(PhongShells);

TEST_P(PhongShells, TheHostsAmbientPointAndSpotLightsEachAddTheirPassOverAShellShadedAtEveryPixel) {
    ZT_Shell shell(std::vector<ZT_Point>{{10, 20, 0}, {150, 20, 0}, {10, 40, 0}, {150, 40, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});

    ZT_Rendition view = CameraView(0xFFFFFFFF);
    view.set_shading_mode(ZT_Shading_Mode::PerPixel);
    ZT_Surface_Values surface;
    surface.ambient = {0.5f, 0.5f, 0.5f, 1};
    surface.diffuse = {0.4f, 0.6f, 0.8f, 1};
    surface.shininess = 1;  // No highlight.
    view.set_surface(ZT_Surface(surface));
    // The camera looks down z from +10: both lights hang 4 units in front of the shell, over pixels (30, 30) and
    // (130, 30), the spot pointing at it.
    view.set_light_list(ZT_Light_List(
        {ZT_Light::ambient({0.2f, 0.2f, 0.2f}), ZT_Light::point({1, 1, 1}, {30, 30, 4}, ZT_Light_Falloff::Inverse),
         ZT_Light::spot({1, 1, 1}, {130, 30, 4}, {0, 0, -1}, std::acos(0.9), std::acos(0.7))}));
    Begin();
    Driver().draw(ZT_Actions::Shell3D, view, shell);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "phong_host_lights");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    EXPECT_EQ(Driver().LightPasses().Passes().size(), 3u) << "one light a pass at every pixel";

    // The ambient light's pass gives 0.2 x 0.5 = 0.1 everywhere. The point light weakens as 1 / d: under it d = 4 and
    // N . L = 1; three pixels aside d = 5 and N . L = 0.8. The spot gives its whole light under it, and three pixels
    // aside, at -L . (0, 0, -1) = 0.8 half way between the cosines 0.9 and 0.7, half of it; five aside, none.
    struct Case {
        int x;
        double diffuse;  ///< Of the diffuse colour, from the point and spot lights together.
    };
    for (const Case& c : {Case{30, 0.25}, Case{33, 0.2 * 0.8}, Case{130, 1}, Case{133, 0.5 * 0.8}, Case{135, 0}}) {
        const auto shade = [&](double diffuse) { return 255 * (0.1 + c.diffuse * diffuse); };
        EXPECT_TRUE(ChannelsNear(At(picture, c.x, 30), shade(0.4), shade(0.6), shade(0.8))) << c.x;
    }
}

TEST_P(PhongMaterials, ATextureReplacesTheDiffuseAndAmbientColoursByTheDiffuseMapFactor) {
    VX_Driver::SurfaceValues& surface = Driver().Surface();
    surface.diffuse = {0.2f, 0.4f, 0.6f};
    surface.ambient = {1, 1, 1};  // A texture takes its place.
    surface.specular = {0, 0, 0};
    surface.opacity = 1;
    surface.diffuseMapFactor = 0.5f;
    Light({.kind = Devices::LightKind::kDistant,
           .color = {1, 1, 1},
           .ambientColor = {0.2f, 0.2f, 0.2f},
           .direction = {0.0f, 0.0f, -1.0f}});
    normal = {0.0f, 0.0f, -1.0f};
    textureCorners = kWholeTexture;
    Begin();
    const std::array<uint32_t, 4> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const ZT_Simple_Image_Texture texture = BindQuadrants(texels);
    // The same diffuse colour once from the surface and once from the vertices.
    DrawRectangle(MaterialKind::kPhongTexture, 10, 49, 10, 49);
    DrawRectangle(MaterialKind::kPhongColorTexture, 60, 99, 10, 49, ZT_RGB32::from_argb(0xFF336699));
    const Picture picture = EndAndRead();
    KeepPicture(picture, "phong_texture");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // N . L = 1 and the light's ambient term is 0.2, both of the material colour lerp(diffuse, texel, 0.5): 1.2 x it.
    const auto shade = [](double diffuse, double texel) { return std::min(255.0, 255 * 1.2 * (diffuse + texel) / 2); };
    // The quadrants' middles: the first row of the texture at the top.
    struct Quadrant {
        int dx, y;
        uint32_t texel;
    };
    for (const int left : {10, 60})
        for (const Quadrant& q : {Quadrant{10, 40, texels[0]}, Quadrant{30, 40, texels[1]}, Quadrant{10, 18, texels[2]},
                                  Quadrant{30, 18, texels[3]}}) {
            const auto channel = [&](int shift) { return ((q.texel >> shift) & 0xFF) / 255.0; };
            EXPECT_TRUE(Near(At(picture, left + q.dx, q.y), shade(0.2, channel(16)), shade(0.4, channel(8)),
                             shade(0.6, channel(0))))
                << left + q.dx << ", " << q.y;
        }
    EXPECT_EQ(KeyOf(*Driver().Material(MaterialKind::kPhongTexture)), PhongKey::kDiffuseTexture);
    EXPECT_EQ(KeyOf(*Driver().Material(MaterialKind::kPhongColorTexture)),
              PhongKey::kDiffuseTexture | PhongKey::kPerVertexColor);
}

TEST_P(PhongMaterials, TexturesColoursPerVertexAndDepthWritingMakeTheKeyAndEveryVariantCompiles) {
    ChosenDriver chosen(Driver());
    BufferSet* cache = nullptr;
    VX_Buffers* set = AcquireSlotBatch(Driver(), cache, BatchType::Triangles, MaterialKind::kVertex, false, false);
    ASSERT_NE(set, nullptr);
    const auto texture = MakeRef<Devices::TextureInstance>();
    VX_PhongMaterial plain(chosen, Intern(L"PhongEffect"));
    VX_PhongTextureMaterial textured(chosen, Intern(L"PhongTextureEffect"));
    VX_PhongTextureMaterialPVC both(chosen, Intern(L"PhongTextureEffectPVC"));
    VX_Material* materials[] = {&plain, &textured, &both};
    for (VX_Material* material : materials) {
        material->Prepare();
        material->SetTexture(texture.Get());
        material->Flush(*set);
    }
    EXPECT_EQ(KeyOf(plain), 0u);
    EXPECT_EQ(KeyOf(textured), PhongKey::kDiffuseTexture);
    EXPECT_EQ(KeyOf(both), PhongKey::kDiffuseTexture | PhongKey::kPerVertexColor);
    EXPECT_TRUE(textured.Instance()->IsTransparent()) << "a texture makes an instance transparent";
    chosen.depthWrite = true;
    for (VX_Material* material : materials)
        material->Flush(*set);
    EXPECT_EQ(KeyOf(plain), PhongKey::kDepthWrite);
    EXPECT_EQ(KeyOf(both), 7u);
    depth = 0.3f;
    Driver().SetDepthWriteFlag(true);
    const auto [inside, outside] = SecondTargetAfter(MaterialKind::kPhongColor, ZT_RGB32::from_argb(0xFF00FF00));
    EXPECT_NEAR(inside, 0.3f, 1e-6f);
    EXPECT_EQ(outside, 0.5f);
    EXPECT_EQ(KeyOf(*Driver().Material(MaterialKind::kPhongColor)), PhongKey::kPerVertexColor | PhongKey::kDepthWrite);
    textured.SetTexture(nullptr);
    EXPECT_EQ(KeyOf(textured), PhongKey::kDepthWrite);

    // Each variant reads what its macros ask for.
    for (uint64_t key = 0; key < 8; ++key) {
        const Ref<Devices::VertexFormat> format = EffectOf(plain).RequiredVertexFormatForKey(key, 0, nullptr);
        if (!format) {
            ADD_FAILURE() << "variant " << key << " did not compile";
            continue;
        }
        uint32_t expected = VertexFlag::kPosition | VertexFlag::kNormal;
        if (key & PhongKey::kPerVertexColor)
            expected |= VertexFlag::kColor;
        if (key & PhongKey::kDiffuseTexture)
            expected |= VertexFlag::kTexCoord0;
        EXPECT_EQ(format->FormatBits(false), expected) << key;
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
