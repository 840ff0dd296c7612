// The state that a driver brings into the shared context, judged by the pixels that it leads to.
#include <pal/settings.h>

#include <string_view>

#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kHalfBlue = 0x800000FF;
/// `kHalfBlue` over `kRed`.
constexpr uint32_t kPurple = 0xFF7F0080;

ZT_Contour Outline(const ZT_Int_Rectangle& box) {
    const float left = box.left - 0.5f, right = box.right + 0.5f, bottom = box.bottom - 0.5f, top = box.top + 0.5f;
    return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

void DrawBox(View& view, const ZT_Rendition& pen, const ZT_Int_Rectangle& box) {
    const ZT_Contour corners = Outline(box);
    const ZT_Point strip[] = {corners[0], corners[1], corners[3], corners[2]};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, pen, 4, strip);
}

Picture With(const ZT_Int_Rectangle& box, uint32_t color, Picture picture = Picture(64, 48, kWindowColor)) {
    Fill(picture, box, color);
    return picture;
}

using StateSync = DriverTest;
INSTANTIATE_ON_EVERY_API(StateSync);

TEST_P(StateSync, AClipHoldsFromPictureToPictureAndEndsWithItsRendition) {
    ZT_Rendition clipped = CurrentView().Pen(kRed);
    clipped.set_clip_rectangle({0, 24, 0, 47});
    clipped.set_complex_clip(ZT_Contour_Set({Outline({10, 29, 10, 29}), Outline({15, 19, 15, 19})}));
    const Picture ring = With({15, 19, 15, 19}, kWindowColor, With({10, 24, 10, 29}, kRed));

    ForEachLevel([&] {
        // Each picture clears the stencil, though the rendition stays the same.
        for (int picture = 0; picture < 2; ++picture)
            EXPECT_TRUE(SamePicture(Render([&](View& view) { DrawBox(view, clipped, view.Bounds()); }), ring));

        const Picture mixed = Render([&](View& view) {
            DrawBox(view, clipped, view.Bounds());
            DrawBox(view, view.Pen(kGreen), {40, 49, 0, 9});
        });
        EXPECT_TRUE(SamePicture(mixed, With({40, 49, 0, 9}, kGreen, ring)));
    });
}

TEST_P(StateSync, AViewportMovesWhatFollowsAndNothingBeforeIt) {
    // The second viewport is 20 x 10 at column 40 and row 8, so its bottom row is y = 30 of the target.
    const Picture expected = With({42, 59, 31, 39}, kGreen, With({2, 11, 1, 10}, kRed));
    ForEachLevel([&] {
        const Picture picture = Render([](View& view) {
            DrawBox(view, view.Pen(kRed), {2, 11, 1, 10});
            view.Get(Options::SetViewport)(&view.Device(), {{20, 10}, {40, 30}, {40, 8}});
            DrawBox(view, view.Pen(kGreen), {2, 99, 1, 99});
            view.Get(Options::SetViewport)(&view.Device(), {{64, 48}, {0, 0}, {0, 0}});
        });
        EXPECT_TRUE(SamePicture(picture, expected));
    });
}

TEST_P(StateSync, LogicalCoordinatesMapOffCentreWhateverTheirSign) {
    for (const int32_t base : {1'000'000'000, -2'000'000'000, -501}) {
        SCOPED_TRACE(base);
        ForEachLevel([&] {
            const Picture picture = Render([&](View& view) {
                view.Get(Options::Enable2DRetainMode)(true);
                view.Get(Options::SetLogicalBound)(&view.Device(), {base, base + 1000, base, base + 1000},
                                                   {40, 60, 4, 14});
                ZT_Rendition pen = view.Pen(kRed);
                pen.set_integer_coordinates(true);
                view.Draw(ZT_Actions::Dot<ZT_Space::k2DI>, pen, {base + 25, base + 50}, nullptr);
                view.Draw(ZT_Actions::Dot<ZT_Space::k2DI>, pen, {base + 775, base + 950}, nullptr);
            });
            // A pixel is 50 units wide and 100 high.
            EXPECT_TRUE(SamePicture(picture, With({40, 40, 4, 4}, kRed, With({55, 55, 13, 13}, kRed))));
        });
    }
}

