// What the 3D device clears and shows.
#include <zarvo/contour_set.h>
#include <zarvo/geometry3d.h>

#include <algorithm>
#include <format>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/standard_draw_table.h"
#include "device_3d_fixture.h"
#include "driver/host_interface.h"
#include "support/child_process.h"
#include "support/ellipse_course.h"

namespace Brivant::Graphics::Testing {
namespace {

using Pictures3D = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(Pictures3D);

constexpr ZT_Int_Rectangle kPart{10, 29, 5, 14};

/// The window colour, with `part` in `color`, on a window of that size.
Picture Expected(const ZT_Int_Rectangle& part, uint32_t color, int width = 64, int height = 48, int scale = 1) {
    Picture picture(width, height, kWindowColor);
    Fill(picture, part, color);
    return picture.Enlarged(scale);
}

Picture RenderPart(View3D& view, const ZT_Int_Rectangle& part = kPart, uint32_t color = kRed) {
    view.Begin();
    view.Clear(part, color);
    view.EndAndShow();
    return view.Read();
}

/// The clip region from (19.5, -0.5) to (60.5, 9.5).
const ZT_Contour_Set kRightOfThePart({{{19.5f, -0.5f}, {60.5f, -0.5f}, {60.5f, 9.5f}, {19.5f, 9.5f}}});

/// The window action in red, under a clip region (by default `kRightOfThePart`), and the picture it leaves.
Picture WindowInAClipRegion(View3D& view, const ZT_Contour_Set& region = kRightOfThePart) {
    ZT_Rendition clipped = view.ViewOf(kPart, kRed);
    clipped.set_complex_clip(region);
    view.Begin();
    view->draw(ZT_Actions::Window, clipped);
    view.EndAndShow();
    return view.Read();
}

void SetLevel(View3D& view, Level level) {
    view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
    ASSERT_TRUE(view.Establish());
}

TEST_P(Pictures3D, ClearsARectangleAtEveryLevel) {
    View3D& view = Open();
    for (const Level level : kLevels) {
        SetLevel(view, level);
        // In this mode Direct3D 12 clears through the device layer instead of the engine.
        for (const bool quibMode : {false, true}) {
            view.Get(Options::SetQuibMode)(quibMode, &view.Device());
            EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed))) << NameOf(level) << quibMode;
        }
    }
}

TEST_P(Pictures3D, FollowsTheSizeTheScaleAndTheViewport) {
    View3D& view = Open();
    for (const bool quibMode : {false, true}) {
        SCOPED_TRACE(quibMode);
        view.Get(Options::SetQuibMode)(quibMode, &view.Device());
        for (const auto& [width, height, scale] : {std::array{100, 30, 1}, {64, 48, 2}, {64, 48, 1}}) {
            view.SetSize(width, height, float(scale));
            ASSERT_TRUE(view.Establish());
            EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed, width, height, scale)));
        }

        // A window rectangle of 20 x 10 whose top left corner lies at (30, 8) of the target.
        view.Begin();
        view.Get(Options::SetViewport)(&view.Device(), {.size = {20, 10}, .hostOrigin = {}, .driverOrigin = {30, 8}});
        view.Clear({0, 19, 0, 9}, kRed);
        view.Get(Options::SetViewport)(&view.Device(), {.size = {64, 48}, .hostOrigin = {}, .driverOrigin = {}});
        view.EndAndShow();
        EXPECT_TRUE(SamePicture(view.Read(), Expected({30, 49, 30, 39}, kRed)));
    }

    // Without an establish, the next picture makes the targets again.
    uint8_t changes = 0;
    view.SetSize(40, 20);
    view->resize(changes);
    view.Get(Options::SetViewport)(&view.Device(), {.size = {40, 20}, .hostOrigin = {}, .driverOrigin = {}});
    EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed, 40, 20)));
}

// A host that resizes while a picture is open gets the new size from the next picture on, whatever that picture
// bound after the resize: here the end of a long-term section binds the window's targets again.
TEST_P(Pictures3D, AResizeWithinAPictureTakesEffectInTheNext) {
    View3D& view = Open();
    view.Begin();
    uint8_t changes = 0;
    view.SetSize(40, 20);
    view->resize(changes);
    view.InLongTermDataIf(true, [&] { view.Clear(kPart, kGreen); });
    view.EndAndShow();

    view.Get(Options::SetViewport)(&view.Device(), {.size = {40, 20}, .hostOrigin = {}, .driverOrigin = {}});
    EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed, 40, 20)));
}

