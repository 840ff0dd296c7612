#include "actions2d/dashed_polyline.h"

#include <zarvo/geometry.h>

#include <cmath>
#include <limits>
#include <optional>

#include "actions2d/action_frame.h"
#include "actions2d/window_geometry.h"
#include "base/coordinates.h"
#include "hq2d/basic_builders.h"
#include "hq2d/line_type_split.h"
#include "hq2d/renderer_set.h"
#include "hq2d/submit.h"

namespace Brivant::Graphics {

bool ApproachWindow(ZT_Point_D& from, const ZT_Point_D& to, double& startFraction, const ZT_Vector_D& step,
                    double& steps, double dashLength, double maxX, double maxY) {
    // A walk that starts far off can only stop short of the window by as much as one rounding there: from a start
    // some 10^30 pixels off that is still too many steps to count. Each move starts again from where the last one
    // stopped, some 10^15 times nearer, until what is left can be counted.
    constexpr int kMostMoves = 32;
    for (int move = 0; move < kMostMoves && steps > kMostDashSteps; ++move) {
        const ZT_Point_D walk = from + step * startFraction;
        const double ahead = DrawingDevice::DashStepsToWindow(walk, step, maxX, maxY);
        if (ahead > steps)
            return false;

        // At this distance one rounding moves a point by a few units; the walk stops short by more than that.
        const double reach = std::max(std::abs(walk.x), std::abs(walk.y));
        const double slack = std::ceil(8 * reach * std::numeric_limits<double>::epsilon() / dashLength) + 2;
        const double skipped = 2 * std::floor((ahead - slack) / 2);
        if (!(skipped > 0))
            break;
        // Counted again from the new start: the count of the whole walk is itself rounded.
        from = walk + step * skipped;
        startFraction = 0;
        steps = DashSteps(std::hypot(to.x - from.x, to.y - from.y), dashLength);
    }
    return true;
}

namespace {

/// Cuts the segments of one polyline into pieces, and hands the drawn ones to the line-segment builder.
template <bool Basic>
class Dasher {
public:
    Dasher(DrawingDevice& device, const ZT_Rendition& rendition, double dashLength, float depth)
        : m_device(device),
          m_rendition(rendition),
          m_dashLength(dashLength),
          m_depth(depth),
          m_maxX(device.Window().deviceSize.width - 1.0),
          m_maxY(device.Window().deviceSize.height - 1.0) {}

    void Add(const ZT_Point_D& from, const ZT_Point_D& to) {
        const ZT_Vector_D along = to - from;
        // Without overflow for segments longer than some 10^154 pixels.
        const double length = std::hypot(along.x, along.y);
        if (length == 0 || !std::isfinite(length))
            return;
        if (m_rendition.pattern_mode() == ZT_Pattern_Mode::Contrast)
            DrawPiece(from, to, m_rendition.contrast_color());

        if (length <= m_phase) {
            m_phase -= length;
            return;
        }
        const double rest = length - m_phase;
        const ZT_Vector_D step = along * (m_dashLength / length);
        ZT_Point_D start = from;
        double startFraction = m_phase / m_dashLength;
        double steps = DashSteps(rest, m_dashLength);
        if (steps <= kMostDashSteps ||
            ApproachWindow(start, to, startFraction, step, steps, m_dashLength, m_maxX, m_maxY))
            DrawDashedSegment(SaturateToInt(steps), start, to, step, startFraction);
        m_phase = DashPhaseAfter(m_phase, length, m_dashLength);
    }

private:
    /// Walks `steps` - 2 whole steps, alternately drawn and skipped, and a last one that stops at `to`. The walk starts
    /// `startFraction` steps after `from`.
    void DrawDashedSegment(int32_t steps, const ZT_Point_D& from, const ZT_Point_D& to, const ZT_Vector_D& step,
                           double startFraction) {
        ZT_Point_D position = from + step * startFraction;
        if ((Outcode(position) & Outcode(to)) != 0)
            return;

        bool on = true;
        bool isLongRun = false;
        if (!m_device.SkipDashStepsOutsideWindow(steps, step, position, m_maxX, m_maxY, on, isLongRun))
            return;

        // A dash carried over from the last segment is cut at the vertex.
        ZT_Point_D start = startFraction < 0 ? from : position;
        for (; steps > 2; --steps) {
            position = position + step;
            if (on)
                DrawPiece(start, position, m_rendition.color());
            on = !on;
            start = position;
            if (isLongRun && (Outcode(start) & SidesAhead(step)) != 0)
                return;
        }
        if (on)
            DrawPiece(start, to, m_rendition.color());
    }

