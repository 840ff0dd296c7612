// The builders of polylines and arcs.
#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "base/coordinates.h"
#include "base/guard_band.h"
#include "hq2d/basic_builders.h"
#include "hq2d/builders.h"
#include "hq2d/dense_runs.h"
#include "hq2d/line_type_split.h"
#include "hq2d/renderer.h"
#include "hq2d/styles.h"
#include "hq2d/submit.h"

namespace Brivant::Graphics::HQ2D {
namespace {

/// Hands the driver's mode to every renderer that a polyline may end up in.
HQRendererSet& PrepareLineRenderers(HQBuildContext& context) {
    HQRendererSet& set = context.Renderers();
    for (const HQFamily family : {HQFamily::BasicPrim, HQFamily::Polyline, HQFamily::HatchLine}) {
        if (HQRenderer* renderer = set.Find(family))
            renderer->SetMode(context.renderMode);
    }
    return set;
}

/// Three points that end where they began only go there and back.
template <class Point>
bool IsClosed(int count, const Point* points) {
    return count > 3 && points[0] == points[count - 1];
}

/// `colors` is null for the rendition's colour. A shaded line's first colour is its point's own and keeps its alpha
/// under any pen, as the shaded line does.
template <class Point>
void SubmitDot(HQBuildContext& context, const ZT_Rendition& rendition, const Point* point, const ZT_RGB32* colors,
               float depth) {
    HQSubmitPointList(context, rendition, point, 1, colors, false, depth);
}

/// How the rendition's coordinates become pixels: logical integers through the view's mapping, the rest as they are.
PixelAxes PixelAxesOf(HQBuildContext& context, const ZT_Rendition& rendition) {
    if (!rendition.integer_coordinates())
        return {};
    const HQContext::PlainValues& values = context.Renderers().Context().values;
    const double halfWidth = values.screenSize[0] / 2.0, halfHeight = values.screenSize[1] / 2.0;
    const std::array<float, 16>& m = values.logicalMatrix;
    return {m[0] * halfWidth, m[1] * halfWidth, m[4] * halfHeight, m[5] * halfHeight};
}

/// How much shorter than its dash a run of a line type is drawn, in pixels. A dash covers its stretch of the line up to
/// where its gap begins, and the line-type programs draw the pixels whose centres lie in it, measuring the pattern
/// from where a thin line's quad begins, a third of a pixel before its first point. A smooth line reaches a third of a
/// pixel past its last point as well, and a line without smoothing draws its last pixel whole: drawn to its end, each
/// run would take the first pixel of its gap, dashes of 10 pixels drawn 11 and gaps of 10 drawn 9.
constexpr double kSmoothRunEndCut = 2.0 / 3.0;
constexpr double kAliasedRunEndCut = 1;

/// `run` as it is drawn: its last point moved back along its last segment by `cut` pixels, unless the run ends the
/// line at `lineEnd` (within half the cut, for the points the split rounds), where the line's own end stays, or its
/// last segment is no longer than the cut. Integer points are rounded back along the run, so that a moved end never
/// stays in the gap. A moved run is held in `moved`.
template <class Point>
std::span<const Point> RunAsDrawn(std::span<const Point> run, const Point& lineEnd, const PixelAxes& axes, double cut,
                                  KeptPoints<Point>& moved) {
    const auto pixels = [&axes](const ZT_Vector_D& v) {
        return std::hypot(axes.xx * v.x + axes.xy * v.y, axes.yx * v.x + axes.yy * v.y);
    };
    const ZT_Point_D last = ZD_Widen(run.back()), before = ZD_Widen(run[run.size() - 2]);
    const double length = pixels(last - before);
    if (!(pixels(ZD_Widen(lineEnd) - last) >= cut / 2 && length > cut))
        return run;
    ZT_Point_D end = before + (last - before) * (1 - cut / length);
    if constexpr (std::is_integral_v<typename Point::Coordinate>) {
        const auto back = [](double to, double from, double at) { return from > at ? std::floor(to) : std::ceil(to); };
        end = {back(end.x, last.x, before.x), back(end.y, last.y, before.y), back(end.z, last.z, before.z)};
    }
    for (const Point& point : run.first(run.size() - 1))
        moved.Push(point);
    moved.Push(Narrow<Point>(end));
    return moved.Span();
}

/// Draws the runs into which `SplitByLineType` cuts one polyline, all at that polyline's depth. The thin dots are kept
/// in `dots`, to be drawn together after the lines: a translucent dot ranks below a line in the order in which blended
/// primitives reach the target, so where that order is kept (in long-term data at Basic and Medium) every dot after a
/// line flushed all that was batched, and a dotted pattern along a long line flushed for minutes. The pieces of one
/// polyline share one colour, so which of two overlapping pieces is blended first changes nothing.
template <class Point>
struct HQPolylineDashCallback {
    HQBuildContext& context;
    float depth;
    const StandardDrawTable<Point>& table;
    Point lineEnd;  ///< Of the polyline; a split of fewer than two points has no run.
    PixelAxes axes;
    std::vector<Point>& dots;

