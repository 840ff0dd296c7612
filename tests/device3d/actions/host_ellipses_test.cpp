// Ellipses that are not of the glow kind: the 3D device hands them to the host's ellipse routine as they came, at
// every level, and the host fills them through the device's own strips.
#include <cmath>
#include <format>
#include <numbers>
#include <string>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using HostEllipses3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(HostEllipses3D);

constexpr uint32_t kHalfRed = 0x80FF0000;

/// Half red over the window's colour, each channel 0.502 of red's and 0.498 of the window's.
constexpr int kBlended[3] = {136, 16, 24};

bool BlendedOnce(uint32_t color) {
    const int channels[3] = {int(color >> 16) & 0xFF, int(color >> 8) & 0xFF, int(color) & 0xFF};
    for (int i = 0; i < 3; ++i)
        if (std::abs(channels[i] - kBlended[i]) > 2)
            return false;
    return true;
}

/// A translucent ellipse of radii 12 and 8 about window pixel (30, 24) is filled once inside and leaves the window's
/// colour outside, in every device pixel of each window pixel: in pixels, at a backing scale of 2, cut by a clip
/// rectangle that ends at column 29, and in logical units of a hundredth of a pixel.
TEST_P(HostEllipses3D, AreFilledOnceByTheHostWithinTheClipAtEveryLevelAndScale) {
    enum class Case { Pixels, Scaled, Clipped, Logical };
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        for (const Case which : {Case::Pixels, Case::Scaled, Case::Clipped, Case::Logical}) {
            const int scale = which == Case::Scaled ? 2 : 1;
            SCOPED_TRACE(std::format("{}, case {}", NameOf(level), int(which)));
            View3D& view = which == Case::Logical ? OpenMapped(level) : OpenAt(level, true, float(scale));
            ZT_Rendition pen = which == Case::Logical ? LogicalPen(view, kHalfRed) : Pen(view, kHalfRed);
            pen.set_transparency(true);
            if (which == Case::Clipped)
                pen.set_clip_rectangle({0, 29, 0, 47});
            const int unit = which == Case::Logical ? 100 : 1;
            const auto draw = [&] {
                view->draw(ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{30 * unit, 24 * unit, 0},
                           ZT_DCI_Point{12 * unit, 8 * unit, 0}, 0.0, 2 * std::numbers::pi, 0.0, nullptr);
            };
            Picture picture;
            if (which == Case::Logical) {
                picture = DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, draw);
            } else {
                view.Begin();
                ForgetEntries();
                draw();
                view.EndAndShow();
                picture = view.Read();
            }
            KeepPicture(picture, std::format("{}_{}", NameOf(level), int(which)));
            EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_DCI_Ellipse"});
            int wrong = 0;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const double dx = (x + 0.5 - 30) / 12;
                    const double dy = (y + 0.5 - 24) / 8;
                    const double r = std::sqrt(dx * dx + dy * dy);
                    // The rim and the clip's edge are the rasteriser's.
                    if ((r > 0.85 && r < 1.2) || (which == Case::Clipped && x == 30))
                        continue;
                    const bool inside = r <= 0.85 && (which != Case::Clipped || x < 30);
                    for (int sy = 0; sy < scale; ++sy) {
                        for (int sx = 0; sx < scale; ++sx) {
                            const uint32_t color = picture.AtDevice(x * scale + sx, y * scale + sy);
                            if ((inside ? BlendedOnce(color) : color == kWindowColor) || wrong++ >= 4)
                                continue;
                            ADD_FAILURE() << std::format("window pixel ({}, {}) is {:08X}", x, y, color);
                        }
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
