// One red line on a dark window, through the module's entry points, and what it has to survive.
#include <d3d11.h>
#include <tlhelp32.h>
#include <wrl/client.h>

#include <cstdio>
#include <format>
#include <iterator>
#include <utility>

#include "host/allocation_counter.h"
#include "support/child_process.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Microsoft::WRL::ComPtr;

void DrawLine(View& view, uint32_t color = kRed, float y = 20) {
    const ZT_Point line[] = {{10, y}, {50, y}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(color), 2, line);
}

Picture WithLine(uint32_t color = kRed, int y = 20, int width = 64, int height = 48) {
    Picture picture(width, height, kWindowColor);
    Fill(picture, {10, 50, y, y}, color);
    return picture;
}

Picture RenderLine(View& view, uint32_t color = kRed) {
    view.BeginPicture(kWindowColor);
    DrawLine(view, color);
    Picture picture = view.ReadPicture();
    view.EndPicture();
    return picture;
}

using FirstPolyline = DriverTest;
INSTANTIATE_ON_EVERY_API(FirstPolyline);

TEST_P(FirstPolyline, ColoursExactlyItsPixels) {
    const Picture picture = RenderLine(CurrentView());
    KeepPicture(picture, "line");
    EXPECT_EQ(picture.At(10, 27), kRed);
    EXPECT_TRUE(SamePicture(picture, WithLine()));
}

TEST_P(FirstPolyline, SurvivesEstablishResizeAndLevelChanges) {
    View& view = CurrentView();
    RenderLine(view, kGreen);

    view.Establish();
    EXPECT_TRUE(SamePicture(RenderLine(view), WithLine()));

    view.Resize(100, 70);
    EXPECT_TRUE(SamePicture(RenderLine(view), WithLine(kRed, 20, 100, 70)));
    view.Resize(64, 48);
    EXPECT_TRUE(SamePicture(RenderLine(view), WithLine()));

    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        view.SetLevel(level);
        EXPECT_GT(Host::Red(RenderLine(view).AtDevice(30, 20)), 200) << "a smooth line is a little fainter";
        view.SetLevel(Level::Basic);
        EXPECT_TRUE(SamePicture(RenderLine(view), WithLine()));
    }
}

// Each size makes new targets, a long-term picture a section and every read-back an image: what a size, a picture or a
// read-back makes goes with it. Watched together, since the host frees the images that the module makes.
TEST_P(FirstPolyline, ResizesPicturesAndReadBacksLeaveTheHeapAsTheyFoundIt) {
    constexpr int kRounds = 36;
    constexpr int kSettledRound = 6;
    // Well below one block a round, above what the device's own threads may still hold for a moment.
    constexpr int64_t kSlackBlocks = 8;
    View& view = CurrentView();
    const HMODULE watched[] = {Module().Library().Handle(), GetModuleHandleW(L"zarvo16.dll"),
                               GetModuleHandleW(L"BrPal.dll"), GetModuleHandleW(nullptr)};
    const Host::AllocationCounter allocations(watched);
    const std::pair<int, int> sizes[] = {{64, 48}, {100, 70}, {57, 23}, {51, 90}, {64, 48}, {128, 30}};
    int64_t settled = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto [width, height] = sizes[round % std::size(sizes)];
        view.Resize(width, height);
        for (const bool longTerm : {false, true}) {
            view.BeginPicture(kWindowColor);
            if (longTerm)
                view.BeginLongTermData();
            DrawLine(view);
            if (longTerm)
                view.EndLongTermData();
            const Picture picture = view.ReadPicture();
            view.EndPicture();
            ASSERT_TRUE(SamePicture(picture, WithLine(kRed, 20, width, height)))
                << std::format("round {}, {} x {}{}", round, width, height, longTerm ? ", long-term" : "");
        }
        if (round == kSettledRound)
            settled = allocations.LiveBlocks();
    }
    EXPECT_LE(allocations.LiveBlocks(), settled + kSlackBlocks)
        << "blocks held after " << kRounds - kSettledRound - 1 << " more rounds";
}

