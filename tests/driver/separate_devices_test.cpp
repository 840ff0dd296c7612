// Views that the host opens each with a device of its own, alive at the same time in one process.
#include <d3d11.h>
#include <d3d12.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <format>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pal/settings.h>

#include "support/child_process.h"
#include "support/colors.h"
#include "support/driver_fixture.h"
#include "support/filled_shapes.h"
#include "support/settings_for_one_test.h"

namespace Brivant::Graphics::Testing {
namespace {

/// An API's name as the views' settings and the jobs' command lines take it.
std::wstring Wide(std::string_view name) {
    return std::wstring(name.begin(), name.end());
}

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

/// Draws the line of `RenderLine` in two views by turns for `rounds` rounds, red in the first and green in the second,
/// then in the second alone, once the first has gone.
void DrawByTurnsThenAlone(std::optional<View>& first, View& second, int rounds) {
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(std::format("round {}", round));
        EXPECT_TRUE(HasTheLine(RenderLine(*first, kRed), kRed));
        EXPECT_TRUE(HasTheLine(RenderLine(second, kGreen), kGreen));
    }
    first.reset();
    EXPECT_TRUE(HasTheLine(RenderLine(second, kRed), kRed));
}

/// A band of `color` across columns 10 to 50 of a 3D view, from host row `top` ten rows up.
void FillBand(View& view, int top, uint32_t color) {
    const ZT_Point corners[] = {{10, float(top)}, {50, float(top)}, {50, float(top + 10)}, {10, float(top + 10)}};
    view.Draw(ZT_Actions::Polygon2D, view.Pen(color), 4, corners, nullptr);
}

/// What a 3D view drew before an inset's picture (a red band at row 20) and after it (a blue band at row 40) lies in
/// its own picture, and nothing between.
void ExpectBothBandsOfTheOuterPicture(const Picture& picture) {
    EXPECT_EQ(picture.AtDevice(30, 25), kRed) << KeepPicture(picture, "before");
    EXPECT_EQ(picture.AtDevice(30, 45), kBlue) << KeepPicture(picture, "after");
    EXPECT_EQ(picture.AtDevice(30, 35), kWindowColor) << KeepPicture(picture, "between");
}

/// Draws a red band in `outer`'s picture, then `inner`'s picture nested in it with a green line, then a blue band in
/// `outer`'s; expects both bands in the outer picture and the line in the inner one, and answers the inner picture.
Picture DrawAPictureNestedInAnother(View& outer, View& inner) {
    const ZT_Point line[] = {{10, 20}, {50, 20}};
    outer.BeginPicture(kWindowColor);
    FillBand(outer, 20, kRed);
    inner.BeginPicture(kWindowColor);
    inner.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, inner.Pen(kGreen), 2, line);
    const Picture innerPicture = inner.ReadPicture();
    inner.EndPicture();
    FillBand(outer, 40, kBlue);
    const Picture picture = outer.ReadPicture();
    outer.EndPicture();

    ExpectBothBandsOfTheOuterPicture(picture);
    EXPECT_TRUE(HasTheLine(innerPicture, kGreen));
    return innerPicture;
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
    const std::wstring api = Wide(GetParam().name);
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced})
        for (const Pair pair : {Pair{false, false}, Pair{true, false}, Pair{false, true}, Pair{true, true}}) {
            SCOPED_TRACE(std::format("{}: first {}, second {}", NameOf(level), pair.first3D ? "3D" : "2D",
                                     pair.second3D ? "3D" : "2D"));
            std::optional<View> first(
                std::in_place, m_module,
                Host::ViewSettings{.level = level, .virtualDevice = api, .device3D = pair.first3D});
            View second(m_module,
                        {.width = 80, .height = 60, .level = level, .virtualDevice = api, .device3D = pair.second3D});
            DrawByTurnsThenAlone(first, second, 3);
        }
}

// A window can reach past the largest target that a device makes, 16,384 device pixels a side, as a wide one does at a
// backing scale of 2. Its view draws into targets of that largest size, which hold its picture from the top left
// corner; and no view of the process loses its drawing, the view resized back included. Refused, those targets reset
// the device of every view: the other view's pictures held the window colour alone, or none was read back, and every
// later establish failed.
TEST_P(SeparateDevices, AViewPastTheLargestTargetDrawsWhatFitsAndTheOthersDrawOn) {
    const std::wstring api = Wide(GetParam().name);
    for (const Pair pair : {Pair{false, false}, Pair{true, false}, Pair{false, true}, Pair{true, true}}) {
        SCOPED_TRACE(
            std::format("the wide view {}, the other {}", pair.first3D ? "3D" : "2D", pair.second3D ? "3D" : "2D"));
        View wide(m_module, {.virtualDevice = api, .device3D = pair.first3D});
        View other(m_module, {.width = 80, .height = 60, .virtualDevice = api, .device3D = pair.second3D});
        EXPECT_TRUE(HasTheLine(RenderLine(wide, kRed), kRed));

        ASSERT_NO_THROW(wide.Resize(17000, 48));
        wide.BeginPicture(kWindowColor);
        const ZT_Point across[] = {{10, 20}, {float(wide.Width() - 1), 20}};
        wide.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide.Pen(kRed), 2, across);
        const Picture picture = wide.ReadPicture();
        wide.EndPicture();
        // Wine's Direct3D 11 holds a viewport to 16,384 pixels a side, so there the window's pixels are spread over the
        // target's, each at 16,384 / 17,000 of its place. Both columns lie on the line either way.
        for (const int x : {30, 15000}) {
            EXPECT_EQ(std::max(Host::Red(picture.AtDevice(x, 20)), Host::Red(picture.AtDevice(x, 21))), 255)
                << "column " << x;
        }

        EXPECT_TRUE(HasTheLine(RenderLine(other, kGreen), kGreen));
        ASSERT_NO_THROW(wide.Resize(64, 48));
        EXPECT_TRUE(HasTheLine(RenderLine(wide, kRed), kRed));
        EXPECT_TRUE(HasTheLine(RenderLine(other, kGreen), kGreen));
    }
}