// The picture open at a resize goes on at the size that it began with, in the targets of that size: what the host draws
// into it after the resize lands where it would have without it, whether the window shrinks or grows. The driver took
// the new size for the open picture: after a shrink, a shell through the camera and a cleared part beyond it were lost.
TEST_P(Pictures3D, WhatIsDrawnAfterAResizeWithinAPictureLandsWhereThatPictureHasIt) {
    View3D& view = Open();
    ZT_Shell shell(std::vector<ZT_Point>{{49.5f, 29.5f, 0}, {60.5f, 29.5f, 0}, {49.5f, 40.5f, 0}, {60.5f, 40.5f, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    for (const bool quibMode : {false, true}) {
        view.Get(Options::SetQuibMode)(quibMode, &view.Device());
        for (const auto& [width, height] : {std::pair{40, 20}, {64, 20}, {100, 80}}) {
            const ZT_Rendition camera = view.FrontCamera(kWindowColor, kRed);
            view.Begin();
            uint8_t changes = 0;
            view.SetSize(width, height);
            view->resize(changes);
            view->draw(ZT_Actions::Shell3D, camera, shell);
            view.Clear({45, 62, 2, 6}, kBlue);
            view->end_picture_all();
            Picture expected = Expected({50, 60, 30, 40}, kRed);
            Fill(expected, {45, 62, 2, 6}, kBlue);
            EXPECT_TRUE(SamePicture(view.Read(), expected)) << width << " x " << height << (quibMode ? " Quib" : "");
            view->update_all({0, 63, 0, 47});

            view.SetSize(64, 48);
            view->resize(changes);
        }
    }
}

TEST_P(Pictures3D, ClearsAtAndBeyondTheEdges) {
    const struct {
        ZT_Int_Rectangle asked, cleared;
    } cases[] = {
        {{0, 62, 1, 47}, {0, 63, 0, 47}},  // One pixel short counts as the whole.
        {{0, 61, 1, 47}, {0, 61, 1, 47}},
        {{63, 63, 0, 0}, {63, 63, 0, 0}},
        {{50, INT32_MAX, INT32_MIN, 3}, {50, 63, 0, 3}},
        {{70, 80, 0, 47}, {0, -1, 0, -1}},
        {{20, 10, 30, 5}, {0, -1, 0, -1}},
    };
    View3D& view = Open();
    for (const bool quibMode : {false, true}) {
        view.Get(Options::SetQuibMode)(quibMode, &view.Device());
        for (const auto& [asked, cleared] : cases)
            EXPECT_TRUE(SamePicture(RenderPart(view, asked), Expected(cleared, kRed))) << asked.right << quibMode;
    }
}

// The fill covers the window's own pixels and no others, whatever the backing scale: a strip between whole host
// coordinates, which the 2D pipeline puts on pixel centres, lay half a window pixel to the right of the window and
// below it, one device pixel at twice the pixels.
TEST_P(Pictures3D, WindowWithAClipRegionIsFilledInsideItOnly) {
    const ZT_Contour_Set beyondTheWindow(
        {{{-100.5f, -100.5f}, {200.5f, -100.5f}, {200.5f, 200.5f}, {-100.5f, 200.5f}}});
    const struct {
        const char* name;
        const ZT_Contour_Set& region;
        ZT_Int_Rectangle filled;
    } regions[] = {{"right of the part", kRightOfThePart, {20, 29, 5, 9}}, {"beyond it", beyondTheWindow, kPart}};
    View3D& view = Open();
    for (const int scale : {1, 2}) {
        view.SetSize(64, 48, float(scale));
        for (const Level level : kLevels) {
            SetLevel(view, level);
            for (const auto& [name, region, filled] : regions)
                EXPECT_TRUE(SamePicture(WindowInAClipRegion(view, region), Expected(filled, kRed, 64, 48, scale)))
                    << NameOf(level) << ", a region " << name << ", at " << scale << " device pixels a unit";
        }
    }
}

// Without the 2D pipeline the engine path paints the window inside the region, and there too the region keeps the
// pixels whose centres it holds. The engine path put its whole coordinates on pixels' corners, and the region kept a
// column left of its own and a row above it.
TEST_P(Pictures3D, WindowWithAClipRegionIsFilledInsideItOnlyWithoutTheTwoDimensionalPipeline) {
    SetEnvironment(L"GS_DEVICE_LEGACY", L"1");
    View3D& view = Open();
    for (const Level level : kLevels) {
        SetLevel(view, level);
        const Picture picture = WindowInAClipRegion(view);
        KeepPicture(picture.Enlarged(4), NameOf(level));
        EXPECT_TRUE(SamePicture(picture, Expected({20, 29, 5, 9}, kRed))) << NameOf(level);
    }
}

/// Has the driver draw thin polylines through the 2D pipeline, each nearer than the last.
void UseDrawOrder(View3D& view) {
    static constexpr bool kOn = true;
    view->set_option("Use Draw Order Z Address", &kOn);
    view.Get(Options::SetQuibMode)(true, &view.Device());
    ASSERT_TRUE(view.Establish());
}

void DrawRow(View3D& view, int y, uint32_t color) {
    ZT_Rendition pen(view.Device());
    pen.set_color(ZT_RGB32::from_argb(color));
    pen.set_transparency(true);
    const ZT_DCI_Point line[] = {{0, y}, {63, y}};
    view->dispatch_draw(pen, 2, line, kStandardDrawDCI);
}

// The depths start again at the background of a part of the window, which clears the depth of that part alone; the
// view that drew over all of the window before it has its depth cleared before it draws again, so its next line lies
// over its last one outside the part too: inside a long-term section as well, whose content is tested against what
// the picture drew before it.
TEST_P(Pictures3D, AfterTheBackgroundOfAPartTheViewThatDrewBeforeDrawsOverItsLinesForLongTermDataToo) {
    View3D& view = Open();
    UseDrawOrder(view);
    for (const bool longTerm : {false, true}) {
        view.Begin();
        DrawRow(view, 10, kRed);
        DrawRow(view, 10, kRed);
        view->draw(ZT_Actions::Background, view.ViewOf(kPart, 0));
        view.InLongTermDataIf(longTerm, [&] {
            DrawRow(view, 10, kGreen);
            DrawRow(view, 20, kGreen);
        });
        view.EndAndShow();

        Picture expected = Expected({0, 63, 10, 10}, kGreen);
        Fill(expected, {0, 63, 20, 20}, kGreen);
        EXPECT_TRUE(SamePicture(view.Read(), expected)) << (longTerm ? "in a long-term section" : "outside one");
    }
}

TEST_P(Pictures3D, LongTermDataIsCompositedIntoTheEnginesTarget) {
    View3D& view = Open();
    UseDrawOrder(view);
    for (int picture = 0; picture < 2; ++picture) {
        view.Begin(0xFF0000FF);
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        DrawRow(view, 10 + picture, 0x80FF0000);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();

        Picture expected(64, 48, 0xFF0000FF);
        Fill(expected, {0, 63, 10 + picture, 10 + picture}, 0xFF80007F);
        EXPECT_TRUE(SamePicture(view.Read(), expected, 2));
    }
}

TEST_P(Pictures3D, NestedPicturesOfTwoDriversKeepToTheirOwnTargets) {
    View3D& outer = Open();
    View3D& inner = Open();
    UseDrawOrder(outer);

    // Frames must alternate strictly between open and closed.
    int openFrames = -1;
    bool alternated = true;
    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
        using enum QRN::Diagnostics::EventKind;
        if (event.kind == BeginFrame || event.kind == EndFrame)
            alternated &= std::exchange(openFrames, event.kind == BeginFrame) != (event.kind == BeginFrame);
    });

    outer.Begin();
    DrawRow(outer, 30, kGreen);
    inner.Begin();
    inner.Clear({0, 4, 0, 4}, kGreen);
    inner->end_picture_all();
    outer.Clear(kPart, kRed);
    DrawRow(outer, 40, kGreen);
    outer.EndAndShow();
    inner->update_all(inner.Bounds());

    Picture expected = Expected(kPart, kRed);
    Fill(expected, {0, 63, 30, 30}, kGreen);
    Fill(expected, {0, 63, 40, 40}, kGreen);
    EXPECT_TRUE(SamePicture(outer.Read(), expected));
    EXPECT_TRUE(SamePicture(inner.Read(), Expected({0, 4, 0, 4}, kGreen)));
    EXPECT_TRUE(alternated);
    EXPECT_EQ(openFrames, 1);
    QRN::Diagnostics::SetListener({});

    Close(outer);
    EXPECT_TRUE(SamePicture(RenderPart(inner), Expected(kPart, kRed)));
}

/// The parts of the window that the nested pictures' tests draw the outer and the inner view's geometry over.
constexpr ZT_Int_Rectangle kOuterPart{5, 24, 5, 14};
constexpr ZT_Int_Rectangle kInnerPart{35, 54, 30, 39};

/// The corners of a square over host pixels `part`, on their outer edges: bottom left, bottom right, top left, top
/// right.
std::vector<ZT_Point> CornersOver(const ZT_Int_Rectangle& part) {
    const float left = part.left - 0.5f, right = part.right + 0.5f, bottom = part.bottom - 0.5f, top = part.top + 0.5f;
    return {{left, bottom, 0}, {right, bottom, 0}, {left, top, 0}, {right, top, 0}};
}

/// A shell over host pixels `part` of a view seen from the front, unlit in `color`.
void DrawShellOver(View3D& view, const ZT_Int_Rectangle& part, uint32_t color) {
    ZT_Shell shell(CornersOver(part));
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    view->draw(ZT_Actions::Shell3D, view.FrontCamera(kWindowColor, color), shell);
}

// What the outer driver queued before the inner picture began is drawn into its own target, not the inner one's,
// whether it is queued before the inner picture or while it is open.
TEST_P(Pictures3D, NestedPicturesOfTwoDriversDrawTheirQueuedShellsIntoTheirOwnTargets) {
    View3D& outer = Open();
    View3D& inner = Open();
    for (const bool drawnInside : {false, true}) {
        SCOPED_TRACE(drawnInside ? "outer drawn inside the inner picture" : "outer drawn before the inner picture");
        outer.Begin();
        if (!drawnInside)
            DrawShellOver(outer, kOuterPart, kRed);
        inner.Begin();
        if (drawnInside)
            DrawShellOver(outer, kOuterPart, kRed);
        DrawShellOver(inner, kInnerPart, kGreen);
        inner.EndAndShow();
        outer.EndAndShow();
        EXPECT_TRUE(SamePicture(outer.Read(), Expected(kOuterPart, kRed)));
        EXPECT_TRUE(SamePicture(inner.Read(), Expected(kInnerPart, kGreen)));
    }
}

/// A depth-tested shell over host pixels `part` at depth `z` (the front camera looks down from z = 10), unlit in
/// `color`; `blended`, it blends by the colour's alpha.
void DrawDepthTestedShellOver(View3D& view, const ZT_Int_Rectangle& part, float z, uint32_t color,
                              bool blended = false) {
    std::vector<ZT_Point> corners = CornersOver(part);
    for (ZT_Point& corner : corners)
        corner.z = z;
    ZT_Shell shell(std::move(corners));
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    ZT_Rendition camera = view.FrontCamera(kWindowColor, color);
    camera.set_depth_test(true);
    camera.set_transparency(blended);
    view->draw(ZT_Actions::Shell3D, camera, shell);
}

// A window action under a clip region paints the region alone: what another draw left in the depths outside it goes
// on hiding what lies behind, here a green shell near the camera in the window beside the region, and a blue one
// drawn behind it after the window action. The fill's depths were cleared with the whole window's, and the blue shell
// came out over the green one.
TEST_P(Pictures3D, WindowWithAClipRegionLeavesTheDepthsOutsideTheRegion) {
    constexpr ZT_Int_Rectangle kNear{10, 17, 5, 14};
    View3D& view = Open();
    for (const Level level : kLevels) {
        SetLevel(view, level);
        view.Begin();
        DrawDepthTestedShellOver(view, kNear, 2, kGreen);
        ZT_Rendition clipped = view.ViewOf(kPart, kRed);
        clipped.set_complex_clip(kRightOfThePart);
        view->draw(ZT_Actions::Window, clipped);
        DrawDepthTestedShellOver(view, kNear, 0, kBlue);
        view.EndAndShow();
        Picture expected = Expected(kNear, kGreen);
        Fill(expected, {20, 29, 5, 9}, kRed);
        EXPECT_TRUE(SamePicture(view.Read(), expected)) << NameOf(level);
    }
}

// The background of a part of the window clears the depths of that part's device pixels and no others, at any
// backing scale and in either mode: a far face drawn after it shows in the part alone, in front of the near face
// drawn before it.
TEST_P(Pictures3D, TheBackgroundOfAPartClearsTheDepthOfItsOwnPixelsOnly) {
    constexpr ZT_Int_Rectangle kAroundThePart{2, 40, 1, 30};
    View3D& view = Open();
    for (const int scale : {1, 2}) {
        view.SetSize(64, 48, float(scale));
        for (const bool quibMode : {false, true}) {
            view.Get(Options::SetQuibMode)(quibMode, &view.Device());
            ASSERT_TRUE(view.Establish());
            view.Begin();
            DrawDepthTestedShellOver(view, kAroundThePart, 2, kRed);
            view->draw(ZT_Actions::Background, view.ViewOf(kPart, kWindowColor));
            DrawDepthTestedShellOver(view, kAroundThePart, 0, kGreen);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4 / scale), std::format("scale {}, Quib mode {}", scale, quibMode));

            Picture expected = Expected(kAroundThePart, kRed);
            Fill(expected, kPart, kGreen);
            EXPECT_TRUE(SamePicture(picture, expected.Enlarged(scale)))
                << "at " << scale << " device pixels a unit, Quib mode " << quibMode;
        }
    }
}