TEST_P(FirstPolyline, TheFirstPictureAfterEveryLevelChangeHasItsLine) {
    // Each change makes new drawing targets for the same window; no first picture may lose what it draws.
    View& view = CurrentView();
    for (int round = 1; round <= 3; ++round) {
        for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
            SCOPED_TRACE(std::format("round {}, {}", round, NameOf(level)));
            view.SetLevel(level);
            EXPECT_GT(Host::Red(RenderLine(view).AtDevice(30, 20)), 200) << "a smooth line is a little fainter";
            view.SetLevel(Level::Basic);
            EXPECT_TRUE(SamePicture(RenderLine(view), WithLine()));
        }
    }
}

/// A filled rectangle over host pixels `part`, by a strip of two triangles whose edges lie between pixel centres.
void DrawRectangle(View& view, const ZT_Int_Rectangle& part, uint32_t color) {
    const float left = part.left - 0.5f, right = part.right + 0.5f, bottom = part.bottom - 0.5f, top = part.top + 0.5f;
    const ZT_Point strip[] = {{left, bottom}, {right, bottom}, {left, top}, {right, top}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(color), 4, strip);
}

// A host that starts another level inside its own open picture keeps what that picture drew before: the picture goes
// on into the targets that it bound.
TEST_P(FirstPolyline, ALevelStartedInsideItsOwnPictureKeepsWhatThatPictureDrewBefore) {
    constexpr ZT_Int_Rectangle kBefore{10, 29, 5, 14};
    constexpr ZT_Int_Rectangle kAfter{40, 50, 20, 30};
    View& view = CurrentView();
    for (const Level from : kLevels) {
        for (const Level to : kLevels) {
            if (from == to)
                continue;
            SCOPED_TRACE(std::format("{} to {}", NameOf(from), NameOf(to)));
            view.SetLevel(from);
            view.BeginPicture(kWindowColor);
            DrawRectangle(view, kBefore, kRed);
            view.SetLevel(to);
            DrawRectangle(view, kAfter, kGreen);
            const Picture picture = view.ReadPicture();
            view.EndPicture();
            Picture expected(64, 48, kWindowColor);
            Fill(expected, kBefore, kRed);
            Fill(expected, kAfter, kGreen);
            EXPECT_TRUE(SamePicture(picture, expected));
        }
    }
}

TEST_P(FirstPolyline, AskingTwiceForANewLevelStillStartsIt) {
    View& view = CurrentView();
    view.Get(Options::SetConfigLevel)(static_cast<int32_t>(Level::Advanced));
    view.SetLevel(Level::Advanced);

    // Only the polyline renderer, which Basic lacks, draws wide lines.
    const Picture picture = Render([](View& view) {
        ZT_Rendition pen = view.Pen(kRed);
        pen.set_line_weight(5);
        const ZT_Point line[] = {{10, 20}, {50, 20}};
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
    });
    EXPECT_EQ(picture.AtDevice(30, 21), kRed);
}

// Several devices

class TwoDevices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                                   D3D11_SDK_VERSION, &m_native, nullptr, nullptr));
    }

    void OpenBoth(Level level = Level::Basic) {
        m_small.emplace(m_module, Host::ViewSettings{.level = level, .nativeDevice = m_native.Get()});
        m_large.emplace(m_module,
                        Host::ViewSettings{.width = 80, .height = 60, .level = level, .nativeDevice = m_native.Get()});
    }

    ComPtr<ID3D11Device> m_native;
    Host::DriverModule m_module;
    std::optional<View> m_small;
    std::optional<View> m_large;
};

