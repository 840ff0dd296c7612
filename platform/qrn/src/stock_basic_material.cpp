// "Stock_BasicMaterial": see <qrn/stock_effects.h> for its shading.
#include <qrn/draw_context.h>
#include <qrn/stock_effects.h>
#include <qrn/trelmic_material.h>

#include <array>
#include <numbers>

#include "program_store.h"
#include "stock_effect.h"
#include "stock_effects.h"

namespace QRN::Devices {
namespace {

using Objects::Intern;
using Objects::InternA;

// The instance's parameters, by index. The order must be that in which the constructor adds them,
// since the setters, the key and the binding all address values by these numbers:
// kEnvironmentTexture is 7 and is added eighth.
enum BasicParameter : int32_t {
    kDiffuseColorSource,
    kDiffuseColor,
    kOpacity,
    kAmbientColor,
    kSpecularColor,
    kEmissiveColor,
    kGlossiness,
    kEnvironmentTexture,
    kBaseTexture,
    kBaseTextureAlphaFlag,
    kBaseTextureBlendMode,
    kReflectionBlend,
};

// Key bits, one for each macro: the bit of value 1 << i switches on kMacros[i]. So 16 is 1 << 4
// and belongs to ENVIRONMENT_CUBE, the fifth entry. Reordering one list without the other would
// compile the wrong variants.
constexpr uint64_t kVertexColorBit = 1;
constexpr uint64_t kFlatColorBit = 2;
constexpr uint64_t kBaseTextureBit = 4;
constexpr uint64_t kEnvironmentTextureBit = 8;
constexpr uint64_t kEnvironmentCubeBit = 16;
constexpr std::array<const char*, 5> kMacros = {"VERTEX_COLOR", "NO_COLOR_INTERPOLATION", "BASE_TEXTURE",
                                                "ENVIRONMENT_TEXTURE", "ENVIRONMENT_CUBE"};

/// An environment texture is a sphere map, or a cube map looked up by direction.
uint64_t EnvironmentBit(const TextureInstance* texture) {
    if (!texture)
        return 0;
    const Ref<ASimpleTexture>& raster = texture->TheTexture();
    // The two bits exclude each other, so a cube map's variant is compiled without
    // ENVIRONMENT_TEXTURE. A texture instance that has no texture behind it counts as a sphere
    // map.
    return raster && raster->Attributes().kind == ETextureKind::Cube ? kEnvironmentCubeBit : kEnvironmentTextureBit;
}

/// The program variables that take the instance's values, in the order of the specialization list.
enum BasicVariable : uint32_t {
    // These numbers index a variant's index map, so they follow the order of the names that the
    // constructor puts in the table.
    kDiffuseVariable,
    kOpacityVariable,
    kAmbientVariable,
    kSpecularVariable,
    kEmissiveVariable,
    kGlossinessVariable,
    kBaseTextureAlphaVariable,
    kReflectionBlendVariable,
    kBaseTextureVariable,
    kBaseTextureDecalVariable,
    kEnvironmentTextureVariable,
    kBasicVariableCount,
};

/// The variables that take a value as it stands; the textures and the blend mode follow their own rules.
constexpr std::size_t kCopiedVariables = kReflectionBlendVariable + 1;

// The pairs are spelled out because the two enumerations are ordered differently: variable 6, the
// base texture's alpha flag, takes parameter 9, and variable 7, the reflection blend, takes
// parameter 11.
constexpr std::array<std::pair<BasicVariable, BasicParameter>, kCopiedVariables> kCopies = {{
    {kDiffuseVariable, kDiffuseColor},
    {kOpacityVariable, kOpacity},
    {kAmbientVariable, kAmbientColor},
    {kSpecularVariable, kSpecularColor},
    {kEmissiveVariable, kEmissiveColor},
    {kGlossinessVariable, kGlossiness},
    {kBaseTextureAlphaVariable, kBaseTextureAlphaFlag},
    {kReflectionBlendVariable, kReflectionBlend},
}};

// Supplies what StockEffect leaves open: the key of an instance and how its values reach the
// variant. The table and the parameters are set up once, in the constructor.
class BasicMaterialEffect final : public StockEffect<BasicMaterialEffect, BasicMaterialEffectInstance> {
public:
    // KeyOf does not return this bit; the shared Update adds it when the device does not
    // interpolate colours.
    static constexpr uint64_t kFlatKeyBit = kFlatColorBit;

