// What the module's specialization effects share whose key follows from their instance alone, with no draw context:
// the vertex format and the variant of an instance's key, and new instances of their own class.
#pragma once

#include <qrn/effects.h>

#include <array>
#include <cstdint>
#include <string>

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

template <class Instance>
class KeyedSpecializationEffect : public Devices::ASpecializationEffect {
public:
    using ASpecializationEffect::ASpecializationEffect;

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
};

}  // namespace Brivant::Graphics