TEST_P(StateSync, TheBackingScaleMultipliesTargetViewportAndClip) {
    Open({.width = 32, .height = 24, .backingScale = 2});
    ForEachLevel([&] {
        const Picture picture = Render([](View& view) {
            ZT_Rendition pen = view.Pen(kRed);
            pen.set_clip_rectangle({0, 14, 0, 23});
            DrawBox(view, pen, {5, 19, 5, 9});
        });
        EXPECT_TRUE(SamePicture(picture, With({10, 29, 10, 19}, kRed)));
    });
}

TEST_P(StateSync, BlendedPrimitivesKeepTheHostsOrderAcrossKinds) {
    // A strip ranks below a line, so unless the line is flushed first the strip is drawn first and hides behind it.
    for (const Level level : {Level::Basic, Level::Medium}) {
        SCOPED_TRACE(NameOf(level));
        CurrentView().SetLevel(level);
        const Picture picture = Render([](View& view) {
            DrawBox(view, view.Pen(0xFF000000), view.Bounds());
            const ZT_Point line[] = {{5, 20}, {55, 20}};
            view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(0x80FF0000), 2, line);
            DrawBox(view, view.Pen(kHalfBlue), {20, 40, 10, 30});
        });
        // The strip halves whatever red the line has left.
        const uint32_t expected = 0xFF000080 | Host::Red(picture.AtDevice(10, 20)) / 2 << 16;
        EXPECT_GT(Host::Red(expected), 50);
        EXPECT_LE(Host::ColorDistance(picture.AtDevice(30, 20), expected), 2);
    }
}

using LongTermData = DriverTest;
INSTANTIATE_ON_EVERY_API(LongTermData);

TEST_P(LongTermData, IsClippedAndCompositedAndWhatFollowsIsDrawnOverIt) {
    ZT_Rendition glass = CurrentView().Pen(kHalfBlue);
    glass.set_complex_clip(ZT_Contour_Set({Outline({15, 24, 15, 24})}));
    const Picture expected =
        With({20, 39, 20, 21}, kGreen, With({15, 24, 15, 24}, kPurple, With({10, 29, 10, 29}, kRed)));

    ForEachLevel([&] {
        for (int picture = 0; picture < 2; ++picture) {
            const Picture drawn = Render([&](View& view) {
                // The same contour outside the section fills the stencil, but not the section's clip texture.
                DrawBox(view, glass, {0, 1, 0, 1});
                view.BeginLongTermData();
                ZT_Rendition paint = glass;
                paint.set_color(ZT_RGB32::from_argb(kGreen));
                DrawBox(view, paint, view.Bounds());
                DrawBox(view, view.Pen(kRed), {10, 29, 10, 29});
                DrawBox(view, glass, view.Bounds());
                view.EndLongTermData();
                DrawBox(view, view.Pen(kGreen), {20, 39, 20, 21});
            });
            EXPECT_TRUE(SamePicture(drawn, expected, 2));
        }
    });
}

// All views share one context, which holds the section clip texture and depth buffer of the view that drew last. A
// view established at Basic or Medium and then at Fallback, whose host calls run its synchronisers in a section, must
// not leave the next clipped primitive with another view's mask: that clipped the whole strip away on Direct3D 11, and
// in a pattern of uncleared memory on Direct3D 12.
TEST_P(LongTermData, IsClippedByItsOwnRegionAfterALargerViewsPictureWithinItsOwn) {
    const std::string_view api = GetParam().name;
    const Picture expected = With({10, 29, 20, 39}, BlendOver(kHalfBlue, kWindowColor));

    for (const Level before : {Level::Basic, Level::Medium}) {
        SCOPED_TRACE(NameOf(before));
        View& outer = Open({.width = 64, .height = 48, .level = before});
        outer.SetLevel(Level::Fallback);
        View inner(Module(),
                   {.width = 90, .height = 60, .level = Level::Advanced, .virtualDevice = {api.begin(), api.end()}});
        ZT_Rendition glass = outer.Pen(kHalfBlue);
        glass.set_complex_clip(ZT_Contour_Set({Outline({10, 29, 20, 39})}));
        for (int picture = 0; picture < 2; ++picture) {
            outer.BeginPicture(kWindowColor);
            inner.BeginPicture(kWindowColor);
            DrawBox(inner, inner.Pen(kRed), {5, 84, 5, 54});
            inner.EndPicture();
            outer.BeginLongTermData();
            // A primitive that the host draws outside the draw actions has the driver's synchronisers prepare it.
            EXPECT_TRUE(outer.Device().sync_clip_planes(outer.Pen(kGreen), nullptr, nullptr, false));
            DrawBox(outer, glass, outer.Bounds());
            outer.EndLongTermData();
            const Picture drawn = outer.ReadPicture();
            outer.EndPicture();
            EXPECT_TRUE(SamePicture(drawn, expected, 2)) << "picture " << picture;
        }
    }
}

