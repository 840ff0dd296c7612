// What a view draws after the host has taken it from one drawing level to another.
#include <zarvo/material.h>

#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LevelSwitches3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LevelSwitches3D);

/// A wide line, a dashed line, a glowing line, a translucent strip, a dot and a thin line: renditions whose state each
/// level keeps in its own way.
void DrawRenditions(View3D& view, const std::function<ZT_Rendition(uint32_t)>& pen) {
    ZT_Rendition wide = pen(kRed);
    wide.set_line_weight(5);
    const ZT_Point wideLine[] = {{4.5f, 6.5f}, {58.5f, 6.5f}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 2, wideLine);
    ZT_Rendition dashed = pen(kBlue);
    dashed.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(std::vector<double>{6, -4}))}));
    const ZT_Point dashedLine[] = {{4.5f, 14.5f}, {58.5f, 14.5f}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, dashed, 2, dashedLine);
    ZT_Rendition glowing = pen(0xFF00A000);
    glowing.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
    const ZT_Point glowingLine[] = {{4.5f, 22.5f}, {58.5f, 22.5f}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, glowing, 2, glowingLine);
    const ZT_Point strip[] = {{5, 30}, {25, 30}, {5, 38}, {25, 38}};
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen(0x80FF00FF), 4, strip);
    const ZT_RGB32 teal = Rgb(0xFF008080);
    view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, pen(0xFF008080), ZT_DCI_Point{40, 34, 0}, &teal);
    const ZT_Point thinLine[] = {{30.5f, 42.5f}, {60.5f, 44.5f}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen(0xFF804000), 2, thinLine);
}

/// For every pair of levels: a view that drew two pictures at the first and was established at the second draws what
/// a view opened at the second draws.
TEST_P(LevelSwitches3D, AViewTakenToAnotherLevelDrawsAsOneOpenedThere) {
    for (const Level to : kLevels) {
        const auto picture = [&](View3D& view) {
            view.Begin();
            DrawRenditions(view, [&](uint32_t color) { return Pen(view, color); });
            view.EndAndShow();
            return view.Read();
        };
        View3D& opened = OpenAt(to);
        const Picture expected = picture(opened);
        ASSERT_GT(InkedPixels(expected), 400) << NameOf(to);
        Close(opened);
        for (const Level from : kLevels) {
            if (from == to)
                continue;
            SCOPED_TRACE(std::string(NameOf(from)) + " to " + NameOf(to));
            View3D& view = OpenAt(from);
            picture(view);
            picture(view);
            view.Get(Options::SetConfigLevel)(static_cast<int32_t>(to));
            Reestablish(view);
            EXPECT_TRUE(SamePicture(picture(view), expected, 8));
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