/// A level taken down through another view, seen by a 2D view that still runs the level before.
struct LevelDrop {
    Level from;
    Level to;
};

// The level and its renderers are the process's. When another view, of either kind, establishes a lower level, a 2D
// view that still runs the level before draws on at its next picture, before its own establish: its line, and its
// circle, which the lower levels draw through the host's segments. The renderers of Basic have no smooth lines or
// triangles, and those of Medium no arcs: the 2D view's actions of a higher level drew nothing at all on Basic's.
// Nested in the other view's picture, it draws into its own. The views stay open across the cases, since Wine's
// Direct3D 11 now and then faults at the end of a swap chain.
TEST_P(SeparateDevices, A2DViewDrawsOnAfterAnotherViewTakesTheLevelDown) {
    const std::wstring api = Wide(GetParam().name);
    constexpr LevelDrop kDrops[] = {
        {Level::Advanced, Level::Basic}, {Level::Advanced, Level::Medium}, {Level::Medium, Level::Basic}};
    constexpr int kRadius = 9;
    const auto draw = [](View& sheet) {
        const ZT_Point line[] = {{10, 20}, {50, 20}};
        sheet.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, sheet.Pen(kRed), 2, line);
        sheet.Draw(ZT_Actions::EllipticalArcDC, sheet.Pen(kGreen), {30, 34}, {kRadius, kRadius}, 0.0,
                   2 * std::numbers::pi, 0.0, nullptr);
    };
    for (const bool changedThrough3D : {true, false}) {
        View other(m_module, {.width = 80, .height = 60, .virtualDevice = api, .device3D = changedThrough3D});
        View sheet(m_module, {.virtualDevice = api});
        for (const LevelDrop& drop : kDrops) {
            for (const bool nested : {false, true}) {
                SCOPED_TRACE(std::format("{} to {} through a {} view{}", NameOf(drop.from), NameOf(drop.to),
                                         changedThrough3D ? "3D" : "2D", nested ? ", nested" : ""));
                other.SetLevel(drop.from);
                sheet.SetLevel(drop.from);
                EXPECT_TRUE(HasTheLine(RenderLine(sheet, kRed), kRed));
                other.SetLevel(drop.to);

                if (nested)
                    other.BeginPicture(kWindowColor);
                sheet.BeginPicture(kWindowColor);
                draw(sheet);
                const Picture picture = sheet.ReadPicture();
                sheet.EndPicture();
                if (nested)
                    other.EndPicture();
                EXPECT_TRUE(HasTheLine(picture, kRed));
                // The circle's four extremes, a pixel either way.
                for (const auto& [x, y] :
                     {std::pair{30 + kRadius, 34}, {30 - kRadius, 34}, {30, 34 + kRadius}, {30, 34 - kRadius}}) {
                    int strongest = 0;
                    for (int d = -1; d <= 1; ++d) {
                        strongest = std::max({strongest, Host::Green(picture.AtDevice(x + d, y)),
                                              Host::Green(picture.AtDevice(x, y + d))});
                    }
                    EXPECT_GT(strongest, 200)
                        << "no circle at (" << x << ", " << y << "): " << KeepPicture(picture, "circle");
                }
            }
        }
    }
}

// A 2D view's picture nested in a 3D view's, as a host draws an inset while its model view is open: the 2D view binds
// targets of its own on the shared device. What the 3D view drew before the inset and what it draws after land in its
// own picture, and none of it in the inset's.
TEST_P(SeparateDevices, A2DPictureNestedInA3DOneLeavesTheOuterPictureItsTargets) {
    const std::wstring api = Wide(GetParam().name);
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium}) {
        SCOPED_TRACE(NameOf(level));
        View threeD(m_module, {.width = 80, .height = 60, .level = level, .virtualDevice = api, .device3D = true});
        View inset(m_module, {.level = level, .virtualDevice = api});

        const Picture insetPicture = DrawAPictureNestedInAnother(threeD, inset);
        EXPECT_EQ(insetPicture.AtDevice(30, 25), kWindowColor) << KeepPicture(insetPicture, "inset");
    }
}

