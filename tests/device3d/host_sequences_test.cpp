// What a host meets across frames with several views: views freed with pictures open, a level changed for one view
// while another draws on, views at different scales, the sample count changed between frames.
#include <zarvo/geometry3d.h>

#include <future>
#include <string>
#include <vector>

#include "base/standard_draw_table.h"
#include "device_3d_fixture.h"
#include "host/view.h"

namespace Brivant::Graphics::Testing {
namespace {

using Sequences3D = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(Sequences3D);

constexpr ZT_Int_Rectangle kPart{10, 29, 5, 14};
constexpr ZT_Int_Rectangle kOtherPart{40, 50, 20, 30};
/// The row of `DrawRow`.
constexpr int kRow = 40;

/// The window colour, with `part` in `color`.
Picture Expected(const ZT_Int_Rectangle& part, uint32_t color) {
    Picture picture(64, 48, kWindowColor);
    Fill(picture, part, color);
    return picture;
}

/// A shell over host pixels `part` of a view seen from the front, unlit in `color`.
void DrawShellOver(View3D& view, const ZT_Int_Rectangle& part, uint32_t color) {
    const float left = part.left - 0.5f, right = part.right + 0.5f, bottom = part.bottom - 0.5f, top = part.top + 0.5f;
    ZT_Shell shell(std::vector<ZT_Point>{{left, bottom, 0}, {right, bottom, 0}, {left, top, 0}, {right, top, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    view->draw(ZT_Actions::Shell3D, view.FrontCamera(kWindowColor, color), shell);
}

/// A thin 2D line across the window at host row `kRow`.
void DrawRow(View3D& view, uint32_t color) {
    ZT_Rendition pen(view.Device());
    pen.set_color(ZT_RGB32::from_argb(color));
    pen.set_transparency(true);
    const ZT_DCI_Point line[] = {{0, kRow}, {63, kRow}};
    view->dispatch_draw(pen, 2, line, kStandardDrawDCI);
}

/// Two shells, a row and a cleared rectangle, in one picture of `view`; the picture shown.
Picture DrawScene(View3D& view, uint32_t color) {
    view.Begin();
    DrawShellOver(view, kPart, color);
    DrawShellOver(view, kOtherPart, color);
    DrawRow(view, color);
    view.Clear({52, 59, 2, 6}, color);
    view.EndAndShow();
    return view.Read();
}

Picture ExpectedScene(uint32_t color) {
    Picture expected = Expected(kPart, color);
    Fill(expected, kOtherPart, color);
    Fill(expected, {0, 63, kRow, kRow}, color);
    Fill(expected, {52, 59, 2, 6}, color);
    return expected;
}

/// Views that draw with the draw order on, plainly or in Quib mode.
void Prepare(View3D& view, bool quibMode) {
    static constexpr bool kDrawOrder = true;
    view->set_option("Use Draw Order Z Address", &kDrawOrder);
    view.Get(Options::SetQuibMode)(quibMode, &view.Device());
    ASSERT_TRUE(view.Establish());
}

bool Shows(View3D& view, uint32_t color) {
    view.ShowPlainPicture(color);
    const Picture picture = view.Read();
    return picture.Count(color) == picture.Width() * picture.Height();
}

// A view freed between its begin and end picture ends its picture first, inside another view's picture or around it,
// and leaves the other view drawing and the frame mutex free.
TEST_P(Sequences3D, AViewFreedWithItsPictureOpenLeavesTheOtherDrawing) {
    enum class Freed { Outer, Inner, InnerThenOuterDraws };
    for (const Freed freed : {Freed::Outer, Freed::Inner, Freed::InnerThenOuterDraws}) {
        SCOPED_TRACE(static_cast<int>(freed));
        View3D& outer = Open();
        View3D& inner = Open();
        outer.Begin();
        DrawShellOver(outer, kPart, kRed);
        inner.Begin();
        DrawShellOver(inner, kPart, kGreen);
        View3D& left = freed == Freed::Outer ? inner : outer;
        Close(freed == Freed::Outer ? outer : inner);
        Picture expected = Expected(kPart, freed == Freed::Outer ? kGreen : kRed);
        if (freed == Freed::InnerThenOuterDraws) {
            DrawShellOver(left, kOtherPart, kBlue);
            Fill(expected, kOtherPart, kBlue);
        }
        left.EndAndShow();
        EXPECT_TRUE(SamePicture(left.Read(), expected));
        std::async(std::launch::async, [&] { EXPECT_TRUE(Shows(left, kBlue)); }).get();
        Unload();
    }
}

// The renderers are the process's: a view that starts another level takes them over, and a view that still runs the
// level before draws on, before and after its own establish at the new level.
TEST_P(Sequences3D, ALevelChangedForOneViewLeavesTheOtherDrawing) {
    for (const bool quibMode : {false, true}) {
        SCOPED_TRACE(quibMode ? "Quib mode" : "plain");
        View3D& first = Create();
        View3D& second = Create();
        ASSERT_NO_FATAL_FAILURE(Prepare(first, quibMode));
        ASSERT_NO_FATAL_FAILURE(Prepare(second, quibMode));
        for (const Level level : {Level::Basic, Level::Fallback, Level::Medium, Level::Advanced}) {
            SCOPED_TRACE(NameOf(level));
            second.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
            ASSERT_TRUE(second.Establish());
            EXPECT_TRUE(SamePicture(DrawScene(second, kRed), ExpectedScene(kRed)));
            EXPECT_TRUE(SamePicture(DrawScene(first, kGreen), ExpectedScene(kGreen)));
            ASSERT_TRUE(first.Establish());
            EXPECT_TRUE(SamePicture(DrawScene(first, kBlue), ExpectedScene(kBlue)));
            EXPECT_TRUE(SamePicture(DrawScene(second, kGreen), ExpectedScene(kGreen)));
        }
        Unload();
    }
}

// A view that starts another level inside the picture of another view leaves on that picture what it drew before: the
// renderers that held the picture's 2D primitives draw them before they go.
TEST_P(Sequences3D, ALevelStartedInsideAnotherViewsPictureKeepsWhatThatPictureDrewBefore) {
    const struct {
        Level from;
        Level to;
    } changes[] = {{Level::Advanced, Level::Basic},
                   {Level::Basic, Level::Fallback},
                   {Level::Fallback, Level::Medium},
                   {Level::Medium, Level::Advanced}};
    for (const bool quibMode : {false, true}) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(quibMode ? "Quib mode " : "plain ") + NameOf(change.from) + " to " +
                         NameOf(change.to));
            View3D& first = Create();
            View3D& second = Create();
            first.Get(Options::SetConfigLevel)(static_cast<int32_t>(change.from));
            ASSERT_NO_FATAL_FAILURE(Prepare(first, quibMode));
            ASSERT_NO_FATAL_FAILURE(Prepare(second, quibMode));
            first.Begin();
            DrawRow(first, kRed);
            second.Get(Options::SetConfigLevel)(static_cast<int32_t>(change.to));
            ASSERT_TRUE(second.Establish());
            DrawShellOver(first, kPart, kRed);
            first.EndAndShow();
            Picture expected = Expected(kPart, kRed);
            Fill(expected, {0, 63, kRow, kRow}, kRed);
            EXPECT_TRUE(SamePicture(first.Read(), expected));
            Unload();
        }
    }
}

// A view that starts another level inside its own picture keeps what that picture drew before: the renderers draw its
// 2D primitives before they go, and the picture goes on into the targets that it bound. Its screen targets were made
// again mid-picture and its pending 2D primitives dropped, so the picture showed only what came after the change.
TEST_P(Sequences3D, ALevelStartedInsideAViewsOwnPictureKeepsWhatThatPictureDrewBefore) {
    View3D& view = Create();
    for (const bool quibMode : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(Prepare(view, quibMode));
        for (const Level from : kLevels) {
            for (const Level to : kLevels) {
                if (from == to)
                    continue;
                SCOPED_TRACE(std::string(quibMode ? "Quib mode " : "plain ") + NameOf(from) + " to " + NameOf(to));
                view.Get(Options::SetConfigLevel)(static_cast<int32_t>(from));
                ASSERT_TRUE(view.Establish());
                view.Begin();
                DrawRow(view, kRed);
                DrawShellOver(view, kPart, kRed);
                view.Get(Options::SetConfigLevel)(static_cast<int32_t>(to));
                ASSERT_TRUE(view.Establish());
                DrawShellOver(view, kOtherPart, kBlue);
                view.EndAndShow();
                Picture expected = Expected(kPart, kRed);
                Fill(expected, {0, 63, kRow, kRow}, kRed);
                Fill(expected, kOtherPart, kBlue);
                EXPECT_TRUE(SamePicture(view.Read(), expected));
            }
        }
    }
}

/// A translucent square over host pixels `kPart` in a long-term section, over the window colour.
constexpr uint32_t kTranslucent = 0x800000FF;
constexpr ZT_Point kSquare[] = {{9.5f, 4.5f}, {29.5f, 4.5f}, {9.5f, 14.5f}, {29.5f, 14.5f}};

ZT_Rendition TranslucentPen(ZT_Device_Data& device) {
    ZT_Rendition pen(device);
    pen.set_color(Rgb(kTranslucent));
    pen.set_transparency(true);
    return pen;
}

/// The square blended once over the window colour, and the line along row `kRow`, nearly red where the 2D device
/// smooths it; its smoothed edges on the rows beside it are left out.
::testing::AssertionResult ShowsSquareAndRow(Picture picture) {
    Picture expected = Expected(kPart, BlendOver(kTranslucent, kWindowColor));
    Fill(expected, {0, 63, kRow, kRow}, kRed);
    for (int x = 0; x < picture.Width(); ++x) {
        if (uint32_t& pixel = picture.At(x, picture.Height() - 1 - kRow); ChannelDistance(pixel, kRed) <= 32)
            pixel = kRed;
    }
    for (const int row : {kRow - 1, kRow + 1}) {
        Fill(picture, {0, 63, row, row}, kWindowColor);
        Fill(expected, {0, 63, row, row}, kWindowColor);
    }
    return SamePicture(picture, expected, 2);
}

Picture DrawSquareAndRow(View3D& model) {
    model.Begin();
    model.InLongTermDataIf(true, [&] {
        model->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, TranslucentPen(model.Device()), 4, kSquare);
    });
    DrawRow(model, kRed);
    model.EndAndShow();
    return model.Read();
}

Picture DrawSquareAndRow(Host::View& sheet) {
    sheet.BeginPicture(kWindowColor);
    sheet.BeginLongTermData();
    sheet.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, TranslucentPen(sheet.Device()), 4, kSquare);
    sheet.EndLongTermData();
    const ZT_Point row[] = {{0, kRow}, {63, kRow}};
    sheet.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, sheet.Pen(kRed), 2, row);
    Picture picture = sheet.ReadPicture();
    sheet.EndPicture();
    return picture;
}

