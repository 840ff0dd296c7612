#include "hq2d/basic_builders.h"

#include <algorithm>
#include <optional>

#include "base/guard_band.h"
#include "base/straight_run.h"
#include "hq2d/line_type_split.h"
#include "hq2d/renderer_set.h"
#include "hq2d/renderers/basic_prim_renderer.h"
#include "hq2d/styles.h"

namespace Brivant::Graphics::HQ2D {

namespace {

using Kind = HQBasicKind;

/// Longer runs of colours count as transparent without being looked at.
constexpr size_t kMaxColorsTested = 4;

bool AreOpaque(HostColors colors) {
    return colors.size() <= kMaxColorsTested && std::ranges::all_of(colors, &ZT_RGB32::is_opaque);
}

const HQBasicStyle& BeginPrimitive(HQBuildContext& context, const ZT_Rendition& rendition, float depth, bool opaque) {
    context.Renderers().SetRenderMode(HQFamily::BasicPrim, context.renderMode);
    context.basicStyle = {HQDrawKey::Of(depth, rendition.integer_coordinates()), opaque};
    return context.basicStyle;
}

/// The depth test alone puts an opaque primitive in its place.
void AnnounceUnlessOpaque(HQBuildContext& context, HQPrimitiveKind kind) {
    if (!context.basicStyle.opaque)
        context.SwitchPrimitiveKind(kind);
}

HQBasicPrimRenderer& PendingRenderer(HQRendererSet& set) {
    set.MarkPending(RendererBit::BasicPrim);
    return *set.Find<HQBasicPrimRenderer>();
}

/// One line or triangle joins a list, where it needs no strip cut. Returns the number of the last vertex.
template <class T>
uint32_t Append(HQRendererSet& set, const HQBasicPrim<T>& geometry, Kind kind) {
    HQBasicPrimRenderer& renderer = PendingRenderer(set);
    return IsStrip(kind) ? HQBasicPrimAppendStrip(renderer, geometry, set.Table(), kind)
                         : HQBasicPrimAppendList(renderer, geometry, set.Table(), kind);
}

/// The band to which a line in pixels is cut when a point of it lies beyond; none for a line that the band holds, for
/// logical coordinates, which the programs map, and before the viewport is known.
template <class T>
std::optional<GuardBand> BandToCut(const HQRendererSet& set, const HQBasicPrim<T>& line) {
    const std::array<float, 2>& size = set.Context().values.screenSize;
    if (line.style.key.HasIntegerCoordinates() || !(size[0] > 0 && size[1] > 0))
        return std::nullopt;
    const GuardBand band = GuardBand::AroundWindow(size[0], size[1]);
    if (band.HoldsAll(line.points))
        return std::nullopt;
    return band;
}

/// A line cut to the band is drawn as a list of its pieces, and the kind that it announces is that of the pass that
/// draws it: `list` for two points or pieces, `strip` for the rest.
HQPrimitiveKind LineKind(size_t pointCount, bool cut, HQPrimitiveKind list, HQPrimitiveKind strip) {
    return pointCount == 2 || cut ? list : strip;
}

/// The line's segments as a list of their pieces in the band, a gradient one's with the colours where it was cut. The
/// piece that ends at the line's own last point draws that pixel when `drawsLastPixel` is set; a last point beyond the
/// band has its pixel outside the window.
template <class T>
void AppendCutLine(HQRendererSet& set, const HQBasicPrim<T>& line, const GuardBand& band, bool drawsLastPixel) {
    ForEachSegmentInBand(band, line.points, [&](size_t i, const BandCut& cut) {
        const ZT_Point_D ends[] = {cut.start, cut.end};
        if (line.colors.empty()) {
            HQBasicPrim<double> piece(HostArray(ends, 2), line.color, line.style);
            piece.drawsLastPixel = drawsLastPixel && EndsTheLine(cut, i, line.points.size());
            Append(set, piece, Kind::LineList);
        } else {
            const std::array<ZT_RGB32, 2> colors = ColorsAtEnds(cut, line.colors[i], line.colors[i + 1]);
            Append(set, HQBasicPrim<double>(HostArray(ends, 2), HostArray(colors.data(), 2), line.style),
                   Kind::GradientLineList);
        }
    });
}

/// A plain line, and unless `drawsLastPixel` is clear the pixel of its last point, which the rasteriser leaves out: the
/// line runs on past that point to draw it in its own pass. A line of one point is that point's dot.
template <class T>
void AppendLine(HQRendererSet& set, const HQBasicPrim<T>& line, bool drawsLastPixel) {
    if (line.points.empty())
        return;
    if (line.points.size() == 1) {
        Append(set, line, Kind::PointList);
        return;
    }
    // A line that ends where it began has its last pixel drawn already, as its first: drawn again it would blend twice.
    // A depth of its own does not move the last point off that pixel.
    if (Plane::ClosesOnItsFirstPoint(line.points))
        drawsLastPixel = false;
    if (const std::optional<GuardBand> band = BandToCut(set, line))
        return AppendCutLine(set, line, *band, drawsLastPixel);
    HQBasicPrim<T> drawn = line;
    drawn.drawsLastPixel = drawsLastPixel;
    Append(set, drawn, line.points.size() == 2 ? Kind::LineList : Kind::LineStrip);
}

/// What one way of filling triangles announces and appends to, for a single triangle and for a strip.
struct Fill {
    struct Form {
        HQPrimitiveKind announced;
        Kind kind;
    };
    Form single;
    Form strip;

