// One host material drawn by two views of a process in the same units: both take the one material that the first
// made of it, kept on the host material. Whichever lets go of it, the other view's picture is drawn whole, its
// texture and all.
#include <qrn/asset_translation.h>
#include <qrn/sys.h>
#include <qrn/virtual_device.h>
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <format>
#include <optional>
#include <vector>

#include "device_3d_fixture.h"
#include "support/four_texels.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Sorvane::ExchangeAssetTranslator;

/// The colour of the texture that the material library makes of the host material: 0.2, 0.6 and 1 of 255 stored as
/// 51, 153 and 255.
constexpr uint32_t kTextureColor = 0xFF3399FF;

/// The material library translates the host material into a physically based material of white albedo whose base
/// texture is all `kTextureColor`, so that the square shows the texture's colour where it is drawn with it and white
/// where the texture is lost.
class SharedHostMaterials : public Device3DTest {
protected:
    SharedHostMaterials() {
        ExchangeAssetTranslator::TranslateAsTrelmic(QRN::Sorvane::TrelmicTranslation{
            .albedo = {1, 1, 1, 1}, .proceduralColor = QRN::Devices::Color{0.2f, 0.6f, 1, 1}});
    }
    ~SharedHostMaterials() override { ExchangeAssetTranslator::TranslateAsTrelmic(std::nullopt); }
};
INSTANTIATE_ON_EVERY_SETUP(SharedHostMaterials);

/// Whether each of the pixel's red, green and blue bytes lies within 1 of the colour's.
testing::AssertionResult IsTextureColor(uint32_t pixel) {
    const auto within = [pixel](int shift) {
        return std::abs(int((pixel >> shift) & 0xFF) - int((kTextureColor >> shift) & 0xFF)) <= 1;
    };
    if (within(16) && within(8) && within(0))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::format("{:08X} is not the texture's {:08X}", pixel, kTextureColor);
}

/// A lit, textured square over the middle of the window: small enough to wait in a shared batch until the picture
/// ends.
ZT_Shell Square() {
    ZT_Shell shell(std::vector<ZT_Point>{{10, 10, 0}, {50, 10, 0}, {10, 40, 0}, {50, 40, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
    shell.Detach().set_vertex_parameters(std::vector<ZT_Parameter>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1);
    return shell;
}

class SharedMaterialScene {
public:
    explicit SharedMaterialScene(ZT_Extended_Material material) : m_material(std::move(material)) {}

    void Draw(View3D& view) const {
        ZT_Rendition rendition = view.FrontCamera(kWindowColor, kWhite);
        rendition.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, *m_material));
        rendition.set_light_list(m_light);
        view->draw(ZT_Actions::Shell3D, rendition, m_shell);
    }
    /// The host lets go of its material, which takes the materials made of it with it.
    void DropMaterial() { m_material.reset(); }

private:
    ZT_Shell m_shell = Square();
    ZT_Light_List m_light{{ZT_Light::distant({1, 1, 1}, {0, 0, -1})}};
    std::optional<ZT_Extended_Material> m_material;
};

/// The square as the first view draws it alone, kept under `label`.
Picture FirstPicture(View3D& view, const SharedMaterialScene& scene, const std::string& label) {
    view.Begin();
    scene.Draw(view);
    view.EndAndShow();
    Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), label);
    // Facing a white light, the white albedo shows the texture as it is, over the whole square and only there.
    EXPECT_TRUE(IsTextureColor(picture.At(30, 25)));
    EXPECT_TRUE(IsTextureColor(picture.At(12, 20)));
    EXPECT_TRUE(IsTextureColor(picture.At(48, 30)));
    EXPECT_EQ(picture.At(55, 25), kWindowColor);
    return picture;
}

// The second view's square waits in its batch, with the material that the first view made, when the host lets go of
// the material: it was drawn with a material already deleted (the host's process ended).
TEST_P(SharedHostMaterials, AreDrawnWhenTheHostLetsGoOfTheMaterialInTheOtherViewsPicture) {
    View3D& first = Open();
    View3D& second = Open();
    SharedMaterialScene scene(ZT_Extended_Material(FourTexels({kRed, kGreen, kBlue, kWhite})));
    const Picture alone = FirstPicture(first, scene, "first");

    second.Begin();
    scene.Draw(second);
    scene.DropMaterial();
    second.EndAndShow();
    const Picture picture = second.Read();
    KeepPicture(picture.Enlarged(4), "second");
    EXPECT_TRUE(SamePicture(picture, alone));
}

// The view that made the material goes while the second view's square waits with it; then the second view draws on.
TEST_P(SharedHostMaterials, AreDrawnWhenTheViewThatMadeTheMaterialGoesInTheOtherViewsPicture) {
    View3D& first = Open();
    View3D& second = Open();
    const SharedMaterialScene scene(ZT_Extended_Material(FourTexels({kRed, kGreen, kBlue, kWhite})));
    const Picture alone = FirstPicture(first, scene, "first");

    second.Begin();
    scene.Draw(second);
    Close(first);
    second.EndAndShow();
    EXPECT_TRUE(SamePicture(second.Read(), alone));
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        second.Begin();
        scene.Draw(second);
        second.EndAndShow();
        EXPECT_TRUE(SamePicture(second.Read(), alone));
    }
}

// The materials made of a host material go when the engine releases its resources, and the translations are made
// anew when a view changes its level: after either, both views draw the square as before, its texture and all, the
// release coming between pictures or within one before the square is drawn.
TEST_P(SharedHostMaterials, AreMadeAgainAfterADeviceReleaseAndAChangeOfLevel) {
    View3D& first = Open();
    View3D& second = Open();
    const SharedMaterialScene scene(ZT_Extended_Material(FourTexels({kRed, kGreen, kBlue, kWhite})));
    const Picture alone = FirstPicture(first, scene, "first");
    QRN::Devices::AVirtualDevice& engine = *QRN::Devices::Sys::VirtualDevices().at(0);
    const auto release = [&engine] {
        engine.ReleaseResources();
        engine.RestoreResources();
    };
    const auto expectSquare = [&](View3D& view, const std::string& label, bool releaseWithin) {
        view.Begin();
        if (releaseWithin)
            release();
        scene.Draw(view);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), label);
        EXPECT_TRUE(SamePicture(picture, alone));
    };

    for (const bool releaseWithin : {false, true}) {
        SCOPED_TRACE(releaseWithin ? "released within a picture" : "released between pictures");
        if (!releaseWithin)
            release();
        for (View3D* view : {&first, &second})
            expectSquare(*view, std::format("after release {}", view == &first ? "first" : "second"),
                         releaseWithin && view == &first);
    }
    for (const Level level : kLevels) {
        for (View3D* view : {&first, &second}) {
            SCOPED_TRACE(std::format("{}, {} view", NameOf(level), view == &first ? "first" : "second"));
            view->Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
            ASSERT_TRUE(view->Establish());
            expectSquare(*view, std::format("at {}", NameOf(level)), false);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
