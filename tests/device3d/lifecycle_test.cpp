// Starting, failing, pacing and ending.
#include <qrn/globals.h>
#include <qrn/object_model.h>
#include <qrn/ref_counted.h>
#include <qrn/sys.h>
#include <qrn/virtual_device.h>
#include <unknwn.h>
#include <wrl/client.h>
#include <zarvo/geometry3d.h>
#include <zarvo/image.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <format>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device_3d_fixture.h"
#include "host/allocation_counter.h"
#include "host/view.h"

namespace Brivant::Graphics::Testing {
namespace {

namespace Diagnostics = QRN::Diagnostics;
using Diagnostics::EventKind;
using QRN::Brivant::QRNGlobals;
using QRN::Devices::Sys;
using QRN::Objects::ObjModel;

using Life3D = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(Life3D);

/// The APIs a view moves through, from the one it starts on to the other and back twice, each step with a colour of
/// its own.
std::vector<std::pair<std::wstring, uint32_t>> MovesThereAndBackTwice(bool startsOnDirect3D12) {
    const std::wstring first = startsOnDirect3D12 ? L"Dx12" : L"Dx11";
    const std::wstring other = startsOnDirect3D12 ? L"Dx11" : L"Dx12";
    return {{first, 0xFFFF0000}, {other, 0xFF00FF00}, {first, 0xFF0000FF}, {other, 0xFFFFFF00}};
}

bool HasReset(View3D& view) {
    VX_StatusRequest request;
    view.Status(VX_Status::IsEnabled, request);
    return request.value == 0;
}

bool Shows(View3D& view, uint32_t color) {
    view.ShowPlainPicture(color);
    const Picture picture = view.Read();
    return picture.Count(color) == picture.Width() * picture.Height();
}

TEST_P(Life3D, LastDriverTakesTheEngineDeviceWithItAndTheModuleUnloads) {
    const size_t engineObjects = QRN::Objects::ARefCounted::LiveObjects();
    for (int round = 0; round < 2; ++round) {
        View3D& view = Open();
        EXPECT_TRUE(Shows(view, kRed));
        EXPECT_EQ(QRNGlobals::refCount(), 1u);
        EXPECT_EQ(Sys::VirtualDevices().size(), 1u);
        // The second time with a picture left open.
        if (round == 1)
            view.Begin();

        Unload();
        EXPECT_EQ(GetModuleHandleW(L"BrivVX16.zvd"), nullptr);
        EXPECT_EQ(QRNGlobals::refCount(), 0u);
        EXPECT_TRUE(Sys::VirtualDevices().empty());
        EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), engineObjects);
        EXPECT_EQ(ObjModel::MemoryMonitor().GetUsedDeviceMemory(), 0u);
    }
}

/// Draws a line in a 3D view and in a 2D view beside it, each checked on its read-back, and ends the 2D view, then
/// the 3D one. The native device is held past the views, so that what else holds it can be counted: `count` is
/// called with it once both views have ended, and what it returns is handed back.
template <class Count>
auto DrawAPairOfViewsAndEnd(const std::function<View3D&()>& open, const std::function<void(View3D&)>& close,
                            const Host::DriverModule& module, const std::wstring& api, const Count& count) {
    View3D& view = open();
    view.Begin(kWindowColor);
    const ZT_Point line[] = {{4, 8}, {40, 30}};
    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.FrontCamera(kWindowColor, kRed), 2, line);
    view.EndAndShow();
    {
        Host::View view2D(module, {.virtualDevice = api});
        view2D.BeginPicture(kWindowColor);
        view2D.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view2D.Pen(kBlue), 2, line);
        EXPECT_GT(view2D.ReadPicture().Count(kBlue), 0);
        view2D.EndPicture();
    }
    EXPECT_GT(view.Read().Count(kRed), 0);
    auto* native = static_cast<IUnknown*>(view.Get(Options::GetGPUDevice)());
    if (!native)
        throw std::runtime_error("the 3D view offers no native device");
    native->AddRef();
    close(view);
    const auto result = count(*native);
    native->Release();
    return result;
}

/// The references that others than the caller keep on the native device, whom the caller holds once.
ULONG OthersReferences(IUnknown& native) {
    // One more than ours and the one taken to read them.
    const ULONG references = native.AddRef() - 2;
    native.Release();
    return references;
}

/// What is left of a 3D view and a 2D one beside it once both have ended: the references that the engine and its
/// objects keep on the native device, and the engine objects alive.
struct LeftAfterViews {
    ULONG deviceReferences = 0;
    size_t engineObjects = 0;
};

// A host that opens and closes drawings all day, a 2D view beside each 3D one, gets back what each pair made once it
// has ended: after the first pairs, which make what the process keeps while its state lives, neither the engine's
// objects nor what holds the native device grow. The device's threads make and let go of some objects a moment after
// the views, so the references are given a while to come down into the band of the first pairs. On Direct3D 12 the
// driver's own command lists stay pooled, each a command allocator and a list, two references on the native device:
// a list is made only while the GPU still holds every list submitted before, so the pool holds as many as the GPU has
// ever held at once, and under load a later pair may find the GPU one submission further behind than the first pairs
// did. The later pairs run long enough that what one pair leaves for good, a single reference, takes them out of the
// band even so.
TEST_P(Life3D, ViewsEndedOneAfterAnotherLeaveTheEngineAndTheNativeDeviceAsTheyFoundThem) {
    constexpr ULONG kLateReleases = 2;
    constexpr ULONG kLatePooledReferences = 2;
    constexpr int kBandPairs = 4;
    constexpr int kPairs = kBandPairs + kLateReleases + kLatePooledReferences + 1;
    constexpr int kWaitsForLateReleases = 250;
    std::optional<ULONG> bound;
    const std::wstring api(GetParam().api.name, GetParam().api.name + std::strlen(GetParam().api.name));
    const auto openDrawAndEnd = [&] {
        return DrawAPairOfViewsAndEnd(
            [&]() -> View3D& { return Open(); }, [&](View3D& view) { Close(view); }, Module(), api,
            [&](IUnknown& native) {
                ULONG references = OthersReferences(native);
                for (int wait = 0; wait < kWaitsForLateReleases && bound && references > *bound; ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    references = OthersReferences(native);
                }
                return LeftAfterViews{references, QRN::Objects::ARefCounted::LiveObjects()};
            });
    };
    openDrawAndEnd();
    // The band within which the next pairs leave the device, as far as what its threads release late can tell.
    const LeftAfterViews first = openDrawAndEnd();
    ULONG highest = first.deviceReferences;
    for (int pair = 3; pair <= kBandPairs; ++pair)
        highest = std::max(highest, openDrawAndEnd().deviceReferences);
    bound = highest + kLateReleases + kLatePooledReferences;
    for (int pair = kBandPairs + 1; pair <= kPairs; ++pair) {
        const LeftAfterViews left = openDrawAndEnd();
        EXPECT_EQ(left.engineObjects, first.engineObjects) << "after pair " << pair;
        EXPECT_LE(left.deviceReferences, *bound) << "after pair " << pair;
    }
}

/// The heap blocks and bytes that our modules hold beyond what they held before, once a pair of views has ended; the
/// references that others keep on the native device then; and how many submissions the engine device made for the
/// pair.
struct HeapAfterViews {
    int64_t blocks = 0;
    int64_t bytes = 0;
    ULONG deviceReferences = 0;
    uint64_t submissions = 0;
};

