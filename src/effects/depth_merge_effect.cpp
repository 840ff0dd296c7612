/*
 * Builds an effect with a plain and a multisampled shader variant and feeds the chosen one its
 * textures, blend colour and opacity. The constructor registers the source, its macro and its
 * variable names, then declares the parameters. For a draw, the key computed from the instance's
 * colour buffer selects the variant, and the binding step copies the instance's values into it.
 * Two numberings meet there: `DepthMergeParameter` indexes the instance's values, `Bound` the
 * variables of the compiled source.
 */
#include "effects/depth_merge_effect.h"

#include <qrn/vertex_format.h>

#include <array>
#include <utility>

#include "effects/effect_source.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::UString;

/// Bit 0: the layer's targets have several samples a pixel.
constexpr const char* kDepthMergeMacros[] = {"MULTISAMPLED"};

/// The variables of the source that the instance's values are copied into, by their semantics.
namespace Bound {
// Each value is a position in `BoundNames()`, so a constant and its name have to move together.
// Samplers have entries of their own here, though the instance has no parameter for them.
constexpr int32_t kColorBuffer = 0;
constexpr int32_t kColorBufferSampler = 1;
constexpr int32_t kDepthBuffer = 2;
constexpr int32_t kDepthBufferSampler = 3;
constexpr int32_t kBlendColor = 4;
constexpr int32_t kOpacity = 5;
constexpr int32_t kDepthAfterClearBuffer = 6;
constexpr int32_t kDepthAfterClearBufferSampler = 7;
constexpr uint32_t kCount = 8;
}  // namespace Bound

const std::array<UString, Bound::kCount>& BoundNames() {
    static const std::array<UString, Bound::kCount> names = {Intern(L"ColorBuffer"),
                                                             Intern(L"ColorBufferSampler"),
                                                             Intern(L"DepthBuffer"),
                                                             Intern(L"DepthBufferSampler"),
                                                             Intern(L"BlendColor"),
                                                             Intern(L"Opacity"),
                                                             Intern(L"DepthAfterClearBuffer"),
                                                             Intern(L"DepthAfterClearBufferSampler")};
    return names;
}

}  // namespace

Ref<Devices::EffectInstance> DepthMergeEffectInstance::Clone() const {
    return Ref<Devices::EffectInstance>(new DepthMergeEffectInstance(*this));
}

DepthMergeEffect::DepthMergeEffect(Devices::AVirtualDevice& device, std::string source)
    : KeyedSpecializationEffect(device, std::move(source)) {
    InitializeFromSource("DepthMerge12", "VS_VertexColor", "PS_VertexColor", kDepthMergeMacros, BoundNames());

    using Devices::AParameter;
    using Devices::EParameterType;
    // No sampler is declared: binding takes each one from the texture it belongs to.
    Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(L"ColorBuffer"), EParameterType::Texture));
    Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(L"DepthBuffer"), EParameterType::Texture));
    Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(L"BlendColor"), EParameterType::Float4));
    Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(L"Opacity"), EParameterType::Float));
    Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(L"DepthAfterClearBuffer"), EParameterType::Texture));
    InitializeTextureIndexMap();
}

uint64_t DepthMergeEffect::ComputeSpecializationKey(DepthMergeEffectInstance& instance) const {
    const Devices::TextureInstance* color = instance.Values().GetTexture(DepthMergeParameter::kColorBuffer);
    const bool multisampled = color && color->Target() && color->Target()->Description().sampleCount > 1;
    // The key's bit 0 stands for `MULTISAMPLED`: a colour target of 4 samples gives 1; one sample,
    // no target or no texture gives 0. The depth buffers are not looked at, so they are taken to
    // match the colour buffer.
    return multisampled ? 1 : 0;
}

Ref<Devices::VertexFormat> DepthMergeEffect::RequiredVertexFormat(const Devices::EffectInstance*, const void*) {
    using namespace Devices::FieldType;
    using namespace Devices::FieldUsage;
    // Offsets count words, not bytes: the position takes words 0 to 2, the packed colour word 3
    // and the texture coordinate words 4 and 5. Vertices written for this effect must keep that
    // layout.
    static const Ref<Devices::VertexFormat> format =
        QRN::Objects::MakeRef<Devices::VertexFormat>(std::vector<Devices::VertexField>{
            {.type = kWord3, .usage = kPosition, .offset = 0},
            {.type = kPackedBytes, .usage = kColor, .offset = 3},
            {.type = kWord2, .usage = kTexCoord, .offset = 4},
        });
    return format;
}

Ref<Devices::EffectInstance> DepthMergeEffect::NewInstance() {
    Ref<Devices::EffectInstance> instance = KeyedSpecializationEffect::NewInstance();
    // Set on the new instance itself, so callers get it marked transparent without doing so
    // themselves.
    instance->IsTransparent(true);
    return instance;
}

Ref<Devices::IRenderEffect> DepthMergeEffect::Clone(Devices::AVirtualDevice& device) {
    // Reuses the source text that this effect holds instead of loading it again.
    return Ref<Devices::IRenderEffect>(new DepthMergeEffect(device, Source()));
}

void DepthMergeEffect::BindSpecializedParameters(void*, Devices::ASpecializationEffectInstance& source,
                                                 Devices::EffectInstance& variant, bool force) {
    // With no binding the method returns before it writes a value or clears a texture's change
    // flag.
    const std::optional<VariantBinding> binding = BindingToCompiledVariant(*this, source, variant);
    if (!binding)
        return;
    const auto& [compiled, map, from, to] = *binding;
    const auto bindTexture = [&](int32_t parameter, int32_t texture, int32_t sampler) {
        Devices::TextureInstance* instance = from.GetTexture(parameter);
        // Without `force` an unchanged parameter is left alone, and the variant keeps what it was
        // last given; `force` writes it regardless.
        if (!force && !from.IsChanged(parameter))
            return;
        to.AsTexture(BoundIndex(map, texture), instance);
        // The sampler travels with its texture under the same test. A null texture writes null to
        // both, so nothing of the previous one stays bound.
        to.AsSampler(BoundIndex(map, sampler), instance ? instance->SamplerState() : nullptr);
        // Cleared only after the hand-over; the early return above leaves the texture's flag as it
        // is.
        if (instance)
            instance->ClearChanged();
    };
    bindTexture(DepthMergeParameter::kColorBuffer, Bound::kColorBuffer, Bound::kColorBufferSampler);
    bindTexture(DepthMergeParameter::kDepthBuffer, Bound::kDepthBuffer, Bound::kDepthBufferSampler);
    bindTexture(DepthMergeParameter::kDepthAfterClearBuffer, Bound::kDepthAfterClearBuffer,
                Bound::kDepthAfterClearBufferSampler);
    // Colour and opacity are tested apart, so a change of opacity alone, as in a fade, rewrites
    // one float and not the colour.
    if (force || from.IsChanged(DepthMergeParameter::kBlendColor)) {
        const std::array<float, 4> color = from.GetFloat4(DepthMergeParameter::kBlendColor);
        to.AsFloat4(BoundIndex(map, Bound::kBlendColor), color[0], color[1], color[2], color[3]);
    }
    if (force || from.IsChanged(DepthMergeParameter::kOpacity))
        to.AsFloat(BoundIndex(map, Bound::kOpacity), from.GetFloat(DepthMergeParameter::kOpacity));
}

Ref<Devices::IRenderEffect> MakeDepthMergeEffect(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new DepthMergeEffect(device, LoadDepthMergeSource()));
}

}  // namespace Brivant::Graphics
