/*
 * Picks and fills the shader variant for three line effects that share one implementation and
 * differ by the Form given to the base constructor. That constructor registers the source records,
 * macros and bound names, then creates the parameters. For a draw, the instance's values, its
 * per-pixel list state and the draw context are folded into a key whose bits select macros, and
 * the key is cached in the instance. Once a variant has compiled, BindSpecializedParameters copies
 * the changed values into it. The parameter list, macro table and name table must keep the order
 * of their index constants.
 */
#include "effects/instanced_line_effects.h"

#include <qrn/draw_context.h>
#include <qrn/graphic_scheme.h>

#include <algorithm>
#include <cstring>

#include "effects/context_uniforms.h"
#include "effects/keyed_effect.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::UString;
namespace Parameter = InstancedLineParameter;
namespace Key = InstancedLineKey;

// The position in this table is the bit number in the key, so entries cannot be reordered or
// removed without changing InstancedLineKey. LINEAA_ENABLED, for example, is entry 8 and matches
// kLineAA, 1 << 8.
constexpr const char* kMacros[] = {"TEXTURE",
                                   "NO_COLOR_INTERPOLATION",
                                   "WEIGHTED_AVERAGE",
                                   "DEPTH_PEELING_INIT",
                                   "DEPTH_PEELING_PEEL",
                                   "DRAW_ORDER_Z",
                                   "CLIPPING",
                                   "DENSITY_FADE_ENABLED",
                                   "LINEAA_ENABLED",
                                   "IGNORE_FADING",
                                   "LINKED_LIST_OIT_ENABLE",
                                   "LINKED_LIST_OIT_TRANSPARENT",
                                   "USE_CLIP_REGION",
                                   "DRAW_CLIP_REGION",
                                   "TRANSPARENT_POLYLINE"};
// Covers bits 0 to 13 and so leaves out TRANSPARENT_POLYLINE, which must stay last for the shorter
// count to work.
constexpr uint32_t kSmoothMacroCount = 14;
constexpr uint32_t kWideMacroCount = 15;
static_assert(std::size(kMacros) == kWideMacroCount);

/// The variables of the source that the instance's values are copied into, by their semantics.
namespace Bound {
// These constants are positions in the BoundNames array, which is also how a variant's index map
// is looked up. A new name needs the same position in both places.
constexpr int32_t kOpacity = 0;
constexpr int32_t kTexture = 1;
constexpr int32_t kTextureSampler = 2;
constexpr int32_t kTextureTransform = 3;
constexpr int32_t kTextureFlag = 4;
constexpr int32_t kTextureAlphaFlag = 5;
constexpr int32_t kTextureDecalFlag = 6;
constexpr int32_t kVertexTexture = 7;
constexpr int32_t kVertexTextureSampler = 8;
constexpr int32_t kVertexTextureConversion = 9;
constexpr uint32_t kCount = 12;  ///< The clip texture and its sampler are bound by their uniforms' names.
}  // namespace Bound

// The names are interned once, on the first call, and the static array keeps the pointer passed to
// InitializeSpecializationTable valid for later effects too.
const std::array<UString, Bound::kCount>& BoundNames() {
    static const std::array<UString, Bound::kCount> names = {Intern(L"Opacity"),
                                                             Intern(L"Texture"),
                                                             Intern(L"TextureSampler"),
                                                             Intern(L"TextureTransform"),
                                                             Intern(L"TextureFlag"),
                                                             Intern(L"TextureAlphaFlag"),
                                                             Intern(L"TextureDecalFlag"),
                                                             Intern(L"VertexTexture"),
                                                             Intern(L"VertexTextureSampler"),
                                                             Intern(L"VertexTextureConversion"),
                                                             Intern(L"ClipTexture"),
                                                             Intern(L"ClipTextureSampler")};
    return names;
}