// What a pair of views took from the heap of our modules (the driver, the host's and the engine's libraries, the
// program) comes back once both have ended. How much the device keeps for reuse depends on how far the GPU lags: under
// load more submissions are in flight at once, and each pool keeps as many entries as it ever had in flight.
// - Before each count the engine releases what it keeps (its heap release lets go of idle swap chains and of idle
//   command lists or queries). The lists that pooled them keep their capacity: a pointer for each entry ever in them
//   at once, at most twice over, and a pair has no more entries in flight than it made submissions.
// - The driver's own command lists on Direct3D 12 stay pooled. Each holds a command allocator and a list, two
//   references on the native device, and four blocks: itself and its reserved lists of barriers, tracked resources
//   and kept objects, some 3 KiB. So each reference beyond the band allows two blocks and 2 KiB.
// - The views' descriptors on Direct3D 12 come back too. Each page of 256 of them is one more reference on the native
//   device and few bytes, which the bounds above would not see, and a pair takes about 7; so there the pairs run long
//   past a page's worth, and the references at the end may exceed the highest of the early pairs only by one pooled
//   entry (two references) made late under load.
// - Where the 3D view presents through the engine (here on Direct3D 11), the driver keeps the fences of the frames
//   still in flight, three by default, in a double-ended queue that the C++ library stores in blocks of 512 bytes,
//   64 fences each. After every 64th present the queue spans two blocks until the last fence of the older one is
//   dropped, some frames later: one block of 512 bytes that comes and goes, and never a third block while the
//   frames in flight fit in one.
// The counts are checked once every pair has ended, because a failed check keeps its record on the program's heap.
TEST_P(Life3D, ViewsEndedOneAfterAnotherGiveBackTheHeap) {
    constexpr int64_t kPooledBytesPerSubmission = 2 * sizeof(void*);
    constexpr int64_t kBlocksPerReference = 2;
    constexpr int64_t kBytesPerReference = 2048;
    constexpr int64_t kFrameFenceBlocks = 1;
    constexpr int64_t kFrameFenceBlockBytes = 512;
    constexpr int kWaitsForLateReleases = 250;
    // Past two blocks of frame fences; on Direct3D 12 well past a page of descriptors.
    constexpr int pairCount = 150;
    // Well within the first page of descriptors, and past the pairs in which the pools fill up.
    constexpr int kEarlyPairs = 30;
    constexpr ULONG kLatePooledReferences = 2;
    const Host::DriverModule& module = Module();
    // A block that one of them allocates and another frees counts only where both are watched.
    const HMODULE ours[] = {module.Library().Handle(), GetModuleHandleW(L"QRN.dll"), GetModuleHandleW(L"zarvo16.dll"),
                            GetModuleHandleW(L"BrPal.dll"), GetModuleHandleW(nullptr)};
    std::vector<HeapAfterViews> pairs;
    pairs.reserve(pairCount);
    const Host::AllocationCounter allocations(ours);
    const std::wstring api(GetParam().api.name, GetParam().api.name + std::strlen(GetParam().api.name));
    std::optional<HeapAfterViews> band;
    // Once a pair has stayed over the bounds, the test fails anyway: the later pairs are counted without waiting, so
    // that a leak shows as failed checks rather than as a test that runs out of time.
    bool stayedOver = false;
    const auto pooledLists = [&band](const HeapAfterViews& left) {
        return std::max<int64_t>(0, int64_t{left.deviceReferences} - int64_t{band->deviceReferences});
    };
    const auto blocksBound = [&](const HeapAfterViews& left) {
        return band->blocks + kFrameFenceBlocks + kBlocksPerReference * pooledLists(left);
    };
    const auto bytesBound = [&](const HeapAfterViews& left) {
        return band->bytes + kFrameFenceBlockBytes +
               kPooledBytesPerSubmission * static_cast<int64_t>(left.submissions) +
               kBytesPerReference * pooledLists(left);
    };
    const auto releaseAndCount = [&](IUnknown& native, uint64_t firstFence) {
        QRN::Devices::AVirtualDevice& engine = *Sys::VirtualDevices().at(0);
        QRN::Devices::ACreationParameters release;
        release.SetAttachment(QRN::Objects::Intern(QRN::Devices::kReleaseGPUHeap), 100);
        engine.Configure(release);
        return HeapAfterViews{allocations.LiveBlocks(), allocations.LiveBytes(), OthersReferences(native),
                              engine.CurrentFence() - firstFence};
    };
    for (int pair = 1; pair <= pairCount; ++pair) {
        const uint64_t firstFence = Sys::VirtualDevices().empty() ? 0 : Sys::VirtualDevices().at(0)->CurrentFence();
        pairs.push_back(DrawAPairOfViewsAndEnd(
            [&]() -> View3D& { return Open(); }, [&](View3D& view) { Close(view); }, module, api,
            [&](IUnknown& native) {
                // The device's threads let go of a few blocks a moment after the views.
                HeapAfterViews left = releaseAndCount(native, firstFence);
                const auto over = [&] {
                    return band && (left.blocks > blocksBound(left) || left.bytes > bytesBound(left));
                };
                for (int wait = 0; wait < kWaitsForLateReleases && !stayedOver && over(); ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    left = releaseAndCount(native, firstFence);
                }
                stayedOver = stayedOver || over();
                return left;
            }));
        // The first pair makes what the process keeps while its state lives; the next three give the band.
        if (pair == 4) {
            const auto highest = [&pairs](auto field) {
                return std::ranges::max(pairs | std::views::drop(1), {}, field).*field;
            };
            band = HeapAfterViews{highest(&HeapAfterViews::blocks), highest(&HeapAfterViews::bytes),
                                  highest(&HeapAfterViews::deviceReferences)};
        }
    }
    for (int pair = 5; pair <= pairCount; ++pair) {
        const HeapAfterViews& left = pairs[pair - 1];
        EXPECT_LE(left.blocks, blocksBound(left))
            << "after pair " << pair << ", with " << left.deviceReferences << " references on the native device";
        EXPECT_LE(left.bytes, bytesBound(left)) << "after pair " << pair << ", of " << left.submissions
                                                << " submissions, with " << left.deviceReferences << " references";
    }
    const ULONG early = std::ranges::max(pairs | std::views::take(kEarlyPairs) | std::views::drop(4), {},
                                         &HeapAfterViews::deviceReferences)
                            .deviceReferences;
    EXPECT_LE(pairs.back().deviceReferences, early + kLatePooledReferences)
        << "references on the native device after " << pairCount << " pairs, against the highest of pairs 5 to "
        << kEarlyPairs;
}

/// What our modules hold on the heap beyond what they held at the start of the count, the engine's live objects and
/// the references that others keep on the native device.
struct HeldAfterLevels {
    int64_t blocks = 0;
    int64_t bytes = 0;
    size_t engineObjects = 0;
    ULONG deviceReferences = 0;