    void operator()(const ZT_Rendition& rendition, int count, const Point* points) const {
        if (!IsDotRun(count, points)) {
            KeptPoints<Point> moved;
            const std::span<const Point> run =
                RunAsDrawn(std::span(points, static_cast<size_t>(count)), lineEnd, axes,
                           context.renderMode.IsAntiAliased() ? kSmoothRunEndCut : kAliasedRunEndCut, moved);
            HQBuildPolyline(context, rendition, count, run.data(), depth, table);
        } else if (rendition.line_weight() <= 1) {
            dots.push_back(points[0]);
        } else {
            // A point has no weight, so a wide dot is the shortest of lines.
            const Point stub[] = {points[0], Narrow<Point>(ZD_Widen(points[0]) + ZT_Vector_D{.x = 1})};
            HQBuildPolyline(context, rendition, 2, stub, depth, table);
        }
    }
};

/// What a line of `style` announces: the style's glow colour sends it to the glow passes, and its weight to the wide
/// or the thin ones.
HQPrimitiveKind LineKindOf(const HQLineStyle& style, HQPrimitiveKind glow, HQPrimitiveKind wide, HQPrimitiveKind thin) {
    if (style.glowColor != 0)
        return glow;
    return style.flags.IsWide() ? wide : thin;
}

/// A polyline whose segments each start their own pattern, which the GPU can follow. False, with nothing drawn, when
/// the pattern's table is full and has no row for it: another pattern's row would draw the line in that pattern.
template <class Point>
bool BuildPatternedPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                            float depth) {
    if (!HQMakeLineStyle(context, rendition, depth, IsClosed(count, points), context.lineStyle))
        return false;

    PatternKind kind = PatternKind::Other;
    LineTypeSegmentBuffer buffer;
    auto properties = HQBuildLineTypeSegments(rendition.line_type_set(), false, &kind, buffer);
    if (kind == PatternKind::Other)
        return true;

    // Segments for which the set has no entry are solid, like those whose line type is none.
    if (count > std::ssize(properties) + 1)
        properties = buffer.Resize(count - 1);

    if (kind == PatternKind::Line) {
        context.SwitchPrimitiveKind(LineKindOf(context.lineStyle, HQPrimitiveKind::GlowLineTypedPolyline,
                                               HQPrimitiveKind::WideLineTypedPolyline,
                                               HQPrimitiveKind::LineTypedPolyline));
        HQSubmitPatternedPolyline(context.Renderers(), count, points, properties.data(), context.lineStyle);
    } else {
        context.SwitchPrimitiveKind(LineKindOf(context.lineStyle, HQPrimitiveKind::GlowHatchline,
                                               HQPrimitiveKind::WideHatchline, HQPrimitiveKind::Hatchline));
        HQSubmitHatchline(context.Renderers(), count, points, properties.data(), context.lineStyle);
    }
    return true;
}

/// Kept out of line, so that the path of two-point lines does not pay for its large frame. A line to be cut to `band`
/// (`NarrowingBand`) is cut here, on the processor, whose walk keeps the pattern's place along the whole line in
/// double precision where the programs' would not.
template <class Point>
[[gnu::noinline]] void BuildLineTypedPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                              const Point* points, float depth, const StandardDrawTable<Point>& table,
                                              const std::optional<GuardBand>& band) {
    // The Medium level has no pattern tables, and so cuts every line type here, as does a level whose table is full.
    const bool onGpu =
        !band && context.Renderers().LineTypes() && (rendition.line_type_set()->per_segment() || count <= 2);
    if (onGpu && BuildPatternedPolyline(context, rendition, count, points, depth))
        return;

    std::vector<Point> dots;
    const HQPolylineDashCallback<Point> callback{
        context, depth, table, count > 0 ? points[count - 1] : Point{}, PixelAxesOf(context, rendition), dots};
    SplitByLineType(rendition, count, points, std::cref(callback), band ? &*band : nullptr);
    if (!dots.empty()) {
        ZT_Rendition plain = rendition;
        plain.set_line_type_set(ZT_Line_Type_Set::None);
        HQSubmitPointList(context, plain, dots.data(), static_cast<int>(dots.size()), nullptr, true, depth);
    }
}

