// A thin line of one point given more than once, as a host hands it when a view is zoomed out so far that a short
// line's points fall on one spot: the 3D device's engine path draws it as the dot at that point, as the 2D pipeline
// of both devices does, and not as a closed line, whose first segment would take its end pixel, nor as a smooth
// segment of no length.
#include <format>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using RepeatedPointLines = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(RepeatedPointLines);

constexpr int kWidth = 64, kHeight = 48;

/// The thin lines of the engine path: plain, or smooth of the textured or the instanced kind.
struct ThinKind {
    const char* name;
    bool smooth;
    int32_t geometry;        ///< "HQGEOM".
    bool smoothTranslucent;  ///< Whether a translucent end is a short smooth piece.
};

/// The device pixels of `picture` that are not the paper.
std::vector<std::pair<int, int>> InkedAt(const Picture& picture) {
    std::vector<std::pair<int, int>> inked;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.AtDevice(x, y) != kPaper)
                inked.emplace_back(x, y);
        }
    }
    return inked;
}

TEST_P(RepeatedPointLines, DrawTheDotAtTheirPointOnTheEnginePath) {
    constexpr ZT_Point kSpot{20, 20, 0};
    for (const EngineLineWay& way :
         {EngineLineWay{"Quib mode off", false, true}, EngineLineWay{"draw order off", true, false}}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const ThinKind kind :
                 {ThinKind{"plain", false, static_cast<int32_t>(HQGeom::TexturedLines), false},
                  ThinKind{"textured smooth", true, static_cast<int32_t>(HQGeom::TexturedLines), true},
                  ThinKind{"instanced smooth", true, 0, false}}) {
                const std::unique_ptr<Host::View> view =
                    OpenEngineLineView(Module(), GetParam(), level, kWidth, kHeight, way, kind.geometry);
                const auto drawn = [&](const ZT_Rendition& pen, const std::vector<ZT_Point>& line) {
                    return PictureOnEither(*view, true, kPaper, {}, [&] {
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, int(line.size()), line.data());
                    });
                };
                // Where the engine path puts the point: the first pixel of a line that leaves it along x.
                ZT_Rendition pen = view->Pen(kBlack);
                pen.set_anti_aliasing(kind.smooth);
                const std::vector<std::pair<int, int>> along =
                    InkedAt(drawn(view->Pen(kBlack), {kSpot, {kSpot.x + 10, kSpot.y, 0}}));
                ASSERT_FALSE(along.empty());
                const std::pair<int, int> spot = along.front();
                for (const uint32_t color : {kBlack, 0x80000000u}) {
                    pen.set_color(Rgb(color));
                    pen.set_transparency(color != kBlack);
                    for (const int count : {2, 3, 5}) {
                        SCOPED_TRACE(std::format("{}, {}, {} line of {:08X}, the point {} times", way.name,
                                                 NameOf(level), kind.name, color, count));
                        const Picture picture = drawn(pen, std::vector<ZT_Point>(size_t(count), kSpot));
                        const std::vector<std::pair<int, int>> inked = InkedAt(picture);
                        // A smooth translucent end is a short smooth piece: it softens the pixels about the point,
                        // and no further.
                        if (kind.smoothTranslucent && color != kBlack && level != Level::Basic) {
                            EXPECT_GE(inked.size(), 1u);
                            for (const auto& [x, y] : inked) {
                                EXPECT_LE(std::abs(x - spot.first), 1) << x << ", " << y;
                                EXPECT_LE(std::abs(y - spot.second), 2) << x << ", " << y;
                            }
                            continue;
                        }
                        // Otherwise the one pixel of the point, in the pen's colour once over the paper.
                        EXPECT_EQ(inked, (std::vector{spot}));
                        const uint32_t shown = picture.AtDevice(spot.first, spot.second);
                        const uint32_t due = color == kBlack ? 0x000000 : 0x7F7F7F;
                        EXPECT_NEAR(Host::Red(shown), Host::Red(due), 1) << std::hex << shown;
                        EXPECT_NEAR(Host::Blue(shown), Host::Blue(due), 1) << std::hex << shown;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
