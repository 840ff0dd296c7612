// Lines of the patterns that the 3D device emulates, on its engine path: dashes and gaps of one length D, the phase
// carried from segment to segment, so that a dash cut by a vertex goes on along the next segment.
//
// Per segment of length L, entered with phase p (p > 0: that much of a gap is left; p < 0: the segment starts -p into
// a dash), the run has n = ceil((L - p) / D) + 1 points, the k-th at p / D + k steps of D from the start, and the
// next segment's phase follows from r = (L - p) mod 2D: it ends inside a gap when r >= D (p' = 2D - r), else r into
// a dash (p' = -r). A segment wholly inside a gap only shortens it (p' = p - L). A run of more points than an int
// counts starts an even number of steps further on, a little before the window, as the 2D device's dashes do.
//
// The host lays the other patterns out itself, and in the contrast mode draws a line whole in the contrast colour and
// then its dashes over it as lines of their own, at the same depths: those keep in front of it as these dashes keep in
// front of their underlay, the line pushed back and the dashes lifted by what it could not be.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <utility>

#include "actions2d/dashed_polyline.h"
#include "base/coordinates.h"
#include "base/restore_on_exit.h"
#include "batches/instanced_line_batch.h"
#include "batches/polyline_batch.h"
#include "device3d/driver_3d.h"
#include "hq2d/line_type_split.h"

namespace Brivant::Graphics {
namespace {

/// The depth by which the host's "Line Offset" lifts a dashed line, per unit: one step above 2^-20.
constexpr float kLineOffsetStep = std::bit_cast<float>(0x35800001u);

/// How far behind its dashes a segment's underlay is drawn, in the depth target's least steps (2^-24 of the depth
/// range). The dashes lie on the underlay's line at its depths, and are drawn after it to show over it; but each is
/// its own short line, whose depths the rasteriser interpolates from its own ends, and a piece's depth and the whole
/// segment's round a step or two apart at a pixel: where the dash came out behind, the gaps' colour showed inside it.
constexpr double kUnderlayDepthSteps = 4;
/// And in the depth that the segment gains across a pixel: the writers move a line's ends that lie on a pixel's
/// centre an eighth of a pixel back along it and keep their depths, so the underlay's ends and its dashes' can lie
/// that far apart along their line.
constexpr double kUnderlaySlopePixels = 0.25;
/// How far a smooth piece's quad reaches past an end that starts or ends its line, or stops short of one that another
/// piece goes on from, in pixels (the smooth line program's end extension), at that end's depth: its depths along it
/// are squeezed or stretched by up to that share of a pixel's gain at each end.
constexpr double kSmoothEndReachPixels = 0.2;
/// For smooth dashes the underlay lies further behind by the reach of both pieces, in the depth gained across a
/// pixel: at a dash's end, the dash's and its underlay's depths lie apart by both. Steep in depth, a dash lost its end
/// pixels to the underlay's colour.
constexpr double kSmoothUnderlaySlopePixels = 2 * kSmoothEndReachPixels;
/// How far apart the host's contrast line and its dashes are drawn, in the depth that the line gains across a pixel:
/// a dash's last pixel can lie a pixel and an eighth past its end, where the writers moved an end on a pixel's centre
/// an eighth back, and the line beneath goes on there. With a quarter of a pixel, as the emulated dashes keep, each
/// dash of a line that comes towards the eye lost its last pixel to the contrast colour on every API.
constexpr double kHostDashEndPixels = 1.5;
/// The least step of the depth target.
constexpr double kDepthStep = 0x1p-24;
/// The deepest depth drawn: beyond it a line is clipped away.
constexpr double kDeepestDepth = 1 - kDepthStep;

template <class P>
ZT_Point_D ToDouble(const P& point) {
    return {static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z)};
}

/// One segment of a patterned polyline, in pixels; its length counts x and y alone.
struct DashStretch {
    ZT_Point_D from;
    ZT_Point_D to;
    double length = 0;
};

/// The cut on which the smooth underlays of two segments that follow each other meet: each is one piece.
uint32_t UnderlayCut(const DashStretch& in, const DashStretch& on, const VertexPlacement& place) {
    return SmoothCutCode(in.from, in.to, on.to, place);
}

/// The cut on which the smooth dash that segment `in` ends inside (`phaseOut` below 0: that far into the dash) goes on
/// into segment `on`, which it enters with phase `phaseIn`; 0 where the segment ends in a gap. Each dash piece is as
/// long as its part of the dash, or its segment where that is shorter.
uint32_t DashCut(const DashStretch& in, double phaseOut, const DashStretch& on, double phaseIn, double dash,
                 const VertexPlacement& place) {
    if (!(phaseOut < 0))
        return 0;
    const double lengthIn = std::min(in.length, -phaseOut);
    const double lengthOn = std::min(on.length, dash + std::min(phaseIn, 0.0));
    const ZT_Vector_D backward = (in.from - in.to) * (lengthIn / in.length);
    const ZT_Vector_D onward = (on.to - on.from) * (lengthOn / on.length);
    return SmoothCutCode(in.to + backward, in.to, on.from + onward, place);
}

/// How far apart in depth a segment's underlay and its dashes are drawn, at each of its ends: the underlay behind, by
/// as much as there is room for before the deepest depth, where it would be clipped away; the dashes in front by the
/// rest, where the end lies at that depth, as far as there is room before the nearest. Taken at each end, the two lie
/// that far apart all along the segment, as depths go linearly between its ends: a segment that spans the whole depth
/// range has room behind its near end and before its deep end.
struct UnderlaySeparation {
    double underlayBehind[2] = {0, 0};
    double dashesBefore[2] = {0, 0};
};

/// How far apart in depth the dashes of `stretch` and the line beneath them lie, with the writers' placement `place`:
/// the least steps, and the depth that the segment gains across `slopePixels` pixels.
double UnderlayApart(const DashStretch& stretch, const VertexPlacement& place, double slopePixels) {
    const double pixel = place.pixelStep > 0 ? double(place.pixelStep) : 1.0;
    const double slope = std::abs(stretch.to.z - stretch.from.z) * place.depthScale / stretch.length;
    return kUnderlayDepthSteps * kDepthStep + slopePixels * pixel * slope;
}

/// The separation of the underlay of `stretch` from its dashes at its start and its end, `smooth` or not, with the
/// writers' placement `place`: enough to keep the dashes in front at every pixel.
UnderlaySeparation SeparateUnderlay(const DashStretch& stretch, const VertexPlacement& place, bool smooth) {
    const double scale = place.depthScale;
    const double apart =
        UnderlayApart(stretch, place, kUnderlaySlopePixels + (smooth ? kSmoothUnderlaySlopePixels : 0));
    UnderlaySeparation separation;
    const double ends[2] = {stretch.from.z, stretch.to.z};
    for (int end = 0; end < 2; ++end) {
        const double depth = ends[end] * scale + place.drawOrderDepth;
        separation.underlayBehind[end] = std::clamp(kDeepestDepth - depth, 0.0, apart);
        separation.dashesBefore[end] = std::clamp(depth, 0.0, apart - separation.underlayBehind[end]);
    }
    return separation;
}

/// `end` moved in depth by `change` beyond what the depth lift gives the segment's start: a change of depth that the
/// writers scale as they scale its z.
ZT_Point_D DeeperBy(ZT_Point_D end, double change, const VertexPlacement& place) {
    if (place.depthScale != 0)
        end.z += change / place.depthScale;
    return end;
}

/// How far in depth the pieces of a line that the host lays out over its contrast line must lie from that line, and
/// the room there is before the nearest and the deepest depth, with the writers' placement `place`.
struct HostPieceReach {
    double apart = 0;
    double nearest = std::numeric_limits<double>::infinity();
    double deepest = -std::numeric_limits<double>::infinity();

