// Where a line along an ellipse may ink a picture, for the tests that hold each inked pixel against the ellipse's own
// maths rather than against another drawing of it.
#pragma once

#include <cmath>

#include "host/picture.h"

namespace Brivant::Graphics::Testing {

/// An ellipse in window pixels, y upward, its axes along x and y.
struct PixelEllipse {
    double cx = 0;
    double cy = 0;
    double rx = 1;
    double ry = 1;

    /// Pixels from (x, y) to the ellipse, to first order (|F| / |grad F| of F = u^2 + v^2 - 1): exact to far below a
    /// pixel near a curve whose radii are many pixels.
    double FromCourse(double x, double y) const {
        const double u = (x - cx) / rx;
        const double v = (y - cy) / ry;
        return std::abs(u * u + v * v - 1) / std::hypot(2 * u / rx, 2 * v / ry);
    }
};

/// What a picture of a line along an ellipse inks where it should not, and where it leaves out what it should ink.
struct CourseMisses {
    int strays = 0;  ///< Inked pixels whose centres lie beyond the reach, or any inked pixel when nothing should show.
    int gaps = 0;    ///< Columns of the checked range that hold no inked pixel, when the line should show.
};

/// Holds the picture against the ellipse: a pixel is inked when it lies 64 or more from `paper`; a line inks pixels
/// whose centres lie within `reach` of its course, and every column from `firstColumn` to `lastColumn` that it
/// crosses, when `shown`.
inline CourseMisses MissesOfCourse(const Host::Picture& picture, uint32_t paper, const PixelEllipse& ellipse,
                                   double reach, bool shown, int firstColumn, int lastColumn) {
    CourseMisses misses;
    for (int x = 0; x < picture.Width(); ++x) {
        bool inked = false;
        for (int y = 0; y < picture.Height(); ++y) {
            if (Host::ColorDistance(picture.AtDevice(x, y), paper) < 64)
                continue;
            inked = true;
            misses.strays += !shown || ellipse.FromCourse(x + 0.5, y + 0.5) > reach;
        }
        misses.gaps += shown && !inked && x >= firstColumn && x <= lastColumn;
    }
    return misses;
}

}  // namespace Brivant::Graphics::Testing
