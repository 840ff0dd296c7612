/*
 * Checks how named descriptors become resources, how shaders and effects are cached by name, and
 * how the shared worker pool runs jobs. A fixture links the recording device, an effect generator
 * and a table; registering stores a descriptor, and realising it or updating the table asks the
 * device for the resource. Tests make the device refuse types or hold back a pipeline, then look
 * at results and reference counts. The pool tests use latches and a semaphore instead of sleeps,
 * so their order does not depend on timing.
 */
#include "engine/resource_table.h"

#include <gmock/gmock.h>

#include <latch>
#include <semaphore>

#include "engine/effect_generator.h"
#include "engine/worker_pool.h"
#include "fake_device.h"
#include "host/loaded_module.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;

// Members are destroyed in reverse order, so the table goes before the generator whose address it
// was given. Keep them declared in this order.
struct ResourceTable : testing::Test {
    GIAutoPtrT<FakeDevice> device = MakeRef<FakeDevice>();
    BGEffectGenerator generator{device};
    BGResourceTable table{{device, &generator}};
};

TEST_F(ResourceTable, RealisesEachEntryOnceAndCarriesOnPastFailures) {
    EXPECT_TRUE(table.Register<BGVertexBufferDesc>("Vertices"_name, {.byteWidth = 8}));
    // A taken name is refused and the first descriptor stays, which is why the width below is 8
    // and not 16.
    EXPECT_FALSE(table.Register<BGVertexBufferDesc>("Vertices"_name, {.byteWidth = 16}));
    table.Register<BGBlendStateDesc>("Blend"_name, {});
    table.Register<BGDepthStateDesc>("Depth"_name, {});
    EXPECT_EQ(table.Find("Vertices"_name)->GetResource(), nullptr);

    device->refusedTypes = {BGResourceType::BlendState};
    // The blend state fails, but the pass goes on and makes the other two; the result reports that
    // something failed.
    EXPECT_FALSE(table.UpdateAll());
    EXPECT_EQ(device->created, 2);
    EXPECT_EQ(table.Get<BGVertexBuffer>("Vertices"_name)->Desc()->byteWidth, 8u);
    // Asking for the wrong type gives null instead of a miscast pointer.
    EXPECT_EQ(table.Get<BGTexture>("Vertices"_name), nullptr);

    device->refusedTypes.clear();
    EXPECT_TRUE(table.UpdateAll());
    // Only the entry that failed is tried again: two existing resources plus one makes three.
    EXPECT_EQ(device->created, 3);

    table.Shutdown();
    EXPECT_THAT(device->calls, ElementsAre("drain"));
    EXPECT_EQ(device->RefCount(), 3) << "the test, the generator and the table";
}

TEST_F(ResourceTable, MakesDependenciesFirstAndSkipsMissingOrCircularOnes) {
    const auto registerSharing = [&](GIName name, GIName shared) {
        table.Register<BGVertexBufferDesc>(name, {});
        table.Find(name)->Descriptor()->dependencies.Insert(0, shared);
    };
    // The view is registered before its owner, so registration order alone cannot give the right
    // creation order.
    registerSharing("View"_name, "Owner"_name);
    registerSharing("Owner"_name, "Unregistered"_name);
    registerSharing("Itself"_name, "Itself"_name);

    EXPECT_TRUE(table.Find("View"_name)->Realize());
    // Checked first, since two null pointers would satisfy the comparison below.
    ASSERT_NE(device->lastShared, nullptr);
    EXPECT_EQ(device->lastShared, table.Find("Owner"_name)->GetResource());
    // An entry that depends on itself is still made, with nothing to share, instead of recursing
    // without end.
    EXPECT_TRUE(table.Find("Itself"_name)->Realize());
    EXPECT_EQ(device->lastShared, nullptr);
}

TEST_F(ResourceTable, ExternalEntriesTakeOnlyTheirOwnType) {
    table.RegisterExternal<BGTargetDesc>("Screen"_name);
    table.Register<BGTargetDesc>("Own"_name, {});
    const auto target = MakeRef<BGTarget>(device);
    BGResourceTable::ResourceEntry& screen = *table.Find("Screen"_name);

    // Realising an external entry succeeds without making anything; its resource has to be
    // supplied.
    EXPECT_TRUE(screen.Realize());
    EXPECT_EQ(screen.GetResource(), nullptr);
    EXPECT_TRUE(screen.SetResource(target));
    // The wrong type is refused and the earlier target stays in place.
    EXPECT_FALSE(screen.SetResource(MakeRef<BGZBuffer>(device)));
    EXPECT_EQ(screen.GetResource(), target);
    EXPECT_TRUE(screen.SetResource(nullptr));
    // An entry that makes its own resource refuses one set directly on it, while AssignResource on
    // the table accepts it.
    EXPECT_FALSE(table.Find("Own"_name)->SetResource(target));
    EXPECT_TRUE(table.AssignResource("Own"_name, target));
    EXPECT_FALSE(table.AssignResource("Unknown"_name, target));
    // One reference is held here and one by "Own"; "Screen" gave its up when it was set to null.
    EXPECT_EQ(target->RefCount(), 2);
}

