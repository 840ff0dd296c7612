/*
 * Helpers shared by the specialization effects: one describes a shader source to the engine, one
 * makes a boolean parameter that is off by default, and one copies a sampled texture and its flags
 * from an instance to a variant. They keep no state of their own.
 */
#include "effects/keyed_effect.h"

#include <qrn/virtual_device.h>

namespace Brivant::Graphics {

// The records hold raw pointers into the string, so the caller must keep it alive and unchanged as
// long as they are used.
uint32_t MakeSourceRecords(const Devices::AVirtualDevice& device, const std::string& source, const char* technique,
                           const char* vertexEntry, const char* pixelEntry,
                           std::array<Devices::ShaderSource, 2>& records) {
    const auto length = static_cast<uint32_t>(source.size());
    // A device without a name takes this path too. Only the first record is written, so the caller
    // must pass on the returned count and not the array's size.
    if (!device.Name() || *device.Name() != Devices::kVirtualDeviceDx12) {
        records[0] = {.text = source.c_str(), .length = length};
        return 1;
    }
    // Both stages get the same technique name and the whole text; they differ only in entry point
    // and stage.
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

void BindSampledTexture(Devices::ParameterValues& from, Devices::ParameterValues& to, const std::vector<int32_t>& map,
                        bool force, const SampledTextureParameters& parameters,
                        const SampledTextureVariables& variables) {
    const auto changed = [&](int32_t parameter) { return force || from.IsChanged(parameter); };
    Devices::TextureInstance* texture = from.GetTexture(parameters.texture);
    // A removed texture also comes through here: the variant then gets a null texture and sampler,
    // a default matrix and a false presence flag.
    if (changed(parameters.texture) || (texture && texture->IsChanged())) {
        to.AsTexture(BoundIndex(map, variables.texture), texture);
        to.AsSampler(BoundIndex(map, variables.sampler), texture ? texture->SamplerState() : nullptr);
        to.AsMatrix(BoundIndex(map, variables.transform),
                    texture ? texture->TextureMatrix() : QRN::Objects::ADevMatrix{});
        to.AsBool(BoundIndex(map, variables.flag), texture != nullptr);
    }
    // Cleared only after the test above has read the mark; clearing earlier would lose the update.
    if (texture)
        texture->ClearChanged();
    if (changed(parameters.alphaFlag))
        to.AsBool(BoundIndex(map, variables.alphaFlag), from.GetBool(parameters.alphaFlag));
    // The variant takes a boolean: mode 1 gives true, while 0 or 2 gives false.
    if (changed(parameters.blendMode))
        to.AsBool(BoundIndex(map, variables.decalFlag), from.GetInt(parameters.blendMode) == 1);
}

}  // namespace Brivant::Graphics
