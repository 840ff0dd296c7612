// The translation of host material assets: which translator answers, with which options, and the whole translation
// that the draw thread attaches to a quick result.
#include <gtest/gtest.h>
#include <qrn/effect_cache.h>
#include <qrn/stock_effects.h>
#include <qrn/sys.h>

#include <vector>

#include "base/draw_thread_queue.h"
#include "effects/material_translators.h"
#include "program_misses.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Devices::EffectInstance;
using QRN::Objects::Intern;
using QRN::Objects::Ref;
using QRN::Sorvane::ExchangeAssetTranslator;
using QRN::Sorvane::NativeAssetAdapter;
using QRN::Sorvane::TranslationRecord;

// Checks how host materials become engine effect instances, using a virtual device and the
// translator's log of what it was asked to make. A test builds the translators, requests a
// translation, then takes the log to see the options used and their order. The queue, the refusal
// switch and the log outlive a test, so the constructor empties the log and the destructor resets
// the other two. With the draw thread on, the queue must be flushed before the attachment or the
// log is read.
class MaterialTranslators : public ::testing::Test {
protected:
    MaterialTranslators() {
        QRN::Devices::ACreationParameters parameters;
        parameters.deviceName = Intern(L"VirtualDeviceDx12");
        m_device = QRN::Devices::Sys::CreateVirtualDevice(parameters);
        // What the translator makes its instances of.
        QRN::Devices::EffectCache& effects = m_device->Caches().Effects();
        // Registers the stock solid effect under a second name, so that a test can compare a
        // translated instance's effect by address with the cache's entry for that name.
        effects.Add({Intern(QRN::Sorvane::kStockBasicMaterial)},
                    effects.Acquire(Intern(QRN::Devices::kStockSolid)).Get());
        ExchangeAssetTranslator::TakeTranslations();
    }
    // The draw thread is switched off before the device is released, so that no queued task still
    // needs it. A refusal left on would make the next test's translations fail.
    ~MaterialTranslators() override {
        ExchangeAssetTranslator::RefuseTranslations(false);
        SwitchDrawThread(false);
        m_device = nullptr;
        QRN::Devices::Sys::Reset();
    }

    static void SwitchDrawThread(bool on) {
        DrawThreadQueue& queue = GetDrawThreadQueue();
        queue.SetAllowed(true);
        // Clears a stop signalled by an earlier test, after which tasks would still be dropped.
        queue.Rearm();
        queue.SetDrawThreadEnabled(on);
    }

    static const EffectInstance* Complete(const EffectInstance& quick) {
        return dynamic_cast<const EffectInstance*>(
            quick.GetAttachmentRefCountedData(Intern(kCompleteTranslationAttachment)));
    }

    // Declared before the device and so destroyed after it: a miss is reported for as long as the
    // fixture holds the device.
    NoProgramMisses m_noMisses;
    Ref<QRN::Devices::AVirtualDevice> m_device;
    const int m_asset = 0;
};

TEST_F(MaterialTranslators, WithoutTheDrawThreadTheWholeTranslationIsMadeAtOnce) {
    VX_MaterialTranslators translators(*m_device, false, true);
    EXPECT_FALSE(translators.HasDrawThreadTranslator());
    const Ref<EffectInstance> instance = translators.Translate(
        NativeAssetAdapter(&m_asset, 42), {.vertexColors = true, .assetUnit = true, .unitIndex = 6}, 8201);
    ASSERT_TRUE(instance);
    EXPECT_EQ(&instance->Effect(),
              m_device->Caches().Effects().Acquire(Intern(QRN::Sorvane::kStockBasicMaterial)).Get());
    EXPECT_FALSE(Complete(*instance));

    const std::vector<TranslationRecord> records = ExchangeAssetTranslator::TakeTranslations();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].assetId, 42u);
    EXPECT_FALSE(records[0].drawThread);
    // The asset's own unit, index 6, gives 8193 and wins over the 8201 passed as the last
    // argument. The constructor's final true goes with basic shading and the limit of 256; the
    // next test passes false and gets 1024.
    EXPECT_EQ(records[0].options, (QRN::Sorvane::AssetTranslationOptions{
                                      .translateTextures = true,
                                      .textureResolution = 1500,
                                      .maxTextureSize = 256,
                                      .basicShading = true,
                                      .vertexColors = true,
                                      .unitCode = 8193,
                                      .unitless = false,
                                  }));
}

TEST_F(MaterialTranslators, TheDrawThreadAttachesTheWholeTranslationToTheQuickOne) {
    SwitchDrawThread(true);
    VX_MaterialTranslators translators(*m_device, true, false);
    EXPECT_TRUE(translators.HasDrawThreadTranslator());
    const Ref<EffectInstance> quick =
        translators.Translate(NativeAssetAdapter(&m_asset, 7), {.advancedGroup = true}, 8201);
    ASSERT_TRUE(quick);
    GetDrawThreadQueue().FlushDrawThread();
    const EffectInstance* complete = Complete(*quick);
    ASSERT_TRUE(complete);
    EXPECT_NE(complete, quick.Get());

    const std::vector<TranslationRecord> records = ExchangeAssetTranslator::TakeTranslations();
    ASSERT_EQ(records.size(), 2u);
    for (const TranslationRecord& record : records) {
        EXPECT_EQ(record.assetId, 7u);
        EXPECT_EQ(record.options.maxTextureSize, 1024u);
        EXPECT_FALSE(record.options.basicShading);
        EXPECT_EQ(record.options.unitCode, 8201u);
    }
    // The quick translation is logged first and carries the mark; the whole one, made from the
    // queue, does not.
    EXPECT_TRUE(records[0].drawThread);
    EXPECT_FALSE(records[1].drawThread);
}

TEST_F(MaterialTranslators, NothingIsAttachedToNothingNorAfterTheQueueHasStopped) {
    SwitchDrawThread(true);
    VX_MaterialTranslators translators(*m_device, true, false);
    ExchangeAssetTranslator::RefuseTranslations(true);
    EXPECT_FALSE(translators.Translate(NativeAssetAdapter(&m_asset, 1), {}, 8193));
    GetDrawThreadQueue().FlushDrawThread();
    // A refused attempt is logged too. A second entry would mean that a whole translation was
    // queued although there was no quick result to attach it to.
    EXPECT_EQ(ExchangeAssetTranslator::TakeTranslations().size(), 1u);

    // The device is lost while the thread runs: the quick result stands alone.
    ExchangeAssetTranslator::RefuseTranslations(false);
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.PostToDrawThread([&queue] { queue.SignalThreadStop(); });
    queue.FlushDrawThread();
    ASSERT_TRUE(queue.IsStopped());
    const Ref<EffectInstance> quick = translators.Translate(NativeAssetAdapter(&m_asset, 2), {}, 8193);
    ASSERT_TRUE(quick);
    // Gives a wrongly queued task the chance to run, so that the missing attachment is not just a
    // matter of timing.
    queue.FlushDrawThread();
    EXPECT_FALSE(Complete(*quick));
    const std::vector<TranslationRecord> records = ExchangeAssetTranslator::TakeTranslations();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].drawThread);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
