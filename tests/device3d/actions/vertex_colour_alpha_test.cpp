// Colours per vertex that carry their own alpha, and pens and colours of alpha 0, on the engine path and through the
// 2D pipeline: a vertex's alpha scales its coverage, interpolated across the strip, and alpha 0 leaves no trace.
#include <cmath>
#include <format>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using VertexColourAlpha3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(VertexColourAlpha3D);

/// The colour (r, g, b) of coverage `a` blended once over the opaque `under`, rounded.
uint32_t Over(uint32_t under, double r, double g, double b, double a) {
    const auto ch = [&](int shift, double v) {
        const double below = (under >> shift & 255) / 255.0;
        return static_cast<uint32_t>(std::lround((v * a + below * (1 - a)) * 255)) << shift;
    };
    return 0xFF000000u | ch(16, r) | ch(8, g) | ch(0, b);
}

// A shaded strip over the whole window whose left corners are opaque red and whose right ones are red of alpha 0: the
// alpha runs linearly across, so the device pixel whose centre lies x window pixels from the left edge is red blended
// over white by 1 - x / 64, at every backing scale. A strip that dropped the vertices' alpha would be red throughout.
TEST_P(VertexColourAlpha3D, ShadedAlphaFadesAcrossTheStrip) {
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::format("{} scale {}", NameOf(level), scale));
            View3D& view = OpenAt(level, /*quibMode=*/false, float(scale));
            view.Begin(kWhite);
            ZT_Rendition pen = Pen(view, 0x80FF0000);
            pen.set_transparency(true);
            const ZT_Point strip[] = {{0, 0, 0}, {64, 0, 0}, {0, 48, 0}, {64, 48, 0}};
            const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0x00FF0000),
                                        ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0x00FF0000)};
            view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4 / scale), std::format("shaded_{}_{}", NameOf(level), scale));
            EXPECT_EQ(PixelsApartFrom(picture,
                                      [&](int x, int) {
                                          const double cx = (x + 0.5) / scale;
                                          return Over(kWhite, 1, 0, 0, 1 - cx / 64);
                                      }),
                      0);
            Close(view);
        }
    }
}

// A translucent pen of alpha 0, and colour lists of alpha 0, draw nothing: plain, shaded and colour-list strips, plain
// and colour-list polylines, at every drawing level, on the engine path and through the 2D pipeline.
TEST_P(VertexColourAlpha3D, AlphaZeroLeavesNoTrace) {
    for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
        for (const bool quib : {false, true}) {
            SCOPED_TRACE(std::format("{}, Quib mode {}", NameOf(level), quib ? "on" : "off"));
            View3D& view = OpenAt(level, quib);
            view.Begin(kWhite);
            ZT_Rendition pen = Pen(view, 0x00FF0000);
            pen.set_transparency(true);
            const ZT_Point strip[] = {{4, 4, 0}, {30, 4, 0}, {4, 30, 0}, {30, 30, 0}};
            const ZT_Point line[] = {{2, 40, 0}, {60, 40, 0}, {60, 10, 0}};
            const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(0x00FF0000), ZT_RGB32::from_argb(0x00FF0000),
                                        ZT_RGB32::from_argb(0x00FF0000), ZT_RGB32::from_argb(0x00FF0000)};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
            view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours);
            view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours, false);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, line);
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 3, line, colours, false);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), std::format("zero_{}_{}", NameOf(level), quib));
            EXPECT_EQ(InkedPixels(picture, kWhite), 0);
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