TEST_P(LongTermData, ACopiedRegionStaysBehindItToItsLastRow) {
    Open({.level = Level::Advanced});
    ZT_Device_Data* device = &CurrentView().Device();
    const Picture expected = With({12, 14, 12, 14}, kPurple, With({10, 19, 10, 19}, kRed));

    for (const auto& [lower, upper] : {std::pair<ZT_Int_XY, ZT_Int_XY>{{10, 10}, {19, 19}}, {{10, 19}, {19, 10}}}) {
        const Picture picture = Render([&](View& view) {
            DrawBox(view, view.Pen(kRed), {10, 19, 10, 19});
            view.Get(Options::ClearQuibTargets)(device, view.Pen(kRed));
            view.Get(Options::CopyQuibBackBufferImage)(device, lower, upper);
            view.Draw(ZT_Actions::Window, view.Pen(kRed));
            view.Draw(ZT_Actions::Background, view.Pen(kRed));

            view.BeginLongTermData();
            DrawBox(view, view.Pen(kHalfBlue), {12, 14, 12, 14});
            view.EndLongTermData();
        });
        EXPECT_TRUE(SamePicture(picture, expected, 2));
    }
}

// Targets that nothing has cleared show as garbage on Direct3D 12 and as black on Direct3D 11.

TEST_P(LongTermData, AKeptRegionDoesNotOutliveTheTargetsItWasKeptIn) {
    Open({.width = 32, .height = 24, .level = Level::Advanced});
    Render([&](View& view) {
        DrawBox(view, view.Pen(kRed), {4, 9, 4, 9});
        view.Get(Options::CopyQuibBackBufferImage)(&view.Device(), {0, 0}, {31, 23});
    });
    // The larger window gets larger targets, which hold nothing of the picture before.
    CurrentView().Resize(64, 48);
    const Picture picture = RenderLongTerm([&](View& view) { DrawBox(view, view.Pen(kGreen), {40, 49, 30, 39}); });
    EXPECT_TRUE(SamePicture(picture, With({40, 49, 30, 39}, kGreen), 2));
}

TEST_P(LongTermData, AKeptRegionKeepsNothingAroundIt) {
    Open({.level = Level::Advanced});
    ZT_Device_Data* device = &CurrentView().Device();
    const Picture picture = Render([&](View& view) {
        DrawBox(view, view.Pen(kRed), {10, 19, 10, 19});
        view.Get(Options::SetQuibBackground)(device, view.Pen(kRed));
        view.Get(Options::CopyQuibBackBufferImage)(device, {10, 10}, {19, 19});
        view.Draw(ZT_Actions::Window, view.Pen(kRed));

        view.BeginLongTermData();
        DrawBox(view, view.Pen(kHalfBlue), {12, 14, 12, 14});
        view.EndLongTermData();
    });
    EXPECT_TRUE(SamePicture(picture, With({12, 14, 12, 14}, kPurple, With({10, 19, 10, 19}, kRed)), 2));
}

TEST_P(LongTermData, ARegionKeptInsideASectionLeavesItsListsAlone) {
    Open({.level = Level::Advanced});
    ZT_Device_Data* device = &CurrentView().Device();
    const Picture picture = Render([&](View& view) {
        view.BeginLongTermData();
        DrawBox(view, view.Pen(kHalfBlue), {10, 14, 10, 14});
        view.Get(Options::CopyQuibBackBufferImage)(device, {50, 40}, {55, 45});
        DrawBox(view, view.Pen(0x8000FF00), {20, 29, 20, 29});
        view.EndLongTermData();
    });
    // Half blue and half green over the window colour 102030.
    const auto within2 = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 2)
                return false;
        return true;
    };
    int wrongA = 0, wrongB = 0;
    for (int y = 10; y <= 14; ++y)
        for (int x = 10; x <= 14; ++x)
            wrongA += !within2(picture.AtDevice(x, y), 0xFF081098);
    for (int y = 20; y <= 29; ++y)
        for (int x = 20; x <= 29; ++x)
            wrongB += !within2(picture.AtDevice(x, y), 0xFF089018);
    EXPECT_EQ(wrongA, 0) << std::hex << picture.AtDevice(12, 12);
    EXPECT_EQ(wrongB, 0) << std::hex << picture.AtDevice(25, 25);
}

