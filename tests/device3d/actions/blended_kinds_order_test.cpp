// Translucent primitives of two kinds drawn one after the other with one pen, so that nothing between them draws what
// is batched: the later one lies over the earlier one and both blend, as they do in a long-term section, where the
// per-pixel lists sort them, and as they do when the pens differ. The renderers submit strips before lines, so under
// the draw order a line batched before a strip must not be hidden by the strip's nearer depth: outside long-term data
// too once a section has ended, which hosts that keep long-term data draw in every picture.
#include <format>
#include <memory>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

using BlendedKindsOrder = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(BlendedKindsOrder);

constexpr uint32_t kHalfRed = 0x80FF0000;

/// Where the primitives are drawn: in a picture of their own, or after a picture that held a section of long-term data.
constexpr struct {
    const char* name;
    const char* label;  ///< Of the kept picture.
    bool longTerm;
    bool afterASection;
} kSections[] = {{"", "plain", false, false},
                 {", long-term", "long-term", true, false},
                 {", after a section", "after-section", false, true}};

TEST_P(BlendedKindsOrder, AStripOverALineOfItsPenBlendsOverTheLine) {
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            for (const auto& section : kSections) {
                SCOPED_TRACE(std::format("level {}, {} device{}", int(level), device3D ? "3D" : "2D", section.name));
                const std::unique_ptr<Host::View> view =
                    OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
                const auto draw = [&] {
                    ZT_Rendition pen = view->Pen(kHalfRed);
                    pen.set_transparency(true);
                    const ZT_Point line[] = {{20, 10, 0}, {50, 10, 0}};
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
                    const ZT_Point strip[] = {{30, 2, 0}, {60, 2, 0}, {30, 20, 0}, {60, 20, 0}};
                    view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
                };
                if (section.afterASection)
                    PictureOnEither(*view, device3D, kPaper, {.longTerm = true}, draw);
                const Picture picture = PictureOnEither(*view, device3D, kPaper, {.longTerm = section.longTerm}, draw);

                // The line alone, left of the strip, is inked on its own row.
                EXPECT_NE(picture.AtDevice(25, 10), kPaper);
                // The strip alone is blended once over the paper.
                EXPECT_LE(ChannelDistance(picture.AtDevice(55, 10), BlendOver(kHalfRed, kPaper)), 2);
                // Over the line, the strip is blended over what the line left, on the line's rows and its edges.
                int apart = 0;
                for (int y = 7; y <= 13; ++y) {
                    const uint32_t lineAlone = picture.AtDevice(25, y);
                    for (int x = 33; x <= 47; ++x)
                        apart += ChannelDistance(picture.AtDevice(x, y), BlendOver(kHalfRed, lineAlone)) > 2;
                }
                EXPECT_EQ(apart, 0) << KeepPicture(
                    picture, std::format("level{}-{}-{}", int(level), device3D ? "3D" : "2D", section.label));
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
