// Thin smooth lines of the textured kind without draw order: an opaque line's last pixel is a one-pixel line of
// another batch, and lines of one opaque colour keep both batches pending side by side, so that a host's dashed line
// costs two draws and not two for each dash, and looks as it did when each dash was drawn at once.
#include <qrn/diagnostics.h>

#include <algorithm>
#include <array>
#include <format>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"
#include "base/draw_thread_queue.h"

namespace Brivant::Graphics::Testing {
namespace {

using TexturedLineDraws = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(TexturedLineDraws);

constexpr int kWidth = 200, kHeight = 120;

/// Draws counted and the picture of what `draw` draws in one picture.
struct CountedPicture {
    int draws = 0;
    Picture picture;
};

CountedPicture DrawnAndCounted(Host::View& view, const std::function<void()>& draw) {
    view.BeginPicture(kPaper);
    GetDrawThreadQueue().FlushDrawThread();
    QRN::Diagnostics::LogDraws(true);
    draw();
    view.EndPicture();
    GetDrawThreadQueue().FlushDrawThread();
    const std::vector<QRN::Diagnostics::LogRecord> log = QRN::Diagnostics::DrawLog();
    QRN::Diagnostics::LogDraws(false);
    return {int(std::ranges::count(log, QRN::Diagnostics::LogKind::Draw, &QRN::Diagnostics::LogRecord::kind)),
            ToPicture(view.Get(Options::GetCurrentFrameData)(&view.Device()))};
}

TEST_P(TexturedLineDraws, ADashedLineOfOneOpaqueColourTakesTwoDrawsAndLooksAsEachDashDrawnAtOnce) {
    // Dashes of 6 pixels every 9 along rows 2 pixels apart, and along a falling diagonal across them: each dash's
    // fringe reaches over the last pixels of the dashes beside it.
    std::vector<std::array<ZT_Point, 2>> dashes;
    for (int row = 0; row < 30; ++row) {
        for (int i = 0; i < 15; ++i) {
            const float x = float(10 + i * 9 + row % 3), y = float(20 + row * 2);
            dashes.push_back({ZT_Point{x, y, 0}, ZT_Point{x + 6, y, 0}});
        }
    }
    for (int i = 0; i < 60; ++i) {
        const float x = float(12 + i * 3), y = float(100 - i);
        dashes.push_back({ZT_Point{x, y, 0}, ZT_Point{x + 2, y - 1, 0}});
    }
    ASSERT_EQ(dashes.size(), 510u);
    for (const EngineLineWay& way :
         {EngineLineWay{"Quib mode off", false, false}, EngineLineWay{"draw order off", true, false}}) {
        // One colour, or every other dash of a second: a dash of another colour may cover the last pixels before
        // it, so it draws them first.
        for (const auto& [color, second] :
             {std::pair{kBlack, kBlack}, std::pair{0xFF2060A0u, 0xFF2060A0u}, std::pair{0xFF2060A0u, 0xFFA02060u}}) {
            SCOPED_TRACE(std::format("{}, dashes of {:08X} and {:08X}", way.name, color, second));
            const std::unique_ptr<Host::View> view =
                OpenEngineLineView(Module(), GetParam(), Level::Advanced, kWidth, kHeight, way,
                                   static_cast<int32_t>(HQGeom::TexturedLines));
            ZT_Rendition pen = view->Pen(color);
            pen.set_anti_aliasing(true);
            ZT_Rendition other = view->Pen(second);
            other.set_anti_aliasing(true);
            // A plain line of another colour wholly outside the window draws nothing, but taking its batch draws
            // what the others hold: after each dash, it draws the dash and its last pixel at once.
            const ZT_Rendition breaker = view->Pen(kRed);
            const ZT_Point outside[] = {{-500, -500, 0}, {-490, -500, 0}};
            const auto dashed = [&](bool eachAtOnce) {
                return DrawnAndCounted(*view, [&] {
                    for (size_t i = 0; i < dashes.size(); ++i) {
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, i % 2 ? other : pen, 2, dashes[i].data());
                        if (eachAtOnce)
                            view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, breaker, 2, outside);
                    }
                });
            };
            const CountedPicture together = dashed(false);
            const CountedPicture atOnce = dashed(true);
            KeepPicture(together.picture,
                        std::format("{}_{:08X}_{:08X}", way.quibMode ? "order_off" : "quib_off", color, second));
            // One colour: the lines in one draw and their last pixels in another. (With the draw thread the log may
            // miss some of the draws that the thread makes.)
            if (color == second) {
                EXPECT_LE(together.draws, 2);
            }
            // The picture to compare with is drawn a dash at a time.
            EXPECT_GE(atOnce.draws, 500);
            EXPECT_TRUE(SamePicture(together.picture, atOnce.picture));
            // Every dash shows: its first pixel in the pen's colour or near it.
            EXPECT_GT(InkedPixels(together.picture, kPaper), 510 * 3);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
