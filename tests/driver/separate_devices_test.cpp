// Views that the host opens each with a device of its own, alive at the same time in one process.
#include <algorithm>
#include <cstring>
#include <format>
#include <optional>
#include <string>

#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

Picture RenderLine(View& view, uint32_t color) {
    view.BeginPicture(kWindowColor);
    const ZT_Point line[] = {{10, 20}, {50, 20}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(color), 2, line);
    Picture picture = view.ReadPicture();
    view.EndPicture();
    return picture;
}

/// Whether the line of `RenderLine` is there in its colour, red or green, and nothing far from it: a line along a pixel
/// edge lands on host row 20 on the 2D device and on row 21 through the 3D device's engine path, and it is smooth, so a
/// little fainter, from the Medium level up.
::testing::AssertionResult HasTheLine(const Picture& picture, uint32_t color) {
    const auto channel = [color](uint32_t pixel) { return color == kRed ? Host::Red(pixel) : Host::Green(pixel); };
    for (const int x : {15, 30, 45}) {
        const int strongest = std::max(channel(picture.AtDevice(x, 20)), channel(picture.AtDevice(x, 21)));
        if (strongest <= 200)
            return ::testing::AssertionFailure()
                   << "no line at column " << x << " (" << KeepPicture(picture, "lost") << ")";
    }
    if (picture.AtDevice(30, 35) != kWindowColor || picture.AtDevice(5, 20) != kWindowColor)
        return ::testing::AssertionFailure() << "more than the line (" << KeepPicture(picture, "more") << ")";
    return ::testing::AssertionSuccess();
}

class SeparateDevices : public ::testing::TestWithParam<Api> {
protected:
    Host::DriverModule m_module;
};
INSTANTIATE_ON_EVERY_API(SeparateDevices);

/// Two views, each a 2D or a 3D device, opened in turn, drawing by turns, then the first closed.
struct Pair {
    bool first3D;
    bool second3D;
};

TEST_P(SeparateDevices, DrawByTurnsInEitherKindAndOrderAndGoOnWhenTheFirstCloses) {
    const std::wstring api(GetParam().name, GetParam().name + std::strlen(GetParam().name));
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced})
        for (const Pair pair : {Pair{false, false}, Pair{true, false}, Pair{false, true}, Pair{true, true}}) {
            SCOPED_TRACE(std::format("{}: first {}, second {}", NameOf(level), pair.first3D ? "3D" : "2D",
                                     pair.second3D ? "3D" : "2D"));
            std::optional<View> first(
                std::in_place, m_module,
                Host::ViewSettings{.level = level, .virtualDevice = api, .device3D = pair.first3D});
            View second(m_module,
                        {.width = 80, .height = 60, .level = level, .virtualDevice = api, .device3D = pair.second3D});
            for (int round = 1; round <= 3; ++round) {
                SCOPED_TRACE(std::format("round {}", round));
                EXPECT_TRUE(HasTheLine(RenderLine(*first, kRed), kRed));
                EXPECT_TRUE(HasTheLine(RenderLine(second, kGreen), kGreen));
            }
            first.reset();
            EXPECT_TRUE(HasTheLine(RenderLine(second, kRed), kRed));
        }
}

// A 2D view's picture nested in a 3D view's, as a host draws an inset while its model view is open: the 2D view binds
// targets of its own on the shared device. What the 3D view drew before the inset and what it draws after land in its
// own picture, and none of it in the inset's.
TEST_P(SeparateDevices, A2DPictureNestedInA3DOneLeavesTheOuterPictureItsTargets) {
    const std::wstring api(GetParam().name, GetParam().name + std::strlen(GetParam().name));
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium}) {
        SCOPED_TRACE(NameOf(level));
        View threeD(m_module, {.width = 80, .height = 60, .level = level, .virtualDevice = api, .device3D = true});
        View inset(m_module, {.level = level, .virtualDevice = api});
        const auto fill = [&](int top, uint32_t color) {
            const ZT_Point corners[] = {
                {10, float(top)}, {50, float(top)}, {50, float(top + 10)}, {10, float(top + 10)}};
            threeD.Draw(ZT_Actions::Polygon2D, threeD.Pen(color), 4, corners, nullptr);
        };

        threeD.BeginPicture(kWindowColor);
        fill(20, kRed);
        inset.BeginPicture(kWindowColor);
        const ZT_Point line[] = {{10, 20}, {50, 20}};
        inset.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, inset.Pen(kGreen), 2, line);
        const Picture insetPicture = inset.ReadPicture();
        inset.EndPicture();
        fill(40, kBlue);
        const Picture picture = threeD.ReadPicture();
        threeD.EndPicture();

        EXPECT_EQ(picture.AtDevice(30, 25), kRed) << KeepPicture(picture, "before");
        EXPECT_EQ(picture.AtDevice(30, 45), kBlue) << KeepPicture(picture, "after");
        EXPECT_EQ(picture.AtDevice(30, 35), kWindowColor) << KeepPicture(picture, "between");
        EXPECT_TRUE(HasTheLine(insetPicture, kGreen));
        EXPECT_EQ(insetPicture.AtDevice(30, 25), kWindowColor) << KeepPicture(insetPicture, "inset");
    }
}

class ViewsBeforeThe3DDevice : public ::testing::TestWithParam<Api> {};
INSTANTIATE_ON_EVERY_API(ViewsBeforeThe3DDevice);

// A 2D view opened before any 3D device, in a process that has drawn nothing else, has a device of its own; the 3D view
// opened after it, at another level, starts the renderers again on the engine's device, and the 2D view must then draw
// there, whether the host establishes it again at the new level or just draws. Then it closes while the 3D view lives
// on, and another opens: on Direct3D 11 the renderers' context must hold nothing of the closed view's device when the
// new view's swap chain is resized.
TEST_P(ViewsBeforeThe3DDevice, DrawOnThe3DViewsDeviceAndLeaveNothingOfTheirOwnWhenTheyClose) {
    const std::wstring api(GetParam().name, GetParam().name + std::strlen(GetParam().name));
    for (const bool establishAgain : {true, false}) {
        SCOPED_TRACE(establishAgain ? "established again" : "drawn at once");
        const Host::DriverModule module;
        std::optional<View> first(std::in_place, module,
                                  Host::ViewSettings{.level = Level::Basic, .virtualDevice = api});
        View threeD(module,
                    {.width = 80, .height = 60, .level = Level::Fallback, .virtualDevice = api, .device3D = true});
        if (establishAgain)
            first->SetLevel(Level::Fallback);
        EXPECT_TRUE(HasTheLine(RenderLine(threeD, kGreen), kGreen));
        EXPECT_TRUE(HasTheLine(RenderLine(*first, kRed), kRed));
        first.reset();

        View next(module, {.level = Level::Fallback, .virtualDevice = api});
        EXPECT_TRUE(HasTheLine(RenderLine(next, kGreen), kGreen));
        EXPECT_TRUE(HasTheLine(RenderLine(threeD, kRed), kRed));
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
