// Wide lines of the 3D device's engine path at the edges of what a host can hand them: ends far beyond the window,
// the widest weights, segments shorter than the weight.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <format>
#include <utility>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// The host's draw order on, under which the engine path takes wide lines; smoothing on or off, switched first since
/// setting the device up again forgets the host's draw-order flag.
class WideLineLimits : public OrderedLines {
protected:
    explicit WideLineLimits(bool smooth) : OrderedLines(smooth) {}

    /// A polyline given in doubles, drawn in floats or in doubles.
    void Draw(const ZT_Rendition& pen, const std::vector<ZT_Point_D>& points, bool inDoubles) {
        if (inDoubles) {
            Driver().DrawPolyline<ZT_Point_D>(pen, static_cast<int>(points.size()), points.data(), kStandardDraw2DD);
            return;
        }
        std::vector<ZT_Point> single;
        for (const ZT_Point_D& point : points)
            single.push_back({static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)});
        Driver().DrawPolyline(pen, static_cast<int>(single.size()), single.data(), kStandardDrawDC);
    }

    /// Lines that reach `reach` pixels beyond the window, each along a direction that floats and doubles both hold
    /// exactly at every reach (along an axis, or a slope of one half through the origin), so that the same lines with
    /// `reach` at a few hundred pixels lie over the same pixels of the window. They do not cross, so that the order
    /// in which their batches are drawn does not show.
    std::vector<std::vector<ZT_Point_D>> FarShapes(double reach) const {
        return {
            // Across the window, both ends far off.
            {{-reach, 94, 0}, {reach, 94, 0}},
            // A cap inside at each end, the segments between them far off: two pieces of one line.
            {{20, 78, 0}, {reach, 78, 0}, {reach, 62, 0}, {20, 62, 0}},
            // A join inside the window between two segments that start and end far off.
            {{-reach, -reach / 2, 0}, {100, 50, 0}, {100, -reach, 0}},
            // A closed line whose join at its first point lies inside.
            {{150, 10, 0}, {150, -reach, 0}, {reach, -reach, 0}, {reach, 10, 0}, {150, 10, 0}},
        };
    }

    /// Draws the shapes with ends `reach` off and with ends 400 pixels off, with caps and joins that differ at the
    /// ends, opaque and translucent, and expects the same pictures.
    void ExpectFarEndsDrawnAsNearOnes() {
        constexpr double kNear = 400;
        struct Pen {
            uint32_t color;
            ZT_Line_Join join;
        };
        const Pen pens[] = {{0xFF000000, ZT_Line_Join::Miter}, {0x800000FF, ZT_Line_Join::Round}};
        for (const Pen& style : pens) {
            ZT_Rendition pen(Driver());
            pen.set_color(ZT_RGB32::from_argb(style.color));
            pen.set_transparency(style.color < 0xFF000000);
            pen.set_line_weight(6);
            pen.set_anti_aliasing(true);
            pen.set_line_caps(ZT_Line_Cap::Square, ZT_Line_Cap::Round);
            pen.set_line_join(style.join);
            Begin();
            for (const std::vector<ZT_Point_D>& shape : FarShapes(kNear))
                Draw(pen, shape, true);
            const Picture nearby = EndReadAndKeep("far_ends_near", 3);
            ASSERT_GT(kWidth * kHeight - nearby.Count(kWhite), 2000);
            for (const double reach : {1e15, 1e19, 1e30, 3e38}) {
                for (const bool inDoubles : {false, true}) {
                    SCOPED_TRACE(std::format("0x{:08X}, ends {} pixels off, in {}", style.color, reach,
                                             inDoubles ? "doubles" : "floats"));
                    Begin();
                    for (const std::vector<ZT_Point_D>& shape : FarShapes(reach))
                        Draw(pen, shape, inDoubles);
                    const Picture picture = EndReadAndKeep("far_ends", 3);
                    EXPECT_EQ(CountDifferences(picture, nearby, 2), 0);
                }
            }
        }
    }

    /// Draws a straight line with butt ends on the centres of pixels 40 and 160 of row 50, of two points and of three
    /// (the middle one at 100), at weights from 300, whose half exceeds the segments' 60 pixels, to the widest, and
    /// expects the columns from 40 to 160 covered in every row, once, and nothing beyond: a butt end's line through a
    /// pixel's centre gives the pixel to the body, and no join of a line that does not turn reaches past its ends.
    /// Smoothed, the column beyond each end takes the butt end's smoothing one pixel off, 1.1 exp(-1 / 0.55125) x 0.8
    /// of the alpha: 218 of black over white, 237 of half black.
    void ExpectAStraightLineFilledBetweenItsButtEnds(bool smooth) {
        constexpr int kFrom = 40, kMiddle = 100, kTo = 160, kY = 50;
        for (const auto& [weight, alpha] :
             {std::pair(300, 1.0), std::pair(300, 0.5), std::pair(10000, 1.0), std::pair(1000000, 1.0),
              std::pair(1000000, 0.5), std::pair(1 << 30, 1.0), std::pair(INT32_MAX, 1.0), std::pair(INT32_MAX, 0.5)}) {
            const auto over = [alpha](double coverage) { return static_cast<int>(255 * (1 - alpha * coverage) + 0.5); };
            const int inside = over(1);
            const int beside = smooth ? over(0.8 * 1.1 * std::exp(-1 / 0.55125)) : 255;
            for (const bool threePoints : {false, true}) {
                SCOPED_TRACE(std::format("weight {}, alpha {}, {} points", weight, alpha, threePoints ? 3 : 2));
                ZT_Rendition pen(Driver());
                pen.set_color(ZT_RGB32::from_argb(alpha < 1 ? 0x80000000 : 0xFF000000));
                pen.set_transparency(alpha < 1);
                pen.set_line_weight(weight);
                pen.set_anti_aliasing(true);
                pen.set_line_caps(ZT_Line_Cap::Butt, ZT_Line_Cap::Butt);
                Begin();
                std::vector<ZT_Point> line = {Centre(kFrom, kY), Centre(kTo, kY)};
                if (threePoints)
                    line.insert(line.begin() + 1, Centre(kMiddle, kY));
                Driver().DrawPolyline(pen, static_cast<int>(line.size()), line.data(), kStandardDrawDC);
                const Picture picture = EndReadAndKeep("straight_butt_ends", 2);
                int wrong = 0;
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        const int expected = x >= kFrom && x <= kTo           ? inside
                                             : x == kFrom - 1 || x == kTo + 1 ? beside
                                                                              : 255;
                        wrong += std::abs(static_cast<int>(picture.AtDevice(x, y) & 0xFF) - expected) > 3;
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
};

class SmoothWideLineLimits : public WideLineLimits {
protected:
    SmoothWideLineLimits() : WideLineLimits(/*smooth=*/true) {}
};
INSTANTIATE_ON_EVERY_SETUP(SmoothWideLineLimits);

class HardWideLineLimits : public WideLineLimits {
protected:
    HardWideLineLimits() : WideLineLimits(/*smooth=*/false) {}
};
INSTANTIATE_ON_EVERY_SETUP(HardWideLineLimits);

TEST_P(SmoothWideLineLimits, DrawTheWindowsPartOfLinesWhoseEndsLieFarBeyondIt) {
    ExpectFarEndsDrawnAsNearOnes();
}

TEST_P(HardWideLineLimits, DrawTheWindowsPartOfLinesWhoseEndsLieFarBeyondIt) {
    ExpectFarEndsDrawnAsNearOnes();
}

TEST_P(SmoothWideLineLimits, FillAStraightLineBetweenItsButtEndsAtEveryWeight) {
    ExpectAStraightLineFilledBetweenItsButtEnds(true);
}

TEST_P(HardWideLineLimits, FillAStraightLineBetweenItsButtEndsAtEveryWeight) {
    ExpectAStraightLineFilledBetweenItsButtEnds(false);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
