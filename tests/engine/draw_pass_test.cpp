/*
 * Checks a graphics draw pass, and the stage that runs it, against a fake device that records its
 * calls as strings. The fixture fills a resource table, binds primitive info and an effect to one
 * pass by name, and puts that pass in the stage's first list. A test adds its own bindings and
 * then calls Draw, which resets the passes against the table before running the pass. What is
 * compared is the recorded calls, the returned result or the values left in the effect's
 * parameters.
 */
#include <gmock/gmock.h>

#include "engine/draw_stage.h"
#include "fake_device.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;

struct DrawPasses : testing::Test {
    DrawPasses() {
        table.Register<BGPrimInfoDesc>("Prim"_name, {});
        table.Register("Varying"_name, MakeRef<BGVaringStatesDesc>());
        table.Register<BGVertexBufferDesc>("Vertices"_name, {});
        table.Register<BGTargetDesc>("Screen"_name, {});
        table.RegisterExternal<BGTargetDesc>("Absent"_name);
        table.Register<BGRWBufferDesc>("Lists"_name, {});
        table.Register<BGTextureDesc>("Image"_name, {});
        table.Register<BGConstBufferDesc>("Constants"_name,
                                          {{{"gScale"_name, GIType::kFloat}, {"gCount"_name, GIType::kFloat}}});
        table.RegisterExternal<BGLinkedEffectDesc>("Effect"_name);
        table.UpdateAll();
        // An external entry comes without a description to build from, so the fixture supplies the
        // resource. It wraps the same effect object that Declare adds parameters to.
        table.Find("Effect"_name)->SetResource(MakeRef<BGEffect>(device, nullptr, effect));
        table.Get<BGPrimInfo>("Prim"_name)->vertexCount = 3;

        pass->Bind(BGSlot::PrimInfo(), "Prim"_name);
        pass->Bind(BGSlot::Effect(), "Effect"_name);
        stage.AddPass(pass, true);
    }

    BGDrawResult Draw() {
        // Cleared before the reset, so that the list holds what this reset and run record and
        // nothing from an earlier draw.
        device->calls.clear();
        stage.ResetPasses(table);
        return pass->Run(nullptr);
    }

    GIParameter* Declare(GIName name, GITypeCode type) {
        effect->Parameters().Add(new GIParameter(name, type));
        return effect->Parameters().Find(name);
    }

    // Members are initialised in the order written here: the device has to precede the table and
    // the pass, whose initialisers take it.
    GIAutoPtrT<FakeDevice> device = MakeRef<FakeDevice>();
    GIAutoPtrT<GIEffect> effect = MakeRef<FakeDevice::Effect>("Effect"_name);
    BGResourceTable table{{device}};
    GIAutoPtrT<BGGraphicsDrawPass> pass = MakeRef<BGGraphicsDrawPass>("Pass"_name, device);
    BGDrawStage stage{"Stage"_name};
};

TEST_F(DrawPasses, BindInOrderAndPutBackWhatTheyChanged) {
    BGVaringStates& varying = *table.Get<BGVaringStates>("Varying"_name);
    varying.viewport = {10, 0, 20, 20};
    varying.scissorRect = {12, 0, 20, 20};
    varying.stencilReference = 7;
    pass->Bind(BGSlot::VaringStates(), "Varying"_name);
    pass->Bind("VertexBuffer0"_name, "Vertices"_name);
    pass->Bind("VertexBuffer2"_name, "Vertices"_name);
    pass->Bind("Target0"_name, "Screen"_name);
    // Absent has a table entry but no resource, so it still takes its place as a gap and makes the
    // target list four long, [x---]. Unregistered has no entry and does not stretch the list to
    // six.
    pass->Bind("Target3"_name, "Absent"_name);
    pass->Bind("Target5"_name, "Unregistered"_name);
    pass->Bind("RWBuffer1"_name, "Lists"_name);

    EXPECT_EQ(Draw(), BGDrawResult::Drawn);
    // Vertex buffers 0 and 2 give [x-x], the dash being the unbound slot between them. After the
    // draw, scissor and viewport return to values other than the 12 and 10 set here, and the three
    // pops undo the pushes in reverse order.
    EXPECT_THAT(device->calls,
                ElementsAre("format", "indices", "vertices [x-x]", "targets [x---] [-x]", "push blend", "push raster",
                            "push depth", "viewport 10", "scissor 12", "blend 0 ffffffff", "depth 7", "raster",
                            "pipeline", "draw 3", "scissor 5", "viewport 1", "pop depth", "pop raster", "pop blend"));

    // With this value the scissor starts at 10, the viewport's left edge, instead of the 12 of
    // scissorRect. The variable is not part of the fixture, so it goes back to 0 before anything
    // else draws.
    UniquePassFlags = 2;
    Draw();
    UniquePassFlags = 0;
    EXPECT_THAT(device->calls, Contains("scissor 10"));

    pass->Bind(BGSlot::VaringStates(), nullptr);
    Draw();
    EXPECT_THAT(device->calls, IsSupersetOf({"viewport null", "scissor null", "blend 1 ffffffff", "depth 0"}));
}

