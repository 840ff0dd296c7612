// A line type's offset is how far into its pattern the line starts. One below 0 starts the pattern that far along the
// line instead: the pattern lies where the offset's remainder taken upward puts it. The line-type programs laid it so,
// and the host too, while the walk on the processor, which cuts a polyline of three or more points and every line at
// the 2D device's Medium level, took it as none: the same line type lay 3 pixels apart on a line of two points and one
// of three at Advanced and Fallback (57 pixels thin, 196 wide), and between the Medium and the Advanced level (54 to
// 222 pixels), on both devices.
#include <format>
#include <memory>
#include <string>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LineTypeOffsets = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LineTypeOffsets);

TEST_P(LineTypeOffsets, StartThePatternAtTheOffsetsRemainderOnEveryLineAndArc) {
    constexpr double kDash = 10;
    constexpr double kPattern = 2 * kDash;
    struct Shape {
        const char* name;
        void (*draw)(Host::View& view, const ZT_Rendition& rendition);
    };
    const Shape kShapes[] = {
        {"a segment",
         [](Host::View& view, const ZT_Rendition& rendition) {
             const ZT_DCI_Point line[] = {{4, 20, 0}, {60, 20, 0}};
             view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, rendition, 2, line);
         }},
        {"two segments",
         [](Host::View& view, const ZT_Rendition& rendition) {
             const ZT_DCI_Point line[] = {{4, 10, 0}, {30, 10, 0}, {60, 40, 0}};
             view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, rendition, 3, line);
         }},
        {"an arc",
         [](Host::View& view, const ZT_Rendition& rendition) {
             view.Draw(ZT_Actions::EllipticalArcDCI, rendition, ZT_DCI_Point{32, 24, 0}, ZT_DCI_Point{18, 18, 0}, 0.0,
                       3.0, 0.0, nullptr);
         }},
    };
    // Offsets below 0 and the offset within the pattern that each stands for.
    const std::pair<double, double> kOffsets[] = {
        {-3, kPattern - 3}, {-3 - 2 * kPattern, kPattern - 3}, {-kPattern, 0}};
    for (const bool device3D : {true, false}) {
        // Basic draws no line types: the 3D device refuses them below Advanced, the 2D device draws the line solid.
        for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
            if (device3D && level == Level::Medium)
                continue;
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            for (const int weight : {1, 5}) {
                for (const Shape& shape : kShapes) {
                    const auto drawn = [&](double offset) {
                        ZT_Rendition rendition = RenditionOf(*view, {"dashed", kRed, weight, false});
                        rendition.set_line_type_set(
                            ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({kDash, -kDash}), 1, 0, 0, offset)}));
                        return PictureOnEither(*view, device3D, kPaper, {}, [&] { shape.draw(*view, rendition); });
                    };
                    for (const auto& [offset, within] : kOffsets) {
                        const std::string name =
                            std::format("{} device, {}, weight {}, {}, offset {}", device3D ? "3D" : "2D",
                                        NameOf(level), weight, shape.name, offset);
                        SCOPED_TRACE(name);
                        // The smooth edges of a wide dash round apart by a unit where the programs take the pattern
                        // a whole period further on.
                        EXPECT_TRUE(SamePicture(drawn(offset), drawn(within), 1));
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
