// The module's side of the engine's effect loading: the loader that the engine asks for effect texts by name, and the
// reset of the effect that the engine's device has active.
#pragma once

#include <qrn/effect_loader.h>
#include <qrn/virtual_device.h>

namespace Brivant::Graphics {

/// Answers from the module's `VX_SHADER` resources, with the API suffix of the process's device kind; nothing while
/// the shader folder names a folder. One is made for each engine device, and holds that device.
class VX_EffectLoader final : public QRN::Devices::BGEffectLoader {
public:
    explicit VX_EffectLoader(QRN::Objects::Ref<QRN::Devices::AVirtualDevice> device);

    bool LoadEffectText(QRN::Objects::UString name, QRN::Objects::KStringA& text) override;
    bool LoadEffectData(QRN::Objects::UString name, char*& data, std::size_t& size) override;

protected:
    QRN::Devices::AVirtualDevice* LoaderDevice() const override { return m_device.Get(); }

private:
    QRN::Objects::Ref<QRN::Devices::AVirtualDevice> m_device;
};

/// Terminates the device's active effect and leaves it with none, in order with the draw thread's work. Nothing
/// without a device.
void ResetActiveEffect(QRN::Devices::AVirtualDevice* device);

}  // namespace Brivant::Graphics
