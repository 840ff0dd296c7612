// The settings with which the material library translates a host material asset (one with a material of the
// library's own) into an effect instance.
#pragma once

#include <qrn/asset_translation.h>

#include <cstdint>

namespace Brivant::Graphics {

/// The first unit code of `kTranslationUnitCodes`, which stands for no unit.
inline constexpr uint32_t kNoUnitCode = 4097;

/// Unit codes by the index that a host material asset carries.
inline constexpr uint32_t kTranslationUnitCodes[] = {4097, 8214, 8215, 8225, 8206, 8205, 8193, 8201, 8232, 8245, 8221,
                                                     8233, 8208, 8231, 8204, 8203, 8202, 8199, 8234, 8239, 8242};

/// Once for each translator.
void SetTranslatorOptions(QRN::Sorvane::AssetTranslationOptions& options, bool compressTextures);

/// What one translation is asked for.
struct TranslationRequest {
    /// The slot group of the device's advanced materials.
    bool advancedGroup = false;
    bool vertexColors = false;
    /// The asset names its own unit, by an index into `kTranslationUnitCodes`.
    bool assetUnit = false;
    uint32_t unitIndex = 0;
};

/// For each translation. `driverUnitCode` serves when the asset names no unit of its own, or an index past the table.
void SetTranslationOptions(QRN::Sorvane::AssetTranslationOptions& options, const TranslationRequest& request,
                           uint32_t driverUnitCode);

}  // namespace Brivant::Graphics