// The outer view's depth outlives a picture of another view nested in its own: a surface that it draws after the
// nested picture lies behind a nearer one that it drew before, as it does with no picture nested.
TEST_P(Pictures3D, NestedPicturesOfTwoDriversKeepTheOuterDepth) {
    View3D& outer = Open();
    View3D& inner = Open();
    constexpr ZT_Int_Rectangle kFarPart{20, 39, 10, 19};
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "a picture nested" : "none nested");
        outer.Begin();
        DrawDepthTestedShellOver(outer, kOuterPart, 2, kRed);
        if (nested) {
            inner.Begin();
            DrawDepthTestedShellOver(inner, kOuterPart, 0, kGreen);
            inner.EndAndShow();
        }
        DrawDepthTestedShellOver(outer, kFarPart, -2, kBlue);
        outer.EndAndShow();
        Picture expected = Expected(kFarPart, kBlue);
        Fill(expected, kOuterPart, kRed);
        EXPECT_TRUE(SamePicture(outer.Read(), expected));
    }
    EXPECT_TRUE(SamePicture(inner.Read(), Expected(kOuterPart, kGreen)));
}

// The host's depth options choose which of two overlapping shells shows: a near red one drawn first and a far green one
// drawn after it, over a depth cleared to the farthest value. "ZBuffer Test" takes the host's comparison (0 never,
// 1 less, 2 less or equal, 3 equal, 4 greater or equal, 5 greater, 6 not equal, 7 always; any other number less or
// equal); "ZBuffer Write" off leaves the near shell's depths out of the buffer.
TEST_P(Pictures3D, TheDepthOptionsDecideWhichOfTwoOverlappingShellsShows) {
    constexpr ZT_Int_Rectangle kNear{10, 29, 5, 14};
    constexpr ZT_Int_Rectangle kFar{20, 39, 10, 19};
    constexpr ZT_Int_Rectangle kOverlap{20, 29, 10, 14};
    struct Case {
        int32_t comparison;
        bool depthWrite;
        bool drawn;  ///< Whether a shell nearer than the cleared depth passes at all.
        bool farOverNear;
    };
    View3D& view = Open();
    for (const Case& c :
         {Case{2, true, true, false}, Case{1, true, true, false}, Case{9, true, true, false}, Case{7, true, true, true},
          Case{6, true, true, true}, Case{2, false, true, true}, Case{0, true, false, false},
          Case{3, true, false, false}, Case{4, true, false, false}, Case{5, true, false, false}}) {
        const std::string label = std::format("comparison {}, depth write {}", c.comparison, c.depthWrite);
        SCOPED_TRACE(label);
        view.Get(Options::ZBufferTest)(&view.Device(), c.comparison);
        view.Get(Options::ZBufferWrite)(&view.Device(), c.depthWrite);
        view.Begin();
        DrawDepthTestedShellOver(view, kNear, 2, kRed);
        DrawDepthTestedShellOver(view, kFar, 0, kGreen);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, label);

        Picture expected(64, 48, kWindowColor);
        if (c.drawn) {
            Fill(expected, kFar, kGreen);
            Fill(expected, kNear, kRed);
            Fill(expected, kOverlap, c.farOverNear ? kGreen : kRed);
        }
        EXPECT_TRUE(SamePicture(picture, expected));
    }
}

// The alpha test and the depth comparison hold at every level, for shells drawn at once and in a long-term section
// (at the Advanced level through the per-pixel lists): a translucent shell is blended with the alpha test off and
// discarded where its alpha fails the test, and under the comparison "always" a far shell drawn last covers a near one.
TEST_P(Pictures3D, TheAlphaTestAndTheDepthComparisonHoldAtEveryLevelAndInLongTermData) {
    constexpr uint32_t kHalfRed = 0x80FF0000;
    constexpr ZT_Int_Rectangle kUntested{2, 12, 2, 12};
    constexpr ZT_Int_Rectangle kTested{20, 30, 2, 12};
    constexpr ZT_Int_Rectangle kNear{36, 50, 20, 30};
    constexpr ZT_Int_Rectangle kFar{44, 60, 25, 35};
    // The comparison that passes an alpha above the reference.
    constexpr int32_t kGreater = 5;
    constexpr int32_t kAlways = 7;
    constexpr int32_t kLessOrEqual = 2;
    View3D& view = Open();
    for (const Level level : kLevels) {
        SetLevel(view, level);
        for (const bool longTerm : {false, true}) {
            const std::string label = std::format("{}{}", NameOf(level), longTerm ? ", long-term" : "");
            SCOPED_TRACE(label);
            view.Begin();
            view.InLongTermDataIf(longTerm, [&] {
                view.Get(Options::AlphaTest)(&view.Device(), false, kGreater, 0.6f);
                DrawDepthTestedShellOver(view, kUntested, 0, kHalfRed, /*blended=*/true);
                view.Get(Options::AlphaTest)(&view.Device(), true, kGreater, 0.6f);
                DrawDepthTestedShellOver(view, kTested, 0, kHalfRed, /*blended=*/true);
                view.Get(Options::AlphaTest)(&view.Device(), false, kGreater, 0.6f);
                view.Get(Options::ZBufferTest)(&view.Device(), kAlways);
                DrawDepthTestedShellOver(view, kNear, 2, kRed);
                DrawDepthTestedShellOver(view, kFar, 0, kGreen);
                view.Get(Options::ZBufferTest)(&view.Device(), kLessOrEqual);
            });
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, label);
            EXPECT_LE(ChannelDistance(picture.AtDevice(7, 7), BlendOver(kHalfRed, kWindowColor)), 1)
                << std::hex << picture.AtDevice(7, 7);
            EXPECT_EQ(picture.AtDevice(25, 7), kWindowColor);
            EXPECT_EQ(picture.AtDevice(40, 22), kRed);
            EXPECT_EQ(picture.AtDevice(47, 27), kGreen);
        }
    }
}

// Without the 2D pipeline, a view whose targets cannot be made at first gives up the targets of the other views and
// asks again; a view whose picture is open goes on drawing into its own targets, and shows all that it drew.
TEST_P(Pictures3D, TargetsMadeAgainWithinAnotherViewsPictureLeaveThatPictureWhole) {
    SetEnvironment(L"GS_DEVICE_LEGACY", L"1");
    View3D& outer = Open();
    View3D& inner = Open();
    inner.ShowPlainPicture();
    outer.Begin();
    outer.Clear(kOuterPart, kRed);
    // The inner view's next picture makes its targets anew, for its new size: refused twice, which takes the other
    // views' targets, and made at the next attempt.
    uint8_t changes = 0;
    inner.SetSize(40, 20);
    inner->resize(changes);
    inner.Get(Options::SetViewport)(&inner.Device(), {.size = {40, 20}, .hostOrigin = {}, .driverOrigin = {}});
    QRN::Diagnostics::SetFaults({.refusedTargets = 2});
    inner.Begin();
    inner.Clear({0, 4, 0, 4}, kGreen);
    inner.EndAndShow();
    QRN::Diagnostics::SetFaults({});
    outer.Clear(kInnerPart, kBlue);
    outer.EndAndShow();

    ASSERT_NE(outer.Get(Options::GetCurrentFrameData)(&outer.Device()), nullptr) << "the outer picture is gone";
    Picture expected = Expected(kOuterPart, kRed);
    Fill(expected, kInnerPart, kBlue);
    EXPECT_TRUE(SamePicture(outer.Read(), expected));
    EXPECT_TRUE(SamePicture(inner.Read(), Expected({0, 4, 0, 4}, kGreen, 40, 20)));
    EXPECT_TRUE(SamePicture(RenderPart(outer), Expected(kPart, kRed)));
}

/// A triangle strip over host pixels `part` with a list of its own, so that consolidation may batch it.
void DrawListedStripOver(View3D& view, const ZT_Int_Rectangle& part, uint32_t color) {
    ZT_Tristrip strip(CornersOver(part));
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
    view->draw(ZT_Actions::Tristrip3D, view.FrontCamera(kWindowColor, color), strip);
}