// The same inset closed by the host before it ends its picture, as a host closes a window while it draws: the 3D
// view's picture goes on in its own targets, not in those of the inset that has gone.
TEST_P(SeparateDevices, A2DViewClosedWithinItsPictureNestedInA3DOneLeavesTheOuterPictureItsTargets) {
    const std::wstring api = Wide(GetParam().name);
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View threeD(m_module, {.width = 80, .height = 60, .level = level, .virtualDevice = api, .device3D = true});
        std::optional<View> inset(std::in_place, m_module, Host::ViewSettings{.level = level, .virtualDevice = api});

        threeD.BeginPicture(kWindowColor);
        FillBand(threeD, 20, kRed);
        inset->BeginPicture(kWindowColor);
        const ZT_Point line[] = {{10, 20}, {50, 20}};
        inset->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, inset->Pen(kGreen), 2, line);
        inset.reset();
        FillBand(threeD, 40, kBlue);
        const Picture picture = threeD.ReadPicture();
        threeD.EndPicture();

        ExpectBothBandsOfTheOuterPicture(picture);
    }
}

// A 3D view's picture nested in a 2D view's, as a host draws its model view while a sheet is open: the 3D view takes
// the shared renderers, with a stencil target of its own size. Once it ends, the 2D view's picture goes on and must
// clip by its own stencil again: a strip over the whole sheet under a clip region lands exactly inside the region, also
// where the region lies beyond the smaller 3D view. Were the clip pass to write the region into the 3D view's target,
// Direct3D 11 would lose what lies beyond that target, and Direct3D 12 would write past its end: the region over the
// whole of a sheet many times the 3D view's size reaches far enough past it to bring the process down.
TEST_P(SeparateDevices, A3DPictureNestedInA2DOneLeavesTheOuterPictureItsClipRegions) {
    struct Case {
        const char* name;
        int width;
        int height;
        PixelRange region;
        int modelWidth;
        int modelHeight;
    };
    constexpr Case kCases[] = {
        {"a region beyond the 3D view", 96, 72, {60, 40, 79, 59}, 32, 24},
        {"the whole of a sheet many times the 3D view", 1024, 768, {0, 0, 1023, 767}, 8, 6},
    };
    const std::wstring api = Wide(GetParam().name);
    for (const Case& c : kCases) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            SCOPED_TRACE(std::format("{} at {}", c.name, NameOf(level)));
            View sheet(m_module, {.width = c.width, .height = c.height, .level = level, .virtualDevice = api});
            View model(m_module, {.width = c.modelWidth,
                                  .height = c.modelHeight,
                                  .level = level,
                                  .virtualDevice = api,
                                  .device3D = true});

            sheet.BeginPicture(kWindowColor);
            model.BeginPicture(kWindowColor);
            const ZT_Point line[] = {{1, 3}, {7, 3}};
            model.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, model.Pen(kGreen), 2, line);
            model.EndPicture();

            ZT_Rendition pen = sheet.Pen(kRed);
            const auto [lowerLeft, upperLeft, lowerRight, upperRight] = StripAround(c.region);
            pen.set_complex_clip(ZT_Contour_Set({{lowerLeft, lowerRight, upperRight, upperLeft}}));
            const auto right = static_cast<float>(c.width + 4);
            const auto top = static_cast<float>(c.height + 8);
            const ZT_Point strip[] = {{-1, -1}, {right, -1}, {-1, top}, {right, top}};
            sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, pen, 4, strip);
            Picture expected(sheet.Width(), sheet.Height(), kWindowColor);
            Paint(expected, c.region, kRed);
            EXPECT_TRUE(SamePicture(sheet.ReadPicture(), expected));
            sheet.EndPicture();
        }
    }
}

// A 3D view established again, at the level it has, after a 2D view's picture, as a host does when it sets the level
// for every view before it draws: establishing takes the shared renderers back, but the 2D view's targets are still
// the ones bound on the shared device. The 3D view's next picture draws into its own targets all the same: its fill
// and its line, on its window colour.
TEST_P(SeparateDevices, A3DViewEstablishedAgainAfterA2DViewsPictureDrawsIntoItsOwnTargets) {
    const std::wstring api = Wide(GetParam().name);
    constexpr PixelRange kFill{10, 40, 49, 49};
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View model(m_module, {.width = 80, .height = 60, .level = level, .virtualDevice = api, .device3D = true});
        View sheet(m_module, {.width = 96, .height = 72, .level = level, .virtualDevice = api});
        EXPECT_TRUE(HasTheLine(RenderLine(model, kGreen), kGreen));
        EXPECT_TRUE(HasTheLine(RenderLine(sheet, kRed), kRed));

        model.SetLevel(level);
        model.BeginPicture(kWindowColor);
        const auto corners = StripAround(kFill);
        model.Draw(ZT_Actions::Polygon2D, model.Pen(kBlue), 4,
                   std::array{corners[0], corners[1], corners[3], corners[2]}.data(), nullptr);
        const ZT_Point line[] = {{10, 20}, {50, 20}};
        model.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, model.Pen(kGreen), 2, line);
        const Picture picture = model.ReadPicture();
        model.EndPicture();
        constexpr int kFillPixels = (kFill.x1 - kFill.x0 + 1) * (kFill.y1 - kFill.y0 + 1);
        EXPECT_EQ(picture.Count(kBlue), kFillPixels) << KeepPicture(picture, "fill");
        EXPECT_TRUE(HasTheLine(picture, kGreen));
    }
}

