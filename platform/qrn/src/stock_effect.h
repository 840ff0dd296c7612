// What the stock effects share: one text of the library compiled per key into a vertex and a pixel stage, instances of
// the effect's own class, and the variant chosen again at every update.
#pragma once

#include <qrn/draw_context.h>
#include <qrn/effects.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "program_store.h"

namespace QRN::Devices {

/// `Effect` gives `static uint64_t KeyOf(const EffectInstance&)` and `kFlatKeyBit`, the key bit that a rasterizer state
/// without smooth shading adds (0 for an effect whose colours do not depend on it).
template <class Effect, class Instance>
class StockEffect : public ASpecializationEffect {
public:
    Ref<EffectInstance> NewInstance() override { return Objects::MakeRef<Instance>(*this, NextInstanceId()); }

    Ref<VertexFormat> RequiredVertexFormat(const EffectInstance* instance, const void* stages) override {
        if (!instance && CurrentVariant() && CurrentVariant()->Effect())
            return CurrentVariant()->Effect()->RequiredVertexFormat(nullptr, stages);
        return RequiredVertexFormatForKey(Effect::KeyOf(instance ? *instance : DefaultInstance()), 0, nullptr);
    }

    void Update(ADrawContext& context, EffectInstance& instance) override {
        ARenderEffect::Update(context, instance);
        auto* source = dynamic_cast<ASpecializationEffectInstance*>(&instance);
        const bool flat = context.VirtualDevice() && !context.VirtualDevice()->InterpolatesColors();
        const uint64_t key = Effect::KeyOf(instance) | (flat ? Effect::kFlatKeyBit : 0);
        Ref<EffectInstance> variant;
        if (source && UpdateSpecialization(variant, &context, *source, key, 0, nullptr))
            CurrentVariant()->Effect()->Update(context, *variant);
    }

    Ref<IRenderEffect> Clone(AVirtualDevice& device) override { return Objects::MakeRef<Effect>(device); }

protected:
    /// `resource` names the effect's text among the library's resources, which last as long as the library.
    StockEffect(AVirtualDevice& device, const wchar_t* resource)
        : ASpecializationEffect(device), m_source(LibraryText(resource)) {}

    /// The vertex and pixel stages of the text, under the effect's name.
    std::array<ShaderSource, 2> StageSources(const char* vertexEntry, const char* pixelEntry, const char* name) const {
        const auto size = static_cast<uint32_t>(m_source.size());
        return {{
            {m_source.data(),
             size,
             {Objects::InternA(vertexEntry)},
             Objects::InternA(name),
             ShaderSourceKind::kStage,
             ShaderStage::kVertex},
            {m_source.data(),
             size,
             {Objects::InternA(pixelEntry)},
             Objects::InternA(name),
             ShaderSourceKind::kStage,
             ShaderStage::kPixel},
        }};
    }

private:
    std::string_view m_source;
};

}  // namespace QRN::Devices