    constexpr const Form& For(int pointCount) const { return pointCount == 3 ? single : strip; }
};

constexpr Fill kFlat{{HQPrimitiveKind::BasicTriangle, Kind::TriangleList},
                     {HQPrimitiveKind::BasicTriangleStrip, Kind::TriangleStrip}};
constexpr Fill kGouraud{{HQPrimitiveKind::BasicGouraudTriangle, Kind::GradientTriList},
                        {HQPrimitiveKind::BasicGouraudStrip, Kind::GradientTriStrip}};
constexpr Fill kTextured{{HQPrimitiveKind::BasicTexturedTriangle, Kind::TexturedTriList},
                         {HQPrimitiveKind::BasicTexturedStrip, Kind::TexturedTriStrip}};

/// Whether the triangles reach so far beyond the window that they are cut to the band around it. Triangles in logical
/// coordinates, which the programs map, and those before the viewport is known go as they come.
template <class T>
bool IsCutToBand(const HQRendererSet& set, const HQBasicPrim<T>& triangles) {
    const std::array<float, 2>& size = set.Context().values.screenSize;
    return !triangles.style.key.HasIntegerCoordinates() && size[0] > 0 && size[1] > 0 &&
           StripBands::AroundWindow(size[0], size[1]).Cut(triangles.points);
}

/// Announces the kinds of the passes that draw `count` points as `fill` does. A strip cut to the band goes as single
/// triangles, whose pass comes first, and as strips: the first kind draws what ranks above it first, and the second
/// makes a later single triangle wait for the strip runs.
void AnnounceFill(HQBuildContext& context, const Fill& fill, int count, bool cut) {
    if (cut && count > 3)
        context.SwitchPrimitiveKind(fill.single.announced);
    context.SwitchPrimitiveKind(fill.For(count).announced);
}

/// Appends triangles as `fill` draws them. Those of a strip that reaches far beyond the window go as the runs that stay
/// near and the pieces in the band around the window of the others, with colours and texture coordinates carried to
/// the cuts: the rasteriser's own cut of a triangle that reaches far beyond opposite sides of the window is not to be
/// relied on.
template <class T>
void AppendTriangles(HQRendererSet& set, const HQBasicPrim<T>& triangles, const Fill& fill) {
    const std::array<float, 2>& size = set.Context().values.screenSize;
    const StripBands bands = StripBands::AroundWindow(size[0], size[1]);
    if (!IsCutToBand(set, triangles)) {
        Append(set, triangles, fill.For(static_cast<int>(triangles.points.size())).kind);
        return;
    }
    const bool colored = !triangles.colors.empty();
    const bool textured = !triangles.uvs.empty();
    const auto run = [&](size_t first, size_t count) {
        const HostPoints<T> points = triangles.points.subspan(first, count);
        const HQBasicPrim<T> part =
            colored ? HQBasicPrim<T>(points, triangles.colors.subspan(first, count), triangles.style)
                    : HQBasicPrim<T>(points, triangles.color, triangles.style,
                                     textured ? triangles.uvs.subspan(first, count) : HostUVs{});
        Append(set, part, fill.For(static_cast<int>(count)).kind);
    };
    const auto piece = [&](const std::array<size_t, 3>& corners, const BandPolygon& polygon) {
        ForEachPieceTriangle(polygon, corners, colored ? triangles.colors.data() : nullptr,
                             textured ? triangles.uvs.data() : nullptr,
                             [&](const ZT_Point_D* points, const ZT_RGB32* fanColors, const ZT_Parameter* fanUVs) {
                                 const HostPoints<double> at = HostArray(points, 3);
                                 const HQBasicPrim<double> part =
                                     colored ? HQBasicPrim<double>(at, HostArray(fanColors, 3), triangles.style)
                                             : HQBasicPrim<double>(at, triangles.color, triangles.style,
                                                                   textured ? HostArray(fanUVs, 3) : HostUVs{});
                                 Append(set, part, fill.single.kind);
                             });
    };
    ForEachStripPieceInBand(bands, triangles.points, run, piece);
}

/// Announces the triangles' kinds, unless `announce` is clear, and appends them.
template <class T>
void BuildFill(HQBuildContext& context, const HQBasicPrim<T>& triangles, const Fill& fill, bool announce) {
    HQRendererSet& set = context.Renderers();
    if (announce)
        AnnounceFill(context, fill, static_cast<int>(triangles.points.size()), IsCutToBand(set, triangles));
    AppendTriangles(set, triangles, fill);
}

template <class T>
void BuildGouraudTriangles(HQBuildContext& context, int count, const HostPoint<T>* points, const ZT_RGB32* colors,
                           bool announce) {
    BuildFill(context, HQBasicPrim<T>(HostArray(points, count), HostArray(colors, count), context.basicStyle), kGouraud,
              announce);
}

template <class T>
void BuildFlatTriangles(HQBuildContext& context, const ZT_Rendition& rendition, int count, const HostPoint<T>* points,
                        ColorWord color, float depth) {
    const HQBasicStyle& style = BeginPrimitive(context, rendition, depth, IsOpaque(color));
    // The depth test alone puts an opaque fill in its place.
    BuildFill(context, HQBasicPrim<T>(HostArray(points, count), color, style), kFlat, !style.opaque);
}

}  // namespace

template <class T>
void HQBasicPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count, const HostPoint<T>* points,
                     float depth) {
    const ColorWord color = DrawingColor(rendition);
    if (IsDotRun(count, points)) {
        HQBasicDots(context, rendition, points, 1, nullptr, true, depth);
    } else if (count == 2) {
        HQBasicLineSegment(context, rendition, points, color, depth, true);
    } else {
        const HQBasicStyle& style = BeginPrimitive(context, rendition, depth, IsOpaque(color));
        const HQBasicPrim<T> line(HostArray(points, count), color, style);
        if (!style.opaque) {
            context.SwitchPrimitiveKind(LineKind(line.points.size(), BandToCut(context.Renderers(), line).has_value(),
                                                 HQPrimitiveKind::BasicLineSegment, HQPrimitiveKind::BasicPolyline));
        }
        AppendLine(context.Renderers(), line, true);
    }
}

