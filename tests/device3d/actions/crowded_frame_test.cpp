// A frame far larger than a batch: polylines laid over the same pixels pass after pass, each pass in a colour of its
// own, with the vertex data of many batches and many pages of upload memory in flight at once.
#include <gmock/gmock.h>

#include <format>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using CrowdedFrame3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(CrowdedFrame3D);

/// Neighbouring passes differ by at least 30 in red or blue; rows differ in green.
uint32_t PassColor(int pass, int row) {
    return 0xFF000000 | uint32_t(pass * 37 % 200 + 20) << 16 | uint32_t(row * 5) << 8 | uint32_t(pass % 7 * 30);
}

/// 300 passes of 44 rows of 30 points each: every pixel of a row shows its last pass, within the little that the
/// smoothing of the 2D pipeline takes off a line's coverage, on the 2D pipeline and on the engine path.
TEST_P(CrowdedFrame3D, EveryPixelShowsTheLastOfThePassesOverIt) {
    constexpr int kPasses = 300;
    constexpr int kFirstRow = 2;
    constexpr int kEndRow = 46;
    for (const auto& [level, quibMode] : {std::pair{Level::Advanced, true}, std::pair{Level::Fallback, false}}) {
        SCOPED_TRACE(std::to_string(int(level)));
        View3D& view = OpenAt(level, quibMode);
        view.Begin();
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int row = kFirstRow; row < kEndRow; ++row) {
                // Through the centres of pixels (2, row) to (60, row).
                std::vector<ZT_Point> points;
                for (int x = 2; x <= 60; x += 2)
                    points.push_back({float(x) + 0.5f, float(row), 0});
                view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, PassColor(pass, row)), int(points.size()),
                           points.data());
            }
        }
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, "passes");

        std::vector<std::string> wrong;
        for (int row = kFirstRow; row < kEndRow; ++row) {
            for (int x = 4; x <= 58; ++x) {
                const uint32_t expected = PassColor(kPasses - 1, row);
                if (Host::ColorDistance(picture.AtDevice(x, row), expected) > 6) {
                    wrong.push_back(
                        std::format("({}, {}): {:08x} for {:08x}", x, row, picture.AtDevice(x, row), expected));
                    break;
                }
            }
        }
        EXPECT_THAT(wrong, testing::IsEmpty());
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
