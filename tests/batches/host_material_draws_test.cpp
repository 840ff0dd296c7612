// What the draw of a host material does around it: a physically based translation is lit by its lights scaled by pi
// for its own draw alone, its procedural textures are built over the coordinates it is drawn with before it is drawn,
// and under the per-pixel lists the translation that the draw applies knows whether it blends.
#include <gmock/gmock.h>

#include <qrn/asset_translation.h>
#include <qrn/effect_cache.h>
#include <qrn/trelmic_material.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>

#include <memory>
#include <vector>

#include "batches/batch_acquisition.h"
#include "batches/polyline_batch.h"
#include "device3d/geometry3d/geometry_fixture.h"
#include "device3d/host_interface_3d.h"
#include "device3d/material_cache.h"
#include "effects/material_translators.h"
#include "effects/stock_materials.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Sorvane::ExchangeAssetTranslator;
using QRN::Sorvane::TrelmicTranslation;

/// Whether each of the pixel's red, green and blue bytes lies within 1 of the value.
testing::AssertionResult ChannelsNear(uint32_t pixel, double r, double g, double b) {
    if (std::abs(Red(pixel) - r) <= 1 && std::abs(Green(pixel) - g) <= 1 && std::abs(Blue(pixel) - b) <= 1)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << pixel << std::dec << " is not " << r << ", " << g << ", " << b;
}