    bool IsFinite() const { return std::isfinite(apart) && std::isfinite(nearest) && std::isfinite(deepest); }
    /// How far behind its depths the contrast line goes, as far as there is room before the deepest depth.
    double Behind() const { return std::clamp(kDeepestDepth - deepest, 0.0, apart); }
    /// How far in front of their depths the dashes go, beyond `behind`, as far as there is room before the nearest.
    double Before(double behind) const { return std::clamp(apart - behind, 0.0, std::max(nearest, 0.0)); }
};

template <class P>
HostPieceReach ReachOfHostPiece(int count, const P* points, const VertexPlacement& place, double slopePixels) {
    HostPieceReach reach;
    for (int i = 0; i < count; ++i) {
        const ZT_Point_D point = ToDouble(points[i]);
        const double depth = point.z * place.depthScale + place.drawOrderDepth;
        reach.nearest = std::min(reach.nearest, depth);
        reach.deepest = std::max(reach.deepest, depth);
        if (i == 0)
            continue;
        const ZT_Point_D from = ToDouble(points[i - 1]);
        const double length = std::hypot(point.x - from.x, point.y - from.y);
        if (length > 0 && std::isfinite(length))
            reach.apart = std::max(reach.apart, UnderlayApart({from, point, length}, place, slopePixels));
    }
    return reach;
}

}  // namespace