/// The key bits of the graphic scheme's way of composing translucency.
uint64_t TechniqueBits(const Devices::ADrawContext& context) {
    // A context without an active scheme is handled as plain blending, which adds no bits.
    const Ref<Devices::GraphicScheme>& scheme = context.ActiveGraphicScheme();
    switch (scheme ? scheme->TransparencyTechnique() : Devices::TransparencyTechnique::kBlended) {
        case Devices::TransparencyTechnique::kWeightedAverage: return Key::kWeightedAverage;
        case Devices::TransparencyTechnique::kDepthPeelingInit: return Key::kDepthPeelingInit;
        case Devices::TransparencyTechnique::kDepthPeelingPeel: return Key::kDepthPeelingPeel;
        default: return 0;
    }
}

// Mask that isolates the technique part of a cached key, so it can be compared with what
// TechniqueBits returns for the current context.
constexpr uint64_t kTechniqueBits = Key::kWeightedAverage | Key::kDepthPeelingInit | Key::kDepthPeelingPeel;

}  // namespace

// The instance

void InstancedLineEffectInstance::TransparentPolyline(bool on) {
    // Setting the same value again must not mark the values modified, or the cached key would be
    // thrown away for nothing.
    if (m_transparentPolyline == on)
        return;
    // The flag lives outside the parameter values but feeds bit 14 of the wide lines' key. Marking
    // the values modified makes ComputeSpecializationKey rebuild the key instead of returning the
    // cached one.
    Values().SetModified();
    m_transparentPolyline = on;
}

bool InstancedLineEffectInstance::IsTransparent(const Devices::ADrawContext*, const Devices::Color*) const {
    return InstancedLineEffect::ComputeTransparency(*this);
}

// The copy constructor carries over the wide and polyline flags, so the clone follows the same
// transparency and key rules.
Ref<Devices::EffectInstance> InstancedLineEffectInstance::Clone() const {
    return Ref<Devices::EffectInstance>(new InstancedLineEffectInstance(*this));
}

// The effects

InstancedLineEffect::InstancedLineEffect(Devices::AVirtualDevice& device, std::string source, Form form)
    : ContextKeyedEffect(device), m_source(std::move(source)), m_form(form) {
    // The records point into m_source, so they are built from the member and not from the
    // moved-out argument. The count is 2 on Direct3D 12 and 1 elsewhere, and only that many
    // records are registered.
    const uint32_t recordCount =
        MakeSourceRecords(device, m_source, form.technique, "VS_VertexColor", "PS_VertexColor", m_records);
    InitializeSpecializationTable(m_records.data(), recordCount, kMacros, form.macroCount, BoundNames().data(),
                                  Bound::kCount);
    // Reads m_form to decide whether the logical parameters exist, so the form has to be set by
    // then.
    CreateParameters();
    InitializeTextureIndexMap();
}

bool InstancedLineEffect::IsDirect3D12() const {
    const Devices::AVirtualDevice* device = Device();
    // A missing device or a device without a name counts as not Direct3D 12.
    return device && device->Name() && *device->Name() == Devices::kVirtualDeviceDx12;
}

