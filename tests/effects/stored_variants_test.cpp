// The key list of the engine's program store: every variant of the module's keyed effects that a driver can reach with
// the settings at their defaults, whatever the host draws, and not only what the other tests draw. Each is made here,
// and the test fails on the first program that the store lacks or holds for an older source; `./dev shaders` runs this
// test to have the engine ask for them before it compiles what was asked.
//
// The keys are not written out one by one: each effect's list is the product of the choices that its key computation
// can meet, as the materials and the driver set them up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zarvo/lighting.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ios>
#include <string>
#include <string_view>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "effects/effect_source.h"
#include "effects/instanced_line_effects.h"
#include "effects/phong_effect.h"
#include "effects/shadow_effect.h"
#include "effects/simple_effect.h"
#include "effects/text_dt_effect.h"
#include "effects/textured_edge_effect.h"
#include "effects/vxsolid_effect.h"
#include "effects/wiggle_effect.h"
#include "host/text_effect.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Objects::MakeRef;

/// Every key made of one of `bases` and one alternative of each choice.
std::vector<uint64_t> Combinations(std::vector<uint64_t> keys, std::initializer_list<std::vector<uint64_t>> choices) {
    for (const std::vector<uint64_t>& choice : choices) {
        std::vector<uint64_t> combined;
        for (const uint64_t key : keys)
            for (const uint64_t alternative : choice)
                combined.push_back(key | alternative);
        keys = std::move(combined);
    }
    return keys;
}

/// The keys of `shaded` as the per-pixel lists meet them, which they do on Direct3D 11 alone, inside long-term data:
/// in the lists, translucent, or (for `opaqueToo`) opaque as well, as the batch marks the instance; and with the mask
/// of a clip region in force, which cuts what the region clips, or without. `oit`, `transparent` and `useClipRegion`
/// are the effect's bits for these.
std::vector<uint64_t> InLists(const std::vector<uint64_t>& shaded, bool opaqueToo, uint64_t oit, uint64_t transparent,
                              uint64_t useClipRegion) {
    std::vector<uint64_t> translucency = {oit | transparent};
    if (opaqueToo)
        translucency.push_back(oit);
    return Combinations(shaded, {translucency, {0, useClipRegion}});
}

/// The solid effect's keys. Its three materials all take the colours from the vertices with their alpha; kind 23 adds
/// the texture while one is current; kind 24 the logical transform. The draw context adds flat shading and cutting
/// planes. In the lists any batch may be translucent or not. A clip region's own pass draws its triangles into the
/// mask through kind 22, with the planes cleared, translucent or not by their colour and the blend flag.
std::vector<uint64_t> SolidKeys(bool lists) {
    namespace Key = SolidKey;
    constexpr uint64_t kColors = Key::kVertexColors | Key::kVertexColorsAlpha;
    std::vector<uint64_t> keys = Combinations({kColors, kColors | Key::kTexture, kColors | Key::kLogicalXForm},
                                              {{0, Key::kNoColorInterpolation}, {0, Key::kClipping}});
    if (!lists)
        return keys;
    const std::vector<uint64_t> inLists =
        InLists(keys, /*opaqueToo=*/true, Key::kLinkedListOit, Key::kLinkedListTransparent, Key::kUseClipRegion);
    const std::vector<uint64_t> regionPass =
        Combinations({kColors | Key::kLinkedListOit | Key::kDrawClipRegion},
                     {{0, Key::kLinkedListTransparent}, {0, Key::kNoColorInterpolation}});
    keys.insert(keys.end(), inLists.begin(), inLists.end());
    keys.insert(keys.end(), regionPass.begin(), regionPass.end());
    return keys;
}