bool VX_Driver::SmoothDashes(const ZT_Rendition& rendition) const {
    return antiAliasing && rendition.anti_aliasing();
}

RestoreOnExit<std::optional<VX_Driver::HostUnderlay>> VX_Driver::HostLaysPatternOf(const ZT_Rendition& rendition) {
    std::optional<HostUnderlay> underlay = m_hostUnderlay;
    if (rendition.line_pattern() > 0 && rendition.pattern_mode() == ZT_Pattern_Mode::Contrast)
        underlay = HostUnderlay{.color = rendition.contrast_color()};
    return {m_hostUnderlay, std::exchange(m_hostUnderlay, underlay)};
}

double VX_Driver::HostPieceSlopePixels(const ZT_Rendition& piece) const {
    // A wide piece comes back as the host's strips, whose caps reach beyond its ends at the depths of those ends, by
    // half its weight, and the square cap's corners by the root of 2 more.
    const double capReach = piece.line_weight() >= kWideLineWeight ? piece.line_weight() * std::numbers::sqrt2 / 2 : 0;
    return kHostDashEndPixels + capReach + (SmoothDashes(piece) ? kSmoothUnderlaySlopePixels : 0);
}

template <class P>
void VX_Driver::LiftOverHostUnderlay(const ZT_Rendition& piece, int count, const P* points) {
    if (!m_hostUnderlay || m_drawOrder.enabled)
        return;
    HostPieceReach reach = ReachOfHostPiece(count, points, Placement(), HostPieceSlopePixels(piece));
    if (!reach.IsFinite())
        return;
    if (piece.color() == m_hostUnderlay->color) {
        // The host's strips of a wide line's dashes are lifted already (`LiftHostStripsOverUnderlay`): the contrast
        // line goes back from where it lies.
        reach.deepest += m_hostUnderlay->stripLift;
        m_hostUnderlay->behind = reach.Behind();
        m_dashDepthLift += static_cast<float>(m_hostUnderlay->behind + m_hostUnderlay->stripLift);
        return;
    }
    m_dashDepthLift -= static_cast<float>(reach.Before(m_hostUnderlay->behind));
}

template <class P>
void VX_Driver::LiftHostStripsOverUnderlay(const ZT_Rendition& rendition, int count, const P* points) {
    // A logical line is lifted where it is handed over in the pixels that the view maps it to.
    if (!m_hostUnderlay || m_drawOrder.enabled || rendition.line_weight() < kWideLineWeight ||
        rendition.line_pattern() <= 0 || rendition.pattern_mode() != ZT_Pattern_Mode::Contrast ||
        IsLogicalHostLaidLine(rendition))
        return;
    const HostPieceReach reach = ReachOfHostPiece(count, points, Placement(), HostPieceSlopePixels(rendition));
    if (!reach.IsFinite())
        return;
    // Its contrast line, a part of the whole line, has at least the room behind that the whole line has.
    m_hostUnderlay->stripLift = reach.Before(reach.Behind());
    m_dashDepthLift -= static_cast<float>(m_hostUnderlay->stripLift);
}

template <class P>
bool VX_Driver::PlaceLogicalLine(const ZT_Rendition& inPixels, PrimitiveSyncForm form, std::span<const P> points,
                                 std::span<ZT_Point_D> placed) {
    const std::optional<LogicalToWindow> toWindow = Mapping().ToWindow();
    if (!toWindow)
        return false;
    SyncPrimitiveState(inPixels, form);
    // The float-mode writers add the pixel projection's offsets, which the logical material does not.
    const VertexPlacement place = Placement();
    for (size_t i = 0; i < points.size(); ++i) {
        const ZT_Point_D window = (*toWindow)(ToDouble(points[i]));
        placed[i] = {window.x - place.offsetX, window.y - place.offsetY, window.z};
    }
    return true;
}

template <class P>
void VX_Driver::DrawPatternedDot(const ZT_Rendition& rendition, const P& point) {
    // A dot of the line type has no length to dash: its dash begins and ends on it, a dot in the line's colour, lifted
    // by the host's line offset as a dash is.
    const ZT_RGB32 color = OneColor(rendition, rendition.color());
    SyncPrimitiveState(rendition, {.blend = BlendRule::OneColor});
    const RestoreOnExit restore{m_dashDepthLift, m_dashDepthLift};
    if (!m_drawOrder.enabled)
        m_dashDepthLift += static_cast<float>(m_lineOffset) * kLineOffsetStep;
    EnqueueDot(*this, point, color, false, true);
}