// A sheet's 2D view and a model's 3D view share the level and its renderers: a level changed through either leaves
// the other drawing its translucent long-term square and its line, before and after its own establish at the new
// level. Basic's renderers have neither triangles nor smooth lines, so a sheet left on its actions of a higher level
// would draw nothing there.
TEST_P(Sequences3D, ALevelChangedThroughAViewOfOneKindLeavesTheOtherKindDrawing) {
    const std::string& api = GetParam().api.name;
    View3D& model = Create();
    ASSERT_NO_FATAL_FAILURE(Prepare(model, /*quibMode=*/true));
    Host::View sheet(Module(), {.level = Level::Advanced, .virtualDevice = std::wstring(api.begin(), api.end())});
    ASSERT_TRUE(ShowsSquareAndRow(DrawSquareAndRow(model)));
    ASSERT_TRUE(ShowsSquareAndRow(DrawSquareAndRow(sheet)));

    for (const bool sheetFirst : {true, false}) {
        for (const Level level : {Level::Medium, Level::Advanced, Level::Basic, Level::Fallback, Level::Advanced}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (sheetFirst ? ", sheet first" : ", model first"));
            if (sheetFirst)
                sheet.SetLevel(level);
            else {
                model.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
                ASSERT_TRUE(model.Establish());
            }
            // A 3D view whose level the renderers no longer serve draws on through its engine path, which puts the
            // square's corners half a pixel away; a 2D view has no such path, and takes the process's level.
            if (sheetFirst) {
                const Picture picture = DrawSquareAndRow(model);
                int blended = 0;
                for (int y = 0; y < picture.Height(); ++y) {
                    for (int x = 0; x < picture.Width(); ++x)
                        blended += ChannelDistance(picture.At(x, y), BlendOver(kTranslucent, kWindowColor)) <= 2;
                }
                EXPECT_EQ(blended, 20 * 10);
            } else
                EXPECT_TRUE(ShowsSquareAndRow(DrawSquareAndRow(sheet)));
            if (sheetFirst)
                ASSERT_TRUE(model.Establish());
            else
                sheet.Establish();
            EXPECT_TRUE(ShowsSquareAndRow(DrawSquareAndRow(model)));
            EXPECT_TRUE(ShowsSquareAndRow(DrawSquareAndRow(sheet)));
        }
    }
}

