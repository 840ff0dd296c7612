// The legacy effects: a thin outer effect around one engine effect built from a module source (a technique of one
// pass, or a vertex and a pixel program). The outer effect publishes a fixed list of named parameters; at every update
// it copies the changed values into its instance's nested instance, and it hands activation, passes and updates on to
// the nested effect.
//
// Index map. The nested effect numbers its parameters its own way: for each nested effect met, the list of the nested
// index of every published parameter, in publishing order, looked up by name once. On Direct3D 12 the programs are
// made late, so there the list is made at the first copy.
#pragma once

#include <qrn/effects.h>

#include <cstdint>
#include <map>
#include <vector>

#include "effects/legacy_effect_source.h"

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;
using QRN::Objects::Ref;

/// One parameter that a legacy effect publishes.
struct LegacyParameterDesc {
    QRN::Objects::UString name = nullptr;
    Devices::EParameterType type = Devices::EParameterType::Float;
    uint32_t elements = 0;  ///< 0 for one value, n for an array of n.
};

/// A descriptor of an interned name.
inline LegacyParameterDesc LegacyParameter(const wchar_t* name, Devices::EParameterType type, uint32_t elements = 0) {
    return {QRN::Objects::Intern(name), type, elements};
}

class LegacyEffectInitializer : public Devices::ARenderEffect {
public:
    explicit LegacyEffectInitializer(Devices::AVirtualDevice& device) : ARenderEffect(device) {}

    const std::vector<LegacyParameterDesc>& Descriptors() const { return m_descriptors; }
    /// The nested index of each descriptor for `nested`; null before it is mapped.
    const std::vector<int32_t>* IndicesOf(const Devices::IRenderEffect& nested) const;

protected:
    void AppendDescriptor(const LegacyParameterDesc& desc);
    /// Publishes every descriptor, in order, as a parameter of this effect; then, except on Direct3D 12 or without a
    /// nested effect, maps the nested indices.
    void CreateParameters(Devices::IRenderEffect* nested);
    /// Maps the nested indices of `nested` unless they are mapped already.
    void MapParameterIndices(Devices::IRenderEffect& nested);

    /// Copies descriptor `index`'s value from `from` into `to` at its nested index, `elements` elements of an array
    /// (the descriptor's own count when 0). A name the nested effect lacks is not written.
    void CopyParameter(size_t index, const Devices::ParameterValues& from, Devices::ParameterValues& to,
                       const std::vector<int32_t>& indices, uint32_t elements = 0) const;

    /// The family's update: the base's, a nested instance of `nested` in the instance's slot (a new one forces the
    /// copy), `copy(values, nestedValues, force)` when forced or when anything changed, and the nested update.
    template <class Copy>
    void UpdateNested(Devices::ADrawContext& context, Devices::EffectInstance& instance, Devices::IRenderEffect& nested,
                      Copy copy) {
        ARenderEffect::Update(context, instance);
        bool force = false;
        Devices::EffectInstance* local = NestedInstance(instance, nested, force);
        if (!local)
            return;
        if (force || instance.Values().IsModified()) {
            MapParameterIndices(nested);
            copy(instance.Values(), local->Values(), force);
            instance.Values().ClearDirty();
        }
        nested.Update(context, *local);
    }

    /// The copy of every descriptor with its own count: all when forced, else the changed ones.
    void CopyAll(const Devices::ParameterValues& from, Devices::ParameterValues& to,
                 const std::vector<int32_t>& indices, bool force) const;

    /// The instance's nested instance of `nested`, made (and `force` set) when the slot is empty or holds one of
    /// another effect; null when the nested effect makes none.
    static Devices::EffectInstance* NestedInstance(Devices::EffectInstance& instance, Devices::IRenderEffect& nested,
                                                   bool& force);

private:
    std::vector<LegacyParameterDesc> m_descriptors;
    std::map<const Devices::IRenderEffect*, std::vector<int32_t>> m_indexMap;
};

/// A legacy effect of one nested effect, built from one source; its members choose the instance class, the source and
/// the parameters.
class SingleLegacyEffect : public LegacyEffectInitializer {
public:
    /// Builds the nested effect of `desc` (deleting its macro set afterwards, as it lives only for the acquisition),
    /// and on success publishes `parameters`.
    SingleLegacyEffect(Devices::AVirtualDevice& device, EffectSourceDesc desc,
                       std::initializer_list<LegacyParameterDesc> parameters);
    ~SingleLegacyEffect() override;

    /// Null when the source is missing or did not compile.
    Devices::IRenderEffect* Nested() const { return m_nested.Get(); }

    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance,
                                                    const void* stages) override;
    void Activate(Devices::ADrawContext& context, uint32_t flags) override;
    void Terminate() override;
    void Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) override;
    uint32_t GetPassCount(Devices::ADrawContext& context) override;
    void ActivatePass(Devices::ADrawContext& context, uint32_t pass) override;
    void PassesFinished(Devices::ADrawContext& context) override;

protected:
    /// Whether the nested effect is asked for the format with the caller's instance or with none.
    bool m_formatOfInstance = false;

private:
    Ref<Devices::IRenderEffect> m_nested;
};

/// What a legacy effect's `NewInstance` makes: an engine instance of its class, numbered by the effect; none without a
/// nested effect.
template <class Instance>
Ref<Devices::EffectInstance> NewLegacyInstance(SingleLegacyEffect& effect) {
    if (!effect.Nested())
        return nullptr;
    return Ref<Devices::EffectInstance>(new Instance(effect, effect.NextInstanceId()));
}

}  // namespace Brivant::Graphics
