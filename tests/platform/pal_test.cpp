/*
 * Checks the platform layer against the Windows and C run-time calls beneath it, mostly by
 * changing something on one side and looking at it from the other. There is no fixture: each test
 * makes the windows, modules and pages it needs and gives them back itself. The environment and
 * the performance log's listener belong to the whole process, so the tests that set them also
 * clear them.
 */
#include <pal/perf_log.h>
#include <pal/resources.h>
#include <pal/seh.h>
#include <pal/settings.h>
#include <pal/views.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Brivant::Graphics::Testing {
namespace {

namespace PAL = Vornhelm::Brivant::PAL;

// The value goes in through the container and is read through the C run time, then the other way
// round, so neither side may work from a stale copy. Names match in any case, and 5000 characters
// must arrive uncut.
TEST(PalSettings, EnvironmentIsSharedWithTheRunTimeAndEmptyMeansUnset) {
    PAL::Settings::Container& environment = PAL::Settings::envVars();
    const std::wstring longValue(5000, L'x');
    environment.setString(L"PAL_TEST", longValue);
    EXPECT_EQ(environment.getString(L"pal_test"), longValue);
    EXPECT_STREQ(_wgetenv(L"PAL_TEST"), longValue.c_str());

    _putenv("PAL_TEST=7");
    EXPECT_EQ(environment.getString(L"PAL_TEST"), L"7");

    environment.setString(L"PAL_TEST", L"");
    EXPECT_FALSE(environment.exists(L"PAL_TEST"));
    EXPECT_EQ(environment.getString(L"PAL_TEST", L"fallback"), L"fallback");
}

TEST(PalSettings, ProfileNumbersFallBackUnlessTheyFit) {
    // The limit is 32 bits without a sign: 4294967295 is the largest that fits, and one more gives
    // the fallback 9, as do a negative number, a word and an empty text.
    const struct {
        const wchar_t* text;
        uint32_t expected;
    } cases[] = {{L"0", 0}, {L"4294967295", 4294967295}, {L"4294967296", 9}, {L"-1", 9}, {L"yes", 9}, {L"", 9}};
    for (const auto& [text, expected] : cases) {
        PAL::Settings::write().currentProfile(L"One").setString(L"Value", text);
        EXPECT_EQ(PAL::Settings::read().currentProfile(L"One").getUInt32(L"Value", 9), expected) << text;
        EXPECT_FALSE(PAL::Settings::read().currentProfile(L"Other").exists(L"Value"));
    }
}

TEST(PalResources, FindsNameAndSuffixInAnyCase) {
    // The module's resources are all named in capitals.
    const HMODULE module = LoadLibraryExW(L"BrivVX16.zvd", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);

    std::size_t size = 0;
    const auto* program =
        static_cast<const char*>(PAL::LoadResource(L"wideLine6ps", L"vx_shader", L"Dx11", size, module));
    ASSERT_NE(program, nullptr);
    EXPECT_GT(size, 4u);
    EXPECT_EQ(std::string_view(program, 4), "DXBC");

    // 4096 by 1024 texels of four bytes.
    EXPECT_NE(PAL::LoadResource(L"EllipseDist", L"VX_IMAGE", L"", size, module), nullptr);
    EXPECT_EQ(size, 4096u * 1024 * 4);

    // The size starts at 1 so that the zero below shows that a failed search sets it, and does not
    // just leave it alone.
    size = 1;
    EXPECT_EQ(PAL::LoadResource(L"wideLine6ps", L"VX_SHADER", L"GL", size, module), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(PAL::LoadResource(L"nothing", L"VX_IMAGE", L"", size, GetModuleHandleW(nullptr)), nullptr);
    FreeLibrary(module);
}

TEST(PalGuard, TurnsFaultsIntoFailureAndLetsCppExceptionsPass) {
    // The page is reserved but has no memory behind it, so the write further down is certain to
    // fault.
    void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    int progress = 0;
    EXPECT_FALSE(PAL::SEH::callWithSEH([&] {
        // The inner guard takes its own fault and the outer work goes on to 1. The write to the
        // page then ends the outer work before 2. Volatile keeps the compiler from dropping or
        // moving these stores.
        EXPECT_FALSE(PAL::SEH::callWithSEH([] { RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 0, nullptr); }));
        static_cast<volatile int&>(progress) = 1;
        *static_cast<volatile int*>(page) = 1;
        static_cast<volatile int&>(progress) = 2;
    }));
    EXPECT_EQ(progress, 1);
    VirtualFree(page, 0, MEM_RELEASE);

    EXPECT_TRUE(PAL::SEH::callWithSEH([&] { progress = 3; }));
    EXPECT_EQ(progress, 3);
    EXPECT_THROW(PAL::SEH::callWithSEH([] { throw std::runtime_error("passes"); }), std::runtime_error);
}

SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

TEST(PalViews, ChildViewCoversItsParentStaysLowestAndMayOutliveIt) {
    EXPECT_EQ(PAL::ChildDXGIFlipModeView::Create(nullptr), nullptr);

    const HWND parent = PAL::CreateDummyView(64, 48, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    const auto view = PAL::ChildDXGIFlipModeView::Create(parent);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetParent(view->Window()), parent);
    EXPECT_EQ(ClientSize(view->Window()).cx, 64);
    view->Resize(30, 20);
    EXPECT_EQ(ClientSize(view->Window()).cy, 20);

    const HWND control = CreateWindowW(L"STATIC", L"", WS_CHILD, 0, 0, 8, 8, parent, nullptr, nullptr, nullptr);
    // The control is put below the view first, so that pinning has something to do. GW_HWNDNEXT is
    // the next window down, which must be the view again.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    view->PinViewOnBottom();
    EXPECT_EQ(GetWindow(control, GW_HWNDNEXT), view->Window());

    // Windows destroys child windows along with their parent. The view object is still held here
    // and has to notice, answering null and not a dead handle.
    PAL::DestroyDummyView(parent);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_EQ(view->Window(), nullptr);
}

TEST(PalViews, BackingScaleBelongsToTheWindow) {
    const HWND window = PAL::CreateDummyView(8, 8, GetModuleHandleW(nullptr), nullptr);
    // A window without a scale of its own answers 0, as a null window does, so 0 means unset.
    EXPECT_EQ(PAL::GetBackingScaleFactor(window), 0.0f);
    PAL::SetBackingScaleFactor(window, 1.5f);
    EXPECT_EQ(PAL::GetBackingScaleFactor(window), 1.5f);
    EXPECT_EQ(PAL::GetBackingScaleFactor(nullptr), 0.0f);
    PAL::DestroyDummyView(window);
}

TEST(PalPerfLog, EventIsEnabledWhileSomeoneListens) {
    std::wstring heard;
    PAL::PerfLog_SetVXDriverFPSListener([&](const wchar_t* rate, const wchar_t* memory) { (heard += rate) += memory; });
    EXPECT_TRUE(PAL::PerfLog_IsVXDriverFPSEventEnabled());
    PAL::PerfLog_WriteVXDriverFPSEvent(L"60", L"12");
    // The listener refers to the local string, so it must be removed before the test returns. The
    // second event comes after that and leaves the text at 6012.
    PAL::PerfLog_SetVXDriverFPSListener({});
    EXPECT_FALSE(PAL::PerfLog_IsVXDriverFPSEventEnabled());
    PAL::PerfLog_WriteVXDriverFPSEvent(L"30", L"13");
    EXPECT_EQ(heard, L"6012");
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