// Two 3D views drawing by turns, the first once under a clip region: the region clips nothing more once the other view
// has drawn without one. The clip-stencil switch is the process's, so the other view turns it off for both, and the
// first view's region must then go too. At Advanced without Quib mode the engine path draws the strips; in a long-term
// section Direct3D 11 writes its fragments into the per-pixel lists, which the region's mask would still cut. The
// section's strip is drawn whole, whether the other view's picture ended before or is still open around it.
TEST_P(SeparateDevices, AViewsClipRegionClipsNothingOnceAnother3DViewHasDrawnWithoutOne) {
    const std::wstring api = Wide(GetParam().name);
    constexpr PixelRange kRegion{2, 2, 9, 9};
    constexpr PixelRange kStrip{4, 8, 27, 55};
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "within the other view's picture" : "after the other view's picture");
        View model(m_module,
                   {.width = 32, .height = 64, .level = Level::Advanced, .virtualDevice = api, .device3D = true});
        View other(m_module,
                   {.width = 96, .height = 48, .level = Level::Advanced, .virtualDevice = api, .device3D = true});

        model.BeginPicture(kWindowColor);
        ZT_Rendition clipped = model.Pen(kBlue);
        const auto [lowerLeft, upperLeft, lowerRight, upperRight] = StripAround(kRegion);
        clipped.set_complex_clip(ZT_Contour_Set({{lowerLeft, lowerRight, upperRight, upperLeft}}));
        const auto window = StripAround({0, 0, model.Width() - 1, model.Height() - 1});
        model.Draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, clipped, 4, window.data());
        model.EndPicture();

        other.BeginPicture(kWindowColor);
        const auto band = StripAround({0, 10, other.Width() - 1, 20});
        other.Draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, other.Pen(kGreen), 4, band.data());
        if (!nested)
            other.EndPicture();

        model.BeginPicture(kWindowColor);
        model.BeginLongTermData();
        const auto strip = StripAround(kStrip);
        model.Draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, model.Pen(kRed), 4, strip.data());
        model.EndLongTermData();
        // The engine path puts the strip's edges, which run between pixels, on the pixel centres: within a pixel of
        // them either colour may show, and nothing else anywhere.
        const Picture picture = model.ReadPicture();
        int wrong = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const bool inside =
                    PixelRange{kStrip.x0 + 1, kStrip.y0 + 1, kStrip.x1 - 1, kStrip.y1 - 1}.Contains(x, y);
                const bool edge = PixelRange{kStrip.x0 - 1, kStrip.y0 - 1, kStrip.x1 + 1, kStrip.y1 + 1}.Contains(x, y);
                const uint32_t pixel = picture.AtDevice(x, y);
                wrong += inside ? pixel != kRed : edge ? pixel != kRed && pixel != kWindowColor : pixel != kWindowColor;
            }
        }
        EXPECT_EQ(wrong, 0) << KeepPicture(picture, nested ? "nested" : "by_turns");
        model.EndPicture();
        if (nested)
            other.EndPicture();
    }
}

// Wine's Direct3D 11 draws through the swap chain that it last drew through, and keeps reading that chain's window
// after the chain is destroyed: what it finds there decides whether it drops draws. So this runs in a process of its
// own in which Wine fills freed memory, where a read of a destroyed chain shows every time.
constexpr wchar_t kClosed2DViewJob[] = L"--closed-2d-view-job=";

/// Runs `job` for the API named `api` in a process of its own in which Wine fills freed memory; answers its exit code.
unsigned long RunForTheApi(const wchar_t* job, const char* api) {
    return RunWithFreedMemoryFilled(std::format(L"\"{}{}\"", job, Wide(api)));
}

/// Opens a 3D view, then a 2D view on the same device, closes the 2D view, and draws the 3D view's first picture: a
/// fill on its window colour. 0 when the picture holds the fill and the window colour around it.
int Draw3DPictureAfterA2DViewCloses(std::wstring_view api) {
    constexpr PixelRange kFill{5, 5, 25, 19};
    const Host::DriverModule module;
    View threeD(module, {.width = 31, .height = 25, .virtualDevice = std::wstring(api), .device3D = true});
    std::optional<View> twoD(std::in_place, module, Host::ViewSettings{.virtualDevice = std::wstring(api)});
    twoD.reset();

    threeD.BeginPicture(kWindowColor);
    const auto corners = StripAround(kFill);
    threeD.Draw(ZT_Actions::Polygon2D, threeD.Pen(kBlue), 4,
                std::array{corners[0], corners[1], corners[3], corners[2]}.data(), nullptr);
    const Picture picture = threeD.ReadPicture();
    threeD.EndPicture();
    // The engine path may place the fill a row or a column off the host's pixels, but draws every one of them.
    constexpr int kFillPixels = (kFill.x1 - kFill.x0 + 1) * (kFill.y1 - kFill.y0 + 1);
    const bool drawn = picture.Count(kBlue) == kFillPixels &&
                       picture.Count(kWindowColor) == threeD.Width() * threeD.Height() - kFillPixels;
    std::printf("the 3D view %s its picture: %d fill pixels, %d of the window colour\n", drawn ? "drew" : "lost",
                picture.Count(kBlue), picture.Count(kWindowColor));
    return drawn ? 0 : 1;
}

