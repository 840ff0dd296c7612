// An elliptical arc that the host gives a colour of its own is drawn in that colour on every path, on both devices and
// at every level: the arc renderer and the shallow segment took the pen's colour, while the host's routine, the dot
// and the pieces of a far-off arc took the arc's, so one call came out in either colour by its size, its pattern or
// the level.
#include <cmath>
#include <format>
#include <memory>
#include <numbers>
#include <string>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ArcColours = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ArcColours);

TEST_P(ArcColours, AnArcIsDrawnInTheColourItIsGivenOnEveryPath) {
    constexpr double kTurn = 2 * std::numbers::pi;
    constexpr double kUp = std::numbers::pi / 2;
    // 3-4-5: a circle of radius 5 k through a point 3 k and 4 k from its centre crosses there at a slant of 3 in 4.
    const double slant = std::atan2(4, 3);
    struct Arc {
        const char* name;
        ZT_DCI_Point center, radii;
        double start, end;
        int weight;
        int32_t pattern;
    };
    const Arc kArcs[] = {
        {"circle", {32, 24, 0}, {15, 15, 0}, 0, kTurn, 1, ZT_Line_Pattern::Solid},
        {"wide circle", {32, 24, 0}, {15, 15, 0}, 0, kTurn, 3, ZT_Line_Pattern::Solid},
        {"ellipse", {32, 24, 0}, {20, 12, 0}, 0.3, 5.5, 1, ZT_Line_Pattern::Solid},
        // A sagitta of 0.02 pixels: one segment.
        {"shallow", {32, 24 - 10'000, 0}, {10'000, 10'000, 0}, kUp - 0.002, kUp + 0.002, 1, ZT_Line_Pattern::Solid},
        // The host's patterns go to its routine, which is handed a shallow one as a segment.
        {"dashed", {32, 24, 0}, {15, 15, 0}, 0, kTurn, 1, ZT_Line_Pattern::Dashed},
        {"dashed and shallow",
         {32, 24 - 10'000, 0},
         {10'000, 10'000, 0},
         kUp - 0.0028,
         kUp + 0.0028,
         1,
         ZT_Line_Pattern::Dashed},
        {"far off",
         {32 - 600'000'000, 24 - 800'000'000, 0},
         {1'000'000'000, 1'000'000'000, 0},
         slant - 0.25,
         slant + 0.25,
         1,
         ZT_Line_Pattern::Solid},
    };
    const ZT_RGB32 blue = Rgb(kBlue);
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            for (const Arc& arc : kArcs) {
                ZT_Rendition pen = RenditionOf(*view, {"red", kRed, arc.weight, false});
                pen.set_line_pattern(arc.pattern);
                // Without a colour of its own the arc takes the pen's.
                for (const ZT_RGB32* color : {&blue, static_cast<const ZT_RGB32*>(nullptr)}) {
                    const std::string name = std::format("{} device, {}, {}, {}", device3D ? "3D" : "2D", NameOf(level),
                                                         arc.name, color ? "blue" : "the pen's");
                    SCOPED_TRACE(name);
                    const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                        view->Draw(ZT_Actions::EllipticalArcDCI, pen, arc.center, arc.radii, arc.start, arc.end, 0.0,
                                   color);
                    });
                    // Red or blue over white, their smooth edges towards it.
                    int inked = 0;
                    int others = 0;
                    for (const uint32_t pixel : picture.Pixels()) {
                        if (Host::ColorDistance(pixel, kPaper) < 64)
                            continue;
                        ++inked;
                        others += color ? Host::Red(pixel) > Host::Blue(pixel) : Host::Blue(pixel) > Host::Red(pixel);
                    }
                    EXPECT_GT(inked, 20);
                    EXPECT_EQ(others, 0) << KeepPicture(picture, name);
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
