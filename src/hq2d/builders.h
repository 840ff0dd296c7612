// Where a host primitive enters the pipeline above the Basic level. A builder hands the driver's render mode to the
// renderers concerned, works out the style words, announces the primitive's kind and submits the geometry.
//
// `Point` is ZT_DCI_Point, ZT_Point or ZT_Point_D. `depth` is the primitive's draw-order depth. No builder declines a
// primitive: what goes to the host instead is the draw actions' decision.
#pragma once

#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include "hq2d/build_context.h"

namespace Brivant::Graphics {
template <class Point>
struct StandardDrawTable;
}

namespace Brivant::Graphics::HQ2D {

/// A polyline whose one line type runs on across its points is cut into dashes here; other line types are drawn by the
/// GPU, at the levels that have pattern tables. `table` is only carried along with the dashes.
template <class Point>
void HQBuildPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                     float depth, const StandardDrawTable<Point>& table);

/// A thin polyline with one colour per point. With anti-aliasing, a rendition that has line types draws nothing.
template <class Point>
void HQBuildGradientPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                             const ZT_RGB32* colors, float depth);

/// For ZT_DCI_Point and ZT_Point. `radii` are along the ellipse's own axes, the first of which is turned by `rotation`.
template <class Point>
void HQBuildEllipticalArc(HQBuildContext& context, const ZT_Rendition& rendition, const Point& center,
                          const Point& radii, double startAngle, double endAngle, double rotation, bool circle,
                          float depth);

// The triangle builders take a strip, and draw nothing for fewer than three points. While the driver is highlighting,
// each of them draws flat triangles in the highlight colour.

template <class Point>
void HQBuildPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                         float depth);

template <class Point>
void HQBuildGouraudPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                                const ZT_RGB32* colors, float depth);

/// With `singleColor` the first colour is that of the whole strip; otherwise there is one per point.
template <class Point>
void HQBuildColorizedPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                  const Point* points, const ZT_RGB32* colors, bool singleColor, float depth);

/// Only the first of `colors` is used. The image has been uploaded to the triangle renderer.
template <class Point>
void HQBuildTexturedPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                                 const ZT_RGB32* colors, const ZT_Parameter* coordinates, float depth,
                                 const HQTexturedProps& texture);

}  // namespace Brivant::Graphics::HQ2D