// Strips that a view gathers while another view's picture is nested in its own are drawn into its own target, whether
// the bracket ends after the nested picture or stays open until its own picture ends.
TEST_P(Pictures3D, NestedPicturesOfTwoDriversDrawTheOuterConsolidatedStripsIntoItsOwnTarget) {
    View3D& outer = Open();
    View3D& inner = Open();
    for (const bool endsBracket : {true, false}) {
        SCOPED_TRACE(endsBracket ? "bracket ended" : "bracket left open");
        outer.Begin();
        outer.Get(Options::BeginConsolidation)(&outer.Device());
        DrawListedStripOver(outer, kOuterPart, kRed);
        inner.Begin();
        DrawListedStripOver(inner, kInnerPart, kGreen);
        inner.EndAndShow();
        if (endsBracket)
            outer.Get(Options::EndConsolidation)(&outer.Device());
        outer.EndAndShow();
        EXPECT_TRUE(SamePicture(outer.Read(), Expected(kOuterPart, kRed)));
        EXPECT_TRUE(SamePicture(inner.Read(), Expected(kInnerPart, kGreen)));
    }
    outer.Get(Options::EndConsolidation)(&outer.Device());
}

TEST_P(Pictures3D, EnginePresentsThePictureUnlessItIsOffscreen) {
    SetEnvironment(L"SWAPBUFFERCOUNT", L"0");
    std::vector<Picture> presented;
    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
        if (event.target)
            presented.push_back(ToPicture(event.target->GetFrameData()));
    });

    View3D& view = Open();
    view.Get(Options::SetQuibMode)(true, &view.Device());
    RenderPart(view);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_TRUE(SamePicture(presented[0], Expected(kPart, kRed)));

    // Offscreen, without a window at all, every window action clears the whole target.
    view->device_options().window_id = nullptr;
    view->set_option("Render Offscreen", true);
    ASSERT_TRUE(view.Establish());
    EXPECT_EQ(view.Option("Offscreen Width").as_int(), 64);
    EXPECT_TRUE(SamePicture(RenderPart(view), Picture(64, 48, kRed)));
    EXPECT_EQ(presented.size(), 1u);
    QRN::Diagnostics::SetListener({});
}

/// The windows of the test's thread.
int ThreadWindows() {
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND, LPARAM windows) {
            ++*reinterpret_cast<int*>(windows);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// A view that the host keeps without a window draws into a window of its own, which it keeps over later establishes
// (a host establishes a view again at every change of its options, here of the level): one window however often it
// is established, and every picture drawn. Each establish had made a window and a swap chain more.
TEST_P(Pictures3D, AViewWithoutAWindowKeepsOneOfItsOwnOverItsEstablishes) {
    View3D& view = Open();
    view->device_options().window_id = nullptr;
    ASSERT_TRUE(view.Establish());
    const int windows = ThreadWindows();
    for (int establish = 0; establish < 8; ++establish) {
        SCOPED_TRACE(establish);
        SetLevel(view, kLevels[establish % 4]);
        EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed)));
        EXPECT_EQ(ThreadWindows(), windows);
    }
}

TEST_P(Pictures3D, RetainedContentKeepsTheClipOfItsAdd) {
    View3D& view = Open();
    SetLevel(view, Level::Advanced);
    UseDrawOrder(view);
    view.Get(Options::Enable2DRetainMode)(true);
    RetainModeInterface& retained = view.Get(Options::RetainMode);
    // Two strips over the whole window: the first cut to the left half by its clip rectangle, the second to a box by
    // its clip region within the right half.
    const RMPoint cover[] = {{-100, -100}, {-100, 600}, {800, -100}, {800, 600}};
    const auto pen = [&](uint32_t color, const ZT_Int_Rectangle& clip) {
        ZT_Rendition rendition(view.Device());
        rendition.set_color(ZT_RGB32::from_argb(color));
        rendition.set_integer_coordinates(true);
        rendition.set_clip_rectangle(clip);
        return rendition;
    };
    view.Begin();
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    EXPECT_TRUE(retained.UpdateLogicalCoordinates({0, 630, 0, 470}, {0, 63, 0, 47}));
    EXPECT_TRUE(retained.AddTriangleStrip(pen(kRed, {0, 31, 0, 47}), 4, cover, nullptr));
    ZT_Rendition second = pen(0xFF00FF00, {32, 63, 0, 47});
    second.set_complex_clip(ZT_Contour_Set({{{39.5f, 9.5f}, {55.5f, 9.5f}, {55.5f, 30.5f}, {39.5f, 30.5f}}}));
    EXPECT_TRUE(retained.AddTriangleStrip(second, 4, cover, nullptr));
    // Then a line across the window, unclipped, drawn at once while both strips wait for the flush.
    DrawRow(view, 40, 0xFF0000FF);
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
    Picture expected = Expected({0, 31, 0, 47}, kRed);
    Fill(expected, {40, 55, 10, 30}, 0xFF00FF00);
    Fill(expected, {0, 63, 40, 40}, 0xFF0000FF);
    EXPECT_TRUE(SamePicture(view.Read(), expected));
}

/// The retained mode of `view`, switched on at Advanced.
RetainModeInterface& RetainedAtAdvanced(View3D& view) {
    SetLevel(view, Level::Advanced);
    view.Get(Options::Enable2DRetainMode)(true);
    return view.Get(Options::RetainMode);
}

/// Begins a picture and a long-term section in it, whose retained strips take ten logical units to a pixel.
void BeginSectionInTenths(View3D& view, RetainModeInterface& retained) {
    view.Begin();
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    ASSERT_TRUE(retained.UpdateLogicalCoordinates({0, 630, 0, 470}, {0, 63, 0, 47}));
}

/// A pen of `color` for the retained mode's strips: blended by its alpha, its points the host's logical integers.
ZT_Rendition KeptPen(View3D& view, uint32_t color) {
    ZT_Rendition pen(view.Device());
    pen.set_color(Rgb(color));
    pen.set_transparency(true);
    pen.set_integer_coordinates(true);
    return pen;
}

/// An opaque pen of `color` in device coordinates.
ZT_Rendition DevicePen(View3D& view, uint32_t color) {
    ZT_Rendition pen(view.Device());
    pen.set_color(Rgb(color));
    return pen;
}

// A wide circle of a line type that the retained mode keeps in a long-term section, its handle let go of within the
// section, is drawn by the bucket that goes with it, ahead of the frame's flush. That flush hands a line type's new
// pattern to the GPU, and the bucket drew its circle before it: solid, without the gaps.
TEST_P(Pictures3D, AKeptCircleOfALineTypeLetGoWithinItsSectionKeepsItsGaps) {
    View3D& view = Open();
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        RetainModeInterface& retained = RetainedAtAdvanced(view);
        SetLevel(view, level);
        const auto drawn = [&](bool lineType, bool letGo) {
            ZT_Rendition pen = DevicePen(view, kRed);
            pen.set_integer_coordinates(true);
            pen.set_line_weight(3);
            // Dashes and gaps of 6 pixels at ten logical units to a pixel, a pattern new to the process each time.
            if (lineType)
                pen.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -6}), 10)}));
            BeginSectionInTenths(view, retained);
            const RMPoint center{315, 235};
            const RMPoint radii{180, 180};
            const RMHandle handle =
                retained.AddEllipticalArc(pen, &center, &radii, 0, 2 * std::numbers::pi_v<float>, 0);
            EXPECT_TRUE(handle);
            if (letGo)
                retained.ReleaseHandle(handle);
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            if (!letGo)
                retained.ReleaseHandle(handle);
            return view.Read();
        };
        const Picture solid = drawn(false, false);
        const Picture kept = drawn(true, false);
        EXPECT_LT(std::ranges::count(kept.Pixels(), kRed), std::ranges::count(solid.Pixels(), kRed))
            << "the gaps of the line type";
        EXPECT_TRUE(SamePicture(drawn(true, true), kept));
    }
}

// Dots that the retained mode keeps in a long-term section are drawn in the picture of their add, though the host
// switches the retained mode off before the section ends: the buckets go with the switch, and draw what they had
// queued first.
TEST_P(Pictures3D, KeptDotsAreDrawnThoughTheRetainedModeIsSwitchedOffWithinTheirSection) {
    View3D& view = Open();
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        RetainModeInterface& retained = RetainedAtAdvanced(view);
        SetLevel(view, level);
        // A row of twenty dots, on the centres of the pixels of columns 10 to 29 in row 20 from the bottom.
        std::vector<RMPoint> row;
        for (int32_t x = 10; x < 30; ++x)
            row.push_back({10 * x + 5, 205});
        ASSERT_NO_FATAL_FAILURE(BeginSectionInTenths(view, retained));
        ZT_Rendition pen = DevicePen(view, kRed);
        pen.set_integer_coordinates(true);
        EXPECT_TRUE(retained.AddDots(pen, uint32_t(row.size()), row.data()));
        view.Get(Options::Enable2DRetainMode)(false);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        EXPECT_TRUE(SamePicture(view.Read(), Expected({10, 29, 20, 20}, kRed)));
    }
}

