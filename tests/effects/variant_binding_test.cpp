// What the solid and depth-merge effects copy into the variant that draws: a texture whose sampler changed in place is
// bound again, the clip region's texture goes in with its own changes taken, and a texture's named swap of red and
// blue reaches the programs.
#include <gmock/gmock.h>
#include <qrn/draw_context.h>
#include <qrn/states.h>

#include <string>

#include "batches/engine_path_fixture.h"
#include "effects/depth_merge_effect.h"
#include "effects/effect_source.h"
#include "effects/vxsolid_effect.h"

namespace Brivant::Graphics::Testing {
namespace {

using Devices::EAddressMode;
using Devices::EFilter;
using QRN::Objects::Intern;
using QRN::Objects::MakeRef;

class VariantBinding : public EnginePathTest {
protected:
    Ref<Devices::ADrawContext> Context() {
        return MakeRef<Devices::ADrawContext>(Ref<Devices::AVirtualDevice>(Driver().EngineDevice()));
    }
    Ref<Devices::ASamplerState> Sampler(EFilter filter, EAddressMode address) {
        return Driver().EngineDevice()->Caches().SamplerStates().Acquire(filter, address);
    }
    /// The values of the current variant of `effect`.
    static Devices::ParameterValues& VariantValues(const Devices::ASpecializationEffect& effect) {
        return effect.CurrentVariant()->Instance()->Values();
    }
};
INSTANTIATE_ON_SETUP(VariantBinding, kDx11, false);

TEST_P(VariantBinding, AMergeBufferWhoseSamplerChangedInPlaceIsBoundAgain) {
    const auto effect = MakeRef<DepthMergeEffect>(*Driver().EngineDevice(), LoadDepthMergeSource());
    const Ref<Devices::EffectInstance> instance = effect->NewInstance();
    const auto color = MakeRef<Devices::TextureInstance>();
    const Ref<Devices::ASamplerState> point = Sampler(EFilter::Point, EAddressMode::Clamp);
    const Ref<Devices::ASamplerState> linear = Sampler(EFilter::Bilinear, EAddressMode::Wrap);
    ASSERT_NE(point, linear);
    color->SamplerState(point);
    instance->Values().AsTexture(DepthMergeParameter::kColorBuffer, color.Get());
    const Ref<Devices::ADrawContext> context = Context();
    effect->Update(*context, *instance);
    ASSERT_NE(effect->CurrentVariant(), nullptr);
    ASSERT_NE(effect->CurrentVariant()->Effect(), nullptr);
    // The colour buffer and its sampler are the first two names the effect binds.
    const std::vector<int32_t>& map = effect->CurrentVariant()->IndexMap();
    ASSERT_GE(map.size(), 2u);
    ASSERT_NE(map[1], -1);
    EXPECT_EQ(VariantValues(*effect).GetSampler(map[1]), point.Get());
    EXPECT_FALSE(color->IsChanged());

    // Nothing of the instance changed, only the texture's own sampler.
    color->SamplerState(linear);
    effect->Update(*context, *instance);
    EXPECT_EQ(VariantValues(*effect).GetSampler(map[1]), linear.Get());
    EXPECT_FALSE(color->IsChanged());
}

TEST_P(VariantBinding, TheClipRegionsTextureGoesToTheSolidVariantWithItsChangesTaken) {
    std::string text;
    ASSERT_TRUE(LoadSpecializationSource(L"vxsolid", /*transparency=*/true, text));
    const auto effect = MakeRef<VXSolidEffect>(*Driver().EngineDevice(), std::move(text));
    const Ref<Devices::EffectInstance> instance = effect->NewInstance();
    auto& own = static_cast<VXSolidEffectInstance&>(*instance);
    const auto clip = MakeRef<Devices::TextureInstance>();
    FragmentOperator& op = own.Operator();
    op.SetLinkedListOIT(true);
    op.SetUseClipRegion(true);
    op.SetClipTexture(clip.Get());
    effect->Update(*Context(), *instance);
    ASSERT_NE(effect->CurrentVariant(), nullptr);
    ASSERT_NE(effect->CurrentVariant()->Effect(), nullptr);
    ASSERT_TRUE(effect->CurrentVariant()->Key() & SolidKey::kUseClipRegion);

    Devices::ParameterSet& parameters = effect->CurrentVariant()->Effect()->Parameters();
    const int32_t clipTexture = parameters.IndexOf(Intern(L"gClipTex"));
    ASSERT_NE(clipTexture, -1);
    EXPECT_EQ(VariantValues(*effect).GetTexture(clipTexture), clip.Get());
    // The texture's own changes are taken with it. The programs read it texel by texel, so its sampler is not theirs.
    EXPECT_FALSE(clip->IsChanged());
}

/// The Direct3D 12 programs alone undo a swap of red and blue.
class VariantBinding12 : public VariantBinding {};
INSTANTIATE_ON_SETUP(VariantBinding12, kDx12, false);

TEST_P(VariantBinding12, ASolidTexturesNamedSwapReachesTheVariant) {
    std::string text;
    ASSERT_TRUE(LoadSpecializationSource(L"vxsolid", /*transparency=*/true, text));
    const auto effect = MakeRef<VXSolidEffect>(*Driver().EngineDevice(), std::move(text));
    const Ref<Devices::EffectInstance> instance = effect->NewInstance();
    const auto swapped = MakeRef<Devices::TextureInstance>();
    swapped->SetAttachment(Intern(L"SwapTextureRB"), 1);
    const auto plain = MakeRef<Devices::TextureInstance>();
    const Ref<Devices::ADrawContext> context = Context();
    const auto swapBound = [&](Devices::TextureInstance* texture) {
        instance->Values().AsTexture(SolidParameter::kTexture, texture);
        effect->Update(*context, *instance);
        EXPECT_TRUE(effect->CurrentVariant() && effect->CurrentVariant()->Effect());
        // The swap is the tenth name the effect binds.
        const std::vector<int32_t>& map = effect->CurrentVariant()->IndexMap();
        const int32_t index = map.size() == 10 ? map[9] : -1;
        EXPECT_NE(index, -1);
        return VariantValues(*effect).GetBool(index);
    };
    EXPECT_TRUE(swapBound(swapped.Get()));
    EXPECT_FALSE(swapBound(plain.Get()));
    EXPECT_TRUE(swapBound(swapped.Get()));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
