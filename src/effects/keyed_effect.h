// What the module's specialization effects share: the vertex format and the variant of an instance's key, whether the
// key follows from the instance alone or reads the draw context too, and for the former new instances of their own
// class.
#pragma once

#include <qrn/effects.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;
using QRN::Objects::Ref;

/// The source records of a member: on Direct3D 12 a vertex and a pixel program of `technique`, elsewhere the whole
/// effect file. The records point into `source`. Answers how many were written.
uint32_t MakeSourceRecords(const Devices::AVirtualDevice& device, const std::string& source, const char* technique,
                           const char* vertexEntry, const char* pixelEntry,
                           std::array<Devices::ShaderSource, 2>& records);

/// A switch of a member's parameters that starts off.
Ref<Devices::AParameter> SwitchedOffParameter(const wchar_t* name);

/// The variable of a variant that bound name `name` resolves to through the variant's index map; -1 when the map has no
/// such entry (a write at -1 is ignored).
inline int32_t BoundIndex(const std::vector<int32_t>& map, int32_t name) {
    return name < static_cast<int32_t>(map.size()) ? map[name] : -1;
}

/// The effect's current variant when it compiled, else null: parameters are bound only to a variant that exists.
inline const Devices::SpecializedEffect* CompiledVariant(const Devices::ASpecializationEffect& effect) {
    const Devices::SpecializedEffect* current = effect.CurrentVariant();
    return current && current->Effect() ? current : nullptr;
}

/// What binding an instance's parameters to its effect's compiled variant reads and writes.
struct VariantBinding {
    const Devices::SpecializedEffect& compiled;  ///< the variant
    const std::vector<int32_t>& map;             ///< where the variant keeps each name it binds
    Devices::ParameterValues& from;              ///< the instance's values
    Devices::ParameterValues& to;                ///< the variant's values
};

/// Empty when the effect's current variant did not compile: parameters are bound only to a variant that exists.
inline std::optional<VariantBinding> BindingToCompiledVariant(const Devices::ASpecializationEffect& effect,
                                                              Devices::ASpecializationEffectInstance& source,
                                                              Devices::EffectInstance& variant) {
    const Devices::SpecializedEffect* current = CompiledVariant(effect);
    if (!current)
        return std::nullopt;
    return VariantBinding{*current, current->IndexMap(), source.Values(), variant.Values()};
}

/// The instance's parameters that choose a texture sampled through its own matrix, and how it blends.
struct SampledTextureParameters {
    int32_t texture;
    int32_t alphaFlag;
    int32_t blendMode;  ///< 1 lays the texture over the colour (decal), any other value modulates.
};

/// The names of a variant's variables for such a texture.
struct SampledTextureVariables {
    int32_t texture;
    int32_t sampler;
    int32_t transform;
    int32_t flag;  ///< Whether there is a texture.
    int32_t alphaFlag;
    int32_t decalFlag;
};

/// Binds the texture with its sampler, matrix and presence when the instance chose another or the texture changed, and
/// its alpha and decal flags when they changed; the texture's own changes are then taken.
void BindSampledTexture(Devices::ParameterValues& from, Devices::ParameterValues& to, const std::vector<int32_t>& map,
                        bool force, const SampledTextureParameters& parameters,
                        const SampledTextureVariables& variables);

template <class Instance>
class KeyedSpecializationEffect : public Devices::ASpecializationEffect {
public:
    /// `source` is the module's text of the effect for the device's API; empty when there is none, and then no variant
    /// compiles.
    KeyedSpecializationEffect(Devices::AVirtualDevice& device, std::string source)
        : ASpecializationEffect(device), m_source(std::move(source)) {}

    /// The key of the instance's values; the one cached in the instance while they are unmodified.
    virtual uint64_t ComputeSpecializationKey(Instance& instance) const = 0;

    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance, const void*) override {
        // Without an instance: the current variant's, else that of the key of no macros.
        if (!instance) {
            if (const Devices::SpecializedEffect* current = CurrentVariant(); current && current->Effect())
                return current->Effect()->RequiredVertexFormat(nullptr, nullptr);
            return RequiredVertexFormatForKey(0, 0, nullptr);
        }
        auto* own = dynamic_cast<Instance*>(const_cast<Devices::EffectInstance*>(instance));
        return own ? RequiredVertexFormatForKey(ComputeSpecializationKey(*own), 0, nullptr) : nullptr;
    }

    Ref<Devices::EffectInstance> NewInstance() override {
        return Ref<Devices::EffectInstance>(new Instance(*this, NextInstanceId()));
    }

    void Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) override {
        ARenderEffect::Update(context, instance);
        auto* own = dynamic_cast<Instance*>(&instance);
        if (!own)
            return;
        Ref<Devices::EffectInstance> variant;
        if (UpdateSpecialization(variant, &context, *own, ComputeSpecializationKey(*own), 0, nullptr) && variant)
            CurrentVariant()->Effect()->Update(context, *variant);
    }

protected:
    /// The variants of the source's `technique` (its two entry points on Direct3D 12), with bit k of a key defining
    /// `macros[k]`, and the variables bound by `names`.
    template <size_t MacroCount, size_t NameCount>
    void InitializeFromSource(const char* technique, const char* vertexEntry, const char* pixelEntry,
                              const char* const (&macros)[MacroCount],
                              const std::array<QRN::Objects::UString, NameCount>& names) {
        const uint32_t recordCount =
            MakeSourceRecords(*Device(), m_source, technique, vertexEntry, pixelEntry, m_records);
        InitializeSpecializationTable(m_records.data(), recordCount, macros, MacroCount, names.data(), NameCount);
    }
    const std::string& Source() const { return m_source; }

private:
    std::string m_source;  ///< The engine's records point into it.
    std::array<Devices::ShaderSource, 2> m_records;
};

/// The base of the effects whose key also reads the draw context (its clipping planes, its transparency technique):
/// without a context, as for the vertex format, the key is the instance's alone.
template <class Instance>
class ContextKeyedEffect : public Devices::ASpecializationEffect {
public:
    using ASpecializationEffect::ASpecializationEffect;

    /// The key of the instance's values under `context`, or of its values alone without one.
    virtual uint64_t KeyOf(Instance& instance, const Devices::ADrawContext* context) const = 0;

    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance, const void*) override {
        // Without an instance: the current variant's, else that of the effect's default instance.
        if (!instance) {
            if (const Devices::SpecializedEffect* current = CurrentVariant(); current && current->Effect())
                return current->Effect()->RequiredVertexFormat(nullptr, nullptr);
            instance = &DefaultInstance();
        }
        auto* own = dynamic_cast<Instance*>(const_cast<Devices::EffectInstance*>(instance));
        return own ? RequiredVertexFormatForKey(KeyOf(*own, nullptr), 0, nullptr) : nullptr;
    }

    void Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) override {
        ARenderEffect::Update(context, instance);
        auto* own = dynamic_cast<Instance*>(&instance);
        if (!own)
            return;
        Ref<Devices::EffectInstance> variant;
        if (UpdateSpecialization(variant, &context, *own, KeyOf(*own, &context), 0, nullptr) && variant)
            CurrentVariant()->Effect()->Update(context, *variant);
    }
};

}  // namespace Brivant::Graphics
