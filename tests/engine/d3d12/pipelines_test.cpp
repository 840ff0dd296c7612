/*
 * Checks which pipeline a draw gets: a named one registered in the scene's table, or an implicit
 * one that the device compiles when the bound state has no named pipeline to serve it. The tests
 * follow the number of implicit pipelines from draw to draw, and read pictures back to show that
 * the draws took place. State is bound to the scene's pass first, since both registering and
 * drawing go by what is bound at that moment.
 */
#include "d3d12_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class Pipelines : public D3D12Test {
protected:
    /// Registers a pipeline for what the scene's pass has bound at this moment.
    static BGResourceTable::ResourceEntry& RegisterPipeline(Scene& scene, GIName entryName, GIName pipelineName) {
        using enum BGSubresourceType;
        const std::pair<BGSubresourceType, GIName> parts[] = {
            {VertexFormat, BGSlot::VertexFormat()},
            {PrimInfo, BGSlot::PrimInfo()},
            {Effect, BGSlot::Effect()},
            {BlendState, BGSlot::BlendState()},
            {RasterState, BGSlot::RasterState()},
            {DepthState, BGSlot::DepthState()},
        };
        const auto desc = MakeRef<BGPipelineStateDesc>();
        // A part is recorded by the name bound to its slot, so each of these slots must be bound
        // in the pass beforehand.
        for (const auto& [type, slot] : parts)
            desc->AddSubresource(type, scene.pass.StaticSlots().Find(slot)->boundName);
        desc->name = pipelineName;
        // These formats are fixed, not read from the pass, so they have to match the scene's own
        // targets for the pipeline to serve its draws.
        desc->targetFormats = {BGPixelFormat::R8G8B8A8Unorm};
        desc->depthFormat = BGPixelFormat::D24UnormS8Uint;
        scene.table.Register(entryName, desc);
        scene.pass.Bind(BGSlot::PipelineState(), entryName);
        return *scene.table.Find(entryName);
    }

    size_t ImplicitCount() const { return Impl().Pipelines().ImplicitCount(); }
};

TEST_F(Pipelines, ANamedPipelineServesOnlyTheStateItWasCompiledFor) {
    Scene scene(m_device);
    RegisterPipeline(scene, "Boxes"_name, "Boxes"_name);
    scene.DrawBox({0, 0, 4, 8}, kRed);
    EXPECT_EQ(ImplicitCount(), 0u);

    // This blend state is not the one that "Boxes" was registered with, so the first green box
    // adds an implicit pipeline and the second reuses it. Green is added to the blue background
    // and clamps at full, so drawing it twice changes nothing in the expected colour.
    scene.Use<BGBlendStateDesc>(BGSlot::BlendState(), BGBlendStateFields::Uniform({.destination = BGBlendFactor::One}));
    scene.DrawBox({4, 0, 8, 8}, kGreen);
    scene.DrawBox({4, 0, 8, 8}, kGreen);
    EXPECT_EQ(ImplicitCount(), 1u);
    EXPECT_EQ(CountDifferences(scene.Read(), BluePictureWith({{{0, 0, 4, 8}, kRed}, {{4, 0, 8, 8}, kGreen | kBlue}})),
              0);

    scene.table.Shutdown();
    EXPECT_EQ(ImplicitCount(), 0u);
}

