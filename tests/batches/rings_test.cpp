// The rings through which buffer sets and data textures take turns with the GPU.
#include <gmock/gmock.h>
#include <qrn/diagnostics.h>
#include <qrn/sys.h>

#include <qrn/draw_context.h>
#include <qrn/stock_effects.h>
#include <qrn/vertex_format.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batches/fenced_ring.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace std::chrono_literals;
using namespace Devices;
using testing::Contains;
using testing::Not;

/// Runs the draw thread for as long as it lives.
struct DrawThread {
    DrawThread() {
        queue.SetAllowed(true);
        queue.SetDrawThreadEnabled(true);
    }
    ~DrawThread() { queue.ShutDown(); }

    DrawThreadQueue& queue = GetDrawThreadQueue();
};

/// Holds the draw thread up until released, so that what is posted behind it stays unrecorded.
class Blocker {
public:
    explicit Blocker(DrawThreadQueue& queue) {
        queue.PostToDrawThread([released = m_released] {
            while (!*released)
                std::this_thread::sleep_for(1ms);
        });
    }
    ~Blocker() { Release(); }
    void Release() { *m_released = true; }

private:
    std::shared_ptr<std::atomic<bool>> m_released = std::make_shared<std::atomic<bool>>(false);
};

class Rings : public testing::Test {
protected:
    Rings() {
        ACreationParameters parameters;
        parameters.deviceName = QRN::Objects::Intern(kVirtualDeviceDx12);
        m_device = Sys::CreateVirtualDevice(parameters);
        QRN::Diagnostics::SetListener([this](const QRN::Diagnostics::Event& event) {
            if (event.kind == QRN::Diagnostics::EventKind::WaitForFence)
                ++m_waits;
        });
    }
    ~Rings() override {
        QRN::Diagnostics::SetListener({});
        QRN::Diagnostics::SetFaults({});
        m_device = nullptr;
        Sys::Reset();
    }

    Ref<ABuffer> NewBuffer() { return m_device->Caches().Buffers().Acquire({.byteSize = 64}); }

    /// Texture instances that differ, over one target: the rings only care which instance is which.
    auto InstanceMaker() {
        return [this](const TextureInstance&) {
            ++m_made;
            return QRN::Objects::MakeRef<TextureInstance>(m_target);
        };
    }

    Ref<AVirtualDevice> m_device;
    Ref<ATarget> m_target = nullptr;
    std::atomic<int> m_waits = 0;
    int m_made = 0;
};

TEST_F(Rings, BufferRingTakesThreeFreshBuffersThenWaitsOnceForTheFirst) {
    FencedBufferRing<ABuffer> ring;
    EXPECT_FALSE(ring.Run(m_device.Get(), nullptr));
    EXPECT_FALSE(ring.Run(nullptr, NewBuffer()));
    EXPECT_EQ(ring.HeldCount(), 0u);

    // Nothing is submitted, so no fence completes: fresh buffers until the ring is full, and then a wait.
    const uint64_t fence = m_device->CurrentFence();
    std::vector<Ref<ABuffer>> buffers = {NewBuffer()};
    for (int exchange = 1; exchange <= 3; ++exchange) {
        const Ref<ABuffer> next = ring.Run(m_device.Get(), buffers.back());
        EXPECT_THAT(buffers, Not(Contains(next)));
        buffers.push_back(next);
    }
    EXPECT_EQ(m_waits, 0);
    EXPECT_FALSE(m_device->IsFenceComplete(fence));

    EXPECT_EQ(ring.Run(m_device.Get(), buffers[3]), buffers[0]);
    EXPECT_EQ(m_waits, 1);
    EXPECT_TRUE(m_device->IsFenceComplete(fence));
    // The wait covered the next one too, which is reclaimed without another.
    EXPECT_EQ(ring.Run(m_device.Get(), buffers[0]), buffers[1]);
    EXPECT_EQ(m_waits, 1);
}

// As a buffer set's flush exchanges them: its vertex buffer, then its index buffer.
TEST_F(Rings, BothRingsOfASetGetTheirFirstBuffersBackAfterOneWait) {
    const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition | FormatBit::kColor);
    BufferCache& cache = m_device->Caches().Buffers();
    const auto newVertices = [&](const AVertexBuffer& model) {
        return cache.Acquire(model.VertexFormat(), model.StreamIndex(), model.Capacity(), nullptr, 1, 2);
    };
    const auto newIndices = [&](const AIndexBuffer& model) {
        return cache.Acquire(model.Room(), model.Is32Bit() ? 1 : 0, true, nullptr, 1, 2);
    };
    FencedBufferRing<AVertexBuffer> vertexRing;
    FencedBufferRing<AIndexBuffer> indexRing;
    std::vector<Ref<AVertexBuffer>> vertices = {cache.Acquire(format, 0, 32768, nullptr, 1, 2)};
    std::vector<Ref<AIndexBuffer>> indices = {cache.Acquire(49152, 0, true, nullptr, 1, 2)};
    ASSERT_TRUE(vertices[0] && indices[0]);

    // Both buffers of an exchange are handed over under one fence, so the fourth waits once, in the vertex ring, and
    // the index ring finds the same fence passed. (With the draw thread, the index ring may also wait for its record,
    // and then for a fence already passed.)
    for (int exchange = 1; exchange <= 4; ++exchange) {
        vertices.push_back(vertexRing.Run(m_device.Get(), vertices.back(), newVertices));
        indices.push_back(indexRing.Run(m_device.Get(), indices.back(), newIndices));
        EXPECT_EQ(m_waits, exchange < 4 ? 0 : 1) << "exchange " << exchange;
    }
    EXPECT_EQ(vertices[4], vertices[0]);
    EXPECT_EQ(indices[4], indices[0]);
    const auto distinct = [](const auto& buffers) {
        std::set<const void*> seen;
        for (const auto& buffer : buffers)
            seen.insert(buffer.Get());
        return seen.size();
    };
    EXPECT_EQ(distinct(vertices), 4u);
    EXPECT_EQ(distinct(indices), 4u);
    EXPECT_EQ(vertices[1]->Capacity(), 32768u);
    EXPECT_EQ(indices[1]->Room(), 49152u);
}

