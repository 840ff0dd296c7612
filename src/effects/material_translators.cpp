#include "effects/material_translators.h"

#include "base/draw_thread_queue.h"

namespace Brivant::Graphics {

VX_MaterialTranslators::VX_MaterialTranslators(QRN::Devices::AVirtualDevice& device, bool drawThread,
                                               bool compressTextures)
    : m_inline(std::make_shared<Translator>(device, false)) {
    SetTranslatorOptions(m_inline->Options(), compressTextures);
    if (drawThread) {
        m_drawThread = std::make_unique<Translator>(device, true);
        SetTranslatorOptions(m_drawThread->Options(), compressTextures);
    }
}

QRN::Objects::Ref<QRN::Devices::EffectInstance> VX_MaterialTranslators::Translate(
    const QRN::Sorvane::NativeAssetAdapter& asset, const TranslationRequest& request, uint32_t driverUnitCode) {
    DrawThreadQueue& queue = GetDrawThreadQueue();
    if (!m_drawThread || !queue.IsRunning()) {
        SetTranslationOptions(m_inline->Options(), request, driverUnitCode);
        return m_inline->TranslateMaterial(asset);
    }

    SetTranslationOptions(m_drawThread->Options(), request, driverUnitCode);
    QRN::Objects::Ref<QRN::Devices::EffectInstance> quick = m_drawThread->TranslateMaterial(asset);
    if (quick) {
        // The task holds the quick instance and the translator, which may both be let go of before it runs. Only the
        // draw thread touches that translator while the thread runs, its options included.
        queue.Submit(DrawThreadScope::Frame, [&queue, quick, asset, request, driverUnitCode, translator = m_inline] {
            if (queue.IsStopped())
                return;
            SetTranslationOptions(translator->Options(), request, driverUnitCode);
            const QRN::Objects::Ref<QRN::Devices::EffectInstance> complete = translator->TranslateMaterial(asset);
            quick->SetAttachmentRefCountedData(QRN::Objects::Intern(kCompleteTranslationAttachment), complete.Get());
        });
    }
    return quick;
}

}  // namespace Brivant::Graphics
