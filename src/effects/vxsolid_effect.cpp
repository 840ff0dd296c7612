/*
 * Turns an instance's values, the draw context and the transparency state into a bit key that
 * selects a compiled variant of one source, then copies the values into that variant. The
 * constructor prepares the source records, the macro table and the parameter list.
 * ComputeSpecializationKey derives the key, and BindSpecializedParameters tests the compiled
 * variant's key to decide what to copy. Three orders must agree: macros with key bits, bound names
 * with their indices, and added parameters with SolidParameter. The last key is cached in the
 * instance, so that unmodified values can skip the derivation.
 */
#include "effects/vxsolid_effect.h"

#include <qrn/draw_context.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "effects/context_uniforms.h"
#include "effects/engine_work.h"
#include "effects/keyed_effect.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::UString;

// A macro's position is its bit number, so entries may not be reordered without changing SolidKey.
// TEXTURE is at position 2 and 1 << 2 is 0x4, which is SolidKey::kTexture; LOGICAL_XFORM is at
// position 11, which gives 0x800.
constexpr const char* kSolidMacros[] = {"NO_COLOR_INTERPOLATION",
                                        "VERTEX_COLORS",
                                        "TEXTURE",
                                        "VERTEX_COLORS_ALPHA",
                                        "EXTRA_COLOR",
                                        "CLIPPING",
                                        "LINKED_LIST_OIT_ENABLE",
                                        "LINKED_LIST_OIT_TRANSPARENT",
                                        "USE_CLIP_REGION",
                                        "DRAW_CLIP_REGION",
                                        "DRAW_ORDER_Z",
                                        "LOGICAL_XFORM"};
constexpr uint32_t kMacroCount = std::size(kSolidMacros);

/// The variables of the source that the instance's values are copied into, by their semantics.
namespace Bound {
// These index BoundNames, and the same numbers go through a variant's index map to find its own
// variable. A new entry needs its name at the same position there, and a larger kCount.
constexpr int32_t kColor = 0;
constexpr int32_t kOpacity = 1;
constexpr int32_t kTexture = 2;
constexpr int32_t kTextureFlag = 3;
constexpr int32_t kTextureSampler = 4;
constexpr int32_t kTextureTransform = 5;
constexpr int32_t kTextureAlphaFlag = 6;
constexpr int32_t kTextureDecalFlag = 7;
constexpr int32_t kClipTexture = 8;  ///< Bound by its uniform's name instead.
constexpr int32_t kSwapTextureRB = 9;
constexpr uint32_t kCount = 10;
}  // namespace Bound

// The static array is built on the first call and lives until the program ends, so the pointer
// handed to the specialization table stays valid.
const std::array<UString, Bound::kCount>& BoundNames() {
    static const std::array<UString, Bound::kCount> names = {Intern(L"Color"),
                                                             Intern(L"Opacity"),
                                                             Intern(L"Texture"),
                                                             Intern(L"TextureFlag"),
                                                             Intern(L"TextureSampler"),
                                                             Intern(L"TextureTransform"),
                                                             Intern(L"TextureAlphaFlag"),
                                                             Intern(L"TextureDecalFlag"),
                                                             Intern(L"ClipTexture"),
                                                             Intern(L"SwapTextureRB")};
    return names;
}

}  // namespace

// The instance

bool VXSolidEffectInstance::IsTransparent(const Devices::ADrawContext* context, const Devices::Color* color) const {
    // With per-pixel transparency on, the base class decides, and none of the tests below apply.
    if (Oit().enabled)
        return EffectInstance::IsTransparent(context, color);
    const Devices::ParameterValues& values = Values();
    if (values.GetFloat(SolidParameter::kOpacity) < 1.0f)
        return true;
    const auto source = static_cast<SolidColorSource>(values.GetInt(SolidParameter::kColorSource));
    if (source == SolidColorSource::ExtraColor) {
        // An explicit colour wins over the context's extra colour. With neither, alpha is taken as
        // 1, so the extra colour alone does not make the instance transparent.
        const float alpha = color ? (*color)[3] : (context ? context->ExtraColorAndAlpha()[3] : 1.0f);
        if (alpha < 1.0f)
            return true;
    }
    // The vertices are not inspected here, so the flag alone counts as transparent, even if their
    // alphas all happen to be 1.
    if (source == SolidColorSource::VertexColors && values.GetBool(SolidParameter::kVertexColorAlphaFlag))
        return true;
    return values.GetTexture(SolidParameter::kTexture) && values.GetBool(SolidParameter::kTextureAlphaFlag);
}

