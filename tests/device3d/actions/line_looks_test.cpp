// The 3D device's own looks of a thin line through the module, at Fallback where every line takes the engine path:
// textured smooth lines on every API, and the two preview effects, the textured edge and the wiggle, on Direct3D 11,
// the only API that lets the host choose them. A host draws them under a clip region and in each of its point types.
#include <zarvo/contour_set.h>

#include <format>
#include <optional>
#include <string>

#include "actions_3d_fixture.h"
#include "support/com_on_this_thread.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 120;

struct Look {
    const char* name;
    /// The host's "Preview Effect", or none for the textured smooth lines.
    std::optional<int32_t> previewEffect;
};
constexpr Look kLooks[] = {{"textured smooth", std::nullopt}, {"textured edge", 1}, {"wiggle", 2}};

class LineLooks3D : public Actions3DTest {
protected:
    /// A view with `look`, or null where the API refuses it: Direct3D 12 refuses the preview effects.
    View3D* OpenWith(const Look& look) {
        View3D& view = OpenAt(Level::Fallback, /*quibMode=*/false);
        view.SetSize(kWidth, kHeight);
        // The textured kind of smooth lines.
        SetGeometryFlags(view, 8);
        Reestablish(view);
        if (look.previewEffect) {
            const bool chosen = view.Get(Options::PreviewEffect)(&view.Device(), *look.previewEffect);
            EXPECT_EQ(chosen, !GetParam().IsDirect3D12()) << look.name;
            if (!chosen) {
                Close(view);
                return nullptr;
            }
        }
        return &view;
    }

    ZT_Rendition SmoothPen(View3D& view, uint32_t color) {
        ZT_Rendition pen = Pen(view, color);
        pen.set_anti_aliasing(true);
        return pen;
    }

private:
    ComOnThisThread m_com;
};
INSTANTIATE_ON_EVERY_SETUP(LineLooks3D);

// Outside long-term data the clip region is the stencil's: an opaque and a translucent line across the window keep to
// columns 60 to 119, and cross each of them.
TEST_P(LineLooks3D, KeepToTheClipRegion) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        View3D* view = OpenWith(look);
        if (!view)
            continue;
        view->Begin(kWhite);
        const ZT_Contour_Set columns({{{60, -0.5f}, {120, -0.5f}, {120, kHeight + 0.5f}, {60, kHeight + 0.5f}}});
        for (const auto& [color, row] : {std::pair{kRed, 40}, std::pair{0x800000FFu, 80}}) {
            ZT_Rendition pen = SmoothPen(*view, color);
            pen.set_complex_clip(columns);
            const ZT_Point line[] = {{10.5f, row + 0.5f, 0}, {190.5f, row + 0.5f, 0}};
            (*view)->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
        }
        view->EndAndShow();
        const Picture picture = view->Read();
        KeepPicture(picture, look.name);
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 60 && x < 120;
            for (const int row : {40, 80}) {
                int inked = 0;
                for (int y = row - 10; y <= row + 10; ++y)
                    inked += picture.AtDevice(x, y) != kWhite ? 1 : 0;
                if (inside)
                    EXPECT_GT(inked, 0) << "column " << x << " of the line on row " << row;
                else
                    EXPECT_EQ(inked, 0) << "column " << x << " of the line on row " << row;
            }
        }
        Close(*view);
    }
}

// The same points as the host's floats, integers or doubles give the same picture.
TEST_P(LineLooks3D, DrawTheSameFromEveryPointType) {
    constexpr int kXs[] = {20, 80, 120, 180};
    constexpr int kYs[] = {20, 90, 30, 100};
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        std::optional<Picture> floats;
        for (const ZT_Space space : {ZT_Space::kDC, ZT_Space::kDCI, ZT_Space::k2DD}) {
            View3D* view = OpenWith(look);
            if (!view)
                break;
            view->Begin(kWhite);
            const ZT_Rendition pen = SmoothPen(*view, 0x80FF0000);
            if (space == ZT_Space::kDC) {
                ZT_Point points[4];
                for (int i = 0; i < 4; ++i)
                    points[i] = {float(kXs[i]), float(kYs[i]), 0};
                (*view)->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 4, points);
            } else if (space == ZT_Space::kDCI) {
                ZT_DCI_Point points[4];
                for (int i = 0; i < 4; ++i)
                    points[i] = {kXs[i], kYs[i], 0};
                (*view)->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 4, points);
            } else {
                ZT_Point_D points[4];
                for (int i = 0; i < 4; ++i)
                    points[i] = {double(kXs[i]), double(kYs[i]), 0};
                (*view)->draw(ZT_Actions::Polyline<ZT_Space::k2DD>, pen, 4, points);
            }
            view->EndAndShow();
            const Picture picture = view->Read();
            Close(*view);
            if (!floats) {
                // Each of the three segments draws at least a pixel a column it crosses.
                EXPECT_GT(InkedPixels(picture, kWhite), kXs[3] - kXs[0]);
                floats = picture;
            } else {
                EXPECT_TRUE(SamePicture(picture, *floats)) << "space " << static_cast<int>(space);
            }
        }
    }
}

// A textured edge blends its stroke over what the host drew before it, in the host's order: over a grey area drawn
// first, a blue stroke's pixel is grey x (1 - a) + blue x a, no lighter than grey, however faint its texel. At every
// level, thin and wide, the area stays under the stroke with the host's draw order on, where the band drawn first
// kept the area out wherever its faint texels lay, leaving the white of the window blended with blue.
TEST_P(LineLooks3D, BlendATexturedEdgeOverWhatWasDrawnBeforeIt) {
    constexpr uint32_t kGrey = 0xFF808080;
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        for (const bool smooth : {false, true}) {
            for (const auto& [color, weight] : {std::pair{0xFF0000FFu, 1}, std::pair{0x800000FFu, 3}}) {
                const std::string label =
                    std::format("{}, smoothing {}, colour {:08x}, weight {}", NameOf(level), smooth, color, weight);
                SCOPED_TRACE(label);
                View3D& view = OpenAt(level, /*quibMode=*/false);
                const bool chosen = view.Get(Options::PreviewEffect)(&view.Device(), 1);
                ASSERT_EQ(chosen, !GetParam().IsDirect3D12());
                if (!chosen)
                    return;
                view.Begin(kWhite);
                const ZT_Point area[] = {{5, 5, 0}, {60, 5, 0}, {5, 40, 0}, {60, 40, 0}};
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGrey), 4, area);
                ZT_Rendition pen = Pen(view, color);
                pen.set_line_weight(weight);
                pen.set_anti_aliasing(smooth);
                const ZT_Point line[] = {{2.5f, 20.5f, 0}, {30.5f, 26.5f, 0}, {61.5f, 20.5f, 0}};
                view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, line);
                view.EndAndShow();
                const Picture picture = view.Read();
                Close(view);
                int lighter = 0;
                int stroked = 0;
                for (int y = 6; y < 39; ++y) {
                    for (int x = 6; x < 59; ++x) {
                        const uint32_t pixel = picture.AtDevice(x, y);
                        lighter +=
                            Host::Red(pixel) > Host::Red(kGrey) + 2 || Host::Green(pixel) > Host::Green(kGrey) + 2;
                        stroked += Host::Blue(pixel) > Host::Blue(kGrey) + 2;
                    }
                }
                EXPECT_EQ(lighter, 0);
                EXPECT_GT(stroked, 53);
                if (lighter != 0)
                    KeepPicture(picture, label);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