template <class T>
void HQBasicLineSegment(HQBuildContext& context, const ZT_Rendition& rendition, const HostPoint<T>* points,
                        ColorWord color, float depth, bool drawsLastPixel) {
    const HQBasicStyle& style = BeginPrimitive(context, rendition, depth, IsOpaque(color));
    AnnounceUnlessOpaque(context, HQPrimitiveKind::BasicLineSegment);
    AppendLine(context.Renderers(), HQBasicPrim<T>(HostArray(points, 2), color, style), drawsLastPixel);
}

template <class T>
void HQSubmitBasicPolyline(HQRendererSet& set, int count, const HostPoint<T>* points, ColorWord color,
                           const HQBasicStyle& style) {
    AppendLine(set, HQBasicPrim<T>(HostArray(points, count), color, style), true);
}

template <class T>
void HQBasicGouraudPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                            const HostPoint<T>* points, const ZT_RGB32* colors, float depth) {
    // A line that never leaves its first point is the dot there, in that point's own colour: as a strip, which gets
    // no end point, it would draw nothing.
    if (IsDotRun(count, points)) {
        HQBasicDots(context, rendition, points, 1, colors, false, depth);
        return;
    }

    const HQBasicStyle& style = BeginPrimitive(context, rendition, depth, AreOpaque(HostArray(colors, count)));
    HQRendererSet& set = context.Renderers();
    const HQBasicPrim<T> line(HostArray(points, count), HostArray(colors, count), style);
    const std::optional<GuardBand> band = BandToCut(set, line);
    AnnounceUnlessOpaque(context,
                         LineKind(line.points.size(), band.has_value(), HQPrimitiveKind::BasicGouraudLineSegment,
                                  HQPrimitiveKind::BasicGouraudPolyline));
    if (band)
        AppendCutLine(set, line, *band, false);
    else
        Append(set, line, count == 2 ? Kind::GradientLineList : Kind::GradientLineStrip);
}

template <class T>
void HQBasicDots(HQBuildContext& context, const ZT_Rendition& rendition, const HostPoint<T>* points, int count,
                 const ZT_RGB32* colors, bool singleColor, float depth) {
    const ColorWord color = FirstDotColor(rendition, colors, count, singleColor);
    const bool colorPerPoint = colors && !singleColor && count != 1;
    const HQBasicStyle& style = BeginPrimitive(context, rendition, depth, !colorPerPoint && IsOpaque(color));
    AnnounceUnlessOpaque(context, HQPrimitiveKind::BasicDots);

    const HostPoints<T> dots = HostArray(points, count);
    Append(context.Renderers(),
           colorPerPoint ? HQBasicPrim<T>(dots, HostArray(colors, count), style) : HQBasicPrim<T>(dots, color, style),
           Kind::PointList);
}

