// The textured smooth lines' effect: its keys, when its instances count as transparent, and the per-pixel transparency
// state that each instance carries for its material.
#include <gmock/gmock.h>
#include <qrn/draw_context.h>
#include <qrn/graphic_scheme.h>
#include <qrn/states.h>

#include <string>

#include "batches/engine_path_fixture.h"
#include "effects/effect_source.h"
#include "effects/instanced_line_effects.h"
#include "effects/program_misses.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Objects::MakeRef;
namespace Parameter = InstancedLineParameter;
namespace Key = InstancedLineKey;

class LineEffect : public EnginePathTest {
protected:
    // Without a source: the keys and the transparency do not depend on one. The device interpolates colours unless a
    // test says otherwise.
    LineEffect()
        : m_effect(MakeRef<LineAAEffect>(*Driver().EngineDevice(), std::string())),
          m_rasterizerState(Driver().EngineDevice()->RasterizerState()) {
        Interpolate(true);
    }
    ~LineEffect() override { Driver().EngineDevice()->SetRasterizerState(m_rasterizerState); }

    void Interpolate(bool on) {
        Driver().EngineDevice()->SetRasterizerState(
            MakeRef<Devices::ARasterizerState>(Devices::RasterizerDesc{.smoothShading = on}));
    }

    Ref<InstancedLineEffectInstance> NewInstance() {
        return Ref<InstancedLineEffectInstance>(
            static_cast<InstancedLineEffectInstance*>(m_effect->NewInstance().Get()));
    }
    uint64_t KeyOf(InstancedLineEffectInstance& instance, const Devices::ADrawContext* context = nullptr) {
        return m_effect->ComputeSpecializationKey(instance, context);
    }
    /// A context of the driver's device, with `planes` planes enabled by `mask` (none when 0), composing translucency
    /// by `technique`.
    Ref<Devices::ADrawContext> Context(size_t planes = 0, uint16_t mask = 0,
                                       uint32_t technique = Devices::TransparencyTechnique::kBlended) {
        auto context = MakeRef<Devices::ADrawContext>(Ref<Devices::AVirtualDevice>(Driver().EngineDevice()));
        if (planes > 0 || mask != 0) {
            auto set = MakeRef<QRN::Objects::APlaneSetBase>();
            set->planes.resize(planes, {1, 0, 0, 0});
            set->enabledMask = mask;
            context->ClippingPlanes(set);
        }
        auto scheme = MakeRef<Devices::GraphicScheme>();
        scheme->TransparencyTechnique(technique);
        context->GlobalGraphicScheme(scheme);
        return context;
    }

    Ref<LineAAEffect> m_effect;
    const Ref<Devices::ARasterizerState> m_rasterizerState;
};
INSTANTIATE_ON_SETUP(LineEffect, kDx11, false);

