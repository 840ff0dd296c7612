/// The ways round the GPU arc renderer, and the test that chooses them. Both devices use these.
#pragma once

#include <optional>

#include "actions2d/arc_snapping.h"
#include "actions2d/drawing_device.h"

namespace Brivant::Graphics {

/// An arc that the host has handed over, brought into window pixels.
struct WindowArc {
    /// Applies `mapping` when the rendition has integer coordinates; nothing when its logical rectangle has no size.
    static std::optional<WindowArc> Of(const ZT_Rendition& rendition, const LogicalMapping& mapping,
                                       const ZT_Point_D& center, const ZT_Point_D& radii, double start, double end,
                                       double rotation);

    PixelArc shape;
    /// Where the pieces of the arc are drawn about, before it is narrowed to floats; z is the host's.
    ZT_Point_D center;
    ZT_Point_D radii;  ///< Before they are narrowed to floats; z is the host's.
    double centerZ = 0;
    // The host's angles and turn (the window ellipse's where the view turns its axes), before they are narrowed to
    // floats.
    double start = 0;
    double end = 0;
    double rotation = 0;
    /// Where the pixel centres of the pieces that the host hands back lie beyond whole numbers, so that the arc is
    /// fitted to those centres: none where whole coordinates are pixel centres, as in the 2D pipeline.
    ArcPoint pixelCentre;
    /// A logical ellipse whose axes the view turns, since its own axes differ in scale: the radii, the turn and the
    /// angles above are the window ellipse's, which the 2D pipeline's arc programs, scaling a logical arc's radii
    /// along the view's axes, cannot draw. Such an arc is drawn as its pieces in pixels.
    bool turnedByView = false;
};

/// The centre that the host path is to take for a logical arc, from its window centre in coordinates whose whole
/// numbers are the centres of the pixels that draw its pieces, such as the 2D pipeline's (`PipelinePixelOf`). The
/// snapping takes halves to the even pixel, which for a centre on a pixel's corner would choose the pixel below or
/// above by the parity of the pixels: such a centre keeps to the pixel above and to the right of the corner, as a
/// logical dot there does, by going a 64th of a pixel that way.
ArcPoint LogicalArcCenter(const ZT_Point_D& inPixelCentres);

/// The host's pieces of an arc come back to the 2D pipeline in pixels: a logical arc goes to the host about the pixel
/// that the view maps its centre to.
WindowArc ForPipelinePieces(const ZT_Rendition& rendition, WindowArc arc);

/// A glowing arc whose radii are both below half a pixel, which is drawn as a glowing dot at its centre.
inline bool IsGlowDot(const ZT_Rendition& rendition, const WindowArc& arc) {
    constexpr double kDotRadius = 0.5;
    // A radius of the other sign is an axis that the view mirrors.
    return std::abs(arc.radii.x) < kDotRadius && std::abs(arc.radii.y) < kDotRadius && rendition.IsDrawMode7();
}

/// Whether the GPU arc can carry the line weight: a wide line folds over itself where the curve is too tight.
bool ArcSupportsLineWeight(const ZT_Rendition& rendition, double rx, double ry);

/// Whether an arc of these radii, in pixels, is one that the GPU arc renderer cannot draw well. Gives the arc's line
/// pattern its row in the pattern table where it has none yet.
bool UseHostArcPath(DrawingDevice& device, const ZT_Rendition& rendition, double rx, double ry, bool isCircle);

/// Draws a circular arc that is too shallow to show its curve as one segment; false, with nothing drawn, for any other
/// arc and for integer coordinates.
bool DrawShallowArc(DrawingDevice& device, const ZT_Rendition& rendition, const PixelArc& arc);

/// Whether the arc reaches beyond the reach within which floats keep a point of the window in place: its box, the
/// centre and the larger radius, leaves that reach about the window. Such an arc is drawn by `DrawFarArc`.
bool ReachesBeyondNarrowing(DrawingDevice& device, const WindowArc& arc);

/// Draws an arc that reaches beyond the reach within which floats keep a point of the window in place, as the
/// polylines of its pieces near the window, flattened within a quarter of a pixel in double precision and drawn in
/// pixels through the device's own polyline action, which cuts them to the window before it narrows their points.
/// False, with nothing drawn, for any other arc. `color` may be null.
bool DrawFarArc(DrawingDevice& device, const ZT_Rendition& rendition, const WindowArc& arc, const ZT_RGB32* color);

/// Snaps the arc to pixels and has the host draw it, with round caps and joins. `color` may be null.
void DrawHostEllipticalArc(DrawingDevice& device, const ZT_Rendition& rendition, const WindowArc& arc,
                           const ZT_RGB32* color);

}  // namespace Brivant::Graphics