// What one view draws at its backing scale does not change with another view drawn at another scale in between.
TEST_P(Sequences3D, ViewsAtDifferentScalesDrawAsTheyDoAlone) {
    for (const bool quibMode : {false, true}) {
        SCOPED_TRACE(quibMode ? "Quib mode" : "plain");
        View3D& first = Create();
        View3D& second = Create();
        second.SetSize(64, 48, 2);
        ASSERT_NO_FATAL_FAILURE(Prepare(first, quibMode));
        ASSERT_NO_FATAL_FAILURE(Prepare(second, quibMode));
        const Picture alone[] = {DrawScene(first, kRed), DrawScene(second, kGreen)};
        EXPECT_TRUE(SamePicture(alone[0], ExpectedScene(kRed)));
        ASSERT_EQ(alone[1].Width(), 128);
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(SamePicture(DrawScene(first, kRed), alone[0])) << round;
            EXPECT_TRUE(SamePicture(DrawScene(second, kGreen), alone[1])) << round;
        }
        Unload();
    }
}

// Sets the sample count through one view, which answers 1, and draws a red part in each of two views, which each
// must show whole.
void ExpectEachViewDrawsAtSampleCount(View3D& view, View3D& other, uint32_t count) {
    SCOPED_TRACE(count);
    VX_StatusRequest request{.value = count};
    EXPECT_EQ(view.Status(VX_Status::SetSampleCount, request), 1);
    for (View3D* each : {&view, &other}) {
        each->Begin();
        DrawShellOver(*each, kPart, kRed);
        each->EndAndShow();
        EXPECT_TRUE(SamePicture(each->Read(), Expected(kPart, kRed)));
    }
}

