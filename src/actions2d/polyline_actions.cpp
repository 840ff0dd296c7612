#include <optional>

#include "actions2d/action_frame.h"
#include "actions2d/dashed_polyline.h"
#include "actions2d/draw_actions.h"
#include "actions2d/far_logical_strips.h"
#include "actions2d/logical_host_lines.h"
#include "base/standard_draw_table.h"
#include "hq2d/basic_builders.h"
#include "hq2d/builders.h"
#include "hq2d/line_type_split.h"

namespace Brivant::Graphics {
namespace {

bool IsPatterned(const ZT_Rendition& rendition) {
    return rendition.line_pattern() > 0;
}

bool NeedsHostPattern(const DrawingDevice& device, const ZT_Rendition& rendition) {
    return IsPatterned(rendition) && !device.MatchesSpecialLinePattern(rendition);
}

/// Hands a line to a host routine: `draw` (table, rendition, count, points) with the table of the line's space, or for
/// a wide line in logical coordinates with the 2D table (2DD's for a line from far off) and the line in the pixels
/// where the view maps it, about the pixels on which the 2D pipeline draws the host's pieces. Such a line has no place
/// while the logical rectangle has no size.
template <class Point, class Draw>
void HandLineToHost(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                    const StandardDrawTable<Point>& table, const Draw& draw) {
    if (!IsLogicalHostLaidLine(rendition))
        return draw(table, rendition, count, points);
    if (const std::optional<LogicalToWindow> toWindow = device.Mapping().ToWindow()) {
        // Each caller draws the line with colours of its own, and so has it handed over whole.
        HandLogicalLineToHostInPixels(
            device, *toWindow, rendition, count, points, nullptr, HostLineColors::Whole, PipelinePixelOf,
            [&]<class Q>(const ZT_Rendition& inPixels, int n, const Q* pixels, const ZT_RGB32*) {
                draw(TableOfPlaced<Q>(kStandardDraw2D), inPixels, n, pixels);
            });
    }
}

/// A polyline in the rendition's colour, plain or in one of the emulated patterns.
template <class Level, class Point>
void DrawAcceptedPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                          const StandardDrawTable<Point>& table) {
    const float depth = BeginPrimitive<Level>(device, rendition);

    if (!IsPatterned(rendition)) {
        BuildLineNearOrInPixels(device, rendition, count, points, [&]<class P>(const ZT_Rendition& drawn, const P* at) {
            if constexpr (kIsBasic<Level>)
                HQ2D::HQBasicPolyline(device, drawn, count, at, depth);
            else
                HQ2D::HQBuildPolyline(device, drawn, count, at, depth, TableOfPlaced<P>(table));
        });
    } else if (rendition.line_type_set() == ZT_Line_Type_Set::None) {
        DrawDashedPolyline<Level>(device, rendition, count, points);
    } else {
        HQ2D::SplitByLineType(rendition, count, points,
                              [&device](const ZT_Rendition& plain, int length, const Point* run) {
                                  DrawDashedRun<Level>(device, plain, length, run);
                              });
    }
}

}  // namespace

template <class Level, class Point>
void DrawPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                  const StandardDrawTable<Point>& table) {
    device.SyncDrawMode<Level>(rendition);
    if (NeedsHostPattern(device, rendition)) {
        return HandLineToHost(device, rendition, count, points, table,
                              [&device]<class P>(const StandardDrawTable<P>& host, const ZT_Rendition& line, int n,
                                                 const P* at) { host.Polyline(device, line, n, at); });
    }
    DrawAcceptedPolyline<Level>(device, rendition, count, points, table);
}

template <class Level, class Point>
void DrawColorizedPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                           const ZT_RGB32* colors, bool singleColor, const StandardDrawTable<Point>& table) {
    const auto toHost = [&](const ZT_Rendition& line) {
        HandLineToHost(
            device, line, count, points, table,
            [&]<class P>(const StandardDrawTable<P>& host, const ZT_Rendition& hostLine, int n, const P* at) {
                host.Colorized_Polyline(device, hostLine, n, at, colors, singleColor);
            });
    };
    if (!singleColor)
        return toHost(rendition);

    device.SyncDrawMode<Level>(rendition);
    ZT_Rendition colored = rendition;
    colored.set_color(colors[0], false);
    if (NeedsHostPattern(device, rendition))
        return toHost(colored);
    DrawAcceptedPolyline<Level>(device, colored, count, points, table);
}

template <class Level, class Point>
void DrawGouraudPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                         const ZT_RGB32* colors, const StandardDrawTable<Point>& table) {
    device.SyncDrawMode<Level>(rendition);
    if (kIsBasic<Level> || rendition.line_type_set() == ZT_Line_Type_Set::None) {
        const float depth = BeginPrimitive<Level>(device, rendition);
        BuildLineNearOrInPixels(device, rendition, count, points, [&](const ZT_Rendition& drawn, const auto* at) {
            if constexpr (kIsBasic<Level>)
                HQ2D::HQBasicGouraudPolyline(device, drawn, count, at, colors, depth);
            else
                HQ2D::HQBuildGradientPolyline(device, drawn, count, at, colors, depth);
        });
    } else {
        HandLineToHost(device, rendition, count, points, table,
                       [&]<class P>(const StandardDrawTable<P>& host, const ZT_Rendition& line, int n, const P* at) {
                           host.Gouraud_Polyline(device, line, n, at, colors);
                       });
    }
}

VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawPolyline)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawColorizedPolyline)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawGouraudPolyline)
VX_INSTANTIATE_FOR_POINTS(DrawPolyline, HQFallback)
VX_INSTANTIATE_FOR_POINTS(DrawColorizedPolyline, HQFallback)

}  // namespace Brivant::Graphics