/// Pixels x0..x1 of rows y0..y1 facing the camera, with texture coordinates from -0.5 to 1.5 across and up.
ZT_Shell Square(float x0, float x1, float y0, float y1) {
    ZT_Shell shell(std::vector<ZT_Point>{
        {x0 - 0.5f, y0 - 0.5f, 0}, {x1 + 0.5f, y0 - 0.5f, 0}, {x0 - 0.5f, y1 + 0.5f, 0}, {x1 + 0.5f, y1 + 0.5f, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_parameters(
        std::vector<ZT_Parameter>{{-0.5f, -0.5f, 0}, {1.5f, -0.5f, 0}, {-0.5f, 1.5f, 0}, {1.5f, 1.5f, 0}}, 1);
    shell.Detach().set_corner_list(ZT_Corner_List::Texture0, std::vector<int32_t>{0, 1, 2, 3});
    return shell;
}

class HostMaterialDraws : public GeometryTest {
protected:
    ~HostMaterialDraws() override {
        ExchangeAssetTranslator::TranslateAsTrelmic(std::nullopt);
        ExchangeAssetTranslator::TakeTranslations();
    }

    /// The camera's view of the whole window in the host material, under `lights`.
    ZT_Rendition HostMaterialView(const ZT_Light_List& lights) {
        ZT_Rendition view = CameraView(0xFFFFFFFF);
        view.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, m_hostMaterial));
        view.set_light_list(lights);
        return view;
    }

    /// The instance that the draws of the view's host material apply: the whole translation once the draw thread has
    /// attached it to the quick one.
    Devices::EffectInstance& DrawnInstance(const ZT_Rendition& view) {
        GetDrawThreadQueue().FlushDrawThread();
        Devices::EffectInstance& quick = *VX_MaterialCache::Acquire(Driver(), view)->Instance();
        const auto* complete = dynamic_cast<const Devices::EffectInstance*>(
            quick.GetAttachmentRefCountedData(QRN::Objects::Intern(kCompleteTranslationAttachment)));
        return complete ? const_cast<Devices::EffectInstance&>(*complete) : quick;
    }

    static Devices::TextureInstance* BaseTexture(Devices::EffectInstance& instance) {
        return instance.Values().GetTexture(
            instance.Effect().Parameters().IndexOf(QRN::Objects::Intern(L"BaseTexture")));
    }

    ZT_Extended_Material m_hostMaterial{ZT_Simple_Image_Texture(ZT_Shared_Image(1, 1, ZT_Raster_Format::RGB32))};
};
INSTANTIATE_ON_EVERY_SETUP(HostMaterialDraws);

// A physically based material reflects its albedo over pi of a light, so its draw sees the lights pi times as strong
// and the draws after it as they were: under a light of 0.75 facing the surface, the albedo (0.8, 0.4, 0.2) gives
// 0.75 x albedo, as the basic material's diffuse colour (0.4, 0.6, 0.8) beside it gives 0.75 x that colour. Unscaled,
// the first would be a third as bright; left scaled, the second would be more than twice as bright.
TEST_P(HostMaterialDraws, LightAPhysicallyBasedMaterialByItsLightsScaledByPiForItsDrawAlone) {
    ExchangeAssetTranslator::TranslateAsTrelmic(TrelmicTranslation{.albedo = {0.8f, 0.4f, 0.2f, 1}});
    const ZT_Light_List lights({ZT_Light::distant({0.75f, 0.75f, 0.75f}, {0, 0, -1})});
    ZT_Rendition hostView = HostMaterialView(lights);
    ZT_Rendition basicView = CameraView(0xFFFFFFFF);
    basicView.set_light_list(lights);
    ZT_Surface_Values surface;
    surface.diffuse = {0.4f, 0.6f, 0.8f, 1};
    basicView.set_surface(ZT_Surface(surface));
    const ZT_Shell hostShell = Square(10, 49, 10, 29);
    const ZT_Shell basicShell = Square(60, 99, 10, 29);

    for (int picture = 0; picture < 2; ++picture) {
        SCOPED_TRACE(picture);
        Begin();
        Driver().draw(ZT_Actions::Shell3D, hostView, hostShell);
        // The host material's batch is drawn before the basic one is filled.
        Driver().flush(true);
        Driver().draw(ZT_Actions::Shell3D, basicView, basicShell);
        const Picture drawn = EndAndRead();
        KeepPicture(drawn, "host_material_lights");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
        EXPECT_NE(DrawnInstance(hostView).QueryInterface(Devices::TrelmicMaterialEffectInstance::InterfaceID), nullptr);
        EXPECT_TRUE(ChannelsNear(At(drawn, 30, 20), 0.75 * 0.8 * 255, 0.75 * 0.4 * 255, 0.75 * 0.2 * 255));
        EXPECT_TRUE(ChannelsNear(At(drawn, 80, 20), 0.75 * 0.4 * 255, 0.75 * 0.6 * 255, 0.75 * 0.8 * 255));
        EXPECT_EQ(At(drawn, 55, 20), kWhite);

        // The scheme's lights are back as they were made, to the rounding of one multiplication each way.
        ASSERT_EQ(Driver().LightPasses().Passes().size(), 1u);
        const Devices::LightInstance* light = Driver().LightPasses().Passes()[0]->Light(0);
        ASSERT_NE(light, nullptr);
        for (const float channel : light->Color())
            EXPECT_FLOAT_EQ(channel, 0.75f);
    }
}

// A procedural base texture is built before the first draw over the box of the coordinates that the draw's batch
// holds, mapped by the identity: the texture's orange lit by a white light.
TEST_P(HostMaterialDraws, BuildAProceduralTextureOverTheCoordinatesOfTheDrawBeforeItIsDrawn) {
    ExchangeAssetTranslator::TranslateAsTrelmic(
        TrelmicTranslation{.albedo = {1, 1, 1, 1}, .proceduralColor = Devices::Color{1, 0.6f, 0.2f, 1}});
    const ZT_Rendition view = HostMaterialView(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    Begin();
    Driver().draw(ZT_Actions::Shell3D, view, Square(10, 49, 10, 29));
    const Picture drawn = EndAndRead();
    KeepPicture(drawn, "host_material_procedural");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // 0.6 and 0.2 of 255 are stored as 153 and 51.
    EXPECT_TRUE(ChannelsNear(At(drawn, 30, 20), 255, 153, 51));
    EXPECT_TRUE(ChannelsNear(At(drawn, 10, 10), 255, 153, 51));
    EXPECT_TRUE(ChannelsNear(At(drawn, 49, 29), 255, 153, 51));
    EXPECT_EQ(At(drawn, 9, 20), kWhite);
    EXPECT_EQ(At(drawn, 50, 20), kWhite);

    Devices::TextureInstance* base = BaseTexture(DrawnInstance(view));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(base->TheTexture());
    EXPECT_EQ(base->TheTexture()->Width(), 4u);
    EXPECT_TRUE(base->IsMatrixSet());
    EXPECT_EQ(base->TextureMatrix(), QRN::Objects::ADevMatrix{});
    const Devices::ProceduralTextureData* procedural = Devices::ProceduralTextureData::Of(*base);
    ASSERT_NE(procedural, nullptr) << "without a parameter that depends on it, the pattern stays";
    EXPECT_EQ(procedural->DomainMinimum(), (Devices::Vector3{-0.5f, -0.5f, 0}));
    EXPECT_EQ(procedural->DomainMaximum(), (Devices::Vector3{1.5f, 1.5f, 1}));
}

/// An effect of two parameters, a texture and the matrix that depends on it, that draws nothing.
class DependentMatrixEffect final : public Devices::ARenderEffect {
public:
    explicit DependentMatrixEffect(Devices::AVirtualDevice& device) : ARenderEffect(device) {
        Parameters().Add(QRN::Objects::MakeRef<Devices::AParameter>(QRN::Objects::Intern(L"Pattern"),
                                                                    Devices::EParameterType::Texture));
        Parameters().Add(QRN::Objects::MakeRef<Devices::AParameter>(QRN::Objects::Intern(L"PatternMatrix"),
                                                                    Devices::EParameterType::Matrix));
    }
};

// The parameter that a procedural texture names takes the matrix it was built with, and the pattern goes; a texture
// that has one already is left alone.
TEST_P(HostMaterialDraws, GiveTheDependentParameterTheTexturesMatrixAndDropThePattern) {
    const auto effect = QRN::Objects::MakeRef<DependentMatrixEffect>(*Driver().EngineDevice());
    const Ref<Devices::EffectInstance> instance = effect->NewInstance();
    Devices::ParameterValues& values = instance->Values();
    QRN::Objects::ADevMatrix skewed;
    skewed.m[1][0] = 2;
    values.AsMatrix(1, skewed);
    const auto pattern = QRN::Objects::MakeRef<Devices::TextureInstance>();
    const auto data = QRN::Objects::MakeRef<Devices::ProceduralTextureData>(Devices::Color{0, 0, 1, 1},
                                                                            QRN::Objects::Intern(L"PatternMatrix"));
    Devices::ProceduralTextureData::Attach(*pattern, data.Get());
    values.AsTexture(0, pattern.Get());

    VX_SorvaneMaterial material(Driver(), instance);
    BufferSet* noCache = nullptr;
    VX_Buffers* batch = AcquireSlotBatch(Driver(), noCache, BatchType::Triangles, MaterialKind::kVertexColor,
                                         /*transparent=*/false, /*ordered=*/false);
    ASSERT_NE(batch, nullptr);
    auto set = std::make_unique<VX_Buffers>(*batch, 3, 3, nullptr);
    for (const ZT_Point& corner : {ZT_Point{10, 10, 0}, ZT_Point{20, 10, 0}, ZT_Point{10, 20, 0}})
        WritePointVertex(*set, Driver().Placement(), corner, Rgb(kBlue), false);
    for (const uint32_t index : {0u, 1u, 2u})
        set->AppendIndex(index);
    ASSERT_TRUE(set->CommitAndFreeStaging(nullptr));

    Begin();
    material.Prepare();
    set->SetMaterial(&material);
    set->SubmitDraw();
    GetDrawThreadQueue().FlushDrawThread();
    ASSERT_TRUE(pattern->TheTexture());
    const Ref<Devices::ASimpleTexture> built = pattern->TheTexture();
    EXPECT_EQ(values.GetMatrix(1), QRN::Objects::ADevMatrix{});
    EXPECT_EQ(Devices::ProceduralTextureData::Of(*pattern), nullptr);

    // A second draw finds the texture made.
    values.AsMatrix(1, skewed);
    Devices::ProceduralTextureData::Attach(*pattern, data.Get());
    set->SubmitDraw();
    GetDrawThreadQueue().FlushDrawThread();
    EXPECT_EQ(pattern->TheTexture(), built);
    EXPECT_EQ(values.GetMatrix(1), skewed);
    EndAndRead();
    set->ForgetMaterial();
}

// Under the per-pixel lists a batch tells the instance that it draws with whether it blends: a host material's quick
// translation, and its whole one once attached, which the draw applies in its place. Direct3D 12 draws the engine path
// without the lists, and tells neither.
TEST_P(HostMaterialDraws, TellBothTranslationsOfAHostMaterialWhetherTheyBlendUnderThePerPixelLists) {
    (*Options::SetQuibMode.In(Driver().current_options()))(true, &Driver());
    (*Options::SetOITEnabled.In(Driver().current_options()))(true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    Begin();
    (*Options::BeginDrawQuibLongTermData.In(Driver().current_options()))(&Driver(), {0, kWidth - 1, 0, kHeight - 1});
    const bool lists = !GetParam().IsDirect3D12();
    ASSERT_EQ(Driver().Facts().linkedLists, lists);

    const Ref<Devices::IRenderEffect> solid =
        Driver().EngineDevice()->Caches().Effects().Acquire(QRN::Objects::Intern(Devices::kStockSolid));
    const Ref<Devices::EffectInstance> quick = solid->NewInstance();
    const Ref<Devices::EffectInstance> whole = solid->NewInstance();
    quick->SetAttachmentRefCountedData(QRN::Objects::Intern(kCompleteTranslationAttachment), whole.Get());
    VX_SorvaneMaterial material(Driver(), quick);
    BufferSet* noCache = nullptr;
    VX_Buffers* batch = AcquireSlotBatch(Driver(), noCache, BatchType::Triangles, MaterialKind::kVertexColor,
                                         /*transparent=*/true, /*ordered=*/false);
    ASSERT_NE(batch, nullptr);
    material.Prepare();
    batch->SetMaterial(&material);
    batch->SetTransparency(true);
    const uint32_t first = batch->NextVertexIndex();
    for (const ZT_Point& corner : {ZT_Point{10, 10, 0}, ZT_Point{20, 10, 0}, ZT_Point{10, 20, 0}})
        WritePointVertex(*batch, Driver().Placement(), corner, ZT_RGB32::from_argb(0x800000FF), false);
    for (const uint32_t index : {0u, 1u, 2u})
        batch->AppendIndex(first + index);
    batch->MarkPending();
    batch->Flush();
    GetDrawThreadQueue().FlushDrawThread();
    EXPECT_EQ(quick->EffectInstance::IsTransparent(), lists);
    EXPECT_EQ(whole->EffectInstance::IsTransparent(), lists);

    batch->ForgetMaterial();
    (*Options::EndDrawQuibLongTermData.In(Driver().current_options()))(&Driver());
    EndAndRead();
}

// The host may let go of its material within a picture, once it has drawn with it. The material's cache then deletes
// the materials made of it, while the batch that drew with one still held it, to draw it at the next flush (the hostile
// stream's crashes on both APIs, seed 50164). The batch now draws what it holds before the material goes, and forgets
// it: the albedo lit by a white light, and no batch left with the material.
TEST_P(HostMaterialDraws, DrawWhatABatchHoldsOfAHostMaterialThatTheHostLetsGoOfWithinThePicture) {
    ExchangeAssetTranslator::TranslateAsTrelmic(TrelmicTranslation{.albedo = {0.8f, 0.4f, 0.2f, 1}});
    const ZT_Light_List lights({ZT_Light::distant({1, 1, 1}, {0, 0, -1})});
    Begin();
    const VX_Material* drawnWith = nullptr;
    {
        ZT_Rendition view = CameraView(0xFFFFFFFF);
        view.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, ZT_Extended_Material(ZT_Simple_Image_Texture(
                                                                ZT_Shared_Image(1, 1, ZT_Raster_Format::RGB32)))));
        view.set_light_list(lights);
        Driver().draw(ZT_Actions::Shell3D, view, Square(10, 49, 10, 29));
        drawnWith = VX_MaterialCache::Acquire(Driver(), view);
        ASSERT_NE(drawnWith, nullptr);
        ASSERT_TRUE(drawnWith->IsAssetMaterial());
    }
    // Only the address is compared: the material is gone.
    for (const auto& [key, set] : Driver().BufferSets().Batches())
        EXPECT_NE(static_cast<const VX_Buffers*>(set)->Material(), drawnWith);
    const Picture drawn = EndAndRead();
    KeepPicture(drawn, "host_material_let_go");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    EXPECT_TRUE(ChannelsNear(At(drawn, 30, 20), 0.8 * 255, 0.4 * 255, 0.2 * 255));
    EXPECT_TRUE(ChannelsNear(At(drawn, 10, 10), 0.8 * 255, 0.4 * 255, 0.2 * 255));
    EXPECT_EQ(At(drawn, 9, 20), kWhite);
    EXPECT_EQ(At(drawn, 50, 20), kWhite);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