/// The instanced line effects' keys: smooth or not, flat shading and cutting planes from the context, and for the wide
/// lines the translucent-polyline mark. No material gives them a texture or the draw-order depth, and the driver's
/// light passes keep the graphic scheme's blended technique. In the lists a smooth line always counts as translucent,
/// and a sharp one may or may not; a clip region's mask may cut either, while its own pass draws no lines.
std::vector<uint64_t> LineKeys(bool wide, bool lists) {
    namespace Key = InstancedLineKey;
    const std::vector<uint64_t> shaded = Combinations(
        {0, Key::kLineAA}, {{0, Key::kNoColorInterpolation},
                            {0, Key::kClipping},
                            wide ? std::vector<uint64_t>{0, Key::kTransparentPolyline} : std::vector<uint64_t>{0}});
    std::vector<uint64_t> keys = shaded;
    if (lists) {
        for (const uint64_t key : shaded) {
            const std::vector<uint64_t> inLists =
                InLists({key}, /*opaqueToo=*/!(key & Key::kLineAA), Key::kLinkedListOit, Key::kLinkedListTransparent,
                        Key::kUseClipRegion);
            keys.insert(keys.end(), inLists.begin(), inLists.end());
        }
    }
    // The thin lines' key before their first draw, which has no context: flat and smooth, so already listed.
    const uint64_t first = lists ? Key::kFixedTransparent : Key::kFixedPlain;
    if (!wide && std::ranges::find(keys, first) == keys.end())
        keys.push_back(first);
    return keys;
}

/// The textured smooth lines' keys. Their batch always draws from the endpoint texture, so the lines are smooth and,
/// in the lists, translucent; no material gives them a texture of their own or the draw-order depth. The context adds
/// flat shading and cutting planes, and a clip region's mask may cut them.
std::vector<uint64_t> TexturedLineKeys(bool lists) {
    namespace Key = InstancedLineKey;
    std::vector<uint64_t> keys = Combinations({Key::kLineAA}, {{0, Key::kNoColorInterpolation}, {0, Key::kClipping}});
    if (!lists)
        return keys;
    const std::vector<uint64_t> inLists =
        InLists(keys, /*opaqueToo=*/false, Key::kLinkedListOit, Key::kLinkedListTransparent, Key::kUseClipRegion);
    keys.insert(keys.end(), inLists.begin(), inLists.end());
    return keys;
}

/// The lit surfaces' keys: every bit of both is set by some material (colours per vertex or not, a texture or not, the
/// depth write of incremental drawing).
std::vector<uint64_t> PhongKeys() {
    return Combinations({0},
                        {{0, PhongKey::kPerVertexColor}, {0, PhongKey::kDiffuseTexture}, {0, PhongKey::kDepthWrite}});
}
std::vector<uint64_t> SimpleKeys() {
    return Combinations({0}, {{0, SimpleKey::kPerVertexColor}, {0, SimpleKey::kDepthWrite}});
}

/// The preview lines' keys, which exist on Direct3D 11 alone: plain, and in the lists with a clip region's mask or
/// without; a region's own pass draws no lines.
std::vector<uint64_t> PreviewLineKeys(bool lists) {
    namespace Key = PreviewLineKey;
    if (!lists)
        return {0};
    return {0, Key::kLinkedListOit, Key::kLinkedListOit | Key::kUseClipRegion};
}

/// The shadow effect's light-configuration keys for sets of up to `lights` shadow-casting lights: each light distant,
/// point or spot, in the set's order (the key keeps it, and each order is a program of its own), and the whole set
/// with the surface's normals or without, as the host's shadow flag asks. A light of another kind takes no place, so it
/// adds no key; a set in which no light casts a shadow leaves an instance's key at 0, a variant that lights nothing.
std::vector<uint64_t> ShadowKeys(uint32_t lights) {
    constexpr uint32_t kGroupBits = 2;
    std::vector<uint64_t> kinds;
    for (const ZT_Light_Class kind : {ZT_Light_Class::Distant, ZT_Light_Class::Point, ZT_Light_Class::Spot})
        kinds.push_back(ShadowKeyGroup(static_cast<int32_t>(kind)));
    std::vector<uint64_t> sets;
    std::vector<uint64_t> longest = {0};
    for (uint32_t light = 0; light < lights; ++light) {
        std::vector<uint64_t> placed;
        for (const uint64_t kind : kinds)
            placed.push_back(kind << (kGroupBits * light));
        longest = Combinations(longest, {placed});
        sets.insert(sets.end(), longest.begin(), longest.end());
    }
    std::vector<uint64_t> keys = Combinations(sets, {{0, ShadowKey::kNormals}});
    keys.push_back(0);
    return keys;
}

/// The most shadow-casting lights of a set whose programs the store keeps. The effect takes six, and every order of
/// kinds is a program of its own, so six would be 2,184 variants an API (about 116 MB); a set of four to six is left
/// to the run-time compiler.
constexpr uint32_t kStoredShadowLights = 3;

