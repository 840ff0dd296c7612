// "Stock_Solid": see <qrn/stock_effects.h> for its shading.
#include <qrn/draw_context.h>
#include <qrn/stock_effects.h>

#include <array>

#include "program_store.h"
#include "stock_effect.h"
#include "stock_effects.h"

namespace QRN::Devices {
namespace {

using Objects::Intern;
using Objects::InternA;

/// The instance's parameters, by index.
enum SolidParameter : int32_t {
    // In the order in which the constructor adds the parameters; the setters and KeyOf rely on the
    // numbers, so a new parameter needs the same place in both.
    kColorSource,
    kColor,
    kTexture,
    kTextureAlphaFlag,
    kTextureBlendMode,
    kVertexColorAlphaFlag,
    kSolidParameterCount,
};

/// Key bits, one for each macro.
constexpr uint64_t kVertexColorBit = 1;
// The value 1 << i goes with kMacros[i]: TEXTURE is the second macro and has bit value 2.
constexpr uint64_t kTextureBit = 2;
constexpr uint64_t kFlatColorBit = 4;
constexpr std::array<const char*, 3> kMacros = {"VERTEX_COLOR", "TEXTURE", "NO_COLOR_INTERPOLATION"};

/// The variables of the programs that the instance's values go to, by semantic or name.
enum SolidVariable : uint32_t {
    // In the order of the names in the constructor's table, as these numbers index the variant's
    // index map.
    kColorVariable,
    kVertexColorAlphaVariable,
    kTextureVariable,
    kSamplerVariable,
    kTextureAlphaVariable,
    kTextureDecalVariable,
    kSolidVariableCount,
};

// The key covers vertex colours, a texture and flat shading; everything else about an instance is
// passed as a value, without another compilation.
class SolidEffect final : public StockEffect<SolidEffect, SolidEffectInstance> {
public:
    static constexpr uint64_t kFlatKeyBit = kFlatColorBit;

    explicit SolidEffect(AVirtualDevice& device) : StockEffect(device, L"STOCK_SOLID") {
        const std::array<ShaderSource, 2> sources = StageSources("SolidVS", "SolidPS", "Stock_Solid");
        const std::array<Objects::UString, kSolidVariableCount> variables = {
            Intern(L"Color"),          Intern(L"VertexColorAlphaFlag"), Intern(L"Texture"),
            Intern(L"TextureSampler"), Intern(L"TextureAlphaFlag"),     Intern(L"TextureDecalFlag"),
        };
        // The table copies the sources, macros and names, so the local arrays may end with the
        // constructor.
        InitializeSpecializationTable(sources.data(), sources.size(), kMacros.data(), kMacros.size(), variables.data(),
                                      variables.size());

        ParameterSet& parameters = Parameters();
        parameters.Add(Objects::MakeRef<AParameter>(Intern(L"ColorSource"), EParameterType::Int));
        auto color = Objects::MakeRef<AParameter>(Intern(L"Color"), EParameterType::Float4);
        constexpr Color kWhite = {1, 1, 1, 1};
        // White with alpha 1, so a new instance is not transparent through its colour.
        color->Default(kWhite.data(), sizeof(kWhite));
        parameters.Add(color);
        parameters.Add(Objects::MakeRef<AParameter>(Intern(L"Texture"), EParameterType::Texture));
        parameters.Add(Objects::MakeRef<AParameter>(Intern(L"TextureAlphaFlag"), EParameterType::Bool));
        parameters.Add(Objects::MakeRef<AParameter>(Intern(L"TextureBlendMode"), EParameterType::Int));
        parameters.Add(Objects::MakeRef<AParameter>(Intern(L"VertexColorAlphaFlag"), EParameterType::Bool));
        // Needs the full list of parameters, so it follows the last one added.
        InitializeTextureIndexMap();
    }

