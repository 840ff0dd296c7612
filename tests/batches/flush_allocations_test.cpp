// What a flush of a full batch costs the heap once the batches, their buffers and the pooled blocks of posted work
// exist: drawing the batch, handing its buffers to the rings on Direct3D 12 and taking others back, and emptying its
// staging.
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/engine_path_fixture.h"
#include "batches/polyline_batch.h"
#include "host/allocation_counter.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using FlushAllocations = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(FlushAllocations);

TEST_P(FlushAllocations, AFullBatchIsDrawnAndRefilledWithoutTheHeap) {
    // A closed zig-zag of 24,577 points has 24,576 segments: its 49,152 indices fill the line batch, so that each
    // polyline after the first finds the batch full and flushes it.
    constexpr int kPolylines = 8;
    constexpr uint64_t kFlushesAPicture = kPolylines - 1;
    std::vector<ZT_Point> points(24577);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = Centre(i % 2 == 0 ? 10 : 40, 20);
    const ZT_RGB32 black = ZT_RGB32::from_argb(kBlack);

    uint64_t allocations = 0;
    uint64_t flushes = 0;
    // The first pictures make the batch, the buffers that its rings hand round and the pooled blocks.
    for (int picture = 0; picture < 5; ++picture) {
        Begin();
        GetDrawThreadQueue().FlushDrawThread();
        // The engine keeps its log in memory of its own, which the counter does not see.
        QRN::Diagnostics::LogDraws(true);
        {
            const Host::AllocationCounter counter;
            for (int k = 0; k < kPolylines; ++k)
                EnqueuePolyline(Driver(), static_cast<uint32_t>(points.size()), points.data(), &black, 0);
            GetDrawThreadQueue().FlushDrawThread();
            allocations = counter.Count();
        }
        flushes = std::ranges::count(QRN::Diagnostics::DrawLog(), QRN::Diagnostics::LogKind::Draw,
                                     &QRN::Diagnostics::LogRecord::kind);
        QRN::Diagnostics::LogDraws(false);
        const Picture drawn = EndAndRead();
        ASSERT_EQ(drawn.AtDevice(20, 20), kBlack) << "the polylines were drawn";
    }
    EXPECT_EQ(flushes, kFlushesAPicture);
    EXPECT_EQ(allocations, 0u) << "over " << flushes << " flushes";
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
