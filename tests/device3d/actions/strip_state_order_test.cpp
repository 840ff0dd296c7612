// Engine-path strips whose render state differs from one to the next: each change of blending or shading draws what
// was queued under the old state first, so overlapping strips keep the host's order.
#include <format>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using StripStateOrder3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(StripStateOrder3D);

/// How a rectangle is handed to the device: each kind takes its own blend rule and shading.
enum class StripKind { Plain, Gouraud, OneColour, ColourList };

/// An axis-aligned rectangle of pixels x0..x1 by y0..y1 (edges on whole coordinates) in one colour, alpha included.
struct Rectangle {
    float x0, y0, x1, y1;
    uint32_t colour;
    StripKind kind;
};

/// `over` blended once over the opaque `under`, channel by channel, rounded.
uint32_t BlendedOver(uint32_t under, uint32_t over) {
    const int alpha = static_cast<int>(over >> 24);
    const auto channel = [&](int shift) {
        const int below = static_cast<int>(under >> shift & 255);
        const int above = static_cast<int>(over >> shift & 255);
        return static_cast<uint32_t>((above * alpha + below * (255 - alpha) + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// Eight overlapping rectangles, opaque and translucent, in the four colour kinds of strip, so that nearly every one
// changes the blend flag, the shading or both from the one before it. Each pixel must show the rectangles that cover
// its centre blended in the host's order over white: a strip drawn late by its batch would lie under an earlier one,
// or blend with the wrong thing below it.
TEST_P(StripStateOrder3D, OverlappingStripsOfEveryColourKindBlendInTheHostsOrder) {
    const Rectangle rectangles[] = {
        {4, 4, 40, 40, 0xFFFF0000, StripKind::Plain},       {20, 10, 56, 30, 0x800000FF, StripKind::Gouraud},
        {30, 20, 50, 44, 0xFF00FF00, StripKind::OneColour}, {0, 0, 10, 20, 0x80FF0000, StripKind::Plain},
        {8, 30, 26, 46, 0x8000FF00, StripKind::ColourList}, {2, 2, 60, 6, 0xFF0000FF, StripKind::Gouraud},
        {44, 0, 60, 48, 0x80000000, StripKind::OneColour},  {12, 14, 16, 44, 0xFFFFFF00, StripKind::ColourList}};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level, /*quibMode=*/false);
        view.Begin(kWhite);
        ForgetEntries();
        for (const Rectangle& r : rectangles) {
            ZT_Rendition pen = Pen(view, r.colour);
            pen.set_transparency((r.colour >> 24) != 255);
            const ZT_Point strip[] = {{r.x0, r.y0, 0}, {r.x1, r.y0, 0}, {r.x0, r.y1, 0}, {r.x1, r.y1, 0}};
            const ZT_RGB32 colour = Rgb(r.colour);
            const ZT_RGB32 colours[] = {colour, colour, colour, colour};
            switch (r.kind) {
                case StripKind::Plain: view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip); break;
                case StripKind::Gouraud:
                    view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours);
                    break;
                case StripKind::OneColour:
                    view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours, true);
                    break;
                case StripKind::ColourList:
                    view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours, false);
                    break;
            }
        }
        view.EndAndShow();
        EXPECT_TRUE(Routines().empty());
        const Picture picture = view.Read();
        const int apart = PixelsApartFrom(picture, [&](int x, int y) {
            uint32_t shown = kWhite;
            for (const Rectangle& r : rectangles) {
                if (x + 0.5 > r.x0 && x + 0.5 < r.x1 && y + 0.5 > r.y0 && y + 0.5 < r.y1)
                    shown = BlendedOver(shown, r.colour);
            }
            return shown;
        });
        EXPECT_EQ(apart, 0);
        if (apart != 0)
            KeepPicture(picture, std::format("strip_state_order_{}", NameOf(level)));
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