const ChildProcessRegistration kClosed2DView(kClosed2DViewJob, Draw3DPictureAfterA2DViewCloses);

// A 2D view opened beside a 3D view draws through a swap chain of its own on the 3D view's device. Once it has closed,
// the 3D view's first picture was lost now and then on Direct3D 11: the window colour alone, or black all over.
TEST_P(SeparateDevices, A3DViewDrawsItsPictureAfterA2DViewOnItsDeviceCloses) {
    EXPECT_EQ(RunForTheApi(kClosed2DViewJob, GetParam().name), 0u);
}

constexpr wchar_t kClosed3DViewJob[] = L"--closed-3d-view-job=";

/// Opens a 2D view, then a 3D view on the same device, closes the 3D view once both have drawn, and draws the 2D view's
/// next pictures; so for several 3D views in turn, at each level. 0 when every picture of the 2D view holds its line.
int Draw2DPicturesAfterA3DViewCloses(std::wstring_view api) {
    constexpr int kViews = 3;
    constexpr int kPicturesAfter = 3;
    int lost = 0;
    int drawn = 0;
    for (const Level level : kLevels) {
        const Host::DriverModule module;
        View flat(module, {.level = level, .virtualDevice = std::wstring(api)});
        RenderLine(flat, kRed);
        for (int view = 0; view < kViews; ++view) {
            {
                View threeD(
                    module,
                    {.width = 80, .height = 60, .level = level, .virtualDevice = std::wstring(api), .device3D = true});
                RenderLine(threeD, kGreen);
                RenderLine(flat, kRed);
                RenderLine(threeD, kGreen);
            }
            for (int picture = 0; picture < kPicturesAfter; ++picture)
                ++(HasTheLine(RenderLine(flat, kRed), kRed) ? drawn : lost);
        }
    }
    std::printf("the 2D view drew %d of its pictures after a 3D view closed and lost %d\n", drawn, lost);
    return lost == 0 ? 0 : 1;
}

const ChildProcessRegistration kClosed3DView(kClosed3DViewJob, Draw2DPicturesAfterA3DViewCloses);

TEST_P(SeparateDevices, A2DViewDrawsItsPicturesAfterA3DViewOnItsDeviceCloses) {
    EXPECT_EQ(RunForTheApi(kClosed3DViewJob, GetParam().name), 0u);
}

/// The API of the device that the host makes, that of the engine's device, and whether the draw thread may run.
struct OwnDeviceSetup {
    Api host;
    Api engine;
    bool drawThread;
};

std::ostream& operator<<(std::ostream& stream, const OwnDeviceSetup& setup) {
    stream << setup.host.name;
    if (!(setup.engine == setup.host))
        stream << "Beside" << setup.engine.name;
    return stream << (setup.drawThread ? "Threaded" : "");
}

/// A native device that the host makes itself, as an application that draws with it beside the views does.
class ViewsOnADeviceOfTheirOwn : public ::testing::TestWithParam<OwnDeviceSetup> {
protected:
    ViewsOnADeviceOfTheirOwn() { m_settings.Set(L"VX_DRAWTHREAD", GetParam().drawThread ? L"1" : L"0"); }

    static std::wstring Name(const Api& api) { return Wide(api.name); }

