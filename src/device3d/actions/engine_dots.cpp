// Dots, dot markers and the pixels of bitmap glyphs on the engine path: single-pixel dots in the dot batches.
//
// A rendition of the glow kind turns a dot into a glow point of half size glow size + 0.5: an instance of the
// point-glow batch or, while instancing is off, a face-overlay square in the glow colour. Without the point-glow
// material, or when the host asks for no glow points, a glow dot is a plain dot in the glow colour. The glow writers
// take device pixels only, so a glow dot in logical coordinates is first placed where the view maps it, as a glowing
// line's points are. Markers with a symbol are the host's; while the 2D pipeline can draw for this driver, plain
// markers go to the Fallback level's dot dispatcher, which draws them there or as engine dots.
#include <zarvo/material.h>
#include <zarvo/standard_draw.h>

#include "actions2d/glyph_stipple.h"
#include "batches/glow_batch.h"
#include "batches/polyline_batch.h"
#include "device3d/actions/action_set.h"
#include "device3d/actions/point_names.h"
#include "device3d/driver_3d.h"
#include "effects/material.h"

namespace Brivant::Graphics {
namespace {

/// The glow colour, in which the engine path draws a glow-kind dot.
ZT_RGB32 GlowColor(const ZT_Rendition& rendition) {
    return rendition.glow().glow_color;
}

bool NoGlowPoints(const ZT_Rendition& rendition) {
    return (rendition.glow().flags & ZT_Glow::kNoGlowPoints) != 0;
}

/// A glow point reaches half a pixel beyond its glow.
float GlowHalfSize(int32_t glowSize) {
    return static_cast<float>(glowSize) + 0.5f;
}

/// The square of half size `h` around `point`, in the order of its outline.
template <class P>
void EnqueueGlowSquare(BatchDriver& driver, const P& point, float h, const ZT_RGB32& glow, int32_t fading) {
    const auto x = static_cast<double>(point.x);
    const auto y = static_cast<double>(point.y);
    const auto z = static_cast<double>(point.z);
    const ZT_Point_D corners[] = {{x - h, y + h, z}, {x - h, y - h, z}, {x + h, y - h, z}, {x + h, y + h, z}};
    EnqueueFaceOverlayQuad(driver, corners, glow, fading);
}

}  // namespace

bool VX_Driver::AcquirePointGlowBatch() {
    // As glow lines: no form of the point-glow effect writes into the fragment lists of long-term data, so a glow point
    // goes past the section, and is drawn as a dot only where it cannot.
    if (!CanDrawGlowHere())
        return false;
    VX_Material* material = Material(MaterialKind::kPointGlow);
    if (!material)
        return false;
    material->Prepare();
    return !material->IsUnusable();
}

void VX_Driver::DrawTinyEllipse(const ZT_DCI_Point& point, const ZT_RGB32& color, const ZT_RGB32& glow,
                                int32_t glowSize, bool plain) {
    if (plain || (Global().instancedGlowPoints && !AcquirePointGlowBatch())) {
        EnqueueDot(*this, point, glow, false, false);
        return;
    }
    const float h = GlowHalfSize(glowSize);
    const int32_t fading = GlowFadingLevel();
    DrawGlowPastSection([&] {
        if (Global().instancedGlowPoints)
            EnqueueGlowPoints(*this, 1, &point, h, color, glow, fading);
        else
            EnqueueGlowSquare(*this, point, h, glow, fading);
    });
}

bool VX_Driver::GlowDotGlows(const ZT_Rendition& rendition) {
    return AcquirePointGlowBatch() && !NoGlowPoints(rendition);
}

void VX_Driver::DrawGlowDot(const ZT_Rendition& rendition, const ZT_DCI_Point& point, const ZT_RGB32& color) {
    const bool plain = !GlowDotGlows(rendition);
    DrawTinyEllipse(point, color, GlowColor(rendition), GlowWidthPixels(rendition.glow().width), plain);
}

template <class P>
void VX_Driver::EnqueueGlowDots(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32& color) {
    if (count <= 0)
        return;
    const ZT_RGB32 glow = GlowColor(rendition);
    if (!GlowDotGlows(rendition)) {
        for (int i = 0; i < count; ++i)
            EnqueueDot(*this, points[i], glow, false, false);
        return;
    }
    const float h = GlowHalfSize(GlowWidthPixels(rendition.glow().width));
    DrawGlowPastSection([&] {
        if (Global().instancedGlowPoints) {
            EnqueueGlowPoints(*this, static_cast<uint32_t>(count), points, h, color, glow, GlowFadingLevel());
            return;
        }
        for (int i = 0; i < count; ++i)
            EnqueueGlowSquare(*this, points[i], h, glow, GlowFadingLevel());
    });
}

template <class P>
void VX_Driver::DrawLogicalGlowDots(const ZT_Rendition& rendition, PrimitiveSyncForm form, int count, const P* points,
                                    const ZT_RGB32& color) {
    DrawGlowRun(GlowDotGlows(rendition), [&] {
        DrawLogicalLineInPixels(rendition, form, count, points,
                                [&](const ZT_Rendition& inPixels, int n, const ZT_Point_D* placed) {
                                    EnqueueGlowDots(inPixels, n, placed, color);
                                });
    });
}

template <class P>
void VX_Driver::DrawDots(const ZT_Rendition& rendition, const P& point, const ZT_RGB32* color, DotGrid grid,
                         DotColor kind) {
    EnterEngineBody("DrawDots", kPointName<P>, nullptr);
    if (IsDrawingShadowMap())
        return;
    const ZT_RGB32 drawn = OneColor(rendition, color ? *color : rendition.color());
    if (rendition.IsDrawMode7() && rendition.integer_coordinates()) {
        DrawLogicalGlowDots(rendition, {.blend = BlendRule::OneColor}, 1, &point, drawn);
        return;
    }
    if (rendition.IsDrawMode7()) {
        DrawGlowRun(GlowDotGlows(rendition), [&] {
            SyncPrimitiveState(rendition, {.blend = BlendRule::OneColor});
            EnqueueGlowDots(rendition, 1, &point, drawn);
        });
        return;
    }
    // A dot of a list blends by its own alpha, as the markers' own engine path and the 2D pipeline blend it.
    if (kind == DotColor::OfAList && color) {
        SyncPrimitiveState(rendition, {.blend = BlendRule::ColorList, .ownColors = {color, 1}});
        EnqueueDot(*this, point, *color, rendition.integer_coordinates(), true, grid);
        return;
    }
    SyncPrimitiveState(rendition, {.blend = BlendRule::OneColor});
    EnqueueDot(*this, point, drawn, rendition.integer_coordinates(), true, grid);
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
    // The glow points of a colour list take its first colour as it stands, alpha and all.
    const ZT_RGB32 color = oneColor ? OneColor(rendition, colors ? colors[0] : rendition.color()) : colors[0];
    const PrimitiveSyncForm form{.blend = oneColor ? BlendRule::OneColor : BlendRule::ColorList,
                                 .ownColors = oneColor ? std::span<const ZT_RGB32>{} : OwnColors(colors, count)};
    if (rendition.IsDrawMode7() && rendition.integer_coordinates()) {
        DrawLogicalGlowDots(rendition, form, count, points, color);
        return;
    }
    if (rendition.IsDrawMode7()) {
        DrawGlowRun(GlowDotGlows(rendition), [&] {
            SyncPrimitiveState(rendition, form);
            EnqueueGlowDots(rendition, count, points, color);
        });
        return;
    }
    SyncPrimitiveState(rendition, form);
    // The plain body lets translucency count only for markers in logical coordinates, as the host expects of it.
    const bool honourTranslucency = plain ? rendition.integer_coordinates() : true;
    for (int i = 0; i < count; ++i)
        EnqueueDot(*this, points[i], oneColor ? color : colors[i], rendition.integer_coordinates(), honourTranslucency);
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
            // The bitmap's pixels are device pixels, a step apart.
            EnqueueDot(*this, ZT_Point_D{x, y, 0}, GlyphPixelColor(ink, covered, blended), false, true,
                       DotGrid::Device);
        }
    }
}

template void VX_Driver::DrawDots(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_RGB32*, DotGrid, DotColor);
template void VX_Driver::DrawDots(const ZT_Rendition&, const ZT_Point&, const ZT_RGB32*, DotGrid, DotColor);

}  // namespace Brivant::Graphics