// Outside draw order, in a long-term section at Advanced with the Quib mode off, the retained mode keeps an opaque
// strip and then a translucent one over part of it, with a strip drawn at once on the engine path between them, away
// from both. The first strip was drawn by the flush that the engine path's strip brought, outside the per-pixel lists,
// as the flag that puts the section's 2D primitives into them was taken from before the section; the section's end then
// composited the translucent strip over the section's background, and over the opaque strip hid it. And at one depth
// the opaque strip hid the translucent one: drawn in the host's order, the translucent strip lies over it.
TEST_P(Pictures3D, KeptStripsOfALongTermSectionBlendInTheHostsOrderAroundAStripDrawnAtOnce) {
    View3D& view = Open();
    RetainModeInterface& retained = RetainedAtAdvanced(view);
    constexpr uint32_t kTranslucent = 0x800000FF;
    // The opaque strip covers columns 0 to 31 and rows 0 to 23 from the bottom, the translucent one columns 16 to 47
    // and the whole height; the strip drawn at once columns 56 to 63.
    const RMPoint opaque[] = {{-100, -100}, {-100, 240}, {320, -100}, {320, 240}};
    const RMPoint translucent[] = {{160, -100}, {160, 600}, {480, -100}, {480, 600}};
    const ZT_Point atOnce[] = {{56, -5}, {56, 53}, {70, -5}, {70, 53}};

    ASSERT_NO_FATAL_FAILURE(BeginSectionInTenths(view, retained));
    const RMHandle below = retained.AddTriangleStrip(KeptPen(view, kGreen), 4, opaque, nullptr);
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, DevicePen(view, kRed), 4, atOnce);
    const RMHandle above = retained.AddTriangleStrip(KeptPen(view, kTranslucent), 4, translucent, nullptr);
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
    EXPECT_TRUE(below && above);
    retained.ReleaseHandle(below);
    retained.ReleaseHandle(above);

    // Rows count from the bottom.
    Picture expected = Expected({0, 15, 0, 23}, kGreen);
    Fill(expected, {16, 31, 0, 23}, BlendOver(kTranslucent, kGreen));
    Fill(expected, {16, 47, 24, 47}, BlendOver(kTranslucent, kWindowColor));
    Fill(expected, {32, 47, 0, 23}, BlendOver(kTranslucent, kWindowColor));
    Fill(expected, {56, 63, 0, 47}, kRed);
    EXPECT_TRUE(SamePicture(view.Read(), expected, 2));
}

// Outside draw order, in a long-term section at Advanced with the Quib mode off, a translucent strip that the retained
// mode keeps, drawn by its handle, goes to the 2D pipeline, and an opaque strip drawn at once to the engine path.
// Whichever comes later lies over the other where they overlap, as the host drew them. On Direct3D 12 the engine path
// draws a section straight into the window, without the per-pixel lists: the section's end composited the kept strip
// over the section's background there, whichever came first, and the opaque strip beneath it was lost.
TEST_P(Pictures3D, KeptTranslucentStripAndAnOpaqueStripOverlapInTheHostsOrderInLongTermData) {
    View3D& view = Open();
    RetainModeInterface& retained = RetainedAtAdvanced(view);
    constexpr uint32_t kTranslucent = 0x80FF00FF;
    // The kept strip covers columns 0 to 39, the opaque one columns 24 to 63, both the whole height.
    const RMPoint kept[] = {{-100, -100}, {-100, 600}, {400, -100}, {400, 600}};
    const ZT_Point opaque[] = {{24, -5}, {24, 53}, {70, -5}, {70, 53}};
    const ZT_Rendition keptPen = KeptPen(view, kTranslucent);
    const ZT_Rendition opaquePen = DevicePen(view, kRed);
    const ZT_Point window[] = {{-5, -5}, {-5, 53}, {70, -5}, {70, 53}};
    const ZT_Rendition windowPen = DevicePen(view, kWindowColor);

    // Kept in a picture of its own, and drawn by its handle in the next ones.
    ASSERT_NO_FATAL_FAILURE(BeginSectionInTenths(view, retained));
    const RMHandle handle = retained.AddTriangleStrip(keptPen, 4, kept, nullptr);
    ASSERT_TRUE(handle);
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
    for (const bool keptFirst : {true, false}) {
        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        // The window's colour painted over the window first, so that the section is under way when the strips come.
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, windowPen, 4, window);
        if (!keptFirst)
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, opaquePen, 4, opaque);
        EXPECT_TRUE(retained.DrawHandle(handle, keptPen));
        if (keptFirst)
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, opaquePen, 4, opaque);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();

        Picture expected = Expected({0, 23, 0, 47}, BlendOver(kTranslucent, kWindowColor));
        Fill(expected, {24, 39, 0, 47}, keptFirst ? kRed : BlendOver(kTranslucent, kRed));
        Fill(expected, {40, 63, 0, 47}, kRed);
        EXPECT_TRUE(SamePicture(view.Read(), expected, 2)) << (keptFirst ? "kept strip first" : "opaque strip first");
    }
    retained.ReleaseHandle(handle);
}

// A long-term section's 3D surfaces are drawn into the window, not into the per-pixel lists, and blend there over what
// they cover as they do without the lists: half-opaque red as a shell, a triangle strip and a 3D polytriangle over an
// opaque blue shell and the window. With the lists on, Direct3D 11 drew them unblended, the red laid on opaque.
TEST_P(Pictures3D, TranslucentSurfacesOfALongTermSectionBlendOverWhatTheyCoverWithTheListsOrWithout) {
    constexpr uint32_t kTranslucent = 0x80FF0000;
    // Blue over host pixels 8 to 31 both ways, red over 20 to 43 and nearer the camera.
    const std::vector<ZT_Point> below = {{7.5f, 7.5f, 0}, {31.5f, 7.5f, 0}, {7.5f, 31.5f, 0}, {31.5f, 31.5f, 0}};
    const std::vector<ZT_Point> above = {{19.5f, 19.5f, 1}, {43.5f, 19.5f, 1}, {19.5f, 43.5f, 1}, {43.5f, 43.5f, 1}};
    const auto shell = [](const std::vector<ZT_Point>& corners) {
        ZT_Shell square(corners);
        square.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        return square;
    };
    enum class Surface { Shell, Strip, Polytriangle };
    for (const bool lists : {false, true}) {
        View3D& view = Open();
        view.Get(Options::SetOITEnabled)(lists);
        ASSERT_TRUE(view.Establish());
        for (const Surface surface : {Surface::Shell, Surface::Strip, Surface::Polytriangle}) {
            const std::string what = std::format("{} with the lists {}",
                                                 surface == Surface::Shell   ? "shell"
                                                 : surface == Surface::Strip ? "strip"
                                                                             : "polytriangle",
                                                 lists ? "on" : "off");
            ZT_Rendition red = view.FrontCamera(kWindowColor, kTranslucent);
            red.set_transparency(true);
            view.Begin();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            view->draw(ZT_Actions::Shell3D, view.FrontCamera(kWindowColor, kBlue), shell(below));
            if (surface == Surface::Shell)
                view->draw(ZT_Actions::Shell3D, red, shell(above));
            else if (surface == Surface::Strip)
                view->draw(ZT_Actions::Tristrip3D, red, ZT_Tristrip(above));
            else
                view->draw(ZT_Actions::Polytriangle3D, red, ZT_Point_Set(std::span<const ZT_Point>(above)));
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();

            Picture expected = Expected({8, 31, 8, 31}, kBlue);
            Fill(expected, {20, 43, 20, 43}, BlendOver(kTranslucent, kWindowColor));
            Fill(expected, {20, 31, 20, 31}, BlendOver(kTranslucent, kBlue));
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), what);
            EXPECT_TRUE(SamePicture(picture, expected, 2)) << what;
        }
        Close(view);
    }
}