    void SetUp() override {
        if (GetParam().host == kDx12) {
            // Looked up rather than linked, so that the other tests of this program start without Direct3D 12.
            const HMODULE direct3D12 = LoadLibraryW(L"d3d12.dll");
            ASSERT_NE(direct3D12, nullptr);
            const auto createDevice = reinterpret_cast<PFN_D3D12_CREATE_DEVICE>(
                reinterpret_cast<void*>(GetProcAddress(direct3D12, "D3D12CreateDevice")));
            ASSERT_NE(createDevice, nullptr);
            ASSERT_HRESULT_SUCCEEDED(createDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&m_native12)));
        } else {
            ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                                       D3D11_SDK_VERSION, &m_native11, nullptr, nullptr));
        }
    }

    /// Opens a 3D view's gate to the 2D pipeline (Quib mode and the draw-order byte), so that what it draws goes
    /// through the renderers too.
    static void OpenGateToThePipeline(View& view) {
        static constexpr bool kDrawOrder = true;
        view.Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&kDrawOrder));
        view.Get(Options::SetQuibMode)(true, &view.Device());
        view.Establish();
    }

    /// Opens the outer view first, so that either kind can have the renderers when the other one opens, and draws two
    /// rounds of a band in the outer view, a line in the inner one nested in it, and a band in the outer one after.
    void DrawNestedPictures(Level level, bool flatOutside) {
        const Host::DriverModule module;
        const Host::ViewSettings flatSettings{.width = 80,
                                              .height = 60,
                                              .level = level,
                                              .virtualDevice = Name(GetParam().host),
                                              .nativeDevice = NativeDevice()};
        std::optional<View> flat;
        if (flatOutside)
            flat.emplace(module, flatSettings);
        View threeD(
            module,
            {.width = 80, .height = 60, .level = level, .virtualDevice = Name(GetParam().engine), .device3D = true});
        OpenGateToThePipeline(threeD);
        if (!flatOutside)
            flat.emplace(module, flatSettings);
        View& outer = flatOutside ? *flat : threeD;
        View& inner = flatOutside ? threeD : *flat;
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(std::format("round {}", round));
            DrawAPictureNestedInAnother(outer, inner);
        }
    }

    void* NativeDevice() const {
        return m_native12 ? static_cast<void*>(m_native12.Get()) : static_cast<void*>(m_native11.Get());
    }

    SettingsForOneTest m_settings;
    Microsoft::WRL::ComPtr<ID3D11Device> m_native11;
    Microsoft::WRL::ComPtr<ID3D12Device2> m_native12;
};
INSTANTIATE_TEST_SUITE_P(, ViewsOnADeviceOfTheirOwn,
                         ::testing::Values(OwnDeviceSetup{kDx11, kDx11, false}, OwnDeviceSetup{kDx12, kDx12, false},
                                           OwnDeviceSetup{kDx12, kDx12, true}, OwnDeviceSetup{kDx11, kDx12, true}),
                         ::testing::PrintToStringParamName());

// A 2D view handed a native device that the host made draws on that device, and goes on drawing there once a 3D view,
// which draws on the engine's own device, has opened beside it: the renderers of the process go with whichever view
// draws. Moved onto the engine's device, the 2D view drew where the host's device never saw it; left on its own device
// under renderers on the engine's, its lines were lost.
TEST_P(ViewsOnADeviceOfTheirOwn, A2DViewDrawsOnItsOwnDeviceBesideA3DView) {
    const std::wstring api = Name(GetParam().host);
    const std::wstring engineApi = Name(GetParam().engine);
    for (const Level level2D : kLevels)
        for (const Level level3D : kLevels) {
            SCOPED_TRACE(std::format("2D view at {}, 3D view at {}", NameOf(level2D), NameOf(level3D)));
            const Host::DriverModule module;
            View flat(module, {.level = level2D, .virtualDevice = api, .nativeDevice = NativeDevice()});
            EXPECT_TRUE(HasTheLine(RenderLine(flat, kRed), kRed));
            View threeD(module,
                        {.width = 80, .height = 60, .level = level3D, .virtualDevice = engineApi, .device3D = true});
            OpenGateToThePipeline(threeD);
            for (int round = 1; round <= 2; ++round) {
                SCOPED_TRACE(std::format("round {}", round));
                EXPECT_TRUE(HasTheLine(RenderLine(flat, kRed), kRed));
                EXPECT_TRUE(HasTheLine(RenderLine(threeD, kGreen), kGreen));
            }
        }
}

// Pictures nested across the two devices, either way round, as a host draws an inset while its model view is open or
// its model view while a sheet is open: the inner view takes the renderers to its device, and the outer one takes them
// back for the rest of its picture, which has what it drew before the inner picture and what it drew after.
TEST_P(ViewsOnADeviceOfTheirOwn, PicturesNestedAcrossTheTwoDevicesKeepWhatEachDrew) {
    for (const Level level : kLevels)
        for (const bool flatOutside : {false, true}) {
            SCOPED_TRACE(std::format("{}, the {} view outside", NameOf(level), flatOutside ? "2D" : "3D"));
            DrawNestedPictures(level, flatOutside);
        }
}

/// A host's Direct3D 12 device beside the engine's Direct3D 11 device, with the draw thread allowed.
using HostDeviceOfTheOtherApi = ViewsOnADeviceOfTheirOwn;
INSTANTIATE_TEST_SUITE_P(, HostDeviceOfTheOtherApi, ::testing::Values(OwnDeviceSetup{kDx12, kDx11, true}),
                         ::testing::PrintToStringParamName());