TEST_F(TwoDevices, DrawAlternatelyAndEitherCanGoFirst) {
    for (const bool smallGoesFirst : {true, false}) {
        OpenBoth();
        for (int picture = 0; picture < 2; ++picture) {
            EXPECT_TRUE(SamePicture(RenderLine(*m_small), WithLine()));
            EXPECT_TRUE(SamePicture(RenderLine(*m_large, kGreen), WithLine(kGreen, 20, 80, 60)));
        }

        (smallGoesFirst ? m_small : m_large).reset();
        View& left = smallGoesFirst ? *m_large : *m_small;
        EXPECT_TRUE(SamePicture(RenderLine(left), WithLine(kRed, 20, left.Width(), left.Height())));
        m_small.reset();
        m_large.reset();
    }
}

// A minimised window has no client area. Its device establishes all the same, and the other device, which shares
// its renderers, goes on drawing; restored, it draws again.
TEST_F(TwoDevices, AMinimisedWindowEstablishesAndLeavesTheOtherDrawing) {
    for (const Level level : {Level::Basic, Level::Advanced}) {
        SCOPED_TRACE(static_cast<int>(level));
        OpenBoth(level);
        // Advanced smooths the line's edges: each picture is compared with the one drawn before the minimising.
        const Picture small = RenderLine(*m_small);
        const Picture large = RenderLine(*m_large, kGreen);
        if (level == Level::Basic) {
            EXPECT_TRUE(SamePicture(small, WithLine()));
        }
        ASSERT_NO_THROW(m_small->Resize(0, 0));
        m_small->BeginPicture(kWindowColor);
        DrawLine(*m_small);
        m_small->EndPicture();
        EXPECT_TRUE(SamePicture(RenderLine(*m_large, kGreen), large));
        ASSERT_NO_THROW(m_small->Resize(64, 48));
        EXPECT_TRUE(SamePicture(RenderLine(*m_small), small));
        EXPECT_TRUE(SamePicture(RenderLine(*m_large, kGreen), large));
        m_small.reset();
        m_large.reset();
    }
}

// Wine's Direct3D 11 keeps reading the window of the swap chain that it last drew through after that chain is
// destroyed, and what it finds there decides whether it drops draws. So this runs in a process of its own in which Wine
// fills freed memory, where a read of a destroyed chain shows every time.
constexpr wchar_t kReplacedViewJob[] = L"--replaced-view-job=";

/// Closes the view that presented last, and draws new pictures in the one left and in one opened after: 0 when both
/// have their lines.
int DrawAfterTheLastPresentedViewCloses(std::wstring_view) {
    ComPtr<ID3D11Device> native;
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &native,
                                 nullptr, nullptr)))
        return 2;
    const Host::DriverModule module;
    const Host::ViewSettings large{.width = 80, .height = 60, .nativeDevice = native.Get()};
    std::optional<View> left(std::in_place, module, Host::ViewSettings{.nativeDevice = native.Get()});
    std::optional<View> closing(std::in_place, module, large);
    RenderLine(*left);
    RenderLine(*closing);
    closing.reset();

    const bool leftDraws = RenderLine(*left, kGreen) == WithLine(kGreen);
    View opened(module, large);
    const bool openedDraws = RenderLine(opened, kGreen) == WithLine(kGreen, 20, 80, 60);
    std::printf("the view left %s its picture; the view opened %s\n", leftDraws ? "drew" : "lost",
                openedDraws ? "drew" : "lost");
    return leftDraws && openedDraws ? 0 : 1;
}

const ChildProcessRegistration kReplacedView(kReplacedViewJob, DrawAfterTheLastPresentedViewCloses);

TEST(ReplacedViews, TheViewLeftAndTheViewOpenedDrawTheirNextPictures) {
    EXPECT_EQ(RunWithFreedMemoryFilled(std::format(L"\"{}\"", kReplacedViewJob)), 0u);
}