// The sample-count command makes the targets of every established view again, and passes over a view that was never
// established; the next establish goes back to the count of the view's options.
TEST_P(Sequences3D, SampleCountChangedBetweenFramesKeepsEveryViewDrawing) {
    View3D& view = Open();
    View3D& other = Open();
    Create();
    for (const uint32_t count : {4u, 1u, 4u}) {
        ExpectEachViewDrawsAtSampleCount(view, other, count);
    }
    ASSERT_TRUE(view.Establish());
    view.Begin();
    DrawShellOver(view, kPart, kGreen);
    view.EndAndShow();
    EXPECT_TRUE(SamePicture(view.Read(), Expected(kPart, kGreen)));
}

// A sample count changed within a picture keeps that picture whole, as a resize within one does: it goes on into the
// targets that it bound, and the next picture makes them at the new count. Before, the picture's targets were made anew
// under it, and it showed the window colour alone, what it drew before the change and after it lost.
TEST_P(Sequences3D, SampleCountChangedWithinAPictureKeepsWhatThePictureDraws) {
    View3D& view = Open();
    View3D& other = Open();
    Picture whole = Expected(kPart, kRed);
    Fill(whole, kOtherPart, kGreen);
    for (const uint32_t count : {4u, 1u}) {
        SCOPED_TRACE(count);
        view.Begin();
        DrawShellOver(view, kOtherPart, kGreen);
        VX_StatusRequest request{.value = count};
        EXPECT_EQ(view.Status(VX_Status::SetSampleCount, request), 1);
        DrawShellOver(view, kPart, kRed);
        view.EndAndShow();
        EXPECT_TRUE(SamePicture(view.Read(), whole));
        // The next picture draws at the new count, as the other view, whose targets were made at once: a thin row is
        // smoothed across two rows at four samples and lies on one at one sample.
        std::vector<Picture> next;
        for (View3D* each : {&other, &view}) {
            each->Begin();
            DrawShellOver(*each, kPart, kGreen);
            DrawRow(*each, kRed);
            each->EndAndShow();
            next.push_back(each->Read());
        }
        EXPECT_TRUE(SamePicture(next[1], next[0]));
        int rowsTouched = 0;
        for (int y = 0; y < next[0].Height(); ++y)
            rowsTouched += next[0].At(0, y) != kWindowColor;
        EXPECT_EQ(rowsTouched, count > 1 ? 2 : 1);
    }
}

