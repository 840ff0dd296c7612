// A line of more points than the 2D pipeline's batch holds is written in pieces, a full batch drawn between them.
// Where a piece ends the line goes on: it is drawn there as where it is whole, with the join of the corner and each
// pixel blended once, not as two capped ends laid over each other, nor as a line's end with its last pixel. A closed
// line so cut is closed as one that fits a batch. On both devices, which share the pipeline.
#include <cmath>
#include <format>
#include <memory>
#include <optional>
#include <vector>

#include "actions_3d_fixture.h"
#include "hq2d/renderers/base_line_renderer.h"

namespace Brivant::Graphics::Testing {
namespace {

using LineCuts3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LineCuts3D);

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

/// A line that starts at (10.5, 10.5), runs along the view's bottom and out, `far` points of a zigzag below the view
/// and back up its left side to close where it began.
std::vector<ZT_Point> ClosedLine(int farPoints) {
    std::vector<ZT_Point> points{{10.5f, 10.5f, 0}, {40.5f, 10.5f, 0}, {40.5f, -20.5f, 0}};
    for (int i = 0; i < farPoints; ++i)
        points.push_back({40.5f - 1.5f * static_cast<float>(i), -100.2f + 3.0f * static_cast<float>(i % 2), 0});
    points.push_back({10.5f, -20.5f, 0});
    points.push_back({10.5f, 10.5f, 0});
    return points;
}

/// The host's logical integers for pixel coordinates in `kLogicalWindow`: a hundred units a pixel.
std::vector<ZT_DCI_Point> Logical(const std::vector<ZT_Point>& points) {
    std::vector<ZT_DCI_Point> logical;
    for (const ZT_Point& point : points)
        logical.push_back(
            {static_cast<int32_t>(std::lround(100 * point.x)), static_cast<int32_t>(std::lround(100 * point.y)), 0});
    return logical;
}

/// A line type for each segment of a line of up to a batch and a few hundred points: such a set the GPU draws, a hatch
/// pattern in the hatch lines' renderer.
ZT_Line_Type_Set EverySegmentIn(const ZT_Line_Type_Pattern& pattern) {
    return ZT_Line_Type_Set(
        std::vector<ZT_Line_Type>(HQ2D::HQBaseLineRenderer::kBatchPoints + 200, ZT_Line_Type(pattern, 1)));
}

const ZT_Line_Type_Pattern kHatch({6, -2}, ZT_End_Mode::Solid, ZT_Pattern_Class::Hatch);

/// A picture of a polyline in pixels on white.
Picture DrawnLine(Host::View& view, bool device3D, const ZT_Rendition& pen, const std::vector<ZT_Point>& points) {
    return PictureOnEither(view, device3D, kPaper, {}, [&] {
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, static_cast<int>(points.size()), points.data());
    });
}