    explicit BasicMaterialEffect(AVirtualDevice& device) : StockEffect(device, L"STOCK_BASIC_MATERIAL") {
        const std::array<ShaderSource, 2> sources = StageSources("BasicVS", "BasicPS", "Stock_BasicMaterial");
        // In the order of BasicVariable. A name out of place would send a value to another
        // variable.
        const std::array<Objects::UString, kBasicVariableCount> variables = {
            Intern(L"DiffuseColor"),         Intern(L"Opacity"),
            Intern(L"AmbientColor"),         Intern(L"SpecularColor"),
            Intern(L"EmissiveColor"),        Intern(L"Glossiness"),
            Intern(L"BaseTextureAlphaFlag"), Intern(L"ReflectionBlend"),
            Intern(L"BaseTexture"),          Intern(L"BaseTextureDecalFlag"),
            Intern(L"EnvironmentTexture"),
        };
        InitializeSpecializationTable(sources.data(), sources.size(), kMacros.data(), kMacros.size(), variables.data(),
                                      variables.size());

        ParameterSet& parameters = Parameters();
        const auto add = [&](const wchar_t* name, EParameterType type) {
            parameters.Add(Objects::MakeRef<AParameter>(Intern(name), type));
        };
        add(L"DiffuseColorSource", EParameterType::Int);
        auto diffuse = Objects::MakeRef<AParameter>(Intern(L"DiffuseColor"), EParameterType::Float4);
        // The defaults of white and of opacity 1 keep an instance that nobody has set up from
        // counting as transparent through its opacity.
        constexpr Color kWhite = {1, 1, 1, 1};
        diffuse->Default(kWhite.data(), sizeof(kWhite));
        parameters.Add(diffuse);
        auto opacity = Objects::MakeRef<AParameter>(Intern(L"Opacity"), EParameterType::Float);
        opacity->DefaultFloat(1.0f);
        parameters.Add(opacity);
        add(L"AmbientColor", EParameterType::Float4);
        add(L"SpecularColor", EParameterType::Float4);
        add(L"EmissiveColor", EParameterType::Float4);
        add(L"Glossiness", EParameterType::Float);
        add(L"EnvironmentTexture", EParameterType::Texture);
        add(L"BaseTexture", EParameterType::Texture);
        add(L"BaseTextureAlphaFlag", EParameterType::Bool);
        add(L"BaseTextureBlendMode", EParameterType::Int);
        add(L"ReflectionBlend", EParameterType::Float);
        // Stays last, as it looks through the parameters added above for textures.
        InitializeTextureIndexMap();
    }

    // Replaces the copy by name, which could not turn the blend mode into a flag or scale colours.
    // UpdateSpecialization calls it after choosing a variant that compiled, so the map has an
    // entry for each BasicVariable.
    void BindSpecializedParameters(void* /*reserved*/, ASpecializationEffectInstance& source, EffectInstance& variant,
                                   bool force) override {
        const std::vector<int32_t>& map = CurrentVariant()->IndexMap();
        const ParameterValues& from = source.Values();
        ParameterValues& to = variant.Values();
        const auto changed = [&](int32_t parameter) { return force || from.IsChanged(parameter); };
        for (const auto& [variable, parameter] : kCopies)
            if (changed(parameter))
                to.CopyFrom(map[variable], from, parameter);
        // A variant without a texture has no variable for it: the write goes to index -1, and nowhere.
        if (changed(kBaseTexture))
            to.AsTexture(map[kBaseTextureVariable], from.GetTexture(kBaseTexture));
        // The program knows only a flag: mode 1 sets it, any other mode clears it.
        if (changed(kBaseTextureBlendMode))
            to.AsBool(map[kBaseTextureDecalVariable], from.GetInt(kBaseTextureBlendMode) == 1);
        if (changed(kEnvironmentTexture))
            to.AsTexture(map[kEnvironmentTextureVariable], from.GetTexture(kEnvironmentTexture));
        // A physically based instance's colours are albedos, of which a surface reflects 1 / pi of what a light gives.
        if (source.QueryInterface(TrelmicMaterialEffectInstance::InterfaceID)) {
            // This has to follow the copies above, which have just written the unscaled colours to
            // the same variables. An albedo of 0.5 arrives as about 0.159; the fourth component
            // passes unscaled.
            constexpr float kReflected = std::numbers::inv_pi_v<float>;
            for (const auto& [variable, parameter] :
                 {std::pair{kDiffuseVariable, kDiffuseColor}, std::pair{kSpecularVariable, kSpecularColor}}) {
                // The same test as for the plain copy: whenever that one writes, the scaled value
                // is written over it, and otherwise the earlier scaled value stays.
                if (!changed(parameter))
                    continue;
                const std::array<float, 4> albedo = from.GetFloat4(parameter);
                to.AsFloat4(map[variable], albedo[0] * kReflected, albedo[1] * kReflected, albedo[2] * kReflected,
                            albedo[3]);
            }
        }
    }

