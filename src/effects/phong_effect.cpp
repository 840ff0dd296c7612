/*
 * Shades surfaces with the Phong model through shader variants compiled from one source text. An
 * instance holds the values; ComputeSpecializationKey reduces its texture, vertex-colour and
 * depth-write settings to a key, and BindSpecializedParameters copies the values into the variant
 * compiled for such a key. Two numberings meet in that copy: PhongParameter for the instance's
 * side and Bound for the shader's variables. Change marks limit the copying to what differs,
 * unless the caller forces a full write.
 */
#include "effects/phong_effect.h"

#include <iterator>
#include <utility>

#include "effects/effect_source.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::UString;

// One macro for each of the three settings that ComputeSpecializationKey puts into the key.
constexpr const char* kPhongMacros[] = {"PER_VERTEX_COLOR", "DIFFUSE_TEXTURE", "ENABLE_DEPTH_WRITE"};

/// The variables of the source that the instance's values are copied into, by their semantics.
namespace Bound {
// These numbers are positions in BoundNames, so both lists must change together.
constexpr int32_t kDiffuseColor = 0;
constexpr int32_t kAmbientColor = 1;
constexpr int32_t kSpecularColor = 2;
constexpr int32_t kEmissiveColor = 3;
constexpr int32_t kShininess = 4;
constexpr int32_t kOpacity = 5;
constexpr int32_t kDiffuseMapFactor = 6;
constexpr int32_t kTexture = 7;
constexpr int32_t kTextureSampler = 8;
constexpr uint32_t kCount = 9;
}  // namespace Bound

const std::array<UString, Bound::kCount>& BoundNames() {
    // The order follows Bound: entry 7 is the shader's "Texture", though the effect's own
    // parameter is called "MeshTexture". The names are interned once, at the first call.
    static const std::array<UString, Bound::kCount> names = {
        Intern(L"DiffuseColor"),     Intern(L"AmbientColor"), Intern(L"SpecularColor"),
        Intern(L"EmissiveColor"),    Intern(L"Shininess"),    Intern(L"Opacity"),
        Intern(L"DiffuseMapFactor"), Intern(L"Texture"),      Intern(L"TextureSampler")};
    return names;
}

}  // namespace

Ref<Devices::IRenderEffect> MakePhongEffect(Devices::AVirtualDevice& device) {
    // Without a source every variant fails to compile, and the material then draws nothing.
    std::string text;
    LoadSpecializationSource(L"Phong", /*transparency=*/false, text);
    return Ref<Devices::IRenderEffect>(new PhongEffect(device, std::move(text)));
}

// The instance

bool PhongEffectInstance::IsTransparent(const Devices::ADrawContext*, const Devices::Color*) const {
    // Vertex colours or a texture count as transparent whatever their alpha, which is not examined
    // here. With neither, opacity decides: 1 is opaque and 0.99 is transparent.
    const Devices::ParameterValues& values = Values();
    return values.GetBool(PhongParameter::kPerVertexColor) || values.GetFloat(PhongParameter::kOpacity) < 1.0f ||
           values.GetTexture(PhongParameter::kMeshTexture);
}

Ref<Devices::EffectInstance> PhongEffectInstance::Clone() const {
    return Ref<Devices::EffectInstance>(new PhongEffectInstance(*this));
}

// The effect

PhongEffect::PhongEffect(Devices::AVirtualDevice& device, std::string source)
    : KeyedSpecializationEffect(device, std::move(source)) {
    // The names passed here are the ones that BoundIndex later resolves by their Bound positions,
    // when values are copied into a variant.
    InitializeFromSource("Phong12", "mainVS", "mainPS", kPhongMacros, BoundNames());

    using Devices::AParameter;
    using Devices::EParameterType;
    // Ten parameters are added: four colours, three floats, the texture and two switches. The rest
    // of the code reads them by PhongParameter number and not by name, so check any change of
    // order against those numbers.
    for (const wchar_t* name : {L"DiffuseColor", L"AmbientColor", L"SpecularColor", L"EmissiveColor"})
        Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(name), EParameterType::Color));
    for (const wchar_t* name : {L"Shininess", L"Opacity", L"DiffuseMapFactor"})
        Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(name), EParameterType::Float));
    Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(L"MeshTexture"), EParameterType::Texture));
    for (const wchar_t* name : {L"PerVertexColor", L"DepthWrite"})
        Parameters().Add(SwitchedOffParameter(name));
    InitializeTextureIndexMap();
}

