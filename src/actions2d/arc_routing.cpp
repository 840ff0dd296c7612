#include "actions2d/arc_routing.h"

#include <zarvo/actions.h>
#include <zarvo/geometry.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "actions2d/arc_outline.h"
#include "actions2d/logical_host_lines.h"
#include "actions2d/window_geometry.h"
#include "base/coordinates.h"
#include "base/guard_band.h"
#include "base/standard_draw_table.h"
#include "hq2d/line_type_split.h"
#include "hq2d/renderer_set.h"
#include "hq2d/styles.h"

namespace Brivant::Graphics {
namespace {

/// A sweep above this, a hundredth of a radian short of a turn, is a whole ellipse.
constexpr float kFullSweep = 6.2731853f;
/// How far short of a turn, in radians, the host's routine still takes a sweep in doubles for a whole ellipse.
constexpr double kHostWholeTurnSlack = 1e-6;

// The limits of the GPU arc; radii are in pixels.
constexpr double kMinRadius = 1e-6f;
constexpr double kMaxAxisRatio = 10;
constexpr double kSmallRadius = 5;
constexpr double kMaxAxisRatioWhenSmall = 2;
constexpr double kMaxEllipseRadius = 50'000;
constexpr double kMaxWideDashedCircleRadius = 200'000;

/// The largest side of a target, in pixels, on either API.
constexpr double kLargestWindow = 16384;

/// Pixels beyond the window within which an arc's points keep their place when they are narrowed to floats, as a far
/// line's do: an arc that reaches further is drawn as its pieces near the window.
constexpr double kNarrowingReach = GuardBand::kTriangleReach;

/// The most coarse pieces of a far arc's outline, as of a filled ellipse's.
constexpr double kMostCoarsePieces = 65536;

/// Above this radius the host flattens an arc in double precision.
constexpr float kMaxSinglePrecisionRadius = 20'000;

/// The window's size in pixels. The pipeline learns it as a primitive begins; until then it may be as large as a target
/// can be.
std::pair<double, double> WindowSizeOf(DrawingDevice& device) {
    const std::array<float, 2>& size = device.Renderers().Context().values.screenSize;
    const bool sized = size[0] > 0 && size[1] > 0;
    return {sized ? size[0] : kLargestWindow, sized ? size[1] : kLargestWindow};
}

/// Whether `radius` is too small, in itself or beside the other one.
bool IsTooNarrow(double radius, double other) {
    return radius < kMinRadius || other / radius > (radius < kSmallRadius ? kMaxAxisRatioWhenSmall : kMaxAxisRatio);
}

ZT_Rendition WithRoundEnds(ZT_Rendition rendition) {
    rendition.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Round);
    rendition.set_line_join(ZT_Line_Join::Round);
    return rendition;
}

void DrawFlatArcAsSegment(DrawingDevice& device, const ZT_Rendition& rendition, const ArcChord& chord) {
    const ZT_DCI_Point ends[] = {Narrow<ZT_DCI_Point>({chord[0].x, chord[0].y}),
                                 Narrow<ZT_DCI_Point>({chord[1].x, chord[1].y})};
    device.dispatch_draw(rendition, 2, ends, kStandardDrawDCI);
}

/// The rendition of the pieces of an arc: in pixels, with round caps and joins.
ZT_Rendition HostArcRendition(const DrawingDevice& device, const ZT_Rendition& rendition) {
    ZT_Rendition inPixels = WithRoundEnds(rendition);
    inPixels.set_integer_coordinates(false);
    // A logical arc is handed over where the view maps it, and its line types with it.
    if (rendition.integer_coordinates()) {
        if (const std::optional<LogicalToWindow> toWindow = device.Mapping().ToWindow())
            inPixels = LogicalRenditionInPixels(inPixels, *toWindow);
    }
    return inPixels;
}

/// Whether the set is one line type with a pattern, which the host lays along a whole arc as along one line. A set of
/// several starts afresh at every piece, and is handed on as it comes.
bool IsLaidAlongTheArc(const ZT_Line_Type_Set& set) {
    return set && !set->per_segment() && set->line_types.front() != ZT_Line_Type::None &&
           set->line_types.front()->pattern != ZT_Line_Type_Pattern::None;
}

/// The line types of a run of an arc's pieces that starts `before` pixels along the arc from where its pattern is
/// measured and goes on for `length` pixels of the arc's `total`: the set's one line type, with its start length, end
/// length and offset moved so that its pattern and its two ends lie along the run where they lie along the whole arc.
ZT_Line_Type_Set LineTypeOfRun(const ZT_Line_Type_Set& set, double before, double length, double total) {
    const ZT_Line_Type& type = set->line_types.front();
    const double scale = set->scale;
    double pattern = 0;
    for (const double entry : type->pattern->entries)
        pattern += std::abs(entry * type->unit_length * scale);
    const double start = type->start_length * scale;
    const double ends = type->end_length * scale;
    if (!(scale > 0) || !(pattern > 0) || !std::isfinite(pattern + start + ends + before + length + total))
        return set;
    // A negative start length walks as none: the pattern starts where the arc does. A negative offset starts it
    // further along, as the walk takes it; one without end, as none.
    const double startsAt = std::max(start, 0.0);
    double offset = std::max(HQ2D::StartingPhase(type->offset * scale, pattern), 0.0);
    if (before > startsAt)
        offset = std::fmod(offset + (before - startsAt), pattern);
    const double startLeft = std::max(startsAt - before, 0.0);
    const double endLeft = std::max(ends - (total - before - length), 0.0);
    ZT_Line_Type_Set moved = set;
    moved.Detach().line_types = {
        ZT_Line_Type(type->pattern, type->unit_length, startLeft / scale, endLeft / scale, offset / scale)};
    return moved;
}

/// While it lives, the wide lines that the device draws are known to be pieces of an arc.
class HostArcScope {
public:
    explicit HostArcScope(DrawingDevice& device) : m_device(device) { m_device.insideHostArc = true; }
    ~HostArcScope() { m_device.insideHostArc = false; }
    HostArcScope(const HostArcScope&) = delete;
    HostArcScope& operator=(const HostArcScope&) = delete;

private:
    DrawingDevice& m_device;
};

/// Whether a view turns the axes of a logical ellipse turned by `rotation`: one whose axes differ in scale stretches
/// a turned ellipse along other directions than its own axes. (Along the axes, or with equal scales, the ellipse keeps
/// its directions, and its points their angles.)
bool TurnsAxesOf(const LogicalToWindow& toWindow, double rotation) {
    // A turn whose sine lies this near 0 is a half or a whole turn as the host's doubles give it: along the axes.
    constexpr double kAlongTheAxes = 1e-12;
    return std::abs(toWindow.scaleX) != std::abs(toWindow.scaleY) && std::abs(std::sin(rotation)) > kAlongTheAxes;
}

/// Whether the view mirrors the window, which reverses every turn: a logical ellipse turned by r lies turned by -r.
bool Mirrors(const LogicalToWindow& toWindow) {
    return (toWindow.scaleX < 0) != (toWindow.scaleY < 0);
}

/// A logical ellipse as a view maps it into the window: the radii and the turn of its axes there, and how far the
/// angles of its points move along it.
struct WindowAxes {
    double rx = 0;
    double ry = 0;
    double rotation = 0;
    double angleShift = 0;
};

/// The view takes the point of angle t of the ellipse to m (cos t, sin t) about the centre, m the view's scales after
/// the ellipse's turn and radii. Taken apart as turn(beta) stretch(A, B) turn(gamma), it is the window ellipse of
/// radii A and B turned by beta, whose point of angle t + gamma that is. Taken with the scales' sizes, so that B is
/// positive; the caller mirrors the result as the view does.
WindowAxes WindowAxesOf(const LogicalToWindow& toWindow, const ZT_Point_D& radii, double rotation) {
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    const double scaleX = std::abs(toWindow.scaleX);
    const double scaleY = std::abs(toWindow.scaleY);
    const double m00 = scaleX * radii.x * c;
    const double m01 = -scaleX * radii.y * s;
    const double m10 = scaleY * radii.x * s;
    const double m11 = scaleY * radii.y * c;
    const double e = (m00 + m11) / 2;
    const double f = (m00 - m11) / 2;
    const double g = (m10 + m01) / 2;
    const double h = (m10 - m01) / 2;
    const double q = std::hypot(e, h);
    const double r = std::hypot(f, g);
    const double a1 = std::atan2(g, f);
    const double a2 = std::atan2(h, e);
    return {.rx = q + r, .ry = q - r, .rotation = (a2 + a1) / 2, .angleShift = (a2 - a1) / 2};
}

}  // namespace

