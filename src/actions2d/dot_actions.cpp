/*
 * Draws sets of points as dots, and turns glyph bitmaps into such sets. BlitGlyphDots gathers a
 * position and a colour for each pixel that is covered enough and passes them to DrawPolymarker,
 * which synchronises the draw mode before BuildPolymarker takes a depth and calls the level's
 * builder. A caller that enters at BuildPolymarker must have synchronised the mode itself.
 */
#include <vector>

#include "actions2d/action_frame.h"
#include "actions2d/draw_actions.h"
#include "actions2d/glyph_stipple.h"
#include "base/coordinates.h"
#include "hq2d/basic_builders.h"
#include "hq2d/submit.h"

namespace Brivant::Graphics {
template <class Level, class Point>
void BuildPolymarker(DrawingDevice& device, const ZT_Rendition& rendition, const Point* points, int count,
                     const ZT_RGB32* colors, bool singleColor) {
    const float depth = BeginPrimitive<Level>(device, rendition);
    // Null colours force the single-colour form, so that no builder is asked for a colour per dot
    // from a null array.
    if constexpr (kIsBasic<Level>)
        HQ2D::HQBasicDots(device, rendition, points, count, colors, singleColor || !colors, depth);
    else
        HQ2D::HQSubmitPointList(device, rendition, points, count, colors, singleColor || !colors, depth);
}

template <class Level, class Point>
void DrawPolymarker(DrawingDevice& device, const ZT_Rendition& rendition, const Point* points, int count,
                    const ZT_RGB32* colors, bool singleColor) {
    device.SyncDrawMode<Level>(rendition);
    BuildPolymarker<Level>(device, rendition, points, count, colors, singleColor);
}

template <class Level>
void BlitGlyphDots(DrawingDevice& device, const ZT_Rendition& rendition, const ZT_Int_XY& position, ZT_RGB32 color,
                   int width, int height, int pitch, const uint8_t* coverage) {
    if (width <= 0 || height <= 0 || color.a == 0)
        return;

    const bool blended = rendition.transparency();
    const int threshold = GlyphCoverageThreshold(blended, color.a);
    const bool stippled = rendition.face_mode() != ZT_Face_Mode::Solid;
    const double scale = device.Window().scale;
    const double step = device.Window().inverseScale;

    std::vector<ZT_Point_D> dots;
    std::vector<ZT_RGB32> colors;
    dots.reserve(size_t(width) * height);
    colors.reserve(size_t(width) * height);

    double y = position.y;
    // Rows run down the bitmap while y grows upwards, hence the minus. With a scale of 2 and an
    // inverse of 0.5, column 3 lies 1.5 units right of the start, and the stipple test scales that
    // back to 3 pixels.
    for (ptrdiff_t row = 0; row < height; ++row, y -= step) {
        double x = position.x;
        for (int column = 0; column < width; ++column, x += step) {
            const int covered = coverage[row * pitch + column];
            if (covered <= threshold)
                continue;
            const ZT_RGB32 ink = stippled && IsStippled(scale * x, scale * y) ? rendition.contrast_color() : color;
            dots.push_back({x, y, 0});
            colors.push_back(GlyphPixelColor(ink, covered, blended));
        }
    }

    // A glyph with no pixel above the threshold takes no step of the draw order.
    if (!dots.empty())
        DrawPolymarker<Level>(device, rendition, dots.data(), int(dots.size()), colors.data(), false);
}

VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(BuildPolymarker)
VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawPolymarker)
VX_INSTANTIATE_FOR_LEVELS(BlitGlyphDots)

}  // namespace Brivant::Graphics