TEST_P(LongTermData, TheCopyOfTheImageWipesWhatTheSectionDrewBeforeIt) {
    // An opaque box goes to the section's colour and depth targets, which the copy's clear wipes; a translucent one's
    // lists outlive the clear, so only an opaque box shows whether it was drawn before the clear or after. Nothing
    // flushes it on its way: it is still batched when the copy begins, and belongs to the picture before the clear.
    Open({.level = Level::Advanced});
    const Picture picture = Render([](View& view) {
        view.BeginLongTermData();
        DrawBox(view, view.Pen(kRed), {10, 19, 10, 19});
        view.Get(Options::BeginCopyQuibLongTermImage)(&view.Device());
        view.Get(Options::EndCopyQuibLongTermImage)(&view.Device());
        DrawBox(view, view.Pen(kGreen), {30, 39, 20, 29});
        view.EndLongTermData();
    });
    EXPECT_TRUE(SamePicture(picture, With({30, 39, 20, 29}, kGreen)));
}

TEST_P(LongTermData, ClearingInsideASectionLeavesItsListsAlone) {
    // Half blue and half green over the window colour 102030. Had the clear started the fragment count again, the
    // green box's fragments would take the places of the blue one's, to which the blue pixels' lists still lead.
    const Picture expected = With({20, 29, 20, 29}, 0xFF089018, With({10, 14, 10, 14}, 0xFF081098));
    Open({.level = Level::Advanced});
    // The copy comes last: it leaves the next section to start from its targets and the counter where it was.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy of the image" : "clear of the targets");
        const Picture picture = Render([copy](View& view) {
            view.BeginLongTermData();
            DrawBox(view, view.Pen(kHalfBlue), {10, 14, 10, 14});
            if (copy) {
                view.Get(Options::BeginCopyQuibLongTermImage)(&view.Device());
                view.Get(Options::EndCopyQuibLongTermImage)(&view.Device());
            } else {
                view.Get(Options::ClearQuibTargets)(&view.Device(), view.Pen(kWindowColor));
            }
            DrawBox(view, view.Pen(0x8000FF00), {20, 29, 20, 29});
            view.EndLongTermData();
        });
        EXPECT_TRUE(SamePicture(picture, expected, 2));
    }
}

TEST_P(LongTermData, TransparencyCanBeSwitchedBetweenPicturesWithoutAnEstablish) {
    View& view = Open({.level = Level::Advanced});
    for (const bool lists : {true, false, true}) {
        view.Get(Options::SetOITEnabled)(lists);
        const Picture picture = RenderLongTerm([&](View&) {
            DrawBox(view, view.Pen(kRed), {10, 29, 10, 29});
            DrawBox(view, view.Pen(kHalfBlue), {15, 24, 15, 24});
        });
        EXPECT_TRUE(SamePicture(picture, With({15, 24, 15, 24}, kPurple, With({10, 29, 10, 29}, kRed)), 2)) << lists;
    }
}

TEST_P(LongTermData, OverflowingTheFragmentBufferFallsBackToBlending) {
    View& view = Open({.width = 512, .height = 512, .level = Level::Advanced});
    const auto mustRedraw = [&] {
        return view.Get(Options::RequireRedrawScreen)(&view.Device(), nullptr, nullptr, nullptr) == VX_Redraw::Needed;
    };
    const auto drawLayers = [&](int layers) {
        return RenderLongTerm([&](View&) {
            DrawBox(view, view.Pen(kRed), view.Bounds());
            for (int layer = 0; layer < layers; ++layer)
                DrawBox(view, view.Pen(kHalfBlue), view.Bounds());
        });
    };
    view.Get(Options::Enable2DRetainMode)(true);

    // With no memory figures the buffer holds 2^22 fragments: sixteen layers of this window, less the reserve.
    drawLayers(15);
    EXPECT_FALSE(mustRedraw());
    EXPECT_FALSE(view.Get(Options::RequireFallback)());

    drawLayers(16);
    EXPECT_TRUE(mustRedraw());
    EXPECT_TRUE(view.Get(Options::RequireFallback)());
    EXPECT_FALSE(view.Get(Options::LogicalTransformationMode)());
    EXPECT_EQ(Vornhelm::Brivant::PAL::Settings::envVars().getString(L"BRIVVX_OIT_FALLBACK"), L"1");

    EXPECT_TRUE(SamePicture(drawLayers(1), Picture(512, 512, kPurple), 2));
    EXPECT_FALSE(mustRedraw());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