TEST_P(LineEffect, MaterialsAddressItsParametersByTheseIndices) {
    using Devices::EParameterType;
    const struct {
        const wchar_t* name;
        EParameterType type;
        bool hasDefault;
    } expected[] = {
        {L"Opacity", EParameterType::Float, true},
        {L"Texture", EParameterType::Texture, false},
        {L"Texture Alpha Flag", EParameterType::Bool, true},
        {L"Texture Blend Mode", EParameterType::Int, true},
        {L"LineAAColorAlphaFlag", EParameterType::Bool, true},
        {L"UseDrawOrderZ", EParameterType::Bool, true},
        {L"VertexTexture", EParameterType::Texture, false},
        {L"VertexTextureConversion", EParameterType::Float2, false},
        {L"LineAAEnabled", EParameterType::Bool, true},
        {L"gClipTex", EParameterType::Texture, false},
    };
    const Devices::ParameterSet& parameters = m_effect->Parameters();
    ASSERT_EQ(parameters.Count(), std::size(expected));
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(expected)); ++index) {
        const auto& [name, type, hasDefault] = expected[index];
        SCOPED_TRACE(index);
        const Devices::AParameter& parameter = *parameters.At(index);
        EXPECT_EQ(parameter.Name(), QRN::Objects::Intern(name));
        EXPECT_EQ(parameter.Type(), type);
        EXPECT_EQ(parameter.Flags() & Devices::kParameterHasDefault, hasDefault ? Devices::kParameterHasDefault : 0u);
    }
    EXPECT_THAT(parameters.At(Parameter::kOpacity)->Range(), testing::ElementsAre(0.0f, 1.0f, 0.1f));

    // A new instance holds the defaults: fully opaque, smoothed, nothing else on.
    const Ref<InstancedLineEffectInstance> instance = NewInstance();
    const Devices::ParameterValues& values = instance->Values();
    EXPECT_EQ(values.GetFloat(Parameter::kOpacity), 1.0f);
    EXPECT_TRUE(values.GetBool(Parameter::kLineAAEnabled));
    for (const int32_t flag : {Parameter::kTextureAlphaFlag, Parameter::kColorAlphaFlag, Parameter::kUseDrawOrderZ})
        EXPECT_FALSE(values.GetBool(flag)) << flag;
    EXPECT_EQ(values.GetInt(Parameter::kTextureBlendMode), 0);
    EXPECT_EQ(instance->Oit(), OitState{});

    // A clone for a device is a new effect of the same kind, with the same parameters.
    const Ref<Devices::IRenderEffect> clone = m_effect->Clone(*Driver().EngineDevice());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone.Get(), m_effect.Get());
    EXPECT_NE(dynamic_cast<LineAAEffect*>(clone.Get()), nullptr);
    EXPECT_EQ(clone->Device(), Driver().EngineDevice());
    EXPECT_EQ(clone->Parameters().Count(), std::size(expected));
}

TEST_P(LineEffect, KeysFollowTheValuesTheContextAndTheFragmentState) {
    const Ref<InstancedLineEffectInstance> instance = NewInstance();
    // The defaults: smoothing on, and with it transparency.
    EXPECT_EQ(KeyOf(*instance), Key::kLineAA);
    EXPECT_TRUE(instance->IsTransparent());

    Devices::ParameterValues& values = instance->Values();
    const auto texture = MakeRef<Devices::TextureInstance>();
    values.AsTexture(Parameter::kTexture, texture.Get());
    values.AsBool(Parameter::kUseDrawOrderZ, true);
    values.AsBool(Parameter::kLineAAEnabled, false);
    EXPECT_EQ(KeyOf(*instance), Key::kTexture | Key::kDrawOrderZ);
    values.AsTexture(Parameter::kTexture, nullptr);
    values.AsBool(Parameter::kUseDrawOrderZ, false);

    // The graphic scheme's technique, one bit each; blending sets none.
    const struct {
        uint32_t technique;
        uint64_t bits;
    } techniques[] = {{Devices::TransparencyTechnique::kBlended, 0},
                      {Devices::TransparencyTechnique::kWeightedAverage, Key::kWeightedAverage},
                      {Devices::TransparencyTechnique::kDepthPeelingInit, Key::kDepthPeelingInit},
                      {Devices::TransparencyTechnique::kDepthPeelingPeel, Key::kDepthPeelingPeel}};
    for (const auto& [technique, bits] : techniques)
        EXPECT_EQ(KeyOf(*instance, Context(0, 0, technique).Get()), bits) << technique;

    // Only an enabled plane among the first `count` clips.
    const struct {
        size_t planes;
        uint16_t mask;
        bool clips;
    } planeSets[] = {{0, 0x1, false}, {3, 0x8, false}, {3, 0x4, true}, {1, 0x1, true}, {2, 0, false}};
    for (const auto& [planes, mask, clips] : planeSets) {
        SCOPED_TRACE(testing::Message() << planes << " planes, mask " << mask);
        EXPECT_EQ(KeyOf(*instance, Context(planes, mask).Get()) & Key::kClipping, clips ? Key::kClipping : 0);
    }

    // The per-pixel lists: a clip region drawn takes the place of one used.
    instance->SetLinkedListOIT(true);
    EXPECT_EQ(KeyOf(*instance), Key::kLinkedListOit);
    instance->SetUseClipRegion(true);
    EXPECT_EQ(KeyOf(*instance), Key::kLinkedListOit | Key::kUseClipRegion);
    instance->SetDrawClipRegion(true);
    EXPECT_EQ(KeyOf(*instance), Key::kLinkedListOit | Key::kDrawClipRegion);
    values.AsBool(Parameter::kLineAAEnabled, true);
    EXPECT_EQ(KeyOf(*instance),
              Key::kLineAA | Key::kLinkedListOit | Key::kLinkedListTransparent | Key::kDrawClipRegion);
}