// So do its 3D lines: half-opaque red polylines and line strips across the blue shell and the window, on rows of
// pixel centres. With the lists on, Direct3D 11 drew a polyline's fragments into the lists unblended, in pure red.
TEST_P(Pictures3D, TranslucentLinesOfALongTermSectionBlendOverWhatTheyCrossWithTheListsOrWithout) {
    constexpr uint32_t kTranslucent = 0x80FF0000;
    const std::vector<ZT_Point> corners = {{7.5f, 7.5f, 0}, {31.5f, 7.5f, 0}, {7.5f, 31.5f, 0}, {31.5f, 31.5f, 0}};
    for (const bool lists : {false, true}) {
        View3D& view = Open();
        view.Get(Options::SetOITEnabled)(lists);
        ASSERT_TRUE(view.Establish());
        for (const bool strip : {false, true}) {
            const std::string what =
                std::format("{} with the lists {}", strip ? "line strip" : "polyline", lists ? "on" : "off");
            ZT_Rendition red = view.FrontCamera(kWindowColor, kTranslucent);
            red.set_transparency(true);
            ZT_Shell blue(corners);
            blue.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
            view.Begin();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            view->draw(ZT_Actions::Shell3D, view.FrontCamera(kWindowColor, kBlue), blue);
            const std::vector<ZT_Point> line = {{2, 20, 1}, {60, 20, 1}};
            if (strip)
                view->draw(ZT_Actions::Linestrip3D, red, ZT_Linestrip(line));
            else
                view->draw(ZT_Actions::Polyline3D, red, ZT_Point_Set(std::span<const ZT_Point>(line)));
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), what);
            const auto at = [&picture](int x, int y) { return picture.At(x, 47 - y); };
            for (const int x : {10, 20, 30})
                EXPECT_LE(ChannelDistance(at(x, 20), BlendOver(kTranslucent, kBlue)), 2) << what << " at " << x;
            for (const int x : {35, 45, 55})
                EXPECT_LE(ChannelDistance(at(x, 20), BlendOver(kTranslucent, kWindowColor)), 2) << what << " at " << x;
        }
        Close(view);
    }
}

// A strip that the retained mode keeps, in logical coordinates that the view maps 2^30 pixels out each way, was handed
// to the rasteriser whole and drawn cut at the window's middle: half of it. At one unit a pixel it covers the whole
// window, at Medium and at Advanced, in its one colour and shaded between colours at its corners, when it is added and
// when it is drawn again by its handle. Near the window its corners (-R, -R) and (R, R) weigh nothing, so red and blue
// at the other two make purple there, to a step.
TEST_P(Pictures3D, AKeptStripTheViewMapsBillionsOfPixelsOutCoversTheWholeWindow) {
    constexpr int32_t kReach = 1 << 30;
    const RMPoint whole[] = {{-kReach, -kReach}, {-kReach, kReach}, {kReach, -kReach}, {kReach, kReach}};
    // Three colours a triangle: (0, 1, 2) and (1, 2, 3), green at the two far corners.
    const ZT_RGB32 shaded[] = {Rgb(kGreen), Rgb(kRed), Rgb(kBlue), Rgb(kRed), Rgb(kBlue), Rgb(kGreen)};
    View3D& view = Open();
    for (const Level level : {Level::Medium, Level::Advanced}) {
        SetLevel(view, level);
        view.Get(Options::Enable2DRetainMode)(true);
        RetainModeInterface& retained = view.Get(Options::RetainMode);
        for (const bool perVertex : {false, true}) {
            const ZT_Rendition pen = KeptPen(view, kRed);
            RMHandle handle;
            for (const bool byHandle : {false, true}) {
                SCOPED_TRACE(std::format("{}, {}, {}", NameOf(level), perVertex ? "shaded" : "one colour",
                                         byHandle ? "drawn by its handle" : "added"));
                view.Begin();
                view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
                ASSERT_TRUE(retained.UpdateLogicalCoordinates({0, 63, 0, 47}, {0, 63, 0, 47}));
                if (byHandle)
                    EXPECT_TRUE(retained.DrawHandle(handle, pen));
                else
                    handle = retained.AddTriangleStrip(pen, 4, whole, perVertex ? shaded : nullptr);
                view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
                view.EndAndShow();
                EXPECT_TRUE(handle);
                EXPECT_TRUE(
                    SamePicture(view.Read(), Picture(64, 48, perVertex ? 0xFF800080 : kRed), perVertex ? 1 : 0));
            }
            retained.ReleaseHandle(handle);
        }
    }
}

// A circle that the retained mode keeps, in logical coordinates that the view maps a billion pixels out, crosses the
// window on its course at Advanced and at Fallback, when it is added, when it is drawn again by its handle, and when it
// is drawn by its handle after an add under a view that showed it whole and near. Its bucket's programs measured each
// pixel from a centre in single precision, which steps by 64 pixels so far off, and the ring filled most of the window.
// Radius 1e9 units at one unit a pixel, through the window position (32, 24) at a slant of 3 in 4: a thin line inks
// only pixels whose centres lie within a pixel and a half of the circle, a wide one half its weight more.
TEST_P(Pictures3D, AKeptCircleTheViewMapsBillionsOfPixelsOutCrossesTheWindowOnItsCourse) {
    const RMPoint center{32 - 600'000'000, 24 - 800'000'000};
    const RMPoint radii{1'000'000'000, 1'000'000'000};
    // Logical (x, y) lands on the window position (x, y).
    const PixelEllipse course{double(center.x), double(center.y), double(radii.x), double(radii.y)};
    constexpr RMLogicalRect kOneUnitAPixel{0, 63, 0, 47};
    // 3e7 units a pixel both ways: the circle is a ring of 33 pixels.
    constexpr RMLogicalRect kWhole{-945'000'000, 945'000'000, -705'000'000, 705'000'000};
    View3D& view = Open();
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        RetainModeInterface& retained = RetainedAtAdvanced(view);
        SetLevel(view, level);
        for (const int32_t weight : {1, 5}) {
            ZT_Rendition pen = KeptPen(view, kRed);
            pen.set_line_weight(weight);
            RMHandle handle;
            const auto picture = [&](const RMLogicalRect& window, bool byHandle) {
                view.Begin();
                view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
                EXPECT_TRUE(retained.UpdateLogicalCoordinates(window, kOneUnitAPixel));
                if (byHandle)
                    EXPECT_TRUE(retained.DrawHandle(handle, pen));
                else
                    handle = retained.AddEllipticalArc(pen, &center, &radii, 0, 2 * std::numbers::pi_v<float>, 0);
                EXPECT_TRUE(handle);
                view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
                view.EndAndShow();
                return view.Read();
            };
            const auto expectOnCourse = [&](const Picture& drawn, const char* frame) {
                const std::string name = std::format("{}, weight {}, {}", NameOf(level), weight, frame);
                const CourseMisses misses =
                    MissesOfCourse(drawn, kWindowColor, course, 1.5 + (weight - 1) / 2.0, true, 4, 59);
                EXPECT_EQ(misses.strays, 0) << name << ": " << KeepPicture(drawn, name);
                EXPECT_EQ(misses.gaps, 0) << name << ": " << KeepPicture(drawn, name);
            };
            expectOnCourse(picture(kOneUnitAPixel, false), "added");
            expectOnCourse(picture(kOneUnitAPixel, true), "drawn again");
            retained.ReleaseHandle(handle);
            picture(kWhole, false);
            expectOnCourse(picture(kOneUnitAPixel, true), "added whole, drawn again");
            retained.ReleaseHandle(handle);
        }
    }
}

// A kept ellipse turned by half a radian, under a view of 0.01 pixels a unit across and 0.02 up, is drawn as the arc
// action draws it, at Advanced and at Fallback, added and drawn again by its handle: the bucket's programs, scaling its
// radii along the view's axes, drew the ellipse of 20 by 12 pixels turned by half a radian.
TEST_P(Pictures3D, AKeptTurnedEllipseUnderAViewOfUnequalScalesIsDrawnAsTheArcActionDrawsIt) {
    const RMPoint center{3150, 1175};
    const RMPoint radii{2000, 600};
    constexpr float kTurned = 0.5f;
    View3D& view = Open();
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        RetainModeInterface& retained = RetainedAtAdvanced(view);
        SetLevel(view, level);
        ZT_Rendition pen = KeptPen(view, kRed);
        RMHandle handle;
        // Kept (added, then drawn again by its handle), or drawn at once through the arc action.
        enum class Way { Added, DrawnAgain, AtOnce };
        const auto picture = [&](Way way) {
            view.Begin();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            EXPECT_TRUE(retained.UpdateLogicalCoordinates({0, 6300, 0, 2350}, {0, 63, 0, 47}));
            if (way == Way::Added)
                handle = retained.AddEllipticalArc(pen, &center, &radii, 0, 2 * std::numbers::pi_v<float>, kTurned);
            else if (way == Way::DrawnAgain)
                EXPECT_TRUE(retained.DrawHandle(handle, pen));
            else
                view->draw(ZT_Actions::EllipticalArcDCI, pen, {center.x, center.y, 0}, {radii.x, radii.y, 0}, 0.0,
                           2 * std::numbers::pi, double(kTurned), nullptr);
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            return view.Read();
        };
        const Picture added = picture(Way::Added);
        EXPECT_TRUE(handle);
        const Picture again = picture(Way::DrawnAgain);
        const Picture atOnce = picture(Way::AtOnce);
        EXPECT_TRUE(SamePicture(added, atOnce, 2)) << "added";
        EXPECT_TRUE(SamePicture(again, atOnce, 2)) << "drawn again";
        retained.ReleaseHandle(handle);
    }
}

