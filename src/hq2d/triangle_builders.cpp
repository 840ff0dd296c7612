// The builders of triangle strips.
//
// The depth test alone orders opaque triangles, so only those that blend announce their kind and may force a flush.
#include <algorithm>

#include "hq2d/builders.h"
#include "hq2d/styles.h"
#include "hq2d/submit.h"

namespace Brivant::Graphics::HQ2D {
namespace {

using enum HQPrimitiveKind;

/// Looking at the colours of a longer strip would cost more than drawing it as if it blended.
constexpr int kMaxColorsTested = 4;

void SetOpaque(HQBuildContext& context, bool opaqueColors) {
    context.triangleStyle.opaque = opaqueColors && !context.renderMode.HasPerPixelTransparency();
}

void Announce(HQBuildContext& context, int count, HQPrimitiveKind single, HQPrimitiveKind strip) {
    context.SwitchPrimitiveKind(count == 3 ? single : strip);
}

template <class Point>
void SubmitFlat(HQBuildContext& context, int count, const Point* points, ColorWord color) {
    if (count == 3)
        HQSubmitSingleTriangle(context.Renderers(), points, color, context.triangleStyle);
    else
        HQSubmitPolytriangle(context.Renderers(), count, points, color, context.triangleStyle);
}

template <class Point>
void BuildFlat(HQBuildContext& context, int count, const Point* points, ColorWord color) {
    SetOpaque(context, IsOpaque(color) && !context.highlighting);
    if (!context.triangleStyle.opaque)
        Announce(context, count, Triangle, TriangleStrip);
    SubmitFlat(context, count, points, color);
}

/// Copies the render mode and starts the style, as not opaque. False for a strip without a triangle.
bool BeginStrip(HQBuildContext& context, const ZT_Rendition& rendition, int count, float depth) {
    context.Renderers().SetRenderMode(HQFamily::Triangle, context.renderMode);
    context.triangleStyle = {.key = HQDrawKey::Of(depth, rendition.integer_coordinates()),
                             .highlighted = context.highlighting};
    return count >= 3;
}

/// Begins a strip that brings its own colours. A highlight ignores them and is drawn here, unannounced; false when
/// that, or too few points, leaves nothing to do.
template <class Point>
bool BeginColoredStrip(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                       float depth) {
    if (!BeginStrip(context, rendition, count, depth))
        return false;
    if (context.highlighting)
        SubmitFlat(context, count, points, HighlightColor(rendition));
    return !context.highlighting;
}

}  // namespace

template <class Point>
void HQBuildPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                         float depth) {
    if (BeginStrip(context, rendition, count, depth))
        BuildFlat(context, count, points, context.highlighting ? HighlightColor(rendition) : DrawingColor(rendition));
}

template <class Point>
void HQBuildGouraudPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                                const ZT_RGB32* colors, float depth) {
    if (!BeginColoredStrip(context, rendition, count, points, depth))
        return;

    SetOpaque(context,
              count <= kMaxColorsTested && std::ranges::all_of(HostArray(colors, count), &ZT_RGB32::is_opaque));
    if (!context.triangleStyle.opaque)
        Announce(context, count, GouraudTriangle, GouraudStrip);

    if (count == 3)
        HQSubmitSingleGouraudTriangle(context.Renderers(), points, colors, context.triangleStyle);
    else
        HQSubmitPolyGouraudTriangle(context.Renderers(), points, colors, count, context.triangleStyle);
}

template <class Point>
void HQBuildColorizedPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                  const Point* points, const ZT_RGB32* colors, bool singleColor, float depth) {
    if (!singleColor)
        HQBuildGouraudPolytriangle(context, rendition, count, points, colors, depth);
    else if (BeginColoredStrip(context, rendition, count, points, depth))
        BuildFlat(context, count, points, colors[0].argb());
}

template <class Point>
void HQBuildTexturedPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                                 const ZT_RGB32* colors, const ZT_Parameter* coordinates, float depth,
                                 const HQTexturedProps& texture) {
    if (!BeginColoredStrip(context, rendition, count, points, depth))
        return;

    // The image may blend even where the colour does not.
    const ColorWord color = colors[0].argb();
    SetOpaque(context, IsOpaque(color));
    Announce(context, count, TexturedTriangle, TexturedStrip);

    HQRendererSet& set = context.Renderers();
    if (count == 3)
        HQSubmitSingleTexturedTriangle(set, points, color, coordinates, context.triangleStyle, &texture);
    else
        HQSubmitPolyTexturedTriangle(set, points, color, count, coordinates, context.triangleStyle, &texture);
}

#define VX_INSTANTIATE_TRIANGLE_BUILDERS(Point)                                                                        \
    template void HQBuildPolytriangle(HQBuildContext&, const ZT_Rendition&, int, const Point*, float);                 \
    template void HQBuildGouraudPolytriangle(HQBuildContext&, const ZT_Rendition&, int, const Point*, const ZT_RGB32*, \
                                             float);                                                                   \
    template void HQBuildColorizedPolytriangle(HQBuildContext&, const ZT_Rendition&, int, const Point*,                \
                                               const ZT_RGB32*, bool, float);                                          \
    template void HQBuildTexturedPolytriangle(HQBuildContext&, const ZT_Rendition&, int, const Point*,                 \
                                              const ZT_RGB32*, const ZT_Parameter*, float, const HQTexturedProps&);

VX_INSTANTIATE_TRIANGLE_BUILDERS(ZT_DCI_Point)
VX_INSTANTIATE_TRIANGLE_BUILDERS(ZT_Point)
VX_INSTANTIATE_TRIANGLE_BUILDERS(ZT_Point_D)

}  // namespace Brivant::Graphics::HQ2D