// With the fences held back, only the ring's own wait lets a buffer be written again: the check for writes over what
// the GPU has yet to read fires for a buffer taken too early, and never for one that the ring hands back.
TEST_F(Rings, BufferRingHandsOutNoBufferTheGpuMayStillRead) {
    QRN::Diagnostics::SetFaults({.holdFenceCompletion = true});
    std::vector<std::string> hazards;
    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
        if (event.kind == QRN::Diagnostics::EventKind::Hazard)
            hazards.push_back(event.detail);
    });
    const Ref<ATarget> target = m_device->Caches().Targets().AcquireTarget({8, 8, EFormat::R8G8B8A8});
    ASSERT_TRUE(target);
    m_device->SetTargets({&target, 1}, nullptr);
    const Ref<EffectInstance> instance =
        m_device->Caches().Effects().Acquire(QRN::Objects::Intern(kStockSolid))->NewInstance();
    const auto context = QRN::Objects::MakeRef<ADrawContext>(m_device);

    BufferCache& cache = m_device->Caches().Buffers();
    const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition);
    const auto fresh = [&](const AVertexBuffer& model) {
        return cache.Acquire(model.VertexFormat(), model.StreamIndex(), model.Capacity(), nullptr, 1, 2);
    };
    // Fills the buffer, as a set does before it draws, and draws from it.
    const auto fillAndDraw = [&](const Ref<AVertexBuffer>& buffer) {
        void* bytes = buffer->Map(0, EMapType::Discard, 0, kWholeRange, 0);
        ASSERT_TRUE(bytes);
        std::memset(bytes, 0, buffer->Capacity() * buffer->Stride());
        buffer->Unmap();
        const auto item = QRN::Objects::MakeRef<RenderItem>(
            nullptr, QRN::Objects::MakeRef<SimpleMesh>(PrimitiveKind::kPointList, buffer, nullptr));
        item->Instance(instance);
        context->ActiveItem(item);
        IRenderEffect& effect = instance->Effect();
        effect.Activate(*context, 0);
        instance->Apply(*context);
        for (uint32_t pass = 0; pass < effect.GetPassCount(*context); ++pass) {
            effect.ActivatePass(*context, pass);
            context->ActiveGeometry()->Draw(*context, context->DrawValue(), 0, 1);
        }
        effect.PassesFinished(*context);
        context->ActiveItem(nullptr);
    };

    FencedBufferRing<AVertexBuffer> ring;
    std::vector<Ref<AVertexBuffer>> buffers = {cache.Acquire(format, 0, 16, nullptr, 1, 2)};
    for (int exchange = 1; exchange <= 3; ++exchange) {
        fillAndDraw(buffers.back());
        buffers.push_back(ring.Run(m_device.Get(), buffers.back(), fresh));
    }
    EXPECT_TRUE(hazards.empty()) << hazards.front();

    // The first buffer is still in flight: writing it now is what the check is there to see.
    ASSERT_TRUE(buffers[0]->Map(0, EMapType::Discard, 0, kWholeRange, 0));
    buffers[0]->Unmap();
    EXPECT_EQ(hazards.size(), 1u);
    hazards.clear();

    fillAndDraw(buffers.back());
    EXPECT_EQ(ring.Run(m_device.Get(), buffers.back(), fresh), buffers[0]);
    fillAndDraw(buffers[0]);
    EXPECT_TRUE(hazards.empty()) << hazards.front();
    QRN::Diagnostics::SetListener({});
}

TEST_F(Rings, AFinishedSlotIsReclaimedBeforeTheRingIsFull) {
    FencedBufferRing<ABuffer> ring;
    const Ref<ABuffer> first = NewBuffer();
    const Ref<ABuffer> second = ring.Run(m_device.Get(), first);
    m_device->WaitForFence(m_device->InsertFence());
    m_waits = 0;

    EXPECT_EQ(ring.Run(m_device.Get(), second), first);
    EXPECT_EQ(m_waits, 0);
    EXPECT_EQ(ring.HeldCount(), 1u);
}

