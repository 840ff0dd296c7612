// Polylines, colorized polylines and Gouraud polylines of the 3D device.
//
// Below Advanced a line with line types is refused outright, and the host learns of it from "GetInvalidGeometry".
// A wide line goes to the host where the configuration keeps wide lines off the 2D pipeline or its faces are
// patterned; a line pattern that the driver does not emulate goes to the host too; everything else is built as on
// the 2D device.
#include <zarvo/line_type.h>

#include "actions2d/action_frame.h"
#include "actions2d/dashed_polyline.h"
#include "actions2d/far_logical_strips.h"
#include "actions2d/logical_host_lines.h"
#include "device3d/actions/action_set.h"
#include "hq2d/basic_builders.h"
#include "hq2d/builders.h"
#include "hq2d/line_type_split.h"

namespace Brivant::Graphics {
namespace {

bool HasLinePattern(const ZT_Rendition& rendition) {
    return rendition.line_pattern() > 0;
}

/// Basic and Medium draw no line types: the primitive is dropped and the host told.
template <class Level>
bool RefusesLineTypes(VX_Driver& driver, const ZT_Rendition& rendition) {
    if (VX_ActionSet<Level>::kAdvanced || rendition.line_type_set() == ZT_Line_Type_Set::None)
        return false;
    driver.hostState.invalidGeometry = true;
    return true;
}

/// A wide line that the host draws: the configuration keeps wide lines off the 2D pipeline, or its faces are
/// patterned.
bool IsHostWideLine(const VX_Driver& driver, const ZT_Rendition& rendition) {
    return rendition.line_weight() >= 2 &&
           (driver.Configuration().geometry.Has(HQGeom::NoWideLines) || rendition.face_mode() != ZT_Face_Mode::Solid);
}

template <class Level, class P>
void BuildSolidPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                        const StandardDrawTable<P>& table) {
    const float depth = BeginPrimitive<Level>(driver, rendition);
    BuildLineNearOrInPixels(driver, rendition, count, points, [&]<class Q>(const ZT_Rendition& drawn, const Q* at) {
        if constexpr (kIsBasic<Level>)
            HQ2D::HQBasicPolyline(driver, drawn, count, at, depth);
        else
            HQ2D::HQBuildPolyline(driver, drawn, count, at, depth, TableOfPlaced<Q>(table));
    });
}

/// The rendition with the first of `colors` as its colour; the rendition itself when there is none.
ZT_Rendition InFirstColor(const ZT_Rendition& rendition, const ZT_RGB32* colors) {
    ZT_Rendition colored = rendition;
    if (colors)
        colored.set_color(colors[0], false);
    return colored;
}

}  // namespace