// The draw thread is the process's, and the engine's Direct3D 11 device posts to it too. Switched on for the host's
// Direct3D 12 device of a 2D view opened beside it, it ran the 3D view's work out of order: from the second round on,
// the 3D picture lost what it drew before the inset, from the Medium level up.
TEST_P(HostDeviceOfTheOtherApi, LeavesTheDrawThreadOffForTheEnginesDevice) {
    for (const Level level : kLevels) {
        SCOPED_TRACE(NameOf(level));
        DrawNestedPictures(level, /*flatOutside=*/false);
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
    const std::wstring api = Wide(GetParam().name);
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

/// What a view keeps of its pictures on the GPU: the copy of a cacheable image, and a region of the picture saved as a
/// placeholder. Both are made in the first picture and drawn again in every later one.
struct KeptOnTheGpu {
    static constexpr PixelRange kImage{10, 17, 13, 20};
    static constexpr PixelRange kRegion{40, 30, 50, 40};

    std::vector<uint32_t> pixels = std::vector<uint32_t>(4 * 4, kGreen);
    ZT_Shared_Image image{4, 4, ZT_Raster_Format::RGB32, 0, pixels.data()};
    ZT_Shared_Image savedRegion;
    /// The image's place in the picture, saved again into the same placeholder at the end of every picture.
    ZT_Shared_Image savedImage;

    KeptOnTheGpu() { image->set_flag(ZT_Image_Flag::Cacheable); }

    /// The image, and the saved region put back from its placeholder. As a host does, the region is drawn in red and
    /// saved again when the placeholder has lost its surface, or has none yet.
    Picture Render(View& view) {
        view.BeginPicture(kWindowColor);
        view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {kImage.x0, kImage.y1}, image);
        if (savedRegion)
            view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {kRegion.x0, kRegion.y1}, savedRegion);
        if (!savedRegion || !savedRegion->cached_data()) {
            const auto box = StripAround(kRegion);
            view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(kRed), 4, box.data());
            view.Draw(ZT_Actions::ReadColorImageDCI, view.Pen(kRed), {kRegion.x0, kRegion.y1}, {kRegion.x1, kRegion.y0},
                      ZT_Raster_Format::DynamicColor, savedRegion);
        }
        Picture picture = view.ReadPicture();
        view.Draw(ZT_Actions::ReadColorImageDCI, view.Pen(kRed), {kImage.x0, kImage.y1}, {kImage.x1, kImage.y0},
                  ZT_Raster_Format::DynamicColor, savedImage);
        view.EndPicture();
        return picture;
    }

    /// The image's place alone, put back from the placeholder that the last picture saved it into.
    Picture RenderSavedImage(View& view) const {
        view.BeginPicture(kWindowColor);
        view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {kImage.x0, kImage.y1}, savedImage);
        Picture picture = view.ReadPicture();
        view.EndPicture();
        return picture;
    }

    static Picture Expected(const View& view) {
        Picture expected(view.Width(), view.Height(), kWindowColor);
        Paint(expected, kImage, kGreen);
        Paint(expected, kRegion, kRed);
        return expected;
    }
};

/// How the 2D view meets the 3D view made after it.
struct MoveCase {
    const char* name;
    Level level3D;
    /// The level at which the 2D view is established again before its next picture, if it is.
    std::optional<Level> establishAgain;
};

// A 3D view opened after a 2D view at the same level, with its gate to the 2D pipeline open (Quib mode and the
// draw-order byte), draws what it hands the pipeline: the renderers that the 2D view started on a device of its own are
// built anew on the engine's device, where the 3D view's targets are, and the 2D view follows them there. Left on the
// 2D view's device, they drew the 3D view's strips nowhere on Direct3D 11.
TEST_P(ViewsBeforeThe3DDevice, AGated3DViewAtTheLevelOfThe2DViewDrawsThroughThePipeline) {
    const std::wstring api = Wide(GetParam().name);
    static constexpr bool kDrawOrder = true;
    const auto stripPicture = [](View& view, uint32_t color) {
        view.BeginPicture(kWindowColor);
        const ZT_Point corners[] = {{30, 20}, {60, 20}, {30, 40}, {60, 40}};
        view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(color), 4, corners);
        Picture picture = view.ReadPicture();
        view.EndPicture();
        return picture;
    };
    for (const Level level : kLevels) {
        SCOPED_TRACE(NameOf(level));
        const Host::DriverModule module;
        View first(module, {.level = level, .virtualDevice = api});
        View threeD(module, {.level = level, .virtualDevice = api, .device3D = true});
        threeD.Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&kDrawOrder));
        threeD.Get(Options::SetQuibMode)(true, &threeD.Device());
        threeD.Establish();
        const Picture drawn3D = stripPicture(threeD, kBlue);
        EXPECT_EQ(drawn3D.AtDevice(45, 30), kBlue) << KeepPicture(drawn3D, std::format("3D-{}", NameOf(level)));
        EXPECT_EQ(stripPicture(first, kRed).AtDevice(45, 30), kRed);
    }
}

