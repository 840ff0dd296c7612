// The material library's translation of host material assets (those that carry a material of the library's own) into
// effect instances of a device.
//
// This stand-in translates every asset into a new instance of the effect that the device's effect cache answers for
// "Stock_BasicMaterial", and keeps a record of each translation for tests.
#pragma once

#include <qrn/effects.h>
#include <qrn/export.h>
#include <qrn/ref_counted.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace QRN::Devices {
class AVirtualDevice;
}

namespace QRN::Sorvane {

inline constexpr std::wstring_view kStockBasicMaterial = L"Stock_BasicMaterial";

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

    bool operator==(const AssetTranslationOptions&) const = default;
};

/// A host material asset as a translator reads it. The asset is the host's, and is not owned.
class NativeAssetAdapter {
public:
    NativeAssetAdapter(const void* asset, uint64_t id) : m_asset(asset), m_id(id) {}
    const void* Asset() const { return m_asset; }
    uint64_t Id() const { return m_id; }

private:
    const void* m_asset = nullptr;
    uint64_t m_id = 0;
};

/// What translations make while `TranslateAsTrelmic` holds one: a physically based instance
/// (`Devices::TrelmicMaterialEffectInstance`) of these values, as the library makes of an asset of its own physically
/// based materials.
struct TrelmicTranslation {
    Devices::Color albedo = {1, 1, 1, 1};  ///< The diffuse colour.
    /// When set, the base texture is a texture instance without a texture that carries a procedural texture of this
    /// colour (`Devices::ProceduralTextureData`), for the caller to build.
    std::optional<Devices::Color> proceduralColor;
    /// The parameter that takes the procedural texture's matrix; null for none.
    Objects::UString dependentParameter = nullptr;
};

/// One translation, as the stand-in saw it.
struct TranslationRecord {
    uint64_t assetId = 0;
    bool drawThread = false;  ///< By the translator made for the draw thread.
    AssetTranslationOptions options;
};

class QRN_API ExchangeAssetTranslator {
public:
    /// `drawThread` marks the translator that gives a quick first result while the draw thread runs.
    ExchangeAssetTranslator(Devices::AVirtualDevice& device, bool drawThread);
    ExchangeAssetTranslator(const ExchangeAssetTranslator&) = delete;
    ExchangeAssetTranslator& operator=(const ExchangeAssetTranslator&) = delete;

    bool IsDrawThreadTranslator() const { return m_drawThread; }
    AssetTranslationOptions& Options() { return m_options; }

    /// A new effect instance for the asset; null when translations are refused or the device has no such effect.
    Objects::Ref<Devices::EffectInstance> TranslateMaterial(const NativeAssetAdapter& asset);

    /// Every translation of the process since the last call, oldest first; the list is emptied.
    static std::vector<TranslationRecord> TakeTranslations();
    /// While set, every translation answers null.
    static void RefuseTranslations(bool refuse);
    /// While one is held, every translation is physically based; `std::nullopt` goes back to the basic material.
    static void TranslateAsTrelmic(std::optional<TrelmicTranslation> translation);

private:
    Objects::Ref<Devices::AVirtualDevice> m_device;
    bool m_drawThread = false;
    AssetTranslationOptions m_options;
};

}  // namespace QRN::Sorvane
