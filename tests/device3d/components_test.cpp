// The components of the 3D device that can be tested without a driver.
#include <gmock/gmock.h>
#include <qrn/diagnostics.h>
#include <qrn/sys.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "device3d/driver_stats.h"
#include "device3d/render_states.h"
#include "device3d/unit_codes.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace std::chrono_literals;
using namespace Devices;
using testing::ElementsAre;
using testing::HasSubstr;

/// Runs the draw thread for as long as it lives.
struct DrawThread {
    DrawThread() {
        queue.SetAllowed(true);
        queue.SetDrawThreadEnabled(true);
    }
    ~DrawThread() { queue.ShutDown(); }

    DrawThreadQueue& queue = GetDrawThreadQueue();
};

class OnEngineDevice : public testing::Test {
protected:
    OnEngineDevice() {
        ACreationParameters parameters;
        parameters.deviceName = QRN::Objects::Intern(kVirtualDeviceDx12);
        m_engine.Exchange(Sys::CreateVirtualDevice(parameters));
    }
    ~OnEngineDevice() override {
        QRN::Diagnostics::SetFaults({});
        Sys::Reset();
    }

    Ref<ABuffer> NewBuffer() { return m_engine->Caches().Buffers().Acquire({.byteSize = 64}); }

    VX_EngineDeviceHolder m_engine;
};

TEST_F(OnEngineDevice, RenderStatesFollowTheirFieldsAndComeBackFromTheCache) {
    uint32_t sampleCount = 1;
    RenderStateBlock block(m_engine, sampleCount);
    EXPECT_EQ(block.DepthStencilKey(), 31);
    EXPECT_EQ(block.BlendKey(), 202);

    const ARasterizerState* plain = block.AcquireRasterizerState();
    block.fadingLevel = 200;
    sampleCount = 4;
    EXPECT_EQ(block.AcquireRasterizerState()->slopeScaledDepthBias, 50.0f);
    EXPECT_TRUE(block.AcquireRasterizerState()->multisample);
    block.fadingLevel = 0;
    sampleCount = 1;
    EXPECT_EQ(block.AcquireRasterizerState(), plain);

    block.stencilWrite = true;
    EXPECT_EQ(block.AcquireDepthStencilState()->front.pass, EStencilOperation::Zero);
    EXPECT_EQ(block.AcquireBlendState()->source, EBlend::Zero);
    block.stencilWrite = false;
    EXPECT_EQ(block.AcquireDepthStencilState()->front.comparison, ECompare::Equal);

    // Samplers with one filter must not share the object that their address modes are written into.
    const ASamplerState* bordered = block.AcquireSamplerState();
    block.addressU = EAddressMode::Wrap;
    EXPECT_EQ(block.AcquireSamplerState()->addressU, EAddressMode::Wrap);
    EXPECT_EQ(block.AcquireCachedSamplerState()->addressW, EAddressMode::Wrap);
    EXPECT_EQ(bordered->addressU, EAddressMode::Border);
    EXPECT_EQ(bordered->addressW, EAddressMode::Border);

    const Ref<ASamplerState> before = block.AcquireSamplerState();
    block.ReleaseRenderStates();
    EXPECT_EQ(before->RefCount(), 1u);
    EXPECT_NE(block.AcquireSamplerState(), before.Get());
}

TEST_F(OnEngineDevice, AWindowKeepsItsSwapChainUntilTheHeapIsReleased) {
    const Host::Window window(64, 48);
    TargetCache& targets = m_engine->Caches().Targets();
    const SurfaceDesc desc{64, 48, EFormat::R8G8B8A8, 1};
    Ref<APresentableTarget> target = targets.AcquirePresentableTarget(window.Handle(), desc);
    ASSERT_TRUE(target);
    const size_t live = QRN::Objects::ARefCounted::LiveObjects();

    // Given back, the swap chain stays with its window, and is handed out again for the same description.
    targets.GiveBack(target.Get());
    target = nullptr;
    EXPECT_EQ(targets.Count(), 0u);
    EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), live);
    target = targets.AcquirePresentableTarget(window.Handle(), desc);
    ASSERT_TRUE(target);
    EXPECT_EQ(targets.Count(), 1u);
    EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), live);

    // Another description replaces it: the window never has two.
    targets.GiveBack(target.Get());
    target = targets.AcquirePresentableTarget(window.Handle(), {80, 48, EFormat::R8G8B8A8, 1});
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Description().width, 80u);
    EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), live);

    // Freeing GPU memory lets go of what is kept.
    targets.GiveBack(target.Get());
    target = nullptr;
    m_engine.ReleaseHeap(90);
    EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), live - 1);
}

