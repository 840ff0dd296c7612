// Outlines of ellipses that the view maps far beyond the window. Their radii run to millions or billions of pixels:
// flattened evenly within a quarter of a pixel, such an outline would take millions of points, nearly all of them far
// from anything that shows. So it is flattened coarsely, and only the pieces that may reach the band about the window
// are made fine, all in double precision.
#pragma once

#include <zarvo/values.h>

#include <cstddef>
#include <span>
#include <vector>

#include "base/guard_band.h"

namespace Brivant::Graphics {

/// Whether what lies within `margin` of the box about `points` may reach into `band`.
bool MayReach(const GuardBand& band, std::span<const ZT_Point_D> points, double margin);

/// The outline of the arc of the ellipse about `center` with `radii`, from angle `start` to `end` (radians, its first
/// axis at `rotation`), given as `coarse`: its points at even angles, the first at `start` and the last at `end`. Each
/// piece between two of them that may reach `band` is made fine enough that its chords lie within a quarter of a pixel
/// of the ellipse. `placed`, when given, receives where each point of `coarse` lies in the outline, and `angles` the
/// angle of each point of the outline.
std::vector<ZT_Point_D> OutlineFineNearBand(const GuardBand& band, const ZT_Point_D& center, const ZT_Point_D& radii,
                                            double start, double end, double rotation,
                                            std::span<const ZT_Point_D> coarse, std::vector<size_t>* placed = nullptr,
                                            std::vector<double>* angles = nullptr);

/// The length of the ellipse of `radii` (in its axes' own frame, any rotation) from angle `from` to angle `to`, in
/// the units of the radii, negative when `to` lies below `from`: Gauss-Legendre quadrature of the speed along the
/// ellipse, exact to rounding for a piece of a far arc's coarse outline.
double ArcLength(const ZT_Point_D& radii, double from, double to);

}  // namespace Brivant::Graphics
