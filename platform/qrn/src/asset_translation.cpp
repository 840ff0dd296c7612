/*
 * Turns a native asset into an instance of the stock basic effect, or into a Trelmic material when
 * one has been set. The refusal flag, the records and the Trelmic values are globals, so a setting
 * made through one translator applies to all of them. The flag is atomic and read without a lock,
 * while the records and the Trelmic values share one mutex.
 */
#include <qrn/asset_translation.h>
#include <qrn/effect_cache.h>
#include <qrn/trelmic_material.h>
#include <qrn/virtual_device.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace QRN::Sorvane {
namespace {

std::atomic<bool> g_refused{false};
std::mutex g_recordsMutex;
std::vector<TranslationRecord> g_records;
std::optional<TrelmicTranslation> g_trelmic;

// Null when the effect is not an ARenderEffect, because the new instance is built on one and takes
// its id from it.
Objects::Ref<Devices::EffectInstance> MakeTrelmic(Devices::IRenderEffect& effect, const TrelmicTranslation& values) {
    auto* basic = dynamic_cast<Devices::ARenderEffect*>(&effect);
    if (!basic)
        return nullptr;
    auto instance = Objects::MakeRef<Devices::TrelmicMaterialEffectInstance>(*basic, basic->NextInstanceId());
    instance->DiffuseColor(values.albedo);
    // The base texture stays unset unless the values carry a procedural colour.
    if (values.proceduralColor) {
        auto texture = Objects::MakeRef<Devices::TextureInstance>();
        Devices::ProceduralTextureData::Attach(
            *texture,
            Objects::MakeRef<Devices::ProceduralTextureData>(*values.proceduralColor, values.dependentParameter).Get());
        instance->BaseTexture(texture.Get());
    }
    return instance;
}

}  // namespace

ExchangeAssetTranslator::ExchangeAssetTranslator(Devices::AVirtualDevice& device, bool drawThread)
    : m_device(&device), m_drawThread(drawThread) {}

Objects::Ref<Devices::EffectInstance> ExchangeAssetTranslator::TranslateMaterial(const NativeAssetAdapter& asset) {
    std::optional<TrelmicTranslation> trelmic;
    {
        const std::lock_guard lock(g_recordsMutex);
        g_records.push_back({asset.Id(), m_drawThread, m_options});
        // Copied under the lock, so the effect is acquired and the instance built without holding
        // it, and a concurrent TranslateAsTrelmic cannot change the values halfway.
        trelmic = g_trelmic;
    }
    // Tested after the record is made, so a refused request is recorded too.
    if (g_refused)
        return nullptr;
    const Objects::Ref<Devices::IRenderEffect> effect =
        m_device->Caches().Effects().Acquire(Objects::Intern(kStockBasicMaterial));
    if (!effect)
        return nullptr;
    return trelmic ? MakeTrelmic(*effect, *trelmic) : effect->NewInstance();
}

std::vector<TranslationRecord> ExchangeAssetTranslator::TakeTranslations() {
    const std::lock_guard lock(g_recordsMutex);
    // Leaves the list empty, so each record is handed out once.
    return std::exchange(g_records, {});
}

void ExchangeAssetTranslator::RefuseTranslations(bool refuse) {
    g_refused = refuse;
}

void ExchangeAssetTranslator::TranslateAsTrelmic(std::optional<TrelmicTranslation> translation) {
    const std::lock_guard lock(g_recordsMutex);
    g_trelmic = std::move(translation);
}

}  // namespace QRN::Sorvane