/// One keyed effect of the module: its source resource, whether the per-pixel transparency pieces come before it,
/// the keys that a driver reaches on an API, and whether the effect has a source for Direct3D 12.
struct KeyedEffect {
    std::wstring_view source;
    bool transparency = false;
    std::vector<uint64_t> (*keys)(bool lists);
    bool onDirect3D12 = true;
};

const KeyedEffect kKeyedEffects[] = {
    {L"vxsolid", true, SolidKeys},
    {L"lineinstanceaa", true, [](bool lists) { return LineKeys(false, lists); }},
    {L"lwline", true, [](bool lists) { return LineKeys(true, lists); }},
    {L"lineaa", true, TexturedLineKeys},
    {L"Phong", false, [](bool) { return PhongKeys(); }},
    {L"simple", false, [](bool) { return SimpleKeys(); }},
    {L"fwiggle", true, PreviewLineKeys, /*onDirect3D12=*/false},
    {L"texturededge", true, PreviewLineKeys, /*onDirect3D12=*/false},
};

Ref<Devices::ASpecializationEffect> MakeEffect(std::wstring_view source, Devices::AVirtualDevice& device,
                                               std::string text) {
    if (source == L"vxsolid")
        return MakeRef<VXSolidEffect>(device, std::move(text));
    if (source == L"lineinstanceaa")
        return MakeRef<LineInstanceAAEffect>(device, std::move(text));
    if (source == L"lwline")
        return MakeRef<LineWeightEffect>(device, std::move(text));
    if (source == L"lineaa")
        return MakeRef<LineAAEffect>(device, std::move(text));
    if (source == L"Phong")
        return MakeRef<PhongEffect>(device, std::move(text));
    if (source == L"simple")
        return MakeRef<SimpleEffect>(device, std::move(text));
    if (source == L"fwiggle")
        return MakeRef<LineFWiggleEffect>(device, std::move(text));
    if (source == L"texturededge")
        return MakeRef<TexturedEdgeEffect>(device, std::move(text));
    return nullptr;
}

TEST(StoredVariantKeys, AreTheProductsOfTheirChoices) {
    // 3 material forms (plain, textured, logical) x flat x planes; in the lists each translucent or not, with a clip
    // region's mask or without, and the region's pass: translucent or not, flat or not.
    EXPECT_EQ(SolidKeys(false).size(), 12u);
    EXPECT_EQ(SolidKeys(true).size(), 12u + 12u * 2u * 2u + 4u);
    // Thin: 2 x 2 x 2 shaded; in the lists each as translucent and the four sharp ones also as not, with the mask or
    // without.
    EXPECT_EQ(LineKeys(false, false).size(), 8u);
    EXPECT_EQ(LineKeys(false, true).size(), 8u + (8u + 4u) * 2u);
    // Wide: 2 x 2 x 2 x 2 shaded, the same rule in the lists.
    EXPECT_EQ(LineKeys(true, false).size(), 16u);
    EXPECT_EQ(LineKeys(true, true).size(), 16u + (16u + 8u) * 2u);
    // Textured: smooth, x flat x planes; in the lists translucent, with the mask or without.
    EXPECT_EQ(TexturedLineKeys(false).size(), 4u);
    EXPECT_EQ(TexturedLineKeys(true).size(), 4u + 4u * 2u);
    EXPECT_EQ(PreviewLineKeys(true).size(), 3u);
    EXPECT_THAT(LineKeys(false, false), testing::Contains(InstancedLineKey::kFixedPlain));
    EXPECT_THAT(LineKeys(false, true), testing::Contains(InstancedLineKey::kFixedTransparent));
    EXPECT_THAT(SolidKeys(true), testing::Contains(SolidKey::kVertexColors | SolidKey::kVertexColorsAlpha |
                                                   SolidKey::kNoColorInterpolation | SolidKey::kClipping |
                                                   SolidKey::kLinkedListOit | SolidKey::kLinkedListTransparent));
    // A clip region's mask on a textured translucent strip, and on smooth lines of either kind.
    EXPECT_THAT(SolidKeys(true), testing::Contains(SolidKey::kVertexColors | SolidKey::kVertexColorsAlpha |
                                                   SolidKey::kTexture | SolidKey::kLinkedListOit |
                                                   SolidKey::kLinkedListTransparent | SolidKey::kUseClipRegion));
    constexpr uint64_t kMaskedSmooth = InstancedLineKey::kLineAA | InstancedLineKey::kLinkedListOit |
                                       InstancedLineKey::kLinkedListTransparent | InstancedLineKey::kUseClipRegion;
    EXPECT_THAT(LineKeys(false, true), testing::Contains(kMaskedSmooth));
    EXPECT_THAT(LineKeys(true, true), testing::Contains(kMaskedSmooth));
    EXPECT_THAT(TexturedLineKeys(true), testing::Contains(kMaskedSmooth));
    // Shadow: 3 + 3^2 + 3^3 orders of kinds, with normals or without, and the set of no shadow-casting light; the
    // default key among them.
    EXPECT_EQ(ShadowKeys(kStoredShadowLights).size(), (3u + 9u + 27u) * 2u + 1u);
    EXPECT_THAT(ShadowKeys(1), testing::Contains(ShadowKey::kDefault));
    // A spot light then a point light, with normals: 3 in the lowest group, 2 in the next.
    EXPECT_THAT(ShadowKeys(2), testing::Contains(ShadowKey::kNormals | 3u | (2u << 2)));
    // No key is listed twice, so that the counts above are counts of variants.
    for (const auto& keys : {SolidKeys(true), LineKeys(false, true), LineKeys(true, true), TexturedLineKeys(true),
                             ShadowKeys(kStoredShadowLights)}) {
        std::vector<uint64_t> sorted = keys;
        std::ranges::sort(sorted);
        EXPECT_EQ(std::ranges::adjacent_find(sorted), sorted.end());
    }
}

