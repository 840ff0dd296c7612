// Long-term data drawn after the host has switched the per-pixel lists, or asked for another level, between two
// pictures and not yet established the view again: the section goes through the lists or draws straight into the
// window as the process now says, and either way shows once what it draws. A switch made while a section is open
// waits for the section's end: the section shows what it drew before the switch and after it.
#include <format>
#include <functional>
#include <memory>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

using ListsSwitched = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ListsSwitched);

constexpr uint32_t kHalfBlue = 0x800000FF;
constexpr uint32_t kHalfGreen = 0x8000FF00;

/// What the host does between the view's first picture and the next one, and within the next one's section between
/// its second square and a third; then, if asked, it switches the lists on again for one picture more.
struct Switch {
    const char* name;
    std::function<void(Host::View&)> apply;
    bool listsOnAgain = false;
    std::function<void(Host::View&)> withinSection;
};

void SetLists(Host::View& view, bool on) {
    view.Get(Options::SetOITEnabled)(on);
}

void SetLevel(Host::View& view, Level level) {
    view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
}

TEST_P(ListsSwitched, ALongTermSectionShowsWhatItDrawsOnceAfterASwitchWithoutAnEstablish) {
    const Switch switches[] = {
        {"lists off", [](Host::View& view) { SetLists(view, false); }},
        {"lists off and on again", [](Host::View& view) { SetLists(view, false); }, true},
        {"Basic asked for", [](Host::View& view) { SetLevel(view, Level::Basic); }},
        {"Medium asked for", [](Host::View& view) { SetLevel(view, Level::Medium); }},
        {"lists off within the section", [](Host::View&) {}, false, [](Host::View& view) { SetLists(view, false); }},
        {"lists on within a section begun without them", [](Host::View& view) { SetLists(view, false); }, false,
         [](Host::View& view) { SetLists(view, true); }},
        {"Basic asked for within the section", [](Host::View&) {}, false,
         [](Host::View& view) { SetLevel(view, Level::Basic); }},
        {"Medium asked for within the section", [](Host::View&) {}, false,
         [](Host::View& view) { SetLevel(view, Level::Medium); }},
        {"Advanced asked for within the section", [](Host::View&) {}, false,
         [](Host::View& view) { SetLevel(view, Level::Advanced); }},
        {"Fallback asked for within the section", [](Host::View&) {}, false,
         [](Host::View& view) { SetLevel(view, Level::Fallback); }},
    };
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            for (const Switch& change : switches) {
                SCOPED_TRACE(std::format("{}, {} device, {}", NameOf(level), device3D ? "3D" : "2D", change.name));
                const std::unique_ptr<Host::View> view =
                    OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
                SetLists(*view, true);
                view->Establish();
                const auto section = [&](const std::function<void(Host::View&)>& within) {
                    return PictureOnEither(*view, device3D, kPaper, {.longTerm = true}, [&] {
                        const ZT_Point red[] = {{10, 10, 0}, {30, 10, 0}, {10, 30, 0}, {30, 30, 0}};
                        view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view->Pen(kRed), 4, red);
                        const ZT_Point blue[] = {{20, 20, 0}, {40, 20, 0}, {20, 40, 0}, {40, 40, 0}};
                        view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view->Pen(kHalfBlue), 4, blue);
                        if (within)
                            within(*view);
                        const ZT_Point green[] = {{44, 4, 0}, {60, 4, 0}, {44, 16, 0}, {60, 16, 0}};
                        view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view->Pen(kHalfGreen), 4, green);
                    });
                };
                section({});
                change.apply(*view);
                std::vector<Picture> pictures{section(change.withinSection)};
                if (change.listsOnAgain) {
                    SetLists(*view, true);
                    pictures.push_back(section({}));
                }
                // The switch made within the section holds from the next one.
                if (change.withinSection)
                    pictures.push_back(section({}));
                for (const Picture& picture : pictures) {
                    EXPECT_EQ(picture.AtDevice(15, 15), kRed);
                    EXPECT_LE(ChannelDistance(picture.AtDevice(25, 25), BlendOver(kHalfBlue, kRed)), 2);
                    EXPECT_LE(ChannelDistance(picture.AtDevice(52, 10), BlendOver(kHalfGreen, kPaper)), 2);
                    EXPECT_LE(ChannelDistance(picture.AtDevice(35, 35), BlendOver(kHalfBlue, kPaper)), 2)
                        << KeepPicture(picture, std::format("{}-{}-{}", NameOf(level), device3D ? "3D" : "2D",
                                                            &change - switches));
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
