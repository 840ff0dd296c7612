#pragma once

// The last step of a primitive at the Medium and Advanced levels, once it is reduced to points, colours and a style:
// its family is marked pending and its records are appended. Nothing is allocated and nothing looked up. The caller has
// copied the render mode into the renderer and announced the primitive's kind.

#include <zarvo/rendition.h>

#include "hq2d/build_context.h"
#include "hq2d/geometry.h"
#include "hq2d/renderer_set.h"
#include "hq2d/styles.h"

namespace Brivant::Graphics::HQ2D {

// ---- Lines ----

/// `patternProperties` has one record for each segment, or is null.
template <class T>
void HQSubmitPatternedPolyline(HQRendererSet& set, int count, const HostPoint<T>* points,
                               const HQLineTypeSegment* patternProperties, const HQLineStyle& style) {
    set.Write(HQFamily::Polyline, HQPolyline<T>(HostArray(points, count), style, patternProperties));
}

template <class T>
void HQSubmitPolyline(HQRendererSet& set, int count, const HostPoint<T>* points, const HQLineStyle& style) {
    HQSubmitPatternedPolyline(set, count, points, nullptr, style);
}

template <class T>
void HQSubmitGradientPolyline(HQRendererSet& set, int count, const HostPoint<T>* points, const ZT_RGB32* colors,
                              const HQGradLineStyle& style) {
    set.Write(HQFamily::Polyline, HQGradPolyline<T>(HostArray(points, count), HostArray(colors, count), style));
}

template <class T>
void HQSubmitHatchline(HQRendererSet& set, int count, const HostPoint<T>* points,
                       const HQLineTypeSegment* patternProperties, const HQLineStyle& style) {
    set.Write(HQFamily::HatchLine, HQHatchline<T>(HostArray(points, count), style, patternProperties));
}

template <class T>
void HQSubmitEllipticalArc(HQRendererSet& set, const HostPoint<T>& center, const HostPoint<T>& radii,
                           const HQArcStyle& style, const HQLineTypeSegment* patternProperties, bool isCircle) {
    set.Write(HQFamily::EllipseArc, HQEllipseArc<T>(center, radii, style, isCircle, patternProperties));
}

template <class T>
void HQSubmitLineSegment(HQRendererSet& set, const HostPoint<T>* points, ColorWord color, HQDrawKey key) {
    set.Write(HQFamily::Polyline, HQLineSegment<T>(points, color, key));
}

/// A thin solid line between two points. Announces itself.
template <class T>
void HQBuildLineSegment(HQBuildContext& context, const ZT_Rendition& rendition, const HostPoint<T>* points,
                        ColorWord color, float depth) {
    context.segmentKey = HQDrawKey::Of(depth, rendition.integer_coordinates());
    context.SwitchPrimitiveKind(HQPrimitiveKind::LineSegment);
    HQSubmitLineSegment(context.Renderers(), points, color, context.segmentKey);
}

// ---- Points ----

template <class T>
void HQSubmitSinglePoint(HQRendererSet& set, const HostPoint<T>& point, ColorWord color, const HQPointStyle& style) {
    set.Write(HQFamily::Point, HQSinglePoint<T>(point, color, style));
}

/// Dots in the rendition's colour when `colors` is null, in the first of `colors` with `singleColor`, and otherwise
/// each in its own. Copies the render mode, fills the point style and announces itself.
template <class T>
void HQSubmitPointList(HQBuildContext& context, const ZT_Rendition& rendition, const HostPoint<T>* points, int count,
                       const ZT_RGB32* colors, bool singleColor, float depth) {
    HQRendererSet& set = context.Renderers();
    set.SetRenderMode(HQFamily::Point, context.renderMode);

    const ColorWord color = FirstDotColor(rendition, colors, count, singleColor);
    const bool colorPerPoint = colors && !singleColor && count != 1;
    const bool opaque = !colorPerPoint && IsOpaque(color) && !context.renderMode.HasPerPixelTransparency();
    HQSetPointStyle(context, rendition, depth, opaque, context.pointStyle);
    // A highlighted dot goes to the glow pass, which blends its ring whatever the colour of the dot.
    if (context.pointStyle.glowColor != 0)
        context.SwitchPrimitiveKind(HQPrimitiveKind::GlowPoints);
    else if (!opaque)
        context.SwitchPrimitiveKind(HQPrimitiveKind::Points);

    const HQPointStyle& style = context.pointStyle;
    if (count == 1)
        HQSubmitSinglePoint(set, points[0], color, style);
    else if (colorPerPoint)
        set.Write(HQFamily::Point, HQColorizedPointList<T>(HostArray(points, count), HostArray(colors, count), style));
    else
        set.Write(HQFamily::Point, HQPointList<T>(HostArray(points, count), color, style));
}

// ---- Triangles ----

template <class T>
void HQSubmitSingleTriangle(HQRendererSet& set, const HostPoint<T>* points, ColorWord color,
                            const HQTriangleStyle& style) {
    set.Write(HQFamily::Triangle, HQSingleTriangle<T>(points, color, style));
}

template <class T>
void HQSubmitPolytriangle(HQRendererSet& set, int count, const HostPoint<T>* points, ColorWord color,
                          const HQTriangleStyle& style) {
    set.Write(HQFamily::Triangle, HQPolytriangle<T>(HostArray(points, count), color, style));
}

template <class T>
void HQSubmitSingleGouraudTriangle(HQRendererSet& set, const HostPoint<T>* points, const ZT_RGB32* colors,
                                   const HQTriangleStyle& style) {
    set.Write(HQFamily::Triangle, HQSingleGouraudTriangle<T>(points, colors, style));
}

template <class T>
void HQSubmitPolyGouraudTriangle(HQRendererSet& set, const HostPoint<T>* points, const ZT_RGB32* colors, int count,
                                 const HQTriangleStyle& style) {
    set.Write(HQFamily::Triangle, HQPolyGouraudTriangle<T>(HostArray(points, count), HostArray(colors, count), style));
}

template <class T>
void HQSubmitSingleTexturedTriangle(HQRendererSet& set, const HostPoint<T>* points, ColorWord color,
                                    const ZT_Parameter* uvs, const HQTriangleStyle& style,
                                    const HQTexturedProps* textureProps) {
    set.Write(HQFamily::Triangle, HQSingleTexturedTriangle<T>(points, color, uvs, style, textureProps));
}

template <class T>
void HQSubmitPolyTexturedTriangle(HQRendererSet& set, const HostPoint<T>* points, ColorWord color, int count,
                                  const ZT_Parameter* uvs, const HQTriangleStyle& style,
                                  const HQTexturedProps* textureProps) {
    set.Write(HQFamily::Triangle,
              HQPolyTexturedTriangle<T>(HostArray(points, count), color, HostArray(uvs, count), style, textureProps));
}

// ---- Clip regions ----

/// Queues a triangle for `HQRendererSet::DrawStencilMask`; no flush of the families draws it.
inline void HQSubmitStencilTriangle(HQRendererSet& set, const ZT_Point& a, const ZT_Point& b, const ZT_Point& c) {
    const ZT_Point corners[] = {a, b, c};
    set.Write(HQFamily::Unique, HQStencilTriangle<float>(corners));
}

}  // namespace Brivant::Graphics::HQ2D