TEST_F(TwoDevices, WhatOneLeftPendingOrOpenStaysInItsOwnWindow) {
    OpenBoth();

    // The end of a picture does not flush.
    m_small->BeginPicture(kWindowColor);
    DrawLine(*m_small);
    m_small->Device().end_picture_all();
    EXPECT_TRUE(SamePicture(RenderLine(*m_large, kGreen), WithLine(kGreen, 20, 80, 60)));
    EXPECT_TRUE(SamePicture(m_small->ReadPicture(), WithLine()));

    m_small->BeginPicture(kWindowColor);
    DrawLine(*m_small, kRed, 5);
    EXPECT_TRUE(SamePicture(RenderLine(*m_large, kGreen), WithLine(kGreen, 20, 80, 60)));
    DrawLine(*m_small);
    Picture both = WithLine();
    Fill(both, {10, 50, 5, 5}, kRed);
    EXPECT_TRUE(SamePicture(m_small->ReadPicture(), both));
    m_small->EndPicture();
}

TEST_F(TwoDevices, EachClipsByItsOwnStencil) {
    OpenBoth(Level::Advanced);
    for (View* view : {&*m_small, &*m_large, &*m_small}) {
        view->BeginPicture(kWindowColor);
        ZT_Rendition pen = view->Pen(kRed);
        pen.set_complex_clip(ZT_Contour_Set({{{19.5f, 9.5f}, {29.5f, 9.5f}, {29.5f, 29.5f}, {19.5f, 29.5f}}}));
        const ZT_Point strip[] = {{-1, -1}, {90, -1}, {-1, 90}, {90, 90}};
        view->Draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, pen, 4, strip);

        Picture expected(view->Width(), view->Height(), kWindowColor);
        Fill(expected, {20, 29, 10, 29}, kRed);
        EXPECT_TRUE(SamePicture(view->ReadPicture(), expected));
        view->EndPicture();
    }
}

TEST_F(TwoDevices, ANewDeviceAtAnotherLevelRestartsTheRenderers) {
    m_small.emplace(m_module, Host::ViewSettings{.level = Level::Advanced, .nativeDevice = m_native.Get()});
    m_large.emplace(m_module, Host::ViewSettings{.level = Level::Basic, .nativeDevice = m_native.Get()});
    EXPECT_TRUE(SamePicture(RenderLine(*m_large), WithLine()));

    // Until its own establish the first has the actions of a level that no longer runs; they must do no harm.
    m_small->BeginPicture(kWindowColor);
    ZT_Rendition wide = m_small->Pen(0x8000FF00);
    wide.set_line_weight(5);
    const ZT_Point points[] = {{10, 10}, {30, 30}, {50, 10}};
    m_small->BeginLongTermData();
    m_small->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 3, points);
    m_small->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, wide, 3, points);
    m_small->Draw(ZT_Actions::Dot<ZT_Space::kDC>, wide, points[0], nullptr);
    m_small->Draw(ZT_Actions::EllipticalArcDC, wide, points[1], points[0], 0, 3, 0, nullptr);
    m_small->EndLongTermData();
    m_small->EndPicture();
    m_small->Establish();
    EXPECT_TRUE(SamePicture(RenderLine(*m_small), WithLine()));
}

// Loading and unloading

int CountThreads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    thread.dwSize = sizeof(thread);
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread))
        count += thread.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

using Unloading = ::testing::TestWithParam<Api>;
INSTANTIATE_ON_EVERY_API(Unloading);

TEST_P(Unloading, RepeatedCyclesLeaveNoThreadAndNoModule) {
    const std::string_view api = GetParam().name;
    const auto cycle = [&](Level level) {
        const Host::DriverModule module;
        View view(module, {.level = level, .virtualDevice = {api.begin(), api.end()}});
        EXPECT_GT(Host::Red(RenderLine(view).AtDevice(30, 20)), 200) << "a smooth line is a little fainter";
    };

    // The system's graphics libraries start threads of their own the first time.
    cycle(Level::Basic);
    const int threads = CountThreads();
    for (const Level level : {Level::Basic, Level::Advanced, Level::Basic}) {
        cycle(level);
        EXPECT_EQ(GetModuleHandleW(L"BrivVX16.zvd"), nullptr);
    }
    EXPECT_LE(CountThreads(), threads);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
