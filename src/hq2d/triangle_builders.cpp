// The builders of triangle strips.
//
// The depth test alone orders opaque triangles, so only those that blend announce their kind and may force a flush.
#include <algorithm>
#include <optional>

#include "base/guard_band.h"
#include "hq2d/builders.h"
#include "hq2d/renderer_set.h"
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

/// A highlighted flat strip goes to the glow passes, which run before the others of its renderer.
void AnnounceFlat(HQBuildContext& context, int count) {
    if (context.highlighting)
        Announce(context, count, GlowTriangle, GlowTriangleStrip);
    else
        Announce(context, count, Triangle, TriangleStrip);
}

/// The bands by which a strip in pixels is cut when a point of it lies far beyond the window; none for a strip that
/// stays near, for logical coordinates, which the programs map, and before the viewport is known.
template <class Point>
std::optional<StripBands> BandsToCut(HQBuildContext& context, int count, const Point* points) {
    const std::array<float, 2>& size = context.Renderers().Context().values.screenSize;
    if (context.triangleStyle.key.HasIntegerCoordinates() || !(size[0] > 0 && size[1] > 0))
        return std::nullopt;
    const StripBands bands = StripBands::AroundWindow(size[0], size[1]);
    if (!bands.Cut(HostArray(points, count)))
        return std::nullopt;
    return bands;
}

/// What a strip brings at each point besides its place: colours, texture parameters, or neither.
struct StripValues {
    const ZT_RGB32* colors = nullptr;
    const ZT_Parameter* coordinates = nullptr;
};

/// Draws a strip that reaches far beyond the window as the runs of its triangles that stay near and the pieces of the
/// others in the band around the window, with the values of `values` carried to the corners of the cuts. `strip(count,
/// points, values)` and `single(points, values)` submit a run and one triangle. False when the strip stays near, and is
/// then the caller's to draw.
template <class Point, class Strip, class Single>
bool SubmitCut(HQBuildContext& context, int count, const Point* points, StripValues values, Strip strip,
               Single single) {
    const std::optional<StripBands> bands = BandsToCut(context, count, points);
    if (!bands)
        return false;
    const auto offset = [](const auto* values, size_t first) { return values ? values + first : nullptr; };
    const auto run = [&](size_t first, size_t points_) {
        strip(static_cast<int>(points_), points + first,
              StripValues{offset(values.colors, first), offset(values.coordinates, first)});
    };
    const auto piece = [&](const std::array<size_t, 3>& corners, const BandPolygon& polygon) {
        ForEachPieceTriangle(polygon, corners, values.colors, values.coordinates,
                             [&](const ZT_Point_D* triangle, const ZT_RGB32* colors, const ZT_Parameter* coordinates) {
                                 single(triangle, StripValues{values.colors ? colors : nullptr,
                                                              values.coordinates ? coordinates : nullptr});
                             });
    };
    ForEachStripPieceInBand(*bands, HostArray(points, count), run, piece);
    return true;
}

template <class Point>
void SubmitFlat(HQBuildContext& context, int count, const Point* points, ColorWord color) {
    const auto strip = [&](int n, const Point* run, StripValues) {
        if (n == 3)
            HQSubmitSingleTriangle(context.Renderers(), run, color, context.triangleStyle);
        else
            HQSubmitPolytriangle(context.Renderers(), n, run, color, context.triangleStyle);
    };
    const auto single = [&](const ZT_Point_D* triangle, StripValues) {
        HQSubmitSingleTriangle(context.Renderers(), triangle, color, context.triangleStyle);
    };
    if (SubmitCut(context, count, points, {}, strip, single))
        return;
    if (count == 3)
        HQSubmitSingleTriangle(context.Renderers(), points, color, context.triangleStyle);
    else
        HQSubmitPolytriangle(context.Renderers(), count, points, color, context.triangleStyle);
}

template <class Point>
void BuildFlat(HQBuildContext& context, int count, const Point* points, ColorWord color) {
    SetOpaque(context, IsOpaque(color) && !context.highlighting);
    if (!context.triangleStyle.opaque)
        AnnounceFlat(context, count);
    SubmitFlat(context, count, points, color);
}

/// Copies the render mode and starts the style, as not opaque. False for a strip without a triangle.
bool BeginStrip(HQBuildContext& context, const ZT_Rendition& rendition, int count, float depth) {
    context.Renderers().SetRenderMode(HQFamily::Triangle, context.renderMode);
    context.triangleStyle = {.key = HQDrawKey::Of(depth, rendition.integer_coordinates()),
                             .highlighted = context.highlighting};
    return count >= 3;
}

/// Begins a strip that brings its own colours. A highlight ignores them and is drawn here as the flat strip is, and
/// announced as that, since it blends as that; false when that, or too few points, leaves nothing to do.
template <class Point>
bool BeginColoredStrip(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                       float depth) {
    if (!BeginStrip(context, rendition, count, depth))
        return false;
    if (context.highlighting) {
        AnnounceFlat(context, count);
        SubmitFlat(context, count, points, HighlightColor(rendition));
    }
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

    const auto strip = [&](int n, const Point* run, StripValues values) {
        if (n == 3)
            HQSubmitSingleGouraudTriangle(context.Renderers(), run, values.colors, context.triangleStyle);
        else
            HQSubmitPolyGouraudTriangle(context.Renderers(), run, values.colors, n, context.triangleStyle);
    };
    const auto single = [&](const ZT_Point_D* triangle, StripValues values) {
        HQSubmitSingleGouraudTriangle(context.Renderers(), triangle, values.colors, context.triangleStyle);
    };
    if (!SubmitCut(context, count, points, {.colors = colors}, strip, single))
        strip(count, points, {.colors = colors});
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
    const auto strip = [&](int n, const Point* run, StripValues values) {
        if (n == 3)
            HQSubmitSingleTexturedTriangle(set, run, color, values.coordinates, context.triangleStyle, &texture);
        else
            HQSubmitPolyTexturedTriangle(set, run, color, n, values.coordinates, context.triangleStyle, &texture);
    };
    const auto single = [&](const ZT_Point_D* triangle, StripValues values) {
        HQSubmitSingleTexturedTriangle(set, triangle, color, values.coordinates, context.triangleStyle, &texture);
    };
    if (!SubmitCut(context, count, points, {.coordinates = coordinates}, strip, single))
        strip(count, points, {.coordinates = coordinates});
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