// Parameters are addressed by their index, so the order of the additions must match
// InstancedLineParameter: Opacity is added first and gets 0, gClipTex is tenth and gets 9.
void InstancedLineEffect::CreateParameters() {
    using Devices::AParameter;
    using Devices::EParameterType;
    const auto add = [this](const wchar_t* name, EParameterType type) {
        auto parameter = QRN::Objects::MakeRef<AParameter>(Intern(name), type);
        Parameters().Add(parameter);
        return parameter;
    };
    // Adds the flag to those already set, so whatever the parameter's constructor put there is
    // kept.
    const auto withDefault = [](AParameter& parameter) {
        parameter.Flags(parameter.Flags() | Devices::kParameterHasDefault);
    };

    auto opacity = QRN::Objects::MakeRef<AParameter>(Intern(L"Opacity"), 1.0f, 0.0f, 1.0f, 0.1f, true, false);
    opacity->DefaultFloat(1.0f);
    withDefault(*opacity);
    Parameters().Add(std::move(opacity));
    add(L"Texture", EParameterType::Texture);
    auto alphaFlag = add(L"Texture Alpha Flag", EParameterType::Bool);
    alphaFlag->DefaultBool(false);
    withDefault(*alphaFlag);
    auto blendMode = add(L"Texture Blend Mode", EParameterType::Int);
    blendMode->DefaultInt(0);
    withDefault(*blendMode);
    auto colorAlpha = add(L"LineAAColorAlphaFlag", EParameterType::Bool);
    colorAlpha->DefaultBool(false);
    withDefault(*colorAlpha);
    auto drawOrder = add(L"UseDrawOrderZ", EParameterType::Bool);
    drawOrder->DefaultBool(false);
    withDefault(*drawOrder);
    add(L"VertexTexture", EParameterType::Texture);
    add(L"VertexTextureConversion", EParameterType::Float2);
    // Smoothing is on by default, and ComputeTransparency tests it first, so an instance left at
    // this default counts as transparent even with full opacity.
    auto lineAA = add(L"LineAAEnabled", EParameterType::Bool);
    lineAA->DefaultBool(true);
    withDefault(*lineAA);
    add(L"gClipTex", EParameterType::Texture);
    // Textured lines stop at ten parameters. Indices 10 and 11 do not exist for them, which is why
    // the binding code checks the member before it reads the logical values.
    if (m_form.member == Member::Textured)
        return;
    add(L"LogicalCenter", EParameterType::Int2);
    add(L"LogicalMatrix", EParameterType::Matrix);
}

uint64_t InstancedLineEffect::ComputeSpecializationKey(InstancedLineEffectInstance& instance,
                                                       const Devices::ADrawContext* context) const {
    // The state is read afresh from the instance. Without a context, smooth lines get one of two
    // fixed keys and leave the cached key untouched: 258 on Direct3D 12 with the lists off, 3330
    // otherwise.
    const OitState& oit = instance.Oit();
    // Before any draw the instanced smooth lines' layout is known without a context.
    if (m_form.member == Member::Smooth && !context)
        return IsDirect3D12() && !oit.enabled ? Key::kFixedPlain : Key::kFixedTransparent;

    const Devices::ParameterValues& values = instance.Values();
    // Unmodified values are not enough to reuse the key during a draw, since the context can
    // change on its own. A key cached without a context has no clipping bit, for instance, so a
    // draw with clipping planes rejects it and computes a new one.
    if (!values.IsModified()) {
        const uint64_t cached = instance.CachedKey();
        if (!context)
            return cached;
        // The bit records the absence of interpolation, so a clear bit has to pair with a context
        // that interpolates.
        const bool interpolationAgrees = ((cached & Key::kNoColorInterpolation) == 0) == Interpolates(*context);
        // The wide lines' variant does not follow the graphic scheme.
        const bool techniqueAgrees = m_form.Wide() || (cached & kTechniqueBits) == TechniqueBits(*context);
        // Compares the clipping bit with the presence of a plane collection on the context.
        const bool planesAgree = ((cached & Key::kClipping) != 0) == bool(context->ClippingPlanes());
        if (interpolationAgrees && techniqueAgrees && planesAgree)
            return cached;
    }

    // From here the key is built from zero. A texture, smoothing and an enabled clipping plane,
    // with interpolation on and nothing else set, give 1 + 256 + 64 = 321.
    uint64_t key = values.GetTexture(Parameter::kTexture) ? Key::kTexture : 0;
    if (context && !m_form.Wide())
        key |= TechniqueBits(*context);
    // Draw order is left out for wide lines, whose key ignores this parameter even when it is set.
    if (!m_form.Wide() && values.GetBool(Parameter::kUseDrawOrderZ))
        key |= Key::kDrawOrderZ;
    if (values.GetBool(Parameter::kLineAAEnabled))
        key |= Key::kLineAA;
    if (context && !Interpolates(*context))
        key |= Key::kNoColorInterpolation;
    // The transparent and clip region bits are set only together with the list bit. Drawing the
    // region takes precedence over using it, so a key never holds both clip region bits.
    if (oit.enabled) {
        key |= Key::kLinkedListOit;
        if (ComputeTransparency(instance))
            key |= Key::kLinkedListTransparent;
        if (oit.drawClipRegion)
            key |= Key::kDrawClipRegion;
        else if (oit.useClipRegion)
            key |= Key::kUseClipRegion;
    }
    if (m_form.Wide() && instance.TransparentPolyline())
        key |= Key::kTransparentPolyline;
    if (context && HasEnabledPlane(*context))
        key |= Key::kClipping;
    // Stored for the next call, which may return it while the values stay unmodified and the
    // context still agrees.
    instance.CachedKey(key);
    return key;
}