    bool operator==(const HeldAfterLevels&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const HeldAfterLevels& held) {
    return stream << held.blocks << " blocks of " << held.bytes << " bytes, " << held.engineObjects
                  << " engine objects, " << held.deviceReferences << " references on the native device";
}

// A host that switches the drawing level to and fro, a picture in a 3D view and in a 2D view beside it at each
// level, gets back what each level made once the next has replaced it: each change shuts the old level's renderers,
// their pipeline states and their resource table down and builds the new level's. After the first changes, which
// make what the process keeps, the heap of our modules, the engine's objects and the references on the native device
// stay where they were, once the draw thread and the device's threads have let go of what they held of the last
// pictures, but for what the device pools for reuse as far as the GPU lags: on Direct3D 12 a command list
// of the driver's own, two references on the native device and four blocks of some 3 KiB (see the test above), of
// which a later round may pool one more than the first under load. (Wine's own heap keeps more of its small-block
// groups as the pipeline workers of each level come and go, a few hundred KiB over the first few hundred changes:
// not ours, and out of this count.)
TEST_P(Life3D, LevelChangesGiveBackWhatTheLevelBeforeMade) {
    constexpr int kWarmingChanges = 20;
    constexpr int kRounds = 4;
    constexpr int kChangesARound = 40;
    constexpr int64_t kBlocksPerReference = 2;
    constexpr int64_t kBytesPerReference = 2048;
    constexpr ULONG kLatePooledReferences = 2;
    constexpr int kWaitsForLateReleases = 250;
    View3D& view = Open();
    const Host::DriverModule& module = Module();
    Host::View view2D(module, {.virtualDevice = std::wstring(GetParam().api.name,
                                                             GetParam().api.name + std::strlen(GetParam().api.name))});
    const ZT_Point line[] = {{4, 8}, {40, 30}};
    const auto changeAndDraw = [&](int changes) {
        for (int change = 0; change < changes; ++change) {
            const Level level = change % 2 == 0 ? Level::Medium : Level::Basic;
            view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
            ASSERT_TRUE(view.Establish());
            view2D.SetLevel(level);
            view.Begin(kWindowColor);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.FrontCamera(kWindowColor, kRed), 2, line);
            view.EndAndShow();
            view2D.BeginPicture(kWindowColor);
            view2D.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view2D.Pen(kBlue), 2, line);
            view2D.EndPicture();
        }
    };
    changeAndDraw(kWarmingChanges);
    auto* native = static_cast<IUnknown*>(view.Get(Options::GetGPUDevice)());
    ASSERT_NE(native, nullptr);
    const HMODULE ours[] = {module.Library().Handle(), GetModuleHandleW(L"QRN.dll"), GetModuleHandleW(L"zarvo16.dll"),
                            GetModuleHandleW(L"BrPal.dll")};
    std::vector<HeldAfterLevels> rounds;
    rounds.reserve(kRounds);
    const Host::AllocationCounter allocations(ours);
    const auto held = [&] {
        return HeldAfterLevels{allocations.LiveBlocks(), allocations.LiveBytes(),
                               QRN::Objects::ARefCounted::LiveObjects(), OthersReferences(*native)};
    };
    // Until two counts 20 ms apart agree.
    const auto settled = [&] {
        HeldAfterLevels left = held();
        for (int wait = 0; wait < kWaitsForLateReleases; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const HeldAfterLevels again = held();
            if (again == left)
                break;
            left = again;
        }
        return left;
    };
    const HeldAfterLevels start = settled();
    const auto pooled = [&](const HeldAfterLevels& left) {
        return std::max<int64_t>(0, int64_t{left.deviceReferences} - int64_t{start.deviceReferences});
    };
    const auto over = [&](const HeldAfterLevels& left) {
        return left.engineObjects > start.engineObjects ||
               left.blocks > start.blocks + kBlocksPerReference * pooled(left) ||
               left.bytes > start.bytes + kBytesPerReference * pooled(left) ||
               (!rounds.empty() && left.deviceReferences > rounds.front().deviceReferences + kLatePooledReferences);
    };
    for (int round = 1; round <= kRounds; ++round) {
        changeAndDraw(kChangesARound);
        HeldAfterLevels left = held();
        for (int wait = 0; wait < kWaitsForLateReleases && over(left); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            left = held();
        }
        rounds.push_back(left);
    }
    // Checked once every round has been counted, since a failed check keeps its record on the program's heap.
    for (size_t round = 0; round < rounds.size(); ++round) {
        const HeldAfterLevels& left = rounds[round];
        SCOPED_TRACE(std::format("after {} more changes: {}", (round + 1) * kChangesARound,
                                 (std::ostringstream() << left).str()));
        EXPECT_LE(left.engineObjects, start.engineObjects);
        EXPECT_LE(left.blocks, start.blocks + kBlocksPerReference * pooled(left));
        EXPECT_LE(left.bytes, start.bytes + kBytesPerReference * pooled(left));
        EXPECT_LE(left.deviceReferences, rounds.front().deviceReferences + kLatePooledReferences);
    }
    EXPECT_GT(view.Read().Count(kRed), 0);
    EXPECT_GT(view2D.ReadPicture().Count(kBlue), 0);
}

TEST_P(Life3D, LostDeviceEndsInAResetThatStopsEveryDriver) {
    for (const bool atPresent : {false, true}) {
        SetEnvironment(L"SWAPBUFFERCOUNT", atPresent ? L"0" : L"");
        View3D& view = Open();
        View3D& other = Open();
        view.ShowPlainPicture();
        view.Read();
        const ZT_Action_Record shell = view->actions()[0];

        view.Begin();
        Diagnostics::SetFaults({.deviceLost = !atPresent, .loseDeviceAtPresent = atPresent});
        view.EndAndShow();
        // The draw thread's news arrives within the frames that the host may be ahead.
        for (int frame = 0; frame < 2; ++frame)
            view.ShowPlainPicture();

        EXPECT_TRUE(HasReset(view));
        EXPECT_EQ(view.Option("Get GPU Device").as_pointer(), nullptr);
        EXPECT_NE(view.Option("Set Viewport").as_pointer(), nullptr);
        EXPECT_NE(view->actions()[0], shell);
        EXPECT_EQ(view->actions()[0].function, view->actions()[115].function);
        EXPECT_FALSE(other.Establish());
        other.ShowPlainPicture();
        // The frame mutex is free.
        std::async(std::launch::async, [&] { other.ShowPlainPicture(); }).get();

        Unload();
        Diagnostics::SetFaults({});
    }
    EXPECT_TRUE(Shows(Open(), kRed));
}

// A view that the host has not established yet draws nothing, its retained content too, and throws nothing into the
// host: its buckets find no state synchroniser until its first establish.
TEST_P(Life3D, AViewNotYetEstablishedTakesRetainedContentWithoutThrowing) {
    View3D& established = Open();
    established.Get(Options::Enable2DRetainMode)(true);
    View3D& view = Create();
    RetainModeInterface& retained = view.Get(Options::RetainMode);
    ZT_Rendition pen = view.ViewOf(view.Bounds(), kWindowColor);
    pen.set_color(ZT_RGB32::from_argb(kRed));
    pen.set_integer_coordinates(true);
    const RMPoint strip[] = {{1, 1}, {30, 1}, {1, 30}, {30, 30}};
    EXPECT_TRUE(Shows(established, kGreen));

    EXPECT_NO_THROW({
        view->begin_picture();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        const RMHandle handle = retained.AddTriangleStrip(pen, 4, strip, nullptr);
        if (handle)
            retained.DrawHandle(handle, pen);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view->flush(true);
        view->end_picture();
    });
    EXPECT_FALSE(HasReset(established));
    const Picture untouched = established.Read();
    EXPECT_EQ(untouched.Count(kGreen), untouched.Width() * untouched.Height());
    EXPECT_TRUE(Shows(established, kBlue));
    ASSERT_TRUE(view.Establish());
    EXPECT_TRUE(Shows(view, kBlue));
}

TEST_P(Life3D, RefusedTargetIsAskedForOnceMoreAndThenResets) {
    View3D& view = Open();
    view.SetSize(40, 30);
    Diagnostics::SetFaults({.refusedTargets = 1});
    ASSERT_TRUE(view.Establish());
    EXPECT_TRUE(Shows(view, kRed));

    view.SetSize(30, 20);
    Diagnostics::SetFaults({.refusedTargets = 2});
    EXPECT_FALSE(view.Establish());
    EXPECT_TRUE(HasReset(view));
    EXPECT_EQ(Sys::VirtualDevices().at(0)->Caches().Targets().Count(), 0u);
}