TEST_F(Pipelines, EveryStateThatChangesThePictureHasAPipelineOfItsOwn) {
    Scene scene(m_device);
    size_t expected = 0;
    const auto expectNewPipeline = [&](const char* change) {
        scene.DrawBox(Scene::kWhole, kRed);
        // The expected count goes up by one per call, so a change that compiles nothing fails, and
        // so does one that compiles twice.
        EXPECT_EQ(ImplicitCount(), ++expected) << change;
    };
    expectNewPipeline("the first draw");
    scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), {.depthFunction = BGComparison::Always});
    expectNewPipeline("depth function");
    // The depth function is repeated so that the stencil operation is the one difference from the
    // step before.
    scene.Use<BGDepthStateDesc>(BGSlot::DepthState(),
                                {.depthFunction = BGComparison::Always, .backFace = {.pass = BGStencilOp::Invert}});
    expectNewPipeline("stencil operation");
    scene.Use<BGRasterStateDesc>(BGSlot::RasterState(), {.depthBias = 1});
    expectNewPipeline("depth bias");
    scene.Use(BGSlot::Target(0), MakeTarget({.width = 8, .height = 8, .format = BGPixelFormat::B8G8R8A8Unorm}));
    expectNewPipeline("target format");

    scene.Use(BGSlot::Target(3), nullptr);
    scene.DrawBox(Scene::kWhole, kRed);
    EXPECT_EQ(ImplicitCount(), expected) << "empty slots after the last target do not count";
}

TEST_F(Pipelines, AnUnnamedPipelineIsNullAndThe257thIsRefusedYetBothStillDraw) {
    Scene scene(m_device);
    // Takes up all the job slots. A pipeline without a name still uses one, and Realize succeeds
    // although there will be no pipeline to show for it.
    for (size_t slot = 0; slot < GIPipelineCacheD3D12::kJobSlots; ++slot) {
        auto& entry = RegisterPipeline(scene, InternWString(L"Unnamed" + std::to_wstring(slot)), nullptr);
        ASSERT_TRUE(entry.Realize());
    }
    // The last unnamed pipeline is still bound, so this draw has to find its pipeline another way.
    scene.DrawBox(Scene::kWhole, kRed);
    EXPECT_EQ(scene.Read().At(0, 0), kRed);
    EXPECT_EQ(scene.table.Find("Unnamed0"_name)->GetResource(), nullptr);

    auto& last = RegisterPipeline(scene, "Last"_name, "Last"_name);
    EXPECT_FALSE(last.Realize());
    // Draining frees the job slots, after which the same entry can be realized without registering
    // it again.
    m_device->DrainDeferredReleases();
    EXPECT_TRUE(last.Realize());
    EXPECT_TRUE(BackendAs<GIPipelineStateD3D12>(last.GetResource())->Native());
}

TEST_F(Pipelines, ADrawWithoutAPipelineIsSkippedAndSpoilsNothingElse) {
    Scene scene(m_device);
    scene.DrawBox({0, 0, 4, 8}, kRed);
    // No pipeline can be had for this topology, so Run reports that nothing was drawn, and the box
    // recorded before it must still reach the picture.
    scene.PrimInfo().topology = BGTopology{6};
    EXPECT_EQ(scene.pass.Run(nullptr), BGDrawResult::NothingToDraw);
    EXPECT_EQ(CountDifferences(scene.Read(), BluePictureWith({{{0, 0, 4, 8}, kRed}})), 0);
}

TEST_F(Pipelines, AreCompiledDirectlyWithoutALibrary) {
    // Asked first with no folder set, then with one that does not exist.
    EXPECT_FALSE(m_device->OpenPipelineLibrary());
    m_device->SetPipelineLibraryDirectory(L"C:\\no\\such\\directory");
    EXPECT_FALSE(m_device->OpenPipelineLibrary());

    Scene scene(m_device);
    RegisterPipeline(scene, "Boxes"_name, "Boxes"_name);
    scene.DrawBox(Scene::kWhole, kRed);
    EXPECT_EQ(ImplicitCount(), 0u);
    EXPECT_EQ(scene.Read().At(0, 0), kRed);
}

// The second name lacks the "State" that follows "Pipeline" in the first and is not urgent, so a
// shorter likeness is not enough. A null name is allowed.
TEST(PipelinePriorities, GoByPartOfTheName) {
    EXPECT_EQ(PipelinePriority("MyOITBlendPipelineState6"_name), WorkerPool::Priority::Urgent);
    EXPECT_EQ(PipelinePriority("OITBlendPipeline"_name), WorkerPool::Priority::Ordinary);
    EXPECT_EQ(PipelinePriority(nullptr), WorkerPool::Priority::Ordinary);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