// The tests run in order and the first match decides. It is static and works from the instance
// alone, so both the instance's IsTransparent and the key computation can use it.
bool InstancedLineEffect::ComputeTransparency(const InstancedLineEffectInstance& instance) {
    const Devices::ParameterValues& values = instance.Values();
    if (values.GetBool(Parameter::kLineAAEnabled))
        return true;
    // The qualified call bypasses virtual dispatch. An ordinary IsTransparent call would reach the
    // override, which calls this function again and would never end. Opacity, texture and colour
    // flags are not looked at in this case.
    if (instance.IsWide() && instance.Oit().enabled)
        return instance.EffectInstance::IsTransparent();
    if (values.GetFloat(Parameter::kOpacity) < 1.0f)
        return true;
    // The alpha flag counts only while a texture is set; left on without one, it does not make the
    // line transparent.
    if (values.GetTexture(Parameter::kTexture) && values.GetBool(Parameter::kTextureAlphaFlag))
        return true;
    return values.GetBool(Parameter::kColorAlphaFlag);
}

Ref<Devices::EffectInstance> InstancedLineEffect::NewInstance() {
    // The wide flag is copied into the instance because ComputeTransparency sees only the
    // instance, not the effect's form.
    return Ref<Devices::EffectInstance>(new InstancedLineEffectInstance(*this, NextInstanceId(), m_form.Wide()));
}