Ref<Devices::EffectInstance> VXSolidEffectInstance::Clone() const {
    return Ref<Devices::EffectInstance>(new VXSolidEffectInstance(*this));
}

// The effect

VXSolidEffect::VXSolidEffect(Devices::AVirtualDevice& device, std::string source)
    : ContextKeyedEffect(device), m_source(std::move(source)) {
    // The records refer to the text held in m_source, so that member must be initialized before
    // this call and left unchanged afterwards.
    const uint32_t recordCount = MakeSourceRecords(device, m_source, "VxSolid12", "VS_Solid", "PS_Solid", m_records);
    InitializeSpecializationTable(m_records.data(), recordCount, kSolidMacros, kMacroCount, BoundNames().data(),
                                  Bound::kCount);
    CreateParameters();
    // Runs last, once the parameter list is complete.
    InitializeTextureIndexMap();
}

// The order of the additions defines the parameter indices, so it must follow SolidParameter:
// COLOR comes first and is 0, Opacity is 1, and SwapTextureRB, added last, is 12. Inserting one in
// the middle shifts the indices of those after it.
void VXSolidEffect::CreateParameters() {
    using Devices::AParameter;
    using Devices::EParameterType;
    const auto add = [this](const wchar_t* name, EParameterType type, auto setDefault) {
        auto parameter = QRN::Objects::MakeRef<AParameter>(Intern(name), type);
        setDefault(*parameter);
        Parameters().Add(std::move(parameter));
    };
    // Builds a setter for one default value. The type of the argument chooses the call at compile
    // time: true goes to DefaultBool, while an enum must be cast to int32_t first to reach
    // DefaultInt.
    const auto withDefault = [](auto value) {
        return [value](AParameter& parameter) {
            if constexpr (std::is_same_v<decltype(value), bool>)
                parameter.DefaultBool(value);
            else
                parameter.DefaultInt(value);
            parameter.Flags(parameter.Flags() | Devices::kParameterHasDefault);
        };
    };
    const auto none = [](AParameter&) {};

    add(L"COLOR", EParameterType::Float3, [](AParameter& parameter) {
        const float white[3] = {1.0f, 1.0f, 1.0f};
        parameter.Default(white, sizeof(white));
    });
    {
        // Built apart from the others because it uses the constructor that takes numbers instead
        // of a type. It must still be added here, second, to get index 1.
        auto opacity = QRN::Objects::MakeRef<AParameter>(Intern(L"Opacity"), 1.0f, 0.0f, 1.0f, 0.1f, true, false);
        opacity->DefaultFloat(1.0f);
        opacity->Flags(opacity->Flags() | Devices::kParameterHasDefault);
        Parameters().Add(std::move(opacity));
    }
    add(L"Color Source", EParameterType::Int, withDefault(static_cast<int32_t>(SolidColorSource::VertexColors)));
    add(L"VertexColorAlphaFlag", EParameterType::Bool, withDefault(true));
    add(L"Texture", EParameterType::Texture, none);
    add(L"Texture Alpha Flag", EParameterType::Bool, withDefault(false));
    add(L"Texture Blend Mode", EParameterType::Int, withDefault(int32_t{0}));
    add(L"Clip Texture", EParameterType::Texture, none);
    add(L"UseDrawOrderZ", EParameterType::Bool, withDefault(false));
    add(L"LogicalCenter", EParameterType::Int2, none);
    add(L"LogicalMatrix", EParameterType::Matrix, none);
    add(L"LogicalXForm", EParameterType::Bool, withDefault(false));
    add(L"SwapTextureRB", EParameterType::Bool, withDefault(false));
}