    int Outcode(const ZT_Point_D& p) const {
        using namespace ZT_Outcode;
        return (p.x < 0 ? Left : 0) | (p.x > m_maxX ? Right : 0) | (p.y < 0 ? Below : 0) | (p.y > m_maxY ? Above : 0);
    }

    /// The sides of the window beyond which a walk in this direction never comes back.
    static int SidesAhead(const ZT_Vector_D& step) {
        using namespace ZT_Outcode;
        return (step.x < 0 ? Left : 0) | (step.x > 0 ? Right : 0) | (step.y < 0 ? Below : 0) | (step.y > 0 ? Above : 0);
    }

    void DrawPiece(const ZT_Point_D& from, const ZT_Point_D& to, ZT_RGB32 color) {
        const ZT_Point_D ends[] = {from, to};
        const HQ2D::ColorWord drawn = m_rendition.effective(color).argb();
        HQ2D::HQRendererSet& renderers = m_device.Renderers();
        renderers.SetRenderMode(HQ2D::HQFamily::BasicPrim, m_device.renderMode);
        if constexpr (Basic) {
            HQ2D::HQBasicLineSegment(m_device, m_rendition, ends, drawn, m_depth, /*drawsLastPixel=*/false);
        } else {
            renderers.SetRenderMode(HQ2D::HQFamily::Polyline, m_device.renderMode);
            HQ2D::HQBuildLineSegment(m_device, m_rendition, ends, drawn, m_depth);
        }
    }

    DrawingDevice& m_device;
    const ZT_Rendition& m_rendition;
    double m_dashLength;
    float m_depth;
    double m_maxX;
    double m_maxY;

    /// From the start of the next segment to the start of the next dash; negative while a dash is running.
    double m_phase = 0;
};

}  // namespace

template <class Level, class Point>
void DrawDashedPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points) {
    static const double dashLength = DashLengthAt(device.DpiScale());
    const float depth = device.StepDrawOrder(rendition);

    if (!rendition.integer_coordinates()) {
        Dasher<kIsBasic<Level>> dasher(device, rendition, dashLength, depth);
        for (int i = 1; i < count; ++i)
            dasher.Add(ZD_Widen(points[i - 1]), ZD_Widen(points[i]));
        return;
    }

    // Dashes are measured and kept to the window in pixels: a line in logical coordinates is dashed where the view
    // maps it, each point taken to the pixel coordinates that land where the mapping puts it. Without a mapping a
    // logical point has no place.
    const std::optional<LogicalToWindow> toWindow = device.Mapping().ToWindow();
    if (!toWindow)
        return;
    ZT_Rendition inPixels = rendition;
    inPixels.set_integer_coordinates(false);
    const auto place = [&](const Point& point) { return PipelinePixelOf((*toWindow)(ZD_Widen(point))); };
    Dasher<kIsBasic<Level>> dasher(device, inPixels, dashLength, depth);
    for (int i = 1; i < count; ++i)
        dasher.Add(place(points[i - 1]), place(points[i]));
}

template <class Level, class Point>
void DrawDashedRun(DrawingDevice& device, const ZT_Rendition& run, int count, const Point* points) {
    if (!HQ2D::IsDotRun(count, points)) {
        DrawDashedPolyline<Level>(device, run, count, points);
        return;
    }
    const float depth = device.StepDrawOrder(run);
    if constexpr (kIsBasic<Level>)
        HQ2D::HQBasicDots(device, run, points, 1, nullptr, true, depth);
    else
        HQ2D::HQSubmitPointList(device, run, points, 1, nullptr, true, depth);
}

VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawDashedPolyline)
VX_INSTANTIATE_FOR_POINTS(DrawDashedPolyline, HQFallback)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawDashedRun)
VX_INSTANTIATE_FOR_POINTS(DrawDashedRun, HQFallback)

}  // namespace Brivant::Graphics