TEST_P(LineEffect, AColourStateThatDoesNotInterpolateAsksForFlatColours) {
    const Ref<InstancedLineEffectInstance> instance = NewInstance();
    Interpolate(false);
    EXPECT_EQ(KeyOf(*instance, Context().Get()), Key::kLineAA | Key::kNoColorInterpolation);
    // Without a context nothing is known of the device.
    EXPECT_EQ(KeyOf(*instance), Key::kLineAA);
    Interpolate(true);
    EXPECT_EQ(KeyOf(*instance, Context().Get()), Key::kLineAA);
}

TEST_P(LineEffect, IsTransparentWhenSmoothedFadedOrWithAlphaFromItsTextureOrColours) {
    const Ref<InstancedLineEffectInstance> instance = NewInstance();
    // The instance answers the effect's rule, whatever the context and colour asked about.
    const Ref<Devices::ADrawContext> context = Context();
    const Devices::Color half = {1, 1, 1, 0.5f};
    const auto transparent = [&] {
        const bool computed = InstancedLineEffect::ComputeTransparency(*instance);
        EXPECT_EQ(instance->IsTransparent(), computed);
        EXPECT_EQ(instance->IsTransparent(context.Get(), &half), computed);
        return computed;
    };
    Devices::ParameterValues& values = instance->Values();
    EXPECT_TRUE(transparent());
    values.AsBool(Parameter::kLineAAEnabled, false);
    EXPECT_FALSE(transparent());
    values.AsFloat(Parameter::kOpacity, 0.99f);
    EXPECT_TRUE(transparent());
    values.AsFloat(Parameter::kOpacity, 1.0f);

    // A texture's alpha counts only with its flag, and the flag only with a texture.
    values.AsBool(Parameter::kTextureAlphaFlag, true);
    EXPECT_FALSE(transparent());
    const auto texture = MakeRef<Devices::TextureInstance>();
    values.AsTexture(Parameter::kTexture, texture.Get());
    EXPECT_TRUE(transparent());
    values.AsBool(Parameter::kTextureAlphaFlag, false);
    EXPECT_FALSE(transparent());

    values.AsBool(Parameter::kColorAlphaFlag, true);
    EXPECT_TRUE(transparent());
    // In the per-pixel lists the textured lines keep their own rule, and ignore the engine's mark.
    values.AsBool(Parameter::kColorAlphaFlag, false);
    instance->SetLinkedListOIT(true);
    instance->EffectInstance::IsTransparent(true);
    EXPECT_FALSE(transparent());
}