template <class P>
void VX_Driver::DrawPatternedPolyline(const ZT_Rendition& rendition, int count, const P* points) {
    // The dashes are measured in pixels, and the dash writers place device pixels: a line in logical coordinates is
    // dashed where the view maps it, with its line types, measured in logical units, scaled to pixels.
    if (IsLogicalLine<P>(rendition)) {
        DrawLogicalLineInPixels(rendition, {.blend = BlendRule::OneColor}, count, points,
                                [this](const ZT_Rendition& inPixels, int n, const ZT_Point_D* placed) {
                                    DrawPatternedPolyline(inPixels, n, placed);
                                });
        return;
    }
    if (rendition.line_type_set() != ZT_Line_Type_Set::None) {
        HQ2D::SplitByLineType(rendition, count, points, [this](const ZT_Rendition& run, int length, const P* part) {
            if (HQ2D::IsDotRun(length, part))
                DrawPatternedDot(run, part[0]);
            else
                DrawPatternedPolyline(run, length, part);
        });
        return;
    }

    const ZT_RGB32 color = OneColor(rendition, rendition.color());
    const ZT_RGB32 underlay = OneColor(rendition, rendition.contrast_color());
    SyncPrimitiveState(rendition, {.blend = BlendRule::OneColor});
    if (count < 2)
        return;

    // Fixed at the first dashed line of the process, as the 2D device's dashes are.
    static const double dash = DashLengthAt(DpiScale());
    const bool underlaid = rendition.underlay() == 1;
    const bool smooth = SmoothDashes(rendition);
    const IntSize device = DeviceSize();
    // The cuts' bounds are in device pixels, the points in the window's units.
    const VertexPlacement place = Placement();
    // Without overflow for segments longer than some 10^154 pixels.
    const auto lengthOf = [](const ZT_Vector_D& along) { return std::hypot(along.x, along.y); };
    const auto moves = [](double length) { return length > 0 && std::isfinite(length); };
    // A smooth piece that another one goes on from leaves the pixel at its end to that one, so that a translucent
    // line is blended there once: every piece that ends before the last segment that moves, and, where the line
    // closes on its first point, whose first dash and underlay start there, the last one too. Closing is decided on x
    // and y, as the writers place the pieces: a line that comes back to its first spot at another depth closes too.
    const auto stretchTo = [points, &lengthOf](int i) {
        const ZT_Point_D from = ToDouble(points[i - 1]);
        const ZT_Point_D to = ToDouble(points[i]);
        return DashStretch{from, to, lengthOf(to - from)};
    };
    int firstMoving = 0;
    int lastMoving = 0;
    for (int i = 1; i < count; ++i) {
        if (moves(stretchTo(i).length)) {
            firstMoving = firstMoving == 0 ? i : firstMoving;
            lastMoving = i;
        }
    }
    const ZT_Point_D first = ToDouble(points[0]);
    const ZT_Point_D last = ToDouble(points[lastMoving]);
    const bool closed = lastMoving > 0 && first.x == last.x && first.y == last.y;
    // The next segment that moves after segment `i`, or where the line closes the first one; 0: none.
    const auto nextMoving = [&](int i) {
        for (int k = i + 1; k < count; ++k)
            if (moves(stretchTo(k).length))
                return k;
        return closed ? firstMoving : 0;
    };
    // A closed line's first dash and underlay meet its last ones where it closes: they need the phase at its end.
    double closingPhase = 0;
    if (smooth && closed) {
        for (int i = 1; i < count; ++i) {
            const double length = stretchTo(i).length;
            if (moves(length))
                closingPhase = DashPhaseAfter(closingPhase, length, dash);
        }
    }

    double phase = 0;
    // The cuts on which this segment's first underlay and dash meet the previous segment's last ones.
    uint32_t underlayStartCut = 0;
    uint32_t dashStartCut = 0;
    if (smooth && closed && lastMoving != firstMoving) {
        underlayStartCut = underlaid ? UnderlayCut(stretchTo(lastMoving), stretchTo(firstMoving), place) : 0;
        dashStartCut = DashCut(stretchTo(lastMoving), closingPhase, stretchTo(firstMoving), 0, dash, place);
    }
    for (int i = 1; i < count; ++i) {
        const DashStretch stretch = stretchTo(i);
        const ZT_Point_D& from = stretch.from;
        const ZT_Point_D& to = stretch.to;
        const double length = stretch.length;
        const bool goesOn = smooth && (i < lastMoving || closed);
        if (moves(length)) {
            // Where the line goes on, this segment's last underlay and dash meet the next segment's first ones.
            const double next = DashPhaseAfter(phase, length, dash);
            const int onward = goesOn ? nextMoving(i) : 0;
            uint32_t underlayEndCut = 0;
            uint32_t dashEndCut = 0;
            if (onward != 0 && onward != i) {
                // Where the line closes, its first segment starts with the phase 0.
                const double onwardPhase = onward == firstMoving ? 0 : next;
                underlayEndCut = underlaid ? UnderlayCut(stretch, stretchTo(onward), place) : 0;
                dashEndCut = DashCut(stretch, next, stretchTo(onward), onwardPhase, dash, place);
            }
            // Outside draw order the writers place primitives at a depth of their own, not at the draw-order depth:
            // the lift is handed to them beside it.
            const RestoreOnExit restore{m_dashDepthLift, m_dashDepthLift};
            if (!m_drawOrder.enabled)
                m_dashDepthLift += static_cast<float>(m_lineOffset) * kLineOffsetStep;
            // With draw order each primitive has one depth, the same for the underlay and its dashes.
            const UnderlaySeparation apart = underlaid && !m_drawOrder.enabled
                                                 ? SeparateUnderlay(stretch, Placement(), smooth)
                                                 : UnderlaySeparation{};
            // The separation at the start is a lift of the whole segment; its end moves by the difference.
            const VertexPlacement lifted = Placement();
            if (underlaid) {
                const RestoreOnExit behind{m_dashDepthLift, m_dashDepthLift};
                m_dashDepthLift += static_cast<float>(apart.underlayBehind[0]);
                const ZT_Point_D underlayTo = DeeperBy(to, apart.underlayBehind[1] - apart.underlayBehind[0], lifted);
                EnqueueDashes(*this, 2, from, underlayTo, underlayTo - from, underlay, 0, smooth, goesOn,
                              underlayStartCut, underlayEndCut);
            }
            m_dashDepthLift -= static_cast<float>(apart.dashesBefore[0]);
            const ZT_Point_D dashesTo = DeeperBy(to, apart.dashesBefore[0] - apart.dashesBefore[1], lifted);
            const double rest = length - phase;
            if (rest > 0) {
                const ZT_Vector_D step = (dashesTo - from) * (dash / length);
                ZT_Point_D start = from;
                double startFraction = phase / dash;
                double steps = DashSteps(rest, dash);
                // A walk of more points than a count holds would stop long before a window that it reaches: it starts
                // again a little before the window, in the same phase.
                if (steps <= kMostDashSteps || ApproachWindow(start, dashesTo, startFraction, step, steps, dash,
                                                              device.width - 1.0, device.height - 1.0)) {
                    // A walk that starts again before the window no longer starts at the point.
                    const bool fromThePoint = start.x == from.x && start.y == from.y;
                    EnqueueDashes(*this, static_cast<uint32_t>(SaturateToInt(steps)), start, dashesTo, step, color,
                                  startFraction, smooth, goesOn && next < 0, fromThePoint ? dashStartCut : 0,
                                  dashEndCut);
                }
            }
            phase = next;
            underlayStartCut = underlayEndCut;
            dashStartCut = dashEndCut;
        }
    }
}