/// A solid line, once its dense runs are gone.
template <class Point>
void BuildSolidPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                        float depth) {
    if (IsDotRun(count, points)) {
        SubmitDot(context, rendition, points, nullptr, depth);
    } else if (count == 2 && rendition.line_weight() <= 1 && !context.highlighting) {
        HQBuildLineSegment(context, rendition, points, DrawingColor(rendition), depth);
    } else {
        HQMakeLineStyle(context, rendition, depth, IsClosed(count, points), context.lineStyle);
        context.SwitchPrimitiveKind(LineKindOf(context.lineStyle, HQPrimitiveKind::GlowPolyline,
                                               HQPrimitiveKind::WidePolyline, HQPrimitiveKind::ThinPolyline));
        HQSubmitPolyline(context.Renderers(), count, points, context.lineStyle);
    }
}

/// Kept out of line with its room for the points that stay, as the line-typed polylines are.
template <class Point>
[[gnu::noinline]] void BuildPolylineOfManyPoints(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                                 const Point* points, float depth) {
    KeptPoints<Point> kept;
    const std::span<const Point> drawn =
        WithoutDenseRuns(std::span(points, static_cast<size_t>(count)), PixelAxesOf(context, rendition), kept);
    BuildSolidPolyline(context, rendition, static_cast<int>(drawn.size()), drawn.data(), depth);
}

/// Points in integers or doubles beyond this many pixels from the window move the line through the window with them
/// when they are narrowed to floats.
constexpr double kNarrowingReach = GuardBand::kNarrowingReach;

/// The band to which a line in pixels is cut in its own precision before its points are narrowed: none for a
/// line within `kNarrowingReach`, for floats, which are drawn as given, for logical coordinates, which the programs
/// map, and before the viewport is known. The band reaches beyond the window by more than the line's caps and glow.
/// A count below two has no segment to cut, and is left to the builders as it stands.
template <class Point>
std::optional<GuardBand> NarrowingBand(HQBuildContext& context, const ZT_Rendition& rendition, int count,
                                       const Point* points) {
    if constexpr (std::same_as<Point, ZT_Point>) {
        return std::nullopt;
    } else {
        const std::array<float, 2>& size = context.Renderers().Context().values.screenSize;
        if (count < 2 || rendition.integer_coordinates() || !(size[0] > 0 && size[1] > 0))
            return std::nullopt;
        if (GuardBand::AroundWindow(size[0], size[1], kNarrowingReach)
                .HoldsAll(std::span(points, static_cast<size_t>(count))))
            return std::nullopt;
        // A band reaching beyond `kNarrowingReach` would leave its pieces' points to be narrowed where they move the
        // line: so the reach bounds it, for a line wider than a million pixels as for any other.
        const double drawn =
            context.LineThickness() * std::max(rendition.line_weight(), 1) + 2.0 * (rendition.glow().width + 1);
        return GuardBand::AroundWindow(size[0], size[1], std::min(GuardBand::kMargin + drawn, kNarrowingReach));
    }
}

/// A solid line, its dense runs taken out where it has many points.
template <class Point>
void BuildSolidLine(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                    float depth) {
    if (count < 3)
        BuildSolidPolyline(context, rendition, count, points, depth);
    else
        BuildPolylineOfManyPoints(context, rendition, count, points, depth);
}

