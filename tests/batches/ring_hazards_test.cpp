// A buffer ring as a buffer set drives it on Direct3D 12, with fence completion held back so that what the ring reuses
// does not depend on the GPU's speed, and with the engine checking every map against the draws in flight.
#include <gmock/gmock.h>
#include <qrn/diagnostics.h>
#include <qrn/draw_context.h>
#include <qrn/stock_effects.h>
#include <qrn/sys.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "batches/fenced_ring.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace Devices;
using QRN::Objects::Intern;
using QRN::Objects::MakeRef;
namespace Diagnostics = QRN::Diagnostics;

/// Three vertices of a triangle, position only.
constexpr uint32_t kWords = 9;

class RingHazards : public testing::Test {
protected:
    void SetUp() override {
        Diagnostics::SetFaults({.holdFenceCompletion = true});
        Diagnostics::SetListener([this](const Diagnostics::Event& event) {
            if (event.kind == Diagnostics::EventKind::Hazard)
                m_hazards.push_back(event.detail);
            if (event.kind == Diagnostics::EventKind::WaitForFence)
                ++m_waits;
        });
        ACreationParameters parameters;
        parameters.deviceName = Intern(kVirtualDeviceDx12);
        m_device = Sys::CreateVirtualDevice(parameters);
        ASSERT_TRUE(m_device);
        m_target = m_device->Caches().Targets().AcquireTarget({4, 4, EFormat::R8G8B8A8});
        ASSERT_TRUE(m_target);
        m_device->SetTargets({&m_target, 1}, nullptr);
        m_context = MakeRef<ADrawContext>(m_device);
        const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(Intern(kStockSolid));
        ASSERT_TRUE(effect);
        m_instance = effect->NewInstance();
    }

    void TearDown() override {
        Diagnostics::SetListener({});
        Diagnostics::SetFaults({});
        m_instance = nullptr;
        m_context = nullptr;
        m_target = nullptr;
        m_device = nullptr;
        Sys::Reset();
    }

    Ref<AVertexBuffer> NewBuffer() {
        ++m_made;
        return m_device->Caches().Buffers().Acquire(AcquireFormat(FormatBit::kPosition), 0, 3, nullptr, 1, 2);
    }

    /// What a set's flush does with its buffer: fill it, draw it and submit.
    void FillAndDraw(const Ref<AVertexBuffer>& buffer) {
        const float triangle[kWords] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
        void* bytes = buffer->Map(0, EMapType::Discard, 0, kWords, 0);
        ASSERT_TRUE(bytes);
        std::memcpy(bytes, triangle, sizeof(triangle));
        buffer->Unmap();

        const auto item =
            MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, buffer, nullptr));
        item->Instance(m_instance);
        m_context->ActiveItem(item);
        IRenderEffect& effect = m_instance->Effect();
        effect.Activate(*m_context, 0);
        m_instance->Apply(*m_context);
        effect.ActivatePass(*m_context, 0);
        item->Geometry()->Draw(*m_context, 0, 0, 3);
        effect.PassesFinished(*m_context);
        m_device->Flush(EFlush::Submit);
    }

    Ref<AVirtualDevice> m_device;
    Ref<ATarget> m_target;
    Ref<ADrawContext> m_context;
    Ref<EffectInstance> m_instance;
    std::vector<std::string> m_hazards;
    int m_waits = 0;
    int m_made = 0;
};

TEST_F(RingHazards, ARingOfThreeTakesThreeThenWaitsAndNoMapOverwritesADrawInFlight) {
    FencedBufferRing<AVertexBuffer> ring;
    const auto makeLike = [this](const AVertexBuffer&) { return NewBuffer(); };
    std::vector<Ref<AVertexBuffer>> used = {NewBuffer()};
    for (int exchange = 1; exchange <= 5; ++exchange) {
        FillAndDraw(used.back());
        used.push_back(ring.Run(m_device.Get(), used.back(), makeLike));
        ASSERT_TRUE(used.back());
        // Three fresh buffers besides the first while the ring fills; then each exchange waits for the oldest.
        EXPECT_EQ(m_made, std::min(exchange, 3) + 1) << "exchange " << exchange;
        EXPECT_EQ(m_waits, std::max(exchange - 3, 0)) << "exchange " << exchange;
    }
    EXPECT_EQ(used[4], used[0]);
    EXPECT_EQ(used[5], used[1]);
    std::set<const AVertexBuffer*> distinct;
    for (const Ref<AVertexBuffer>& buffer : used)
        distinct.insert(buffer.Get());
    EXPECT_EQ(distinct.size(), 4u);
    FillAndDraw(used.back());
    EXPECT_THAT(m_hazards, testing::IsEmpty());

    // A set that skipped its exchange would fill the buffer that its last draw still reads.
    FillAndDraw(used.back());
    EXPECT_THAT(m_hazards, testing::ElementsAre(testing::HasSubstr("writes bytes [0, 36)")));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
