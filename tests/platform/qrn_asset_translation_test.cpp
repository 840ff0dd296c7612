// The material library's translation stub: a new "Stock_BasicMaterial" instance for every asset, physically based or
// null on request, with each translation recorded.
#include <qrn/asset_translation.h>
#include <qrn/effect_cache.h>
#include <qrn/stock_effects.h>
#include <qrn/sys.h>
#include <qrn/trelmic_material.h>
#include <qrn/virtual_device.h>

#include <gtest/gtest.h>

namespace Brivant::Graphics::Testing {
namespace {

using namespace QRN::Devices;
using QRN::Objects::Intern;
using QRN::Sorvane::ExchangeAssetTranslator;
using QRN::Sorvane::NativeAssetAdapter;

// Runs the asset translator on a Direct3D 11 virtual device and checks the effect instances it
// returns, first for plain and refused translations, then for physically based ones. The
// translator's refusal switch, physically based mode and translation records are reached through
// static calls, so they outlast a single translator. Each test therefore puts back the mode it
// changes and empties the records it depends on or leaves. Translators and instances live in an
// inner scope that closes before the device reference is dropped and Sys is reset.
TEST(AssetTranslation, GivesANewBasicMaterialInstanceForEachAssetOrNullWhenRefused) {
    ACreationParameters parameters;
    parameters.deviceName = Intern(kVirtualDeviceDx11);
    Ref<AVirtualDevice> device = Sys::CreateVirtualDevice(parameters);
    ASSERT_TRUE(device);
    // Throws away records left by earlier translations, because the exact count checked below
    // would include them.
    ExchangeAssetTranslator::TakeTranslations();
    {
        ExchangeAssetTranslator translator(*device, /*drawThread=*/true);
        translator.Options().vertexColors = true;
        translator.Options().unitCode = 8201;
        const int asset = 0;
        const Ref<EffectInstance> first = translator.TranslateMaterial(NativeAssetAdapter(&asset, 7));
        // The same asset pointer and id go in twice, so a translator that reused instances by
        // asset would fail the inequality below.
        const Ref<EffectInstance> second = translator.TranslateMaterial(NativeAssetAdapter(&asset, 7));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        // The instances differ, but their effect is the very object that the device's effect cache
        // hands out for the stock name.
        EXPECT_EQ(&first->Effect(), device->Caches().Effects().Acquire(Intern(kStockBasicMaterial)).Get());
        EXPECT_TRUE(dynamic_cast<BasicMaterialEffectInstance*>(first.Get()));

        ExchangeAssetTranslator::RefuseTranslations(true);
        EXPECT_FALSE(translator.TranslateMaterial(NativeAssetAdapter(&asset, 8)));
        // Must be switched off again here, or later translations in the same process would also
        // return null.
        ExchangeAssetTranslator::RefuseTranslations(false);

        const std::vector<QRN::Sorvane::TranslationRecord> records = ExchangeAssetTranslator::TakeTranslations();
        // Two successes and one refusal make 3. The check is fatal because records[2] is read
        // next.
        ASSERT_EQ(records.size(), 3u) << "a refused translation is recorded too";
        EXPECT_EQ(records[0].assetId, 7u);
        EXPECT_EQ(records[2].assetId, 8u);
        EXPECT_TRUE(records[0].drawThread);
        EXPECT_TRUE(records[0].options.vertexColors);
        EXPECT_EQ(records[0].options.unitCode, 8201u);
    }
    device = nullptr;
    Sys::Reset();
}

// While asked, the translator makes physically based instances, which say so when queried, with a procedural base
// texture that the caller builds: a 4 x 4 texture of its colour.
TEST(AssetTranslation, MakesPhysicallyBasedInstancesWithAProceduralTextureLeftToBuildWhileAsked) {
    ACreationParameters parameters;
    parameters.deviceName = Intern(kVirtualDeviceDx11);
    Ref<AVirtualDevice> device = Sys::CreateVirtualDevice(parameters);
    ASSERT_TRUE(device);
    {
        ExchangeAssetTranslator translator(*device, /*drawThread=*/false);
        const int asset = 0;
        const Ref<EffectInstance> basic = translator.TranslateMaterial(NativeAssetAdapter(&asset, 1));
        // The mode is static and stays on until std::nullopt is passed, so of the three
        // translations here it reaches just the middle one.
        ExchangeAssetTranslator::TranslateAsTrelmic(
            QRN::Sorvane::TrelmicTranslation{.albedo = {0.8f, 0.4f, 0.2f, 1},
                                             .proceduralColor = Color{1, 0.5f, 0, 1},
                                             .dependentParameter = Intern(L"M")});
        const Ref<EffectInstance> trelmic = translator.TranslateMaterial(NativeAssetAdapter(&asset, 2));
        ExchangeAssetTranslator::TranslateAsTrelmic(std::nullopt);
        const Ref<EffectInstance> basicAgain = translator.TranslateMaterial(NativeAssetAdapter(&asset, 3));
        ExchangeAssetTranslator::TakeTranslations();
        ASSERT_TRUE(basic && trelmic && basicAgain);

        // The query must give back the same object, not merely something non-null, under both the
        // derived and the base interface id.
        EXPECT_EQ(trelmic->QueryInterface(TrelmicMaterialEffectInstance::InterfaceID), trelmic.Get());
        EXPECT_EQ(trelmic->QueryInterface(EffectInstance::InterfaceID), trelmic.Get());
        EXPECT_EQ(basic->QueryInterface(EffectInstance::InterfaceID), basic.Get());
        EXPECT_EQ(basic->QueryInterface(TrelmicMaterialEffectInstance::InterfaceID), nullptr);
        EXPECT_EQ(basicAgain->QueryInterface(TrelmicMaterialEffectInstance::InterfaceID), nullptr);
        // Both kinds share one effect, so the effect cannot tell them apart; the interface query
        // has to.
        EXPECT_EQ(&trelmic->Effect(), &basic->Effect());
        // The clone is a temporary that dies with this statement, so its pointer is compared with
        // null and not kept.
        EXPECT_NE(trelmic->Clone()->QueryInterface(TrelmicMaterialEffectInstance::InterfaceID), nullptr);

        const int32_t diffuse = trelmic->Effect().Parameters().IndexOf(Intern(L"DiffuseColor"));
        EXPECT_EQ(trelmic->Values().GetFloat4(diffuse), (std::array<float, 4>{0.8f, 0.4f, 0.2f, 1}));
        TextureInstance* base =
            trelmic->Values().GetTexture(trelmic->Effect().Parameters().IndexOf(Intern(L"BaseTexture")));
        ASSERT_NE(base, nullptr);
        // The texture instance starts with no texture, just the attached procedural data from
        // which the caller builds one.
        EXPECT_FALSE(base->TheTexture());
        ProceduralTextureData* procedural = ProceduralTextureData::Of(*base);
        ASSERT_NE(procedural, nullptr);
        EXPECT_EQ(procedural->DependentParameter(), Intern(L"M"));
        EXPECT_EQ(procedural->DomainMinimum(), (Vector3{0, 0, 0}));
        EXPECT_EQ(procedural->DomainMaximum(), (Vector3{1, 1, 1}));

        const Ref<ASimpleTexture> built = BuildProceduralTexture(*device, *procedural, {});
        ASSERT_TRUE(built);
        EXPECT_EQ(built->Width(), 4u);
        EXPECT_EQ(built->Height(), 4u);
        const LockedRect texels = built->Lock(ELockMode::Keep);
        ASSERT_NE(texels.bytes, nullptr);
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                // Rows are stepped by rowPitch, which may exceed the 16 bytes of four texels. For
                // x = 2, y = 1 the offset is rowPitch + 8.
                const std::byte* texel = texels.bytes + y * texels.rowPitch + 4 * x;
                EXPECT_EQ(std::to_integer<int>(texel[0]), 255);
                // Half of 255 is 127.5, which must round up to 128 and not be cut to 127.
                EXPECT_EQ(std::to_integer<int>(texel[1]), 128);
                EXPECT_EQ(std::to_integer<int>(texel[2]), 0);
                EXPECT_EQ(std::to_integer<int>(texel[3]), 255);
            }
        }
        built->Unlock();

        // Attaching null detaches the data, so the lookup finds nothing afterwards.
        ProceduralTextureData::Attach(*base, nullptr);
        EXPECT_EQ(ProceduralTextureData::Of(*base), nullptr);
    }
    device = nullptr;
    Sys::Reset();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