template bool VX_Driver::PlaceLogicalLine(const ZT_Rendition&, PrimitiveSyncForm, std::span<const ZT_DCI_Point>,
                                          std::span<ZT_Point_D>);
template bool VX_Driver::PlaceLogicalLine(const ZT_Rendition&, PrimitiveSyncForm, std::span<const ZT_Point>,
                                          std::span<ZT_Point_D>);
template bool VX_Driver::PlaceLogicalLine(const ZT_Rendition&, PrimitiveSyncForm, std::span<const ZT_Point_D>,
                                          std::span<ZT_Point_D>);
template void VX_Driver::LiftOverHostUnderlay(const ZT_Rendition&, int, const ZT_DCI_Point*);
template void VX_Driver::LiftOverHostUnderlay(const ZT_Rendition&, int, const ZT_Point*);
template void VX_Driver::LiftOverHostUnderlay(const ZT_Rendition&, int, const ZT_Point_D*);
template void VX_Driver::LiftHostStripsOverUnderlay(const ZT_Rendition&, int, const ZT_DCI_Point*);
template void VX_Driver::LiftHostStripsOverUnderlay(const ZT_Rendition&, int, const ZT_Point*);
template void VX_Driver::LiftHostStripsOverUnderlay(const ZT_Rendition&, int, const ZT_Point_D*);
template void VX_Driver::DrawPatternedPolyline(const ZT_Rendition&, int, const ZT_DCI_Point*);
template void VX_Driver::DrawPatternedPolyline(const ZT_Rendition&, int, const ZT_Point*);
template void VX_Driver::DrawPatternedPolyline(const ZT_Rendition&, int, const ZT_Point_D*);

}  // namespace Brivant::Graphics