class StoredVariants : public EnginePathTest {};
INSTANTIATE_TEST_SUITE_P(, StoredVariants, testing::Values(ApiSetup{kDx11, false}, ApiSetup{kDx12, false}),
                         testing::PrintToStringParamName());

TEST_P(StoredVariants, EveryReachableVariantCompilesFromTheStore) {
    // Direct3D 12 draws the engine path without the per-pixel lists.
    const bool lists = !GetParam().IsDirect3D12();
    for (const KeyedEffect& keyed : kKeyedEffects) {
        if (GetParam().IsDirect3D12() && !keyed.onDirect3D12)
            continue;
        std::string text;
        ASSERT_TRUE(LoadSpecializationSource(keyed.source, keyed.transparency, text));
        const Ref<Devices::ASpecializationEffect> effect =
            MakeEffect(keyed.source, *Driver().EngineDevice(), std::move(text));
        ASSERT_TRUE(effect);
        // Every variant is asked for before any failure counts, so that one run leaves all that the store lacks.
        for (const uint64_t key : keyed.keys(lists))
            EXPECT_TRUE(effect->RequiredVertexFormatForKey(key, 0, nullptr)) << std::hex << key;
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty()) << "run ./dev shaders";
}

// The shadow effect is not a keyed specialization effect: each light set is a legacy effect of its own, made from the
// macros of its key, as the shadow material makes it. A shader folder beginning with "-" (the normal display) gives
// each set other programs: the normal display on Direct3D 11, the same shadow under other names on Direct3D 12.
TEST_P(StoredVariants, EveryStoredShadowLightSetCompilesFromTheStore) {
    for (const wchar_t* folder : {L"", L"-"}) {
        VX_Driver::Global().shaderFolder = folder;
        ShadowEffect effect(*Driver().EngineDevice(), VX_Driver::Global().device.Capabilities().pixelShader3);
        for (const uint64_t key : ShadowKeys(kStoredShadowLights)) {
            const ShadowEffect::Variant& variant = effect.VariantOf(static_cast<uint32_t>(key));
            EXPECT_TRUE(variant.effect) << std::hex << key;
            EXPECT_EQ(variant.lightCount, ShadowLightCount(static_cast<uint32_t>(key))) << std::hex << key;
        }
        EXPECT_EQ(effect.VariantCount(), ShadowKeys(kStoredShadowLights).size());
    }
    VX_Driver::Global().shaderFolder.clear();
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty()) << "run ./dev shaders";
}

// The text effect has one variant on each API and comes from a shader folder, since the module does not carry it.
TEST_P(StoredVariants, TheTextEffectOfTheShaderFolderCompilesFromTheStore) {
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    VX_Driver::Global().shaderFolder = folder;
    const Ref<Devices::IRenderEffect> effect = MakeTextDTEffect(*Driver().EngineDevice());
    EXPECT_TRUE(effect->RequiredVertexFormat(nullptr, nullptr));
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty()) << "run ./dev shaders";
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