TEST_P(LineEffect, ReusesItsKeyWhileNothingItDependsOnChanges) {
    const Ref<InstancedLineEffectInstance> instance = NewInstance();
    const Ref<Devices::ADrawContext> context = Context();
    const uint64_t key = KeyOf(*instance, context.Get());
    instance->Values().ClearDirty();
    // A stand-in for the key that the engine keeps, agreeing with the context: while it is reused, it is what comes
    // back.
    const uint64_t marked = key | 0x80000;
    instance->CachedKey(marked);
    EXPECT_EQ(KeyOf(*instance), marked);
    EXPECT_EQ(KeyOf(*instance, context.Get()), marked);

    // Equal values and equal fragment settings leave the mark alone.
    instance->Values().AsBool(Parameter::kLineAAEnabled, true);
    instance->SetFragmentBufferSize(0);
    instance->SetLinkedListOIT(false);
    EXPECT_FALSE(instance->Values().IsModified());
    EXPECT_EQ(KeyOf(*instance, context.Get()), marked);

    // Each fact of the context that the key records makes it anew when it disagrees.
    EXPECT_EQ(KeyOf(*instance, Context(1, 0x1).Get()), key | Key::kClipping);
    instance->CachedKey(marked);
    EXPECT_EQ(KeyOf(*instance, Context(0, 0, Devices::TransparencyTechnique::kWeightedAverage).Get()),
              key | Key::kWeightedAverage);
    instance->CachedKey(marked);
    Interpolate(false);
    EXPECT_EQ(KeyOf(*instance, context.Get()), key | Key::kNoColorInterpolation);
    Interpolate(true);

    // A fragment setting that changes marks the instance once.
    instance->CachedKey(marked);
    instance->SetFragmentBufferSize(64);
    EXPECT_TRUE(instance->Values().IsModified());
    EXPECT_EQ(KeyOf(*instance, context.Get()), key);
    instance->Values().ClearDirty();
    instance->SetFragmentBufferSize(64);
    EXPECT_FALSE(instance->Values().IsModified());
}

TEST_P(LineEffect, AClonesFragmentStateIsItsOwn) {
    const Ref<InstancedLineEffectInstance> instance = NewInstance();
    instance->SetLinkedListOIT(true);
    instance->SetFragmentBufferSize(1 << 20);
    instance->SetFrameFlag(5);
    instance->SetUseClipRegion(true);
    const Ref<Devices::EffectInstance> copy = instance->Clone();
    auto* clone = dynamic_cast<InstancedLineEffectInstance*>(copy.Get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Oit(), instance->Oit());

    FragmentOperator& op = clone->Operator();
    EXPECT_NE(&op, &instance->Operator());
    op.SetDrawClipRegion(true);
    op.SetFrameFlag(6);
    EXPECT_TRUE(clone->Oit().drawClipRegion);
    EXPECT_EQ(clone->Oit().frameFlag, 6u);
    EXPECT_FALSE(instance->Oit().drawClipRegion);
    EXPECT_EQ(instance->Oit().frameFlag, 5u);
    EXPECT_EQ(KeyOf(*clone) & (Key::kDrawClipRegion | Key::kUseClipRegion), Key::kDrawClipRegion);
    EXPECT_EQ(KeyOf(*instance) & (Key::kDrawClipRegion | Key::kUseClipRegion), Key::kUseClipRegion);

    // The clip texture goes into the effect's own parameter for it.
    const auto clip = MakeRef<Devices::TextureInstance>();
    op.SetClipTexture(clip.Get());
    EXPECT_EQ(clone->Values().GetTexture(Parameter::kClipTexture), clip.Get());
    EXPECT_EQ(instance->Values().GetTexture(Parameter::kClipTexture), nullptr);
}

TEST_P(LineEffect, WithoutAnInstanceTheFormatIsThatOfTheVariantInUse) {
    const NoProgramMisses noMisses;
    std::string text;
    LoadSpecializationSource(L"lineaa", /*transparency=*/true, text);
    const auto effect = MakeRef<LineAAEffect>(*Driver().EngineDevice(), std::move(text));
    const Ref<Devices::EffectInstance> instance = effect->NewInstance();
    effect->Update(*Context(), *instance);
    ASSERT_NE(CompiledVariant(*effect), nullptr);
    ASSERT_EQ(effect->VariantCount(), 1u);

    // The default instance would now ask for texture coordinates, in a variant of its own; the one in use answers.
    const auto texture = MakeRef<Devices::TextureInstance>();
    effect->DefaultInstance().Values().AsTexture(Parameter::kTexture, texture.Get());
    const Ref<Devices::VertexFormat> format = effect->RequiredVertexFormat(nullptr, nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->FormatBits(false), VertexFlag::kPosition | VertexFlag::kColor);
    EXPECT_EQ(effect->VariantCount(), 1u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
