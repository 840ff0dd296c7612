// The pixels of the rasteriser's own one-pixel lines, from a line's equation. Each API has its own rule: Direct3D 11
// takes in each column of an x-major line the one pixel whose centre lies nearest it (within half a pixel along y);
// Direct3D 12 here draws a line as a rectangle one pixel wide, taking every pixel whose centre lies within half a
// pixel of it across, which along y is half a pixel times the square root of (1 + slope^2).
#pragma once

#include <cmath>
#include <format>

#include "support/api.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {

/// How near to a rule's limit a pixel centre may lie and a case still say which way it goes: eight steps of the
/// rasterisers' grid of 1/256 pixel.
inline constexpr double kAliasedTieMargin = 1.0 / 32;

/// Where pixel (i, j)'s centre lies in the coordinates of a line: at (i + x, j + y).
struct PixelCentres {
    double x = 0;
    double y = 0;
};

/// Colours in `picture` the pixels that the x-major line through (x0, y0) and (x1, y1) covers by the rule of `api`,
/// across the whole picture. Fails the test where a pixel centre lies within `kAliasedTieMargin` of the rule's limit,
/// which no expectation could decide.
inline void AddAliasedLine(Picture& picture, const Api& api, PixelCentres centres, double x0, double y0, double x1,
                           double y1, uint32_t color) {
    const double slope = (y1 - y0) / (x1 - x0);
    EXPECT_LT(std::fabs(slope), 1.0) << "the line is not x-major";
    const double reach = api == kDx11 ? 0.5 : 0.5 * std::sqrt(1 + slope * slope);
    for (int j = 0; j < picture.Height(); ++j) {
        for (int i = 0; i < picture.Width(); ++i) {
            const double x = i + centres.x;
            const double along = std::fabs(j + centres.y - (y0 + (x - x0) * slope));
            EXPECT_GT(std::fabs(along - reach), kAliasedTieMargin) << std::format("pixel ({}, {}) is a tie", i, j);
            if (along < reach)
                Fill(picture, {i, i, j, j}, color);
        }
    }
}

}  // namespace Brivant::Graphics::Testing
