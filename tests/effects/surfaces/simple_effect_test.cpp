// The simple effect's materials: one colour at an opacity, or colours per vertex, and the depth-writing variants of a
// driver that draws incrementally.
#include <gmock/gmock.h>

#include <memory>

#include "effects/simple_effect.h"
#include "effects/surfaces/surface_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

// Tests read back both the pixels and the variant chosen to draw them. A material leads through
// its instance to the shared effect, which turns that instance's state into a key: one bit for
// colours per vertex, one for writing depth. The casts are to references, so a material of another
// kind throws instead of giving a meaningless key.
class SimpleMaterials : public SurfaceTest {
protected:
    static SimpleEffect& EffectOf(const VX_Material& material) {
        return dynamic_cast<SimpleEffect&>(material.Instance()->Effect());
    }
    static uint64_t KeyOf(const VX_Material& material) {
        // The key is computed from the instance's present state, so work still queued for the draw
        // thread has to be finished first.
        GetDrawThreadQueue().FlushDrawThread();
        return EffectOf(material).ComputeSpecializationKey(dynamic_cast<SimpleEffectInstance&>(*material.Instance()));
    }
};
INSTANTIATE_ON_EVERY_SETUP(SimpleMaterials);

TEST_P(SimpleMaterials, OneColourBlendsAtItsOpacityAndVertexColoursArePutRight) {
    VX_Driver::SurfaceValues& surface = Driver().Surface();
    surface.diffuse = {1.0f, 0.5f, 0.0f};
    surface.opacity = 0.25f;
    // A colour and an opacity given to the instance of colours per vertex never reach its variant.
    VX_Material& perVertex = *Driver().Material(MaterialKind::kSimplePVC);
    GetDrawThreadQueue().FlushDrawThread();
    perVertex.Instance()->Values().AsFloat3(SimpleParameter::kDiffuseColor, 0.1f, 0.2f, 0.3f);
    perVertex.Instance()->Values().AsFloat(SimpleParameter::kOpacity, 0.4f);
    Begin();
    DrawRectangle(MaterialKind::kSimple, 10, 49, 10, 39);
    // Bytes blue 0, green 0, red 255, alpha 255.
    DrawRectangle(MaterialKind::kSimplePVC, 60, 99, 10, 39, ZT_RGB32::from_argb(0xFFFF0000));
    const Picture picture = EndAndRead();
    KeepPicture(picture, "simple");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // (1, 0.5, 0) at 0.25 over white: 255, 127.5 x 0.25 + 191.25, 191.25.
    EXPECT_TRUE(Near(At(picture, 30, 25), 255, 223.1, 191.25));
    // Alpha 255 lets none of the white through, so the match is exact; the surface's opacity of
    // 0.25 would have given a paler red.
    EXPECT_EQ(At(picture, 80, 25), 0xFFFF0000u);
    // Column 55 lies between the rectangles, which end at 49 and start at 60.
    EXPECT_EQ(At(picture, 55, 25), kWhite);

    const VX_Material& simple = *Driver().Material(MaterialKind::kSimple);
    EXPECT_EQ(simple.VertexFlags(), VertexFlag::kPosition);
    EXPECT_EQ(perVertex.VertexFlags(), VertexFlag::kPosition | VertexFlag::kColor);
    EXPECT_NE(&EffectOf(simple), &EffectOf(perVertex));
    EXPECT_TRUE(simple.Instance()->IsTransparent());
    // This holds although the rectangle drawn had alpha 255 at its vertices.
    EXPECT_TRUE(perVertex.Instance()->IsTransparent());
    EXPECT_EQ(KeyOf(simple), 0u);
    EXPECT_EQ(KeyOf(perVertex), SimpleKey::kPerVertexColor);
    const Devices::SpecializedEffect* variant = EffectOf(perVertex).CurrentVariant();
    ASSERT_TRUE(variant && variant->Instance());
    // The map gives the places of the colour and the opacity in the variant's own instance. Had
    // the values set above been carried over, blue would read 0.3 and the opacity 0.4.
    const std::vector<int32_t>& map = variant->IndexMap();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_NE(variant->Instance()->Values().GetFloat4(map[0])[2], 0.3f);
    EXPECT_NE(variant->Instance()->Values().GetFloat(map[1]), 0.4f);

    // At opacity 1 the colour is opaque.
    surface.opacity = 1;
    // The material was prepared at opacity 0.25; without this the next draw could keep that state.
    Driver().Material(MaterialKind::kSimple)->ClearPrepared();
    Begin();
    DrawRectangle(MaterialKind::kSimple, 10, 49, 10, 39);
    const Picture opaque = EndAndRead();
    EXPECT_FALSE(simple.Instance()->IsTransparent());
    EXPECT_TRUE(Near(At(opaque, 30, 25), 255, 127.5, 0));
}

