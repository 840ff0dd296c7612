// The translators that turn host material assets into effect instances, two for each engine device: one that gives a
// quick first result while the draw thread runs, and one that does the whole translation.
#pragma once

#include <qrn/asset_translation.h>
#include <qrn/virtual_device.h>

#include <memory>
#include <string_view>

#include "effects/asset_translation_options.h"

namespace Brivant::Graphics {

/// The name under which a quick result carries the instance of the whole translation, once the draw thread has made
/// it.
inline constexpr std::wstring_view kCompleteTranslationAttachment = L"BRIV_COMPLETE_SORVANE_EFFECT_INSTANCE";

class VX_MaterialTranslators {
public:
    /// The draw-thread translator is made only with `drawThread`, which is whether the draw thread runs now.
    VX_MaterialTranslators(QRN::Devices::AVirtualDevice& device, bool drawThread, bool compressTextures);

    bool HasDrawThreadTranslator() const { return bool(m_drawThread); }

    /// Sets the translation's options on both translators and translates the asset. With the draw-thread translator,
    /// its result is answered at once, and a task on the draw thread translates the asset again with the other one
    /// and attaches that instance to it. Null when the translator gives nothing.
    QRN::Objects::Ref<QRN::Devices::EffectInstance> Translate(const QRN::Sorvane::NativeAssetAdapter& asset,
                                                              const TranslationRequest& request,
                                                              uint32_t driverUnitCode);

private:
    using Translator = QRN::Sorvane::ExchangeAssetTranslator;

    /// Shared with the tasks that are still to run.
    std::shared_ptr<Translator> m_inline;
    std::unique_ptr<Translator> m_drawThread;
};

}  // namespace Brivant::Graphics
