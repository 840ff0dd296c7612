#include "actions2d/action_frame.h"
#include "actions2d/dashed_polyline.h"
#include "actions2d/draw_actions.h"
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

/// A polyline in the rendition's colour, plain or in one of the emulated patterns.
template <class Level, class Point>
void DrawAcceptedPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                          const StandardDrawTable<Point>& table) {
    const float depth = BeginPrimitive<Level>(device, rendition);

    if (!IsPatterned(rendition)) {
        if constexpr (kIsBasic<Level>)
            HQ2D::HQBasicPolyline(device, rendition, count, points, depth);
        else
            HQ2D::HQBuildPolyline(device, rendition, count, points, depth, table);
    } else if (rendition.line_type_set() == ZT_Line_Type_Set::None) {
        DrawDashedPolyline<Level>(device, rendition, count, points);
    } else {
        HQ2D::SplitByLineType(rendition, count, points,
                              [&device](const ZT_Rendition& plain, int length, const Point* run) {
                                  DrawDashedPolyline<Level>(device, plain, length, run);
                              });
    }
}

}  // namespace

template <class Level, class Point>
void DrawPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                  const StandardDrawTable<Point>& table) {
    device.SyncDrawMode<Level>(rendition);
    if (NeedsHostPattern(device, rendition))
        return table.Polyline(device, rendition, count, points);
    DrawAcceptedPolyline<Level>(device, rendition, count, points, table);
}

template <class Level, class Point>
void DrawColorizedPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                           const ZT_RGB32* colors, bool singleColor, const StandardDrawTable<Point>& table) {
    if (!singleColor)
        return table.Colorized_Polyline(device, rendition, count, points, colors, singleColor);

    device.SyncDrawMode<Level>(rendition);
    ZT_Rendition colored = rendition;
    colored.set_color(colors[0], false);
    if (NeedsHostPattern(device, rendition))
        return table.Colorized_Polyline(device, colored, count, points, colors, singleColor);
    DrawAcceptedPolyline<Level>(device, colored, count, points, table);
}

template <class Level, class Point>
void DrawGouraudPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                         const ZT_RGB32* colors, const StandardDrawTable<Point>& table) {
    device.SyncDrawMode<Level>(rendition);
    if constexpr (kIsBasic<Level>) {
        HQ2D::HQBasicGouraudPolyline(device, rendition, count, points, colors,
                                     BeginPrimitive<Level>(device, rendition));
    } else if (rendition.line_type_set() == ZT_Line_Type_Set::None) {
        HQ2D::HQBuildGradientPolyline(device, rendition, count, points, colors,
                                      BeginPrimitive<Level>(device, rendition));
    } else {
        table.Gouraud_Polyline(device, rendition, count, points, colors);
    }
}

VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawPolyline)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawColorizedPolyline)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawGouraudPolyline)
VX_INSTANTIATE_FOR_POINTS(DrawPolyline, HQFallback)
VX_INSTANTIATE_FOR_POINTS(DrawColorizedPolyline, HQFallback)

}  // namespace Brivant::Graphics
