// Lines and strips of the 3D device at Advanced, in Quib mode with the draw-order byte set, where they take the 2D
// pipeline as on the 2D device: a sheet of them, each with a pen of its own, is drawn as the 2D device draws it, in a
// plain picture, in a long-term section and on a device of twice the pixels.
#include <zarvo/contour_set.h>

#include <format>
#include <memory>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Sheet3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(Sheet3D);

/// Lines of every weight, a dash pattern, a clip rectangle and a clip region, translucent strips that share edges,
/// shading, and lines and strips that leave the window, through the float, integer and double records.
void DrawSheet(Host::View& view) {
    const ZT_Point thin[] = {{5, 5, 0}, {60, 30, 0}, {100, 6, 0}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(kRed), 3, thin);

    ZT_Rendition wide = view.Pen(kBlue);
    wide.set_line_weight(4);
    const ZT_Point wideLine[] = {{5, 15, 0}, {70, 40, 0}, {150, 12, 0}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 3, wideLine);

    ZT_Rendition dashed = view.Pen(0xFF008000);
    dashed.set_line_pattern(ZT_Line_Pattern::Dashed);
    const ZT_DCI_Point dashes[] = {{5, 50, 0}, {150, 55, 0}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, dashed, 2, dashes);

    ZT_Rendition clipped = view.Pen(0xFFFF8000);
    clipped.set_clip_rectangle({10, 30, 60, 80});
    const ZT_Point clippedStrip[] = {{5, 58, 0}, {5, 90, 0}, {40, 58, 0}, {40, 90, 0}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, clippedStrip);

    ZT_Rendition region = view.Pen(0xFF00A000);
    region.set_complex_clip(ZT_Contour_Set({{{5, 95, 0}, {40, 95, 0}, {22, 118, 0}}}));
    const ZT_Point regionStrip[] = {{4, 94, 0}, {4, 119, 0}, {41, 94, 0}, {41, 119, 0}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, region, 4, regionStrip);

    // Two strips of a translucent colour that meet along an edge, each blended once.
    const ZT_RGB32 faint = Rgb(0x80FF00FF);
    const ZT_Point fan[] = {{45.3f, 60.7f, 0}, {47.1f, 88.2f, 0}, {62.6f, 61.4f, 0},
                            {66.9f, 89.9f, 0}, {80.2f, 58.1f, 0}, {84.5f, 86.6f, 0}};
    view.Draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, view.Pen(0x80FF00FF), 6, fan, &faint, true);
    const ZT_Point next[] = {{80.2f, 58.1f, 0}, {84.5f, 86.6f, 0}, {95.5f, 62.0f, 0}};
    view.Draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, view.Pen(0x80FF00FF), 3, next, &faint, true);

    const ZT_RGB32 corners[] = {Rgb(kRed), Rgb(kGreen), Rgb(kBlue), Rgb(0xFFFFFF00)};
    const ZT_DCI_Point shaded[] = {{100, 60, 0}, {100, 90, 0}, {130, 60, 0}, {130, 90, 0}};
    view.Draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDCI>, view.Pen(kBlack), 4, shaded, corners);

    ZT_Rendition across = view.Pen(0x800000FF);
    across.set_line_weight(5);
    const ZT_Point acrossLine[] = {{-1e6f, 100, 0}, {80, 92, 0}, {1e6f, 100, 0}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, across, 3, acrossLine);
    const ZT_Point farStrip[] = {{140, -10, 0}, {140, 20, 0}, {1e9f, -10, 0}, {1e9f, 20, 0}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(0x8000FF00), 4, farStrip);

    const ZT_Point_D doubleLine[] = {{45.25, 112.5, 0}, {130.75, 108.25, 0}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::k2DD>, view.Pen(0xFF804000), 2, doubleLine);
    const ZT_Point_D doubleStrip[] = {{135, 60, 0}, {135, 90, 0}, {158.5, 60, 0}, {158.5, 90, 0}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::k2DD>, view.Pen(0x80FF8000), 4, doubleStrip);
}

TEST_P(Sheet3D, IsDrawnAsThe2DDeviceDrawsIt) {
    for (const PictureVariant& variant : {PictureVariant{"plain", false, 1}, PictureVariant{"long-term", true, 1},
                                          PictureVariant{"twice the pixels", false, 2}}) {
        SCOPED_TRACE(variant.name);
        const std::unique_ptr<Host::View> view3D =
            OpenGatedView(Module(), GetParam(), Level::Advanced, true, 160, 120, variant.scale);
        const std::unique_ptr<Host::View> view2D =
            OpenGatedView(Module(), GetParam(), Level::Advanced, false, 160, 120, variant.scale);
        const PictureSection section{.longTerm = variant.longTerm};
        const Picture picture = PictureOnEither(*view3D, true, kPaper, section, [&] { DrawSheet(*view3D); });
        const Picture expected = PictureOnEither(*view2D, false, kPaper, section, [&] { DrawSheet(*view2D); });
        KeepPicture(expected, std::format("{}.2D", variant.name));
        // The translucent strips blended once over the paper where they meet, at (80, 70).
        const int scale = int(variant.scale);
        EXPECT_LE(ChannelDistance(expected.AtDevice(81 * scale, 70 * scale), BlendOver(0x80FF00FF, kPaper)), 1);
        EXPECT_TRUE(SamePicture(picture, expected, 8)) << KeepPicture(picture, variant.name);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
