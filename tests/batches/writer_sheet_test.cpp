// A sheet of the engine path's aliased writers in three views of one window, one of them clipped by a region, drawn
// twice with an offscreen picture of another device between. Every pixel is worked out here: what a view draws stays
// within its rectangle and its region, and a translucent row drawn by two neighbouring views is blended exactly once
// at each pixel, with no gap or doubled pixel at their seam.
#include <zarvo/contour_set.h>

#include <functional>
#include <string>
#include <vector>

#include "device3d/device_3d_fixture.h"
#include "host/picture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using WriterSheet = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(WriterSheet);

constexpr int kWidth = 120;
constexpr int kHeight = 80;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
/// Half-covering ink: blended, 128 of 255 parts of it over 127 of what lies below.
constexpr uint32_t kTranslucentBlack = 0x80000000;
constexpr uint32_t kTranslucentRed = 0x80FF0000;
/// The host row at which the two lower views share a translucent row: its seam lies between columns 59 and 60.
constexpr int kSharedRow = 30;

/// Device pixels x0..x1 of rows y0..y1, y up.
struct Box {
    int x0, x1, y0, y1;
    bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct SheetView {
    Box rectangle;
    const Box* region = nullptr;  ///< A clip region of these pixels, or none.
};

/// A contour whose inside is the box's pixels: a host point (x + 0.5, y - 0.5) lies on the centre of pixel (x, y).
ZT_Contour_Set RegionOf(const Box& box) {
    const auto left = static_cast<float>(box.x0);
    const auto right = static_cast<float>(box.x1 + 1);
    const auto bottom = static_cast<float>(box.y0 - 1);
    const auto top = static_cast<float>(box.y1);
    return ZT_Contour_Set({{{left, bottom}, {right, bottom}, {right, top}, {left, top}}});
}

/// The centre of pixel (x, y).
ZT_Point Centre(int x, int y) {
    return {static_cast<float>(x) + 0.5f, static_cast<float>(y) - 0.5f, 0};
}

/// One primitive of the sheet: what it draws through the device, and the pixels that it covers before any clip.
struct Mark {
    uint32_t color;
    std::function<void(ZT_Device_Data&, const ZT_Rendition&)> draw;
    std::function<bool(int, int)> covers;
};

ZT_Rendition PenOf(View3D& view, const SheetView& sheet, const ZT_Contour_Set* region, uint32_t color) {
    ZT_Rendition pen = view.ViewOf(view.Bounds(), kWhite);
    const Box& r = sheet.rectangle;
    pen.set_window_sub_rectangle({r.x0, r.x1, r.y0, r.y1});
    pen.set_color(ZT_RGB32::from_argb(color));
    pen.set_transparency(Host::Alpha(color) != ZT_RGB32::kOpaque);
    if (region)
        pen.set_complex_clip(*region);
    return pen;
}

/// Pixels x0..x1 of rows y0..y1 as a strip whose corners lie on pixel corners.
std::vector<ZT_Point> StripOf(const Box& box) {
    const auto left = static_cast<float>(box.x0);
    const auto right = static_cast<float>(box.x1 + 1);
    const auto bottom = static_cast<float>(box.y0 - 1);
    const auto top = static_cast<float>(box.y1);
    return {{left, bottom, 0}, {left, top, 0}, {right, bottom, 0}, {right, top, 0}};
}

Mark Strip(const Box& box, uint32_t color) {
    return {color,
            [points = StripOf(box)](ZT_Device_Data& device, const ZT_Rendition& pen) {
                device.draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, points.data());
            },
            [box](int x, int y) { return box.Contains(x, y); }};
}

/// A line through pixel centres from beyond one side of the window to beyond the other.
Mark Row(int y, uint32_t color) {
    return {color,
            [y](ZT_Device_Data& device, const ZT_Rendition& pen) {
                const ZT_Point line[] = {Centre(-10, y), Centre(kWidth + 10, y)};
                device.draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
            },
            [y](int, int row) { return row == y; }};
}

Mark Column(int x, uint32_t color) {
    return {color,
            [x](ZT_Device_Data& device, const ZT_Rendition& pen) {
                const ZT_Point line[] = {Centre(x, -10), Centre(x, kHeight + 10)};
                device.draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
            },
            [x](int column, int) { return column == x; }};
}