TEST_P(LineCuts3D, AWideLineIsDrawnAcrossTheCutOfAFullBatchAsWhereItIsWhole) {
    constexpr int kBatch = HQ2D::HQBaseLineRenderer::kBatchPoints;
    struct Case {
        const char* name;
        uint32_t color;
        bool glow;
        int batch;  ///< The points that the line's index stream takes in one batch: a glow's holds half as many.
        bool hatched = false;
    };
    const Case cases[] = {{"translucent", 0x80FF0000, false, kBatch},
                          {"glowing", 0xFF00A000, true, kBatch / 2},
                          {"hatched", 0x80FF0000, false, kBatch, true}};
    for (const bool device3D : {true, false}) {
        const std::unique_ptr<Host::View> view =
            OpenGatedView(Module(), GetParam(), Level::Advanced, device3D, kWidth, kHeight, 1);
        for (const Case& c : cases) {
            ZT_Rendition pen = RenditionOf(*view, {c.name, c.color, 7, c.glow});
            pen.set_line_join(ZT_Line_Join::Miter);
            pen.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Square);
            if (c.hatched)
                pen.set_line_type_set(EverySegmentIn(kHatch));
            const auto draw = [&](const std::vector<ZT_Point>& points) {
                return DrawnLine(*view, device3D, pen, points);
            };
            const Picture whole = draw(LongLine(4));
            ASSERT_GT(InkedPixels(whole, kPaper), 300);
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

// Without smoothing a thin line is the rasteriser's own, which leaves out each segment's last pixel; only the segment
// that ends the line draws it. A translucent line shows a pixel drawn twice, or one added at the cut.
TEST_P(LineCuts3D, AThinLineWithoutSmoothingIsDrawnAcrossTheCutOfAFullBatchAsWhereItIsWhole) {
    constexpr int kBatch = HQ2D::HQBaseLineRenderer::kBatchPoints;
    for (const bool logical : {false, true}) {
        const std::unique_ptr<Host::View> view =
            OpenGatedView(Module(), GetParam(), Level::Advanced, /*device3D=*/true, kWidth, kHeight, 1);
        view->Device().set_option("AAType", 0);
        // The driver keeps the logical window only while the retained mode is on.
        view->Get(Options::Enable2DRetainMode)(true);
        view->Establish();
        ZT_Rendition pen = view->Pen(0x80FF0000);
        pen.set_transparency(true);
        pen.set_integer_coordinates(logical);
        PictureSection section;
        if (logical)
            section.logicalWindow = std::pair{kLogicalWindow, kMappedWindow};
        const auto draw = [&](const std::vector<ZT_Point>& points) {
            return PictureOnEither(*view, true, kPaper, section, [&] {
                if (logical) {
                    const std::vector<ZT_DCI_Point> integers = Logical(points);
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, static_cast<int>(integers.size()),
                               integers.data());
                } else {
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, static_cast<int>(points.size()),
                               points.data());
                }
            });
        };
        const Picture whole = draw(LongLine(4));
        ASSERT_GT(InkedPixels(whole, kPaper), 60);
        for (int before = kBatch - 12; before <= kBatch; ++before) {
            SCOPED_TRACE(std::format("{}, {} points before", logical ? "logical" : "pixels", before));
            const Picture picture = draw(LongLine(before));
            EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return whole.AtDevice(x, y); }), 0);
        }
    }
}

TEST_P(LineCuts3D, AClosedLineLongerThanABatchIsClosedAsOneThatFitsIt) {
    constexpr int kBatch = HQ2D::HQBaseLineRenderer::kBatchPoints;
    struct Case {
        const char* name;
        uint32_t color;
        int weight;
        bool glow;
        std::optional<ZT_Line_Type_Pattern> pattern;  ///< For every segment.
        bool aliased;                                 ///< Without smoothing, which only the 3D device offers.
    };
    const Case cases[] = {
        {"thin without smoothing", 0x80FF0000, 1, false, {}, true},
        {"wide", 0x80FF0000, 5, false, {}, false},
        {"wide without smoothing", 0x80FF0000, 5, false, {}, true},
        {"wide and dashed", 0xFF0000FF, 5, false, ZT_Line_Type_Pattern({4, -3}), false},
        {"wide and hatched", 0x80FF0000, 5, false, kHatch, false},
        {"glowing", 0xFF00A000, 1, true, {}, false},
    };
    for (const bool device3D : {true, false}) {
        for (const Case& c : cases) {
            if (c.aliased && !device3D)
                continue;
            SCOPED_TRACE(std::format("{} device, {}", device3D ? "3D" : "2D", c.name));
            const std::unique_ptr<Host::View> view =
                OpenGatedView(Module(), GetParam(), Level::Advanced, device3D, kWidth, kHeight, 1);
            if (c.aliased) {
                view->Device().set_option("AAType", 0);
                view->Establish();
            }
            ZT_Rendition pen = RenditionOf(*view, {c.name, c.color, c.weight, c.glow});
            pen.set_transparency(true);
            pen.set_line_join(ZT_Line_Join::Miter);
            if (c.pattern)
                pen.set_line_type_set(EverySegmentIn(*c.pattern));
            const Picture fitting = DrawnLine(*view, device3D, pen, ClosedLine(2));
            ASSERT_GT(InkedPixels(fitting, kPaper), 40);
            const Picture cut = DrawnLine(*view, device3D, pen, ClosedLine(kBatch + 100));
            EXPECT_EQ(PixelsApartFrom(cut, [&](int x, int y) { return fitting.AtDevice(x, y); }), 0);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