std::optional<WindowArc> WindowArc::Of(const ZT_Rendition& rendition, const LogicalMapping& mapping,
                                       const ZT_Point_D& center, const ZT_Point_D& radii, double start, double end,
                                       double rotation) {
    WindowArc arc{.shape = {},
                  .center = center,
                  .radii = radii,
                  .centerZ = center.z,
                  .start = start,
                  .end = end,
                  .rotation = rotation};
    PixelArc& shape = arc.shape;
    shape.center = {float(center.x), float(center.y)};

    if (rendition.integer_coordinates()) {
        const std::optional<LogicalToWindow> toWindow = mapping.ToWindow();
        if (!toWindow)
            return std::nullopt;
        arc.center = (*toWindow)(center);
        shape.center = {float(arc.center.x), float(arc.center.y)};
        if (TurnsAxesOf(*toWindow, rotation)) {
            const WindowAxes axes = WindowAxesOf(*toWindow, radii, rotation);
            arc.radii.x = std::copysign(axes.rx, toWindow->scaleX);
            arc.radii.y = std::copysign(axes.ry, toWindow->scaleY);
            arc.rotation = axes.rotation;
            arc.start += axes.angleShift;
            arc.end += axes.angleShift;
            arc.turnedByView = true;
        } else {
            arc.radii.x *= toWindow->scaleX;
            arc.radii.y *= toWindow->scaleY;
        }
        // A mirrored axis is a radius of the other sign, which keeps each point at its angle, and a turn the other
        // way.
        if (Mirrors(*toWindow))
            arc.rotation = -arc.rotation;
    }

    shape.rx = float(arc.radii.x);
    shape.ry = float(arc.radii.y);
    shape.start = float(arc.start);
    shape.end = float(arc.end);
    shape.rotation = float(arc.rotation);
    shape.isCircle = std::rint(shape.rx) - std::rint(shape.ry) == 0;
    // A turn or more either way is the whole ellipse, as the host and the renderer draw it.
    shape.isFull = std::abs(shape.end - shape.start) > kFullSweep;
    return arc;
}