Mark Dot(int x, int y, uint32_t color) {
    return {color,
            [x, y, color](ZT_Device_Data& device, const ZT_Rendition& pen) {
                const ZT_RGB32 ink = ZT_RGB32::from_argb(color);
                device.draw(ZT_Actions::Dot<ZT_Space::kDC>, pen, Centre(x, y), &ink);
            },
            [x, y](int column, int row) { return column == x && row == y; }};
}

/// What one view draws, placed by its rectangle: a strip that runs past its right edge, a translucent strip half over
/// it, a row and a column from outside the window to outside it, a dot inside the view and one just right of it, and
/// the translucent row that the lower views share.
std::vector<Mark> MarksOf(const Box& r) {
    return {Strip({r.x0 + 4, r.x1 + 10, r.y0 + 4, r.y0 + 15}, kBlue),
            Strip({r.x0 + 8, r.x0 + 20, r.y0 + 10, r.y0 + 18}, kTranslucentRed),
            Row(r.y0 + 20, kBlack),
            Column(r.x0 + 2, kBlack),
            Dot(r.x0 + 30, r.y0 + 24, kGreen),
            Dot(r.x1 + 1, r.y0 + 24, kGreen),
            Row(kSharedRow, kTranslucentBlack)};
}

Picture Expected(const std::vector<SheetView>& views) {
    Picture picture(kWidth, kHeight, kWhite);
    for (const SheetView& view : views) {
        for (const Mark& mark : MarksOf(view.rectangle)) {
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const bool inside = view.rectangle.Contains(x, y) && (!view.region || view.region->Contains(x, y));
                    if (inside && mark.covers(x, y)) {
                        uint32_t& pixel = picture.At(x, kHeight - 1 - y);
                        pixel = BlendOver(mark.color, pixel);
                    }
                }
            }
        }
    }
    return picture;
}

Picture DrawSheet(View3D& view, const std::vector<SheetView>& views) {
    view.Begin(kWhite);
    for (const SheetView& sheet : views) {
        const ZT_Contour_Set region = sheet.region ? RegionOf(*sheet.region) : ZT_Contour_Set();
        for (const Mark& mark : MarksOf(sheet.rectangle))
            mark.draw(view.Device(), PenOf(view, sheet, sheet.region ? &region : nullptr, mark.color));
    }
    view.EndAndShow();
    return view.Read();
}

TEST_P(WriterSheet, KeepsEveryWriterInItsViewAndRegionWithAnOffscreenPictureBetween) {
    static constexpr Box kRegion{66, 99, 46, 69};
    const std::vector<SheetView> views = {{{0, 59, 0, 79}}, {{60, 119, 40, 79}, &kRegion}, {{60, 119, 0, 39}}};
    const Picture expected = Expected(views);

    View3D& view = Create();
    view.SetSize(kWidth, kHeight);
    view.Get(Options::SetConfigLevel)(3);
    ASSERT_TRUE(view.Establish());
    const Picture first = DrawSheet(view, views);
    KeepPicture(first.Enlarged(4), "first");
    EXPECT_TRUE(SamePicture(first, expected, 1));

    // Another device draws a picture of its own offscreen, with no window, over the whole of its target.
    View3D& offscreen = Create();
    offscreen.SetSize(64, 48);
    offscreen->device_options().window_id = nullptr;
    offscreen->set_option("Render Offscreen", true);
    ASSERT_TRUE(offscreen.Establish());
    offscreen.Begin(kWhite);
    ZT_Rendition green = offscreen.ViewOf(offscreen.Bounds(), kWhite);
    green.set_color(ZT_RGB32::from_argb(kGreen));
    const std::vector<ZT_Point> cover = StripOf({0, 63, 0, 47});
    offscreen->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, green, 4, cover.data());
    offscreen.EndAndShow();
    EXPECT_TRUE(SamePicture(offscreen.Read(), Picture(64, 48, kGreen)));

    const Picture second = DrawSheet(view, views);
    KeepPicture(second.Enlarged(4), "second");
    EXPECT_TRUE(SamePicture(second, expected, 1));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
