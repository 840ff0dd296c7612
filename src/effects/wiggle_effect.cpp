/*
 * Sets up the wiggle line effect and the material that drives it. The effect registers its macro
 * table and two parameters on top of the shared preview line effect, and copies the width and the
 * transparency list's values into the compiled variant when binding. The material writes a fixed
 * width in SetParameters, and both that method and Flush apply the fragment state held by the
 * instance.
 */
#include "effects/wiggle_effect.h"

#include <qrn/effect_cache.h>

#include <array>

#include "effects/effect_source.h"
#include "effects/keyed_effect.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::InternA;
using QRN::Objects::UString;

/// The one variable the instance's values are copied into, by its semantic.
constexpr int32_t kBoundWidth = 0;

// Static, so the pointer given to the specialization table in the constructor outlives the effect.
// The position of the name must match kBoundWidth.
const std::array<UString, 1>& BoundNames() {
    static const std::array<UString, 1> names = {Intern(L"Width")};
    return names;
}

}  // namespace

LineFWiggleEffect::LineFWiggleEffect(Devices::AVirtualDevice& device, std::string source)
    : PreviewLineEffect(device, std::move(source), WiggleParameter::kClipTexture) {
    InitializeSpecializationTable(Source().data(), static_cast<uint32_t>(Source().size()), kPreviewLineMacros,
                                  static_cast<uint32_t>(std::size(kPreviewLineMacros)), BoundNames().data(),
                                  static_cast<uint32_t>(BoundNames().size()), InternA("fWiggle"));
    // Width must be added before Clip Texture, as WiggleParameter gives them indices 0 and 1. The
    // texture index map is initialized only after both are in the list.
    auto width = QRN::Objects::MakeRef<Devices::AParameter>(Intern(L"Width"), Devices::EParameterType::Float);
    width->DefaultFloat(kWiggleWidth);
    width->Flags(width->Flags() | Devices::kParameterHasDefault);
    Parameters().Add(std::move(width));
    Parameters().Add(
        QRN::Objects::MakeRef<Devices::AParameter>(Intern(L"Clip Texture"), Devices::EParameterType::Texture));
    InitializeTextureIndexMap();
}

Ref<Devices::EffectInstance> LineFWiggleEffect::NewInstance() {
    return Ref<Devices::EffectInstance>(new LineFWiggleEffectInstance(*this, NextInstanceId()));
}

Ref<Devices::IRenderEffect> LineFWiggleEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new LineFWiggleEffect(device, Source()));
}

void LineFWiggleEffect::BindSpecializedParameters(void*, Devices::ASpecializationEffectInstance& source,
                                                  Devices::EffectInstance& variant, bool force) {
    // Null while no compiled variant is available; the variant's values are then left alone.
    const Devices::SpecializedEffect* current = CompiledVariant(*this);
    if (!current)
        return;
    Devices::ParameterValues& from = source.Values();
    // Width is copied only when changed or forced, whereas the list parameters below are passed on
    // at each bind.
    if (force || from.IsChanged(WiggleParameter::kWidth))
        variant.Values().AsFloat(BoundIndex(current->IndexMap(), kBoundWidth), from.GetFloat(WiggleParameter::kWidth));
    BindListParameters(*current, static_cast<LineFWiggleEffectInstance&>(source), variant, force);
}

// The material

namespace {

Ref<Devices::IRenderEffect> MakeWiggleEffect(Devices::AVirtualDevice& device) {
    // Off Direct3D 11 there is no source, and no variant compiles: the material then draws nothing.
    std::string text;
    LoadSpecializationSource(L"fwiggle", /*transparency=*/true, text);
    return Ref<Devices::IRenderEffect>(new LineFWiggleEffect(device, std::move(text)));
}

}  // namespace

VX_LineFWiggleMaterial::VX_LineFWiggleMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_PreviewLineMaterial(driver, effectKey, MaterialKind::kLineFWiggle, MakeWiggleEffect) {}

// Null without an instance, or with one of another type, so callers test it before use.
LineFWiggleEffectInstance* VX_LineFWiggleMaterial::Wiggle() const {
    return dynamic_cast<LineFWiggleEffectInstance*>(Instance());
}

void VX_LineFWiggleMaterial::SetParameters() {
    // The width is written before the state is applied. It is the constant 5, the same value as
    // the parameter's default.
    WriteParameters(
        [](Devices::EffectInstance& instance) { instance.Values().AsFloat(WiggleParameter::kWidth, kWiggleWidth); });
    if (LineFWiggleEffectInstance* wiggle = Wiggle())
        ApplyFragmentState(wiggle->Operator());
}

// There is no value to write per batch, so only the fragment state is applied again.
void VX_LineFWiggleMaterial::Flush(VX_Buffers&) {
    if (LineFWiggleEffectInstance* wiggle = Wiggle())
        ApplyFragmentState(wiggle->Operator());
}

}  // namespace Brivant::Graphics