// An engine may make textures and targets of fewer than 16,384 texels a side. A view wider than that engine's largest
// draws into targets of the largest size, as a view wider than 16,384 does everywhere, and no view loses its drawing:
// refused, its targets reset the driver and stopped every view of the process.
TEST_P(Life3D, AViewPastTheEnginesLargestTargetDrawsWhatFitsAndTheOthersDrawOn) {
    constexpr uint32_t kLargest = 4096;
    Diagnostics::SetFaults({.maxTextureSize = kLargest});
    // The first view of the process is sized before the engine's device exists; a later one after.
    for (const bool wideFirst : {true, false}) {
        SCOPED_TRACE(wideFirst ? "the wide view first" : "the wide view after another");
        View3D* other = wideFirst ? nullptr : &Open();
        View3D& wide = Create();
        wide.SetSize(5000, 48);
        ASSERT_TRUE(wide.Establish());
        if (!other)
            other = &Open();
        wide.Begin(kWhite);
        ZT_Rendition pen = wide.ViewOf(wide.Bounds(), kWhite);
        pen.set_color(ZT_RGB32::from_argb(kRed));
        const ZT_Point across[] = {{10, 20.5f, 0}, {4990, 20.5f, 0}};
        wide->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, across);
        wide.EndAndShow();
        const Picture picture = wide.Read();
        EXPECT_FALSE(HasReset(wide));
        EXPECT_EQ(picture.Width(), int(kLargest));
        for (const int x : {30, 4000})
            EXPECT_TRUE(picture.AtDevice(x, 20) == kRed || picture.AtDevice(x, 21) == kRed) << "column " << x;
        EXPECT_TRUE(Shows(*other, kGreen));
        wide.SetSize(64, 48);
        ASSERT_TRUE(wide.Establish());
        EXPECT_TRUE(Shows(wide, kBlue));
        EXPECT_TRUE(Shows(*other, kGreen));
    }
}

size_t TargetCount() {
    return Sys::VirtualDevices().at(0)->Caches().Targets().Count();
}

/// Shows a picture in each of four views in the order 1, 0, 2, 3, then establishes the last again at another size
/// while the engine refuses one target; answers the count of the engine's targets before that establish.
size_t EstablishTheLastShortOfATarget(const std::array<View3D*, 4>& views) {
    for (const int index : {1, 0, 2, 3})
        views[index]->ShowPlainPicture();
    const size_t before = TargetCount();
    views[3]->SetSize(40, 30);
    Diagnostics::SetFaults({.refusedTargets = 1});
    EXPECT_TRUE(views[3]->Establish());
    return before;
}

TEST_P(Life3D, ShortMemoryTakesTargetsFromTheDriversThatDrewLeastRecently) {
    SetEnvironment(L"SWAPBUFFERCOUNT", L"0");
    const std::array views{&Open(), &Open(), &Open(), &Open()};
    const size_t before = EstablishTheLastShortOfATarget(views);

    // Direct3D 12 takes the swap chain alone; Direct3D 11 the colour, depth and clip-mask targets too.
    EXPECT_EQ(before - TargetCount(), GetParam().IsDirect3D12() ? 1u : 4u);
    EXPECT_EQ(views[1]->Get(Options::GetCurrentFrameData)(&views[1]->Device()) != nullptr, GetParam().IsDirect3D12());
    EXPECT_TRUE(Shows(*views[1], kGreen));
    EXPECT_EQ(TargetCount(), before);
}

using Settings3DOnDx12 = Device3DTest;
INSTANTIATE_TEST_SUITE_P(, Settings3DOnDx12, ::testing::Values(ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         ::testing::PrintToStringParamName());

// Short of memory, Direct3D 12 takes the swap chain of the view that drew least recently, unless the setting against
// recycling holds anything but the one character "0". Every view draws on either way.
TEST_P(Settings3DOnDx12, OnlyTheOneCharacterZeroKeepsSwapChainsRecycledWhenMemoryIsShort) {
    for (const auto& [setting, swapChainsTaken] : {std::pair{L"0", 1u}, {L"1", 0u}, {L"00", 0u}}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(setting)));
        SetEnvironment(L"SWAPBUFFERCOUNT", L"0");
        SetEnvironment(L"DO_NOT_RECYCLE_SWAPCHAIN_RESOURCE", setting);
        const std::array views{&Open(), &Open(), &Open(), &Open()};
        const size_t before = EstablishTheLastShortOfATarget(views);
        EXPECT_EQ(before - TargetCount(), swapChainsTaken);
        for (View3D* view : views)
            EXPECT_TRUE(Shows(*view, kGreen));
        Unload();
    }
}

// The shader cache is used when the setting is unset or starts with a character after "0", and the view names a
// folder for it.
TEST_P(Settings3DOnDx12, TheShaderCacheSettingAllowsTheCacheByItsFirstCharacter) {
    const std::wstring folder = std::filesystem::temp_directory_path().wstring() + L"cache3d";
    struct Case {
        const wchar_t* setting;
        std::wstring path;
        bool used;
    };
    for (const Case& row : {Case{L"", folder, true}, Case{L"1", folder, true}, Case{L"A", folder, true},
                            Case{L"0", folder, false}, Case{L"/", folder, false}, Case{L"1", L"", false}}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.setting) + L", " + row.path));
        SetEnvironment(L"VX_DX12_SHADER_CACHE", row.setting);
        Sys::FileHandler().cacheDirectory.clear();
        View3D& view = Create();
        view->set_option("VX Shader Cache Path", row.path);
        ASSERT_TRUE(view.Establish());
        // The engine's switch is the process's, and the module's first driver, which names no folder, may be set up
        // after the view: the view sets it again.
        ASSERT_TRUE(view->setup_device(false));
        EXPECT_EQ(Sys::VirtualDevices().at(0)->UsesShaderCache(), row.used);
        EXPECT_EQ(Sys::FileHandler().cacheDirectory, row.used ? folder + L"\\qrn" : L"");
        Unload();
    }
}

// A swap chain that was given up for memory is made again as the view next shows its picture. Where the host resized
// the view in between, that picture is still the one of the old size, until the next picture makes the targets anew:
// the swap chain is made for it, so that it shows, and not for a size that would take no copy of it.
TEST_P(Life3D, ASwapChainMadeAgainAfterAResizeShowsThePictureOfBeforeTheResize) {
    SetEnvironment(L"SWAPBUFFERCOUNT", L"0");
    View3D* views[] = {&Open(), &Open(), &Open(), &Open()};
    for (const int index : {1, 0, 2, 3})
        views[index]->ShowPlainPicture();
    views[3]->SetSize(40, 30);
    Diagnostics::SetFaults({.refusedTargets = 1});
    ASSERT_TRUE(views[3]->Establish());
    Diagnostics::SetFaults({});

    View3D& view = *views[1];
    view.Begin(kRed);
    view->end_picture_all();
    uint8_t changes = 0;
    view.SetSize(30, 20);
    view->resize(changes);
    std::vector<Picture> presented;
    Diagnostics::SetListener([&](const Diagnostics::Event& event) {
        if (event.kind == EventKind::Present && event.target)
            presented.push_back(ToPicture(event.target->GetFrameData()));
    });
    view->update_all(view.Bounds());
    // Reading waits for the draw thread, which presents.
    view.Read();
    Diagnostics::SetListener({});
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_TRUE(SamePicture(presented[0], Picture(64, 48, kRed)));
    EXPECT_TRUE(Shows(view, kGreen));
    EXPECT_EQ(view.Read().Width(), 30);
}

// The views take turns meanwhile, each binding its own targets, which are still the size of its window: once the
// engine restores, every view draws again.
TEST_P(Life3D, NothingIsDrawnWhileTheEngineHasReleasedItsResources) {
    View3D& view = Open();
    View3D& other = Open();
    EXPECT_TRUE(Shows(view, kRed));
    EXPECT_TRUE(Shows(other, kRed));
    const auto engine = Sys::VirtualDevices().at(0);
    engine->ReleaseResources();
    for (int picture = 0; picture < 2; ++picture) {
        for (View3D* each : {&view, &other}) {
            each->ShowPlainPicture(kGreen);
            EXPECT_EQ(each->Read().At(0, 0), kRed);
        }
    }
    engine->RestoreResources();
    EXPECT_FALSE(HasReset(view));
    EXPECT_TRUE(Shows(view, kGreen));
    EXPECT_TRUE(Shows(other, kBlue));
}

