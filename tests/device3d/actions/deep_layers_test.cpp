// Many translucent layers over one pixel in a long-term section, resolved from the per-pixel lists. The resolve blends
// the four nearest exactly and lets the farthest of them stand for the layers behind it, so layers of one colour and
// alpha, however many, come out as their exact blend, and layers hidden behind an opaque surface add nothing.
#include <cmath>
#include <format>
#include <memory>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

using DeepLayers = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(DeepLayers);

constexpr uint32_t kQuarterRed = 0x40FF0000;

/// A box over the pixels (left..right, bottom..top), as a strip.
void DrawBox(Host::View& view, uint32_t color, int left, int right, int bottom, int top) {
    ZT_Rendition pen = view.Pen(color);
    pen.set_transparency(color >> 24 != 0xFF);
    const float l = left - 0.5f, r = right + 0.5f, b = bottom - 0.5f, t = top + 0.5f;
    const ZT_Point strip[] = {{l, b, 0}, {r, b, 0}, {l, t, 0}, {r, t, 0}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
}

/// `layers` times `color` over the opaque `beneath`, in exact arithmetic.
uint32_t LayeredOver(uint32_t color, int layers, uint32_t beneath) {
    return MixedBy(color | 0xFF000000, beneath, 1 - std::pow(1 - (color >> 24) / 255.0, layers));
}

TEST_P(DeepLayers, LayersOfOneColourBlendAsOftenAsTheyAreDrawnAndHiddenOnesAddNothing) {
    struct Case {
        int hidden;  ///< Half blue layers drawn first, under an opaque green box.
        int shown;   ///< Quarter red layers drawn over everything.
    };
    constexpr Case kCases[] = {{0, 4}, {0, 5}, {0, 6}, {0, 9}, {0, 16}, {2, 4}, {3, 5}};
    constexpr std::pair<Level, bool> kLevelsAndDevices[] = {
        {Level::Advanced, false}, {Level::Advanced, true}, {Level::Fallback, true}};
    for (const auto& [level, device3D] : kLevelsAndDevices) {
        const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
        view->Get(Options::SetOITEnabled)(true);
        view->Establish();
        for (const Case& layers : kCases) {
            SCOPED_TRACE(std::format("{} device at level {}, {} hidden, {} shown", device3D ? "3D" : "2D", int(level),
                                     layers.hidden, layers.shown));
            const Picture picture = PictureOnEither(*view, device3D, kPaper, {.longTerm = true}, [&] {
                for (int layer = 0; layer < layers.hidden; ++layer)
                    DrawBox(*view, 0x800000FF, 10, 40, 10, 30);
                if (layers.hidden > 0)
                    DrawBox(*view, kGreen, 12, 38, 12, 28);
                for (int layer = 0; layer < layers.shown; ++layer)
                    DrawBox(*view, kQuarterRed, 14, 36, 14, 26);
            });
            const uint32_t beneath = layers.hidden > 0 ? kGreen : kPaper;
            EXPECT_LE(ChannelDistance(picture.AtDevice(25, 20), LayeredOver(kQuarterRed, layers.shown, beneath)), 2)
                << std::format("{:08X}", picture.AtDevice(25, 20));
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
