// Wide or patterned lines in the host's logical coordinates that the host's own routines draw. The host lays a line's
// weight and dashes out in the coordinates that it is handed, while a line's weight and its pattern are counts of
// pixels whatever its coordinates: such a line goes to the host in pixels, where the view maps it, as the same line
// given in pixels would. Its line types are measured in the units of its coordinates, and so go along in pixels too.
// Both devices hand their lines over through this one placement, and their logical arcs with the same rendition.
#pragma once

#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "actions2d/drawing_device.h"
#include "actions2d/window_geometry.h"
#include "base/guard_band.h"
#include "base/inline_buffer.h"
#include "base/rect.h"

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

/// How the colours of a line handed to the host go with its points.
enum class HostLineColors : uint8_t {
    One,        ///< One colour for the whole line, or none.
    EachPoint,  ///< A colour at each point, blended along each segment.
    Whole,      ///< A line that is handed over whole: one colour a segment, or a closed outline.
};

/// Whether a line that the host is to be handed, placed at `placed` about a window of `size` pixels, has a point
/// beyond `GuardBand::kNarrowingReach` of the window: narrowed to a float, a point moves by up to 2^-25 of its
/// distance, and the line through the window with it (by pixels, from a billion pixels off). False before the
/// window's size is known.
template <class P>
bool NarrowingMovesLine(IntSize size, std::span<const P> placed) {
    return size.width > 0 && size.height > 0 && placed.size() >= 2 &&
           !GuardBand::AroundWindow(size.width, size.height, GuardBand::kNarrowingReach).HoldsAll(placed);
}

/// The band of window positions, about a window of `size` pixels, to which such a line is cut before it is narrowed
/// (`NarrowingMovesLine`). None for a line that the host lays a pattern or line types along: it lays them from the
/// line's first point, which a cut would move. The band reaches beyond the window by more than the host draws beyond
/// a line's ends.
inline std::optional<GuardBand> HostNarrowingBand(IntSize size, const ZT_Rendition& rendition,
                                                  std::span<const ZT_Point_D> placed) {
    if (!NarrowingMovesLine(size, placed) || rendition.line_pattern() > ZT_Line_Pattern::Solid ||
        rendition.line_type_set())
        return std::nullopt;
    const double drawn = std::max(rendition.line_weight(), 1) + 2.0 * (rendition.glow().width + 1);
    return GuardBand::AroundWindow(size.width, size.height,
                                   std::min(GuardBand::kMargin + drawn, GuardBand::kNarrowingReach));
}

/// Hands a line in logical coordinates of `device` to a host routine of the 2D space, in pixels: `draw` (rendition,
/// count, points, colours) is given the rendition in pixels (`LogicalRenditionInPixels`) and each point taken by
/// `toWindow` to the window position that the view maps it to, then by `toPixels` to the pixels in which the host is to
/// be handed that position, so that the pieces that the host draws come back onto the right pixels. The points are
/// floats (`ZT_Point`, for the 2D space) unless narrowing would move the line (`NarrowingMovesLine`). Such a line is
/// cut to the band about the window in double precision (`HostNarrowingBand`) before its points are narrowed, and
/// each piece handed over on its own with its colours as `colorsGo` says; one that cannot be cut, whole or laid out
/// from its first point, goes whole in doubles (`ZT_Point_D`, for the 2DD space), in which the host lays it out and
/// hands back its pieces near the window. Any other line goes whole with `colors`. A count below one is passed on,
/// for the host to refuse as it would in any space.
template <class P, class ToPixels, class Draw>
void HandLogicalLineToHostInPixels(DrawingDevice& device, const LogicalToWindow& toWindow,
                                   const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                   HostLineColors colorsGo, const ToPixels& toPixels, const Draw& draw) {
    const ZT_Rendition inPixels = LogicalRenditionInPixels(rendition, toWindow);
    InlineBuffer<ZT_Point_D> placed(count > 0 ? static_cast<size_t>(count) : 0, device.PlacedPointRoom());
    const std::span<ZT_Point_D> positions = placed.Span();
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = toWindow(ZD_Widen(points[i]));
    const auto hand = [&](int n, const ZT_Point_D* at, const ZT_RGB32* pieceColors) {
        InlineBuffer<ZT_Point> pixels(n > 0 ? static_cast<size_t>(n) : 0, device.NarrowedPointRoom());
        const std::span<ZT_Point> narrowed = pixels.Span();
        for (size_t i = 0; i < narrowed.size(); ++i) {
            const ZT_Point_D point = toPixels(at[i]);
            narrowed[i] = {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
        }
        draw(std::as_const(inPixels), n, std::as_const(pixels).Data(), pieceColors);
    };
    if (!NarrowingMovesLine(device.Window().size, std::span<const ZT_Point_D>(positions)))
        return hand(count, positions.data(), colors);
    const std::optional<GuardBand> band = colorsGo == HostLineColors::Whole
                                              ? std::nullopt
                                              : HostNarrowingBand(device.Window().size, rendition, positions);
    if (!band) {
        for (ZT_Point_D& position : positions)
            position = toPixels(position);
        return draw(inPixels, count, std::as_const(placed).Data(), colors);
    }
    // Without colours the pieces take the rendition's, as the whole line would.
    const ZT_RGB32 none{};
    const bool eachPoint = colors && colorsGo == HostLineColors::EachPoint;
    BandPieces(*band, std::span<const ZT_Point_D>(positions), colors ? colors : &none, eachPoint ? 1 : 0)
        .ForEach([&](uint32_t n, const ZT_Point_D* piece, const ZT_RGB32* pieceColors) {
            hand(static_cast<int>(n), piece, eachPoint ? pieceColors : colors);
        });
}

}  // namespace Brivant::Graphics
