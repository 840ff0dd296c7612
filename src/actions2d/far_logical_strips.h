// Strips in the host's logical coordinates that the view maps far beyond the window. The 2D pipeline's programs map
// a logical strip to pixels and hand the rasteriser the whole of it, whose own cut in single precision is not to be
// relied on that far out: it can leave such a strip drawn cut at the window's middle. So a strip with a point that the
// view maps beyond the triangles' reach is built in pixels instead, about the pixels where the view maps its points,
// and the builders cut it to the band around the window as they cut any strip in pixels.
//
// Lines are mapped the same way, and a float offset through a float matrix moves a point a billion units off by tens of
// pixels: a line with a point that the view maps beyond that reach crosses the window far from its course. Such a line
// is built in pixels too, where the builders cut it in double precision before its points are narrowed.
#pragma once

#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "actions2d/drawing_device.h"
#include "actions2d/logical_host_lines.h"
#include "actions2d/window_geometry.h"
#include "base/guard_band.h"
#include "base/inline_buffer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {

/// Where the view maps the logical points `points`, in the pixels in which the 2D pipeline takes points, when one of
/// them lands beyond the triangles' reach; `placed` is then filled and true returned. False, with `placed` left as it
/// is, when all land nearer, for a view without logical rectangles, and before the pipeline knows the window's size (it
/// learns it as a primitive begins).
template <class Point>
bool PlaceLogicalBeyondTriangleReach(DrawingDevice& device, std::span<const Point> points,
                                     std::span<ZT_Point_D> placed) {
    const std::optional<LogicalToWindow> toWindow = device.Mapping().ToWindow();
    const std::array<float, 2>& size = device.Renderers().Context().values.screenSize;
    if (!toWindow || !(size[0] > 0 && size[1] > 0) || placed.size() != points.size())
        return false;
    for (size_t i = 0; i < placed.size(); ++i)
        placed[i] = PipelinePixelOf((*toWindow)(ZD_Widen(points[i])));
    return StripBands::AroundWindow(size[0], size[1]).Cut(std::span<const ZT_Point_D>(placed));
}

/// The same for the strip `points` of a rendition: false too for a strip in pixels and a strip without a triangle.
template <class Point>
bool PlaceBeyondTriangleReach(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                              std::span<ZT_Point_D> placed) {
    if (!rendition.integer_coordinates() || count < 3)
        return false;
    return PlaceLogicalBeyondTriangleReach(device, std::span<const Point>(points, static_cast<size_t>(count)), placed);
}

/// Whether the 2D pipeline builds the logical strip `points` in pixels, by `BuildNearOrInPixels`, once its primitive
/// has begun.
template <class Point>
bool BuildsInPixels(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points) {
    if (!rendition.integer_coordinates() || count < 3)
        return false;
    InlineBuffer<ZT_Point_D> placed(static_cast<size_t>(count), device.PlacedPointRoom());
    return PlaceBeyondTriangleReach(device, rendition, count, points, placed.Span());
}

/// Has `build` (rendition, points) build a strip once its primitive has begun: a logical strip that the view maps
/// beyond the triangles' reach in pixels, with a rendition that says so, and any other strip as it comes. True when
/// the strip was built in pixels in place of its logical coordinates.
template <class Point, class Build>
bool BuildNearOrInPixels(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                         const Build& build) {
    if (rendition.integer_coordinates() && count >= 3) {
        InlineBuffer<ZT_Point_D> placed(static_cast<size_t>(count), device.PlacedPointRoom());
        if (PlaceBeyondTriangleReach(device, rendition, count, points, placed.Span())) {
            ZT_Rendition inPixels = rendition;
            inPixels.set_integer_coordinates(false);
            build(std::as_const(inPixels), std::as_const(placed).Data());
            return true;
        }
    }
    build(rendition, points);
    return false;
}

/// Has `build` (rendition, points) build a line once its primitive has begun: a logical line that the view maps beyond
/// the triangles' reach in pixels, with its rendition in pixels (`LogicalRenditionInPixels`, its line types with it),
/// and any other line as it comes. Lines within the reach keep the pixels of the logical mapping.
template <class Point, class Build>
void BuildLineNearOrInPixels(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                             const Build& build) {
    if (rendition.integer_coordinates() && count >= 2) {
        if (const std::optional<LogicalToWindow> toWindow = device.Mapping().ToWindow()) {
            InlineBuffer<ZT_Point_D> placed(static_cast<size_t>(count), device.PlacedPointRoom());
            if (PlaceLogicalBeyondTriangleReach(device, std::span<const Point>(points, static_cast<size_t>(count)),
                                                placed.Span())) {
                build(LogicalRenditionInPixels(rendition, *toWindow), std::as_const(placed).Data());
                return;
            }
        }
    }
    build(rendition, points);
}

}  // namespace Brivant::Graphics
