// Wide lines of the 3D device's engine path in a window with a backing scale of 2: a line weight counts the window's
// pixels, so the line is twice as many device pixels wide, as it is through the 2D pipeline and the host.
#include <format>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ScaledLines3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ScaledLines3D);

// How many device rows of a column are the line's colour in full.
int FullRows(const Picture& picture, int column, uint32_t color) {
    int rows = 0;
    for (int y = 0; y < picture.Height(); ++y)
        rows += picture.AtDevice(column, y) == color ? 1 : 0;
    return rows;
}

TEST_P(ScaledLines3D, AreTheirWeightInTheWindowsPixelsWide) {
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        // Quib mode off with the host's draw order on takes the wide line to the engine's line-weight writer.
        View3D& view = OpenAt(level, /*quibMode=*/false, /*scale=*/2);
        ZT_Rendition pen = Pen(view, kRed);
        pen.set_line_weight(3);
        const ZT_Point line[] = {{10, 20, 0}, {50, 20, 0}};
        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
        // 3 window pixels are 6 device pixels; the writer widens an even width to the next odd one.
        const int rows = FullRows(picture, 60, kRed);
        EXPECT_GE(rows, 6);
        EXPECT_LE(rows, 7);
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
