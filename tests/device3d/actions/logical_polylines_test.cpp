// Polylines in the host's logical integer coordinates through the 3D device's polyline records on the engine path:
// thin and wide, DC and DCI, with and without draw order.
#include <format>
#include <string>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LogicalPolylines3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LogicalPolylines3D);

/// The line runs along device row 20 from the centre of column 10 to that of column 50.
constexpr int kRow = 20;
constexpr int kFirst = 10;
constexpr int kLast = 50;

/// Draws one picture of the line from the centre of column `kFirst` to that of `kLast` on row `kRow`, in logical
/// coordinates through the DCI or the DC polyline record, and reads it.
Picture DrawnMappedLine(View3D& view, const ZT_Rendition& pen, bool integerPoints) {
    view.Begin();
    view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
    constexpr int32_t y = 100 * kRow + 50;
    if (integerPoints) {
        const ZT_DCI_Point ends[] = {{100 * kFirst + 50, y, 0}, {100 * kLast + 50, y, 0}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, ends);
    } else {
        const ZT_Point ends[] = {{100 * kFirst + 50, y, 0}, {100 * kLast + 50, y, 0}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, ends);
    }
    view.EndAndShow();
    return view.Read();
}

// A plain engine-path polyline was written in float mode whatever the rendition's coordinates, so a logical line's
// numbers, thousands of them, were taken for pixels and it drew nothing at all.
TEST_P(LogicalPolylines3D, ThinLinesCoverTheirMappedPixelsAndNoOthers) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(std::format("{}, draw order {}", NameOf(level), ordered ? "on" : "off"));
            drawOrder = ordered;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            // The driver keeps the logical window only while the retained mode is on.
            view.Get(Options::Enable2DRetainMode)(true);
            for (const bool integerPoints : {false, true}) {
                SCOPED_TRACE(integerPoints ? "DCI" : "DC");
                ZT_Rendition pen = Pen(view, kRed);
                pen.set_integer_coordinates(true);
                const Picture picture = DrawnMappedLine(view, pen, integerPoints);
                if (level == Level::Advanced && !ordered && integerPoints)
                    KeepPicture(picture, "logical polyline without draw order");
                for (int x = kFirst; x <= kLast; ++x)
                    EXPECT_EQ(picture.AtDevice(x, kRow), kRed) << "column " << x;
                EXPECT_EQ(InkedPixels(picture), kLast - kFirst + 1) << "the line is one row, its end pixel included";
            }
            Close(view);
        }
    }
}

// A wide line takes the engine path while the host orders its primitives by depth; its writer maps logical
// coordinates itself. Three pixels wide about the centre of row 20, it fills rows 19 to 21 between its ends; its
// smoothed edges may tint only the rows next to those.
TEST_P(LogicalPolylines3D, WideLinesCoverTheirMappedRows) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        drawOrder = true;
        View3D& view = OpenAt(level, /*quibMode=*/false);
        view.Get(Options::Enable2DRetainMode)(true);
        for (const bool integerPoints : {false, true}) {
            SCOPED_TRACE(integerPoints ? "DCI" : "DC");
            ZT_Rendition pen = Pen(view, kRed);
            pen.set_integer_coordinates(true);
            pen.set_line_weight(3);
            const Picture picture = DrawnMappedLine(view, pen, integerPoints);
            for (int row = kRow - 1; row <= kRow + 1; ++row)
                for (int x = kFirst + 1; x < kLast; ++x)
                    EXPECT_EQ(picture.AtDevice(x, row), kRed) << "(" << x << ", " << row << ")";
            int nearRows = 0;
            for (int row = kRow - 2; row <= kRow + 2; ++row)
                for (int x = 0; x <= kMappedWindow.right; ++x)
                    nearRows += picture.AtDevice(x, row) != kWindowColor ? 1 : 0;
            EXPECT_EQ(InkedPixels(picture), nearRows) << "nothing is inked beyond the edge rows 18 and 22";
        }
        Close(view);
    }
}

// A translucent line's last pixel is blended once, as every other pixel of the line is: neither left out nor doubled.
TEST_P(LogicalPolylines3D, TranslucentThinLinesBlendEachMappedPixelOnce) {
    for (const bool ordered : {false, true}) {
        SCOPED_TRACE(ordered ? "draw order on" : "draw order off");
        drawOrder = ordered;
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
        view.Get(Options::Enable2DRetainMode)(true);
        ZT_Rendition pen = Pen(view, 0x80FF0000);
        pen.set_integer_coordinates(true);
        const Picture picture = DrawnMappedLine(view, pen, /*integerPoints=*/true);
        const uint32_t blended = picture.AtDevice(kFirst, kRow);
        EXPECT_NE(blended, kWindowColor);
        EXPECT_NE(blended, kRed);
        for (int x = kFirst; x <= kLast; ++x)
            EXPECT_EQ(picture.AtDevice(x, kRow), blended) << "column " << x;
        EXPECT_EQ(InkedPixels(picture), kLast - kFirst + 1);
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
