/*
 * Checks what two setup functions write into the asset translator's options: one sets the texture
 * limits, the other the unit and the shading of a single request. Both fill an options object that
 * the caller passes in, and the tests reuse or dirty that object so that a field left unwritten
 * shows up as a stale value.
 */
#include <gtest/gtest.h>

#include "effects/asset_translation_options.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Sorvane::AssetTranslationOptions;

TEST(AssetTranslationOptions, TheTranslatorGetsSmallerTexturesWhileTexturesAreCompressed) {
    AssetTranslationOptions options;
    SetTranslatorOptions(options, false);
    EXPECT_TRUE(options.translateTextures);
    EXPECT_EQ(options.textureResolution, 1500.0f);
    EXPECT_EQ(options.maxTextureSize, 1024u);
    SetTranslatorOptions(options, true);
    EXPECT_EQ(options.maxTextureSize, 256u);
}

TEST(AssetTranslationOptions, TheUnitIsTheAssetsOwnOrElseTheDriversOne) {
    constexpr uint32_t kDriverCode = 8201;
    struct Case {
        TranslationRequest request;
        uint32_t unitCode;
        bool unitless;
    };
    // Index 20 gives the last code of the table, 8242; 21 and UINT32_MAX fall back to the driver's
    // 8201, so the bound must hold for the largest index too. Index 0 is the one row that is
    // unitless.
    const Case cases[] = {
        {{.assetUnit = false, .unitIndex = 3}, kDriverCode, false},
        {{.assetUnit = true, .unitIndex = 0}, 4097, true},
        {{.assetUnit = true, .unitIndex = 6}, 8193, false},
        {{.assetUnit = true, .unitIndex = 20}, 8242, false},
        // Past the table's last entry: as without an index of the asset's.
        {{.assetUnit = true, .unitIndex = 21}, kDriverCode, false},
        {{.assetUnit = true, .unitIndex = UINT32_MAX}, kDriverCode, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.request.unitIndex);
        AssetTranslationOptions options;
        options.unitless = !test.unitless;  // Whatever an earlier translation left.
        SetTranslationOptions(options, test.request, kDriverCode);
        EXPECT_EQ(options.unitCode, test.unitCode);
        EXPECT_EQ(options.unitless, test.unitless);
    }
}

TEST(AssetTranslationOptions, TheShadingFollowsTheSlotGroupAndTheColours) {
    // One object serves both calls, so the second must turn on what the first turned off.
    AssetTranslationOptions options;
    SetTranslationOptions(options, {.advancedGroup = true, .vertexColors = false}, 8193);
    EXPECT_FALSE(options.basicShading);
    EXPECT_FALSE(options.vertexColors);
    SetTranslationOptions(options, {.advancedGroup = false, .vertexColors = true}, 8193);
    EXPECT_TRUE(options.basicShading);
    EXPECT_TRUE(options.vertexColors);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