// A view moved within its target and made smaller there, and a kept line added under logical coordinates that are the
// window's own lands where the view puts them: the mapping is the same as before the move, the viewport not. Drawing
// incrementally switched on and off just before binds the layer's targets, which makes the whole target the engine's
// viewport until the next primitive: the 3D device read its viewport from the engine where the draw thread is off,
// found the mapping unchanged, and kept the logical matrix of the view's earlier, larger viewport, so the line was
// drawn short and off its place.
TEST_P(Pictures3D, KeptLineAddedAfterDrawingIncrementallyLandsWhereTheMovedViewPutsIt) {
    const RMPoint line[] = {{5, 10}, {30, 10}};
    Picture drawn[2];
    for (const bool incrementally : {false, true}) {
        SCOPED_TRACE(incrementally ? "after drawing incrementally" : "plainly");
        View3D& view = Open();
        SetLevel(view, Level::Medium);
        view.Get(Options::Enable2DRetainMode)(true);
        RetainModeInterface& retained = view.Get(Options::RetainMode);
        // A line added under the window's own mapping while the view covers the window, and another under the same
        // mapping once the view's top left corner has moved to (12, 6) of the target and the view is 52 x 42, which
        // the target holds whole.
        for (const bool moved : {false, true}) {
            if (moved) {
                view.Get(Options::SetViewport)(&view.Device(),
                                               {.size = {52, 42}, .hostOrigin = {}, .driverOrigin = {12, 6}});
            }
            view.Begin();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            if (moved && incrementally) {
                view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
                view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
            }
            ASSERT_TRUE(retained.UpdateLogicalCoordinates({0, 63, 0, 47}, {0, 63, 0, 47}));
            ASSERT_TRUE(retained.AddPolyline(KeptPen(view, kBlue), 2, line));
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
        }
        drawn[incrementally] = view.Read();
        Close(view);
        // Logical (x, 10) lies at column 12 + x of the target, on its row 6 + 41 - 10 from the top.
        const Picture& picture = drawn[incrementally];
        int alongTheRow = 0;
        for (int x = 17; x <= 41; ++x)
            alongTheRow += picture.At(x, 37) == kBlue ? 1 : 0;
        EXPECT_EQ(alongTheRow, 25) << "of columns 17 to 41";
        EXPECT_EQ(picture.At(16, 37), kWindowColor);
        EXPECT_EQ(picture.At(43, 37), kWindowColor);
    }
    EXPECT_TRUE(SamePicture(drawn[true], drawn[false]));
}

using Pictures3DOnDx11 = Device3DTest;
INSTANTIATE_ON_SETUP(Pictures3DOnDx11, kDx11);

TEST_P(Pictures3DOnDx11, A2DDeviceDrawsBesideItOnTheSameDevice) {
    View3D& view = Open();
    void* const native = view.Get(Options::GetGPUDevice)();
    ASSERT_NE(native, nullptr);
    {
        View flat(Module(), {.level = Level::Advanced, .nativeDevice = native});
        for (int round = 0; round < 2; ++round) {
            flat.BeginPicture(kWindowColor);
            const ZT_DCI_Point strip[] = {{4, 3}, {9, 3}, {4, 20}, {9, 20}};
            flat.Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, flat.Pen(kGreen), 4, strip);
            // The second time, in the middle of the 2D device's picture.
            if (round == 1) {
                EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed)));
                flat.Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, flat.Pen(kGreen), 4, strip);
            }
            EXPECT_TRUE(SamePicture(flat.ReadPicture(), Expected({4, 8, 4, 20}, kGreen)));
            flat.EndPicture();
            EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed)));
        }
    }
    EXPECT_TRUE(SamePicture(RenderPart(view, kPart, kGreen), Expected(kPart, kGreen)));
}

// The engine's presentable target takes one sample a pixel and is given the resolved picture; when it is refused even
// after memory was freed, the views go on with one sample. On Direct3D 12 that is its way without the device layer's
// swap chain, which this test takes.
// At four samples a pixel, in Quib mode, 2D fills under a clip region are drawn inside it at every level, before a
// long-term section, in it and after it. At Advanced and Fallback the stencil pass outside a section drew the region
// into the view's clip mask, of one sample a pixel, beside the screen's depth buffer of four: on Direct3D 11 that
// marked nothing, and the fill was lost whole; on Direct3D 12 it marked one sample of the four.
TEST_P(Pictures3D, FillsUnderAClipRegionAtFourSamplesAreDrawnInsideTheRegion) {
    constexpr uint32_t kTranslucent = 0x800000FF;
    View3D& view = Open();
    view->set_option("Full-Screen AntiAliasing", true);
    UseDrawOrder(view);
    const ZT_Contour_Set region({{{19.5f, -0.5f}, {60.5f, -0.5f}, {60.5f, 30.5f}, {19.5f, 30.5f}}});
    const auto pen = [&](uint32_t color) {
        ZT_Rendition clipped(view.Device());
        clipped.set_color(ZT_RGB32::from_argb(color));
        clipped.set_transparency(true);
        clipped.set_complex_clip(region);
        return clipped;
    };
    const auto fill = [&](const ZT_Rendition& clipped, float left, float bottom, float right, float top) {
        const ZT_Point square[] = {{left, bottom}, {right, bottom}, {left, top}, {right, top}};
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, square);
    };
    for (const Level level : kLevels) {
        SetLevel(view, level);
        view.Begin();
        fill(pen(kGreen), 9.5f, 4.5f, 39.5f, 24.5f);
        view.InLongTermDataIf(true, [&] { fill(pen(kTranslucent), 44.5f, 4.5f, 54.5f, 14.5f); });
        fill(pen(kRed), 39.5f, 24.5f, 59.5f, 40.5f);
        view.EndAndShow();

        Picture expected = Expected({20, 39, 5, 24}, kGreen);
        Fill(expected, {45, 54, 5, 14}, BlendOver(kTranslucent, kWindowColor));
        Fill(expected, {40, 59, 25, 30}, kRed);
        EXPECT_TRUE(SamePicture(view.Read(), expected, 2)) << NameOf(level);
    }
}

TEST_P(Pictures3D, MultisampledTargetsResolveAndGiveWayWhenRefused) {
    SetEnvironment(L"SWAPBUFFERCOUNT", L"0");
    View3D& view = Create();
    view->set_option("Full-Screen AntiAliasing", true);
    ASSERT_TRUE(view.Establish());
    ASSERT_TRUE(view.Option("Card Supports AntiAliasing").as_bool());
    EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed)));

    // Asking for the count that is in force does nothing, so a refusal is left unused.
    const auto sampleCountIs = [&](uint32_t count) {
        QRN::Diagnostics::SetFaults({.refusedTargets = 1});
        VX_StatusRequest request{.value = count};
        EXPECT_EQ(view.Status(VX_Status::SetSampleCount, request), 1);
        return QRN::Diagnostics::PendingFaults().refusedTargets == 1;
    };
    EXPECT_TRUE(sampleCountIs(4));

    QRN::Diagnostics::SetFaults({.refusedPresentableTargets = 2});
    view.SetSize(50, 40);
    ASSERT_TRUE(view.Establish());
    EXPECT_TRUE(sampleCountIs(1));
    EXPECT_FALSE(sampleCountIs(4));
    EXPECT_TRUE(SamePicture(RenderPart(view), Expected(kPart, kRed, 50, 40)));
}

/// The pixels of a picture from (x, y) on, `count` of them a step of (dx, dy) apart: '.' white, '#' black, '+' the grey
/// of half the samples black, '?' anything else.
std::string Profile(const Picture& picture, int x, int y, int dx, int dy, int count) {
    std::string pixels;
    for (int step = 0; step < count; ++step, x += dx, y += dy) {
        const uint32_t pixel = picture.AtDevice(x, y);
        pixels += ChannelDistance(pixel, kWhite) == 0   ? '.'
                  : ChannelDistance(pixel, kBlack) == 0 ? '#'
                  // Two of four samples black: 127.5 of 255, rounded either way.
                  : ChannelDistance(pixel, 0xFF808080) <= 1 ? '+'
                                                            : '?';
    }
    return pixels;
}