/// A shell over host pixels (left, 5) to (left + 19, 14) of a view seen from the front, unlit in `color`.
void DrawShellAt(View3D& view, float left, uint32_t color) {
    const float x0 = left - 0.5f, x1 = left + 19.5f;
    ZT_Shell shell(std::vector<ZT_Point>{{x0, 4.5f, 0}, {x1, 4.5f, 0}, {x0, 14.5f, 0}, {x1, 14.5f, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    view->draw(ZT_Actions::Shell3D, view.FrontCamera(kWindowColor, color), shell);
}

// What a view has queued and not drawn when the engine releases its resources is gone with them: it is not drawn
// into a later picture with what comes after it in the same batch, whether the engine restores them within the
// picture or after it.
TEST_P(Life3D, WhatIsQueuedWhenTheEngineReleasesItsResourcesStaysOutOfLaterPictures) {
    for (const bool restoredWithin : {true, false}) {
        SCOPED_TRACE(restoredWithin ? "restored within the picture" : "restored after it");
        View3D& view = Open();
        view.ShowPlainPicture();
        view.Begin();
        DrawShellAt(view, 10, kRed);
        QRN::Devices::AVirtualDevice& engine = *Sys::VirtualDevices().at(0);
        engine.ReleaseResources();
        if (restoredWithin)
            engine.RestoreResources();
        view.EndAndShow();
        if (!restoredWithin)
            engine.RestoreResources();

        view.Begin(kBlue);
        DrawShellAt(view, 40, kGreen);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, restoredWithin ? "restored within" : "restored after");
        Picture expected(64, 48, kBlue);
        Fill(expected, {40, 59, 5, 14}, kGreen);
        EXPECT_TRUE(SamePicture(picture, expected));
        Unload();
    }
}

// A setting that is no number, or a number beyond any count, is taken as unset: it throws nothing into the host's
// update, and the frames keep to the default limits.
TEST_P(Life3D, FramesInFlightStayWithinBothLimits) {
    constexpr size_t kFrames = 12;
    const struct {
        const wchar_t* hostSetting;
        const wchar_t* gpuSetting;
        size_t hostAhead, gpuAhead;
    } cases[] = {{L"", L"", 1, 3}, {L"2", L"1", 2, 1}, {L"yes", L"99999999999", 1, 3}, {L"99999999999", L"yes", 1, 3}};
    for (const auto& [hostSetting, gpuSetting, hostAhead, gpuAhead] : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(hostSetting) << " " << std::wstring(gpuSetting));
        SetEnvironment(L"SWAPBUFFERCOUNT", L"0");
        SetEnvironment(L"MAXDELAYFRAME", hostSetting);
        SetEnvironment(L"MAXEXECDELAYFRAME", gpuSetting);
        View3D& view = Open();

        std::atomic<size_t> presents = 0;
        std::vector<uint64_t> inserted;
        std::vector<uint64_t> awaited;
        size_t mostInFlight = 0;
        std::thread::id presenter;
        Diagnostics::SetListener([&](const Diagnostics::Event& event) {
            if (event.kind == EventKind::InsertFence)
                inserted.push_back(event.value);
            if (event.kind == EventKind::WaitForFence)
                awaited.push_back(event.value);
            if (event.kind != EventKind::Present)
                return;
            mostInFlight = std::max(mostInFlight, inserted.size() - awaited.size());
            presenter = std::this_thread::get_id();
            // A slow draw thread, which the host's would outrun if nothing held it back.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++presents;
        });

        for (size_t frame = 1; frame <= kFrames; ++frame) {
            ASSERT_NO_THROW(view.ShowPlainPicture());
            EXPECT_LE(frame - presents, GetParam().drawThread ? hostAhead : 0);
        }
        view.Read();
        Diagnostics::SetListener({});

        EXPECT_EQ(presenter != std::this_thread::get_id(), GetParam().drawThread);
        EXPECT_EQ(mostInFlight, gpuAhead);
        ASSERT_EQ(inserted.size(), kFrames);
        EXPECT_EQ(awaited, std::vector(inserted.begin(), inserted.end() - gpuAhead));
        Unload();
    }
}

TEST_P(Life3D, EngineGetsItsShareOfTheCardsMemory) {
    // Fractions that are no numbers count as unset, and throw nothing into the host's establish.
    const struct {
        uint64_t dedicatedMiB;
        const wchar_t* setting;
        const wchar_t* pressureSetting;
        double expectedMiB;
    } cases[] = {{128, L"", L"", (128 + 1024) * 0.5},
                 {512, L"0.05", L"", 512 * 0.8},
                 {512, L"0.25", L"", 128},
                 {512, L"yes", L"yes", 512 * 0.8},
                 {128, L"1e99", L"1e99", (128 + 1024) * 0.5}};
    for (const auto& [dedicatedMiB, setting, pressureSetting, expectedMiB] : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(setting) << " " << std::wstring(pressureSetting));
        QRNGlobals::setGPUMemory(dedicatedMiB << 20, 1024 << 20);
        SetEnvironment(L"QRNGPULimitPercent", setting);
        SetEnvironment(L"QRNGPUHighPressurePercent", pressureSetting);
        View3D* view = nullptr;
        ASSERT_NO_THROW(view = &Open());
        VX_StatusRequest request;
        EXPECT_EQ(view->Status(VX_Status::QueryMemory, request), 1);
        if (GetParam().IsDirect3D12()) {
            EXPECT_NEAR(double(request.total) / (1 << 20), expectedMiB, 0.001);
            EXPECT_FLOAT_EQ(ObjModel::Thresholds().highPressure, 0.85f);
        } else
            EXPECT_EQ(ObjModel::GPUMemoryLimit(), uint64_t{1} << 63);
        EXPECT_LT(request.used, request.total);
        Unload();
    }
    QRNGlobals::setGPUMemory(0, 0);
}

// A swap-buffer count that is no number, or beyond any count, is taken as unset, and one beyond what a swap chain
// holds is held to that: the view establishes, and on Direct3D 12 presents through a swap chain of the device
// layer's, as without the setting, not through the engine.
TEST_P(Life3D, ASwapBufferCountThatIsNoNumberOrTooLargeKeepsTheDefaultSwapChain) {
    for (const wchar_t* setting : {L"yes", L"99999999999", L"17", L"1000"}) {
        SCOPED_TRACE(testing::Message() << std::wstring(setting));
        SetEnvironment(L"SWAPBUFFERCOUNT", setting);
        std::atomic<int> enginePresents = 0;
        Diagnostics::SetListener([&](const Diagnostics::Event& event) {
            if (event.kind == EventKind::Present)
                ++enginePresents;
        });
        View3D* view = nullptr;
        ASSERT_NO_THROW(view = &Open());
        EXPECT_TRUE(Shows(*view, kRed));
        EXPECT_FALSE(HasReset(*view));
        EXPECT_EQ(enginePresents > 0, !GetParam().IsDirect3D12());
        Diagnostics::SetListener({});
        Unload();
    }
}

class Start3D : public Device3DTest {
protected:
    /// A view that fell over to Direct3D 11, and the flip-model child window that it presents into there.
    struct FallenOver {
        View3D* view = nullptr;
        HWND child = nullptr;
    };