TEST_F(Rings, ReleaseEmptiesTheRingAndStartsItAgain) {
    FencedBufferRing<ABuffer> ring;
    Ref<ABuffer> buffer = NewBuffer();
    for (int exchange = 0; exchange < 3; ++exchange)
        buffer = ring.Run(m_device.Get(), buffer);
    ring.Release();
    EXPECT_EQ(ring.HeldCount(), 0u);

    std::vector<Ref<ABuffer>> handedOut = {buffer};
    for (int exchange = 0; exchange < 3; ++exchange) {
        handedOut.push_back(ring.Run(m_device.Get(), handedOut.back()));
        EXPECT_THAT(std::vector(handedOut.begin(), handedOut.end() - 1), Not(Contains(handedOut.back())));
    }
    EXPECT_EQ(m_waits, 0);
}

TEST_F(Rings, TextureInstanceRingMakesFourThenWaitsForTheOldestRecord) {
    const DrawThread thread;
    m_target = m_device->Caches().Targets().AcquireTarget({4, 4, EFormat::R32G32B32A32Float});
    ASSERT_TRUE(m_target);
    FencedResourceRing ring;

    // The draw thread reaches the first hand-over only after the sleep, so the fifth exchange, which finds the ring
    // full, has to wait for that record.
    std::atomic<bool> reached = false;
    thread.queue.PostToDrawThread([&reached] {
        std::this_thread::sleep_for(100ms);
        reached = true;
    });
    std::vector<Ref<TextureInstance>> instances = {QRN::Objects::MakeRef<TextureInstance>(m_target)};
    for (int exchange = 1; exchange <= 4; ++exchange)
        instances.push_back(ring.Run(m_device.Get(), instances.back(), InstanceMaker()));
    EXPECT_EQ(m_made, 4);

    const uint64_t fence = m_device->CurrentFence();
    EXPECT_EQ(ring.Run(m_device.Get(), instances[4], InstanceMaker()), instances[0]);
    EXPECT_TRUE(reached);
    EXPECT_EQ(m_made, 4);
    // Its fence was that of the commands still being recorded: they are submitted before the instance is refilled.
    EXPECT_GT(m_device->CurrentFence(), fence);
}

TEST_F(Rings, WhatCannotBeMadeIsTheOldestAfterItsRecordAndFence) {
    const DrawThread thread;
    FencedBufferRing<ABuffer> ring;
    const Ref<ABuffer> only = NewBuffer();
    QRN::Diagnostics::SetFaults({.refusedBuffers = 1});

    // The slot just written is the oldest: its draw is still queued behind the sleep.
    std::atomic<bool> reached = false;
    thread.queue.PostToDrawThread([&reached] {
        std::this_thread::sleep_for(50ms);
        reached = true;
    });
    EXPECT_EQ(ring.Run(m_device.Get(), only), only);
    EXPECT_TRUE(reached);
    EXPECT_EQ(m_waits, 1);
}

TEST_F(Rings, AFullRingStopsWaitingWhenTheDrawThreadStops) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "device lost" : "thread stopped");
        const DrawThread thread;
        FencedBufferRing<ABuffer> ring;
        std::vector<Ref<ABuffer>> buffers = {NewBuffer()};
        auto blocker = std::make_unique<Blocker>(thread.queue);
        for (int exchange = 0; exchange < 3; ++exchange)
            buffers.push_back(ring.Run(m_device.Get(), buffers.back()));

        if (lost) {
            // The hand-overs never record their fences: the stop itself has to end the wait.
            std::thread stopper([&thread] {
                std::this_thread::sleep_for(50ms);
                thread.queue.SignalThreadStop();
            });
            EXPECT_EQ(ring.Run(m_device.Get(), buffers[3]), buffers[0]);
            stopper.join();
            blocker.reset();
        } else {
            blocker->Release();
            thread.queue.StopDrawThread();
            EXPECT_EQ(ring.Run(m_device.Get(), buffers[3]), buffers[0]);
        }
        thread.queue.Rearm();
    }
}

TEST_F(Rings, UploadRingWaitsForTheDrawThreadUnlessThatStops) {
    const DrawThread thread;
    const Ref<ASimpleTexture> texture = m_device->Caches().Textures().Acquire(
        TextureAttributes{.width = 4, .height = 4, .format = EFormat::R8G8B8A8, .usage = EUsage::Dynamic});
    QRN::Diagnostics::SetFaults({.refusedTextures = 2});
    DeviceSyncCall ring;

    std::atomic<bool> reached = false;
    thread.queue.PostToDrawThread([&] {
        std::this_thread::sleep_for(50ms);
        reached = true;
    });
    const uint64_t fence = m_device->CurrentFence();
    EXPECT_EQ(ring.Run(m_device.Get(), texture), texture);
    EXPECT_TRUE(reached);
    EXPECT_GT(m_device->CurrentFence(), fence);

    thread.queue.StopDrawThread();
    EXPECT_EQ(ring.Run(m_device.Get(), texture), texture);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