HWND MakeWindow() {
    return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0, 16, 12, nullptr,
                           nullptr, nullptr, nullptr);
}

/// Makes a menu in the table place of `handle` (its low 16 bits; a count of the place's uses lies above them), lets it
/// go, and answers its handle, or null. The place freed last is taken first, so what others take meanwhile is kept
/// until the place comes round.
void* UsePlaceOf(const void* handle) {
    constexpr size_t kMostTakenMeanwhile = 64;
    const auto placeOf = [](const void* held) { return reinterpret_cast<uintptr_t>(held) & 0xFFFF; };
    std::vector<HMENU> others;
    HMENU menu = CreateMenu();
    while (menu && placeOf(menu) != placeOf(handle) && others.size() < kMostTakenMeanwhile) {
        others.push_back(menu);
        menu = CreateMenu();
    }
    for (const HMENU other : others)
        DestroyMenu(other);
    if (!menu)
        return nullptr;
    DestroyMenu(menu);
    return placeOf(menu) == placeOf(handle) ? menu : nullptr;
}

/// As `UsePlaceOf`, waiting for a window of another process that holds the place meanwhile to let it go.
void* UsePlaceOfWhenFree(const void* handle) {
    constexpr auto kLongestWait = 20s;
    const auto end = std::chrono::steady_clock::now() + kLongestWait;
    void* used = UsePlaceOf(handle);
    while (!used && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        used = UsePlaceOf(handle);
    }
    return used;
}

/// A window made with the handle of one that has been closed, or null: once the count of its place's uses has come
/// round, the next window made there takes it. Menus take their places from the same table as windows, and are far
/// quicker to make. Each use raises the count by one step, so the window is made at the use that should give the
/// closed handle, in one round of the count; should that miss, the count goes round once more to the use before it.
HWND WindowWithTheHandleOf(HWND closed) {
    constexpr int kMostUses = 1 << 17;
    // The low 32 bits hold the whole handle; a 64-bit one may repeat its sign above them.
    const auto word = [](const void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); };
    const auto samePlace = [&](const void* handle) { return (word(handle) & 0xFFFF) == (word(closed) & 0xFFFF); };
    // The use before the one that gives the handle again.
    void* before = nullptr;
    void* const first = UsePlaceOfWhenFree(closed);
    void* last = first ? UsePlaceOfWhenFree(closed) : nullptr;
    // The step of the first two uses; where the count wraps, the step differs, and a window made there misses.
    const uint32_t step = word(last) - word(first);
    for (int use = 0; use < kMostUses && last && !before; ++use) {
        void* next = nullptr;
        if (word(last) + step == word(closed)) {
            const HWND window = MakeWindow();
            if (window == closed)
                return window;
            DestroyWindow(window);
            // Made elsewhere, the window leaves the place to another process, which holds it meanwhile.
            next = window && samePlace(window) ? window : UsePlaceOfWhenFree(closed);
        } else {
            next = UsePlaceOfWhenFree(closed);
        }
        if (next == closed)
            before = last;
        last = next;
    }
    for (int use = 0; use < 2 * kMostUses && before; ++use) {
        void* const next = UsePlaceOfWhenFree(closed);
        if (!next)
            return nullptr;
        if (next != before)
            continue;
        const HWND window = MakeWindow();
        if (window == closed)
            return window;
        DestroyWindow(window);
    }
    return nullptr;
}

constexpr SurfaceDesc kSurface{16, 12, EFormat::R8G8B8A8, 1};

