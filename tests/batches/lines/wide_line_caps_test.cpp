// The caps and joins of a smoothed wide line whose turns are tighter than its weight, pixel by pixel against the
// distance of each pixel centre from the line.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <algorithm>
#include <cmath>
#include <format>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class SmoothedWideLineCaps : public OrderedLines {
protected:
    SmoothedWideLineCaps() : OrderedLines(/*smooth=*/true) {}
};
INSTANTIATE_ON_EVERY_SETUP(SmoothedWideLineCaps);

double DistanceFromSegment(double px, double py, const ZT_Point& a, const ZT_Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

/// The smoothing of a wide line of odd width W at t pixels from its centre line: 1 below h - 0.5, then
/// 1.1 exp(-(max(0, t - (W - 1) / 2))^2 / 0.55125), nothing beyond h + 1.
double SmoothedCoverage(double t, double width) {
    const double h = width / 2;
    if (t < h - 0.5)
        return 1;
    if (t > h + 1)
        return 0;
    const double excess = std::max(0.0, t - (width - 1) / 2);
    return 1.1 * std::exp(-excess * excess / 0.55125);
}

/// A zigzag of five teeth 2 pixels apart and 5 pixels tall (turns of 136 degrees between segments of 5.4 pixels), with
/// round caps and joins: its shape is the union of round-ended segments, so each pixel's alpha is the colour's times
/// the smoothing at the pixel centre's distance from the line. Opaque and half black at weight 6 (7
/// pixels), half black at weight 9.
TEST_P(SmoothedWideLineCaps, DrawEveryPixelOfAZigzagTighterThanItsWeightOnce) {
    std::vector<ZT_Point> zigzag;
    for (int i = 0; i < 6; ++i)
        zigzag.push_back({40.2f + 2.0f * static_cast<float>(i), 50.3f + 5.0f * static_cast<float>(i % 2), 0});
    struct Case {
        uint32_t argb;
        int32_t weight;
        double width;
    };
    for (const Case& c : {Case{0xFF000000, 6, 7}, Case{0x80000000, 6, 7}, Case{0x80000000, 9, 9}}) {
        SCOPED_TRACE(std::format("colour {:08X}, weight {}", c.argb, c.weight));
        Begin();
        ZT_Rendition pen(Driver());
        pen.set_color(ZT_RGB32::from_argb(c.argb));
        pen.set_line_weight(c.weight);
        pen.set_anti_aliasing(true);
        pen.set_transparency((c.argb >> 24) != 0xFF);
        pen.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Round);
        pen.set_line_join(ZT_Line_Join::Round);
        Driver().DrawPolyline(pen, static_cast<int>(zigzag.size()), zigzag.data(), kStandardDrawDC);
        const Picture picture = EndReadAndKeep(std::format("weight_{}_alpha_{:02X}", c.weight, c.argb >> 24), 4);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Pixel centres with the draw-order byte set lie at (x + 0.5, y + 0.5).
                double distance = 1e9;
                for (size_t i = 0; i + 1 < zigzag.size(); ++i)
                    distance = std::min(distance, DistanceFromSegment(x + 0.5, y + 0.5, zigzag[i], zigzag[i + 1]));
                // A centre within a hair of where the smoothing starts may fall either way.
                if (std::abs(distance - (c.width / 2 - 0.5)) < 1e-3)
                    continue;
                const double alpha = std::min(1.0, (c.argb >> 24) / 255.0 * SmoothedCoverage(distance, c.width));
                const int expected = static_cast<int>(std::lround(255 * (1 - alpha)));
                const int gray = static_cast<int>(picture.AtDevice(x, y) & 0xFF);
                if (std::abs(gray - expected) > 6 && ++wrong <= 8)
                    ADD_FAILURE() << std::format("pixel ({}, {}) at {:.2f} from the line is {}, not {}", x, y, distance,
                                                 gray, expected);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

/// A line that turns at a point given twice, in two colours, from black to blue: from (60.3, 50.2) to (90.3, 50.2) in
/// segments of 6 pixels, then a right angle, and 30 pixels on in steps of 6; weight 6, round joins and caps, opaque
/// and half opaque. The red channel holds the coverage alone, whatever the blue: every pixel's against the smoothing at
/// its centre's distance from the line.
TEST_P(SmoothedWideLineCaps, CoverATurnAtAPointGivenTwiceInTwoColours) {
    std::vector<ZT_Point> line;
    std::vector<uint32_t> blues;
    for (int i = 0; i < 5; ++i) {
        line.push_back({60.3f + 6.0f * static_cast<float>(i), 50.2f, 0});
        blues.push_back(0);
    }
    for (int i = 0; i <= 5; ++i) {
        line.push_back({90.3f, 50.2f + 6.0f * static_cast<float>(i), 0});
        blues.push_back(i == 0 ? 0 : 0xFF);
    }
    line.insert(line.begin() + 6, line[5]);
    blues.insert(blues.begin() + 6, 0xFF);
    const double width = 7;
    for (const uint32_t alpha : {0xFFu, 0x80u}) {
        SCOPED_TRACE(std::format("alpha {:02X}", alpha));
        std::vector<ZT_RGB32> colours;
        for (const uint32_t blue : blues)
            colours.push_back(ZT_RGB32::from_argb(alpha << 24 | blue));
        Begin();
        ZT_Rendition pen(Driver());
        pen.set_color(ZT_RGB32::from_argb(alpha << 24));
        pen.set_line_weight(6);
        pen.set_anti_aliasing(true);
        pen.set_transparency(alpha != 0xFF);
        pen.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Round);
        pen.set_line_join(ZT_Line_Join::Round);
        Driver().DrawGouraudPolyline(pen, static_cast<int>(line.size()), line.data(), colours.data(), &kStandardDrawDC);
        const Picture picture = EndReadAndKeep(std::format("alpha_{:02X}", alpha), 4);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                double distance = 1e9;
                for (size_t i = 0; i + 1 < line.size(); ++i)
                    distance = std::min(distance, DistanceFromSegment(x + 0.5, y + 0.5, line[i], line[i + 1]));
                if (std::abs(distance - (width / 2 - 0.5)) < 1e-3)
                    continue;
                const double a = std::min(1.0, alpha / 255.0 * SmoothedCoverage(distance, width));
                const int expected = static_cast<int>(std::lround(255 * (1 - a)));
                const int red = static_cast<int>(Red(picture.AtDevice(x, y)));
                if (std::abs(red - expected) > 6 && ++wrong <= 8)
                    ADD_FAILURE() << std::format("pixel ({}, {}) at {:.2f} from the line has red {}, not {}", x, y,
                                                 distance, red, expected);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
