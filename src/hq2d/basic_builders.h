#pragma once

// Primitives at the Basic level: the rasteriser's own points, lines and triangles, without anti-aliasing. Each builder
// fills the driver's Basic style, announces the primitive's kind where its order matters, and appends it to the Basic
// renderer. They exist for `int`, `float` and `double` points.

#include <zarvo/rendition.h>

#include "hq2d/build_context.h"
#include "hq2d/geometry.h"

namespace Brivant::Graphics::HQ2D {

/// The rasteriser leaves out a line's last pixel, so lines in one colour draw it themselves, unless the line ends where
/// it began: a line in pixels runs on past its last point, one in logical coordinates is finished with a dot.
template <class T>
void HQBasicPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count, const HostPoint<T>* points,
                     float depth);

template <class T>
void HQBasicLineSegment(HQBuildContext& context, const ZT_Rendition& rendition, const HostPoint<T>* points,
                        ColorWord color, float depth, bool drawsLastPixel);

/// Only the writing of `HQBasicPolyline`.
template <class T>
void HQSubmitBasicPolyline(HQRendererSet& set, int count, const HostPoint<T>* points, ColorWord color,
                           const HQBasicStyle& style);

template <class T>
void HQBasicGouraudPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                            const HostPoint<T>* points, const ZT_RGB32* colors, float depth);

/// In the rendition's colour when `colors` is null, in the first of `colors` with `singleColor`, and otherwise each in
/// its own.
template <class T>
void HQBasicDots(HQBuildContext& context, const ZT_Rendition& rendition, const HostPoint<T>* points, int count,
                 const ZT_RGB32* colors, bool singleColor, float depth);

// Triangle strips. Fewer than three points draw nothing; while highlighting, all are flat in the highlight colour.

template <class T>
void HQBasicPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count, const HostPoint<T>* points,
                         float depth);

template <class T>
void HQBasicGouraudPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                const HostPoint<T>* points, const ZT_RGB32* colors, float depth);

template <class T>
void HQBasicColorizedPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                  const HostPoint<T>* points, const ZT_RGB32* colors, bool singleColor, float depth);

/// The uploaded image times the first of `colors`. Null `textureProps` leaves the texture constants as they are.
template <class T>
void HQBasicTexturedPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                 const HostPoint<T>* points, const ZT_RGB32* colors, const ZT_Parameter* uvs,
                                 float depth, const HQTexturedProps* textureProps);

}  // namespace Brivant::Graphics::HQ2D