uint64_t PhongEffect::ComputeSpecializationKey(PhongEffectInstance& instance) const {
    const Devices::ParameterValues& values = instance.Values();
    // Unmodified values cannot have changed the key, so the one stored by the last full
    // computation is still right.
    if (!values.IsModified())
        return instance.CachedKey();
    // A texture with depth writing and no vertex colours gives kDiffuseTexture combined with
    // kDepthWrite; with none of the three the key is 0.
    uint64_t key = values.GetTexture(PhongParameter::kMeshTexture) ? PhongKey::kDiffuseTexture : 0;
    if (values.GetBool(PhongParameter::kPerVertexColor))
        key |= PhongKey::kPerVertexColor;
    if (values.GetBool(PhongParameter::kDepthWrite))
        key |= PhongKey::kDepthWrite;
    instance.CachedKey(key);
    return key;
}

Ref<Devices::IRenderEffect> PhongEffect::Clone(Devices::AVirtualDevice& device) {
    // Runs the whole constructor again on the given device, with the same source text; the values
    // of existing instances are not carried over.
    return Ref<Devices::IRenderEffect>(new PhongEffect(device, Source()));
}

void PhongEffect::BindSpecializedParameters(void*, Devices::ASpecializationEffectInstance& source,
                                            Devices::EffectInstance& variant, bool force) {
    // Without a binding nothing is written to the variant, and no change mark is cleared here.
    const std::optional<VariantBinding> binding = BindingToCompiledVariant(*this, source, variant);
    if (!binding)
        return;
    const auto& [compiled, map, from, to] = *binding;
    // With force, every value counts as changed, though the vertex-colour and texture conditions
    // below still apply.
    const auto changed = [&](int32_t parameter) { return force || from.IsChanged(parameter); };
    const auto color = [&](int32_t parameter, int32_t name) {
        const std::array<float, 4> value = from.GetFloat4(parameter);
        // The fourth component is dropped, since opacity travels as a parameter of its own.
        to.AsFloat3(BoundIndex(map, name), value[0], value[1], value[2]);
    };

    // Colours from the vertices leave the variant's diffuse colour and opacity alone; a switch back writes both.
    const bool ownColor = !from.GetBool(PhongParameter::kPerVertexColor);
    // A diffuse colour edited while vertex colours were on is skipped at that time. When the
    // switch goes off, its own change triggers the write, even if the colour's mark has gone by
    // then.
    const bool sourceChanged = changed(PhongParameter::kPerVertexColor);
    if (ownColor && (sourceChanged || changed(PhongParameter::kDiffuseColor)))
        color(PhongParameter::kDiffuseColor, Bound::kDiffuseColor);
    if (changed(PhongParameter::kAmbientColor))
        color(PhongParameter::kAmbientColor, Bound::kAmbientColor);
    if (changed(PhongParameter::kSpecularColor))
        color(PhongParameter::kSpecularColor, Bound::kSpecularColor);
    if (changed(PhongParameter::kEmissiveColor))
        color(PhongParameter::kEmissiveColor, Bound::kEmissiveColor);
    if (changed(PhongParameter::kShininess))
        to.AsFloat(BoundIndex(map, Bound::kShininess), from.GetFloat(PhongParameter::kShininess));
    if (ownColor && (sourceChanged || changed(PhongParameter::kOpacity)))
        to.AsFloat(BoundIndex(map, Bound::kOpacity), from.GetFloat(PhongParameter::kOpacity));
    if (changed(PhongParameter::kDiffuseMapFactor))
        to.AsFloat(BoundIndex(map, Bound::kDiffuseMapFactor), from.GetFloat(PhongParameter::kDiffuseMapFactor));

    // The variant's key decides, not the instance's texture: a variant compiled without the
    // texture is given neither texture nor sampler.
    if (compiled.Key() & PhongKey::kDiffuseTexture) {
        Devices::TextureInstance* texture = from.GetTexture(PhongParameter::kMeshTexture);
        // The same texture object can change while the parameter stays put, so its own mark is
        // tested too.
        if (changed(PhongParameter::kMeshTexture) || (texture && texture->IsChanged())) {
            to.AsTexture(BoundIndex(map, Bound::kTexture), texture);
            if (texture)
                texture->ClearChanged();
            // Texture and sampler are written as a pair; a null texture clears both.
            to.AsSampler(BoundIndex(map, Bound::kTextureSampler), texture ? texture->SamplerState() : nullptr);
        }
    }
}

}  // namespace Brivant::Graphics