// A sample count that no card makes (three, none, or more than Direct3D's 32) leaves every view drawing with one sample
// a pixel, as a refused presentable target does. On Direct3D 12 the device layer's swap chain takes no samples, and
// every view's picture was lost: the screen targets were refused at that count, and the next picture reset the process.
TEST_P(Sequences3D, ASampleCountThatNoCardMakesLeavesEveryViewDrawingWithOneSample) {
    View3D& view = Open();
    View3D& other = Open();
    for (const uint32_t count : {3u, 0u, 64u}) {
        ExpectEachViewDrawsAtSampleCount(view, other, count);
    }
}

// A minimised window has no client area. A view established there, or made there, draws nothing that shows and takes
// nothing from the other views, which go on drawing; restored, it draws again.
TEST_P(Sequences3D, AViewEstablishedWhileItsWindowIsMinimisedLeavesEveryViewDrawing) {
    for (const bool madeMinimised : {false, true}) {
        SCOPED_TRACE(madeMinimised ? "made minimised" : "minimised later");
        View3D& other = Open();
        View3D& view = Create();
        if (!madeMinimised) {
            ASSERT_TRUE(view.Establish());
            ASSERT_TRUE(Shows(view, kRed));
        }
        view.SetSize(0, 0);
        EXPECT_TRUE(view.Establish());
        view.ShowPlainPicture(kGreen);
        EXPECT_TRUE(Shows(other, kGreen));
        view.SetSize(64, 48);
        EXPECT_TRUE(view.Establish());
        EXPECT_TRUE(Shows(view, kBlue));
        EXPECT_TRUE(Shows(other, kRed));
        Unload();
    }
}

// A host may paint a view that it has made and not yet established, as a window's first paint can come before the
// view is set up. That picture draws nothing, and every view of the process, that one among them once established,
// goes on drawing, whether another view was established before or none was.
TEST_P(Sequences3D, APictureOfAViewNotYetEstablishedLeavesEveryViewDrawing) {
    for (const bool othersFirst : {false, true}) {
        SCOPED_TRACE(othersFirst ? "another view established first" : "no view established yet");
        View3D* other = othersFirst ? &Open() : nullptr;
        if (other) {
            ASSERT_TRUE(Shows(*other, kRed));
        }
        View3D& view = Create();
        view->begin_picture_all();
        DrawShellOver(view, kPart, kRed);
        DrawRow(view, kRed);
        view->end_picture_all();
        view->update_all(view.Bounds());
        if (other) {
            EXPECT_TRUE(Shows(*other, kGreen));
        }
        ASSERT_TRUE(view.Establish());
        view.Begin();
        DrawShellOver(view, kPart, kBlue);
        view.EndAndShow();
        EXPECT_TRUE(SamePicture(view.Read(), Expected(kPart, kBlue)));
        if (other) {
            EXPECT_TRUE(Shows(*other, kBlue));
        }
        // The frame mutex is free.
        std::async(std::launch::async, [&] { EXPECT_TRUE(Shows(view, kGreen)); }).get();
        Unload();
    }
}

// A host may destroy a view's window and go on using the view for a while. What that view draws shows nowhere, but
// the other views lose nothing: neither the picture that follows one shown there, nor any after the view is resized
// there (its new targets are made for a window of its own, as an establish makes them), nor any after it is
// established again there and freed.
TEST_P(Sequences3D, AViewWhoseWindowIsGoneLeavesTheOtherViewsPicturesTheirOwn) {
    View3D& view = Open();
    View3D& other = Open();
    ASSERT_TRUE(Shows(view, kRed));
    ASSERT_TRUE(Shows(other, kWhite));
    DestroyWindow(view.Window());
    EXPECT_TRUE(Shows(view, kGreen));
    EXPECT_TRUE(Shows(other, kBlue));

    uint8_t changes = 0;
    view.SetSize(40, 30);
    view->resize(changes);
    view.Get(Options::SetViewport)(&view.Device(), {.size = {40, 30}, .hostOrigin = {}, .driverOrigin = {}});
    EXPECT_TRUE(Shows(view, kRed));
    EXPECT_EQ(view.Read().Width(), 40);
    EXPECT_TRUE(Shows(other, kGreen));
    ASSERT_TRUE(view.Establish());
    EXPECT_TRUE(Shows(view, kGreen));
    Close(view);
    EXPECT_TRUE(Shows(other, kRed));
    EXPECT_TRUE(Shows(other, kGreen));
}