WindowArc ForPipelinePieces(const ZT_Rendition& rendition, WindowArc arc) {
    if (rendition.integer_coordinates()) {
        arc.center = PipelinePixelOf(arc.center);
        arc.shape.center = LogicalArcCenter(arc.center);
    }
    return arc;
}

ArcPoint LogicalArcCenter(const ZT_Point_D& inPixelCentres) {
    // Well above a float's step at the window positions where an arc's pixels can show, well below what rounding
    // tells apart anywhere else.
    constexpr double kTowardsTheUpperRight = 1.0 / 64;
    return {static_cast<float>(inPixelCentres.x + kTowardsTheUpperRight),
            static_cast<float>(inPixelCentres.y + kTowardsTheUpperRight)};
}

bool ArcSupportsLineWeight(const ZT_Rendition& rendition, double rx, double ry) {
    const double weight = rendition.line_weight();
    if (weight <= 1)
        return true;

    // The half width that a circle of the smaller radius carries...
    const auto [smaller, larger] = std::minmax(rx, ry);
    const double reach = std::sqrt(0.25 * smaller + 0.015625) - 0.125;

    // ...and how it falls off with eccentricity: 1 for a circle, in two curves that meet at a ratio of 3.
    constexpr double kLogScale = 0.25879514;
    const double ratio = larger / smaller;
    const double k = (1 - std::log(17.13876453) * kLogScale) * 3 * 0.5;
    const double falloff = ratio <= 3 ? k / ratio - k + 1 : std::log(48.41629359 / ratio + 1) * kLogScale;
    return falloff * reach >= weight * 0.5;
}

bool UseHostArcPath(DrawingDevice& device, const ZT_Rendition& rendition, double rx, double ry, bool isCircle) {
    const bool wide = rendition.line_weight() > 1;
    if (rendition.line_pattern() > 0)
        return true;
    if (wide && rendition.face_mode() != ZT_Face_Mode::Solid && !rendition.IsDrawMode7())
        return true;
    if (IsTooNarrow(rx, ry) || IsTooNarrow(ry, rx))
        return true;

    if (isCircle) {
        if (wide && rendition.line_type_set() != ZT_Line_Type_Set::None && rx > kMaxWideDashedCircleRadius)
            return true;
    } else if (!ArcSupportsLineWeight(rendition, rx, ry) || rx > kMaxEllipseRadius || ry > kMaxEllipseRadius) {
        return true;
    }

    // The arc programs honour a clip region only through the clip texture of per-pixel transparency.
    const bool hasClipTexture = device.Configuration().UsesLinkedListTransparency() && device.IsDrawingLongTermData();
    if (rendition.complex_clip() && !hasClipTexture)
        return true;

    // A pattern that came after the pattern table filled has no row, and would be drawn in another pattern's. The
    // host's pieces are lines, which the processor cuts into their dashes.
    return !HQ2D::HQArcPatternHasRow(device, rendition);
}