    /// Opens a view whose Direct3D 12 device fails, so that it falls over to Direct3D 11, where it presents into its
    /// child window all the same; the fault is then lifted. The view shows red.
    void OpenFallenOver(FallenOver& fallen) {
        SetEnvironment(L"SWAPBUFFERCOUNT", L"0");
        Diagnostics::SetFaults({.failDx12Creation = true});
        fallen.view = &Create();
        ASSERT_TRUE(fallen.view->Establish());
        Diagnostics::SetFaults({});
        EXPECT_TRUE(Shows(*fallen.view, kRed));
        fallen.child = GetWindow(fallen.view->Window(), GW_CHILD);
        ASSERT_NE(fallen.child, nullptr);
    }
};
INSTANTIATE_ON_SETUP(Start3D, kDx12, true);

TEST_P(Start3D, FailedDirect3D12FallsOverToDirect3D11ForGood) {
    Diagnostics::SetFaults({.failDx12Creation = true});
    View3D& view = Create();
    ASSERT_TRUE(view.Establish());
    EXPECT_EQ(view.Option("Virtual Device").as_string(), L"Dx11");
    EXPECT_TRUE(Shows(view, kRed));

    Diagnostics::SetFaults({});
    void* const native = view.Get(Options::GetGPUDevice)();
    View3D& second = Create();
    ASSERT_TRUE(second.Establish());
    EXPECT_EQ(second.Option("Virtual Device").as_string(), L"Dx11");
    EXPECT_EQ(second.Get(Options::GetGPUDevice)(), native);

    // The flip-model child window is not needed any more.
    ASSERT_TRUE(view.Establish());
    EXPECT_EQ(GetWindow(view.Window(), GW_CHILD), nullptr);
    EXPECT_TRUE(Shows(view, kGreen));
}

// A tearing setting that is no number makes no Direct3D 12 device: the 3D device falls over to Direct3D 11, the
// second time too (where a view once found the first try's engine device without its device layer), and a 2D view
// that names Direct3D 12 draws on the Direct3D 11 device that the process draws on. Neither throws into the host.
TEST_P(Start3D, ATearingSettingThatIsNoNumberMakesNoDirect3D12Device) {
    SetEnvironment(L"VX_TEAR", L"yes");
    View3D& view = Create();
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool established = false;
        EXPECT_NO_THROW(established = view.Establish());
        ASSERT_TRUE(established);
        EXPECT_EQ(view.Option("Virtual Device").as_string(), L"Dx11");
        EXPECT_TRUE(Shows(view, attempt == 0 ? kRed : kGreen));
    }
    Host::View view2D(Module(), {.virtualDevice = L"Dx12"});
    view2D.BeginPicture(kWindowColor);
    const ZT_Point line[] = {{4, 8}, {40, 30}};
    view2D.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view2D.Pen(kBlue), 2, line);
    EXPECT_GT(view2D.ReadPicture().Count(kBlue), 0);
    view2D.EndPicture();
}

TEST_P(Start3D, ChangeOfApiMovesEveryDriverToTheNewDevice) {
    View3D& view = Create();
    View3D& other = Create();
    // Whichever of these has the lowest address, a 3D device must be the one that creates the engine's.
    std::vector<Host::DevicePtr> flat;
    for (int i = 0; i < 4; ++i)
        flat.push_back(Module().Create2DDevice());
    other->set_option("Virtual Device", L"Dx11");
    ASSERT_TRUE(other.Establish());

    // An unknown name makes a new device of the same kind.
    const std::pair<std::wstring, std::wstring> steps[] = {
        {L"swDx11", L"swDx11"}, {L"Metal", L"swDx11"}, {L"Dx11", L"Dx11"}, {L"Dx12", L"Dx12"}, {L"Dx11", L"Dx11"}};
    for (const auto& [asked, running] : steps) {
        view->set_option("Virtual Device", asked);
        ASSERT_TRUE(view.Establish());
        EXPECT_EQ(view.Option("Virtual Device").as_string(), running);
        ASSERT_EQ(Sys::VirtualDevices().size(), 1u);
        EXPECT_TRUE(Sys::VirtualDevices()[0]->Name()->ends_with(running.substr(running.size() - 4)));
        EXPECT_TRUE(Shows(view, kRed));
        EXPECT_TRUE(Shows(other, kGreen));
    }
}

// "Virtual Device" names its API whatever the case of its letters, as the 2D device and the choice of the flip-model
// child window read it: "SWDx11" is Direct3D 11 on the software rasteriser, "DX12" Direct3D 12, and the same API
// spelled otherwise keeps the device that the views draw on. (Direct3D 12 has no software rasteriser here.)
using ApiNames3D = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(ApiNames3D);

TEST_P(ApiNames3D, NameTheApiWhateverTheCaseOfTheirLetters) {
    View3D& view = Create();
    const auto isSoftware = [&] {
        const bool software = view.Get(Options::Enable2DRetainMode)(true) == 6;
        view.Get(Options::Enable2DRetainMode)(false);
        return software;
    };
    const struct {
        const wchar_t* asked;
        const wchar_t* kind;
        bool software;
        /// The name in force, where `asked` names the API of the step before, whose device stays.
        const wchar_t* kept;
    } steps[] = {{L"SWDx11", L"Dx11", true, nullptr}, {L"swdx11", L"Dx11", true, L"SWDx11"},
                 {L"DX12", L"Dx12", false, nullptr},  {L"dx11", L"Dx11", false, nullptr},
                 {L"Dx12", L"Dx12", false, nullptr},  {L"dx12", L"Dx12", false, L"Dx12"}};
    // Held, so that a device made anew cannot take the place of the one before.
    Microsoft::WRL::ComPtr<IUnknown> previous;
    for (const auto& [asked, kind, software, kept] : steps) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(asked)));
        view->set_option("Virtual Device", asked);
        ASSERT_TRUE(view.Establish());
        const auto devices = Sys::VirtualDevices();
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_TRUE(devices[0]->Name()->ends_with(kind));
        EXPECT_EQ(isSoftware(), software);
        auto* native = static_cast<IUnknown*>(view.Get(Options::GetGPUDevice)());
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native == previous.Get(), kept != nullptr);
        EXPECT_EQ(view.Option("Virtual Device").as_string(), kept ? kept : asked);
        EXPECT_TRUE(Shows(view, kRed));
        previous = native;
    }
}

// A "Virtual Device" that names no API, as the option's empty default, changes nothing: a second view opened with it
// draws on the device of the first, which keeps what it holds on the GPU, here the green square of its incremental
// layer (columns 10..30 and rows 10..30 through the front camera).
TEST_P(ApiNames3D, ANameOfNoApiKeepsTheDeviceAndWhatTheViewsHoldOnIt) {
    for (const wchar_t* name : {L"", L"Vulkan", L"sw"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        View3D& first = Open();
        const Microsoft::WRL::ComPtr<IUnknown> device = static_cast<IUnknown*>(first.Get(Options::GetGPUDevice)());
        first.Begin(kBlack);
        first.Get(Options::SetDrawingIncrementally)(&first.Device(), true);
        ZT_Shell square(
            std::vector<ZT_Point>{{10.5f, 10.5f, 0}, {30.5f, 10.5f, 0}, {10.5f, 30.5f, 0}, {30.5f, 30.5f, 0}});
        square.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        first->draw(ZT_Actions::Shell3D, first.FrontCamera(kBlack, kGreen), square);
        first.Get(Options::SetDrawingIncrementally)(&first.Device(), false);
        first.EndAndShow();

        View3D& second = Create();
        second->set_option("Virtual Device", std::wstring(name));
        ASSERT_TRUE(second.Establish());
        EXPECT_TRUE(Shows(second, kRed));
        EXPECT_EQ(second.Get(Options::GetGPUDevice)(), device.Get());

        first.Begin(kBlack);
        first.MergeIncrementalData(kBlack);
        first.EndAndShow();
        const Picture merged = first.Read();
        EXPECT_EQ(merged.AtDevice(20, 20), kGreen) << KeepPicture(merged, "merged");
        EXPECT_EQ(merged.AtDevice(40, 20), kBlack);
        Close(second);
        Close(first);
    }
}

/// Draws a picture of `view` in blue with a red square over host pixels 11 to 30, and expects both in it.
void ExpectSquareDrawn(View3D& view) {
    view.Begin(kBlue);
    const ZT_Point square[] = {{10.5f, 10.5f}, {30.5f, 10.5f}, {10.5f, 30.5f}, {30.5f, 30.5f}};
    ZT_Rendition pen(view.Device());
    pen.set_color(ZT_RGB32::from_argb(kRed));
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, square);
    view.EndAndShow();
    const Picture picture = view.Read();
    EXPECT_EQ(picture.AtDevice(20, 20), kRed) << KeepPicture(picture, "after");
    EXPECT_EQ(picture.AtDevice(50, 40), kBlue);
}