TEST_F(ResourceTable, WaitsForAPipelineOnlyWhenAskedForIt) {
    const auto desc = MakeRef<BGPipelineStateDesc>();
    desc->AddSubresource(BGSubresourceType::DepthState, "Depth"_name);
    desc->AddSubresource(BGSubresourceType::BlendState, "Unregistered"_name);
    table.Register("Pipeline"_name, desc);
    table.Register<BGDepthStateDesc>("Depth"_name, {});
    // Succeeds while the pipeline is still pending, so an update does not wait for it.
    ASSERT_TRUE(table.UpdateAll());
    EXPECT_EQ(device->pipelineParts.Find(BGSubresourceType::DepthState), table.Find("Depth"_name)->GetResource());
    // A part whose name is not registered keeps its key, so the device can tell a missing part
    // from one never asked for.
    EXPECT_TRUE(device->pipelineParts.Contains(BGSubresourceType::BlendState));

    const auto pipeline = MakeRef<BGPipelineState>(device);
    {
        // Get has to block until the worker delivers, or it would return null. The thread is
        // joined at the end of the scope.
        const std::jthread worker([&] { device->pipelinePromise.set_value(pipeline); });
        EXPECT_EQ(table.Get<BGPipelineState>("Pipeline"_name), pipeline);
    }

    BGResourceTable::ResourceEntry abandoned(desc, table);
    // Must come before the promise is replaced, because realising creates the promise that this
    // entry waits on.
    abandoned.Realize();
    // Dropping an unfulfilled promise leaves an error in its future, and GetResource must turn
    // that into null.
    device->pipelinePromise = {};
    EXPECT_EQ(abandoned.GetResource(), nullptr) << "a dropped job gives nothing, and throws nothing";
}

TEST_F(ResourceTable, ProgramsAreMadeOncePerNameAndFailuresAreNotCached) {
    const BGLinkedEffectDesc linked("Effect"_name, "vs"_name, "ps"_name);
    BGVertexShaderDesc vertexDesc("vs"_name, "text"_name);
    vertexDesc.kind = BGProgramKind::SourceText;
    const BGPixelShaderDesc pixelDesc("ps"_name, "bytes"_name);
    GIAutoPtrT<BGEffect> effect;
    GIAutoPtrT<BGVertexShader> first, second;
    GIAutoPtrT<BGPixelShader> pixelShader;

    EXPECT_TRUE(generator.CreateVertexShader(&vertexDesc, first));
    EXPECT_TRUE(generator.CreateVertexShader(&vertexDesc, second));
    EXPECT_EQ(device->lastProgram, "text");
    // The two pointers here and the generator's cache share one shader.
    EXPECT_EQ(first->RefCount(), 3);

    device->refusedTypes = {BGResourceType::PixelShader};
    // The failure also blocks the linked effect, which needs this shader. Once the refusal is
    // lifted, the same name succeeds.
    EXPECT_FALSE(generator.CreatePixelShader(&pixelDesc, pixelShader));
    EXPECT_FALSE(generator.CreateEffect(&linked, effect));
    device->refusedTypes.clear();
    EXPECT_TRUE(generator.CreatePixelShader(&pixelDesc, pixelShader));
    EXPECT_TRUE(generator.CreateEffect(&linked, effect));

    const BGGeneralEffectDesc general;
    EXPECT_FALSE(generator.CreateEffect(&general, effect)) << "the device said yes but made nothing";
}

TEST_F(ResourceTable, TheModuleGeneratorLoadsTheModulesResources) {
    const Host::LoadedModule module;
    const auto load = [&](GIName source) {
        std::string text;
        // The string starts empty on each load, so an unknown name shows as empty text.
        VX_EffectGenerator(device, module.Handle()).GetSourceText(source, text);
        return text;
    };
    EXPECT_THAT(load("trianglelist0vs"_name), testing::StartsWith("DXBC"));
    // A std::string may contain zero bytes without a comparison of its start noticing, hence the
    // explicit search.
    EXPECT_EQ(load("trianglelist0vs"_name).find('\0'), std::string::npos);
    EXPECT_EQ(load("nosuch0vs"_name), "");
}

TEST(WorkerPools, StartUrgentJobsFirstAndEachQueueInOrder) {
    WorkerPool pool;
    pool.Start();
    // The second count must equal the number of letters posted below, or the wait would hang or
    // end early.
    std::latch allBusy(WorkerPool::kThreadCount), allDone(4);
    std::counting_semaphore<WorkerPool::kThreadCount> gate(0);
    for (uint32_t i = 0; i < WorkerPool::kThreadCount; ++i) {
        pool.Post(
            [&] {
                // Reports in before blocking, so once all have done so no worker is free and the
                // later jobs must queue.
                allBusy.count_down();
                gate.acquire();
            },
            WorkerPool::Priority::Ordinary);
    }
    allBusy.wait();

    std::string order;
    for (const char job : {'a', 'b', 'U', 'c'}) {
        pool.Post(
            [&, job] {
                // The string needs no lock because just one worker is free until all four jobs are
                // done.
                order += job;
                allDone.count_down();
            },
            job == 'U' ? WorkerPool::Priority::Urgent : WorkerPool::Priority::Ordinary);
    }
    gate.release();  // One worker alone takes them all.
    allDone.wait();
    // Frees the other workers only after the jobs have finished; earlier, several could append at
    // once. Without it, Stop would wait on blocked workers.
    gate.release(WorkerPool::kThreadCount - 1);
    pool.Stop();
    EXPECT_EQ(order, "Uabc");
}

TEST(WorkerPools, RunUntilTheLastTableIsShutDown) {
    const BGResourceCreationContext context = {MakeRef<FakeDevice>()};
    // The second round shows that the pool can start again after it has stopped.
    for (int round = 0; round < 2; ++round) {
        BGResourceTable first(context), second(context);
        first.Shutdown();
        // Shutting down twice must count once, or it would use up the second table's share and
        // stop the pool too early.
        first.Shutdown();
        std::latch ran(1);
        GetWorkerPool().Post([&] { ran.count_down(); }, WorkerPool::Priority::Ordinary);
        // Checked before waiting, because a stopped pool would never run the job and the wait
        // would hang.
        ASSERT_TRUE(GetWorkerPool().IsRunning());
        ran.wait();
        second.Shutdown();
        EXPECT_FALSE(GetWorkerPool().IsRunning());
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