void InstancedLineEffect::BindSpecializedParameters(void*, Devices::ASpecializationEffectInstance& source,
                                                    Devices::EffectInstance& variant, bool force) {
    // Without a compiled variant nothing is written, and the texture's change mark is not cleared
    // here, so the change is still pending for a later bind.
    const std::optional<VariantBinding> binding = BindingToCompiledVariant(*this, source, variant);
    if (!binding)
        return;
    const auto& [compiled, map, from, to] = *binding;
    // The bits tested below are those of the variant being filled, so values are written for the
    // macros it was compiled with.
    const uint64_t key = compiled.Key();
    const auto changed = [&](int32_t parameter) { return force || from.IsChanged(parameter); };
    // Two kinds of change matter: the instance may point to another texture, or the same texture
    // may have changed itself.
    const auto textureChanged = [&](int32_t parameter) {
        const Devices::TextureInstance* texture = from.GetTexture(parameter);
        return changed(parameter) || (texture && texture->IsChanged());
    };

    if (changed(Parameter::kOpacity) && BoundIndex(map, Bound::kOpacity) != -1)
        to.AsFloat(BoundIndex(map, Bound::kOpacity), from.GetFloat(Parameter::kOpacity));

    if (key & Key::kTexture) {
        BindSampledTexture(from, to, map, force,
                           {Parameter::kTexture, Parameter::kTextureAlphaFlag, Parameter::kTextureBlendMode},
                           {Bound::kTexture, Bound::kTextureSampler, Bound::kTextureTransform, Bound::kTextureFlag,
                            Bound::kTextureAlphaFlag, Bound::kTextureDecalFlag});
    }

    const ContextUniformNames& uniforms = ContextUniforms();
    Devices::ParameterSet& variantParameters = compiled.Effect()->Parameters();
    // These variables are not in BoundNames, so they are looked up by name in the variant's own
    // parameters and not through the index map.
    const auto uniform = [&variantParameters](UString name) { return variantParameters.IndexOf(name); };
    const bool logical = m_form.member != Member::Textured;
    if (logical && changed(Parameter::kLogicalCenter)) {
        const auto& center = from.Bytes(Parameter::kLogicalCenter);
        // Starts at zero and copies at most 8 bytes, so an empty or short value gives zeros for
        // what is absent and a longer one cannot overrun the array.
        int32_t xy[2] = {};
        std::memcpy(xy, center.data(), std::min(center.size(), sizeof(xy)));
        to.AsInt(uniform(uniforms.logicalCenterX), xy[0]);
        to.AsInt(uniform(uniforms.logicalCenterY), xy[1]);
    }
    if (logical && changed(Parameter::kLogicalMatrix))
        to.AsMatrix(uniform(uniforms.logicalMatrix), from.GetMatrix(Parameter::kLogicalMatrix));

    // The instanced lines bind the point texture whatever the key, since every variant reads its points from it;
    // the textured lines only in the variants that place their corners by it.
    const bool points = logical || (key & Key::kLineAA);
    // The texture may be null here; the null is still bound when the parameter changed, so the
    // variant does not keep the former texture.
    if (Devices::TextureInstance* texture = from.GetTexture(Parameter::kVertexTexture);
        points && textureChanged(Parameter::kVertexTexture)) {
        to.AsTexture(BoundIndex(map, Bound::kVertexTexture), texture);
        if (BoundIndex(map, Bound::kVertexTextureSampler) != -1)
            to.AsSampler(BoundIndex(map, Bound::kVertexTextureSampler), texture ? texture->SamplerState() : nullptr);
        // The change has been passed on, so the mark is cleared to avoid binding the same texture
        // again on the next draw.
        if (texture)
            texture->ClearChanged();
    }
    if (points && changed(Parameter::kVertexTextureConversion))
        to.CopyFrom(BoundIndex(map, Bound::kVertexTextureConversion), from, Parameter::kVertexTextureConversion);

    // List values are written on each bind of such a variant, with no change test here. The cast
    // relies on the source being an instance of this family, as NewInstance creates.
    if (key & Key::kLinkedListOit) {
        BindListValues(static_cast<InstancedLineEffectInstance&>(source).Oit(), variantParameters, to);
        if (key & Key::kUseClipRegion)
            BindClipRegion(from.GetTexture(Parameter::kClipTexture), variantParameters, to);
    }
}

// Uses the 14-macro table, so the polyline bit has no macro in this effect.
LineInstanceAAEffect::LineInstanceAAEffect(Devices::AVirtualDevice& device, std::string source)
    : InstancedLineEffect(device, std::move(source), {"LineInstanceAA", kSmoothMacroCount, Member::Smooth}) {}

// Builds a new effect from a copy of the source text, so the clone's records point into its own
// string. The text is reused as it is, so the target device must accept the same shader language.
Ref<Devices::IRenderEffect> LineInstanceAAEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new LineInstanceAAEffect(device, Source()));
}

// Needs the full table of 15 macros, because bit 14 of the key is set only for this member.
LineWeightEffect::LineWeightEffect(Devices::AVirtualDevice& device, std::string source)
    : InstancedLineEffect(device, std::move(source), {"LineWeight", kWideMacroCount, Member::Wide}) {}

Ref<Devices::IRenderEffect> LineWeightEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new LineWeightEffect(device, Source()));
}

// Member::Textured drops the logical parameters and makes the point texture binding depend on the
// smoothing bit.
LineAAEffect::LineAAEffect(Devices::AVirtualDevice& device, std::string source)
    : InstancedLineEffect(device, std::move(source), {"LineAA", kSmoothMacroCount, Member::Textured}) {}

Ref<Devices::IRenderEffect> LineAAEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new LineAAEffect(device, Source()));
}

}  // namespace Brivant::Graphics