TEST_F(DrawPasses, LeaveTheDeviceAloneWhenThereIsNothingToDo) {
    const auto expect = [&](BGDrawResult result) {
        EXPECT_EQ(Draw(), result);
        EXPECT_THAT(device->calls, IsEmpty());
    };
    // An ordinary draw first, so that the null current effect below shows one being dropped.
    Draw();
    table.Find("Effect"_name)->SetResource(nullptr);
    expect(BGDrawResult::NoEffect);
    EXPECT_EQ(pass->CurrentEffect(), nullptr);

    // The effect is still null, so this result shows that the counts are looked at before the
    // effect. Six indices are nothing to draw while no index buffer is bound. Disabled, in turn,
    // comes ahead of both.
    table.Get<BGPrimInfo>("Prim"_name)->vertexCount = 0;
    table.Get<BGPrimInfo>("Prim"_name)->indexCount = 6;
    expect(BGDrawResult::NothingToDraw);
    pass->SetEnabled(false);
    expect(BGDrawResult::Disabled);
}

TEST_F(DrawPasses, FeedTheEffectByNameAndType) {
    const GIParameter* scale = Declare("gScale"_name, GIType::kFloat);
    GIParameter* count = Declare("gCount"_name, GIType::kInt);
    const GIParameter* image = Declare("gImage"_name, GIType::kTexture);
    const GIParameter* read = Declare("gRead"_name, GIType::kStructuredBuffer);
    Declare("gWritten"_name, GIType::kRWBuffer);
    table.Get<BGConstantBuffer>("Constants"_name)->Set("gScale"_name, 2.0f);
    table.Get<BGConstantBuffer>("Constants"_name)->Set("gCount"_name, 3.0f);
    pass->BindConstants("Constants"_name);
    pass->BindParameter(BGResourceSlotKind::Texture, "gImage"_name, "Image"_name);
    pass->BindParameter(BGResourceSlotKind::ReadBuffer, "gRead"_name, "Lists"_name);
    pass->BindParameter(BGResourceSlotKind::WriteBuffer, "gWritten"_name, "Lists"_name);
    // The name already has a texture slot, so a second slot under it is refused.
    EXPECT_FALSE(pass->AddResourceSlot("gImage"_name, BGResourceSlotKind::Sampler, nullptr));
    Draw();

    const float two = 2.0f;
    EXPECT_TRUE(std::ranges::equal(scale->Value(), AsBytes(&two, sizeof two)));
    // Setting 0 reports no change, so the parameter still holds zero and the 3.0 never arrived.
    EXPECT_FALSE(count->Set(0)) << "a float constant does not reach an int parameter";
    EXPECT_EQ(image->Object<GITexture>(), table.Get<BGTexture>("Image"_name)->Backend());
    EXPECT_EQ(read->Type().bits, 0x30000000u);
    EXPECT_THAT(std::vector(effect->ReadViewNames().begin(), effect->ReadViewNames().end()), ElementsAre("gRead"_name));
    EXPECT_TRUE(effect->WriteViewNames().Contains("gWritten"_name));
}

TEST_F(DrawPasses, RunByListAndOnlyWhileTheStageIsEnabled) {
    const auto second = MakeRef<BGGraphicsDrawPass>("Second"_name, device);
    table.Register<BGPrimInfoDesc>("Quad"_name, {});
    table.UpdateAll();
    table.Get<BGPrimInfo>("Quad"_name)->vertexCount = 4;
    stage.AddPass(second, false);
    stage.ResetPasses(table);
    // These entries go straight into the static slots, after the reset, and need no further one
    // before the stage draws.
    second->StaticSlots().BindEntry(BGSlot::PrimInfo(), "Quad"_name, table);
    second->StaticSlots().BindEntry(BGSlot::Effect(), "Effect"_name, table);
    EXPECT_EQ(stage.FindPass("Second"_name), second);

    stage.DrawSecondList(nullptr);
    stage.DrawFirstList(nullptr);
    stage.DrawAll(nullptr);
    stage.SetEnabled(false);
    stage.DrawAll(nullptr);
    std::erase_if(device->calls, [](const std::string& call) { return !call.starts_with("draw"); });
    EXPECT_THAT(device->calls, ElementsAre("draw 4", "draw 3", "draw 3", "draw 4"));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