// The engine path's pixel projection takes a whole device coordinate to a pixel's edge, and its thin lines and dots
// (a dot is a line one pixel long) are lines without width. At one sample the rasterizer gives such a line lying on an
// edge to the row above it, or the column to its left; at four samples it covers a band one pixel wide, half of the
// samples on either side of the edge, so both pixels take half the colour. A strip whose corners are whole covers
// whole pixels, the same ones at both counts, with no half-covered edge. Half a pixel more in the projection would
// centre the lines on one row and leave each edge of such strips half covered in turn.
TEST_P(Pictures3D, AtFourSamplesThinLinesOnPixelEdgesCoverBothSidesByHalfAndStripsStayWhole) {
    const struct {
        const char* what;
        int x, y, dx, dy, count;
        std::string_view oneSample, fourSamples;
    } profiles[] = {
        {"line at y 10, rows 8 to 13", 15, 8, 0, 1, 6, "...#..", "..++.."},
        {"line at x 40, columns 37 to 42", 37, 15, 1, 0, 6, "..#...", "..++.."},
        {"dot at (10, 20), rows 18 to 23", 10, 18, 0, 1, 6, "...#..", "..++.."},
        {"dot at (10, 20), columns 8 to 12", 8, 21, 1, 0, 5, "..#..", "..+.."},
        {"strip from x 5 to 25, columns 3 to 26", 3, 38, 1, 0, 24, "..####################..",
         "..####################.."},
        {"strip from y 35 to 42, rows 34 to 44", 15, 34, 0, 1, 11, "..#######..", "..#######.."},
    };
    for (const bool fourSamples : {false, true}) {
        View3D& view = Create();
        view->set_option("Full-Screen AntiAliasing", fourSamples);
        ASSERT_TRUE(view.Establish());
        view.Begin(kWhite);
        ZT_Rendition pen(view.Device());
        pen.set_color(Rgb(kBlack));
        const ZT_Point across[] = {{5, 10}, {30, 10}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, across);
        const ZT_Point upwards[] = {{40, 5}, {40, 30}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, upwards);
        view->draw(ZT_Actions::Dot<ZT_Space::kDC>, pen, ZT_Point{10, 20, 0}, nullptr);
        const ZT_Point strip[] = {{5, 35}, {5, 42}, {25, 35}, {25, 42}};
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
        view.EndAndShow();

        const Picture picture = view.Read();
        for (const auto& [what, x, y, dx, dy, count, oneSample, atFour] : profiles)
            EXPECT_EQ(Profile(picture, x, y, dx, dy, count), fourSamples ? atFour : oneSample)
                << what << (fourSamples ? ", four samples" : ", one sample");
        Close(view);
    }
}

// A new size or sample count replaces the window's swap chain. Wine's Direct3D 11 draws through a context that keeps
// pointing at a destroyed chain until a live chain's buffer is touched, and loses draws when the chain's memory has
// been reused; with freed memory filled, these pictures lose them every time unless the new chain is touched at once.
TEST(ReplacedSwapChains, TheFirstPicturesAfterANewSizeOrSampleCountAreWhole) {
    for (const std::string_view test : {"Pictures3D.FollowsTheSizeTheScaleAndTheViewport/Dx11",
                                        "Pictures3D.MultisampledTargetsResolveAndGiveWayWhenRefused/Dx11",
                                        "Life3D.ShortMemoryTakesTargetsFromTheDriversThatDrewLeastRecently/Dx11"}) {
        SCOPED_TRACE(test);
        EXPECT_EQ(RunWithFreedMemoryFilled(L"--gtest_filter=" + std::wstring(test.begin(), test.end())), 0u);
    }
}

// A clip region that arrives inside a long-term section cuts a line, a strip and a window fill to the region at every
// level, and the rest of the picture keeps the window colour: the section's composite adds nothing outside it.
TEST_P(Pictures3D, ClipRegionInsideALongTermSectionPaintsTheRegionOnly) {
    View3D& view = Open();
    for (const Level level : kLevels) {
        SetLevel(view, level);
        UseDrawOrder(view);
        ZT_Rendition pen(view.Device());
        pen.set_color(ZT_RGB32::from_argb(kRed));
        pen.set_complex_clip(ZT_Contour_Set({{{19.8f, -0.5f}, {40.8f, -0.5f}, {40.8f, 47.5f}, {19.8f, 47.5f}}}));
        const ZT_DCI_Point line[] = {{0, 10}, {63, 10}};
        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->dispatch_draw(pen, 2, line, kStandardDrawDCI);
        const ZT_Point strip[] = {{20, 30}, {20, 40}, {60, 30}, {60, 40}};
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
        ZT_Rendition window = view.ViewOf(kPart, kGreen);
        window.set_complex_clip(pen.complex_clip());
        view->draw(ZT_Actions::Window, window);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        Picture expected = Expected({20, 40, 10, 10}, kRed);
        Fill(expected, {20, 29, 5, 14}, kGreen);
        Fill(expected, {20, 40, 31, 40}, kRed);
        EXPECT_TRUE(SamePicture(view.Read(), expected)) << NameOf(level);
    }
}

// A translucent strip in a long-term section, drawn in a window rectangle narrower than the target and away from its
// corner, blends over exactly that rectangle at every level and in both modes. The per-pixel lists hold a row of
// headers for each row of the target; a draw that found its headers by the width of its viewport instead would leave
// them where the section's composite does not look, in streaks across the picture.
TEST_P(Pictures3D, LongTermStripInANarrowWindowRectangleBlendsWhereItIsDrawn) {
    View3D& view = Open();
    constexpr uint32_t kBackground = 0xFF0000FF;
    const ZT_RGB32 corners[] = {Rgb(0x80FF0000), Rgb(0x80FF0000), Rgb(0x80FF0000), Rgb(0x80FF0000)};
    // Beyond the rectangle on every side, so that the rectangle's own edges bound what is drawn.
    const ZT_Point strip[] = {{-5, -5}, {-5, 25}, {45, -5}, {45, 25}};
    for (const Level level : kLevels) {
        SetLevel(view, level);
        for (const bool quibMode : {false, true}) {
            view.Get(Options::SetQuibMode)(quibMode, &view.Device());
            view.Begin(kBackground);
            // A window rectangle of 40 x 20 whose top left corner lies at (16, 8) of the 64 x 48 target.
            view.Get(Options::SetViewport)(&view.Device(),
                                           {.size = {40, 20}, .hostOrigin = {}, .driverOrigin = {16, 8}});
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            ZT_Rendition pen(view.Device());
            pen.set_color(ZT_RGB32::from_argb(0x80FF0000));
            pen.set_transparency(true);
            view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, strip, corners);
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.Get(Options::SetViewport)(&view.Device(), {.size = {64, 48}, .hostOrigin = {}, .driverOrigin = {}});
            view.EndAndShow();

            // Half of red over blue: 0x80 of red, 0x7F of blue. Rows count from the bottom: 48 - 8 - 20 = 20.
            Picture expected(64, 48, kBackground);
            Fill(expected, {16, 55, 20, 39}, 0xFF80007F);
            EXPECT_TRUE(SamePicture(view.Read(), expected, 2)) << NameOf(level) << " quib mode " << quibMode;
        }
    }
}

// A part of the window cleared of its colour, of its depth or of both over a near shell, and a far shell drawn after
// it over the whole window: the far shell shows only where the depth was cleared, and the part keeps the window's
// colour only where nothing was drawn over it after its colour was cleared. At every level, in Quib mode and out of it.
TEST_P(Pictures3D, APartClearedOfItsColourItsDepthOrBothLetsAFarShellThroughWhereTheDepthWasCleared) {
    const auto square = [](float z) {
        ZT_Shell shell(std::vector<ZT_Point>{{0, 0, z}, {64, 0, z}, {0, 48, z}, {64, 48, z}});
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        return shell;
    };
    // The camera looks down from z 10; the shells test and write the depths.
    const ZT_Shell nearShell = square(2);
    const ZT_Shell farShell = square(-2);
    const struct {
        const char* what;
        bool color, depth;
    } clears[] = {{"colour", true, false}, {"depth", false, true}, {"both", true, true}};
    View3D& view = Open();
    const auto tested = [&](uint32_t color) {
        ZT_Rendition rendition = view.FrontCamera(kWindowColor, color);
        rendition.set_depth_test(true);
        return rendition;
    };
    for (const Level level : kLevels) {
        SetLevel(view, level);
        for (const bool quibMode : {false, true}) {
            view.Get(Options::SetQuibMode)(quibMode, &view.Device());
            for (const auto& clear : clears) {
                SCOPED_TRACE(std::format("{}, Quib mode {}, {}", NameOf(level), quibMode, clear.what));
                view.Begin();
                view->draw(ZT_Actions::Shell3D, tested(kRed), nearShell);
                const ZT_Rendition part = view.ViewOf(kPart, kBlue);
                if (clear.color)
                    view->draw(ZT_Actions::Window, part);
                if (clear.depth)
                    view->draw(ZT_Actions::Background, part);
                view->draw(ZT_Actions::Shell3D, tested(kGreen), farShell);
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4), std::format("{} {} {}", NameOf(level), quibMode, clear.what));
                const auto at = [&](int x, int y) { return picture.At(x, 47 - y); };
                const uint32_t inside = clear.depth ? kGreen : clear.color ? kBlue : kRed;
                for (const auto& [x, y] : {std::pair{10, 5}, {29, 14}, {20, 10}})
                    EXPECT_EQ(at(x, y), inside) << "inside, at " << x << ", " << y;
                for (const auto& [x, y] : {std::pair{9, 10}, {30, 10}, {20, 4}, {20, 15}, {50, 40}})
                    EXPECT_EQ(at(x, y), kRed) << "outside, at " << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