// The 2D view opened before any 3D device draws an image and saves a region on a device of its own. After the 3D view
// has been opened, the 2D view draws both again, and so does a view opened after it has closed. A copy of an image that
// is not drawn again is let go of when the view leaves its device, which the copy would otherwise keep alive.
TEST_P(ViewsBeforeThe3DDevice, DrawWhatTheyKeptOnTheirOwnDeviceAgainOnThe3DViewsDevice) {
    const std::wstring api = Wide(GetParam().name);
    constexpr MoveCase kCases[] = {
        {"3D view at Fallback, drawn at once", Level::Fallback, std::nullopt},
        {"3D view at Fallback, established again at Basic", Level::Fallback, Level::Basic},
        {"3D view at Fallback, established again at Fallback", Level::Fallback, Level::Fallback},
        {"3D view at Basic, drawn at once", Level::Basic, std::nullopt}};
    for (const MoveCase& move : kCases) {
        SCOPED_TRACE(move.name);
        const Host::DriverModule module;
        KeptOnTheGpu kept;
        const std::vector<uint32_t> bluePixels(2 * 2, kBlue);
        const ZT_Shared_Image drawnOnce(2, 2, ZT_Raster_Format::RGB32, 0, bluePixels.data());
        drawnOnce->set_flag(ZT_Image_Flag::Cacheable);

        std::optional<View> first(std::in_place, module,
                                  Host::ViewSettings{.level = Level::Basic, .virtualDevice = api});
        first->BeginPicture(kWindowColor);
        first->Draw(ZT_Actions::ImageDCI, first->Pen(kRed), {30, 10}, drawnOnce);
        EXPECT_EQ(first->ReadPicture().Count(kBlue), 4);
        first->EndPicture();
        EXPECT_TRUE(SamePicture(kept.Render(*first), KeptOnTheGpu::Expected(*first)));
        ASSERT_TRUE(kept.savedRegion);
        ASSERT_TRUE(kept.image->cached_data()) << "the image is drawn from a GPU copy";

        View threeD(module, {.width = 80, .height = 60, .level = move.level3D, .virtualDevice = api, .device3D = true});
        if (move.establishAgain)
            first->SetLevel(*move.establishAgain);
        EXPECT_TRUE(HasTheLine(RenderLine(threeD, kGreen), kGreen));
        EXPECT_TRUE(SamePicture(kept.Render(*first), KeptOnTheGpu::Expected(*first)));
        Picture savedImage(first->Width(), first->Height(), kWindowColor);
        Paint(savedImage, KeptOnTheGpu::kImage, kGreen);
        EXPECT_TRUE(SamePicture(kept.RenderSavedImage(*first), savedImage));
        // The 3D view, at another level or at the same one, starts the renderers again on the engine's device, and
        // the 2D view follows them there.
        EXPECT_EQ(drawnOnce->cached_data(), nullptr) << "a copy on the device that the 2D view left";
        first.reset();

        EXPECT_TRUE(HasTheLine(RenderLine(threeD, kRed), kRed));
        View next(module, {.virtualDevice = api});
        kept.savedRegion = {};
        EXPECT_TRUE(SamePicture(kept.Render(next), KeptOnTheGpu::Expected(next)));
    }
}

/// A 3D view's "Virtual Device", the other one that a 2D view of the same process names, and whether the draw thread
/// may run.
struct MixedApis {
    const wchar_t* view3D;
    const wchar_t* view2D;
    bool drawThread;
};

class ViewsOfAnotherApi : public ::testing::TestWithParam<MixedApis> {};
INSTANTIATE_TEST_SUITE_P(, ViewsOfAnotherApi,
                         ::testing::Values(MixedApis{L"Dx11", L"Dx12", false}, MixedApis{L"Dx12", L"Dx11", false},
                                           MixedApis{L"Dx12", L"Dx11", true}, MixedApis{L"Dx12", L"", true}),
                         [](const ::testing::TestParamInfo<MixedApis>& info) {
                             const std::wstring name = std::wstring(info.param.view3D) + L"With2DOn" +
                                                       (*info.param.view2D ? info.param.view2D : L"Default") +
                                                       (info.param.drawThread ? L"Threaded" : L"");
                             return std::string(name.begin(), name.end());
                         });

// The process draws on one device through one set of renderers. A 2D view that names another API than the device that
// the process draws on, or none, which means Direct3D 11, draws on that device all the same: on one of its own its
// targets were out of the renderers' reach, and its pictures showed the window colour alone, or, under renderers on
// Direct3D 12, its Direct3D 11 targets brought the process down. Either view may come first.
TEST_P(ViewsOfAnotherApi, A2DViewDrawsOnTheDeviceOfTheProcess) {
    Vornhelm::Brivant::PAL::Settings::envVars().setString(L"VX_DRAWTHREAD", GetParam().drawThread ? L"1" : L"0");
    for (const Level level : {Level::Basic, Level::Advanced})
        for (const bool threeDFirst : {true, false}) {
            SCOPED_TRACE(std::format("{}, {} view first", NameOf(level), threeDFirst ? "3D" : "2D"));
            const Host::DriverModule module;
            const Host::ViewSettings settings3D{.level = level, .virtualDevice = GetParam().view3D, .device3D = true};
            const Host::ViewSettings settings2D{
                .width = 80, .height = 60, .level = level, .virtualDevice = GetParam().view2D};
            std::optional<View> first(std::in_place, module, threeDFirst ? settings3D : settings2D);
            View second(module, threeDFirst ? settings2D : settings3D);
            DrawByTurnsThenAlone(first, second, 2);
        }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
