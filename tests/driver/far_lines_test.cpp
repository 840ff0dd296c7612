// One-pixel lines whose points lie far outside the window: ten thousand pixels off and more, one rasteriser filled the
// half-plane beside such a line, and a million pixels off drew nothing. The lines reach the rasteriser cut to a band
// around the window, and must draw the very pixels that the line itself covers in the window, by each API's rule.
#include <cmath>
#include <format>
#include <string>
#include <vector>

#include "support/aliased_lines.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

/// The line y = intercept + slope x, and its point at x.
struct Line {
    double intercept;
    double slope;

    ZT_Point At(double x) const { return {static_cast<float>(x), static_cast<float>(intercept + slope * x), 0}; }
};

// Two parallel lines through the window, far from any tie of either rule for either device's pixel centres.
constexpr Line kLower{1.94, 0.75};
constexpr Line kUpper{5.94, 0.75};

struct FarLine {
    const char* name;
    std::vector<ZT_Point> points;
};

/// The pixels that the segments of `points` cover by the rule of `api`, each segment drawn across the whole window.
Picture Expected(const std::vector<ZT_Point>& points, const Api& api, PixelCentres centres, uint32_t color) {
    Picture picture(kWidth, kHeight, kWindowColor);
    for (size_t s = 0; s + 1 < points.size(); ++s) {
        const ZT_Point& a = points[s];
        const ZT_Point& b = points[s + 1];
        EXPECT_TRUE(std::fmin(a.x, b.x) < -1 && std::fmax(a.x, b.x) > kWidth + 1) << "a segment ends in the window";
        AddAliasedLine(picture, api, centres, a.x, a.y, b.x, b.y, color);
    }
    return picture;
}

class FarLines : public DriverTest {};
INSTANTIATE_ON_EVERY_API(FarLines);

// The 2D device draws the rasteriser's lines at Basic alone, the 3D device at every level. A Gouraud line of one colour
// takes the gradient kinds, which are cut apart from the plain ones.
TEST_P(FarLines, DrawTheirOwnPixelsInTheWindow) {
    const FarLine lines[] = {
        {"both ends ten thousand pixels off", {kLower.At(-1e4), kLower.At(1e4)}},
        {"both ends a million pixels off", {kLower.At(-1e6), kLower.At(1e6)}},
        {"one end near, the other a million pixels off", {kLower.At(-20), kLower.At(1e6)}},
        {"a polyline that turns a million pixels off", {kLower.At(-20), kLower.At(1e6), kUpper.At(-20)}},
    };
    for (const bool device3D : {false, true}) {
        Open({.width = kWidth, .height = kHeight, .level = Level::Basic, .device3D = device3D});
        const PixelCentres centres = device3D ? PixelCentres{0.5, -0.5} : PixelCentres{0, 0};
        const auto drawEach = [&] {
            for (const FarLine& line : lines) {
                const Picture expected = Expected(line.points, GetParam(), centres, kRed);
                const int count = static_cast<int>(line.points.size());
                const std::vector<ZT_RGB32> colors(line.points.size(), Rgb(kRed));
                const Picture plain = Render([&](View& view) {
                    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(kRed), count, line.points.data());
                });
                const Picture gouraud = Render([&](View& view) {
                    view.Draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, view.Pen(kRed), count, line.points.data(),
                              colors.data());
                });
                const std::string label = std::format("{} device, {}", device3D ? "3D" : "2D", line.name);
                EXPECT_TRUE(SamePicture(plain, expected)) << label;
                EXPECT_TRUE(SamePicture(gouraud, expected)) << label << ", Gouraud";
            }
        };
        if (device3D)
            ForEachLevel(drawEach);
        else
            drawEach();
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