    // Called from UpdateSpecialization with the chosen variant already current. With `force`, each
    // value that the variant uses is written; otherwise only those marked as changed.
    void BindSpecializedParameters(void* /*reserved*/, ASpecializationEffectInstance& source, EffectInstance& variant,
                                   bool force) override {
        const ParameterValues& from = source.Values();
        ParameterValues& to = variant.Values();
        const std::vector<int32_t>& map = CurrentVariant()->IndexMap();
        const auto changed = [&](int32_t parameter) { return force || from.IsChanged(parameter); };
        if (changed(kColor))
            to.CopyFrom(map[kColorVariable], from, kColor);
        if (changed(kVertexColorAlphaFlag))
            to.CopyFrom(map[kVertexColorAlphaVariable], from, kVertexColorAlphaFlag);
        // A variant compiled without TEXTURE gets none of the values below. A change skipped here
        // is not lost when its mark is cleared: setting a texture changes the key, and the switch
        // to another variant forces a full copy.
        if (!(CurrentVariant()->Key() & kTextureBit))
            return;
        if (changed(kTexture)) {
            TextureInstance* texture = from.GetTexture(kTexture);
            to.AsTexture(map[kTextureVariable], texture);
        }
        if (changed(kTextureAlphaFlag))
            to.CopyFrom(map[kTextureAlphaVariable], from, kTextureAlphaFlag);
        // Mode 1 becomes a set decal flag, any other mode a cleared one.
        if (changed(kTextureBlendMode))
            to.AsBool(map[kTextureDecalVariable], from.GetInt(kTextureBlendMode) == 1);
    }

    // Vertex colours and a texture together give 1 + 2 = 3. Flat shading comes from the device
    // rather than the instance, and Update adds its 4, which makes 7.
    static uint64_t KeyOf(const EffectInstance& instance) {
        const ParameterValues& values = instance.Values();
        return (values.GetInt(kColorSource) == ColorSource::kVertex ? kVertexColorBit : 0) |
               (values.GetTexture(kTexture) ? kTextureBit : 0);
    }
};

}  // namespace

// Gives the effect cache access to a class that is local to this file.
Ref<IRenderEffect> MakeStockSolid(AVirtualDevice& device) {
    return Objects::MakeRef<SolidEffect>(device);
}

// Part of the key: the next update may choose, and at first use compile, another variant.
void SolidEffectInstance::ColorSource(int32_t source) {
    Values().AsInt(kColorSource, source);
}

void SolidEffectInstance::Color(const Devices::Color& color) {
    Values().AsFloat4(kColor, color[0], color[1], color[2], color[3]);
}

// Only whether there is a texture matters to the key, so exchanging one for another keeps the
// variant.
void SolidEffectInstance::Texture(TextureInstance* texture) {
    Values().AsTexture(kTexture, texture);
}

void SolidEffectInstance::TextureAlphaFlag(bool enabled) {
    Values().AsBool(kTextureAlphaFlag, enabled);
}

void SolidEffectInstance::TextureBlendMode(int32_t mode) {
    Values().AsInt(kTextureBlendMode, mode);
}

void SolidEffectInstance::VertexColorAlphaFlag(bool enabled) {
    Values().AsBool(kVertexColorAlphaFlag, enabled);
}

// Any one source of alpha is enough. The context and the colour passed in are not used.
bool SolidEffectInstance::IsTransparent(const ADrawContext* /*context*/, const Devices::Color* /*color*/) const {
    const ParameterValues& values = Values();
    const bool vertexAlpha =
        values.GetInt(kColorSource) == ColorSource::kVertex && values.GetBool(kVertexColorAlphaFlag);
    // The material's colour counts only when vertices do not supply it: a colour with alpha 0.5
    // leaves an instance with vertex colours opaque unless its vertex alpha flag, or something
    // else, says otherwise.
    const bool materialAlpha = values.GetInt(kColorSource) != ColorSource::kVertex && values.GetFloat4(kColor)[3] < 1;
    const bool textureAlpha = values.GetTexture(kTexture) && values.GetBool(kTextureAlphaFlag);
    return vertexAlpha || materialAlpha || textureAlpha || EffectInstance::IsTransparent();
}

// Copies through the class's own copy constructor, so the result is again a SolidEffectInstance
// behind the base reference.
Ref<EffectInstance> SolidEffectInstance::Clone() const {
    return Objects::MakeRef<SolidEffectInstance>(*this);
}

}  // namespace QRN::Devices
