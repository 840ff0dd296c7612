// What a picture of the engine path repeats once its batches, materials and matrices exist: nothing of it may reach
// the heap, on the host's thread or the draw thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/engine_path_fixture.h"
#include "host/allocation_counter.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using SteadyFrame = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(SteadyFrame);

TEST_P(SteadyFrame, ARepeatedPictureOfLinesAllocatesNothing) {
    // Short lines over the window, more than one batch holds, so that batches fill and change buffers.
    std::vector<ZT_Point> lines;
    for (int i = 0; i < 40'000; ++i) {
        const float x = float(i % 180) + 0.5f, y = float(i / 180 % 90) + 5.5f;
        lines.insert(lines.end(), {{x, y, 0}, {x + 16, y + 4, 0}});
    }
    uint64_t allocations = 0;
    for (int picture = 0; picture < 6; ++picture) {
        Begin();
        ZT_Rendition pen(Driver());
        pen.set_color(ZT_RGB32::from_argb(0xFF000000));
        {
            const Host::AllocationCounter counter;
            for (size_t line = 0; line < lines.size(); line += 2)
                Driver().DrawPolyline(pen, 2, &lines[line], kStandardDrawDC);
            Driver().flush(false);
            GetDrawThreadQueue().FlushDrawThread();
            allocations = counter.Count();
        }
        const Picture drawn = EndAndRead();
        ASSERT_GT(std::ranges::count_if(drawn.Pixels(), [](uint32_t pixel) { return pixel != kWhite; }), 10'000)
            << "the lines were drawn";
    }
    // The first pictures make the batches, materials and pooled blocks; the last repeats them.
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