    // Reads by index, so the instance must carry this effect's parameters. Vertex colours with a
    // base texture and a cube map give 1 + 4 + 16 = 21.
    static uint64_t KeyOf(const EffectInstance& instance) {
        const ParameterValues& values = instance.Values();
        return (values.GetInt(kDiffuseColorSource) == ColorSource::kVertex ? kVertexColorBit : 0) |
               (values.GetTexture(kBaseTexture) ? kBaseTextureBit : 0) |
               EnvironmentBit(values.GetTexture(kEnvironmentTexture));
    }
};

}  // namespace

// The effect's class is local to this file, so the effect cache gets it through this function.
Ref<IRenderEffect> MakeStockBasicMaterial(AVirtualDevice& device) {
    return Objects::MakeRef<BasicMaterialEffect>(device);
}

// The setters only store a value; it reaches the program at the next update. This one also takes
// part in the key, so that update may switch to another variant.
void BasicMaterialEffectInstance::DiffuseColorSource(int32_t source) {
    Values().AsInt(kDiffuseColorSource, source);
}

void BasicMaterialEffectInstance::DiffuseColor(const Devices::Color& color) {
    Values().AsFloat4(kDiffuseColor, color[0], color[1], color[2], color[3]);
}

void BasicMaterialEffectInstance::Opacity(float opacity) {
    Values().AsFloat(kOpacity, opacity);
}

void BasicMaterialEffectInstance::AmbientColor(const Devices::Color& color) {
    Values().AsFloat4(kAmbientColor, color[0], color[1], color[2], color[3]);
}

void BasicMaterialEffectInstance::SpecularColor(const Devices::Color& color) {
    Values().AsFloat4(kSpecularColor, color[0], color[1], color[2], color[3]);
}

void BasicMaterialEffectInstance::EmissiveColor(const Devices::Color& color) {
    Values().AsFloat4(kEmissiveColor, color[0], color[1], color[2], color[3]);
}

void BasicMaterialEffectInstance::Glossiness(float glossiness) {
    Values().AsFloat(kGlossiness, glossiness);
}

// Null removes the environment from the key. The kind of the texture is looked at when the key is
// computed, not here.
void BasicMaterialEffectInstance::EnvironmentTexture(TextureInstance* texture) {
    Values().AsTexture(kEnvironmentTexture, texture);
}

// Going from null to a texture or back changes the key; replacing one texture by another does not.
void BasicMaterialEffectInstance::BaseTexture(TextureInstance* texture) {
    Values().AsTexture(kBaseTexture, texture);
}

void BasicMaterialEffectInstance::BaseTextureAlphaFlag(bool enabled) {
    Values().AsBool(kBaseTextureAlphaFlag, enabled);
}

void BasicMaterialEffectInstance::BaseTextureBlendMode(int32_t mode) {
    Values().AsInt(kBaseTextureBlendMode, mode);
}

void BasicMaterialEffectInstance::ReflectionBlend(float blend) {
    Values().AsFloat(kReflectionBlend, blend);
}

// Vertex colours count as transparent whatever their alpha is, since that is not known here. The
// alpha of the diffuse colour plays no part, only the opacity does. Neither argument is used.
bool BasicMaterialEffectInstance::IsTransparent(const ADrawContext* /*context*/,
                                                const Devices::Color* /*color*/) const {
    const ParameterValues& values = Values();
    // The flag alone does not count: without a base texture there is no alpha to blend with.
    const bool textureAlpha = values.GetTexture(kBaseTexture) && values.GetBool(kBaseTextureAlphaFlag);
    return values.GetInt(kDiffuseColorSource) == ColorSource::kVertex || values.GetFloat(kOpacity) < 1 ||
           textureAlpha || EffectInstance::IsTransparent();
}

Ref<EffectInstance> BasicMaterialEffectInstance::Clone() const {
    return Objects::MakeRef<BasicMaterialEffectInstance>(*this);
}

}  // namespace QRN::Devices
