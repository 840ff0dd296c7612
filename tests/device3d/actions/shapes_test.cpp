// What the 3D device's 2D pipeline path draws: state brought across in order, arcs in logical coordinates, polygons.
#include <numbers>
#include <vector>

#include <zarvo/material.h>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Shapes3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(Shapes3D);

bool IsDark(uint32_t pixel) {
    return (pixel & 0xFF) < 0x80 && (pixel >> 8 & 0xFF) < 0x80 && (pixel >> 16 & 0xFF) < 0x80;
}

/// A line batched under one viewport is drawn under it, though the next primitive brings a new one.
TEST_P(Shapes3D, DrawsWhatWasBatchedBeforeANewViewportIsStaged) {
    View3D& view = OpenAt(Level::Advanced);
    view.SetSize(200, 80);
    view->current_renderer_options().set_window_size({100, 80});
    Reestablish(view);

    view.Begin();
    const ZT_Point first[] = {{10, 40}, {50, 40}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 2, first);
    view.Get(Options::SetViewport)(&view.Device(), {.size = {200, 80}, .hostOrigin = {}, .driverOrigin = {}});
    const ZT_Point second[] = {{10, 20}, {50, 20}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 2, second);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "viewport");

    for (const int column : {20, 30, 45})
        EXPECT_TRUE(IsDark(picture.At(column, 39))) << column;
}

/// A line batched under one clip rectangle is drawn under it, though the next primitive brings a narrower one, which
/// cuts that primitive only.
TEST_P(Shapes3D, DrawsWhatWasBatchedBeforeANewClipRectangleIsStaged) {
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        ZT_Rendition wide = Pen(view, kBlack);
        wide.set_clip_rectangle({0, 63, 0, 47});
        ZT_Rendition narrow = Pen(view, kBlack);
        narrow.set_clip_rectangle({0, 20, 0, 47});

        view.Begin();
        const ZT_Point first[] = {{5, 10}, {60, 10}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 2, first);
        const ZT_Point second[] = {{5, 30}, {60, 30}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, narrow, 2, second);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::string("clip_") + std::string(NameOf(level)));

        EXPECT_TRUE(IsDark(picture.AtDevice(40, 10)));
        EXPECT_TRUE(IsDark(picture.AtDevice(10, 30)));
        EXPECT_EQ(picture.AtDevice(40, 30), kWindowColor);
        Close(view);
    }
}

/// Logical coordinates scale the radii by the logical rectangle's before the arc's path is chosen.
TEST_P(Shapes3D, ScalesLogicalArcsBeforeChoosingTheirPath) {
    ExpectLogicalArcsScaledBeforeTheirPath(Level::Advanced, /*quibMode=*/true);
    EXPECT_TRUE(Entries().empty());
}

using Preview3D = Actions3DTest;
// "Preview Effect" acts on Direct3D 11 only.
INSTANTIATE_ON_SETUP(Preview3D, kDx11);

/// An arc that the renderer would take goes to the host while a preview effect is set; a tiny glowing one stays a dot.
TEST_P(Preview3D, SendsArcsToTheHostWhileAPreviewEffectIsSet) {
    View3D& view = OpenAt(Level::Advanced);
    const ZT_Point center{30, 24};
    const auto draw = [&](const ZT_Rendition& pen, ZT_Point radii) {
        return Drawn(view, ZT_Actions::EllipticalArcDC, pen, center, radii, 0.0, 2 * std::numbers::pi, 0.0, nullptr);
    };
    EXPECT_GT(InkedPixels(draw(Pen(view, kBlack), {10, 10})), 0);
    EXPECT_TRUE(Routines().empty());

    ASSERT_TRUE(view.Get(Options::PreviewEffect)(&view.Device(), 1));
    EXPECT_GT(InkedPixels(draw(Pen(view, kBlack), {10, 10})), 0);
    EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Draw_2D_Elliptical_Arc"});

    ZT_Rendition glowing = Pen(view, kBlack);
    glowing.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
    EXPECT_GT(InkedPixels(draw(glowing, {0.3f, 0.4f})), 0);
    EXPECT_TRUE(Routines().empty());
    EXPECT_TRUE(Entries().empty());
}

/// A convex polygon becomes one strip whose triangles do not overlap: a translucent one blends each pixel once.
TEST_P(Shapes3D, DrawsATranslucentConvexPolygonOnce) {
    View3D& view = OpenAt(Level::Medium);
    std::vector<ZT_Point> corners;
    const Picture picture = DrawnTranslucentHeptagon(view, "heptagon", corners);
    EXPECT_TRUE(Routines().empty());
    EXPECT_TRUE(Entries().empty());
    ExpectHeptagonBlendedOnce(picture);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
