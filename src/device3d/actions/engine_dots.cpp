// Dots, dot markers and the pixels of bitmap glyphs on the engine path: single-pixel dots in the dot batches.
//
// A rendition of the glow kind turns a dot into a glow point, which the point-glow batch or the face overlay draws.
// Neither exists on the engine path yet, and without them a glow dot is a plain dot in the glow colour, as it is
// when the host asks for no glow points. Markers with a symbol are the host's; while the 2D pipeline can draw for
// this driver, plain markers go to the Fallback level's dot dispatcher, which draws them there or as engine dots.
#include <zarvo/material.h>
#include <zarvo/standard_draw.h>

#include "actions2d/glyph_stipple.h"
#include "batches/polyline_batch.h"
#include "device3d/actions/point_names.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
namespace {

/// The glow colour, in which the engine path draws a glow-kind dot.
ZT_RGB32 GlowColor(const ZT_Rendition& rendition) {
    return rendition.glow().glow_color;
}

}  // namespace

template <class P>
void VX_Driver::DrawDots(const ZT_Rendition& rendition, const P& point, const ZT_RGB32* color) {
    EnterEngineBody("DrawDots", kPointName<P>, nullptr);
    if (IsDrawingShadowMap())
        return;
    const ZT_RGB32 drawn = OneColor(rendition, color ? *color : rendition.color());
    SyncPrimitiveState(rendition, {.blend = BlendRule::OneColor});
    if (rendition.IsDrawMode7()) {
        EnqueueDot(*this, point, GlowColor(rendition), false, false);
        return;
    }
    EnqueueDot(*this, point, drawn, rendition.integer_coordinates(), true);
}

void VX_Driver::DrawPolymarker(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points) {
    EnterEngineBody("DrawPolymarker", kPointName<ZT_DCI_Point>, nullptr);
    DrawMarkers(rendition, count, points, nullptr, true, /*plain=*/true);
}

void VX_Driver::DrawColorizedPolymarker(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points,
                                        const ZT_RGB32* colors, bool single) {
    EnterEngineBody("DrawColorizedPolymarker", kPointName<ZT_DCI_Point>, nullptr);
    DrawMarkers(rendition, count, points, colors, single, /*plain=*/false);
}

void VX_Driver::DrawMarkers(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points,
                            const ZT_RGB32* colors, bool single, bool plain) {
    if (IsDrawingShadowMap())
        return;
    const auto toHost = [&] {
        if (plain)
            ZD_Standard_Draw_2DI_Polymarker(*this, rendition, count, points);
        else
            ZD_Standard_Draw_2DI_Colorized_Polymarker(*this, rendition, count, points, colors, single);
    };
    if (rendition.marker_symbol() != ZT_Marker_Symbol::None) {
        toHost();
        return;
    }
    // The Fallback dot dispatcher takes them while the 2D pipeline can draw them in this section.
    const bool longTermLists = m_drawingLongTermData && Configuration().UsesLinkedListTransparency();
    if (m_hq2dAvailable && (!hostState.longTermMode || longTermLists)) {
        DispatchDot(rendition, points, count, colors, plain || single);
        return;
    }

    const bool oneColor = single || !colors;
    const ZT_RGB32 color = OneColor(rendition, colors ? colors[0] : rendition.color());
    SyncPrimitiveState(rendition, {.blend = oneColor ? BlendRule::OneColor : BlendRule::ColorList});
    const bool glow = rendition.IsDrawMode7();
    // The plain body lets translucency count only for markers in logical coordinates, as the host expects of it.
    const bool honourTranslucency = plain ? rendition.integer_coordinates() : true;
    for (int i = 0; i < count; ++i) {
        if (glow)
            EnqueueDot(*this, points[i], GlowColor(rendition), false, false);
        else
            EnqueueDot(*this, points[i], oneColor ? color : colors[i], rendition.integer_coordinates(),
                       honourTranslucency);
    }
}

void VX_Driver::BlitGlyphDots(const ZT_Rendition& rendition, ZT_Int_XY position, const ZT_RGB32* color, int width,
                              int height, int stride, const uint8_t* coverage) {
    if (!color || color->a == 0 || !coverage || IsDrawingShadowMap())
        return;
    const bool blended = rendition.transparency();
    SyncPrimitiveState(rendition, {.blend = BlendRule::OneColor});

    const int threshold = GlyphCoverageThreshold(blended, color->a);
    const bool stippled = rendition.face_mode() != ZT_Face_Mode::Solid;
    const ZT_RGB32 second = rendition.contrast_color();
    const double scale = Window().scale;
    const double step = Window().inverseScale;
    double y = position.y;
    for (int row = 0; row < height; ++row, y -= step) {
        const uint8_t* line = coverage + ptrdiff_t{row} * stride;
        double x = position.x;
        for (int column = 0; column < width; ++column, x += step) {
            const int covered = line[column];
            if (covered <= threshold)
                continue;
            const ZT_RGB32 ink = stippled && IsStippled(scale * x, scale * y) ? second : *color;
            EnqueueDot(*this, ZT_Point_D{x, y, 0}, GlyphPixelColor(ink, covered, blended), false, true);
        }
    }
}

template void VX_Driver::DrawDots(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_RGB32*);
template void VX_Driver::DrawDots(const ZT_Rendition&, const ZT_Point&, const ZT_RGB32*);

}  // namespace Brivant::Graphics
