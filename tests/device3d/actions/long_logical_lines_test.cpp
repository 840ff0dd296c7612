// Lines and strips in the host's logical coordinates of more points than the actions hold on their stack, drawn again
// and again in a steady picture: once the renderers' streams have grown to the picture, drawing them takes nothing from
// the heap, on either device. Placing such a primitive in pixels, to see whether the view maps it beyond the window,
// took a buffer from the heap at every draw.
#include <algorithm>
#include <cstdint>
#include <format>
#include <memory>
#include <optional>
#include <vector>

#include "actions_3d_fixture.h"
#include "host/allocation_counter.h"

namespace Brivant::Graphics::Testing {
namespace {

using LongLogicalLines = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LongLogicalLines);

struct LongLinePen {
    LinePen pen;
    int32_t pattern = ZT_Line_Pattern::Solid;
};

/// Thin and wide lines take the builders, or at Basic on the 3D device the host; dashed ones the driver's own dashes.
constexpr LongLinePen kPens[] = {
    {{"thin", 0xFF0000FF, 1, false}},
    {{"wide", 0xFF0000FF, 3, false}},
    {{"dashed", 0xFF0000FF, 1, false}, ZT_Line_Pattern::Selection},
};

TEST_P(LongLogicalLines, DrawnAgainInASteadyPictureAllocateNothing) {
    constexpr ZT_Int_Rectangle kOneUnitAPixel{0, 63, 0, 47};
    const PictureSection section{.logicalWindow = std::pair{kOneUnitAPixel, kOneUnitAPixel}};
    // Well past the 64 points held on the stack; every segment longer than a pixel, so that none is left out.
    constexpr int kPoints = 200;
    std::vector<ZT_DCI_Point> zigzag;
    std::vector<ZT_DCI_Point> strip;
    for (int i = 0; i < kPoints; ++i) {
        zigzag.push_back({4 + 50 * (i % 2), 4 + (i * 40) / kPoints, 0});
        strip.push_back({4 + (i / 2 * 56) / (kPoints / 2), 10 + 20 * (i % 2), 0});
    }
    constexpr int kDraws = 40;
    constexpr int kWarmPictures = 3;
    // A picture may still grow what the draw thread pools while the GPU lags (lists, upload pages), which says nothing
    // of the actions: a block taken at every draw shows in every picture, so the fewest of a few counted pictures is
    // what the actions take.
    constexpr int kCountedPictures = 3;
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            // The driver keeps the logical window only while the retained mode is on.
            view->Get(Options::Enable2DRetainMode)(true);
            for (const LongLinePen& kind : kPens) {
                const std::string name =
                    std::format("{} device, {}, {}", device3D ? "3D" : "2D", NameOf(level), kind.pen.name);
                ZT_Rendition pen = RenditionOf(*view, kind.pen);
                pen.set_integer_coordinates(true);
                pen.set_line_pattern(kind.pattern);
                uint64_t allocations = UINT64_MAX;
                for (int picture = 0; picture < kWarmPictures + kCountedPictures; ++picture) {
                    const Picture drawn = PictureOnEither(*view, device3D, kPaper, section, [&] {
                        // The first pictures grow the renderers' streams, and are not counted.
                        std::optional<Host::AllocationCounter> counter;
                        if (picture >= kWarmPictures)
                            counter.emplace(Module().Library().Handle());
                        for (int i = 0; i < kDraws; ++i) {
                            view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, kPoints, zigzag.data());
                            view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, kPoints, strip.data());
                        }
                        if (counter)
                            allocations = std::min(allocations, counter->Count());
                    });
                    ASSERT_GT(InkedPixels(drawn, kPaper), 1000) << name;
                }
                EXPECT_EQ(allocations, 0u) << name;
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