using Sequences3DOnDx12 = Device3DTest;
INSTANTIATE_TEST_SUITE_P(, Sequences3DOnDx12, ::testing::Values(ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         ::testing::PrintToStringParamName());

// Short of memory, Direct3D 12 takes the swap chain of a view that drew long ago, to be made again as it next shows a
// picture. Where the host destroyed that view's window in between, the view makes it for a window of its own, once:
// one that it asked for again at every picture could never be had, and each refusal would free memory at the cost of
// the other views, which would make their swap chains and upload their geometry afresh at every picture of that view.
TEST_P(Sequences3DOnDx12, AViewWhoseWindowWentAfterItsSwapChainWasTakenTakesNothingFromTheOthers) {
    for (const wchar_t* swapBuffers : {L"", L"0"}) {
        SCOPED_TRACE(swapBuffers[0] ? "the engine's swap chain" : "the device layer's swap chain");
        SetEnvironment(L"SWAPBUFFERCOUNT", swapBuffers);
        View3D* views[] = {&Open(), &Open(), &Open(), &Open()};
        // The least recent of the three others gives its swap chain up.
        for (const int index : {1, 0, 2, 3})
            views[index]->ShowPlainPicture();
        views[3]->SetSize(40, 30);
        QRN::Diagnostics::SetFaults({.refusedTargets = 1});
        ASSERT_TRUE(views[3]->Establish());
        QRN::Diagnostics::SetFaults({});

        DestroyWindow(views[1]->Window());
        int releasesForShortage = 0;
        QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
            releasesForShortage += event.kind == QRN::Diagnostics::EventKind::ReleaseHeap && event.value == 90;
        });
        for (const uint32_t color : {kGreen, kBlue, kRed})
            EXPECT_TRUE(Shows(*views[1], color));
        for (View3D* other : {views[0], views[2], views[3]})
            EXPECT_TRUE(Shows(*other, kWhite));
        QRN::Diagnostics::SetListener({});
        EXPECT_EQ(releasesForShortage, 0);
        Unload();
    }
}

using Sequences3DOnDx11 = Device3DTest;
INSTANTIATE_ON_SETUP(Sequences3DOnDx11, kDx11);

// The same for a 2D device beside the 3D one: its establish in a minimised window succeeds, and both draw on after.
TEST_P(Sequences3DOnDx11, ATwoDimensionalViewEstablishedWhileMinimisedLeavesBothDevicesDrawing) {
    View3D& view = Open();
    View flat(Module(), {.level = Level::Advanced, .nativeDevice = view.Get(Options::GetGPUDevice)()});
    EXPECT_NO_THROW(flat.Resize(0, 0));
    flat.BeginPicture(kWindowColor);
    flat.EndPicture();
    EXPECT_TRUE(Shows(view, kRed));
    ASSERT_NO_THROW(flat.Resize(64, 48));
    flat.BeginPicture(kWindowColor);
    const ZT_DCI_Point strip[] = {{4, 3}, {9, 3}, {4, 20}, {9, 20}};
    flat.Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, flat.Pen(kGreen), 4, strip);
    EXPECT_EQ(flat.ReadPicture().Count(kGreen), 5 * 17);
    flat.EndPicture();
    EXPECT_TRUE(Shows(view, kBlue));
}

// The same for a 2D device whose window is gone, beside a 3D view, shown there before and after its establish.
TEST_P(Sequences3DOnDx11, ATwoDimensionalViewWhoseWindowIsGoneLeavesTheOtherViewsPictureItsOwn) {
    View3D& view = Open();
    View flat(Module(), {.level = Level::Advanced, .nativeDevice = view.Get(Options::GetGPUDevice)()});
    flat.BeginPicture(kRed);
    flat.EndPicture();
    ASSERT_TRUE(Shows(view, kWhite));
    DestroyWindow(flat.NativeWindow().Handle());
    flat.BeginPicture(kGreen);
    EXPECT_EQ(flat.ReadPicture().Count(kGreen), flat.Width() * flat.Height());
    flat.EndPicture();
    EXPECT_TRUE(Shows(view, kBlue));
    ASSERT_NO_THROW(flat.Establish());
    flat.BeginPicture(kBlue);
    flat.EndPicture();
    EXPECT_TRUE(Shows(view, kRed));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