bool DrawShallowArc(DrawingDevice& device, const ZT_Rendition& rendition, const PixelArc& arc) {
    const std::optional<ArcChord> chord = rendition.integer_coordinates() ? std::nullopt : ShallowArcChord(arc);
    if (chord)
        DrawFlatArcAsSegment(device, WithRoundEnds(rendition), *chord);
    return chord.has_value();
}

bool ReachesBeyondNarrowing(DrawingDevice& device, const WindowArc& arc) {
    const auto [width, height] = WindowSizeOf(device);
    const double largest = std::max(std::abs(arc.radii.x), std::abs(arc.radii.y));
    const std::array<ZT_Point_D, 2> box{ZT_Point_D{arc.center.x - largest, arc.center.y - largest, 0},
                                        ZT_Point_D{arc.center.x + largest, arc.center.y + largest, 0}};
    // An arc whose numbers are not all finite is held nowhere.
    return !GuardBand::AroundWindow(width, height, kNarrowingReach).HoldsAll(std::span<const ZT_Point_D>(box));
}

bool DrawFarArc(DrawingDevice& device, const ZT_Rendition& rendition, const WindowArc& arc, const ZT_RGB32* color) {
    // One whose numbers are not all finite reaches beyond, and has no pieces to draw.
    if (!ReachesBeyondNarrowing(device, arc))
        return false;
    const auto [width, height] = WindowSizeOf(device);
    // A radius of the other sign is an axis that the view mirrors: the outline keeps it, so that each point lies at
    // its angle where the view maps it; lengths along the arc are the same either way.
    const ZT_Point_D radii{arc.radii.x, arc.radii.y, 0};
    const double largest = std::max(std::abs(radii.x), std::abs(radii.y));

    // The sweep as the host's routine takes it: a whole ellipse when it turns a whole turn or more either way (angles
    // kept as floats make a whole turn a hair short or long), else round from the start to the end; nothing when the
    // angles are not finite.
    constexpr double kTurn = 2 * std::numbers::pi;
    const double given = arc.end - arc.start;
    if (!std::isfinite(given))
        return true;
    const bool whole = arc.shape.isFull || std::abs(given) >= kTurn - kHostWholeTurnSlack;
    const double sweep = whole ? kTurn : given < 0 ? given + kTurn : given;
    const double end = arc.start + sweep;
    // As many coarse points as the outline of a filled ellipse has, some 4 sqrt(R) a turn, R the larger radius.
    const double pieces = sweep * 4 * std::sqrt(largest) / kTurn;
    if (!(pieces >= 0))
        return true;
    std::vector<ZT_Point_D> coarse(static_cast<size_t>(2 + std::min(pieces, kMostCoarsePieces)));
    ZD_Generate_Elliptical_Points(arc.center, radii, arc.start, end, arc.rotation, static_cast<int>(coarse.size()),
                                  coarse.data());
    // The line reaches beyond its course by half its weight: its pieces are fine, and drawn, where that may show.
    const double margin = GuardBand::kMargin + std::max(rendition.line_weight(), 1);
    const GuardBand band = GuardBand::AroundWindow(width, height, margin);
    const HostArcScope scope(device);
    ZT_Rendition inPixels = HostArcRendition(device, rendition);
    if (color)
        inPixels.set_color(*color);
    const bool laidAlong = IsLaidAlongTheArc(inPixels.line_type_set());
    std::vector<double> angles;
    std::vector<ZT_Point_D> outline = OutlineFineNearBand(band, arc.center, radii, arc.start, end, arc.rotation, coarse,
                                                          nullptr, laidAlong ? &angles : nullptr);
    if (whole)
        outline.back() = outline.front();

    // The runs of pieces that may reach the band, each one polyline. A run that ends a whole ellipse goes on into the
    // run that starts it, so that no ends are drawn where it closes; but for the line type, which starts there.
    const std::span<const ZT_Point_D> all(outline);
    std::vector<std::span<const ZT_Point_D>> runs;
    std::optional<size_t> first;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        const bool reaches = MayReach(band, all.subspan(i, 2), 0);
        if (reaches && !first)
            first = i;
        if (!reaches && first) {
            runs.push_back(all.subspan(*first, i + 1 - *first));
            first.reset();
        }
    }
    if (first)
        runs.push_back(all.subspan(*first));
    std::vector<ZT_Point_D> closing;
    if (whole && !laidAlong && runs.size() >= 2 && runs.front().data() == all.data() &&
        runs.back().data() + runs.back().size() == all.data() + all.size()) {
        closing.assign(runs.back().begin(), runs.back().end());
        closing.insert(closing.end(), runs.front().begin() + 1, runs.front().end());
        runs.front() = closing;
        runs.pop_back();
    }

    // The host lays a line type along the whole arc as one line, from its start, or from its end when arcs are
    // measured from their ends: each run takes its place in that line, by the arc's length before it. A circle's
    // lengths are its radius times the angle; an ellipse's are summed over its coarse pieces.
    const size_t last = coarse.size() - 1;
    const auto angleAt = [&](double i) { return std::lerp(arc.start, end, i / static_cast<double>(last)); };
    const bool circle = std::abs(radii.x) == std::abs(radii.y);
    std::vector<double> alongCoarse(laidAlong && !circle ? coarse.size() : 0);
    for (size_t i = 1; i < alongCoarse.size(); ++i)
        alongCoarse[i] =
            alongCoarse[i - 1] + ArcLength(radii, angleAt(static_cast<double>(i - 1)), angleAt(static_cast<double>(i)));
    const auto lengthTo = [&](double angle) {
        if (circle)
            return std::abs(radii.x) * (angle - arc.start);
        const double at = sweep > 0 ? std::floor((angle - arc.start) / sweep * static_cast<double>(last)) : 0;
        const double piece = std::clamp(at, 0.0, static_cast<double>(last - 1));
        return alongCoarse[static_cast<size_t>(piece)] + ArcLength(radii, angleAt(piece), angle);
    };
    const double total = laidAlong ? lengthTo(end) : 0;
    std::vector<ZT_Point_D> reversed;
    for (std::span<const ZT_Point_D> run : runs) {
        if (!laidAlong) {
            device.draw(ZT_Actions::Polyline<ZT_Space::k2DD>, inPixels, static_cast<int>(run.size()), run.data());
            continue;
        }
        const auto firstPoint = static_cast<size_t>(run.data() - all.data());
        const double from = lengthTo(angles[firstPoint]);
        const double to = lengthTo(angles[firstPoint + run.size() - 1]);
        ZT_Rendition laid = inPixels;
        if (rendition.arc_from_end()) {
            laid.set_line_type_set(LineTypeOfRun(inPixels.line_type_set(), total - to, to - from, total));
            reversed.assign(run.rbegin(), run.rend());
            run = reversed;
        } else {
            laid.set_line_type_set(LineTypeOfRun(inPixels.line_type_set(), from, to - from, total));
        }
        device.draw(ZT_Actions::Polyline<ZT_Space::k2DD>, laid, static_cast<int>(run.size()), run.data());
    }
    return true;
}

