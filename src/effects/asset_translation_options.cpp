/*
 * Fills the material library's options in two steps: the texture limits of a translator, then the
 * shading, vertex colours and unit of one request.
 */
#include "effects/asset_translation_options.h"

#include <iterator>

namespace Brivant::Graphics {
namespace {

constexpr float kTextureResolution = 1500.0f;
constexpr uint32_t kCompressedTextureSize = 256;
constexpr uint32_t kTextureSize = 1024;

}  // namespace

void SetTranslatorOptions(QRN::Sorvane::AssetTranslationOptions& options, bool compressTextures) {
    options.translateTextures = true;
    options.textureResolution = kTextureResolution;
    options.maxTextureSize = compressTextures ? kCompressedTextureSize : kTextureSize;
}

void SetTranslationOptions(QRN::Sorvane::AssetTranslationOptions& options, const TranslationRequest& request,
                           uint32_t driverUnitCode) {
    options.basicShading = !request.advancedGroup;
    options.vertexColors = request.vertexColors;
    // An index that the table does not have counts as no index at all.
    if (request.assetUnit && request.unitIndex < std::size(kTranslationUnitCodes)) {
        // Index 0 gives 4097 and so sets `unitless`; index 1 gives 8214 and clears it; index 21 is
        // past the 21 entries and takes the driver's code.
        options.unitCode = kTranslationUnitCodes[request.unitIndex];
        options.unitless = options.unitCode == kNoUnitCode;
    } else {
        options.unitCode = driverUnitCode;
        // Written in this branch too, so options used again do not keep the flag from an earlier
        // unitless asset.
        options.unitless = false;
    }
}

}  // namespace Brivant::Graphics
