// What a legacy effect asks of the effect loader: an engine effect compiled from one of the module's effect sources,
// whole on Direct3D 10 and 11 and as five stage programs on Direct3D 12, with the clip and alpha-test macros.
#pragma once

#include <qrn/effects.h>
#include <qrn/shader_macro.h>
#include <qrn/strings.h>
#include <qrn/virtual_device.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "driver/global_core.h"

namespace Brivant::Graphics {

class ShaderPreProcessor;

/// Filled by a legacy effect's constructor.
struct EffectSourceDesc {
    /// Owned by the caller, who deletes it after the acquisition.
    const ShaderPreProcessor* macros = nullptr;
    /// A leading "*" marks an effect without a Normal variant; the "*" is not part of the name.
    std::wstring resourceName;
    /// The cache key as it stands; empty to have it made from the resource name.
    std::wstring effectKey;
    /// The stages' entry points in the order vertex, 2, 4, 5, pixel; empty where the effect has none.
    std::array<std::string, 5> entryPoints;
    /// With a shader folder that begins with "-", the entry points get "_Normal".
    bool hasNormalVariant = false;
};

/// The API stage of each entry point of `EffectSourceDesc`, in its order.
inline constexpr std::array<uint32_t, 5> kEntryPointStages = {1, 2, 4, 5, 3};

/// What the acquisition hands to the engine's effect cache, worked out from the description alone.
struct LegacyEffectRequest {
    QRN::Objects::UString key = nullptr;
    /// The resource name without its "*".
    std::wstring resourceName;
    /// The resource name, narrow.
    QRN::Objects::UStringA technique = nullptr;
    /// As in the description, interned; an absent one stays empty.
    std::array<QRN::Objects::UStringA, 5> entryPoints{};
    /// The general macros, then those of the API.
    std::vector<QRN::Devices::ShaderMacro> macros;
    /// "<folder>/<name>.fx" when the shader folder names a folder, else empty.
    std::wstring filePath;
};

LegacyEffectRequest PlanLegacyEffect(DeviceKind kind, std::wstring_view shaderFolder, const EffectSourceDesc& desc);

/// The engine effect of the description on `device`, from the shader folder's file when it names a folder that has
/// one, else from the module's resource, with the process's device kind; null when there is no source or it does not
/// compile. The caller holds a reference either way.
QRN::Objects::Ref<QRN::Devices::IRenderEffect> AcquireLegacyEffect(QRN::Devices::AVirtualDevice& device,
                                                                   const EffectSourceDesc& desc);

}  // namespace Brivant::Graphics