// A view whose level another view's establish has changed makes its targets again at its next picture, on the swap
// chain that its window had. When that other view has closed by then, the picture still holds what the view drew. Under
// Wine, Direct3D 11 drew nothing of it.
TEST_P(Life3D, AViewsPictureAfterAViewAtAnotherLevelClosesHoldsWhatItDrew) {
    const auto openAt = [&](Level level) -> View3D& {
        View3D& view = Create();
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        EXPECT_TRUE(view.Establish());
        return view;
    };
    for (const auto& [own, other] : {std::pair{Level::Advanced, Level::Medium}, {Level::Fallback, Level::Advanced}}) {
        SCOPED_TRACE(std::string(NameOf(own)) + " beside " + NameOf(other));
        View3D& view = openAt(own);
        Close(openAt(other));
        ExpectSquareDrawn(view);
        Close(view);
    }
}

// Two views shown after a third close, the one shown last first: the other's swap chain goes while the one shown last
// is gone already. The third view's next picture still holds what it drew. Under Wine, Direct3D 11 drew nothing of it.
TEST_P(Life3D, AViewsPictureAfterTwoViewsShownAfterItCloseHoldsWhatItDrew) {
    View3D& view = Open();
    view.ShowPlainPicture(kBlue);
    View3D& older = Open();
    older.ShowPlainPicture(kGreen);
    View3D& newer = Open();
    newer.ShowPlainPicture(kGreen);
    Close(newer);
    Close(older);
    ExpectSquareDrawn(view);
}

// A view moved to the other API draws its glowing lines and lit surfaces there as before, through materials of the
// new device: on a window of 64 x 48 seen by the front camera, a glowing line on host row 10 and a square shell
// facing a distant light that shines straight at it, so that it takes its whole colour.
TEST_P(Life3D, AViewMovedToTheOtherApiDrawsItsGlowingLinesAndLitSurfacesThere) {
    View3D& view = Open();
    constexpr uint32_t kCore = 0xFF00A000;
    constexpr uint32_t kHalo = 0xFFB04DA3;
    constexpr uint32_t kShell = 0xFF8090A0;
    ZT_Rendition glowing = view.ViewOf(view.Bounds(), kWindowColor);
    glowing.set_color(ZT_RGB32::from_argb(kCore));
    glowing.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(kHalo), ZT_RGB32::from_argb(kHalo), 3}));
    const ZT_Point line[] = {{5.5f, 10.5f, 0}, {58.5f, 10.5f, 0}};
    ZT_Rendition lit = view.FrontCamera(kWindowColor, kShell);
    lit.set_view_rectangle(view.Bounds());
    lit.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    ZT_Shell shell(std::vector<ZT_Point>{{20, 25, 0}, {50, 25, 0}, {20, 40, 0}, {50, 40, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));

    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "on the other API" : "on the first");
        if (moved) {
            view->set_option("Virtual Device", std::wstring(GetParam().IsDirect3D12() ? L"Dx11" : L"Dx12"));
            ASSERT_TRUE(view.Establish());
        }
        view.Begin();
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, glowing, 2, line);
        view->draw(ZT_Actions::Shell3D, lit, shell);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, moved ? "moved" : "first");
        const auto at = [&](int x, int y) { return picture.At(x, picture.Height() - 1 - y); };
        EXPECT_EQ(at(30, 11), kCore);
        EXPECT_EQ(at(30, 13), kHalo);
        EXPECT_EQ(at(35, 32), kShell);
    }
}

// A view moved to the other API and back draws its images there in every picture: on Direct3D 12 each image is
// written into one of two upload textures of the view, which must be the new device's. The image's 4 x 4 green
// texels show in each of two pictures on each device.
TEST_P(Life3D, AViewMovedBetweenTheApisDrawsItsImagesInEveryPicture) {
    const std::vector<uint32_t> greenTexels(16, 0xFF00FF00);
    const ZT_Shared_Image green(4, 4, ZT_Raster_Format::RGB32, 0, greenTexels.data());
    View3D& view = Open();
    for (const auto& step : MovesThereAndBackTwice(GetParam().IsDirect3D12())) {
        const std::wstring& api = step.first;
        SCOPED_TRACE(std::string(api.begin(), api.end()));
        view->set_option("Virtual Device", api);
        ASSERT_TRUE(view.Establish());
        for (int picture = 0; picture < 2; ++picture) {
            view.Begin();
            view->draw(ZT_Actions::ImageDCI, view.ViewOf(view.Bounds(), kWindowColor), ZT_DCI_Point{20, 30, 0}, green);
            view.EndAndShow();
            EXPECT_EQ(view.Read().Count(0xFF00FF00), 16) << "picture " << picture;
        }
    }
}

// A view moved to the other API and back draws a texture that the host draws into, with what it holds now: the view
// fills its render texture with each picture's texels, and that texture must be the new device's. A strip over
// pixels 10 to 14 shows the 4 x 4 texture once, each time in a colour of its own.
TEST_P(Life3D, AViewMovedBetweenTheApisDrawsTheTexturesTheHostDrawsInto) {
    View3D& view = Open();
    const auto steps = MovesThereAndBackTwice(GetParam().IsDirect3D12());
    for (const auto& [api, color] : steps) {
        SCOPED_TRACE(std::string(api.begin(), api.end()));
        view->set_option("Virtual Device", api);
        ASSERT_TRUE(view.Establish());
        const std::vector<uint32_t> texels(16, color);
        ZT_Simple_Image_Texture texture(ZT_Shared_Image(4, 4, ZT_Raster_Format::RGB32, 0, texels.data()));
        texture->drawn_into = true;
        ZT_Rendition pen = view.ViewOf(view.Bounds(), kWindowColor);
        pen.set_material(ZT_Basic_Textured_Material(texture));
        const ZT_Point strip[] = {{10, 10, 0}, {14, 10, 0}, {10, 14, 0}, {14, 14, 0}};
        const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        view.Begin();
        view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, pen, 4, strip, nullptr, once, 1, nullptr, nullptr);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, "drawn_into_" + std::string(api.begin(), api.end()));
        EXPECT_EQ(picture.Count(color), 16);
        EXPECT_EQ(picture.Count(kWindowColor), picture.Width() * picture.Height() - 16);
    }
}