// Reuses the cached key where it can, and otherwise rebuilds it bit by bit. For example, vertex
// colours with their alpha flag and a texture, drawn with interpolation and nothing else, give 0x2
// | 0x8 | 0x4 = 0xE.
uint64_t VXSolidEffect::ComputeSpecializationKey(VXSolidEffectInstance& instance,
                                                 const Devices::ADrawContext* context) {
    const Devices::ParameterValues& values = instance.Values();
    // The cached key covers the values only while they are unmodified. The context can change
    // without touching them, so its interpolation and clipping are compared separately.
    if (!values.IsModified()) {
        const uint64_t cached = instance.CachedKey();
        if (!context)
            return cached;
        // The bit has the negative sense, hence the comparison with 0. A cached key with bit 0x1
        // set disagrees with a context that interpolates, and the key is then computed again.
        const bool interpolationAgrees = ((cached & SolidKey::kNoColorInterpolation) == 0) == Interpolates(*context);
        const bool planesAgree = ((cached & SolidKey::kClipping) != 0) == bool(context->ClippingPlanes());
        if (interpolationAgrees && planesAgree)
            return cached;
    }

    // A plain counter that orders no other memory, so relaxed is enough.
    EngineWork().keyComputations.fetch_add(1, std::memory_order_relaxed);
    uint64_t key = values.GetTexture(SolidParameter::kTexture) ? SolidKey::kTexture : 0;
    if (context && !Interpolates(*context))
        key |= SolidKey::kNoColorInterpolation;
    const auto source = static_cast<SolidColorSource>(values.GetInt(SolidParameter::kColorSource));
    // The Parameter source sets neither colour bit, and binding takes that absence as the sign to
    // copy COLOR.
    if (source == SolidColorSource::VertexColors) {
        key |= SolidKey::kVertexColors;
        if (values.GetBool(SolidParameter::kVertexColorAlphaFlag))
            key |= SolidKey::kVertexColorsAlpha;
    } else if (source == SolidColorSource::ExtraColor) {
        key |= SolidKey::kExtraColor;
    }
    if (context && HasEnabledPlane(*context))
        key |= SolidKey::kClipping;
    if (const OitState& oit = instance.Oit(); oit.enabled) {
        key |= SolidKey::kLinkedListOit;
        // Since the list is enabled here, this call ends in the base class's answer, not in the
        // opacity and alpha tests of this file.
        if (instance.IsTransparent(context, nullptr))
            key |= SolidKey::kLinkedListTransparent;
        // Drawing the clip region takes precedence over using it, so a key never carries both
        // bits.
        if (oit.drawClipRegion)
            key |= SolidKey::kDrawClipRegion;
        else if (oit.useClipRegion)
            key |= SolidKey::kUseClipRegion;
    }
    if (values.GetBool(SolidParameter::kUseDrawOrderZ))
        key |= SolidKey::kDrawOrderZ;
    if (values.GetBool(SolidParameter::kLogicalXForm))
        key |= SolidKey::kLogicalXForm;
    instance.CachedKey(key);
    return key;
}

Ref<Devices::EffectInstance> VXSolidEffect::NewInstance() {
    return Ref<Devices::EffectInstance>(new VXSolidEffectInstance(*this, NextInstanceId()));
}

// Builds a fresh effect from the same source text, so the records and the table are made anew for
// the given device.
Ref<Devices::IRenderEffect> VXSolidEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new VXSolidEffect(device, m_source));
}