TEST_P(SimpleMaterials, DrawingIncrementallyTakesTheVariantsThatWriteDepthAndEveryVariantCompiles) {
    ChosenDriver chosen(Driver());
    BufferSet* cache = nullptr;
    VX_Buffers* set = AcquireSlotBatch(Driver(), cache, BatchType::Triangles, MaterialKind::kSimple, false, false);
    ASSERT_NE(set, nullptr);
    VX_SimpleMaterial simple(chosen, Intern(L"SimpleEffect"));
    VX_SimplePVCMaterial perVertex(chosen, Intern(L"SimplePVCEffect"));
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (VX_SimpleMaterial* material :
         {static_cast<VX_SimpleMaterial*>(&simple), static_cast<VX_SimpleMaterial*>(&perVertex)}) {
        material->Prepare();
        material->Flush(*set);
    }
    EXPECT_EQ(KeyOf(simple), 0u);
    EXPECT_EQ(KeyOf(perVertex), 1u);
    chosen.incremental = true;
    // Only the flush is repeated, not the preparation, so the switch to incremental drawing must
    // be picked up at flush time.
    for (VX_SimpleMaterial* material :
         {static_cast<VX_SimpleMaterial*>(&simple), static_cast<VX_SimpleMaterial*>(&perVertex)})
        material->Flush(*set);
    EXPECT_EQ(KeyOf(simple), 2u);
    // Both bits together: 1 for colours per vertex and 2 for depth.
    EXPECT_EQ(KeyOf(perVertex), 3u);

    // The depth goes into the second target: z 0.3 in the pixel projection.
    depth = 0.3f;
    // This is the fixture's own driver; the flag set on the chosen one above is separate.
    Driver().SetDrawsIncrementally(true);
    const auto [inside, outside] = SecondTargetAfter(MaterialKind::kSimple);
    EXPECT_NEAR(inside, 0.3f, 1e-6f);
    EXPECT_EQ(outside, 0.5f);
    EXPECT_EQ(KeyOf(*Driver().Material(MaterialKind::kSimple)), SimpleKey::kDepthWrite);

    // A variant's inputs are its vertex format: positions, and colours with colours per vertex.
    GetDrawThreadQueue().FlushDrawThread();
    // The four keys are all the combinations of the two bits, asked of one effect, including those
    // its own material does not choose.
    for (const uint64_t key : {0u, 1u, 2u, 3u}) {
        const Ref<Devices::VertexFormat> format = EffectOf(simple).RequiredVertexFormatForKey(key, 0, nullptr);
        if (!format) {
            ADD_FAILURE() << "variant " << key << " did not compile";
            // Going on keeps the null format from being read and still tries the remaining keys.
            continue;
        }
        // Writing depth adds no input: key 2 needs positions alone, key 3 positions and colours.
        EXPECT_EQ(format->FormatBits(false),
                  key & SimpleKey::kPerVertexColor ? VertexFlag::kPosition | VertexFlag::kColor : VertexFlag::kPosition)
            << key;
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