// A view moved to the other API and back keeps its picture in an image target and brings it back there, each time on
// the device it has then: the picture kept on the device that went is not brought back, and the one kept on the new
// device is. Each step's picture is cleared in a colour of its own, kept, covered in another and brought back.
TEST_P(Life3D, AViewMovedBetweenTheApisBringsBackThePictureItKeptOnTheNewDevice) {
    View3D& view = Open();
    const auto steps = MovesThereAndBackTwice(GetParam().IsDirect3D12());
    constexpr uint32_t kCover = 0xFF808080;
    const int pixels = 64 * 48;
    const ZT_Point whole[] = {{-1, -1, 0}, {65, -1, 0}, {-1, 49, 0}, {65, 49, 0}};
    ZT_Shared_Image saved;
    for (const auto& [api, color] : steps) {
        SCOPED_TRACE(std::string(api.begin(), api.end()));
        view->set_option("Virtual Device", api);
        ASSERT_TRUE(view.Establish());
        const ZT_Rendition pen = view.ViewOf(view.Bounds(), kCover);
        if (saved) {
            view.Begin(color);
            view->draw(ZT_Actions::ImageDCI, pen, ZT_DCI_Point{0, 0, 0}, saved);
            view.EndAndShow();
            EXPECT_EQ(view.Read().Count(color), pixels) << "the picture kept on the device that went";
        }
        view.Begin(color);
        view->draw(ZT_Actions::CreateImageTarget, saved);
        ASSERT_TRUE(saved);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, whole);
        view->draw(ZT_Actions::ImageDCI, pen, ZT_DCI_Point{0, 0, 0}, saved);
        view.EndAndShow();
        EXPECT_EQ(view.Read().Count(color), pixels) << "the picture kept on this device";
    }
}

class End3D : public Device3DTest {
protected:
    /// A view shown once through the engine's swap chain (no swap buffers of the device layer's), and the child window
    /// that the chain presents into.
    std::pair<View3D*, HWND> OpenOnTheEnginesChain() {
        SetEnvironment(L"SWAPBUFFERCOUNT", L"0");
        View3D& view = Open();
        EXPECT_TRUE(Shows(view, kRed));
        return {&view, GetWindow(view.Window(), GW_CHILD)};
    }
};
INSTANTIATE_TEST_SUITE_P(, End3D, ::testing::Values(ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         ::testing::PrintToStringParamName());

/// Whether the child window was still there at each release of the heap that `drop` made.
std::vector<bool> ChildAtEachHeapRelease(HWND child, const std::function<void()>& drop) {
    std::vector<bool> childAtRelease;
    Diagnostics::SetListener([&](const Diagnostics::Event& event) {
        if (event.kind == EventKind::ReleaseHeap)
            childAtRelease.push_back(IsWindow(child) != FALSE);
    });
    drop();
    Diagnostics::SetListener({});
    return childAtRelease;
}

/// Hands the view a new window to draw into, and establishes it there.
bool MoveToWindow(View3D& view, const Host::Window& window) {
    view->device_options().window_id = window.Handle();
    return view.Establish();
}

/// On Direct3D 12 a view presents into a child window of its own. The engine keeps the swap chain that a driver gives
/// back for that window's next driver, until the heap's release at the view's end lets go of it; the child goes with
/// the view and has no next driver, so it must still be there at that release, or the swap chain outlives the window
/// that it presents into.
TEST_P(End3D, AViewLetsGoOfItsSwapChainBeforeTheChildWindowThatItPresentsInto) {
    View3D& view = Open();
    EXPECT_TRUE(Shows(view, kRed));
    const HWND child = GetWindow(view.Window(), GW_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ChildAtEachHeapRelease(child, [&] { Close(view); }), std::vector<bool>{true});
    EXPECT_FALSE(IsWindow(child)) << "the child window goes with its view";
}

/// A view handed another window makes a child in that one and drops the child of the first, which has no next driver
/// either: the swap chain that presented into it goes first, while the view lives on in the new window.
TEST_P(End3D, AViewMovedToAnotherWindowLetsGoOfItsSwapChainBeforeTheChildThatItDrops) {
    View3D& view = Open();
    EXPECT_TRUE(Shows(view, kRed));
    const HWND child = GetWindow(view.Window(), GW_CHILD);
    ASSERT_NE(child, nullptr);
    const Host::Window other(64, 48);
    bool moved = false;
    EXPECT_EQ(ChildAtEachHeapRelease(child, [&] { moved = MoveToWindow(view, other); }), std::vector<bool>{true});
    ASSERT_TRUE(moved);
    EXPECT_FALSE(IsWindow(child)) << "the child window of the first window goes";
    EXPECT_NE(GetWindow(other.Handle(), GW_CHILD), nullptr);
    EXPECT_TRUE(Shows(view, kGreen));
    Close(view);
}

/// Notes, as a window is destroyed, whether the engine still keeps a swap chain for it: it marks a window for which it
/// keeps one that nobody holds.
class EndOfWindow {
public:
    explicit EndOfWindow(HWND window) {
        s_keptSwapChain.reset();
        s_original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EndOfWindow::Procedure)));
    }
    /// Empty until the window has gone.
    static std::optional<bool> KeptSwapChain() { return s_keptSwapChain; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_DESTROY)
            s_keptSwapChain = GetPropW(window, L"QRN idle swap chain") != nullptr;
        return CallWindowProcW(s_original, window, message, wParam, lParam);
    }

    static inline WNDPROC s_original = nullptr;
    static inline std::optional<bool> s_keptSwapChain;
};

/// The swap chain that a view presents through is gone before the child window that goes with the view. Without swap
/// buffers of the device layer's the view presents through the engine's swap chain, which the engine keeps for a
/// window's next driver.
TEST_P(End3D, AViewKeepsNoSwapChainForItsChildPastItsEnd) {
    const auto [view, child] = OpenOnTheEnginesChain();
    ASSERT_NE(child, nullptr);
    const EndOfWindow end(child);
    Close(*view);
    EXPECT_EQ(EndOfWindow::KeptSwapChain(), std::optional<bool>(false));
}

/// Nor is one kept for the child of a window that the view leaves for another.
TEST_P(End3D, AViewMovedToAnotherWindowKeepsNoSwapChainForTheChildThatItDrops) {
    const auto [view, child] = OpenOnTheEnginesChain();
    ASSERT_NE(child, nullptr);
    const EndOfWindow end(child);
    const Host::Window other(64, 48);
    ASSERT_TRUE(MoveToWindow(*view, other));
    EXPECT_EQ(EndOfWindow::KeptSwapChain(), std::optional<bool>(false));
    EXPECT_TRUE(Shows(*view, kGreen));
    Close(*view);
}

/// A view that asked for Direct3D 12 and fell over to Direct3D 11 presents into its child window there too, until the
/// next establish drops the child.
TEST_P(Start3D, AViewThatFellOverToDirect3D11KeepsNoSwapChainForTheChildThatItDrops) {
    FallenOver fallen;
    ASSERT_NO_FATAL_FAILURE(OpenFallenOver(fallen));
    View3D& view = *fallen.view;
    const EndOfWindow end(fallen.child);
    ASSERT_TRUE(view.Establish());
    EXPECT_EQ(EndOfWindow::KeptSwapChain(), std::optional<bool>(false));
    EXPECT_TRUE(Shows(view, kGreen));
}

/// Nor at its end, when the child goes with it.
TEST_P(Start3D, AViewThatFellOverToDirect3D11KeepsNoSwapChainForItsChildPastItsEnd) {
    FallenOver fallen;
    ASSERT_NO_FATAL_FAILURE(OpenFallenOver(fallen));
    View3D& view = *fallen.view;
    const EndOfWindow end(fallen.child);
    Close(view);
    EXPECT_EQ(EndOfWindow::KeptSwapChain(), std::optional<bool>(false));
}

TEST_P(Start3D, FailsWithoutADeviceAndOverARemoteDesktop) {
    Diagnostics::SetFaults({.failDx11Creation = true, .failDx12Creation = true});
    View3D& view = Create();
    EXPECT_FALSE(view.Establish());
    EXPECT_EQ(view.Get(Options::GetGPUDevice)(), nullptr);
    view.ShowPlainPicture();
    Unload();

    Diagnostics::SetFaults({.adapterDriver = L"rdpdd.DLL:6.1"});
    EXPECT_FALSE(Create().Establish());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