void DrawHostEllipticalArc(DrawingDevice& device, const ZT_Rendition& rendition, const WindowArc& arc,
                           const ZT_RGB32* color) {
    if (DrawFarArc(device, rendition, arc, color))
        return;
    const HostArcScope scope(device);
    const ZT_Rendition inPixels = HostArcRendition(device, rendition);

    // Fitted in coordinates whose whole numbers are the pieces' pixel centres.
    PixelArc snapped = arc.shape;
    snapped.center = {snapped.center.x - arc.pixelCentre.x, snapped.center.y - arc.pixelCentre.y};
    std::optional<ArcChord> chord = SnapArcToPixels(snapped);
    snapped.center = {snapped.center.x + arc.pixelCentre.x, snapped.center.y + arc.pixelCentre.y};
    if (chord && arc.pixelCentre != ArcPoint{}) {
        // A segment's ends go to the host as whole numbers, so it is fitted to them.
        snapped = arc.shape;
        chord = SnapArcToPixels(snapped);
    }
    if (chord)
        return DrawFlatArcAsSegment(device, inPixels, *chord);

    const ZT_Point_D center{snapped.center.x, snapped.center.y, arc.centerZ};
    const ZT_Point_D radii{snapped.rx, snapped.ry, arc.radii.z};
    if (std::max(snapped.rx, snapped.ry) > kMaxSinglePrecisionRadius) {
        ZD_Draw_2DD_Elliptical_Arc(device, inPixels, center, radii, snapped.start, snapped.end, snapped.rotation,
                                   color);
    } else {
        ZD_Draw_2D_Elliptical_Arc(device, inPixels, Narrow<ZT_Point>(center), Narrow<ZT_Point>(radii), snapped.start,
                                  snapped.end, snapped.rotation, color);
    }
}

}  // namespace Brivant::Graphics