// Copies the instance's values into the compiled variant, guided by the variant's key, so that
// only inputs which that variant uses are written. Unless forced, values unchanged in the instance
// are mostly skipped.
void VXSolidEffect::BindSpecializedParameters(void*, Devices::ASpecializationEffectInstance& source,
                                              Devices::EffectInstance& variant, bool force) {
    // Empty when there is no compiled variant to bind to; nothing is copied then.
    const std::optional<VariantBinding> binding = BindingToCompiledVariant(*this, source, variant);
    if (!binding)
        return;
    const auto& [compiled, map, from, to] = *binding;
    const uint64_t key = compiled.Key();
    const auto changed = [&](int32_t parameter) { return force || from.IsChanged(parameter); };

    // The constant colour matters only without both colour bits: key 0x4 copies it, while key 0x6
    // takes its colour from the vertices and skips it.
    if (!(key & (SolidKey::kVertexColors | SolidKey::kExtraColor)) && changed(SolidParameter::kColor))
        to.CopyFrom(BoundIndex(map, Bound::kColor), from, SolidParameter::kColor);
    if (changed(SolidParameter::kOpacity))
        to.AsFloat(BoundIndex(map, Bound::kOpacity), from.GetFloat(SolidParameter::kOpacity));

    if (key & SolidKey::kTexture) {
        // Asked before the texture's own changes are taken with it.
        const bool textureChanged = changed(SolidParameter::kTexture);
        // The instance's matrix and sampler are set before each draw that samples it.
        BindSampledTexture(
            from, to, map, force,
            {SolidParameter::kTexture, SolidParameter::kTextureAlphaFlag, SolidParameter::kTextureBlendMode},
            {Bound::kTexture, Bound::kTextureSampler, Bound::kTextureTransform, Bound::kTextureFlag,
             Bound::kTextureAlphaFlag, Bound::kTextureDecalFlag});
        // A texture whose rows arrive red first carries the swap as a named value, for the programs to undo.
        const Devices::TextureInstance* texture = from.GetTexture(SolidParameter::kTexture);
        // An index of -1 means that the variant has no such variable. A missing texture or a
        // missing attachment reads as 0, which writes false and so clears a swap left by an
        // earlier texture.
        if (textureChanged && BoundIndex(map, Bound::kSwapTextureRB) != -1) {
            const bool swap = texture && texture->GetAttachment(BoundNames()[Bound::kSwapTextureRB]).value_or(0) != 0;
            to.AsBool(BoundIndex(map, Bound::kSwapTextureRB), swap);
        }
    }

    const ContextUniformNames& uniforms = ContextUniforms();
    Devices::ParameterSet& variantParameters = compiled.Effect()->Parameters();
    // The values below are found by uniform name in the variant's own parameters, not through the
    // index map.
    const auto uniform = [&variantParameters](UString name) { return variantParameters.IndexOf(name); };
    if (key & SolidKey::kLogicalXForm) {
        if (changed(SolidParameter::kLogicalCenter)) {
            const auto& center = from.Bytes(SolidParameter::kLogicalCenter);
            // LogicalCenter has no default, so its bytes may be fewer than the two integers need.
            // The copy is limited to what is there and the rest stays zero: 8 bytes fill both, and
            // none gives (0, 0).
            int32_t xy[2] = {};
            std::memcpy(xy, center.data(), std::min(center.size(), sizeof(xy)));
            to.AsInt(uniform(uniforms.logicalCenterX), xy[0]);
            to.AsInt(uniform(uniforms.logicalCenterY), xy[1]);
        }
        if (changed(SolidParameter::kLogicalMatrix))
            to.AsMatrix(uniform(uniforms.logicalMatrix), from.GetMatrix(SolidParameter::kLogicalMatrix));
    }
    if (key & SolidKey::kLinkedListOit) {
        // Bound on each call without a change test, because the list state lives in the instance
        // beside its parameter values, where IsChanged does not see it. The cast requires the
        // source to be an instance of this effect.
        BindListValues(static_cast<VXSolidEffectInstance&>(source).Oit(), variantParameters, to);
        // Only the variant that uses the clip region gets its texture; the one that draws the
        // region does not.
        if (key & SolidKey::kUseClipRegion)
            BindClipRegion(from.GetTexture(SolidParameter::kClipTexture), variantParameters, to);
    }
}

}  // namespace Brivant::Graphics
