// The key list of the engine's program store: the variants of the module's effects that the drivers reach beyond what
// the other tests draw, such as the per-pixel transparency variants of the default level. Each is made here, so that
// the fixture's check for store misses fails on a variant that the store lacks or holds for an older source, and
// `./dev shaders` runs this test to have the engine ask for them before it compiles what was asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>
#include <string_view>

#include "batches/engine_path_fixture.h"
#include "effects/effect_source.h"
#include "effects/instanced_line_effects.h"
#include "effects/vxsolid_effect.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Objects::MakeRef;

/// One variant: the effect's source resource, whether the per-pixel transparency pieces come before it, the device
/// kind it is for, and its key.
struct StoredVariant {
    std::wstring_view source;
    bool transparency = false;
    DeviceKind kind = DeviceKind::Direct3D11;
    uint64_t key = 0;
};

constexpr uint64_t kSolidInLists = SolidKey::kVertexColors | SolidKey::kVertexColorsAlpha | SolidKey::kLinkedListOit;
constexpr uint64_t kSolidTranslucent = kSolidInLists | SolidKey::kLinkedListTransparent;

constexpr StoredVariant kStoredVariants[] = {
    // Long-term transparency at Advanced on Direct3D 11: coloured lines and strips in the fragment lists, translucent
    // ones, those that use or draw the clip region, and those cut by planes.
    {L"vxsolid", true, DeviceKind::Direct3D11, kSolidInLists},
    {L"vxsolid", true, DeviceKind::Direct3D11, kSolidTranslucent},
    {L"vxsolid", true, DeviceKind::Direct3D11, kSolidTranslucent | SolidKey::kUseClipRegion},
    {L"vxsolid", true, DeviceKind::Direct3D11, kSolidTranslucent | SolidKey::kDrawClipRegion},
    {L"vxsolid", true, DeviceKind::Direct3D11, kSolidInLists | SolidKey::kClipping},
};

Ref<Devices::ASpecializationEffect> MakeEffect(std::wstring_view source, Devices::AVirtualDevice& device,
                                               std::string text) {
    if (source == L"vxsolid")
        return MakeRef<VXSolidEffect>(device, std::move(text));
    if (source == L"lineinstanceaa")
        return MakeRef<LineInstanceAAEffect>(device, std::move(text));
    if (source == L"lwline")
        return MakeRef<LineWeightEffect>(device, std::move(text));
    return nullptr;
}

class StoredVariants : public EnginePathTest {};
// The list has Direct3D 11 variants only, so far.
INSTANTIATE_ON_SETUP(StoredVariants, kDx11, false);

TEST_P(StoredVariants, EveryListedVariantCompilesFromTheStore) {
    int checked = 0;
    for (const StoredVariant& variant : kStoredVariants) {
        if (variant.kind != (GetParam().IsDirect3D12() ? DeviceKind::Direct3D12 : DeviceKind::Direct3D11))
            continue;
        std::string text;
        ASSERT_TRUE(LoadSpecializationSource(variant.source, variant.transparency, text));
        const Ref<Devices::ASpecializationEffect> effect =
            MakeEffect(variant.source, *Driver().EngineDevice(), std::move(text));
        ASSERT_TRUE(effect);
        // Every variant is asked for before any failure counts, so that one run leaves all that the store lacks.
        EXPECT_TRUE(effect->RequiredVertexFormatForKey(variant.key, 0, nullptr)) << std::hex << variant.key;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no variant is listed for this device";
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
