// The vertex layout code and the material slot of a cached draw, from the options that the draw sets.
#include <gmock/gmock.h>

#include "device3d/cached_geometry.h"
#include "effects/material.h"

namespace Brivant::Graphics::Testing {
namespace {

// Each row sets a few options, asks for the layout code, and then picks the material slot partly
// from that code, the order the two calls need. Neither call is given a driver or a picture.
TEST(CachedGeometry, TakesItsLayoutCodeAndMaterialSlotFromTheDrawsOptions) {
    // Two rows keep this object's address in their options, so it must outlive the table.
    const ZT_Rendition rendition;
    struct Case {
        const char* name;
        VertexOptions options;
        // With texture coordinates on, 3 gives 0x2142 and 2 gives 0x1142, while 0 leaves 0x42, as
        // if they were off.
        int32_t coordinateCount;
        // Compared whole, so a stray bit fails too: adding vertex colours to per-pixel lighting
        // turns 0x442 into 0x412.
        uint16_t code;
        // The rendition's material gets kAsset only together with per-pixel lighting; without it
        // the row expects 0.
        uint32_t slot;
    };
    const Case cases[] = {
        {"face normals, both sides, Gooch",
         {.faceNormals = true, .bothSides = true, .gooch = true},
         0,
         0x4242,
         MaterialKind::kGooch},
        {"vertex normals, face colours, zebra",
         {.vertexNormals = true, .faceColors = true, .zebra = true},
         0,
         0x122,
         MaterialKind::kZebra},
        {"vertex normals with a shadow-map set",
         {.vertexNormals = true, .withShadowMap = true},
         0,
         0x102,
         MaterialKind::kShadowMapped},
        {"lit at every pixel", {.perPixelLighting = true}, 0, 0x442, MaterialKind::kPhong},
        {"lit at every pixel, vertex colours",
         {.vertexColors = true, .perPixelLighting = true},
         0,
         0x412,
         MaterialKind::kPhongColor},
        {"the rendition's material, lit at every pixel",
         {.perPixelLighting = true, .renditionMaterial = true, .rendition = &rendition},
         0,
         0x442,
         MaterialKind::kAsset},
        {"the rendition's material", {.renditionMaterial = true, .rendition = &rendition}, 0, 0x42, 0},
        // Three coordinates take the points themselves, and an untextured slot.
        {"vertex normals, three texture coordinates",
         {.vertexNormals = true, .textureCoordinates = true},
         3,
         0x2142,
         MaterialKind::kBasic},
        {"vertex normals, two texture coordinates",
         {.vertexNormals = true, .textureCoordinates = true},
         2,
         0x1142,
         MaterialKind::kBasicTexture},
        {"texture coordinates without a texture record", {.textureCoordinates = true}, 0, 0x42, 0},
        {"into the shadow map, no normals", {.intoShadowMap = true}, 0, 0x402, MaterialKind::kShadowMapDepth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t code = ComputeVertexLayoutCode(c.options, c.coordinateCount);
        EXPECT_EQ(code, c.code);
        // Colours of either kind count here: with per-pixel lighting, vertex colours move the slot
        // from kPhong to kPhongColor.
        const bool colored = c.options.vertexColors || c.options.faceColors;
        // Texturing is read from the computed code, not from the option, which may be set with no
        // coordinates.
        EXPECT_EQ(SelectMaterialSlot(c.options, (code & LayoutCode::kTextured2) != 0, colored), c.slot);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
