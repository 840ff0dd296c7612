#pragma once

#include <zarvo/values.h>

#include <functional>
#include <span>

namespace zarvo {

/// A corner of a trapezoid. It lies on an edge of the outline, a fraction of the way from one vertex to the next;
/// the vertices are numbered through all contours.
struct Corner {
    ZT_Point point;
    size_t from = 0;
    size_t to = 0;
    double fraction = 0;
};

/// Receives a trapezoid as a triangle strip of four corners, or of three when one of its level sides has no width.
using Strip_Sink = std::function<void(std::span<const Corner>)>;

/// Cuts the points that an odd number of contours surround into trapezoids. Contours may cross themselves and each
/// other; an outline with a coordinate that is not finite has no inside.
void tessellate(std::span<const std::span<const ZT_Point>> contours, const Strip_Sink& sink);

/// The same for the points where `inside` holds of the bits of the regions that surround them: contour i belongs to
/// the region `regions[i]` (one bit), and a region surrounds the points that an odd number of its contours do.
void tessellate(std::span<const std::span<const ZT_Point>> contours, std::span<const uint32_t> regions,
                const std::function<bool(uint32_t)>& inside, const Strip_Sink& sink);

/// The same for the points that any of the contours surrounds, whichever way each runs: the union of the contours,
/// each of whose points lies in one trapezoid however many contours cover it.
void tessellate_union(std::span<const std::span<const ZT_Point>> contours, const Strip_Sink& sink);

}  // namespace zarvo
