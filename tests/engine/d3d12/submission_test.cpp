#include <pal/settings.h>

#include "host/allocation_counter.h"

#include "base/hresult.h"
#include "d3d12_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// The parameter says whether commands are recorded on the draw thread.
class Submission : public D3D12Test, public testing::WithParamInterface<bool> {
protected:
    ~Submission() override { m_device = nullptr; }

    uint64_t LastSubmission() const { return Backend().Commands().Queue().LastSignalledValue(); }
    void RecordSomething() const { m_device->SetDepthState(nullptr, 0); }

    ScopedDrawThread m_drawThread{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(, Submission, testing::Bool(),
                         [](const auto& test) { return test.param ? "OnTheDrawThread" : "InPlace"; });

ULONG ReferenceCount(IUnknown& object) {
    object.AddRef();
    return object.Release();
}

TEST_P(Submission, ThousandsOfDrawsEachKeepTheirConstantsAndTextureAcrossHeapChanges) {
    constexpr uint32_t kSide = 64;
    Scene scene(m_device);
    const auto target = MakeTarget({.width = kSide, .height = kSide});
    scene.Use(BGSlot::Target(0), target);
    scene.pass.Bind(BGSlot::ZBuffer(), nullptr);
    const uint32_t masks[] = {0xFFFFFF00, kWhite};
    const GIAutoPtrT<BGTexture> images[] = {scene.MakeImage(1, {masks[0]}), scene.MakeImage(1, {masks[1]})};
    scene.table.RegisterExternal<BGTextureDesc>("Image"_name);
    scene.pass.BindParameter(BGResourceSlotKind::Texture, "gImage"_name, "Image"_name);
    scene.Varying().scissorRect = {0, 0, kSide, kSide};

    const uint64_t submission = LastSubmission();
    Picture expected(kSide, kSide, 0);
    for (uint32_t draw = 0; draw < kSide * kSide; ++draw) {
        const uint32_t x = draw % kSide, y = draw / kSide;
        const uint32_t color = 0xFF0000FF | x << 18 | y << 10;
        scene.table.AssignResource("Image"_name, images[draw % 2]);
        scene.Varying().viewport = {float(x), float(y), float(x + 1), float(y + 1)};
        scene.DrawBox(Scene::kWhole, color);
        expected.At(x, y) = color & masks[draw % 2];
    }
    EXPECT_EQ(LastSubmission(), submission);
    EXPECT_EQ(CountDifferences(ReadPixels(target, kSide, kSide), expected), 0);
    EXPECT_EQ(Backend().ViewHeap().HeapCount(), 5u) << "4096 descriptors, 1023 to a heap";
}

TEST_P(Submission, AThousandFramesUseNoMoreThanTheFramesInFlightNeed) {
    // Each frame takes a quarter of an upload page and a hundredth of a heap, so without reuse both grow many times.
    Scene scene(m_device);
    const auto texture = MakeTexture({.width = 512, .height = 512, .usage = BGUsage::Dynamic});
    const auto target = scene.table.Get<BGTarget>("Target"_name);
    const uint64_t resourceBytes = m_device->GetAllocatedBytes();
    for (int frame = 0; frame < 1000; ++frame) {
        ASSERT_TRUE(m_device->MapResource(texture, 0, BGMapKind::WriteDiscard));
        m_device->UnmapResource(texture, 0);
        for (int draw = 0; draw < 10; ++draw)
            scene.DrawBox(Scene::kWhole, kRed);
        m_device->Present(target, 0, 0);
    }
    m_device->Finish();

    // Three frames may be in flight, and the thread that recycles them may lag a little behind the GPU.
    EXPECT_LE(Backend().Commands().ListCount(), 32u);
    EXPECT_LE(Backend().ViewHeap().HeapCount(), 3u);
    EXPECT_LE(Backend().SamplerHeap().HeapCount(), 3u);
    EXPECT_LE(m_device->GetAllocatedBytes(), resourceBytes + 9 * GIUploadAllocatorD3D12::kPageSize);
}

// A picture that the host draws without end: each submission uploads a quarter of an upload page and keeps the GPU
// busy for far longer than it takes to record, so that the host's thread runs ahead of the GPU whenever it can.
TEST_P(Submission, ThreeHundredSubmissionsOfOnePictureUseNoMoreThanTheSubmissionsInFlightNeed) {
    constexpr uint32_t kSide = 1024;
    Scene scene(m_device);
    scene.Use(BGSlot::Target(0), MakeTarget({.width = kSide, .height = kSide}));
    scene.pass.Bind(BGSlot::ZBuffer(), nullptr);
    scene.Varying().viewport = scene.Varying().scissorRect = {0, 0, kSide, kSide};
    const auto texture = MakeTexture({.width = 512, .height = 512, .usage = BGUsage::Dynamic});
    const uint64_t resourceBytes = m_device->GetAllocatedBytes();
    uint32_t mostLists = 0;
    uint64_t mostBytes = 0;
    for (int submission = 0; submission < 300; ++submission) {
        ASSERT_TRUE(m_device->MapResource(texture, 0, BGMapKind::WriteDiscard));
        m_device->UnmapResource(texture, 0);
        for (int draw = 0; draw < 4; ++draw)
            scene.DrawBox(Scene::kWhole, kRed);
        m_device->FlushCommands(true);
        mostLists = std::max(mostLists, Backend().Commands().ListCount());
        mostBytes = std::max(mostBytes, m_device->GetAllocatedBytes());
    }
    m_device->Finish();

    // As for frames: a few submissions may be in flight, and the thread that recycles them may lag a little.
    EXPECT_LE(mostLists, 32u);
    EXPECT_LE(mostBytes, resourceBytes + 9 * GIUploadAllocatorD3D12::kPageSize);
}

TEST_P(Submission, SteadyDrawingAllocatesNothing) {
    Scene scene(m_device);
    const auto target = scene.table.Get<BGTarget>("Target"_name);
    const auto frame = [&] {
        // A hundred draws fill a shader-visible heap in about five frames, so that heaps, upload pages and lists all
        // go round during the warm-up.
        for (int draw = 0; draw < 100; ++draw)
            scene.DrawBox(Scene::kWhole, kRed);
        m_device->Present(target, 0, 0);
    };
    // Enough frames for every list that a frame in flight needs to have been made and recycled. Now and then the draw
    // thread is held for a while, as a loaded machine may hold it, so that the host's thread runs as far ahead as the
    // pacing of presents lets it, and the draw thread then submits all of that at once: the posted work's blocks, the
    // lists, heaps and pages all reach the most that the furthest lag needs. Without that, the frame counted below
    // could be the first to lag so far.
    for (int warmUp = 0; warmUp < 100; ++warmUp) {
        if (GetParam() && warmUp % 25 == 10)
            GetDrawThreadQueue().PostToDrawThread([] { Sleep(300); });
        frame();
    }

    const Host::AllocationCounter allocations;
    frame();
    GetDrawThreadQueue().FlushDrawThread();
    EXPECT_EQ(allocations.Count(), 0u);
}

TEST_P(Submission, UnforcedFlushesAreBatchedUntilThe34thOrUntilMuchMemoryIsNew) {
    const uint64_t first = LastSubmission();
    m_device->FlushCommands(true);
    EXPECT_EQ(LastSubmission(), first) << "nothing was recorded";

    for (int request = 1; request <= 34; ++request) {
        RecordSomething();
        m_device->FlushCommands(false);
        EXPECT_EQ(LastSubmission(), first + request / 34);
    }

    for (const uint32_t bytes : {(16u << 20) - 4, 16u << 20}) {
        const auto buffer = MakeRWBuffer(bytes);
        RecordSomething();
        m_device->FlushCommands(false);
        EXPECT_EQ(LastSubmission(), first + 1 + (bytes >> 24));
    }
}

TEST_P(Submission, RecordedWorkIsSubmittedBeforeAnotherUserOfTheQueueTakesOver) {
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.SetScopeClosing(DrawThreadScope::Transfer, [this] { m_device->FlushCommands(true); });
    const uint64_t first = LastSubmission();
    RecordSomething();
    queue.EnterScope(DrawThreadScope::Frame);
    EXPECT_EQ(LastSubmission(), first + 1);
    queue.SetScopeClosing(DrawThreadScope::Transfer, [] {});
}

TEST_P(Submission, WorkCarriesOnOnAQueueThatTheCallerSupplies) {
    Scene scene(m_device);
    scene.DrawBox({0, 0, 4, 8}, kRed);
    const D3D12_COMMAND_QUEUE_DESC desc = {};
    ComPtr<ID3D12CommandQueue> queue;
    ASSERT_TRUE(Succeeded(Backend().Native().CreateCommandQueue(&desc, IID_PPV_ARGS(&queue))));
    m_device->CreateCommandQueue(queue.Get(), BGCommandQueueKind::Direct);
    scene.DrawBox({4, 0, 8, 8}, kGreen);

    EXPECT_EQ(Backend().Commands().Queue().Native(), queue.Get());
    EXPECT_EQ(CountDifferences(scene.Read(), BluePictureWith({{{0, 0, 4, 8}, kRed}, {{4, 0, 8, 8}, kGreen}})), 0);
}

TEST_P(Submission, DestroyingTheDeviceWithWorkInFlightLeavesNoNativeObject) {
    // Every native child holds a reference on its device, so the device's count tells of any that is left.
    const ComPtr<ID3D12Device2> native = &Backend().Native();
    m_device = nullptr;
    ASSERT_EQ(ReferenceCount(*native.Get()), 1u);

    const TestWindow window;
    m_device = SelectDevice(native.Get(), DeviceApiKind::D3D12);
    {
        Scene scene(m_device);
        const auto chain = MakeTarget({.window = window.Handle(), .width = 8, .height = 8});
        Backend().Uploads().Allocate(GIUploadAllocatorD3D12::kPageSize + 1, 512);
        scene.DrawBox(Scene::kWhole, kRed);
        m_device->Present(chain, 0, 0);
        scene.DrawBox(Scene::kWhole, kGreen);
    }
    RecordSomething();
    GIAutoPtrT<GIDevice> backend = m_device->GetBackendDevice();
    m_device = nullptr;
    EXPECT_EQ(backend->RefCount(), 1) << "its destructor joins the in-flight thread";
    backend = nullptr;
    EXPECT_EQ(ReferenceCount(*native.Get()), 1u);
}

TEST_P(Submission, WhatAListHeldWhenItsCloseFailedIsDrawnOrTheDeviceTellsOfItsLoss) {
    // The runtime finds a fault in a list only when it closes it; here the list is closed early, so that the
    // submission's own close fails with the image's upload in the list.
    constexpr uint32_t kGreen = 0xFF00FF00;
    Scene scene(m_device);
    m_device->FlushCommands(true);
    const auto image = scene.MakeImage(1, {kGreen});
    Backend().Record([](GICommandListD3D12& list) { list->Close(); });
    m_device->FlushCommands(true);

    scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name, image);
    scene.DrawBox(Scene::kWhole, kWhite);
    const Picture picture = scene.Read();
    // Lost without a word, the image would be missing from every later picture.
    EXPECT_TRUE(CountDifferences(picture, BluePictureWith({{{0, 0, 8, 8}, kGreen}})) == 0 ||
                m_device->GetDeviceStatus() != BGDeviceStatus::Ok);
}

TEST_F(D3D12Test, AfterTheDrawThreadHasStoppedNothingBlocksAndNothingIsRead) {
    const ScopedDrawThread drawThread(true);
    const auto target = MakeTarget({.width = 4, .height = 4});
    const auto texture = MakeTexture({.width = 4, .height = 4});
    m_device->ClearTarget(target, {});
    GetDrawThreadQueue().StopDrawThread();

    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(m_device->Present(target, 0, 0), BGDeviceStatus::Ok);
    EXPECT_FALSE(m_device->MapResource(texture, 0, BGMapKind::Read));
}

TEST_F(D3D12Test, TheTearingSettingMustBeANumberAndSurvivesAResize) {
    auto& settings = Vornhelm::Brivant::PAL::Settings::envVars();
    settings.setString(L"VX_TEAR", L"yes");
    EXPECT_THAT([] { SelectDevice(nullptr, DeviceApiKind::D3D12); },
                testing::ThrowsMessage<std::invalid_argument>("invalid stoi argument"));

    settings.setString(L"VX_TEAR", L"-1");
    m_device = SelectDevice(nullptr, DeviceApiKind::D3D12);
    settings.setString(L"VX_TEAR", L"");
    const TestWindow window;
    const auto chain = MakeTarget({.window = window.Handle(), .width = 8, .height = 8});
    const BGTargetDesc larger({.window = window.Handle(), .width = 16, .height = 16});
    m_device->Present(chain, 0, 0);
    EXPECT_TRUE(m_device->ResizeSwapChain(&larger, chain));
    EXPECT_EQ(BackendAs(chain)->GetResource()->GetDesc().Width, 16u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