TEST_F(OnEngineDevice, AWindowWithTheHandleOfAClosedOneGetsASwapChainOfItsOwn) {
    TargetCache& cache = m_engine->Caches().Targets();
    // A window of another process may take the place just as the window that comes round is made.
    constexpr int kMostWindows = 4;
    HWND window = nullptr;
    Ref<APresentableTarget> closedWindows;
    for (int tried = 0; tried < kMostWindows && !window; ++tried) {
        const HWND closed = MakeWindow();
        closedWindows = cache.AcquirePresentableTarget(closed, kSurface);
        ASSERT_TRUE(closedWindows);
        // Given back, it stays with its window, which goes before anything asks the cache again.
        cache.GiveBack(closedWindows.Get());
        DestroyWindow(closed);
        window = WindowWithTheHandleOf(closed);
    }
    ASSERT_TRUE(window) << "Windows gave no closed window's handle to a new window";
    Ref<APresentableTarget> presentable = cache.AcquirePresentableTarget(window, kSurface);
    ASSERT_TRUE(presentable);
    EXPECT_NE(presentable.Get(), closedWindows.Get());
    closedWindows = nullptr;

    // Its own comes back to it.
    const APresentableTarget* const own = presentable.Get();
    cache.GiveBack(own);
    presentable = cache.AcquirePresentableTarget(window, kSurface);
    EXPECT_EQ(presentable.Get(), own);
    cache.GiveBack(presentable.Get());
    presentable = nullptr;
    DestroyWindow(window);
}

TEST(UnitCodes, AreThoseOfTheNearestUnit) {
    const std::pair<double, uint32_t> cases[] = {{0.0254, 8214}, {1e-10, 8233},
                                                 {0.95, 8221},   {0.96, 8193},
                                                 {1e17, 8242},   {std::numeric_limits<double>::quiet_NaN(), 8193}};
    for (const auto& [scale, code] : cases)
        EXPECT_EQ(UnitCodeOfScale(scale), code) << scale;
}

TEST(StatsOverlay, ShowsWhatItsLevelAsksFor) {
    DriverStats stats;
    const auto addFrames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            stats.timer.BeginFrame({});
            stats.BeginWindow();
            stats.timer.EndFrame(FrameTimer::Clock::time_point{} + 20ms);
        }
    };
    const auto format = [&](int32_t level) {
        return FormatStatsOverlay(stats, "VX/Dx11", level, 500, [](VideoMemoryFigures& figures) {
            figures = {.localUsed = 64 << 20, .localTotal = 256 << 20};
            return true;
        });
    };

    addFrames(20);
    const StatsOverlay brief = format(1);
    EXPECT_EQ(brief.text, "\n   FPS:  50.0 -  0.0\n   Driver:  VX/Dx11");
    // 21 characters in the widest of two lines.
    EXPECT_THAT(brief.backgroundPanel, ElementsAre(ZT_DCI_Point{4, 496}, ZT_DCI_Point{4, 454}, ZT_DCI_Point{136, 496},
                                                   ZT_DCI_Point{136, 454}));
    EXPECT_EQ(brief.graphPanel[5], (ZT_DCI_Point{102, 452}));
    EXPECT_EQ(brief.memoryBar[3], (ZT_DCI_Point{0, 442}));

    addFrames(1);
    stats.counts.polylines = {2, 7};
    stats.counts.sharedDraws = 5;
    stats.engineMemory = 1 << 20;
    stats.deviceLayerMemory = 3 << 19;
    const StatsOverlay full = format(4);
    EXPECT_EQ(full.text,
              "\n   FPS:  50.0 - 50.0\n   Driver:  VX/Dx11"
              "\n   Prims/avg pts: TS 0/0 - LS 0/0 - PL 2/3 - SHL 0/0 - RB 0/0 - PT 0/0 - PM 0/0"
              "\n   Video mem: 25.0% (64.000/256.000MB)"
              "\n   Allocated video mem: (QRN 1.000MB / 2DGI 1.500MB)"
              "\n   Draw calls:   5 shared -   0 cached");
    EXPECT_EQ(full.memoryBar[2].x, 100);

    stats.retainedMemoryUsed = 1 << 20;
    stats.retainedMemoryTotal = 2 << 20;
    EXPECT_THAT(format(2).text, HasSubstr("\n   Video mem 2D RM: 50.0% (1.000/2.000MB)"));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
