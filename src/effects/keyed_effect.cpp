#include "effects/keyed_effect.h"

#include <qrn/virtual_device.h>

namespace Brivant::Graphics {

uint32_t MakeSourceRecords(const Devices::AVirtualDevice& device, const std::string& source, const char* technique,
                           const char* vertexEntry, const char* pixelEntry,
                           std::array<Devices::ShaderSource, 2>& records) {
    const auto length = static_cast<uint32_t>(source.size());
    if (!device.Name() || *device.Name() != Devices::kVirtualDeviceDx12) {
        records[0] = {.text = source.c_str(), .length = length};
        return 1;
    }
    const auto name = QRN::Objects::InternA(technique);
    records[0] = {.text = source.c_str(),
                  .length = length,
                  .entryPoints = {QRN::Objects::InternA(vertexEntry)},
                  .technique = name,
                  .kind = Devices::ShaderSourceKind::kStage,
                  .stage = Devices::ShaderStage::kVertex};
    records[1] = {.text = source.c_str(),
                  .length = length,
                  .entryPoints = {QRN::Objects::InternA(pixelEntry)},
                  .technique = name,
                  .kind = Devices::ShaderSourceKind::kStage,
                  .stage = Devices::ShaderStage::kPixel};
    return 2;
}

Ref<Devices::AParameter> SwitchedOffParameter(const wchar_t* name) {
    auto parameter =
        QRN::Objects::MakeRef<Devices::AParameter>(QRN::Objects::Intern(name), Devices::EParameterType::Bool);
    parameter->DefaultBool(false);
    parameter->Flags(parameter->Flags() | Devices::kParameterHasDefault);
    return parameter;
}

}  // namespace Brivant::Graphics
