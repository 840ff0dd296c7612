// A line given in integers or doubles whose points lie a billion pixels beyond the window on either side crosses the
// window where the same line of points near it does. Narrowed to single precision before the line was cut to the
// window, such points moved the whole line by some 8 pixels on the 2D pipeline. On both devices, which share it.
#include <format>
#include <memory>
#include <span>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using FarLines3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(FarLines3D);

struct FarPen {
    const char* name;
    uint32_t color;
    int weight;
    bool glow;
};

constexpr FarPen kPens[] = {
    {"thin opaque", kRed, 1, false},
    {"thin translucent", 0x800000FF, 1, false},
    {"wide translucent", 0x800000FF, 5, false},
    {"glowing", 0xFF00A000, 1, true},
};

/// Line y = x / 2 + 8: from near the window, and from a billion pixels off, in two points and in three.
template <class P>
struct OnTheLine {
    static constexpr P kNear[] = {{-100, -42, 0}, {200, 108, 0}};
    static constexpr P kFar[] = {{-1'000'000'000, -499'999'992, 0}, {1'000'000'000, 500'000'008, 0}};
    static constexpr P kFarBent[] = {kFar[0], {-500'000'000, -249'999'992, 0}, kFar[1]};
};

TEST_P(FarLines3D, ALineFromFarOffCrossesTheWindowWhereItsNearPointsDo) {
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Fallback, Level::Advanced}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            for (const FarPen& pen : kPens) {
                ZT_Rendition rendition = view->Pen(pen.color);
                rendition.set_line_weight(pen.weight);
                if (pen.glow)
                    rendition.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
                const auto drawn = [&]<ZT_Space S>(std::span<const ZT_Point_Of<S>> points) {
                    return PictureOnEither(*view, device3D, kPaper, {}, [&] {
                        view->Draw(ZT_Actions::Polyline<S>, rendition, static_cast<int>(points.size()), points.data());
                    });
                };
                const auto expectAsNear = [&]<ZT_Space S>(const char* space) {
                    using Line = OnTheLine<ZT_Point_Of<S>>;
                    const Picture expected = drawn.template operator()<S>(std::span(Line::kNear));
                    ASSERT_GT(InkedPixels(expected, kPaper), 64);
                    using Points = std::span<const ZT_Point_Of<S>>;
                    for (const Points points : {Points(Line::kFar), Points(Line::kFarBent)}) {
                        SCOPED_TRACE(std::format("{} device, {}, {}, {} in {} points", device3D ? "3D" : "2D",
                                                 NameOf(level), pen.name, space, points.size()));
                        const Picture picture = drawn.template operator()<S>(points);
                        EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return expected.AtDevice(x, y); }), 0);
                    }
                };
                expectAsNear.template operator()<ZT_Space::kDCI>("integers");
                expectAsNear.template operator()<ZT_Space::k2DD>("doubles");
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