/// A shaded anti-aliased line as it is drawn, once it lies near enough to the window or has been cut to its band.
template <class Point>
void BuildGradientLine(HQBuildContext& context, HQRendererSet& set, const ZT_Rendition& rendition, int count,
                       const Point* points, const ZT_RGB32* colors, float depth) {
    if (IsDotRun(count, points)) {
        SubmitDot(context, rendition, points, colors, depth);
        return;
    }

    HQGradLineStyle& style = context.gradLineStyle;
    style.depth = depth;
    style.flags.integerCoordinates = rendition.integer_coordinates();
    style.flags.closed = IsClosed(count, points);
    context.SwitchPrimitiveKind(HQPrimitiveKind::GradientPolyline);
    HQSubmitGradientPolyline(set, count, points, colors, style);
}

}  // namespace

template <class Point>
void HQBuildPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                     float depth, const StandardDrawTable<Point>& table) {
    PrepareLineRenderers(context);

    const std::optional<GuardBand> band = NarrowingBand(context, rendition, count, points);
    if (rendition.line_type_set()) {
        BuildLineTypedPolyline(context, rendition, count, points, depth, table, band);
        return;
    }
    if (band) {
        const ZT_RGB32 color = rendition.color();
        BandPieces(*band, std::span(points, static_cast<size_t>(count)), &color, 0)
            .ForEach([&](uint32_t n, const ZT_Point_D* piece, const ZT_RGB32*) {
                BuildSolidLine(context, rendition, static_cast<int>(n), piece, depth);
            });
        return;
    }
    BuildSolidLine(context, rendition, count, points, depth);
}

template <class Point>
void HQBuildGradientPolyline(HQBuildContext& context, const ZT_Rendition& rendition, int count, const Point* points,
                             const ZT_RGB32* colors, float depth) {
    if (!context.antiAliasing) {
        HQBasicGouraudPolyline(context, rendition, count, points, colors, depth);
        return;
    }

    HQRendererSet& set = PrepareLineRenderers(context);
    if (rendition.line_type_set())
        return;
    if (const std::optional<GuardBand> band = NarrowingBand(context, rendition, count, points)) {
        BandPieces(*band, std::span(points, static_cast<size_t>(count)), colors, 1)
            .ForEach([&](uint32_t n, const ZT_Point_D* piece, const ZT_RGB32* pieceColors) {
                BuildGradientLine(context, set, rendition, static_cast<int>(n), piece, pieceColors, depth);
            });
        return;
    }
    BuildGradientLine(context, set, rendition, count, points, colors, depth);
}

template <class Point>
void HQBuildEllipticalArc(HQBuildContext& context, const ZT_Rendition& rendition, const Point& center,
                          const Point& radii, double startAngle, double endAngle, double rotation, bool circle,
                          float depth) {
    HQRendererSet& set = context.Renderers();
    set.SetRenderMode(HQFamily::EllipseArc, context.renderMode);
    context.SwitchPrimitiveKind(HQPrimitiveKind::EllipticalArc);

    HQArcStyle style;
    HQMakeArcStyle(context, rendition, static_cast<float>(startAngle), static_cast<float>(endAngle),
                   static_cast<float>(rotation), depth, style);
    if (!rendition.line_type_set()) {
        HQSubmitEllipticalArc(set, center, radii, style, nullptr, circle);
        return;
    }

    LineTypeSegmentBuffer buffer;
    const auto properties = HQBuildLineTypeSegments(rendition.line_type_set(), false, nullptr, buffer);
    HQSubmitEllipticalArc(set, center, radii, style, properties.empty() ? nullptr : properties.data(), circle);
}

#define VX_INSTANTIATE_POLYLINE_BUILDERS(Point)                                                                     \
    template void HQBuildPolyline(HQBuildContext&, const ZT_Rendition&, int, const Point*, float,                   \
                                  const StandardDrawTable<Point>&);                                                 \
    template void HQBuildGradientPolyline(HQBuildContext&, const ZT_Rendition&, int, const Point*, const ZT_RGB32*, \
                                          float);

VX_INSTANTIATE_POLYLINE_BUILDERS(ZT_DCI_Point)
VX_INSTANTIATE_POLYLINE_BUILDERS(ZT_Point)
VX_INSTANTIATE_POLYLINE_BUILDERS(ZT_Point_D)

template void HQBuildEllipticalArc(HQBuildContext&, const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&,
                                   double, double, double, bool, float);
template void HQBuildEllipticalArc(HQBuildContext&, const ZT_Rendition&, const ZT_Point&, const ZT_Point&, double,
                                   double, double, bool, float);

}  // namespace Brivant::Graphics::HQ2D