/// A pattern that the driver emulates, dashed; line types split the line first, into runs without them.
template <class Level>
template <class P>
void VX_ActionSet<Level>::DrawPatterned(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points) {
    driver.SyncDrawState<Level>(rendition);
    if (rendition.line_type_set() == ZT_Line_Type_Set::None)
        return DrawDashedPolyline<Level>(driver, rendition, count, points);
    HQ2D::SplitByLineType(rendition, count, points, [&driver](const ZT_Rendition& run, int length, const P* part) {
        DrawDashedRun<Level>(driver, run, length, part);
    });
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::Polyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                   const StandardDrawTable<P>& table) {
    if (RefusesLineTypes<Level>(driver, rendition))
        return;
    driver.SyncDrawMode<Level>(rendition);
    if (!EnterHQPath(driver, rendition))
        return driver.DrawPolyline(rendition, count, points, table);

    if (!HasLinePattern(rendition)) {
        // A glowing line is the 2D pipeline's at any width.
        if (!driver.highlighting && IsHostWideLine(driver, rendition)) {
            // A closed line whose join asks for it is the outline of its area, if it has one.
            if (rendition.line_join() == ZT_Line_Join::Outline &&
                driver.DrawOutlineOfArea(rendition, count, points, VX_Driver::HostPieces::Pipeline))
                return;
            const ZT_RGB32 color = rendition.color();
            return driver.HandLineToHost(rendition, count, points, &color, true, /*translucent=*/false,
                                         VX_Driver::HostPieces::Pipeline, table);
        }
        return BuildSolidPolyline<Level>(driver, rendition, count, points, table);
    }
    if (!driver.MatchesSpecialLinePattern(rendition)) {
        if (!IsLogicalHostLaidLine(rendition)) {
            const auto laidOut = driver.HostLaysPatternOf(rendition);
            return table.Polyline(driver, rendition, count, points);
        }
        const ZT_RGB32 color = rendition.color();
        return driver.HandLineToHost(rendition, count, points, &color, true, /*translucent=*/false,
                                     VX_Driver::HostPieces::Pipeline, table);
    }
    DrawPatterned(driver, rendition, count, points);
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::ColorizedPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                            const P* points, const ZT_RGB32* colors, bool single,
                                            const StandardDrawTable<P>& table) {
    if (RefusesLineTypes<Level>(driver, rendition))
        return;
    driver.SyncDrawMode<Level>(rendition);
    if (!EnterHQPath(driver, rendition))
        return driver.DrawColorizedPolyline(rendition, count, points, colors, single, table);

    // The host is always asked for the whole line in the first colour, and null colours stay null for it; a wide
    // logical line goes to it where the view maps it.
    const auto toHost = [&] {
        driver.HandLineToHost(rendition, count, points, colors, true, /*translucent=*/false,
                              VX_Driver::HostPieces::Pipeline, table);
    };
    if (HasLinePattern(rendition)) {
        if (!driver.MatchesSpecialLinePattern(rendition))
            return toHost();
        return DrawPatterned(driver, InFirstColor(rendition, colors), count, points);
    }
    if (IsHostWideLine(driver, rendition))
        return toHost();
    // A colour for each segment is the engine's.
    if (!single)
        return driver.DrawColorizedPolyline(rendition, count, points, colors, false, table);
    BuildSolidPolyline<Level>(driver, InFirstColor(rendition, colors), count, points, table);
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::GouraudPolyline(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                          const ZT_RGB32* colors, const StandardDrawTable<P>& table) {
    if (RefusesLineTypes<Level>(driver, rendition))
        return;
    driver.SyncDrawMode<Level>(rendition);
    if (!EnterHQPath(driver, rendition, OwnColors(colors, count))) {
        return driver.DrawGouraudPolyline(rendition, count, points, colors, OwnTable(table));
    }

    if (!kBasic && rendition.line_type_set() != ZT_Line_Type_Set::None) {
        // The gradient builder leaves out line types under anti-aliasing, so the host cuts the line.
        driver.HandShadedLineToHost(rendition, count, points, colors, VX_Driver::HostPieces::Pipeline, table);
        return;
    }
    const float depth = BeginPrimitive<Level>(driver, rendition);
    BuildLineNearOrInPixels(driver, rendition, count, points, [&](const ZT_Rendition& drawn, const auto* at) {
        if constexpr (kBasic)
            HQ2D::HQBasicGouraudPolyline(driver, drawn, count, at, colors, depth);
        else
            HQ2D::HQBuildGradientPolyline(driver, drawn, count, at, colors, depth);
    });
}

template <class Level>
void VX_ActionSet<Level>::InstallPolylines(const Binder& binder) {
    const auto space = [&]<ZT_Space Space>() {
        using P = ZT_Point_Of<Space>;
        binder.BindWithTable<&Polyline<P>, Space>(ZT_Actions::Polyline<Space>);
        binder.BindWithTable<&ColorizedPolyline<P>, Space>(ZT_Actions::ColorizedPolyline<Space>);
        binder.BindWithTable<&GouraudPolyline<P>, Space>(ZT_Actions::GouraudPolyline<Space>);
    };
    space.template operator()<ZT_Space::k2D>();
    space.template operator()<ZT_Space::kDC>();
    space.template operator()<ZT_Space::k2DI>();
    space.template operator()<ZT_Space::kDCI>();
    space.template operator()<ZT_Space::k2DD>();
}

VX_INSTANTIATE_3D_SETS

}  // namespace Brivant::Graphics
