// One-pixel lines whose points lie far outside the window: ten thousand pixels off and more, one rasteriser filled the
// half-plane beside such a line, and a million pixels off drew nothing. The lines reach the rasteriser cut to a band
// around the window, and must draw the very pixels that the line itself covers in the window.
//
// The pixels come from the line's equation. Each API has its own rule for the rasteriser's lines, and both are
// checked: Direct3D 11 takes in each column of an x-major line the one pixel whose centre lies nearest it (within half
// a pixel along y); Direct3D 12 here draws a line as a rectangle one pixel wide, taking every pixel whose centre lies
// within half a pixel of it across, which along y is half a pixel times the square root of (1 + slope^2).
#include <cmath>
#include <format>
#include <string>
#include <vector>

#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

/// How near to a rule's limit a pixel centre may lie and the case still say which way it goes: eight steps of the
/// rasterisers' grid of 1/256 pixel.
constexpr double kTieMargin = 1.0 / 32;

/// Where a device puts the centre of pixel (i, j), in its DC coordinates: the 2D device on (i, j), the 3D device
/// on (i + 0.5, j - 0.5).
struct PixelCentres {
    double x = 0;
    double y = 0;
};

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
        const double x0 = points[s].x, y0 = points[s].y, x1 = points[s + 1].x, y1 = points[s + 1].y;
        EXPECT_TRUE(std::fmin(x0, x1) < -1 && std::fmax(x0, x1) > kWidth + 1) << "a segment ends in the window";
        const double slope = (y1 - y0) / (x1 - x0);
        EXPECT_LT(std::fabs(slope), 1.0) << "a segment is not x-major";
        const double reach = api == kDx11 ? 0.5 : 0.5 * std::sqrt(1 + slope * slope);
        for (int j = 0; j < kHeight; ++j) {
            for (int i = 0; i < kWidth; ++i) {
                const double x = i + centres.x;
                const double along = std::fabs(j + centres.y - (y0 + (x - x0) * slope));
                EXPECT_GT(std::fabs(along - reach), kTieMargin) << std::format("pixel ({}, {}) is a tie", i, j);
                if (along < reach)
                    Fill(picture, {i, i, j, j}, color);
            }
        }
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
