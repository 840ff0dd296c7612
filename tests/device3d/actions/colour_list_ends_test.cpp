// The last pixel of a thin line in a colour for each segment: it is the end of the last segment, and takes that
// segment's colour on both devices, on the engine path as the host's routine draws it, whichever writer draws it.
#include <format>
#include <memory>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ColourListEnds = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ColourListEnds);

constexpr int kWidth = 64, kHeight = 48;

/// The channel of `color` that stands out over the other two, over white or not: 'r', 'g', 'b', or 0 for none.
char StandingOut(uint32_t color) {
    const int r = Host::Red(color), g = Host::Green(color), b = Host::Blue(color);
    constexpr int kMargin = 40;
    if (r > g + kMargin && r > b + kMargin)
        return 'r';
    if (g > r + kMargin && g > b + kMargin)
        return 'g';
    if (b > r + kMargin && b > g + kMargin)
        return 'b';
    return 0;
}

TEST_P(ColourListEnds, TheLastPixelTakesTheLastSegmentsColour) {
    struct Kind {
        const char* name;
        uint8_t alpha;
        bool smooth;
        bool textured = false;  ///< The 3D device's smooth lines are of the textured kind.
    };
    // The last point's entry is green: it colours no segment, so no pixel may show it. The line turns at (30, 20) and
    // ends in blue at (30, 34), so its last pixel is the topmost of its column.
    const ZT_Point line[] = {{10, 20, 0}, {30, 20, 0}, {30, 34, 0}};
    for (const Kind kind : {Kind{"opaque", 0xFF, false}, Kind{"translucent", 0x80, false}, Kind{"smooth", 0xFF, true},
                            Kind{"smooth translucent", 0x80, true}, Kind{"textured smooth", 0xFF, true, true},
                            Kind{"textured smooth translucent", 0x80, true, true}}) {
        const uint32_t a = uint32_t{kind.alpha} << 24;
        const ZT_RGB32 colors[] = {Rgb(a | 0xFF0000), Rgb(a | 0x0000FF), Rgb(a | 0x00FF00)};
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const bool device3D : {true, false}) {
                SCOPED_TRACE(std::format("{} line, {}, {} device", kind.name, NameOf(level), device3D ? "3D" : "2D"));
                const std::unique_ptr<Host::View> view =
                    OpenGatedView(Module(), GetParam(), level, device3D, kWidth, kHeight, 1);
                if (kind.textured && device3D) {
                    ZT_Option_Table parameters;
                    parameters.add({"HQGEOM", static_cast<int32_t>(HQGeom::TexturedLines)});
                    view->Get(Options::DebuggingParameters)(parameters);
                    view->Establish();
                }
                ZT_Rendition pen = view->Pen(kBlack);
                pen.set_transparency(kind.alpha != 0xFF);
                pen.set_anti_aliasing(kind.smooth);
                const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                    view->Draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 3, line, colors, false);
                });
                int reds = 0, blues = 0, greens = 0;
                // The topmost pixel of a colour near the last point, past a smooth line's faint fringe.
                int topBlue = -1, topOfColumn = -1;
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        const char channel = StandingOut(picture.AtDevice(x, y));
                        reds += channel == 'r';
                        blues += channel == 'b';
                        greens += channel == 'g';
                        if (channel == 'b' && x >= 29 && x <= 31)
                            topBlue = std::max(topBlue, y);
                        if (channel != 0 && x >= 29 && x <= 31)
                            topOfColumn = std::max(topOfColumn, y);
                    }
                }
                EXPECT_EQ(greens, 0) << "pixels in the last point's colour";
                EXPECT_GE(reds, 15);
                EXPECT_GE(blues, 14);
                EXPECT_EQ(topBlue, topOfColumn) << "the line's last pixel is not of its last segment's colour";
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
