// The device's translations of host materials, kept so that the material library's instances outlive the calls.
#include "device3d/device_record.h"
#include "device3d/driver_3d.h"
#include "device3d/unit_codes.h"

namespace Brivant::Graphics {

bool VX_DeviceRecord::UsesAdvancedMaterials() const {
    return m_capabilities.pixelShader3 && (!currentDriver || currentDriver->PixelShader3Enabled());
}

Ref<Devices::EffectInstance> VX_DeviceRecord::TranslateMaterial(const ZT_Extended_Material& material,
                                                                bool perVertexColors) {
    Devices::AVirtualDevice* device = engine.Get();
    if (!device || !material)
        return nullptr;

    const bool advanced = UsesAdvancedMaterials();
    const bool premultiplied = currentDriver && currentDriver->PremultipliedUV();
    const uint32_t unitCode = currentDriver ? currentDriver->UnitCode() : kMetreUnitCode;
    auto& slots = m_translations[material->serial()];

    // The quick translator serves only while the draw thread runs: a change either way makes the pair again.
    const bool drawThread = GetDrawThreadQueue().IsRunning();
    if (m_translators && m_translators->HasDrawThreadTranslator() != drawThread)
        m_translators.reset();
    if (!m_translators)
        m_translators = std::make_unique<VX_MaterialTranslators>(*device, drawThread,
                                                                 static_cast<VX_Global&>(m_global).compressTextures);

    // The host's materials name no unit of their own, so the driver's serves.
    const TranslationRequest request{.advancedGroup = advanced, .vertexColors = perVertexColors};
    const QRN::Sorvane::NativeAssetAdapter asset(material.get(), material->serial());
    Ref<Devices::EffectInstance> instance = m_translators->Translate(asset, request, unitCode);

    const size_t slot = size_t(premultiplied) + (size_t(perVertexColors) + (advanced ? 2 : 0)) * 2;
    slots[slot] = instance;
    return instance;
}

void VX_DeviceRecord::ClearTranslations(bool keepTranslators) {
    m_translations.clear();
    if (!keepTranslators)
        m_translators.reset();
}

}  // namespace Brivant::Graphics
