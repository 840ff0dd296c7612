// The material library's translation stub: a new "Stock_BasicMaterial" instance for every asset, or null on request,
// with each translation recorded.
#include <qrn/asset_translation.h>
#include <qrn/effect_cache.h>
#include <qrn/stock_effects.h>
#include <qrn/sys.h>
#include <qrn/virtual_device.h>

#include <gtest/gtest.h>

namespace Brivant::Graphics::Testing {
namespace {

using namespace QRN::Devices;
using QRN::Objects::Intern;
using QRN::Sorvane::ExchangeAssetTranslator;
using QRN::Sorvane::NativeAssetAdapter;

TEST(AssetTranslation, GivesANewBasicMaterialInstanceForEachAssetOrNullWhenRefused) {
    ACreationParameters parameters;
    parameters.deviceName = Intern(kVirtualDeviceDx11);
    Ref<AVirtualDevice> device = Sys::CreateVirtualDevice(parameters);
    ASSERT_TRUE(device);
    ExchangeAssetTranslator::TakeTranslations();
    {
        ExchangeAssetTranslator translator(*device, /*drawThread=*/true);
        translator.Options().vertexColors = true;
        translator.Options().unitCode = 8201;
        const int asset = 0;
        const Ref<EffectInstance> first = translator.TranslateMaterial(NativeAssetAdapter(&asset, 7));
        const Ref<EffectInstance> second = translator.TranslateMaterial(NativeAssetAdapter(&asset, 7));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        EXPECT_EQ(&first->Effect(), device->Caches().Effects().Acquire(Intern(kStockBasicMaterial)).Get());
        EXPECT_TRUE(dynamic_cast<BasicMaterialEffectInstance*>(first.Get()));

        ExchangeAssetTranslator::RefuseTranslations(true);
        EXPECT_FALSE(translator.TranslateMaterial(NativeAssetAdapter(&asset, 8)));
        ExchangeAssetTranslator::RefuseTranslations(false);

        const std::vector<QRN::Sorvane::TranslationRecord> records = ExchangeAssetTranslator::TakeTranslations();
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

}  // namespace
}  // namespace Brivant::Graphics::Testing
