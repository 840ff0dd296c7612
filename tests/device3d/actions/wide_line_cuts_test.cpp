// A wide line of more points than the 2D pipeline's batch holds is written in pieces, a full batch drawn between
// them. Where a piece ends the line goes on: it is drawn there as where it is whole, with the join of the corner and
// each pixel blended once, not as two capped ends laid over each other. On both devices, which share the pipeline.
#include <format>
#include <memory>
#include <vector>

#include "actions_3d_fixture.h"
#include "hq2d/renderers/base_line_renderer.h"

namespace Brivant::Graphics::Testing {
namespace {

using WideLineCuts3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(WideLineCuts3D);

constexpr int kWidth = 64, kHeight = 48;

/// `before` points of a zigzag far below the view, 1.5 pixels apart and 3 high, so that none is left out as lying on
/// a straight run; then a line that enters the view and turns three times in it.
std::vector<ZT_Point> LongLine(int before) {
    std::vector<ZT_Point> points;
    for (int i = 0; i < before; ++i)
        points.push_back({-30000.3f + 1.5f * static_cast<float>(i), -100.2f + 3.0f * static_cast<float>(i % 2), 0});
    for (const ZT_Point point : {ZT_Point{-10.3f, 10.2f, 0}, ZT_Point{10.3f, 20.2f, 0}, ZT_Point{30.3f, 40.2f, 0},
                                 ZT_Point{50.3f, 20.2f, 0}, ZT_Point{60.3f, 45.2f, 0}})
        points.push_back(point);
    return points;
}

TEST_P(WideLineCuts3D, AWideLineIsDrawnAcrossTheCutOfAFullBatchAsWhereItIsWhole) {
    constexpr int kBatch = HQ2D::HQBaseLineRenderer::kBatchPoints;
    struct Case {
        const char* name;
        uint32_t color;
        bool glow;
        int batch;  ///< The points that the line's index stream takes in one batch: a glow's holds half as many.
    };
    const Case cases[] = {{"translucent", 0x80FF0000, false, kBatch}, {"glowing", 0xFF00A000, true, kBatch / 2}};
    for (const bool device3D : {true, false}) {
        const std::unique_ptr<Host::View> view =
            OpenGatedView(Module(), GetParam(), Level::Advanced, device3D, kWidth, kHeight, 1);
        for (const Case& c : cases) {
            ZT_Rendition pen = view->Pen(c.color);
            pen.set_line_weight(7);
            pen.set_line_join(ZT_Line_Join::Miter);
            pen.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Square);
            if (c.glow)
                pen.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
            const auto draw = [&](const std::vector<ZT_Point>& points) {
                return PictureOnEither(*view, device3D, kPaper, {}, [&] {
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, static_cast<int>(points.size()),
                               points.data());
                });
            };
            const Picture whole = draw(LongLine(4));
            ASSERT_GT(InkedPixels(whole, kPaper), 400);
            // A batch is cut a few points short of being full, and each point of the line in the view falls at the
            // cut for one of these.
            for (int before = c.batch - 16; before <= c.batch; ++before) {
                SCOPED_TRACE(std::format("{} device, {}, {} points before", device3D ? "3D" : "2D", c.name, before));
                const Picture picture = draw(LongLine(before));
                EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return whole.AtDevice(x, y); }), 0);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
