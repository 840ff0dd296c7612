#include <qrn/asset_translation.h>
#include <qrn/effect_cache.h>
#include <qrn/virtual_device.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace QRN::Sorvane {
namespace {

std::atomic<bool> g_refused{false};
std::mutex g_recordsMutex;
std::vector<TranslationRecord> g_records;

}  // namespace

ExchangeAssetTranslator::ExchangeAssetTranslator(Devices::AVirtualDevice& device, bool drawThread)
    : m_device(&device), m_drawThread(drawThread) {}

Objects::Ref<Devices::EffectInstance> ExchangeAssetTranslator::TranslateMaterial(const NativeAssetAdapter& asset) {
    {
        const std::lock_guard lock(g_recordsMutex);
        g_records.push_back({asset.Id(), m_drawThread, m_options});
    }
    if (g_refused)
        return nullptr;
    const Objects::Ref<Devices::IRenderEffect> effect =
        m_device->Caches().Effects().Acquire(Objects::Intern(kStockBasicMaterial));
    return effect ? effect->NewInstance() : nullptr;
}

std::vector<TranslationRecord> ExchangeAssetTranslator::TakeTranslations() {
    const std::lock_guard lock(g_recordsMutex);
    return std::exchange(g_records, {});
}

void ExchangeAssetTranslator::RefuseTranslations(bool refuse) {
    g_refused = refuse;
}

}  // namespace QRN::Sorvane
