// Dots, markers, the point list, text and raster images of the 3D device.
//
// Dots and plain markers take the 2D pipeline when the gate is open and the engine path otherwise; markers with a
// symbol are the host's. The point list and text are the 2D pipeline's whenever it is ready, whatever the gate; a
// point list whose level the renderers no longer serve goes to the builder of the level they do. An image that arrives
// while the host draws a triangle primitive is drawn as dots, row by row; any other is one textured quad.
#include <zarvo/image.h>
#include <zarvo/standard_draw.h>

#include <bit>
#include <climits>
#include <optional>
#include <type_traits>
#include <vector>

#include "actions2d/draw_actions.h"
#include "actions2d/image_extent.h"
#include "actions2d/textured_batch.h"
#include "base/coordinates.h"
#include "device3d/actions/action_set.h"

namespace Brivant::Graphics {

template <class Level>
template <class P>
void VX_ActionSet<Level>::Dot(VX_Driver& driver, const ZT_Rendition& rendition, const P& point, const ZT_RGB32* color) {
    driver.SyncDrawMode<Level>(rendition);
    if (EnterHQPath(driver, rendition))
        BuildPolymarker<Level>(driver, rendition, &point, 1, color, true);
    else
        driver.DrawDots(rendition, point, color);
}

template <class Level>
void VX_ActionSet<Level>::Polymarker(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                     const ZT_DCI_Point* points) {
    driver.CountPolymarker(count);
    if (rendition.marker_symbol() != ZT_Marker_Symbol::None)
        return ZD_Standard_Draw_2DI_Polymarker(driver, rendition, count, points);
    driver.SyncDrawMode<Level>(rendition);
    if (EnterHQPath(driver, rendition))
        BuildPolymarker<Level>(driver, rendition, points, count, nullptr, true);
    else
        driver.DrawPolymarker(rendition, count, points);
}

template <class Level>
void VX_ActionSet<Level>::ColorizedPolymarker(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                              const ZT_DCI_Point* points, const ZT_RGB32* colors, bool single) {
    driver.CountPolymarker(count);
    if (rendition.marker_symbol() != ZT_Marker_Symbol::None)
        return ZD_Standard_Draw_2DI_Colorized_Polymarker(driver, rendition, count, points, colors, single);
    driver.SyncDrawMode<Level>(rendition);
    if (EnterHQPath(driver, rendition, OwnColors(colors, count, single)))
        BuildPolymarker<Level>(driver, rendition, points, count, colors, single);
    else
        driver.DrawColorizedPolymarker(rendition, count, points, colors, single);
}

template <class Level>
void VX_ActionSet<Level>::Polydot(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_Point* points,
                                  const ZT_RGB32* colors, bool single) {
    DrawUngatedPoints(driver, rendition, points, count, colors, single);
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::DrawUngatedPoints(VX_Driver& driver, const ZT_Rendition& rendition, const P* points,
                                            int count, const ZT_RGB32* colors, bool single) {
    if (IsReady(driver)) {
        driver.SyncDrawMode<Level>(rendition);
        PrepareFrame(driver, rendition, OwnColors(colors, count, single));
        BuildPolymarker<Level>(driver, rendition, points, count, colors, single);
        return;
    }
    // The level is the process's: another view's establish at a lower level leaves the renderers of that level
    // alone, while this view keeps its set until its own establish. The points have no other path, so the level
    // below draws them if those renderers serve it, with its own toggle, as this view's establish there would.
    // Without the pipeline for this driver at all, the action returns before it touches any state.
    if constexpr (!kBasic) {
        using Below = std::conditional_t<kAdvanced, HQ2D::HQMedium, HQ2D::HQBasic>;
        VX_ActionSet<Below>::DrawUngatedPoints(driver, rendition, points, count, colors, single);
    }
}

template <class Level>
void VX_ActionSet<Level>::Text(VX_Driver& driver, const ZT_Rendition& rendition, void* font, const ZT_DCI_Point* quads,
                               const wchar_t* text, int count, bool generateNow) {
    // As the point list, the 2D pipeline's alone; but only Advanced's renderers draw text, so no lower level takes it
    // over while another view's establish has left the renderers of one.
    if (!IsReady(driver))
        return;
    driver.SyncDrawMode<Level>(rendition);
    // The glyphs' smoothed edges blend whatever the pen, so the strips that consolidation holds are drawn first.
    driver.Consolidation().FlushBeforeBlending();
    PrepareFrame(driver, rendition);
    BuildGlyphText<Level>(driver, rendition, font, quads, text, count, generateNow);
}

template <class Level>
void VX_ActionSet<Level>::Image(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                                const ZT_DCI_Point& end, int32_t rowStride, const void* pixels,
                                const ZT_Shared_Image*) {
    driver.SyncDrawMode<Level>(rendition);
    // The row routine walks from the start column to the end column, and the upload takes the size as it comes.
    if (int64_t{end.x} < start.x || int64_t{start.y} < end.y || int64_t{end.x} - start.x >= INT32_MAX ||
        int64_t{start.y} - end.y >= INT32_MAX)
        return;
    if (!IsGateOpen(driver))
        return driver.DrawImageTexture(rendition, start, end, rowStride, pixels);
    // A primitive of the 2D pipeline like any other: a translucent image blends over the strips that consolidation
    // holds, which are drawn first.
    PrepareFrame(driver, rendition);

    if (driver.m_hostFallbackRunning) {
        if (!HQ2D::AreHostRowsReadable(pixels, int64_t{end.x} - start.x + 1, rowStride))
            return;
        // Rows are whole pixels apart, however the host pads them.
        return BlitImageRowsDown(driver, rendition, start, end, static_cast<const uint8_t*>(pixels),
                                 HQ2D::WholePixelRowPitch(rowStride), rendition.transparency());
    }
    // The pixels go into a texture of the 2D pipeline's image renderer; one that cannot be made leaves the image to the
    // engine path.
    const Raster raster{pixels, uint32_t(int64_t{end.x} - start.x + 1), uint32_t(int64_t{start.y} - end.y + 1),
                        rowStride};
    if (const std::optional<HQ2D::HQImageSize> texture = UploadRaster<Level>(driver, raster, nullptr))
        return driver.BlitImage<Level>(rendition, start, end, *texture, false);
    driver.DrawImageTexture(rendition, start, end, rowStride, pixels);
}

template <class Level>
void VX_ActionSet<Level>::DrawImageDot(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                                       const uint32_t& pixel) {
    const auto color = std::bit_cast<ZT_RGB32>(pixel);
    // Each dot asks again, since a dot may flush and the host's state may change between rows.
    driver.SyncDrawMode<Level>(rendition);
    const bool pipeline = EnterHQPath(driver, rendition);
    if (!driver.DotsEveryDevicePixel(rendition)) {
        if (pipeline)
            BuildPolymarker<Level>(driver, rendition, &position, 1, &color, true);
        else
            driver.DrawDots(rendition, position, &color);
        return;
    }

    // The pixel is a window pixel of several device pixels: a dot on the centre of each. The 2D pipeline takes a
    // whole coordinate for a window pixel's centre, the engine path for its lower left corner.
    const double step = driver.Window().inverseScale;
    std::vector<ZT_Point> centres;
    ForEachDevicePixel(position.x, position.y, driver.Window().scale, [&](int64_t column, int64_t row) {
        const ZT_Point centre{float((double(column) + 0.5) * step), float((double(row) + 0.5) * step),
                              float(position.z)};
        if (pipeline)
            centres.push_back({centre.x - 0.5f, centre.y - 0.5f, centre.z});
        else
            driver.DrawDots(rendition, centre, &color, DotGrid::Device);
    });
    if (pipeline && !centres.empty())
        BuildPolymarker<Level>(driver, rendition, centres.data(), int(centres.size()), &color, true);
}

template <class Level>
void VX_ActionSet<Level>::BlitImageRows(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                                        const ZT_DCI_Point& end, const uint32_t* pixels, bool skipTransparent) {
    const auto isHidden = [skipTransparent](uint32_t pixel) { return skipTransparent && (pixel >> 24) == 0; };
    const int64_t span = int64_t{end.x} - start.x;
    if (span >= INT32_MAX)
        return;
    const auto steps = static_cast<int32_t>(span);
    if (steps <= 0) {
        if (!isHidden(pixels[0]))
            DrawImageDot(driver, rendition, start, pixels[0]);
        return;
    }

    // The depth runs from the start's to the end's; the first dot keeps the start's exactly. The differences are
    // taken in 64 bits and the depths held within the integers, so that a row at the limits of the coordinates ends
    // at its last pixel.
    const float zStep = float(int64_t{end.z} - start.z) / float(steps);
    float z = float(start.z) + 0.5f;
    ZT_DCI_Point position = start;
    for (int32_t i = 0; i <= steps; ++i) {
        position.x = static_cast<int32_t>(int64_t{start.x} + i);
        if (!isHidden(pixels[i]))
            DrawImageDot(driver, rendition, position, pixels[i]);
        z += zStep;
        position.z = SaturateToInt(z);
    }
}

template <class Level>
void VX_ActionSet<Level>::BlitImageRowsDown(VX_Driver& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                                            const ZT_DCI_Point& end, const uint8_t* rows, int64_t rowStep,
                                            bool skipTransparent) {
    // Counted in 64 bits: a last row at the lowest y ends the walk without stepping below it.
    ZT_DCI_Point position = start;
    for (int64_t y = start.y; y >= end.y; --y) {
        position.y = static_cast<int32_t>(y);
        const uint8_t* row = HQ2D::HostRow(rows, int64_t{start.y} - y, rowStep);
        BlitImageRows(driver, rendition, position, end, reinterpret_cast<const uint32_t*>(row), skipTransparent);
    }
}

template <class Level>
void VX_ActionSet<Level>::InstallPoints(const Binder& binder) {
    const auto space = [&]<ZT_Space Space>() { binder.Bind<&Dot<ZT_Point_Of<Space>>>(ZT_Actions::Dot<Space>); };
    space.template operator()<ZT_Space::k2D>();
    space.template operator()<ZT_Space::kDC>();
    space.template operator()<ZT_Space::k2DI>();
    space.template operator()<ZT_Space::kDCI>();
    binder.Bind<&Polymarker>(ZT_Actions::Polymarker2DI);
    binder.Bind<&ColorizedPolymarker>(ZT_Actions::ColorizedPolymarker2DI);
    binder.Bind<&Polydot>(ZT_Actions::Polydot);
    binder.Bind<&Text>(ZT_Actions::Text);
    binder.Bind<&Image>(ZT_Actions::Image);
}

VX_INSTANTIATE_3D_SETS

// The glow dot of an arc, in either of the arcs' point types.
#define VX_INSTANTIATE_UNGATED_POINTS(Level, P)                                                                \
    template void VX_ActionSet<HQ2D::Level>::DrawUngatedPoints(VX_Driver&, const ZT_Rendition&, const P*, int, \
                                                               const ZT_RGB32*, bool);
VX_INSTANTIATE_UNGATED_POINTS(HQAdvanced, ZT_Point)
VX_INSTANTIATE_UNGATED_POINTS(HQAdvanced, ZT_DCI_Point)
#undef VX_INSTANTIATE_UNGATED_POINTS

}  // namespace Brivant::Graphics
