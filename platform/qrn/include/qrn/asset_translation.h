// What the material library's translators are told before they turn a host material asset into an effect instance.
#pragma once

#include <cstdint>

namespace QRN::Sorvane {

/// The translator's settings. The first three stay for the translator's life; the others are set for each
/// translation.
struct AssetTranslationOptions {
    bool translateTextures = false;
    float textureResolution = 0.0f;  ///< Pixels across the largest procedural texture.
    uint32_t maxTextureSize = 0;     ///< Pixels; smaller while textures are compressed.

    bool basicShading = false;  ///< The simpler shading of a device without the advanced materials.
    bool vertexColors = false;  ///< The geometry carries colours per vertex.
    uint32_t unitCode = 0;      ///< The unit of length of the asset's dimensions.
    bool unitless = false;      ///< Set with the code 4097, which stands for no unit.
};

}  // namespace QRN::Sorvane