template <class T>
void HQBasicPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count, const HostPoint<T>* points,
                         float depth) {
    if (count < 3)
        return;
    const ColorWord color = context.highlighting ? HighlightColor(rendition) : DrawingColor(rendition);
    BuildFlatTriangles(context, rendition, count, points, color, depth);
}

template <class T>
void HQBasicGouraudPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                const HostPoint<T>* points, const ZT_RGB32* colors, float depth) {
    if (count < 3)
        return;

    // A highlight is drawn, opaque or blended and announced, as the flat strip in that colour is.
    if (context.highlighting) {
        BuildFlatTriangles(context, rendition, count, points, HighlightColor(rendition), depth);
        return;
    }
    BeginPrimitive(context, rendition, depth, AreOpaque(HostArray(colors, count)));
    BuildGouraudTriangles(context, count, points, colors, true);
}

template <class T>
void HQBasicColorizedPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                  const HostPoint<T>* points, const ZT_RGB32* colors, bool singleColor, float depth) {
    if (count < 3)
        return;

    if (context.highlighting) {
        BuildFlatTriangles(context, rendition, count, points, HighlightColor(rendition), depth);
    } else if (singleColor) {
        BuildFlatTriangles(context, rendition, count, points, colors[0].argb(), depth);
    } else {
        const HQBasicStyle& style = BeginPrimitive(context, rendition, depth, AreOpaque(HostArray(colors, count)));
        BuildGouraudTriangles(context, count, points, colors, !style.opaque);
    }
}

template <class T>
void HQBasicTexturedPolytriangle(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                 const HostPoint<T>* points, const ZT_RGB32* colors, const ZT_Parameter* uvs,
                                 float depth, const HQTexturedProps* textureProps) {
    if (count < 3)
        return;

    if (context.highlighting) {
        BuildFlatTriangles(context, rendition, count, points, HighlightColor(rendition), depth);
        return;
    }
    const HQBasicStyle& style = BeginPrimitive(context, rendition, depth, colors[0].is_opaque());

    const HQBasicPrim<T> triangles(HostArray(points, count), colors[0].argb(), style, HostArray(uvs, count));
    HQRendererSet& set = context.Renderers();
    AnnounceFill(context, kTextured, count, IsCutToBand(set, triangles));
    // The constants come first, since a long strip is partly drawn while it is appended.
    if (textureProps)
        HQRenderer::SetTextureConstants(*textureProps, set.Table());
    AppendTriangles(set, triangles, kTextured);
}

#define VX_INSTANTIATE_BASIC_BUILDERS(T)                                                                             \
    template void HQBasicPolyline(HQBuildContext&, const ZT_Rendition&, int, const HostPoint<T>*, float);            \
    template void HQBasicLineSegment(HQBuildContext&, const ZT_Rendition&, const HostPoint<T>*, ColorWord, float,    \
                                     bool);                                                                          \
    template void HQSubmitBasicPolyline(HQRendererSet&, int, const HostPoint<T>*, ColorWord, const HQBasicStyle&);   \
    template void HQBasicGouraudPolyline(HQBuildContext&, const ZT_Rendition&, int, const HostPoint<T>*,             \
                                         const ZT_RGB32*, float);                                                    \
    template void HQBasicDots(HQBuildContext&, const ZT_Rendition&, const HostPoint<T>*, int, const ZT_RGB32*, bool, \
                              float);                                                                                \
    template void HQBasicPolytriangle(HQBuildContext&, const ZT_Rendition&, int, const HostPoint<T>*, float);        \
    template void HQBasicGouraudPolytriangle(HQBuildContext&, const ZT_Rendition&, int, const HostPoint<T>*,         \
                                             const ZT_RGB32*, float);                                                \
    template void HQBasicColorizedPolytriangle(HQBuildContext&, const ZT_Rendition&, int, const HostPoint<T>*,       \
                                               const ZT_RGB32*, bool, float);                                        \
    template void HQBasicTexturedPolytriangle(HQBuildContext&, const ZT_Rendition&, int, const HostPoint<T>*,        \
                                              const ZT_RGB32*, const ZT_Parameter*, float, const HQTexturedProps*)

VX_INSTANTIATE_BASIC_BUILDERS(int);
VX_INSTANTIATE_BASIC_BUILDERS(float);
VX_INSTANTIATE_BASIC_BUILDERS(double);

}  // namespace Brivant::Graphics::HQ2D
