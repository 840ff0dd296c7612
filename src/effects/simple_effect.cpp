#include "effects/simple_effect.h"

#include <iterator>
#include <utility>

#include "effects/effect_source.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::UString;

constexpr const char* kSimpleMacros[] = {"PER_VERTEX_COLOR", "ENABLE_DEPTH_WRITE"};

/// The variables of the source that the instance's values are copied into, by their semantics.
namespace Bound {
constexpr int32_t kDiffuseColor = 0;
constexpr int32_t kOpacity = 1;
constexpr uint32_t kCount = 2;
}  // namespace Bound

const std::array<UString, Bound::kCount>& BoundNames() {
    static const std::array<UString, Bound::kCount> names = {Intern(L"DiffuseColor"), Intern(L"Opacity")};
    return names;
}

Ref<Devices::IRenderEffect> MakeSimpleEffect(Devices::AVirtualDevice& device) {
    // Without a source every variant fails to compile, and the material then draws nothing.
    std::string text;
    LoadSpecializationSource(L"simple", /*transparency=*/false, text);
    return Ref<Devices::IRenderEffect>(new SimpleEffect(device, std::move(text)));
}

}  // namespace

// The instance

bool SimpleEffectInstance::IsTransparent(const Devices::ADrawContext*, const Devices::Color*) const {
    const Devices::ParameterValues& values = Values();
    return values.GetBool(SimpleParameter::kPerVertexColor) || values.GetFloat(SimpleParameter::kOpacity) < 1.0f;
}

Ref<Devices::EffectInstance> SimpleEffectInstance::Clone() const {
    return Ref<Devices::EffectInstance>(new SimpleEffectInstance(*this));
}

// The effect

SimpleEffect::SimpleEffect(Devices::AVirtualDevice& device, std::string source)
    : KeyedSpecializationEffect(device, std::move(source)) {
    InitializeFromSource("Simple12", "VS_Simple", "PS_Simple", kSimpleMacros, BoundNames());

    using Devices::AParameter;
    using Devices::EParameterType;
    Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(L"DiffuseColor"), EParameterType::Color));
    Parameters().Add(QRN::Objects::MakeRef<AParameter>(Intern(L"Opacity"), EParameterType::Float));
    for (const wchar_t* name : {L"PerVertexColor", L"DepthWrite"})
        Parameters().Add(SwitchedOffParameter(name));
    InitializeTextureIndexMap();
}

uint64_t SimpleEffect::ComputeSpecializationKey(SimpleEffectInstance& instance) const {
    const Devices::ParameterValues& values = instance.Values();
    if (!values.IsModified())
        return instance.CachedKey();
    uint64_t key = values.GetBool(SimpleParameter::kPerVertexColor) ? SimpleKey::kPerVertexColor : 0;
    if (values.GetBool(SimpleParameter::kDepthWrite))
        key |= SimpleKey::kDepthWrite;
    instance.CachedKey(key);
    return key;
}

Ref<Devices::IRenderEffect> SimpleEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new SimpleEffect(device, Source()));
}

void SimpleEffect::BindSpecializedParameters(void*, Devices::ASpecializationEffectInstance& source,
                                             Devices::EffectInstance& variant, bool force) {
    const std::optional<VariantBinding> binding = BindingToCompiledVariant(*this, source, variant);
    if (!binding)
        return;
    const auto& [compiled, map, from, to] = *binding;
    // Colours from the vertices leave the variant's colour and opacity alone; a switch back writes both.
    if (from.GetBool(SimpleParameter::kPerVertexColor))
        return;
    const bool sourceChanged = force || from.IsChanged(SimpleParameter::kPerVertexColor);
    if (sourceChanged || from.IsChanged(SimpleParameter::kDiffuseColor)) {
        const std::array<float, 4> color = from.GetFloat4(SimpleParameter::kDiffuseColor);
        to.AsFloat3(BoundIndex(map, Bound::kDiffuseColor), color[0], color[1], color[2]);
    }
    if (sourceChanged || from.IsChanged(SimpleParameter::kOpacity))
        to.AsFloat(BoundIndex(map, Bound::kOpacity), from.GetFloat(SimpleParameter::kOpacity));
}

// The materials

VX_SimpleMaterial::VX_SimpleMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind)
    : VX_Material(driver, effectKey, kind, MakeSimpleEffect) {}

void VX_SimpleMaterial::SetParameters() {
    const SurfaceValues surface = Driver().SurfaceAttributes();
    WriteParameters([surface](Devices::EffectInstance& instance) {
        Devices::ParameterValues& values = instance.Values();
        values.AsBool(SimpleParameter::kPerVertexColor, false);
        values.AsFloat3(SimpleParameter::kDiffuseColor, surface.diffuse[0], surface.diffuse[1], surface.diffuse[2]);
        values.AsFloat(SimpleParameter::kOpacity, surface.opacity);
    });
}

void VX_SimpleMaterial::Flush(VX_Buffers&) {
    // A batch gathered while the host drew incrementally can be drawn after it stopped, into the layer that is still
    // bound: it writes its depth there all the same, as the lit materials do, or the merge would leave it out.
    const bool depthWrite = Driver().DrawsIncrementally() || Driver().DepthWriteFlag();
    WriteParameters([depthWrite](Devices::EffectInstance& instance) {
        instance.Values().AsBool(SimpleParameter::kDepthWrite, depthWrite);
    });
}

void VX_SimplePVCMaterial::SetParameters() {
    WriteParameters(
        [](Devices::EffectInstance& instance) { instance.Values().AsBool(SimpleParameter::kPerVertexColor, true); });
}

}  // namespace Brivant::Graphics
