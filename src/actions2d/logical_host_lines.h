// Wide or patterned lines in the host's logical coordinates that the host's own routines draw. The host lays a line's
// weight and dashes out in the coordinates that it is handed, while a line's weight and its pattern are counts of
// pixels whatever its coordinates: such a line goes to the host in pixels, where the view maps it, as the same line
// given in pixels would. Its line types are measured in the units of its coordinates, and so go along in pixels too.
// Both devices hand their lines over through this one placement, and their logical arcs with the same rendition.
#pragma once

#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "actions2d/window_geometry.h"
#include "base/inline_buffer.h"

namespace Brivant::Graphics {

/// From this weight, in pixels, the host lays a line out as an area of that width.
inline constexpr int32_t kHostWideLineWeight = 2;

/// Whether the host must be handed this line in pixels: a line in logical coordinates that is wide or in one of the
/// host's line patterns. A thin patterned line handed over in logical units had its dashes laid out in those units,
/// far below a pixel at common scales, and showed solid.
inline bool IsLogicalHostLaidLine(const ZT_Rendition& rendition) {
    return rendition.integer_coordinates() &&
           (rendition.line_weight() >= kHostWideLineWeight || rendition.line_pattern() > ZT_Line_Pattern::Solid);
}

/// The line types of a logical line, for the host to lay out in the pixels that `toWindow` maps the line to: the set's
/// scale, which takes the line types' lengths to the units of the line's coordinates, takes them on to pixels. One
/// scale cannot follow a line's direction where the view's two axes have different pixels a unit; there the pixels of
/// the x axis serve, as the 2D pipeline's line-type programs take them for a logical line, so that the host's dashes
/// are the pipeline's along x and in every view that keeps its proportions.
inline ZT_Line_Type_Set LineTypesInPixels(const ZT_Line_Type_Set& set, const LogicalToWindow& toWindow) {
    ZT_Line_Type_Set inPixels = set;
    if (inPixels)
        inPixels.Detach().scale *= std::abs(toWindow.scaleX);
    return inPixels;
}

/// A rendition of a logical line or arc for the host to draw in the pixels that `toWindow` maps it to: less its integer
/// coordinates, with its line types in pixels.
inline ZT_Rendition LogicalRenditionInPixels(const ZT_Rendition& rendition, const LogicalToWindow& toWindow) {
    ZT_Rendition inPixels = rendition;
    inPixels.set_integer_coordinates(false);
    if (rendition.line_type_set())
        inPixels.set_line_type_set(LineTypesInPixels(rendition.line_type_set(), toWindow));
    return inPixels;
}

/// Hands a line in logical coordinates to a host routine of the 2D space, in pixels: `draw` (rendition, count, points)
/// is given the rendition in pixels (`LogicalRenditionInPixels`) and each point taken by `toWindow` to the window
/// position that the view maps it to, then by `toPixels` to the pixels in which the host is to be handed that position,
/// so that the pieces that the host draws come back onto the right pixels. A count below one is passed on, for the
/// host to refuse as it would in any space.
template <class P, class ToPixels, class Draw>
void HandLogicalLineToHostInPixels(const LogicalToWindow& toWindow, const ZT_Rendition& rendition, int count,
                                   const P* points, const ToPixels& toPixels, const Draw& draw) {
    const ZT_Rendition inPixels = LogicalRenditionInPixels(rendition, toWindow);
    InlineBuffer<ZT_Point> pixels(count > 0 ? static_cast<size_t>(count) : 0);
    const std::span<ZT_Point> placed = pixels.Span();
    for (size_t i = 0; i < placed.size(); ++i) {
        const ZT_Point_D point = toPixels(toWindow(ZD_Widen(points[i])));
        placed[i] = {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
    }
    draw(std::as_const(inPixels), count, std::as_const(pixels).Data());
}

}  // namespace Brivant::Graphics
