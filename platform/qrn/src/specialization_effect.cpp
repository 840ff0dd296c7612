/*
 * Compiles an effect into variants on demand and keeps each under its key and extra macros. The
 * table set at the start gives the sources, the macros that the key bits switch on, and the names
 * of the values to pass along. An update picks the variant for a key, makes it current and copies
 * the source instance's values into the variant's own instance. The pass methods then forward to
 * the current variant, so an update has to come before the passes of a draw. The variant and
 * source bound last decide whether all values are copied or only the changed ones.
 */
#include <qrn/draw_context.h>
#include <qrn/effects.h>

#include "shader_effect.h"

namespace QRN::Devices {

ASpecializationEffect::ASpecializationEffect(AVirtualDevice& device) : ARenderEffect(device) {}

ASpecializationEffect::~ASpecializationEffect() = default;

// Positions carry meaning here: macro i belongs to bit i of a key, and parameter name i to entry i
// of every variant's index map.
void ASpecializationEffect::InitializeSpecializationTable(const ShaderSource* sources, uint32_t sourceCount,
                                                          const char* const* macros, uint32_t macroCount,
                                                          const Objects::UString* parameters, uint32_t parameterCount) {
    m_sources.assign(sources, sources + sourceCount);
    m_macros.assign(macros, macros + macroCount);
    m_parameterNames.assign(parameters, parameters + parameterCount);
    // Variants built from an earlier table would answer to the same keys, so they go, and the
    // current one with them.
    m_variants.clear();
    m_current = nullptr;
}

// Wraps the text as one source of the effect file kind, with the technique's name, and hands it to
// the overload above.
void ASpecializationEffect::InitializeSpecializationTable(const char* text, uint32_t length, const char* const* macros,
                                                          uint32_t macroCount, const Objects::UString* parameters,
                                                          uint32_t parameterCount, Objects::UStringA technique) {
    const ShaderSource whole{text, length, {}, technique, ShaderSourceKind::kEffectFile, ShaderStage::kWholeEffect};
    InitializeSpecializationTable(&whole, 1, macros, macroCount, parameters, parameterCount);
}

// Has to run after the last parameter is added, because it scans the set as it is now.
void ASpecializationEffect::InitializeTextureIndexMap() {
    m_textureParameters.clear();
    const ParameterSet& parameters = Parameters();
    for (int32_t index = 0; index < static_cast<int32_t>(parameters.Count()); ++index)
        if (parameters.At(index)->Type() == EParameterType::Texture)
            m_textureParameters.push_back(index);
}

// Finds the variant or builds it at first use. The extra macros end at an entry with a null name;
// a null list means none. A failed compilation is kept too, as a variant with a null effect, so
// the same key is not compiled again at every draw.
Ref<SpecializedEffect> ASpecializationEffect::Variant(uint64_t key, const ShaderMacro* extraMacros) {
    VariantName name{key, {}};
    for (const ShaderMacro* macro = extraMacros; macro && macro->name; ++macro)
        name.extra.emplace_back(*macro->name, macro->definition ? *macro->definition : std::string());
    // The lookup inserts an empty reference for a new name, and `variant` refers to that slot, so
    // the assignment further down is what stores the result.
    Ref<SpecializedEffect>& variant = m_variants[name];
    if (variant)
        return variant;

    EffectRecipe recipe{m_sources, {}};
    // Key 5 has bits 0 and 2 set and so defines the first and third macro as "1". The limit of 64
    // keeps the shift within the width of the key.
    for (std::size_t bit = 0; bit < m_macros.size() && bit < 64; ++bit)
        if (key & (uint64_t{1} << bit))
            recipe.macros.emplace_back(m_macros[bit], "1");
    recipe.macros.insert(recipe.macros.end(), name.extra.begin(), name.extra.end());

    variant = Objects::MakeRef<SpecializedEffect>();
    variant->m_key = key;
    if (Device())
        variant->m_effect = ShaderEffect::Compile(*Device(), recipe);
    if (variant->m_effect) {
        const ParameterSet& parameters = variant->m_effect->Parameters();
        // Each name gets an entry, found or not, so that the map stays parallel to the names. A
        // semantic wins over a variable's name.
        for (const Objects::UString parameterName : m_parameterNames) {
            const int32_t bySemantic = parameters.IndexOfSemantic(parameterName);
            variant->m_indexMap.push_back(bySemantic >= 0 ? bySemantic : parameters.IndexOf(parameterName));
        }
        variant->m_instance = variant->m_effect->NewInstance();
    }
    return variant;
}

// Returns false when the variant did not compile; the change marks of the instance then stay set,
// and nothing counts as bound.
bool ASpecializationEffect::UpdateSpecialization(Ref<EffectInstance>& variantInstance, ADrawContext* context,
                                                 ASpecializationEffectInstance& instance, uint64_t key,
                                                 uint32_t /*flags*/, const ShaderMacro* extraMacros) {
    m_current = Variant(key, extraMacros);
    instance.CachedKey(key);
    variantInstance = m_current->Instance();
    if (!m_current->Effect())
        return false;
    // Change marks only tell what is new since the last copy. If an instance was bound to variant
    // A and now needs B, its marks are already cleared, and B holds old values or another
    // instance's; so a change of either side copies everything.
    const bool force = m_lastBoundVariant != m_current.Get() || m_lastBoundSource != instance.Serial();
    BindSpecializedParameters(context, instance, *m_current->Instance(), force);
    m_lastBoundVariant = m_current.Get();
    m_lastBoundSource = instance.Serial();
    instance.Values().ClearDirty();
    return true;
}

// May compile and keep a variant, but leaves the current one alone. Null when compilation failed.
Ref<VertexFormat> ASpecializationEffect::RequiredVertexFormatForKey(uint64_t key, uint32_t /*flags*/,
                                                                    const ShaderMacro* extraMacros) {
    const Ref<SpecializedEffect> variant = Variant(key, extraMacros);
    return variant->Effect() ? variant->Effect()->RequiredVertexFormat(nullptr, nullptr) : nullptr;
}

// Reads the current variant's map, so it is valid only once an update has chosen one. A name
// missing on either side is skipped.
void ASpecializationEffect::BindSpecializedParameters(void* /*reserved*/, ASpecializationEffectInstance& source,
                                                      EffectInstance& variant, bool force) {
    // By default the parameters of the specialization list are copied under the same names.
    const ParameterSet& ownParameters = Parameters();
    const std::vector<int32_t>& indexMap = m_current->IndexMap();
    for (std::size_t entry = 0; entry < indexMap.size(); ++entry) {
        const int32_t own = ownParameters.IndexOf(m_parameterNames[entry]);
        if (own >= 0 && indexMap[entry] >= 0 && (force || source.Values().IsChanged(own)))
            variant.Values().CopyFrom(indexMap[entry], source.Values(), own);
    }
}

Ref<EffectInstance> ASpecializationEffect::NewInstance() {
    return Objects::MakeRef<ASpecializationEffectInstance>(*this, NextInstanceId());
}

// Without an instance, the variant of the last update answers; otherwise the key that the
// instance, or the default instance, cached.
Ref<VertexFormat> ASpecializationEffect::RequiredVertexFormat(const EffectInstance* instance, const void* stages) {
    if (!instance && m_current && m_current->Effect())
        return m_current->Effect()->RequiredVertexFormat(nullptr, stages);
    const EffectInstance& asked = instance ? *instance : DefaultInstance();
    return RequiredVertexFormatForKey(asked.CachedKey(), 0, nullptr);
}

void ASpecializationEffect::Activate(ADrawContext& context, uint32_t flags) {
    ARenderEffect::Activate(context, flags);
}

void ASpecializationEffect::Terminate() {
    ARenderEffect::Terminate();
}

// Zero until an update has chosen a variant that compiled, so a loop over the passes does not run.
uint32_t ASpecializationEffect::GetPassCount(ADrawContext& context) {
    return m_current && m_current->Effect() ? m_current->Effect()->GetPassCount(context) : 0;
}

void ASpecializationEffect::ActivatePass(ADrawContext& context, uint32_t pass) {
    if (m_current && m_current->Effect())
        m_current->Effect()->ActivatePass(context, pass);
}

void ASpecializationEffect::PassesFinished(ADrawContext& context) {
    if (m_current && m_current->Effect())
        m_current->Effect()->PassesFinished(context);
    ARenderEffect::PassesFinished(context);
}

}  // namespace QRN::Devices
